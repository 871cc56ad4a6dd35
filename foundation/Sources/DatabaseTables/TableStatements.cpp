/*
 * Builds the SQL text that the header's templates prepare and bind. Table, column and key names in
 * the statements pass through quoteIdentifier, while conditions and scopes go in verbatim. Values
 * appear as "?" placeholders, so their order here must match the order in which the header binds
 * them.
 */
#include "DatabaseTables/TableStatements.h"

#include <stdexcept>

#include "IssueReporting/IssueReporting.h"

namespace pelora::detail {

std::string joinColumnList(const std::vector<std::string>& expressions) {
  std::string out;
  for (const auto& expression : expressions) {
    if (!out.empty()) out += ", ";
    out += expression;
  }
  return out;
}

// Reports before throwing, so a caller that catches the exception does not hide the misuse.
void throwSelectionShape(std::string_view message) {
  reportIssue(std::string(message));
  throw std::invalid_argument(std::string(message));
}

std::string whereClause(const std::vector<std::string>& conditions) {
  // An empty result lets callers append the clause unconditionally.
  if (conditions.empty()) return {};
  std::string out = " WHERE ";
  bool first = true;
  for (const auto& condition : conditions) {
    if (!first) out += " AND ";
    // The parentheses keep an OR inside its own condition: "a OR b" and "c" give WHERE (a OR b)
    // AND (c).
    out += "(" + condition + ")";
    first = false;
  }
  return out;
}

std::string insertSQL(std::string_view table, const std::vector<std::string>& columns) {
  std::string names;
  std::string parameters;
  for (const auto& column : columns) {
    if (!names.empty()) {
      names += ", ";
      // Names and placeholders grow in step; two columns end in VALUES (?, ?).
      parameters += ", ";
    }
    names += quoteIdentifier(column);
    parameters += "?";
  }
  return "INSERT INTO " + quoteIdentifier(table) + " (" + names + ") VALUES (" + parameters + ")";
}

std::string updateSQL(std::string_view table, const std::vector<std::string>& columns, std::string_view key,
                      std::optional<std::string_view> scope) {
  std::string assignments;
  for (const auto& column : columns) {
    if (!assignments.empty()) assignments += ", ";
    assignments += quoteIdentifier(column) + " = ?";
  }
  std::vector<std::string> conditions;
  if (scope) conditions.emplace_back(*scope);
  // The key's placeholder comes last because update() binds the assigned columns first, then the
  // key. The scope gets no argument, so it must contain no placeholder.
  conditions.push_back(quoteIdentifier(key) + " = ?");
  return "UPDATE " + quoteIdentifier(table) + " SET " + assignments + whereClause(conditions);
}

std::string deleteSQL(std::string_view table, std::string_view key, std::optional<std::string_view> scope) {
  std::vector<std::string> conditions;
  if (scope) conditions.emplace_back(*scope);
  // deleteByKey binds the key at index 1, which holds only while the scope has no placeholder.
  conditions.push_back(quoteIdentifier(key) + " = ?");
  return "DELETE FROM " + quoteIdentifier(table) + whereClause(conditions);
}

std::string quotedColumnList(const std::vector<std::string>& columns) {
  std::string out;
  for (const auto& column : columns) {
    if (!out.empty()) out += ", ";
    out += quoteIdentifier(column);
  }
  return out;
}

void throwNoReturnedRow(std::string_view table) {
  // An INSERT ... RETURNING that succeeded always returns its row; none is a
  // broken invariant of the statement, not a state of the data.
  std::string message = "The insert into \"" + std::string(table) + "\" returned no row";
  reportIssue(message);
  throw std::logic_error(message);
}

}  // namespace pelora::detail
