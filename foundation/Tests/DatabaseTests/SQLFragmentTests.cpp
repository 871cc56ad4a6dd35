/*
 * Checks SQL building first as text, then by running it on in-memory databases. A fragment carries
 * its text together with the arguments for its ? placeholders, and joining fragments joins both in
 * the same order, which keeps each value with its placeholder. Building an update only yields such
 * a fragment; rows change when it is passed to execute.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "DatabaseTables/SQLFragment.h"

namespace pelora {
namespace {

TEST(SQLFragments, ComposeTextAndArgumentsInOrder) {
  SQLFragment rating = SQLFragment::column("items", "rating");
  // rating appears twice but adds no arguments: 2 comes from value, 3 and 4 from inList. Each
  // condition gets its own parentheses, so an OR inside one could not regroup the others.
  SQLFragment condition = allOf({rating + " >= " + SQLFragment::value(2), inList(rating, {3, 4})});
  EXPECT_EQ(condition.text, R"(("items"."rating" >= ?) AND ("items"."rating" IN (?, ?)))");
  EXPECT_EQ(condition.arguments, (std::vector<DatabaseValue>{2, 3, 4}));
  // Empty lists give the neutral result: all of nothing is true, any of nothing is false, and no
  // value is in an empty list.
  EXPECT_EQ(allOf({}).text, "1");
  EXPECT_EQ(anyOf({}).text, "0");
  EXPECT_EQ(inList(rating, {}).text, "0");
  EXPECT_EQ(OrderingTerm::descendingBy("x", true).sql().text, "x DESC NULLS LAST");
}

TEST(SQLFragments, QueriesRunWithTheirBoundValues) {
  auto connection = Connection::open(":memory:");
  connection->executeScript(
      "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, kind TEXT);"
      "CREATE TABLE tags (itemId INTEGER, tag TEXT);"
      "INSERT INTO items VALUES (1, 'b', 'x'), (2, NULL, 'x'), (3, 'a', 'y'), (4, 'c', 'x');"
      "INSERT INTO tags VALUES (1, 't'), (1, 'u'), (4, 't');");
  // Kind 'x' keeps items 1, 2 and 4. Item 1 has two tags and so joins to two rows, while item 2
  // has none but survives the left join.
  auto query = SQLQuery::from("items")
                   .leftJoin("tags", SQLFragment::column("items", "id") + " = " + SQLFragment::column("tags", "itemId"))
                   .where(SQLFragment::column("items", "kind") + " = " + SQLFragment::value("x"));
  auto id = SQLFragment::column("items", "id");
  auto sorted = query.groupBy({id})
                    .orderBy({OrderingTerm::descendingBy(SQLFragment::column("items", "name"), true)})
                    .select({id});
  // Grouping folds item 1 back into one row; by name descending that is c, b, then NULL last.
  EXPECT_EQ(fetchAll<std::int64_t>(*connection, sorted), (std::vector<std::int64_t>{4, 1, 2}));
  // query itself is still ungrouped here, with four joined rows but three distinct ids.
  EXPECT_EQ(fetchOne<std::int64_t>(*connection, query.selectCountDistinct(id)), 3);
  // A value that looks like SQL stays a value.
  auto hostile = SQLQuery::from("items").where(SQLFragment::column("items", "name") + " = " +
                                               SQLFragment::value("a' OR '1' = '1"));
  EXPECT_EQ(fetchOne<std::int64_t>(*connection, hostile.selectCountDistinct(id)), 0);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

struct ScopedRecord {
  static constexpr std::string_view tableName = "things";
  // Raw SQL that the typed updateStatement puts in the WHERE clause, ahead of the caller's own
  // condition.
  static constexpr std::string_view defaultScope = "\"hidden\" = 0";
};

TEST(SQLUpdate, AssignmentsInOrderWithinTheDefaultScope) {
  SQLAssignments set{assign("a", SQLFragment::value(1)), assign("b", SQLFragment("\"a\" + ") + SQLFragment::value(2))};
  auto plain = updateStatement("things", set);
  EXPECT_EQ(plain.text, "UPDATE \"things\" SET \"a\" = ?, \"b\" = \"a\" + ?");
  EXPECT_EQ(plain.arguments, (std::vector<DatabaseValue>{1, 2}));
  auto scoped = updateStatement<ScopedRecord>(set, SQLFragment("\"id\" = ") + SQLFragment::value(7));
  EXPECT_EQ(scoped.text, "UPDATE \"things\" SET \"a\" = ?, \"b\" = \"a\" + ? WHERE (\"hidden\" = 0) AND (\"id\" = ?)");
  EXPECT_EQ(scoped.arguments, (std::vector<DatabaseValue>{1, 2, 7}));
  // An UPDATE with nothing to set is not valid SQL, so it is refused while building.
  EXPECT_THROW(updateStatement("things", {}), std::logic_error);

  auto connection = Connection::open(":memory:");
  connection->execute("CREATE TABLE things (id INTEGER PRIMARY KEY, a INTEGER, b INTEGER, hidden INTEGER)");
  connection->execute("INSERT INTO things VALUES (7, 0, 0, 0), (8, 0, 0, 1)");
  // With no condition given, the scope still applies and row 8 stays untouched. In row 7, b
  // becomes 0 + 2 = 2; using the new a would give 3.
  execute(*connection, updateStatement<ScopedRecord>(set));
  // Every expression reads the row as it was before the statement.
  EXPECT_EQ(*connection->fetchOne<std::int64_t>("SELECT b FROM things WHERE id = 7"), 2);
  EXPECT_EQ(*connection->fetchOne<std::int64_t>("SELECT b FROM things WHERE id = 8"), 0);
}

}  // namespace
}  // namespace pelora
