#include "DamagedDatabaseFiles/DamagedTrees.h"

#include <algorithm>
#include <cctype>

#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "DatabasePages/DatabasePages.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

std::string quotedName(const std::string& identifier) {
  std::string text = "\"";
  for (char c : identifier) text += c == '"' ? std::string("\"\"") : std::string(1, c);
  return text + "\"";
}

// The first line of a quick check that is not "ok"; none when it passes.
std::optional<std::string> quickCheck(Connection& connection, const std::string& pragma) {
  std::optional<std::string> found;
  connection.forEachRow(pragma, [&](RowReader& row) {
    auto [line] = row.read<std::string>();
    if (!found && line != "ok") found = line;
  });
  return found;
}

// Whether each row of `table` reads through the table's own b-tree, every
// column of it (a long value's overflow pages too).
bool rowsRead(Connection& connection, const std::string& qualifiedTable) {
  try {
    connection.forEachRow("SELECT * FROM " + qualifiedTable + " NOT INDEXED", [](RowReader&) {});
    return true;
  } catch (const DatabaseError& error) {
    if (!isDamagedDatabaseError(error)) throw;
    return false;
  }
}

// Whether each of `pages` of the file of `schema` is a page of an index,
// as the file lies (the pages a remaking left unused were an index's
// before it, in the file and its -wal alike). False when the file cannot
// be read.
bool holdsIndexPagesOnly(Connection& connection, const std::string& schema, const std::vector<std::uint32_t>& pages) {
  try {
    std::optional<std::string> file;
    connection.forEachRow("PRAGMA database_list", [&](RowReader& row) {
      auto [sequence, name, path] = row.read<std::int64_t, std::string, std::string>();
      if (name == schema && !path.empty()) file = path;
    });
    if (!file) return false;
    const auto pageSize = connection.fetchOne<std::int64_t>("PRAGMA " + quotedName(schema) + ".page_size").value_or(4096);
    const DatabasePages read(*file, std::uint32_t(pageSize));
    return std::all_of(pages.begin(), pages.end(), [&](std::uint32_t page) {
      const PageKind kind = read.kindOf(page);
      return kind == PageKind::indexLeaf || kind == PageKind::indexInterior;
    });
  } catch (const std::exception&) {
    return false;
  }
}

// Takes back the pages nothing uses; when it cannot (no room for the
// VACUUM's copy, another connection's statement), they stay, unused.
void reclaimUnusedPages(Connection& connection, const std::string& schema, const std::string& logCategory) {
  try {
    connection.execute("VACUUM " + quotedName(schema));
  } catch (const DatabaseError& error) {
    if (isDamagedDatabaseError(error)) throw;
    Logger(logCategory).notice("The pages the database no longer uses stay for now: %s", error.what());
  }
}

}  // namespace

std::optional<std::vector<std::uint32_t>> unusedPagesReported(const std::string& report) {
  std::vector<std::uint32_t> pages;
  std::size_t start = 0;
  while (start <= report.size()) {
    std::size_t end = report.find('\n', start);
    if (end == std::string::npos) end = report.size();
    const std::string line = report.substr(start, end - start);
    start = end + 1;
    if (line.empty() || (line.starts_with("*** in database ") && line.ends_with(" ***"))) continue;
    if (!line.starts_with("Page ") || !line.ends_with(" is never used")) return std::nullopt;
    const std::string number = line.substr(5, line.size() - 5 - std::string(" is never used").size());
    if (number.empty() || number.size() > 9 || number.find_first_not_of("0123456789") != std::string::npos)
      return std::nullopt;
    pages.push_back(std::uint32_t(std::stoul(number)));
  }
  if (pages.empty()) return std::nullopt;
  return pages;
}

std::optional<DamagedTrees> findDamagedTrees(Connection& connection, const std::string& schema) {
  const std::string in = quotedName(schema) + ".";
  std::optional<std::string> line;
  try {
    line = quickCheck(connection, "PRAGMA " + in + "quick_check");
  } catch (const DatabaseError& error) {
    if (!isDamagedDatabaseError(error)) throw;
    return DamagedTrees{error.message(), {}, true};
  }
  if (!line) return std::nullopt;
  DamagedTrees damage{"the quick check reports: " + *line, {}, false};
  if (const auto unused = unusedPagesReported(*line); unused && holdsIndexPagesOnly(connection, schema, *unused)) {
    damage.unusedPagesOnly = true;
    return damage;
  }
  try {
    const auto tables = connection.fetchAll<std::string>(
        "SELECT name FROM " + in + "sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
        "AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY name");
    bool tablesFailed = false;
    for (const auto& table : tables) {
      if (!quickCheck(connection, "PRAGMA " + in + "quick_check(" + quotedName(table) + ")")) continue;
      tablesFailed = true;
      const bool indexed = connection.fetchOne<std::int64_t>(
                               "SELECT count(*) FROM " + in + "sqlite_master WHERE type = 'index' AND tbl_name = ?", table)
                               .value_or(0) > 0;
      if (indexed && rowsRead(connection, in + quotedName(table)))
        damage.indexedTables.push_back(table);
      else
        damage.beyondIndexes = true;
    }
    // Damage outside every table (the free pages, a page never used).
    if (!tablesFailed) damage.beyondIndexes = true;
  } catch (const DatabaseError& error) {
    if (!isDamagedDatabaseError(error)) throw;
    damage.beyondIndexes = true;
  }
  return damage;
}

