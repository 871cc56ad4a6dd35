#include "Database/Row.h"

#include <gtest/gtest.h>

#include "Database/Connection.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

enum class Status { pending, done };

struct Location {
  std::int64_t folderId;
  std::string relativePath;
  friend bool operator==(const Location&, const Location&) = default;
};

struct Item {
  std::int64_t id;
  std::optional<Location> location;
  std::string name;
};

}  // namespace

template <>
struct ColumnDecoder<Status> {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::text;
  static Status decode(const ColumnValue& column) {
    if (column.text() == "pending") return Status::pending;
    if (column.text() == "done") return Status::done;
    throw ColumnDecodingError(ColumnDecodingError::Kind::dataCorrupted,
                              "No status named \"" + std::string(column.text()) + "\"");
  }
};

template <>
struct RowDecoder<Location> {
  static std::optional<Location> decode(RowReader& row) {
    return row.readRecord<Location, std::int64_t, std::string>();
  }
};

template <>
struct RowDecoder<Item> {
  static std::optional<Item> decode(RowReader& row) {
    return row.readRecord<Item, std::int64_t, std::optional<Location>, std::string>();
  }
};

namespace {

std::unique_ptr<Connection> memory() { return Connection::open(":memory:"); }

TEST(RowReader, ReportsANullRequiredColumnAfterReadingTheWholeRow) {
  auto connection = memory();
  const char* sql = "SELECT 1 AS id, NULL AS name, 'done' AS status";
  try {
    connection->fetchOne<std::tuple<int, std::string, Status>>(sql);
    FAIL() << "decoded";
  } catch (const RowDecodingError& error) {
    EXPECT_EQ(error.position(), 1);
    EXPECT_EQ(error.columnName(), "name");
    EXPECT_EQ(error.sql(), sql);
    EXPECT_STREQ(RowDecodingError::reason, "the value must not be NULL");
  }
  // An unreadable value after the NULL is still read, and fails the row at
  // once with its own error.
  using Row = std::tuple<int, std::string, Status>;
  EXPECT_THROW(connection->fetchOne<Row>("SELECT 1, NULL, 'unknown'"), ColumnDecodingError);
  // Optional fields read NULL as absent, but not an unreadable value.
  EXPECT_EQ(connection->fetchOne<std::optional<Status>>("SELECT NULL"),
            std::make_optional(std::optional<Status>()));
  EXPECT_THROW(connection->fetchOne<std::optional<Status>>("SELECT 'unknown'"),
               ColumnDecodingError);
  // A whole row of one required column.
  try {
    connection->fetchOne<std::string>("SELECT NULL AS only");
    FAIL() << "decoded";
  } catch (const RowDecodingError& error) {
    EXPECT_EQ(error.position(), 0);
    EXPECT_EQ(error.columnName(), "only");
  }
}

TEST(RowReader, AnOptionalGroupWithAMissingRequiredMemberIsAbsent) {
  auto connection = memory();
  connection->executeScript(
      "CREATE TABLE items (id INTEGER, folderId INTEGER, path TEXT, name TEXT);"
      "INSERT INTO items VALUES (1, 10, 'a/b.jpg', 'first'), (2, NULL, 'c.jpg', 'second'),"
      "  (3, 30, NULL, 'third');");
  auto items = connection->fetchAll<Item>("SELECT id, folderId, path, name FROM items ORDER BY id");
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].location, (Location{10, "a/b.jpg"}));
  EXPECT_EQ(items[1].location, std::nullopt);
  EXPECT_EQ(items[1].name, "second");  // read from its own column after the group
  EXPECT_EQ(items[2].location, std::nullopt);
  EXPECT_EQ(items[2].name, "third");

  // The same group required: its NULL member names the row's error.
  try {
    connection->fetchAll<std::tuple<std::int64_t, Location, std::string>>(
        "SELECT id, folderId, path, name FROM items ORDER BY id");
    FAIL() << "decoded";
  } catch (const RowDecodingError& error) {
    EXPECT_EQ(error.position(), 1);
    EXPECT_EQ(error.columnName(), "folderId");
  }
}

TEST(RowReader, AFailingRowFailsTheQueryAfterTheRowsBeforeIt) {
  auto connection = memory();
  connection->executeScript(
      "CREATE TABLE t (n INTEGER, s TEXT); INSERT INTO t VALUES (1, 'pending'), (2, 'lost'),"
      "(3, 'done');");
  std::vector<int> seen;
  EXPECT_THROW(connection->forEachRow("SELECT n, s FROM t ORDER BY n",
                                      [&](RowReader& row) {
                                        auto [n, status] = row.read<int, Status>();
                                        seen.push_back(n);
                                      }),
               ColumnDecodingError);
  EXPECT_EQ(seen, (std::vector<int>{1}));
  using Row = std::tuple<int, Status>;
  EXPECT_THROW(connection->fetchAll<Row>("SELECT n, s FROM t"), ColumnDecodingError);
}

TEST(RowReader, ConvertsMismatchedStorageClassesAndReportsEachColumnOnce) {
  auto connection = memory();
  connection->executeScript(
      "CREATE TABLE t (a, b); INSERT INTO t VALUES ('42', 2), ('43', 0), ('44', -7);");
  ExpectedIssues issues("holds TEXT where INTEGER is expected");
  auto rows = connection->fetchAll<std::tuple<std::int64_t, bool>>("SELECT a, b FROM t");
  EXPECT_EQ(issues.matched(), 1);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0], std::make_tuple(std::int64_t{42}, true));  // a flag of 2 is true
  EXPECT_EQ(rows[1], std::make_tuple(std::int64_t{43}, false));
  EXPECT_EQ(rows[2], std::make_tuple(std::int64_t{44}, true));
  // A new run of a query reports again.
  connection->fetchAll<std::tuple<std::int64_t, bool>>("SELECT a, b FROM t");
  EXPECT_EQ(issues.matched(), 2);
}

TEST(RowReader, IntegersThatDoNotFitAreOverflowErrorsCarryingTheValue) {
  auto connection = memory();
  try {
    connection->fetchOne<std::uint64_t>("SELECT -1");
    FAIL() << "decoded";
  } catch (const ColumnDecodingError& error) {
    EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::overflow);
    EXPECT_EQ(error.storedValue(), -1);
  }
  EXPECT_THROW(connection->fetchOne<std::int32_t>("SELECT 1 << 40"), ColumnDecodingError);
  EXPECT_EQ(connection->fetchOne<std::int32_t>("SELECT -2147483648"), INT32_MIN);
  EXPECT_EQ(connection->fetchOne<std::uint64_t>("SELECT 9223372036854775807"),
            std::uint64_t{9223372036854775807u});
}

TEST(RowReader, BlobsAndTextReadAsStored) {
  auto connection = memory();
  EXPECT_EQ(connection->fetchOne<std::optional<Blob>>("SELECT x''"), std::optional<Blob>(Blob{}));
  EXPECT_EQ(connection->fetchOne<std::optional<Blob>>("SELECT NULL"),
            std::make_optional(std::optional<Blob>()));
  EXPECT_EQ(connection->fetchOne<Blob>("SELECT x'00ff'"), (Blob{0x00, 0xff}));
  EXPECT_EQ(connection->fetchOne<std::string>("SELECT 'caf' || x'c3a9'"), "café");
  EXPECT_EQ(connection->fetchOne<std::string>("SELECT CAST(x'61ff62' AS TEXT)"),
            "a\xEF\xBF\xBD" "b");
}

}  // namespace
}  // namespace pelora
