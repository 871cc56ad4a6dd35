/*
 * Decodes rows of small in-memory SQLite queries into C++ values and checks both the values and
 * the errors. Custom decoders plug in at two levels: Status turns one column into an enum, while
 * Location and Item take several columns in turn from a RowReader, so a SELECT has to list its
 * columns in the order the decoder reads them. A NULL in a required column ends in
 * RowDecodingError, and a value that is present but unusable in ColumnDecodingError. Each test
 * opens its own database, so no table carries over between tests.
 */
#include "Database/Row.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Database/Connection.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

enum class Status { pending, done };

struct Location {
  std::int64_t folderId;
  std::string relativePath;
  bool operator==(const Location&) const = default;
};

struct Item {
  std::int64_t id;
  std::optional<Location> location;
  std::string name;
};

}  // namespace

// The specializations stand outside the unnamed namespaces because C++ requires them in a
// namespace that encloses the primary template.
template <>
struct ColumnDecoder<Status> {
  static constexpr std::optional<StorageClass> storageClass = StorageClass::text;
  static Status decode(const ColumnValue& column) {
    // The match is exact and case-sensitive: 'Done' throws just as 'unknown' does, with the stored
    // text quoted in the message.
    if (column.text() == "pending") return Status::pending;
    if (column.text() == "done") return Status::done;
    throw ColumnDecodingError(ColumnDecodingError::Kind::dataCorrupted,
                              "No status named \"" + std::string(column.text()) + "\"");
  }
};

template <>
struct RowDecoder<Location> {
  static std::optional<Location> decode(RowReader& row) {
    // Takes two columns, folderId then relativePath. A NULL in either gives an empty optional, and
    // whoever asked for the Location decides whether that is an error.
    return row.readRecord<Location, std::int64_t, std::string>();
  }
};

template <>
struct RowDecoder<Item> {
  static std::optional<Item> decode(RowReader& row) {
    // The nested Location spans two columns, so an Item takes four: id at 0, the group at 1 and 2,
    // name at 3.
    return row.readRecord<Item, std::int64_t, std::optional<Location>, std::string>();
  }
};

