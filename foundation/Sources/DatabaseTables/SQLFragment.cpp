/*
 * Builds SQL text and its bound values side by side, so that the nth `?` in the text matches the
 * nth argument. Every longer piece grows through `SQLFragment::operator+=`, which extends both
 * halves together; conditions, joins and statements are built on it. `SQLQuery` gathers its
 * clauses in copies and writes them out only in `select`. Nothing touches a database until
 * `execute` hands text and arguments to a connection.
 */
#include "DatabaseTables/SQLFragment.h"

#include <stdexcept>

#include "Database/TableDefinition.h"

namespace pelora {

SQLFragment SQLFragment::value(DatabaseValue value) { return SQLFragment("?", {std::move(value)}); }

SQLFragment& SQLFragment::operator+=(const SQLFragment& other) {
  text += other.text;
  arguments.insert(arguments.end(), other.arguments.begin(), other.arguments.end());
  return *this;
}

SQLFragment operator+(SQLFragment a, const SQLFragment& b) { return a += b; }

SQLFragment operator+(SQLFragment a, const char* b) { return a += SQLFragment(b); }

// Duplicates are kept: a column assigned in both lists appears twice in SET, and SQLite then uses
// the rightmost.
SQLAssignments& operator+=(SQLAssignments& a, const SQLAssignments& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

SQLAssignments operator+(SQLAssignments a, const SQLAssignments& b) { return a += b; }

SQLFragment SQLFragment::column(std::string_view table, std::string_view column) {
  return SQLFragment(quoteIdentifier(table) + "." + quoteIdentifier(column));
}

SQLFragment SQLFragment::table(std::string_view name) { return SQLFragment(quoteIdentifier(name)); }

SQLFragment sqlTrue() { return "1"; }
SQLFragment sqlFalse() { return "0"; }

SQLFragment joined(const std::vector<SQLFragment>& fragments, std::string_view separator) {
  SQLFragment out;
  bool first = true;
  for (const auto& fragment : fragments) {
    // The separator goes into the text alone, so it must hold no `?`: it would have no argument
    // and shift the later ones.
    if (!first) out.text += separator;
    out += fragment;
    first = false;
  }
  return out;
}

namespace {
SQLFragment parenthesisedJoin(const std::vector<SQLFragment>& conditions, std::string_view separator) {
  std::vector<SQLFragment> wrapped;
  wrapped.reserve(conditions.size());
  // The parentheses keep each condition whole: `a OR b` and `c` give `(a OR b) AND (c)`, where
  // bare text would read as `a OR (b AND c)`.
  for (const auto& condition : conditions) wrapped.push_back("(" + condition + ")");
  return joined(wrapped, separator);
}
}  // namespace

SQLFragment allOf(const std::vector<SQLFragment>& conditions) {
  if (conditions.empty()) return sqlTrue();
  return parenthesisedJoin(conditions, " AND ");
}

SQLFragment anyOf(const std::vector<SQLFragment>& conditions) {
  if (conditions.empty()) return sqlFalse();
  return parenthesisedJoin(conditions, " OR ");
}

SQLFragment inList(const SQLFragment& expression, const std::vector<DatabaseValue>& values) {
  // A NULL among the values matches no row, not even one whose expression is NULL, since IN
  // compares as `=` does.
  if (values.empty()) return sqlFalse();
  SQLFragment out = expression + " IN (";
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i > 0) out.text += ", ";
    out += SQLFragment::value(values[i]);
  }
  return out + ")";
}

SQLFragment OrderingTerm::sql() const {
  return expression + (descending ? " DESC" : " ASC") + (nullsLast ? " NULLS LAST" : "");
}

SQLQuery SQLQuery::from(std::string_view table) {
  SQLQuery query;
  query.source_ = SQLFragment::table(table);
  return query;
}

SQLQuery SQLQuery::leftJoin(std::string_view table, const SQLFragment& on) const {
  SQLQuery copy = *this;
  // Arguments of `on` land in the source, after those of earlier joins and ahead of any WHERE
  // argument, whenever `where` was called.
  copy.source_ += " LEFT JOIN " + SQLFragment::table(table) + " ON " + on;
  return copy;
}

SQLQuery SQLQuery::join(std::string_view table, const SQLFragment& on) const {
  SQLQuery copy = *this;
  copy.source_ += " JOIN " + SQLFragment::table(table) + " ON " + on;
  return copy;
}

SQLQuery SQLQuery::where(SQLFragment condition) const {
  SQLQuery copy = *this;
  copy.conditions_.push_back(std::move(condition));
  return copy;
}

SQLQuery SQLQuery::groupBy(std::vector<SQLFragment> expressions) const {
  SQLQuery copy = *this;
  // Replaces any earlier grouping, as `orderBy` does its terms, while `where` adds to what is
  // there.
  copy.grouping_ = std::move(expressions);
  return copy;
}

SQLQuery SQLQuery::orderBy(std::vector<OrderingTerm> terms) const {
  SQLQuery copy = *this;
  copy.ordering_ = std::move(terms);
  return copy;
}

SQLFragment SQLQuery::select(const std::vector<SQLFragment>& columns) const {
  // Clauses are appended in the order SQL reads them, which also orders the arguments: columns,
  // joins, conditions, grouping, ordering.
  SQLFragment out = "SELECT " + joined(columns, ", ") + " FROM " + source_;
  if (!conditions_.empty()) out += " WHERE " + allOf(conditions_);
  if (!grouping_.empty()) out += " GROUP BY " + joined(grouping_, ", ");
  if (!ordering_.empty()) {
    std::vector<SQLFragment> terms;
    for (const auto& term : ordering_) terms.push_back(term.sql());
    out += " ORDER BY " + joined(terms, ", ");
  }
  return out;
}

SQLFragment SQLQuery::selectCountDistinct(const SQLFragment& expression) const {
  SQLQuery counted = *this;
  // With GROUP BY left in, the count would come back once per group instead of as one total. NULLs
  // are not counted.
  counted.grouping_.clear();
  counted.ordering_.clear();
  return counted.select({"count(DISTINCT " + expression + ")"});
}

void execute(Connection& connection, const SQLFragment& statement) {
  connection.execute(statement.text, statement.arguments);
}

SQLFragment updateStatement(std::string_view table, const SQLAssignments& assignments,
                            const std::optional<SQLFragment>& condition) {
  if (assignments.empty()) throw std::logic_error("An UPDATE needs at least one assignment");
  std::vector<SQLFragment> sets;
  sets.reserve(assignments.size());
  // SET values come before the condition's: two assignments of one value each and a condition with
  // one bind as 1, 2 and 3.
  for (const auto& a : assignments) sets.push_back(SQLFragment(quoteIdentifier(a.column)) + " = " + a.value);
  SQLFragment statement = SQLFragment("UPDATE ") + SQLFragment::table(table) + " SET " + joined(sets, ", ");
  if (condition) statement += " WHERE " + *condition;
  return statement;
}

}  // namespace pelora
