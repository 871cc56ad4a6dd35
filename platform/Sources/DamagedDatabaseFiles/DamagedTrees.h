// Damage inside an open database's tables and indexes, found by a check of
// every b-tree page, and the part of it that can be mended in place: an
// index holds nothing its table does not, so a damaged one is rebuilt from
// its table (REINDEX) and the file is kept; damage to a table's own pages
// loses rows, which only a setting aside and a salvage can answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Database/Database.h"

namespace pelora {

// What SQLite's quick check of every page of a database found.
struct DamagedTrees {
  // In SQLite's words, for the notice: "the quick check reports: ...".
  std::string description;
  // The tables whose own rows all read, whose indexes the damage is in.
  std::vector<std::string> indexedTables;
  // Whether damage lies elsewhere: in a table's own pages (a row that
  // cannot be read), the schema, the list of free pages.
  bool beyondIndexes = false;
  // Whether all it found is index pages that nothing uses (neither a tree
  // nor the list of free pages): room lost, not data, as an index's
  // remaking leaves them until its VACUUM ends (a crash or a full disk in
  // between). Reads and writes never reach them; a VACUUM takes them back.
  // An unused page of a table may hold rows a damaged tree no longer
  // reaches: that is damage, for a salvage to read.
  bool unusedPagesOnly = false;
};

// The pages a quick check's report tells of when it tells only of pages
// that nothing uses ("Page 12 is never used", under the heading of its
// database); none when it tells of anything else.
std::optional<std::vector<std::uint32_t>> unusedPagesReported(const std::string& report);

// Runs SQLite's quick check of the main database of `connection` (every
// page, read once); none when it is sound. On damage, tells apart the
// tables whose indexes alone are damaged: each table's own quick check
// fails while every row of it still reads through its own b-tree.
// `schema` names the database of the connection: "main", or an attached one.
std::optional<DamagedTrees> findDamagedTrees(Connection& connection, const std::string& schema = "main");

// Finds damage in `database` (findDamagedTrees) and rebuilds the damaged
// indexes of the tables it names, in one write, checking those tables
// again. Answers the damage that remains (a table's pages, or indexes that
// would not mend), in words; none when the database is sound or was
// mended. Pages nothing uses are no damage: a VACUUM takes them back when
// it can (when it cannot, for room, they stay, logged). A mending is logged
// under `logCategory`.
std::optional<std::string> mendDamagedIndexes(const Database& database, const std::string& logCategory,
                                              const std::string& schema = "main");

}  // namespace pelora
