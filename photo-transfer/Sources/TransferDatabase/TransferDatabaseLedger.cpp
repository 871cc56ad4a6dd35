/*
 * Carries out the ledger's operations by running the statement functions inside transactions: each
 * method makes a single `write` or `read` call, so rows from several tables are stored or seen as
 * one state. A run is opened, then takes deliveries singly or in batches, and is closed at the
 * end. Recording depends on the run and destination rows that opening wrote, so opening has to
 * come first.
 */
#include "Database/Connection.h"
#include "TransferDatabase/TransferDatabase.h"
#include "TransferDatabase/TransferLedgerStatements.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

void TransferDatabaseLedger::open(const TransferOpened& opening) const {
  database.write([&](Connection& connection) {
    insertRun(connection, TransferRunKind::copy, opening, std::nullopt, std::nullopt);
  });
}

void TransferDatabaseLedger::record(const FileDelivery& delivery) const {
  database.write([&](Connection& connection) { insertFileDelivery(connection, delivery); });
}

bool TransferDatabaseLedger::recordTogether(const std::vector<FileDelivery>& deliveries) const {
  // An error in one delivery leaves the lambda and rolls back those inserted before it, so true
  // means that all were stored. An empty list also gives true.
  database.write([&](Connection& connection) {
    for (const FileDelivery& delivery : deliveries) insertFileDelivery(connection, delivery);
  });
  return true;
}

void TransferDatabaseLedger::close(const TransferDelivery& delivery) const {
  database.write(
      [&](Connection& connection) { closeRun(connection, TransferRun::ID(delivery.runID.uuid), delivery.status); });
}

std::optional<TransferDelivery> TransferDatabaseLedger::delivery(const TransferRunID& runID) const {
  return database.read([&](Connection& connection) -> std::optional<TransferDelivery> {
    TransferRun::ID id(runID.uuid);
    auto run = findByKey<TransferRun>(connection, id);
    // Without this check an unknown run would look like a run with no destinations and no files.
    if (!run) return std::nullopt;
    auto destinations = Select<TransferDestination>::all().where("\"runID\" = ?", id).fetchAll(connection);
    auto files = Select<TransferSourceFile>::all().where("\"runID\" = ?", id).fetchAll(connection);
    // Only the destinations are sorted here; `fileDeliveries` puts the files in order itself.
    std::stable_sort(destinations.begin(), destinations.end(), [](const auto& a, const auto& b) {
      return canonicallyLess(a.rootUrl.path(), b.rootUrl.path());
    });
    TransferOpened opening{runID, {}};
    for (const auto& destination : destinations) {
      // Date and offset are two columns but one value: if either is NULL, the destination gets no
      // time.
      std::optional<ArrivalTime> openedAt;
      if (destination.openedAt && destination.openedAtOffsetFromLocal)
        openedAt = ArrivalTime{*destination.openedAt, *destination.openedAtOffsetFromLocal};
      opening.destinations.push_back({destination.rootUrl, openedAt});
    }
    return TransferDelivery{runID, std::move(opening), fileDeliveries(connection, files), run->status};
  });
}

std::vector<FileDelivery> TransferDatabaseLedger::deliveries(const FileIdentity& identity) const {
  return database.read([&](Connection& connection) {
    return fileDeliveries(connection, sourceFilesMatching(identity).fetchAll(connection));
  });
}

std::vector<FileDelivery> TransferDatabaseLedger::deliveries(const ContentHash& hash) const {
  return database.read(
      [&](Connection& connection) { return fileDeliveries(connection, sourceFilesMatching(hash).fetchAll(connection)); });
}

std::vector<PlacedCopy> TransferDatabaseLedger::placedCopies(const RootURL& root) const {
  // The qualifier is needed, since inside the class the plain name finds this method and not the
  // free function.
  return database.read([&](Connection& connection) { return pelora::placedCopies(connection, root); });
}

}  // namespace pelora