namespace {

using ::testing::HasSubstr;

std::unique_ptr<Connection> rowsInMemory() { return Connection::open(":memory:"); }

TEST(RowReader, ReportsANullRequiredColumnAfterReadingTheWholeRow) {
  auto connection = rowsInMemory();
  const char* sql = "SELECT 1 AS id, NULL AS name, 'done' AS status";
  try {
    connection->fetchOne<std::tuple<int, std::string, Status>>(sql);
    FAIL() << "decoded";
  } catch (const RowDecodingError& error) {
    // Positions count from 0, so name, the second column, is 1.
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
  auto connection = rowsInMemory();
  connection->executeScript(
      "CREATE TABLE items (id INTEGER, folderId INTEGER, path TEXT, name TEXT);"
      "INSERT INTO items VALUES (1, 10, 'a/b.jpg', 'first'), (2, NULL, 'c.jpg', 'second'),"
      "  (3, 30, NULL, 'third');");
  auto items = connection->fetchAll<Item>("SELECT id, folderId, path, name FROM items ORDER BY id");
  ASSERT_EQ(items.size(), 3u);
  // Only row 1 has both members. Row 2 has a path but no folderId and row 3 the reverse; half a
  // group counts as none, and the half that was present is dropped.
  EXPECT_EQ(items[0].location, (Location{10, "a/b.jpg"}));
  EXPECT_EQ(items[1].location, std::nullopt);
  EXPECT_EQ(items[1].name, "second");  // read from its own column after the group
  EXPECT_EQ(items[2].location, std::nullopt);
  EXPECT_EQ(items[2].name, "third");

  // The same group required: its NULL member names the row's error.
  try {
    // Row 1 decodes, then row 2 fails on its NULL folderId. The position is counted over the whole
    // row, giving 1, not 0 as it would be within the group.
    connection->fetchAll<std::tuple<std::int64_t, Location, std::string>>(
        "SELECT id, folderId, path, name FROM items ORDER BY id");
    FAIL() << "decoded";
  } catch (const RowDecodingError& error) {
    EXPECT_EQ(error.position(), 1);
    EXPECT_EQ(error.columnName(), "folderId");
  }
}

TEST(RowReader, AFailingRowFailsTheQueryAfterTheRowsBeforeIt) {
  auto connection = rowsInMemory();
  connection->executeScript(
      "CREATE TABLE t (n INTEGER, s TEXT); INSERT INTO t VALUES (1, 'pending'), (2, 'lost'),"
      "(3, 'done');");
  std::vector<int> seen;
  EXPECT_THROW(connection->forEachRow("SELECT n, s FROM t ORDER BY n",
                                      [&](RowReader& row) {
                                        // For row 2 the read throws on 'lost' before push_back
                                        // runs, so seen keeps just the 1 from the first row and
                                        // row 3 is not visited.
                                        auto [n, status] = row.read<int, Status>();
                                        seen.push_back(n);
                                      }),
               ColumnDecodingError);
  EXPECT_EQ(seen, (std::vector<int>{1}));
  using Row = std::tuple<int, Status>;
  // No ORDER BY is needed: wherever 'lost' turns up, the whole fetch throws and returns no partial
  // result.
  EXPECT_THROW(connection->fetchAll<Row>("SELECT n, s FROM t"), ColumnDecodingError);
}

// Numbers are read only from numbers: a text or a fraction in an integer
// column is corrupted data, never 0 or a truncated value.
TEST(RowReader, NumbersOfTheWrongKindFailTheRow) {
  auto connection = rowsInMemory();
  // The column has no declared type on purpose. SQLite then keeps each bound value's storage
  // class; an INTEGER column would turn the text '42' into the number 42, and the read would
  // succeed. The NULL row is there for the UPDATE to overwrite.
  connection->executeScript("CREATE TABLE t (n); INSERT INTO t VALUES (NULL);");
  auto fails = [&](DatabaseValue stored, auto read) {
    connection->execute("UPDATE t SET n = ?", stored);
    try {
      read();
      ADD_FAILURE() << "decoded";
    } catch (const ColumnDecodingError& error) {
      EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::dataCorrupted);
      EXPECT_THAT(error.description(), HasSubstr("\"n\" holds"));
    }
  };
  auto integer = [&] { connection->fetchOne<std::int64_t>("SELECT n FROM t"); };
  auto optionalInteger = [&] { connection->fetchOne<std::optional<int>>("SELECT n FROM t"); };
  auto flag = [&] { connection->fetchOne<bool>("SELECT n FROM t"); };
  auto real = [&] { connection->fetchOne<double>("SELECT n FROM t"); };
  // '42' fails like 'many', since text is not parsed even when it spells a number. The optional
  // target fails too: only NULL reads as absent.
  for (const DatabaseValue& stored : {DatabaseValue("many"), DatabaseValue("v2"), DatabaseValue("42"),
                                      DatabaseValue(2.75), DatabaseValue(Blob{1})}) {
    fails(stored, integer);
    fails(stored, optionalInteger);
  }
  fails(DatabaseValue(0.5), flag);
  fails(DatabaseValue("true"), flag);
  // The largest signed 64-bit integer is about 9.22e18, so 1e19 has no fraction but still does not
  // fit.
  fails(DatabaseValue(1e19), integer);  // a whole number beyond 64 bits
  fails(DatabaseValue("2.5"), real);
  fails(DatabaseValue(Blob{}), real);

  // Numbers of the other kind that lose nothing read as the number.
  EXPECT_EQ(connection->fetchOne<std::int64_t>("SELECT 2.0"), 2);
  // This is -2^63, which a double holds exactly, so the lowest 64-bit integer is still accepted
  // from a REAL.
  EXPECT_EQ(connection->fetchOne<std::int64_t>("SELECT -9223372036854775808.0"), INT64_MIN);
  EXPECT_EQ(connection->fetchOne<bool>("SELECT 2"), true);  // any non-zero integer is true
  EXPECT_EQ(connection->fetchOne<double>("SELECT 3"), 3.0);
}

TEST(RowReader, OtherMismatchedStorageClassesAreConvertedAndReportedOncePerColumn) {
  auto connection = rowsInMemory();
  // Column a is untyped, so 42 stays INTEGER and 2.5 stays REAL, and both mismatch the requested
  // text.
  connection->executeScript("CREATE TABLE t (a); INSERT INTO t VALUES (42), (2.5);");
  ExpectedIssues issues("holds INTEGER where TEXT is expected");
  auto rows = connection->fetchAll<std::string>("SELECT a FROM t");
  EXPECT_EQ(rows, (std::vector<std::string>{"42", "2.5"}));
  // The count runs on across queries: 1 after the first fetch, although two rows were converted,
  // and 2 after the second.
  EXPECT_EQ(issues.matched(), 1);
  // A new run of a query reports again.
  connection->fetchAll<std::string>("SELECT a FROM t");
  EXPECT_EQ(issues.matched(), 2);
}

TEST(RowReader, IntegersThatDoNotFitAreOverflowErrorsCarryingTheValue) {
  auto connection = rowsInMemory();
  try {
    connection->fetchOne<std::uint64_t>("SELECT -1");
    FAIL() << "decoded";
  } catch (const ColumnDecodingError& error) {
    EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::overflow);
    EXPECT_EQ(error.storedValue(), -1);
  }
  // 1 << 40 is 1099511627776, far above the 32-bit maximum of 2147483647.
  EXPECT_THROW(connection->fetchOne<std::int32_t>("SELECT 1 << 40"), ColumnDecodingError);
  EXPECT_EQ(connection->fetchOne<std::int32_t>("SELECT -2147483648"), INT32_MIN);
  // The largest integer SQLite can store, so the upper half of the uint64_t range never comes from
  // an INTEGER column.
  EXPECT_EQ(connection->fetchOne<std::uint64_t>("SELECT 9223372036854775807"),
            std::uint64_t{9223372036854775807u});
}

