/*
 * Exercises collations written in C++ through the SQL that uses them. Each test opens its own
 * connection, registers a collation under a name and then runs queries that give this name after
 * COLLATE. Registration has to come first, because SQLite looks the name up while it prepares the
 * statement. The expected lists pin down both the order and the grouping.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>

#include "Database/Collation.h"
#include "Database/Connection.h"

namespace pelora {
namespace {

TEST(Collation, OrdersAndGroupsByTheRegisteredComparison) {
  auto connection = Connection::open("");
  // By length, then not at all: texts of one length are equal.
  createCollation(*connection, "byLength", [](std::string_view a, std::string_view b) {
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
  });
  connection->executeScript("CREATE TABLE t (name TEXT); INSERT INTO t VALUES ('ccc'), ('a'), ('bb'), ('dd');");
  // 'bb' and 'dd' tie under byLength, so the second term, plain name DESC, decides and puts 'dd'
  // first.
  EXPECT_EQ(connection->fetchAll<std::string>("SELECT name FROM t ORDER BY name COLLATE byLength, name DESC"),
            (std::vector<std::string>{"a", "dd", "bb", "ccc"}));
  EXPECT_EQ(connection->fetchAll<std::int64_t>("SELECT count(*) FROM t GROUP BY name COLLATE byLength"),
            (std::vector<std::int64_t>{1, 2, 1}));
}

TEST(Collation, AThrowingComparisonFallsBackToTheBytes) {
  auto connection = Connection::open("");
  createCollation(*connection, "broken", [](std::string_view, std::string_view) -> int {
    throw std::runtime_error("no order");
  });
  EXPECT_EQ(connection->fetchAll<std::string>(
                "SELECT v FROM (SELECT 'b' AS v UNION ALL SELECT 'a' UNION ALL SELECT 'c') ORDER BY v COLLATE broken"),
            (std::vector<std::string>{"a", "b", "c"}));
  EXPECT_THROW(connection->fetchAll<std::string>("SELECT 'a' ORDER BY 1 COLLATE unknown"), DatabaseError);
}

TEST(Collation, AKeyedCollationOrdersByKeysMadeOncePerText) {
  auto connection = Connection::open("");
  int made = 0;
  // Letter case ignored: the key is the lower-cased text.
  createKeyedCollation(
      *connection, "folded",
      [&made](std::string_view text) {
        ++made;
        std::string key(text);
        // std::tolower is undefined for negative values other than EOF, and a plain char may be
        // negative, hence the cast through unsigned char.
        for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return key;
      },
      4);
  connection->executeScript(
      "CREATE TABLE t (name TEXT, n INTEGER); INSERT INTO t VALUES ('b', 1), ('A', 2), ('a', 3), ('ab', 4), ('B', 5);");
  // 'A' and 'a' share the key 'a' and are then ordered by n, giving 2, 3; 'ab' gives 4; 'b' and
  // 'B' give 1, 5.
  EXPECT_EQ(connection->fetchAll<std::int64_t>("SELECT n FROM t ORDER BY name COLLATE folded, n"),
            (std::vector<std::int64_t>{2, 3, 4, 1, 5}));
  EXPECT_EQ(connection->fetchAll<std::int64_t>("SELECT count(*) FROM t GROUP BY name COLLATE folded"),
            (std::vector<std::int64_t>{2, 1, 2}));
  // Five texts over a limit of four: keys are dropped and made again, and
  // the order stays the same.
  EXPECT_GT(made, 5);
  // DESC turns round the keys only. Rows with equal keys still ascend by n, so 'b' gives 1, 5
  // before 'ab' gives 4 and 'a' gives 2, 3.
  EXPECT_EQ(connection->fetchAll<std::int64_t>("SELECT n FROM t ORDER BY name COLLATE folded DESC, n"),
            (std::vector<std::int64_t>{1, 5, 4, 2, 3}));
}

}  // namespace
}  // namespace pelora