namespace {

// The SQL "CREATE [UNIQUE] INDEX [IF NOT EXISTS] name ON ..." of an index,
// its name qualified with `in` ("\"project\"."), so that it is made in that
// database whatever the connection's main one is.
std::string inSchema(const std::string& definition, const std::string& in) {
  const std::string upper = [&] {
    std::string text = definition.substr(0, std::min<std::size_t>(definition.size(), 64));
    for (char& c : text) c = char(std::toupper(static_cast<unsigned char>(c)));
    return text;
  }();
  std::size_t at = upper.find("INDEX");
  if (at == std::string::npos) return definition;
  at += 5;
  while (at < definition.size() && definition[at] == ' ') ++at;
  if (upper.compare(at, 13, "IF NOT EXISTS") == 0) {
    at += 13;
    while (at < definition.size() && definition[at] == ' ') ++at;
  }
  return definition.substr(0, at) + in + definition.substr(at);
}

// Takes the indexes of `tables` out of the schema and makes them again from
// their tables, in one transaction: their damaged pages are never read (a
// REINDEX or DROP INDEX would free them first, and fails on them); they are
// left unused, for a VACUUM to reclaim. False when an index of them cannot
// be made again from its SQL (one a constraint made), the schema left as it
// was.
bool remakeIndexes(Connection& connection, const std::string& in, const std::vector<std::string>& tables) {
  connection.beginTransaction(TransactionKind::immediate);
  try {
    std::vector<std::string> definitions;
    for (const auto& table : tables) {
      bool remakeable = true;
      connection.forEachRow(
          "SELECT sql FROM " + in + "sqlite_master WHERE type = 'index' AND tbl_name = ?",
          [&](RowReader& row) {
            auto [sql] = row.read<std::optional<std::string>>();
            if (sql) definitions.push_back(*sql);
            else remakeable = false;
          },
          table);
      if (!remakeable) {
        connection.rollback();
        return false;
      }
    }
    const auto version = *connection.fetchOne<std::int64_t>("PRAGMA " + in + "schema_version");
    connection.execute("PRAGMA writable_schema = ON");
    for (const auto& table : tables)
      connection.execute("DELETE FROM " + in + "sqlite_master WHERE type = 'index' AND tbl_name = ?", table);
    connection.execute("PRAGMA " + in + "schema_version = " + std::to_string(version + 1));
    connection.execute("PRAGMA writable_schema = OFF");
    // Its first read after the change of version reads the schema again,
    // without the indexes, so that they can be made anew.
    connection.fetchOne<std::int64_t>("SELECT count(*) FROM " + in + "sqlite_master");
    // Made in the same database: "CREATE INDEX name ON table" names none.
    for (const auto& definition : definitions) connection.execute(inSchema(definition, in));
    connection.commit();
    return true;
  } catch (...) {
    // Undone whole, whatever failed: the schema as it was, its indexes too.
    try {
      connection.execute("PRAGMA writable_schema = OFF");
    } catch (const DatabaseError&) {
    }
    if (connection.isInsideTransaction()) connection.rollback();
    throw;
  }
}

}  // namespace

std::optional<std::string> mendDamagedIndexes(const Database& database, const std::string& logCategory,
                                              const std::string& schema) {
  const std::string in = quotedName(schema) + ".";
  std::optional<DamagedTrees> damage;
  try {
    damage = database.read([&](Connection& connection) { return findDamagedTrees(connection, schema); });
  } catch (const DatabaseError& error) {
    // The check's read itself ends on the damage (its transaction's end).
    if (!isDamagedDatabaseError(error)) throw;
    return error.message();
  }
  if (!damage) return std::nullopt;
  if (damage->unusedPagesOnly) {
    database.writeWithoutTransaction([&](Connection& connection) { reclaimUnusedPages(connection, schema, logCategory); });
    return std::nullopt;
  }
  if (damage->beyondIndexes || damage->indexedTables.empty()) return damage->description;
  const auto remaining = database.writeWithoutTransaction([&](Connection& connection) -> std::optional<std::string> {
    if (!remakeIndexes(connection, in, damage->indexedTables)) return damage->description;
    // The old indexes' pages, now unused, go.
    reclaimUnusedPages(connection, schema, logCategory);
    if (auto line = quickCheck(connection, "PRAGMA " + in + "quick_check"))
      if (!unusedPagesReported(*line)) return "the quick check reports: " + *line;
    return std::nullopt;
  });
  if (remaining) return remaining;
  std::string tables;
  for (const auto& table : damage->indexedTables) tables += (tables.empty() ? "" : ", ") + table;
  Logger(logCategory).notice("The damaged indexes of %s were made again from their tables (%s).", tables.c_str(),
                              damage->description.c_str());
  return std::nullopt;
}

}  // namespace pelora
