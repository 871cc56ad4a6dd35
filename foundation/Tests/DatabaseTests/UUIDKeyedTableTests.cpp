/*
 * Checks rows whose primary key is a UUID wrapped in a type of its own, from JSON and column text
 * through insert, lookup, update and delete. Tests that store rows fill a fresh in-memory table
 * made by one helper and use generic statement functions, which work from the row type's table
 * name and column list. The last test stands apart and covers how a database treats double-quoted
 * text.
 */
#include <gtest/gtest.h>

#include <string>
#include <type_traits>

#include "Coding/TaggedUUID.h"
#include "Database/Database.h"
#include "Database/DatabaseError.h"
#include "DatabaseTables/TableStatements.h"

namespace pelora {
namespace {

struct AlbumTag;
struct ShelfTag;
using AlbumID = TaggedUUID<AlbumTag>;
using ShelfID = TaggedUUID<ShelfTag>;

// A shelf id cannot stand in for an album id, not even by an explicit conversion. A plain UUID can
// be wrapped, but only explicitly, as the first test does.
static_assert(!std::is_convertible_v<AlbumID, ShelfID>);
static_assert(!std::is_constructible_v<AlbumID, ShelfID>);
static_assert(!std::is_convertible_v<UUID, AlbumID>);

// One template serves both forms of a row: with a plain key it is a stored record, with an
// optional key a draft that may lack its id. Both share the same table name and column list.
template <class Key>
struct AlbumRow {
  Key id{};
  std::string name;
  std::optional<ShelfID> shelfId;

