/*
 * Gathers columns and foreign keys in the order they are declared and renders them as one CREATE
 * TABLE statement. createTable() lets the callback fill a definition, then renders and executes it
 * on the same connection. Rendering may query that connection for the primary keys of other
 * tables, so it finds only those of tables that already exist.
 */
#include "Database/TableDefinition.h"

namespace pelora {

namespace {

const char* actionSQL(ForeignKeyAction action) {
  switch (action) {
    case ForeignKeyAction::cascade:
      return "CASCADE";
    case ForeignKeyAction::setNull:
      return "SET NULL";
    case ForeignKeyAction::setDefault:
      return "SET DEFAULT";
    case ForeignKeyAction::restrict:
      return "RESTRICT";
    case ForeignKeyAction::noAction:
      return "NO ACTION";
  }
  return "NO ACTION";
}

std::string quotedList(const std::vector<std::string>& names) {
  std::string list;
  for (const auto& name : names) {
    if (!list.empty()) list += ", ";
    list += quoteIdentifier(name);
  }
  return list;
}

}  // namespace

std::string quoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    // An embedded quote is doubled, as a single one would end the identifier early.
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

void TableDefinition::autoIncrementedPrimaryKey(std::string name) {
  // The type must be exactly INTEGER, since SQLite accepts AUTOINCREMENT on no other.
  Column column(std::move(name), "INTEGER");
  column.autoIncrementedKey_ = true;
  columns_.push_back(std::move(column));
}

TableDefinition::Column& TableDefinition::column(std::string name, std::string type) {
  columns_.push_back(Column(std::move(name), std::move(type)));
  // The reference lasts only until the next column is added, which may move the vector's elements;
  // use it at once, as in column(...).notNull().
  return columns_.back();
}

void TableDefinition::foreignKey(std::vector<std::string> columns, std::string table,
                                 std::optional<ForeignKeyAction> onDelete) {
  foreignKeys_.push_back({std::move(columns), std::move(table), onDelete});
}

std::string TableDefinition::sql(Connection& connection) const {
  std::vector<std::string> parts;
  std::vector<std::string> ownKey;
  for (const auto& column : columns_) {
    std::string part = quoteIdentifier(column.name_) + " " + column.type_;
    if (column.autoIncrementedKey_) {
      part += " PRIMARY KEY AUTOINCREMENT";
      ownKey.push_back(column.name_);
    }
    if (column.notNull_) part += " NOT NULL";
    parts.push_back(std::move(part));
  }
  for (const auto& key : foreignKeys_) {
    std::vector<std::string> destination =
        key.table == name_
            ? ownKey
            : connection.fetchAll<std::string>(
                  "SELECT name FROM pragma_table_info(?) WHERE pk > 0 ORDER BY pk", key.table);
    std::string part =
        "FOREIGN KEY (" + quotedList(key.columns) + ") REFERENCES " + quoteIdentifier(key.table);
    // With no key found, the column list is left out, and SQLite takes the reference to mean the
    // parent table's primary key.
    if (!destination.empty()) part += "(" + quotedList(destination) + ")";
    if (key.onDelete) part += std::string(" ON DELETE ") + actionSQL(*key.onDelete);
    parts.push_back(std::move(part));
  }
  std::string sql = "CREATE TABLE " + quoteIdentifier(name_) + " (";
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) sql += ", ";
    sql += parts[i];
  }
  return sql + ")";
}

void createTable(Connection& connection, const std::string& name,
                 detail::FunctionRef<void(TableDefinition&)> define) {
  TableDefinition definition(name);
  define(definition);
  connection.execute(definition.sql(connection));
}

}  // namespace pelora
