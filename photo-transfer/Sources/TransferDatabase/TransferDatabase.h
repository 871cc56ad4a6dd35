// The transfer ledger "Transfer.sqlite": its schema and named migrations,
// opening it at launch, and the recorder through which transfers reach it.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Database/Database.h"
#include "Database/Migrator.h"
#include "Dependencies/Dependencies.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferCore/TransferLedger.h"
#include "URL/URL.h"

namespace pelora {

class Connection;

// The ledger's writer. Until launch installs the opened file, and wherever
// nothing else is installed, an empty in-memory database with no ledger
// tables: a statement on a ledger table fails instead of reading nothing.
struct TransferDatabaseKey {
  using Value = Database;
  static constexpr std::string_view dependencyName = "transferDatabase";
  static Database liveValue();
  static Database testValue();
  static Database previewValue();
};

// The configuration of every ledger connection: WAL pools write with
// synchronous NORMAL.
DatabaseConfiguration transferDatabaseConfiguration();

// The five migrations in order: "Create initial tables", "Rename captureDate
// to modificationDate", "Drop cameraSerial", "Rename eventName to tags", "Add
// origin to source files".
DatabaseMigrator transferDatabaseMigrator();

// The support folder with "Transfer.sqlite" appended. Creates nothing.
URL transferDatabaseURL();

// Opens the ledger at `url` (none: a private in-memory database), creating
// its folder first, and migrates it. In preview and test contexts a scratch
// file is opened instead of `url`. Throws what the folder, the opening or a
// migration throws; nothing stays open then.
Database openTransferDatabase(const std::optional<URL>& url);

// Opens the ledger and installs it in `values`; on failure throws and
// installs nothing.
void bootstrapTransferDatabase(DependencyValues& values, const std::optional<URL>& url);
// The same, and installs it as the default database too (the one observed
// queries use when they name none).
void bootstrapTransferDatabaseAsDefault(DependencyValues& values, const std::optional<URL>& url);

// Opens the ledger at launch through openApplicationDatabase
// (DamagedDatabaseFiles): a damaged file (not a database, malformed, one
// that the migrations cannot bring to the current shape or that lacks what
// they made, a folder or FIFO in its place) must not keep the photographer
// out of every project. It is set aside, with its -wal and -shm files, as
// "Transfer.sqlite.damaged-<UTC yyyyMMdd-HHmmss>" beside itself, never
// deleted, the error is logged naming the kept file, and a fresh ledger
// opened in its place holds the records the kept one still yields. Every
// other failure (its folder, permissions, a locked or full disk) is thrown
// as by `openTransferDatabase`.
Database openTransferDatabaseSettingAsideDamage(const URL& url);

// Inside a write transaction, at launch: every run still "running" (left so
// by a process that ended during a copy) becomes "cancelled", ended now (the
// registry's date): it was cut off, so it did not complete. Other runs are
// untouched.
void closeInterruptedRuns(Connection& connection);
// The destination roots of every run still "running", each once, by text:
// where a run cut off may have left staging files. Read before the runs are
// closed.
std::vector<RootURL> rootsOfRunningRuns(Connection& connection);

// The ledger kept in "Transfer.sqlite". Each write is one write transaction
// (rolled back whole when anything in it fails), each read one read with one
// consistent view; errors are the database's, or `TransferRecordingError`.
// Copies share the database's writer.
class TransferDatabaseLedger final : public TransferLedger {
 public:
  explicit TransferDatabaseLedger(Database database) : database(std::move(database)) {}

  // The run's row and its destinations, as a copy run with no expected count
  // and no tags.
  void open(const TransferOpened& opening) const override;
  // The file's row and one row per copy. A root the run did not open fails
  // with `destinationNotInRun`; a run never opened, with the foreign key's
  // error. Nothing is written then.
  void record(const FileDelivery& delivery) const override;
  // In one transaction.
  bool recordTogether(const std::vector<FileDelivery>& deliveries) const override;
  // The run's status and end, once: a closed or unknown run is left as it is.
  void close(const TransferDelivery& delivery) const override;
  // The run with its destinations by path, its files by source path, and
  // its last status; none for an unknown run.
  std::optional<TransferDelivery> delivery(const TransferRunID& runID) const override;
  // Every recorded delivery of the identity, of any run and verdict.
  std::vector<FileDelivery> deliveries(const FileIdentity& identity) const override;
  // Every recorded delivery with this SHA-256 hash.
  std::vector<FileDelivery> deliveries(const ContentHash& hash) const override;
  // One read of the copies created, already present or unconfirmed there.
  std::vector<PlacedCopy> placedCopies(const RootURL& root) const override;

  Database database;
};

// The recorder of transfer runs; none by default (copies then run unrecorded).
struct TransferLedgerKey {
  using Value = std::shared_ptr<const TransferLedger>;
  static constexpr std::string_view dependencyName = "transferLedger";
  static Value liveValue() { return nullptr; }
  static Value testValue() { return nullptr; }
};

}  // namespace pelora