  using Record = AlbumRow<AlbumID>;
  using Draft = AlbumRow<std::optional<AlbumID>>;
  static constexpr std::string_view tableName = "albums";
  static constexpr auto tableColumns() {
    return std::tuple{column("id", &AlbumRow::id).primaryKey(), column("name", &AlbumRow::name),
                      column("shelfId", &AlbumRow::shelfId)};
  }
  bool operator==(const AlbumRow&) const = default;
};
using Album = AlbumRow<AlbumID>;

// The caller's pointer owns the connection, so the returned reference is good only while that
// pointer is alive and unchanged.
Connection& albums(std::unique_ptr<Connection>& connection) {
  connection = Connection::open(":memory:");
  // The REPLACE clause belongs to NOT NULL, not to the key: a null id is replaced by the default
  // uuid(), while a duplicate id still fails. Drafts without an id depend on this.
  connection->execute(
      "CREATE TABLE \"albums\" (\"id\" TEXT PRIMARY KEY NOT NULL ON CONFLICT REPLACE DEFAULT (uuid()), "
      "\"name\" TEXT NOT NULL, \"shelfId\" TEXT) STRICT");
  return *connection;
}

TEST(TaggedUUID, CodesAsUpperCaseJSONAndLowerCaseColumnText) {
  AlbumID id(*UUID::fromString("6BA7B810-9DAD-11D1-80B4-00C04FD430C8"));
  EXPECT_EQ(encodeJSON(id), "\"6BA7B810-9DAD-11D1-80B4-00C04FD430C8\"");
  EXPECT_EQ(decodeJSON<AlbumID>("\"6ba7b810-9dad-11d1-80b4-00c04fd430c8\""), id);
  EXPECT_THROW(decodeJSON<AlbumID>("\"6ba7b810\""), DecodingError);

  std::unique_ptr<Connection> owner;
  Connection& connection = albums(owner);
  insert(connection, Album{id, "Trips", std::nullopt});
  EXPECT_EQ(connection.fetchOne<std::string>("SELECT id FROM albums"), "6ba7b810-9dad-11d1-80b4-00c04fd430c8");
  connection.execute("UPDATE albums SET id = upper(id)");
  EXPECT_EQ(Select<Album>::all().fetchOne(connection)->id, id) << "either letter case reads back";
  connection.execute("UPDATE albums SET id = 'not a uuid'");
  EXPECT_THROW(Select<Album>::all().fetchAll(connection), ColumnDecodingError);
}

TEST(UUIDKeyedTable, DraftsWithoutIdGetFreshLowerCaseUUIDsReadBackWhole) {
  std::unique_ptr<Connection> owner;
  Connection& connection = albums(owner);
  ShelfID shelf(UUID::fromInteger(7));
  Album first = insertReturning(connection, Album::Draft{std::nullopt, "A", shelf});
  Album second = insertReturning(connection, Album::Draft{std::nullopt, "B", std::nullopt});
  EXPECT_NE(first.id, second.id);
  EXPECT_EQ(first.name, "A");
  EXPECT_EQ(first.shelfId, shelf);
  EXPECT_EQ(second.shelfId, std::nullopt);
  auto stored = connection.fetchAll<std::string>("SELECT id FROM albums ORDER BY name");
  ASSERT_EQ(stored.size(), 2u);
  for (const auto& text : stored) {
    EXPECT_EQ(text.size(), 36u);
    // Parsing the text and writing it back in lower case must give the same text, so an upper-case
    // letter would fail here.
    EXPECT_EQ(text, AlbumID::fromString(text)->lowercaseString());
  }
  EXPECT_EQ(findByKey<Album>(connection, first.id), first);
  EXPECT_EQ(Select<Album::Draft>::all().where("name = 'B'").fetchOne(connection)->id, second.id);
}

TEST(UUIDKeyedTable, ADraftWithATakenIdFailsOnThePrimaryKeyAndChangesNothing) {
  std::unique_ptr<Connection> owner;
  Connection& connection = albums(owner);
  Album stored = insertReturning(connection, Album::Draft{std::nullopt, "A", std::nullopt});
  Album::Draft again = makeDraft(stored);
  again.name = "changed";
  try {
    insertReturning(connection, again);
    FAIL() << "the insert succeeded";
  } catch (const DatabaseError& error) {
    // 1555 is SQLite's general constraint code 19 plus 6 * 256, which tells a primary key clash
    // from other constraint failures.
    EXPECT_EQ(error.extendedResultCode(), 1555 /* SQLITE_CONSTRAINT_PRIMARYKEY */);
  }
  EXPECT_EQ(Select<Album>::all().fetchAll(connection), std::vector<Album>{stored});
}

TEST(UUIDKeyedTable, UpdatesAndDeletesByTaggedKey) {
  std::unique_ptr<Connection> owner;
  Connection& connection = albums(owner);
  Album a = insertReturning(connection, Album::Draft{std::nullopt, "A", std::nullopt});
  Album b = insertReturning(connection, Album::Draft{std::nullopt, "B", std::nullopt});
  a.name = "renamed";
  EXPECT_TRUE(update(connection, a));
  EXPECT_EQ(findByKey<Album>(connection, a.id)->name, "renamed");
  EXPECT_EQ(findByKey<Album>(connection, b.id)->name, "B");
  EXPECT_TRUE(deleteByKey<Album>(connection, b.id));
  EXPECT_FALSE(deleteByKey<Album>(connection, b.id));
  EXPECT_EQ(findByKey<Album>(connection, b.id), std::nullopt);
}

TEST(DatabaseConfiguration, RefusesDoubleQuotedStringLiteralsWhenAsked) {
  auto lenient = Database::inMemory();
  EXPECT_EQ(lenient.read([](Connection& c) { return c.fetchOne<std::string>("SELECT \"text\""); }), "text");

  DatabaseConfiguration strict;
  // With this off, "text" can only be an identifier, and no such column exists, so the query fails
  // instead of yielding the string.
  strict.acceptsDoubleQuotedStringLiterals = false;
  auto database = Database::inMemory(strict);
  EXPECT_THROW(database.read([](Connection& c) { return c.fetchOne<std::string>("SELECT \"text\""); }),
               DatabaseError);
  database.write([](Connection& c) {
    c.execute("CREATE TABLE \"t\" (\"a\" TEXT DEFAULT 'x')");
    c.execute("INSERT INTO \"t\" DEFAULT VALUES");
  });
  EXPECT_EQ(database.read([](Connection& c) { return c.fetchOne<std::string>("SELECT \"a\" FROM \"t\""); }), "x");
}

}  // namespace
}  // namespace pelora
