// A migrated in-memory ledger with the registry's date fixed, and the run,
// file and copy values its tests record.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/Connection.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "TransferDatabase/TransferDatabase.h"
#include "TransferDatabase/TransferLedgerStatements.h"

namespace pelora::testing {

// 2024-05-06 07:08:09.1234 UTC.
inline Date ledgerNow() { return Date::fromSecondsSince1970(1714979289.1234); }

inline RootURL rootAt(const std::string& path) { return RootURL::fromFileSystemPath(path); }

// `path` is relative to the fixed card root and dereferenced unchecked, so it has to be a valid
// relative path. "A.JPG" gives a file whose URL path is /media/jo/CARD/A.JPG, with 1000 bytes and
// no date unless told otherwise.
inline SourceFile cardFile(const std::string& path, std::int64_t byteCount = 1000,
                           std::optional<Date> modified = std::nullopt) {
  return {SourceRoot::folder(rootAt("/media/jo/CARD")), *RelativeURL::fromPath(path), byteCount, modified};
}

// Builds the value only; whether `root` belongs to a run is decided when the ledger records it.
inline FileDelivery::Destination copyAt(const RootURL& root, const std::string& path,
                                        DestinationCopyResult::Outcome outcome = DestinationCopyResult::Outcome::created(),
                                        std::optional<ArrivalTime> arrived = std::nullopt) {
  return {root, *RelativeURL::fromPath(path), std::move(outcome), arrived};
}

class LedgerTest : public ::testing::Test {
 protected:
  // Runs `body` with the registry's date at `ledgerNow()` (or `at`).
  template <class F>
  decltype(auto) now(F&& body, Date at = ledgerNow()) {
    // `decltype(auto)` hands back what `body` returns, so a test can fetch a result through `now`.
    return withDependencies([&](DependencyValues& v) { v.set<DateGenerator>(DateGenerator::constant(at)); },
                            std::forward<F>(body));
  }
  // Nothing is stored here: a test passes the result to `ledger.open` itself. Each call draws a
  // new run identifier and keeps the roots in the order given.
  TransferOpened opening(std::vector<RootURL> roots) {
    TransferOpened opened{TransferRunID::random(), {}};
    for (auto& root : roots) opened.destinations.push_back({std::move(root), std::nullopt});
    return opened;
  }
  template <class T>
  std::vector<T> rows(const std::string& sql) {
    return database.read([&](Connection& c) { return c.fetchAll<T>(sql); });
  }

  // Declared before `ledger`, which is initialised from it; members are initialised in declaration
  // order.
  Database database = openTransferDatabase(std::nullopt);
  TransferDatabaseLedger ledger{database};
};

}  // namespace pelora::testing
