/*
 * Runs the folder index's SQLite schema and checks it from the outside. A database is made or
 * migrated through FolderCatalogReader or folderCatalogMigrator, then looked at with plain SQL on
 * a Connection, so table names, constraints and rewritten values are compared as SQLite holds
 * them. The last tests put unusable files where the index belongs and expect
 * openSettingAsideDamage to rename them and start an empty index. Readers and connections to the
 * same path are closed before the next one opens, since the tests compare file bytes and stored
 * rows.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/DatabaseError.h"
#include "FolderCatalog/FolderCatalogReader.h"
#include "FolderCatalog/Internal/FolderCatalogSchema.h"
#include "FolderCatalogTestSupport.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using namespace folderindex;

// Leaves out SQLite's own objects, such as the automatic indexes behind UNIQUE, and the migrator's
// bookkeeping table, so the tests compare just the schema's own names. The sort makes the result
// comparable with a literal list.
std::vector<std::string> names(Connection& c, const char* type) {
  return c.fetchAll<std::string>("SELECT name FROM sqlite_master WHERE type = ? AND name NOT LIKE 'sqlite_%' "
                                 "AND name <> 'appliedMigrations' ORDER BY name",
                                 std::string(type));
}

TEST(FolderCatalogSchema, TheStatementsAreStoredExactly) {
  // The lengths pin the statements down to their white space: SQLite keeps the CREATE text as
  // written, so even a reformatted statement would differ from the one in existing files.
  EXPECT_EQ(std::strlen(schema::createRootsTable), 88u);
  EXPECT_EQ(std::strlen(schema::createFilesTable), 397u);
  EXPECT_EQ(std::strlen(schema::createPhotosTable), 231u);
  EXPECT_EQ(std::strlen(schema::createPhotoFilesTable), 289u);
}

TEST(FolderCatalogSchema, AFreshFileHoldsTheWholeSchemaAndItsThreeMigrations) {
  testing::TemporaryDirectory folder;
  // The two folders in between do not exist yet, so opening the reader has to create them.
  const auto path = folder.path() / "Application Support" / "Pelora" / "FolderCatalog.sqlite";
  { FolderCatalogReader reader(AbsoluteURL::fromFileSystemPath(path.string())); }
  ASSERT_TRUE(std::filesystem::exists(path));
  auto c = Connection::open(path.string());
  EXPECT_EQ(names(*c, "table"), (std::vector<std::string>{"files", "photoFiles", "photos", "roots"}));
  EXPECT_EQ(names(*c, "index"), (std::vector<std::string>{"files_rootId_captureDay", "photoFiles_fileId",
                                                          "photoFiles_photoId", "photos_rootId_folder"}));
  const auto columns = c->fetchAll<std::string>("SELECT name FROM pragma_table_info('files')");
  EXPECT_EQ(columns.size(), 12u);
  EXPECT_EQ(columns.back(), "captureTime");
  EXPECT_EQ(c->fetchOne<std::string>("SELECT sql FROM sqlite_master WHERE name = 'roots'"),
            schema::createRootsTable);
  EXPECT_EQ(folderCatalogMigrator().appliedIdentifiers(*c),
            (std::vector<std::string>{"Create roots and files", "Create photos", "Store roots as file URLs"}));
  // Opening again runs nothing and keeps the rows.
  c->execute("INSERT INTO roots (url) VALUES ('file:///kept/')");
  // Closes the plain connection first, so that the reader opens a file nobody else holds.
  c.reset();
  FolderCatalogReader again(AbsoluteURL::fromFileSystemPath(path.string()));
  EXPECT_EQ(again.roots().size(), 1u);
}

TEST(FolderCatalogSchema, AnOlderFileGetsItsPhotosCaptureTimesAndRootURLs) {
  auto c = Connection::open("");
  // Stops at the first migration, which gives a database with roots and files to fill before the
  // later migrations run over the rows.
  folderCatalogMigrator(1).migrate(*c);
  c->execute("INSERT INTO roots (id, url) VALUES (1, '/media/u/Card/DCIM'), (2, '/media/u/My Card/./x/'), "
             "(3, '/media/u/My Card/x')");
  const auto insertFile = [&](std::int64_t id, const char* metadata) {
    c->execute("INSERT INTO files (id, rootId, relativePath, contentType, size, modificationTime, metadata) "
               "VALUES (?, 1, ?, 'public.jpeg', 1, 0, ?)",
               id, "IMG_" + std::to_string(id) + ".jpg", metadata ? DatabaseValue(metadata) : DatabaseValue());
  };
  // The five files cover a date with a rating, a rating alone, no metadata, JSON that does not
  // parse, and a leap day.
  insertFile(1, R"({"captureDateTime":"2023-07-04 09:05:00.000","rating":2})");
  insertFile(2, R"({"rating":2})");
  insertFile(3, nullptr);
  insertFile(4, R"({"captureDateTime": broken)");
  insertFile(5, R"({"captureDateTime":"2024-02-29 23:59:58.000"})");

  // Two roots that normalise to one text fail the rewrite on the UNIQUE url.
  EXPECT_THROW(folderCatalogMigrator().migrate(*c), DatabaseError);
  // With the clash gone the same migrator must finish, so the failed attempt may not leave
  // anything behind that blocks a second one.
  c->execute("DELETE FROM roots WHERE id = 3");
  folderCatalogMigrator().migrate(*c);

  // The stored text loses its milliseconds and gets a T between date and time. Broken JSON yields
  // null like a missing date; it must not stop the migration.
  EXPECT_EQ(c->fetchAll<std::optional<std::string>>("SELECT captureTime FROM files ORDER BY id"),
            (std::vector<std::optional<std::string>>{"2023-07-04T09:05:00", std::nullopt, std::nullopt, std::nullopt,
                                                     "2024-02-29T23:59:58"}));
  EXPECT_EQ(c->fetchAll<std::string>("SELECT url FROM roots ORDER BY id"),
            (std::vector<std::string>{"file:///media/u/Card/DCIM/", "file:///media/u/My%20Card/x/"}));
}

TEST(FolderCatalogSchema, ConstraintsGuardTheRowsAndDeletesCascade) {
  auto reader = FolderCatalogReader::inMemory();
  reader.database().write([](Connection& c) {
    c.execute("INSERT INTO roots (id, url) VALUES (1, 'file:///r/')");
    c.execute("INSERT INTO files (id, rootId, relativePath, contentType, size, modificationTime) "
              "VALUES (1, 1, 'a.jpg', 'public.jpeg', 1, 0)");
    c.execute("INSERT INTO photos (id, rootId, folder, path, fileName) VALUES (1, 1, '', 'a.jpg', 'a.jpg')");
    c.execute("INSERT INTO photoFiles (photoId, fileId, role, imageIndex) VALUES (1, 1, 'image', 0)");
  });
  EXPECT_THROW(reader.database().write([](Connection& c) {
    c.execute("INSERT INTO photoFiles (photoId, fileId, role) VALUES (1, 1, 'cover')");
  }),
               DatabaseError);
  // Gives the same columns as the accepted row but no id, so what is refused is the repeated pair
  // of root 1 and a.jpg.
  EXPECT_THROW(reader.database().write([](Connection& c) {
    c.execute("INSERT INTO files (rootId, relativePath, contentType, size, modificationTime) "
              "VALUES (1, 'a.jpg', 'public.jpeg', 1, 0)");
  }),
               DatabaseError);
  // Only the root is deleted by hand. SQLite enforces foreign keys per connection and just when
  // told to, so the zero counts also show that the reader's connection has them switched on.
  reader.database().write([](Connection& c) { c.execute("DELETE FROM roots WHERE id = 1"); });
  const auto counts = reader.database().read([](Connection& c) {
    return c.fetchOne<std::tuple<std::int64_t, std::int64_t, std::int64_t>>(
        "SELECT (SELECT count(*) FROM files), (SELECT count(*) FROM photos), (SELECT count(*) FROM photoFiles)");
  });
  EXPECT_EQ(counts, (std::tuple<std::int64_t, std::int64_t, std::int64_t>{0, 0, 0}));
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// A file that is not there gives an empty string, which then fails the comparison with the
// expected bytes.
std::string bytesOf(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

constexpr double kNow = 1767261600;  // 2026-01-01 10:00:00 UTC

TEST(FolderCatalogSchema, ADamagedIndexIsKeptByteForByteWithItsSideFilesAndAFreshOneOpened) {
  testing::TemporaryDirectory folder;
  const auto path = folder.path() / "FolderCatalog.sqlite";
  // The fixed seed gives the same bytes in every run, and drawing the three files from one
  // generator makes them differ, so a mixed-up side file would show.
  std::mt19937 random(3);
  std::vector<std::pair<std::string, std::string>> written;
  for (const char* side : {"", "-wal", "-shm"}) {
    std::string bytes(8192, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    std::ofstream(path.string() + side, std::ios::binary) << bytes;
    written.emplace_back(side, bytes);
  }
  const auto reader = FolderCatalogReader::openSettingAsideDamage(AbsoluteURL::fromFileSystemPath(path.string()),
                                                                  [] { return Date::fromSecondsSince1970(kNow); });
  EXPECT_TRUE(reader.roots().empty());
  // The suffix comes after the side name, as in FolderCatalog.sqlite-wal.damaged-20260101-100000,
  // and its time is the injected clock's in UTC.
  for (const auto& [side, bytes] : written)
    EXPECT_EQ(bytesOf(path.string() + side + ".damaged-20260101-100000"), bytes) << "file" << side;
}

TEST(FolderCatalogSchema, AnIndexMissingATableIsSetAsideAndASoundOneKept) {
  testing::TemporaryDirectory folder;
  const auto path = folder.path() / "FolderCatalog.sqlite";
  const auto file = AbsoluteURL::fromFileSystemPath(path.string());
  const auto now = [] { return Date::fromSecondsSince1970(kNow); };
  {
    FolderCatalogReader reader(file);
    // Asking for a root not yet known stores it, which gives the one row that must survive the
    // next opening.
    reader.root(RootURL::fromFileSystemPath("/Volumes/Card"));
  }
  EXPECT_EQ(FolderCatalogReader::openSettingAsideDamage(file, now).roots().size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(path.string() + ".damaged-20260101-100000"));

  { Connection::open(path.string())->execute("DROP TABLE photoFiles"); }
  // The temporary connection is gone by the end of its statement, so these are the bytes of a file
  // at rest: still a readable database, just one table short.
  const std::string before = bytesOf(path);
  EXPECT_TRUE(FolderCatalogReader::openSettingAsideDamage(file, now).roots().empty());
  EXPECT_EQ(bytesOf(path.string() + ".damaged-20260101-100000"), before);
}

}  // namespace
}  // namespace pelora
