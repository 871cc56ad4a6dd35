/*
 * Checks how C++ values are written to and read from SQLite columns: UUIDs, dates, binary data,
 * JSON records, enumerations and single-value wrappers. Sample types are declared first and then
 * tied to a column encoding by macros, and the fixture's two helpers run them through a real
 * database. One helper binds a value and reports what SQLite holds; the other goes from an SQL
 * expression to a C++ value. Keeping the directions apart lets a test feed in values that no
 * encoder here would write.
 */
#include "Database/ColumnEncodings.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Database/Connection.h"
#include "Database/EnumColumns.h"
#include "Database/JSONColumn.h"
#include "Database/ValueColumns.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

enum class BatchStatus { notStarted, running };
PELORA_ENUM_TEXTS(BatchStatus, {notStarted, "notStarted"}, {running, "running"});

enum class DataVersion { v0, v1 };
PELORA_ENUM_RAW_VALUES(DataVersion, {v0, 0}, {v1, 1});

struct Version {
  std::uint64_t rawValue = 0;
  PELORA_SINGLE_VALUE(Version, rawValue)
};

struct Label {
  std::string rawValue;
  PELORA_SINGLE_VALUE(Label, rawValue)
};

// Accepts only texts that start with "#".
struct Tag {
  std::string text;
  const std::string& rawValue() const { return text; }
  // Emptiness is tested first because raw[0] needs at least one character. A nullopt from here
  // surfaces as a dataCorrupted error when a column is read, as with 'b'.
  static std::optional<Tag> fromRawValue(std::string_view raw) {
    if (raw.empty() || raw[0] != '#') return std::nullopt;
    return Tag{std::string(raw)};
  }
  bool operator==(const Tag&) const = default;
};

struct CropCenter {
  double x = 0;
  double y = 0;
  // Being optional, this field may be missing from the JSON and then reads as nullopt; a missing y
  // makes the decoding fail.
  std::optional<std::string> note;
  PELORA_RECORD(CropCenter, x, y, note)
};

}  // namespace
}  // namespace pelora

// These stand outside the namespace and name the types in full. The unnamed namespace does not
// hide the types here, since its members stay visible through pelora within this translation unit.
PELORA_JSON_COLUMN(pelora::CropCenter);
PELORA_TEXT_ENUM_COLUMN(pelora::BatchStatus);
PELORA_INTEGER_ENUM_COLUMN(pelora::DataVersion);
PELORA_SINGLE_VALUE_COLUMN(pelora::Version);
PELORA_SINGLE_VALUE_COLUMN(pelora::Label);
PELORA_RAW_VALUE_COLUMN(pelora::Tag);

namespace pelora {
namespace {

using ::testing::HasSubstr;

class ColumnEncodingTest : public ::testing::Test {
 protected:
  // The column has no declared type, so SQLite applies no affinity conversion and typeof(v) shows
  // the storage class that the binding chose.
  ColumnEncodingTest() { connection->execute("CREATE TABLE t (v)"); }

  // Gives the storage class and the SQL literal of the stored value, for example integer:7. The
  // table is emptied first so that the SELECT finds just the row written here.
  template <class T>
  std::string stored(const T& value) {
    connection->execute("DELETE FROM t");
    connection->execute("INSERT INTO t VALUES (?)", value);
    return *connection->fetchOne<std::string>("SELECT typeof(v) || ':' || quote(v) FROM t");
  }

  // sqlValue is pasted into the statement as SQL, so text needs its own quotes. A SELECT without
  // FROM gives one row, which lets the result be dereferenced; with an optional T, a NULL in that
  // row is still a row.
  template <class T>
  T readBack(std::string_view sqlValue) {
    return *connection->fetchOne<T>("SELECT " + std::string(sqlValue));
  }

  std::unique_ptr<Connection> connection = Connection::open(":memory:");
};

TEST_F(ColumnEncodingTest, UUIDsAreLowerCaseTextAndReadInEitherCase) {
  EXPECT_EQ(stored(UUID()), "text:'00000000-0000-0000-0000-000000000000'");
  auto uuid = *UUID::fromString("E621E1F8-C36C-495A-93FC-0C247A3E6E5F");
  EXPECT_EQ(stored(uuid), "text:'e621e1f8-c36c-495a-93fc-0c247a3e6e5f'");
  EXPECT_EQ(readBack<UUID>("'E621E1F8-C36C-495A-93FC-0C247A3E6E5F'"), uuid);
  EXPECT_EQ(readBack<UUID>("'e621e1f8-c36c-495a-93fc-0c247a3e6e5f'"), uuid);
  EXPECT_EQ(stored(std::optional<UUID>()), "null:NULL");
  // In turn: one digit short, a missing hyphen made up by an extra digit so that the length is
  // still 36, a letter that is not hexadecimal, and no text at all.
  for (const char* bad : {"'e621e1f8-c36c-495a-93fc-0c247a3e6e5'", "'e621e1f8c36c-495a-93fc-0c247a3e6e5ff'",
                          "'g621e1f8-c36c-495a-93fc-0c247a3e6e5f'", "''"}) {
    try {
      readBack<UUID>(bad);
      ADD_FAILURE() << bad;
    } catch (const ColumnDecodingError& error) {
      EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::invalidUUID);
    }
  }
  // The wrong storage class is reported as an issue besides being thrown, so the expectation has
  // to be in place before the read.
  ExpectedIssues issues("holds INTEGER where TEXT is expected");
  EXPECT_THROW(readBack<UUID>("42"), ColumnDecodingError);
}

TEST_F(ColumnEncodingTest, DatesAreUTCTextWithMilliseconds) {
  // 2018-01-29 00:08:00 UTC
  const Date whole = Date::fromSecondsSince1970(1517184480.0);
  EXPECT_EQ(stored(whole), "text:'2018-01-29 00:08:00.000'");
  EXPECT_EQ(readBack<Date>("'2018-01-29 00:08:00'"), whole);
  EXPECT_EQ(readBack<Date>("'2018-01-29 00:08:00.000'"), whole);
  const Date precise = Date::fromSecondsSince1970(1517184480.123);
  EXPECT_NEAR(readBack<Date>("'" + formatDatabaseDate(precise) + "'").secondsSinceReferenceDate,
              precise.secondsSinceReferenceDate, 0.0005);
  // A hair below a whole millisecond is written as that millisecond.
  const Date hair(std::nextafter(0.001, 0.0));
  // Cutting off the decimals would give .000 here; the value has to be rounded to the nearest
  // millisecond.
  EXPECT_EQ(stored(hair), "text:'2001-01-01 00:00:00.001'");
  // Only text is a date: not a number, nor a blob whose bytes spell one.
  for (const char* bad : {"'2018-01-29T00:08:00Z'", "'yesterday'", "''", "'2018-13-29 00:08:00'", "1517184480",
                          "CAST('2018-01-29 00:08:00' AS BLOB)"}) {
    try {
      readBack<Date>(bad);
      ADD_FAILURE() << bad;
    } catch (const ColumnDecodingError& error) {
      EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::invalidDate);
    }
  }
}