TEST(RowReader, BlobsAndTextReadAsStored) {
  auto connection = rowsInMemory();
  // The outer optional says whether there was a row, the inner one whether the value was NULL.
  // SQLite returns a null pointer for a zero-length blob, so a decoder that judged by the pointer
  // would confuse x'' with NULL.
  EXPECT_EQ(connection->fetchOne<std::optional<Blob>>("SELECT x''"), std::optional<Blob>(Blob{}));
  EXPECT_EQ(connection->fetchOne<std::optional<Blob>>("SELECT NULL"),
            std::make_optional(std::optional<Blob>()));
  EXPECT_EQ(connection->fetchOne<Blob>("SELECT x'00ff'"), (Blob{0x00, 0xff}));
  EXPECT_EQ(connection->fetchOne<std::string>("SELECT 'caf' || x'c3a9'"), "café");
  // Text that is not UTF-8 (a Linux file name) comes back byte for byte.
  EXPECT_EQ(connection->fetchOne<std::string>("SELECT CAST(x'4361' || x'e9' || x'2e4e4546' AS TEXT)"),
            "Ca\xE9.NEF");
  connection->executeScript("CREATE TABLE names (name TEXT)");
  // The parenthesis is a byte of the value, 0x28, and also ends the \xC3 escape, as it is not a
  // hex digit.
  connection->execute("INSERT INTO names VALUES (?)", std::string("\xFF\xC3(\xED\xA0\x80"));
  auto name = connection->fetchOne<std::string>("SELECT name FROM names");
  EXPECT_EQ(name, "\xFF\xC3(\xED\xA0\x80");
  connection->execute("UPDATE names SET name = ?", *name);
  // hex() runs inside SQLite, so it shows the stored bytes after a read and a write back,
  // independently of how text is decoded.
  EXPECT_EQ(connection->fetchOne<std::string>("SELECT hex(name) FROM names"), "FFC328EDA080");
}

}  // namespace
}  // namespace pelora
