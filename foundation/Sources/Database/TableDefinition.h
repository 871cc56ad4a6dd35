// Builds CREATE TABLE statements with every identifier quoted:
//
//   createTable(connection, "imports", [](TableDefinition& t) {
//     t.autoIncrementedPrimaryKey("id");
//     t.column("createdAt", "DATE").notNull();
//     t.column("projectId", "INTEGER").notNull();
//     t.foreignKey({"projectId"}, "projects", ForeignKeyAction::cascade);
//   });
//
// gives CREATE TABLE "imports" ("id" INTEGER PRIMARY KEY AUTOINCREMENT,
// "createdAt" DATE NOT NULL, "projectId" INTEGER NOT NULL, FOREIGN KEY
// ("projectId") REFERENCES "projects"("id") ON DELETE CASCADE). A foreign key
// refers to the primary key of the named table, looked up when the table
// exists.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "Database/detail/FunctionRef.h"

namespace pelora {

enum class ForeignKeyAction { cascade, setNull, setDefault, restrict, noAction };

class TableDefinition {
 public:
  class Column {
   public:
    Column& notNull() {
      notNull_ = true;
      return *this;
    }

   private:
    friend class TableDefinition;
    Column(std::string name, std::string type) : name_(std::move(name)), type_(std::move(type)) {}
    std::string name_;
    std::string type_;
    bool notNull_ = false;
    bool autoIncrementedKey_ = false;
  };

  explicit TableDefinition(std::string name) : name_(std::move(name)) {}

  // "<name>" INTEGER PRIMARY KEY AUTOINCREMENT
  void autoIncrementedPrimaryKey(std::string name);
  // "<name>" <type>, constrained further through the answer.
  Column& column(std::string name, std::string type);
  // FOREIGN KEY (<columns>) REFERENCES "<table>"(<its primary key>) [ON DELETE ...]
  void foreignKey(std::vector<std::string> columns, std::string table,
                  std::optional<ForeignKeyAction> onDelete = std::nullopt);

  // The statement; `connection` tells the referenced tables' primary keys.
  std::string sql(Connection& connection) const;

 private:
  struct ForeignKey {
    std::vector<std::string> columns;
    std::string table;
    std::optional<ForeignKeyAction> onDelete;
  };
  std::string name_;
  std::vector<Column> columns_;
  std::vector<ForeignKey> foreignKeys_;
};

// Creates the table that `define` describes.
void createTable(Connection& connection, const std::string& name,
                 detail::FunctionRef<void(TableDefinition&)> define);

// `name` quoted as an SQL identifier ("a""b" for a"b).
std::string quoteIdentifier(std::string_view name);

}  // namespace pelora