TEST_F(ColumnEncodingTest, DataIsABlobAndEmptyDataIsNotNull) {
  EXPECT_EQ(stored(Data{1, 2}), "blob:X'0102'");
  EXPECT_EQ(stored(Data{}), "blob:X''");
  EXPECT_EQ(readBack<Data>("x''"), Data{});
  EXPECT_EQ(readBack<std::optional<Data>>("NULL"), std::nullopt);
}

TEST_F(ColumnEncodingTest, JSONColumnsHoldCompactJSONAndOnlyNullIsAbsent) {
  EXPECT_EQ(stored(CropCenter{0.5, 1, "a/b"}), R"(text:'{"x":0.5,"y":1.0,"note":"a\/b"}')");
  EXPECT_EQ(readBack<CropCenter>(R"('{"y":2,"x":1}')"), (CropCenter{1, 2, std::nullopt}));
  EXPECT_EQ(readBack<std::optional<CropCenter>>("NULL"), std::nullopt);
  // Reading as an optional does not soften these: empty text, the JSON null, a cut-off object, an
  // object without y and an array are errors, and only SQL NULL gives nullopt.
  for (const char* bad : {"''", "'null'", "'{\"x\":1'", R"('{"x":1}')", "'[1,2]'"}) {
    EXPECT_THROW(readBack<std::optional<CropCenter>>(bad), DecodingError) << bad;
  }
  auto tags = JSONColumn<std::vector<std::string>>{{"a", "b"}};
  EXPECT_EQ(stored(tags), R"(text:'["a","b"]')");
  EXPECT_EQ(readBack<JSONColumn<std::vector<std::string>>>(R"('["a","b"]')"), tags);
}

TEST_F(ColumnEncodingTest, EnumerationsAreTheirRawValues) {
  EXPECT_EQ(stored(BatchStatus::notStarted), "text:'notStarted'");
  EXPECT_EQ(stored(DataVersion::v1), "integer:1");
  EXPECT_EQ(readBack<BatchStatus>("'running'"), BatchStatus::running);
  EXPECT_EQ(readBack<DataVersion>("0"), DataVersion::v0);
  for (const char* bad : {"'Running'", "''", "'stopped'"}) {
    try {
      readBack<std::optional<BatchStatus>>(bad);
      ADD_FAILURE() << bad;
    } catch (const ColumnDecodingError& error) {
      EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::dataCorrupted);
    }
  }
  // A number enumeration holding text or a fraction is corrupted, not case 0.
  for (const char* bad : {"7", "'v1'", "'0'", "0.5"}) {
    try {
      readBack<std::optional<DataVersion>>(bad);
      ADD_FAILURE() << bad;
    } catch (const ColumnDecodingError& error) {
      EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::dataCorrupted) << bad;
    }
  }
}

TEST_F(ColumnEncodingTest, WrappersAreStoredAsTheirValue) {
  EXPECT_EQ(stored(Version{7}), "integer:7");
  EXPECT_EQ(stored(Label{""}), "text:''");
  EXPECT_EQ(stored(Tag{"#a"}), "text:'#a'");
  EXPECT_EQ(readBack<Version>("7"), Version{7});
  EXPECT_EQ(readBack<Label>("'x'"), Label{"x"});
  EXPECT_EQ(readBack<std::optional<Tag>>("'#b'"), Tag{"#b"});
  EXPECT_EQ(readBack<std::optional<Tag>>("NULL"), std::nullopt);
  EXPECT_THROW(readBack<Version>("-1"), ColumnDecodingError);
  try {
    readBack<std::optional<Tag>>("'b'");
    ADD_FAILURE();
  } catch (const ColumnDecodingError& error) {
    EXPECT_EQ(error.kind(), ColumnDecodingError::Kind::dataCorrupted);
  }
}

TEST_F(ColumnEncodingTest, AValueThatCannotBeWrittenWritesNothing) {
  connection->execute("INSERT INTO t VALUES ('before')");
  // JSON has no NaN, so encoding the argument throws before the UPDATE can run and the row keeps
  // 'before'.
  EXPECT_THROW(connection->execute("UPDATE t SET v = ?",
                                   CropCenter{std::numeric_limits<double>::quiet_NaN(), 0, {}}),
               EncodingError);
  EXPECT_EQ(connection->fetchOne<std::string>("SELECT v FROM t"), "before");
}

}  // namespace
}  // namespace pelora
