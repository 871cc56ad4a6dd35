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

// The four migrations in order: "Create initial tables", "Rename captureDate
// to modificationDate", "Drop cameraSerial", "Rename eventName to tags".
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

// Inside a write transaction: every run still "running" (left so by a process
// that ended during a copy) becomes "completed", ended now (the registry's
// date). Other runs are untouched.
void closeRunningTransferRuns(Connection& connection);

// The ledger database's recorder.
class TransferDatabaseLedger final : public TransferLedger {
 public:
  explicit TransferDatabaseLedger(Database database) : database(std::move(database)) {}
  // Runs are not recorded yet, so no file has earlier deliveries here.
  std::vector<FileDelivery> deliveries(const FileIdentity&) const override { return {}; }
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
