// The statements of the transfer ledger. Each runs inside its caller's
// access to the ledger database (writes inside the caller's write
// transaction, which rolls back as a whole when any of them throws), binds
// every value as a parameter, takes "now" from the registry's date, and
// throws the database's errors unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"
#include "TransferCore/FileDelivery.h"
#include "TransferCore/SourceFile.h"
#include "TransferCore/TransferEvents.h"
#include "TransferDatabase/TransferLedgerRecords.h"
#include "TransferDatabase/TransferLedgerResults.h"

namespace pelora {

// ---------------------------------------------------------------------------
// Writes

// Inserts `rows` with one statement (nothing for none), every column named
// in column order.
template <class Row>
void insertRows(Connection& connection, const std::vector<Row>& rows) {
  if (rows.empty()) return;
  std::string row = "(";
  for (int i = 0; i < columnWidth<Row>(); ++i) row += i == 0 ? "?" : ", ?";
  row += ")";
  std::string sql = "INSERT INTO " + quoteIdentifier(Row::tableName) + " (" +
                    detail::quotedColumnList(TableColumns<Row>::allColumns()) + ") VALUES ";
  for (std::size_t i = 0; i < rows.size(); ++i) sql += (i == 0 ? "" : ", ") + row;
  auto statement = connection.prepare(sql);
  int index = 1;
  for (const auto& value : rows) index = bindColumns(statement, index, value);
  statement.execute();
}

// The run's row (status "running", started now), then, when the opening
// has destinations, all their rows in one statement, in order. Answers the
// run's identifier. A run already in the ledger fails with the primary
// key's uniqueness error.
TransferRun::ID insertRun(Connection& connection, TransferRunKind kind, const TransferOpened& opening,
                          std::optional<std::int64_t> expectedFileCount, std::optional<std::string> tags);

// The file's row (recorded now), then one row per destination entry in one
// statement, each tied to the run's destination of the same root. Answers
// the new source-file row's identifier. Throws `rowNotInserted`, or
// `destinationNotInRun` for an entry whose root the run did not open (before
// any copy row is written).
TransferSourceFile::ID insertFileDelivery(Connection& connection, const FileDelivery& delivery);

// Ends the run with `status`, now, if it is still running; a closed or
// unknown run is left as it is.
void closeRun(Connection& connection, const TransferRun::ID& runID, TransferRunStatus status);

// ---------------------------------------------------------------------------
// Reads

// The deliveries of source-file rows, in ascending order of their source
// URL's path (stably), each with its copies in ascending order of their
// roots' paths, all copies fetched in one query. A row that cannot be
// turned back (a hash that does not decode, a `failed` copy or verdict
// without its error, a URL no source file has) fails the whole read with
// `unreadable` and that row's identifier.
std::vector<FileDelivery> fileDeliveries(Connection& connection, const std::vector<TransferSourceFile>& rows);

// The source-file rows of a file identity (name exactly, byte count, and a
// modification date that IS the identity's: absent matches only absent).
Select<TransferSourceFile> sourceFilesMatching(const FileIdentity& identity);
// The source-file rows whose SHA-256 hash has this hexadecimal text.
Select<TransferSourceFile> sourceFilesMatching(const ContentHash& hash);

// Every copy in place recorded at exactly this root (text as recorded), of
// any run, with its source file's identity; one statement.
std::vector<PlacedCopy> placedCopies(Connection& connection, const RootURL& root);

// The copies of the run at exactly this root (text as recorded) that are in
// place, as `DeliveredFile` rows, in the database's order. Not run here.
SQLFragment deliveredFiles(const TransferRun::ID& runID, const RootURL& root);
// `transferDestinationFiles.outcome` is created, alreadyPresent or
// existingUnconfirmed.
SQLFragment deliveredOutcomeCondition();

// Runs that are no longer running, newest first.
Select<TransferRun> finishedRunsQuery();
// Every run, running ones too, newest first.
std::vector<TransferRunSummary> fetchRunSummaries(Connection& connection);
std::optional<TransferRunSummary> fetchRunSummary(Connection& connection, const TransferRun::ID& runID);
// One summary per run, in order: its roots sorted by path, its number of
// source-file rows; two statements whatever the number of runs.
std::vector<TransferRunSummary> makeRunSummaries(Connection& connection, const std::vector<TransferRun>& runs);

}  // namespace pelora
