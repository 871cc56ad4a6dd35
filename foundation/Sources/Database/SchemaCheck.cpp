#include "Database/SchemaCheck.h"

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace pelora {

namespace {

std::string lowercasedName(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
  return text;
}

std::string inQuotes(const std::string& name) { return "\u201c" + name + "\u201d"; }

struct ColumnShape {
  std::string name, type;
  std::string key, typeKey;  // lower case: SQLite compares names and types without letter case
};

struct IndexShape {
  std::string name;
  bool unique = false;
  std::vector<std::string> columns;     // in order; empty names for expressions
  std::vector<std::string> columnKeys;  // the same in lower case
};

struct TableShape {
  std::string name;
  std::vector<ColumnShape> columns;           // in declaration order
  std::map<std::string, IndexShape> indexes;  // by lower-case name
};

// The statements that define a schema, as sqlite_master holds them: equal
// texts define equal tables and indexes.
struct SchemaText {
  std::map<std::string, std::string> tables;   // lower-case name to SQL
  std::map<std::string, std::string> indexes;  // lower-case name to SQL (empty for a constraint's index)
};

SchemaText readText(Connection& connection) {
  SchemaText text;
  connection.forEachRow(
      "SELECT type, name, sql FROM main.sqlite_master WHERE type IN ('table', 'index')", [&](RowReader& row) {
        auto [type, name, sql] = row.read<std::string, std::string, std::optional<std::string>>();
        (type == "table" ? text.tables : text.indexes)[lowercasedName(name)] = sql.value_or("");
      });
  return text;
}

// One table's columns and indexes from the pragmas that describe it.
TableShape readTable(Connection& connection, const std::string& name) {
  TableShape shape;
  shape.name = name;
  connection.forEachRow(
      "SELECT name, type FROM pragma_table_xinfo(?, 'main') ORDER BY cid",
      [&](RowReader& row) {
        auto [column, type] = row.read<std::string, std::optional<std::string>>();
        std::string declared = type.value_or("");
        shape.columns.push_back({column, declared, lowercasedName(column), lowercasedName(declared)});
      },
      name);
  connection.forEachRow(
      "SELECT l.name, l.\"unique\", i.name FROM pragma_index_list(?, 'main') AS l "
      "LEFT JOIN pragma_index_info(l.name, 'main') AS i ORDER BY l.name, i.seqno",
      [&](RowReader& row) {
        auto [index, unique, column] = row.read<std::string, std::int64_t, std::optional<std::string>>();
        IndexShape& entry = shape.indexes[lowercasedName(index)];
        entry.name = index;
        entry.unique = unique != 0;
        entry.columns.push_back(column.value_or(""));
        entry.columnKeys.push_back(lowercasedName(column.value_or("")));
      },
      name);
  return shape;
}

bool sameColumns(const TableShape& a, const TableShape& b) {
  return std::equal(a.columns.begin(), a.columns.end(), b.columns.begin(), b.columns.end(),
                    [](const ColumnShape& x, const ColumnShape& y) { return x.key == y.key && x.typeKey == y.typeKey; });
}

struct Reference {
  SchemaText text;
  std::map<std::string, TableShape> tables;  // by lower-case name, in order of name
  // Tables and indexes every opening drops and makes anew: checked by
  // neither the migrations nor this.
  std::set<std::string> transientTables;
  std::set<std::string> transientIndexes;
};

// Every table of the main schema but SQLite's own.
std::map<std::string, TableShape> readTables(Connection& connection) {
  const auto names = connection.fetchAll<std::string>(
      "SELECT name FROM main.sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\'");
  std::map<std::string, TableShape> tables;
  for (const auto& name : names) tables.emplace(lowercasedName(name), readTable(connection, name));
  return tables;
}

std::string columnList(const std::vector<std::string>& columns) {
  std::string text;
  for (const auto& column : columns) text += (text.empty() ? "" : ", ") + (column.empty() ? "<expression>" : column);
  return "(" + text + ")";
}

// The table as the file defines it, against the table a new project has.
std::optional<std::string> tableDifference(const Reference& expected, const TableShape& table,
                                           const TableShape& present) {
  for (const ColumnShape& column : table.columns) {
    auto match = std::find_if(present.columns.begin(), present.columns.end(),
                              [&](const ColumnShape& c) { return c.key == column.key; });
    if (match == present.columns.end())
      return "the table " + inQuotes(table.name) + " has no column " + inQuotes(column.name);
    if (match->typeKey != column.typeKey)
      return "the column " + inQuotes(table.name + "." + column.name) + " has the type " + inQuotes(match->type) +
             " instead of " + inQuotes(column.type);
  }
  for (const auto& [indexKey, index] : table.indexes) {
    if (expected.transientIndexes.contains(indexKey)) continue;
    auto other = present.indexes.find(indexKey);
    if (other == present.indexes.end()) return "the index " + inQuotes(index.name) + " is missing";
    if (other->second.unique != index.unique || other->second.columnKeys != index.columnKeys)
      return "the index " + inQuotes(index.name) + " is " + (other->second.unique ? "a unique index on " : "on ") +
             columnList(other->second.columns) + " instead of " + (index.unique ? "a unique index on " : "") +
             columnList(index.columns);
  }
  return std::nullopt;
}

// Whether the file defines the table and its indexes with the very
// statements a new project has: then they are equal, and the pragmas need
// not be asked.
bool sameText(const Reference& expected, const std::string& key, const TableShape& table, const SchemaText& actual) {
  auto found = actual.tables.find(key);
  if (found == actual.tables.end() || found->second != expected.text.tables.at(key)) return false;
  for (const auto& [indexKey, index] : table.indexes) {
    if (expected.transientIndexes.contains(indexKey)) continue;
    auto other = actual.indexes.find(indexKey);
    if (other == actual.indexes.end() || other->second != expected.text.indexes.at(indexKey)) return false;
  }
  return true;
}

}  // namespace

struct SchemaReference::Shape {
  Reference reference;
};

SchemaReference::SchemaReference(const std::function<void(Connection&)>& build,
                                 const std::function<void(Connection&)>& makeTransient) {
  auto connection = Connection::open(":memory:");
  build(*connection);
  auto shape = std::make_shared<Shape>();
  Reference& result = shape->reference;
  result.text = readText(*connection);
  result.tables = readTables(*connection);
  if (makeTransient) {
    makeTransient(*connection);
    for (const auto& [key, table] : readTables(*connection)) {
      auto made = result.tables.find(key);
      if (made == result.tables.end() || !sameColumns(made->second, table)) {
        result.transientTables.insert(key);
        continue;
      }
      for (const auto& [indexKey, index] : table.indexes) {
        auto before = made->second.indexes.find(indexKey);
        if (before == made->second.indexes.end() || before->second.columnKeys != index.columnKeys ||
            before->second.unique != index.unique)
          result.transientIndexes.insert(indexKey);
      }
    }
  }
  shape_ = std::move(shape);
}

std::optional<std::string> SchemaReference::difference(Connection& connection) const {
  const Reference& expected = shape_->reference;
  // One read of sqlite_master in the usual case; the pragmas only for a
  // table whose statements differ (as an older SQLite may have written them).
  const SchemaText actual = readText(connection);
  for (const auto& [key, table] : expected.tables) {
    if (expected.transientTables.contains(key)) continue;
    if (sameText(expected, key, table, actual)) continue;
    if (!actual.tables.contains(key)) return "the table " + inQuotes(table.name) + " is missing";
    if (auto difference = tableDifference(expected, table, readTable(connection, table.name))) return difference;
  }
  return std::nullopt;
}

}  // namespace pelora
