// Pieces of SQL built as values: text with `?` parameters and the values
// bound to them, in order. Fragments join into conditions, joins, groupings,
// orderings and whole statements without ever pasting a value into the text:
//
//   SQLFragment condition = SQLFragment::column("projectItems", "rating") + " >= " + SQLFragment::value(3);
//   SQLQuery query = SQLQuery::from("projectItems").where(condition);
//   auto ids = fetchAll<std::int64_t>(connection, query.select({SQLFragment::column("projectItems", "id")}));
//
// Identifiers are quoted as the table statements quote them ("table"."column").
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Database/Connection.h"
#include "Database/DatabaseValue.h"
#include "Database/Row.h"

namespace pelora {

struct SQLFragment {
  std::string text;
  std::vector<DatabaseValue> arguments;

  SQLFragment() = default;
  // Text without parameters.
  SQLFragment(const char* sql) : text(sql) {}  // NOLINT: literals convert
  SQLFragment(std::string sql) : text(std::move(sql)) {}  // NOLINT
  SQLFragment(std::string sql, std::vector<DatabaseValue> values)
      : text(std::move(sql)), arguments(std::move(values)) {}

  // One parameter bound to `value`.
  static SQLFragment value(DatabaseValue value);
  // "table"."column".
  static SQLFragment column(std::string_view table, std::string_view column);
  // "table".
  static SQLFragment table(std::string_view name);

  // Defined in SQLFragment.cpp, with the appending of the arguments.
  SQLFragment& operator+=(const SQLFragment& other);
  friend SQLFragment operator+(SQLFragment a, const SQLFragment& b);
  friend SQLFragment operator+(SQLFragment a, const char* b);
  bool operator==(const SQLFragment&) const = default;
};

// The literal true and false of conditions.
SQLFragment sqlTrue();
SQLFragment sqlFalse();
// Each condition in parentheses, joined by AND; true for none.
SQLFragment allOf(const std::vector<SQLFragment>& conditions);
// Each condition in parentheses, joined by OR; false for none.
SQLFragment anyOf(const std::vector<SQLFragment>& conditions);
// `expression IN (?, ?, ...)` with one parameter per value; false for none.
SQLFragment inList(const SQLFragment& expression, const std::vector<DatabaseValue>& values);
// Fragments joined by `separator`.
SQLFragment joined(const std::vector<SQLFragment>& fragments, std::string_view separator);

// One `"column" = expression` of an UPDATE's SET clause. The column is bare
// (the statement updates one table), so an expression may read the row's own
// columns by their bare names.
struct SQLAssignment {
  std::string column;
  SQLFragment value;
  bool operator==(const SQLAssignment&) const = default;
};
// Assignments in the order they are written into SET.
using SQLAssignments = std::vector<SQLAssignment>;

inline SQLAssignment assign(std::string column, SQLFragment value) {
  return {std::move(column), std::move(value)};
}
SQLAssignments& operator+=(SQLAssignments& a, const SQLAssignments& b);
SQLAssignments operator+(SQLAssignments a, const SQLAssignments& b);

// "UPDATE "table" SET "c1" = e1, ... [WHERE condition]": every row of the
// table unless a condition narrows it. No assignments is a logic error.
SQLFragment updateStatement(std::string_view table, const SQLAssignments& assignments,
                            const std::optional<SQLFragment>& condition = std::nullopt);
// The same for a table record, within its default scope (the condition it
// declares as `defaultScope`, joined to the caller's by AND).
template <class Record>
SQLFragment updateStatement(const SQLAssignments& assignments,
                            const std::optional<SQLFragment>& condition = std::nullopt) {
  if constexpr (requires { Record::defaultScope; }) {
    SQLFragment scope{std::string(Record::defaultScope)};
    return updateStatement(Record::tableName, assignments,
                           condition ? allOf({scope, *condition}) : scope);
  } else {
    return updateStatement(Record::tableName, assignments, condition);
  }
}

// One term of ORDER BY.
struct OrderingTerm {
  SQLFragment expression;
  bool descending = false;
  bool nullsLast = false;

  static OrderingTerm ascending(SQLFragment expression, bool nullsLast = false) {
    return {std::move(expression), false, nullsLast};
  }
  static OrderingTerm descendingBy(SQLFragment expression, bool nullsLast = false) {
    return {std::move(expression), true, nullsLast};
  }
  // "expression ASC|DESC [NULLS LAST]".
  SQLFragment sql() const;
  bool operator==(const OrderingTerm&) const = default;
};

// A select under construction: a source (a table and its joins), conditions
// joined by AND, GROUP BY and ORDER BY terms. Statements come out of
// `select`, `selectCountDistinct`; the builder itself touches no database.
class SQLQuery {
 public:
  static SQLQuery from(std::string_view table);

  // Appends "<kind> JOIN table ON condition"; kind is "LEFT" or "" (inner).
  SQLQuery leftJoin(std::string_view table, const SQLFragment& on) const;
  SQLQuery join(std::string_view table, const SQLFragment& on) const;
  // Adds a condition, joined to the others by AND.
  SQLQuery where(SQLFragment condition) const;
  SQLQuery groupBy(std::vector<SQLFragment> expressions) const;
  SQLQuery orderBy(std::vector<OrderingTerm> terms) const;

  const std::vector<SQLFragment>& conditions() const { return conditions_; }
  const std::vector<SQLFragment>& grouping() const { return grouping_; }
  const std::vector<OrderingTerm>& ordering() const { return ordering_; }

  // "SELECT columns FROM source [WHERE ...] [GROUP BY ...] [ORDER BY ...]".
  SQLFragment select(const std::vector<SQLFragment>& columns) const;
  // "SELECT count(DISTINCT expression) FROM ..." (grouping and ordering left out).
  SQLFragment selectCountDistinct(const SQLFragment& expression) const;

  bool operator==(const SQLQuery&) const = default;

 private:
  SQLFragment source_;
  std::vector<SQLFragment> conditions_;
  std::vector<SQLFragment> grouping_;
  std::vector<OrderingTerm> ordering_;
};

// Running fragments on a connection; errors are the database's, unchanged.
void execute(Connection& connection, const SQLFragment& statement);

template <class F>
void forEachRow(Connection& connection, const SQLFragment& statement, F&& body) {
  auto prepared = connection.cachedStatement(statement.text);
  prepared->bindArguments(statement.arguments);
  RowReader row(*prepared);
  while (prepared->step()) {
    row.rewind();
    body(row);
  }
}

template <class T>
std::vector<T> fetchAll(Connection& connection, const SQLFragment& statement) {
  std::vector<T> values;
  forEachRow(connection, statement, [&](RowReader& row) { values.push_back(row.template decodeRow<T>()); });
  return values;
}

template <class T>
std::optional<T> fetchOne(Connection& connection, const SQLFragment& statement) {
  auto prepared = connection.cachedStatement(statement.text);
  prepared->bindArguments(statement.arguments);
  if (!prepared->step()) return std::nullopt;
  RowReader row(*prepared);
  return row.template decodeRow<T>();
}

}  // namespace pelora
