// An application database damaged the ways files are damaged in the world
// (its header zeroed, cut short, a page overwritten, something else in its
// place) is set aside as it lay, and a fresh one holds what the kept one
// still yields.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "DamagedDatabaseFiles/SetAsideDatabases.h"
#include "DatabaseFileDamage/DatabaseFileDamage.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

constexpr double kNow = 1767261600;  // 2026-01-01 10:00:00 UTC
constexpr const char* kSuffix = ".damaged-20260101-100000";

// A small database of its own: folders, presets that refer to them, tags,
// and notes large enough to fill the second half of the file.
DatabaseMigrator migrator() {
  DatabaseMigrator migrator;
  migrator.registerMigration("Create folders and presets", [](Connection& c) {
    c.execute(R"(CREATE TABLE "folders" ("id" TEXT PRIMARY KEY NOT NULL, "name" TEXT NOT NULL) STRICT)");
    c.execute(R"(CREATE TABLE "presets" ("id" TEXT PRIMARY KEY NOT NULL,
      "folderId" TEXT REFERENCES "folders"("id") ON DELETE RESTRICT, "name" TEXT NOT NULL) STRICT)");
  });
  migrator.registerMigration("Add tags and notes", [](Connection& c) {
    c.execute(R"(CREATE TABLE "tags" ("name" TEXT PRIMARY KEY NOT NULL) STRICT)");
    c.execute(R"(CREATE TABLE "notes" ("id" INTEGER PRIMARY KEY, "body" BLOB NOT NULL) STRICT)");
  });
  return migrator;
}

ApplicationDatabaseFile fileAt(const fs::path& path) {
  ApplicationDatabaseFile file;
  file.path = path.string();
  file.contents = "the presets";
  file.migrator = migrator();
  file.now = [] { return Date::fromSecondsSince1970(kNow); };
  return file;
}

constexpr int kNotes = 20;

void fill(Connection& c) {
  c.execute(R"(INSERT INTO "folders" VALUES ('a', 'Alps'), ('b', 'Beach'), ('c', 'City'))");
  c.execute(R"(INSERT INTO "presets" VALUES ('p1', 'a', 'One'), ('p2', 'b', 'Two'), ('p3', 'c', 'Three'),
    ('p4', NULL, 'Loose'))");
  c.execute(R"(INSERT INTO "tags" VALUES ('x'), ('y'))");
  for (int i = 1; i <= kNotes; ++i) c.execute(R"(INSERT INTO "notes" VALUES (?, zeroblob(3000)))", i);
}

// A sound file, checkpointed and closed: the main file holds everything.
void writeSound(const fs::path& path) {
  Database database = Database::openPool(path.string());
  migrator().migrate(database);
  database.write(fill);
}

using testing::fileBytes;
using testing::overwriteBytes;

std::string noise(std::size_t size) { return testing::noise(size, 11); }

// Overwrites the root page of `table` with noise.
void damagePageOf(const fs::path& path, const std::string& table) { testing::overwriteRootPageOf(path, table, 11); }

std::map<std::string, std::int64_t> rowCounts(const Database& database) {
  return database.read([](Connection& c) {
    std::map<std::string, std::int64_t> counts;
    for (const char* table : {"folders", "presets", "tags", "notes"})
      counts[table] = *c.fetchOne<std::int64_t>(std::string("SELECT count(*) FROM \"") + table + "\"");
    return counts;
  });
}

using Counts = std::map<std::string, std::int64_t>;

struct Case {
  std::string name;
  std::function<void(const fs::path&)> damage;
  // What the kept item is: a file kept byte for byte, or another kind.
  bool keptAsFile;
  // What the notice says was carried over; none when nothing was tried.
  std::optional<SetAsideDatabase::CarriedOver> carried;
  // The rows of the fresh file, table by table; for "notes", a negative
  // count is a bound: fewer than that many.
  Counts rows;
};

TEST(ApplicationDatabase, EachDamageIsSetAsideAsItLayAndTheFreshFileHoldsWhatTheKeptOneYields) {
  const Counts none{{"folders", 0}, {"presets", 0}, {"tags", 0}, {"notes", 0}};
  std::vector<Case> cases{
      // SQLite reads nothing of it; its pages still hold every row.
      {"its header zeroed",
       [](const fs::path& p) {
         writeSound(p);
         overwriteBytes(p, 0, std::string(100, '\0'));
       },
       true, SetAsideDatabase::CarriedOver{3 + 4 + 2 + kNotes, 3 + 4 + 2 + kNotes, true},
       {{"folders", 3}, {"presets", 4}, {"tags", 2}, {"notes", kNotes}}},
      // The small tables lie in the first pages, the notes after them.
      {"cut in half",
       [](const fs::path& p) {
         writeSound(p);
         fs::resize_file(p, fs::file_size(p) / 2);
       },
       true, std::nullopt, {{"folders", 3}, {"presets", 4}, {"tags", 2}, {"notes", -kNotes}}},
      // The presets of the lost folders go with them; the loose one stays.
      {"a page of noise over the folders",
       [](const fs::path& p) {
         writeSound(p);
         damagePageOf(p, "folders");
       },
       true, SetAsideDatabase::CarriedOver{4 + 2 + kNotes, 1 + 2 + kNotes, false},
       {{"folders", 0}, {"presets", 1}, {"tags", 2}, {"notes", kNotes}}},
      {"a table its migrations made gone",
       [](const fs::path& p) {
         writeSound(p);
         Connection::open(p.string())->execute(R"(DROP TABLE "tags")");
       },
       true, SetAsideDatabase::CarriedOver{3 + 4 + kNotes, 3 + 4 + kNotes, true},
       {{"folders", 3}, {"presets", 4}, {"tags", 0}, {"notes", kNotes}}},
      // Committed rows still in the -wal are read through a recovery of a
      // copy: the third tag, written after the last checkpoint. The notes'
      // root held none of them: their leaves give them back.
      {"a page of noise with rows waiting in the -wal",
       [](const fs::path& p) {
         testing::TemporaryDirectory source;
         const fs::path file = source.path() / "Presets.sqlite";
         writeSound(file);
         testing::copyWithAChangeInItsLog(file, p, R"(INSERT INTO "tags" VALUES ('z'))");
         damagePageOf(p, "notes");
       },
       true, SetAsideDatabase::CarriedOver{3 + 4 + 3 + kNotes, 3 + 4 + 3 + kNotes, false},
       {{"folders", 3}, {"presets", 4}, {"tags", 3}, {"notes", kNotes}}},
      {"a text file", [](const fs::path& p) { std::ofstream(p) << "folders: Alps, Beach, City\n" << noise(200); },
       true, SetAsideDatabase::CarriedOver{0, 0, false}, none},
  };
  for (testing::SpecialFile kind : testing::specialFiles()) {
    // The file of 8 GiB holds nothing but zeros: a file, but no database.
    const bool isFile = kind == testing::SpecialFile::huge;
    cases.push_back({testing::describe(kind), [kind](const fs::path& p) { testing::placeSpecialFile(p, kind); },
                     isFile, isFile ? std::optional(SetAsideDatabase::CarriedOver{0, 0, false}) : std::nullopt, none});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TemporaryDirectory folder;
    const fs::path path = folder.path() / "Presets.sqlite";
    c.damage(path);
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    const std::string bytes = c.keptAsFile && fs::file_size(path) < (1u << 20) ? fileBytes(path) : std::string();
    auto board = std::make_shared<SetAsideDatabases>();
    std::vector<SetAsideDatabase> posted;
    board->deliverTo([&](std::vector<SetAsideDatabase> databases) {
      posted.insert(posted.end(), databases.begin(), databases.end());
    });
    Database fresh = withDependencies([&](DependencyValues& values) { values.set<SetAsideDatabasesKey>(board); },
                                      [&] { return openApplicationDatabase(fileAt(path)); });

    const fs::path kept = path.string() + kSuffix;
    struct stat after {};
    ASSERT_EQ(::lstat(kept.c_str(), &after), 0) << "nothing kept";
    EXPECT_EQ(after.st_mode & S_IFMT, before.st_mode & S_IFMT) << "the kept item is of another kind";
    EXPECT_EQ(after.st_ino, before.st_ino) << "kept by a rename, never a copy";
    if (!bytes.empty()) {
      EXPECT_EQ(fileBytes(kept), bytes);
    }
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].keptAs, kept.string());
    EXPECT_EQ(posted[0].path, path.string());
    EXPECT_FALSE(posted[0].damage.empty());
    if (c.carried) {
      EXPECT_EQ(posted[0].carriedOver, c.carried);
    } else if (c.keptAsFile) {
      ASSERT_TRUE(posted[0].carriedOver);
      EXPECT_EQ(posted[0].carriedOver->carried, posted[0].carriedOver->read);
      EXPECT_FALSE(posted[0].carriedOver->complete);
    } else {
      EXPECT_EQ(posted[0].carriedOver, std::nullopt);
    }

    EXPECT_TRUE(migrator().hasCompletedMigrations(fresh));
    const Counts rows = rowCounts(fresh);
    for (const auto& [table, expected] : c.rows) {
      if (expected < 0)
        EXPECT_LT(rows.at(table), -expected) << table;
      else
        EXPECT_EQ(rows.at(table), expected) << table;
    }
    // Each reference of what was carried over holds.
    EXPECT_TRUE(fresh.read([](Connection& c) { return c.fetchAll<std::string>("SELECT \"table\" FROM pragma_foreign_key_check"); })
                    .empty());
  }
}

TEST(ApplicationDatabase, ASoundFileOpensAsItIsAndNothingIsTold) {
  testing::TemporaryDirectory folder;
  const fs::path path = folder.path() / "Presets.sqlite";
  writeSound(path);
  auto board = std::make_shared<SetAsideDatabases>();
  std::size_t told = 0;
  board->deliverTo([&](std::vector<SetAsideDatabase> databases) { told += databases.size(); });
  Database database = withDependencies([&](DependencyValues& values) { values.set<SetAsideDatabasesKey>(board); },
                                       [&] { return openApplicationDatabase(fileAt(path)); });
  EXPECT_EQ(rowCounts(database), (Counts{{"folders", 3}, {"presets", 4}, {"tags", 2}, {"notes", kNotes}}));
  EXPECT_EQ(told, 0u);
  EXPECT_FALSE(fs::exists(path.string() + kSuffix));
}

// Read without a lock, a file another program writes meanwhile can seem
// damaged where the read met a change half made: what an examination finds
// in a file that changed while it looked is not taken for damage. Found
// again in a file that kept still, it is.
TEST(DatabaseFileExamination, DamageSeenInAFileWrittenMeanwhileIsNotTakenForDamage) {
  testing::TemporaryDirectory folder;
  const fs::path path = folder.path() / "Presets.sqlite";
  writeSound(path);
  const std::string halfMade = "the table \u201ctags\u201d has no column \u201cname\u201d";
  auto writer = Connection::open(path.string());
  writer->fetchOne<std::string>("PRAGMA journal_mode = WAL");
  int looks = 0;
  const auto readWhileWritten = [&](Connection&) -> std::optional<std::string> {
    writer->execute(R"(INSERT INTO "tags" VALUES (?))", "written meanwhile " + std::to_string(++looks));
    return halfMade;
  };
  EXPECT_EQ(findDatabaseFileDamage(path.string(), readWhileWritten), std::nullopt);
  EXPECT_GE(looks, 1);
  writer.reset();
  const auto keptStill = [&](Connection&) -> std::optional<std::string> { return halfMade; };
  EXPECT_EQ(findDatabaseFileDamage(path.string(), keptStill), halfMade);
}

// A failure of the moment while the rows of a damaged file that may not
// start afresh (a project's) are carried over, such as a full disk, does
// not leave a fresh file lacking them: the kept file is put back as it lay,
// the reason is thrown, and nothing is told as set aside, so that an
// opening once there is room carries it over whole.
TEST(ApplicationDatabase, AFailureOfTheMomentInTheCarryOverOfOneThatMayNotStartAfreshPutsTheFileBack) {
  testing::TemporaryDirectory folder;
  const fs::path path = folder.path() / "Presets.sqlite";
  writeSound(path);
  damagePageOf(path, "notes");
  const std::string bytes = fileBytes(path);
  ApplicationDatabaseFile file = fileAt(path);
  file.mayStartAfresh = false;
  bool full = true;
  file.restoreReferencedRows = [&](Connection&, const KeptIndexEntries&) {
    if (full) throw DatabaseError(13, "database or disk is full");
  };
  testing::CollectingSetAsideBoard notices;
  const auto replace = [&] {
    return withDependencies([&](DependencyValues& values) { values.set<SetAsideDatabasesKey>(notices.board()); },
                            [&] { return replaceUnusableDatabaseFile(file, {}); });
  };
  try {
    replace();
    ADD_FAILURE() << "not refused";
  } catch (const UnusableDatabaseFile& error) {
    EXPECT_NE(error.reason().find("database or disk is full"), std::string::npos) << error.reason();
  }
  EXPECT_TRUE(notices.posted().empty());
  EXPECT_TRUE(fileBytes(path) == bytes) << "the file was not put back as it lay";
  EXPECT_FALSE(fs::exists(path.string() + kSuffix));

  full = false;
  const auto notice = replace();
  ASSERT_TRUE(notice && notice->carriedOver);
  EXPECT_EQ(notice->carriedOver->carried, 3 + 4 + 2 + kNotes);
}

// A failure that says nothing of the file (its folder cannot be made) is
// thrown, and nothing is moved.
TEST(ApplicationDatabase, AFolderThatCannotBeMadeIsThrownAndMovesNothing) {
  testing::TemporaryDirectory folder;
  std::ofstream(folder.path() / "occupied") << "a file where the folder should be";
  EXPECT_THROW(openApplicationDatabase(fileAt(folder.path() / "occupied" / "Presets.sqlite")), FileError);
  EXPECT_EQ(fileBytes(folder.path() / "occupied"), "a file where the folder should be");
}

// What waits on the board reaches the first reader at once; later ones
// reach it as they are posted.
TEST(SetAsideDatabases, WhatWaitsIsDeliveredToTheFirstReaderAndLaterOnesAsTheyCome) {
  const auto at = [](std::string path) {
    SetAsideDatabase database;
    database.path = std::move(path);
    return database;
  };
  SetAsideDatabases board;
  board.post(at("/a"));
  board.post(at("/b"));
  std::vector<std::vector<std::string>> deliveries;
  board.deliverTo([&](std::vector<SetAsideDatabase> databases) {
    std::vector<std::string> paths;
    for (const auto& database : databases) paths.push_back(database.path);
    deliveries.push_back(paths);
  });
  board.post(at("/c"));
  EXPECT_EQ(deliveries, (std::vector<std::vector<std::string>>{{"/a", "/b"}, {"/c"}}));
}


// What a carry-over keeps consistent, on a file written by an older build:
// owners, the albums they own (numbered by AUTOINCREMENT, each with its
// rating and a cover that deleting the cover sets to NULL), and covers large
// enough to need pages of their own. The newer build moves the ratings into
// a table of their own.
DatabaseMigrator albumsMigrator() {
  DatabaseMigrator migrator;
  migrator.registerMigration("Create owners, albums and covers", [](Connection& c) {
    c.execute(R"(CREATE TABLE "owners" ("id" INTEGER PRIMARY KEY, "name" TEXT NOT NULL) STRICT)");
    c.execute(R"(CREATE TABLE "covers" ("id" INTEGER PRIMARY KEY, "pixels" BLOB NOT NULL) STRICT)");
    c.execute(R"(CREATE TABLE "albums" ("id" INTEGER PRIMARY KEY AUTOINCREMENT,
      "ownerId" INTEGER NOT NULL REFERENCES "owners"("id") ON DELETE CASCADE,
      "coverId" INTEGER REFERENCES "covers"("id") ON DELETE SET NULL,
      "title" TEXT NOT NULL, "rating" INTEGER NOT NULL) STRICT)");
  });
  migrator.registerMigration("Move ratings", [](Connection& c) {
    c.execute(R"(CREATE TABLE "ratings" ("albumId" INTEGER PRIMARY KEY REFERENCES "albums"("id") ON DELETE CASCADE,
      "stars" INTEGER NOT NULL) STRICT)");
    c.execute(R"(INSERT INTO "ratings" SELECT "id", "rating" FROM "albums")");
    c.execute(R"(ALTER TABLE "albums" DROP COLUMN "rating")");
  });
  return migrator;
}

TEST(ApplicationDatabase, ACarryOverKeepsReferencesSequencesAndTheOlderBuildsRowsThroughTheLaterMigrations) {
  testing::TemporaryDirectory folder;
  const fs::path path = folder.path() / "Albums.sqlite";
  constexpr int kAlbums = 12;
  {
    Database database = Database::openPool(path.string());
    albumsMigrator().prefix(1).migrate(database);
    database.write([&](Connection& c) {
      c.execute(R"(INSERT INTO "owners" VALUES (1, 'Ana'))");
      for (int i = 1; i <= kAlbums; ++i) {
        c.execute(R"(INSERT INTO "covers" VALUES (?, zeroblob(3000)))", i);
        c.execute(R"(INSERT INTO "albums" VALUES (?, 1, ?, ?, ?))", i, i, "Album " + std::to_string(i), i % 6);
      }
      // The last number handed out belongs to no album now.
      c.execute(R"(INSERT INTO "albums" VALUES (40, 1, NULL, 'Gone', 0))");
      c.execute(R"(DELETE FROM "albums" WHERE "id" = 40)");
    });
  }
  damagePageOf(path, "covers");
  damagePageOf(path, "owners");

  ApplicationDatabaseFile file = fileAt(path);
  file.contents = "the albums";
  file.migrator = albumsMigrator();
  // The owner is the one the albums' owner id names, and can be told again.
  file.restoreReferencedRows = [](Connection& c, const KeptIndexEntries&) { c.execute(R"(INSERT OR IGNORE INTO "owners" VALUES (1, 'Ana'))"); };
  file.describeTable = [](const std::string& table) -> std::optional<std::string> {
    if (table == "ratings") return std::nullopt;
    return "the " + table;
  };
  auto board = std::make_shared<SetAsideDatabases>();
  std::vector<SetAsideDatabase> posted;
  board->deliverTo([&](std::vector<SetAsideDatabase> databases) { posted.insert(posted.end(), databases.begin(), databases.end()); });
  Database fresh = withDependencies([&](DependencyValues& values) { values.set<SetAsideDatabasesKey>(board); },
                                    [&] { return openApplicationDatabase(file); });

  EXPECT_TRUE(albumsMigrator().hasCompletedMigrations(fresh));
  fresh.read([&](Connection& c) {
    // Every album stays, its owner put back and its cover read from the
    // leaves beneath the covers' lost root; its rating went where the
    // later migration puts ratings.
    EXPECT_EQ(*c.fetchOne<std::int64_t>(R"(SELECT count(*) FROM "albums" WHERE "ownerId" = 1 AND "coverId" = "id")"),
              kAlbums);
    EXPECT_EQ(*c.fetchOne<std::int64_t>(R"(SELECT count(*) FROM "ratings" JOIN "albums" ON "albumId" = "albums"."id"
                                           WHERE "stars" = "albums"."id" % 6)"),
              kAlbums);
    EXPECT_EQ(*c.fetchOne<std::int64_t>(R"(SELECT count(*) FROM "covers" WHERE length("pixels") = 3000)"), kAlbums);
  });
  const auto next = fresh.write([](Connection& c) {
    c.execute(R"(INSERT INTO "albums" ("ownerId", "title") VALUES (1, 'New'))");
    return c.lastInsertedRowID();
  });
  EXPECT_EQ(next, 41) << "a number handed out before is given again";

  ASSERT_EQ(posted.size(), 1u);
  ASSERT_TRUE(posted[0].carriedOver);
  EXPECT_FALSE(posted[0].carriedOver->complete);
  // What the lost root held cannot be known: some of the covers may be lost.
  EXPECT_EQ(posted[0].carriedOver->lost, (std::vector<std::string>{"part of the covers", "the owners"}));
  EXPECT_NE(describeSetAsideDatabase(posted[0]).find("; the rest of it is lost: part of the covers and the owners."),
            std::string::npos)
      << describeSetAsideDatabase(posted[0]);
}

// The sentences of a setting aside: what was carried over and what was
// lost, and a file that stays where it is while a stand-in takes its place.
TEST(SetAsideDatabases, TheSentencesTellWhatWasKeptWhereAndWhatWasLost) {
  using Carried = SetAsideDatabase::CarriedOver;
  SetAsideDatabase base{"/data/Pelora/Settings.sqlite", "/data/Pelora/Settings.sqlite.damaged-20260101-100000",
                        "database disk image is malformed", "the settings", std::nullopt, std::nullopt, std::nullopt};
  const std::string kept =
      "\u201cSettings.sqlite\u201d, which holds the settings, could not be opened: database disk image is malformed. It "
      "was kept as \u201c/data/Pelora/Settings.sqlite.damaged-20260101-100000\u201d, and a new one took its place.";
  struct Case {
    std::optional<Carried> carried;
    std::optional<std::string> notMoved;
    std::string sentences;
  };
  const std::vector<Case> cases{
      {Carried{12, 12, true, {}}, std::nullopt, kept + " All that it held (12 rows) was carried over."},
      {Carried{7, 7, false, {"part of the photos", "the groups"}}, std::nullopt,
       kept + " The 7 rows that could still be read were carried over; the rest of it is lost: part of the photos and "
              "the groups."},
      {Carried{9, 8, true, {"some of the edits"}}, std::nullopt,
       kept + " 8 of the 9 rows read from it were carried over; the rest of it is lost: some of the edits."},
      {Carried{0, 0, false, {"the photos"}}, std::nullopt, kept + " Nothing could be read from it: the photos."},
      {Carried{3, 3, true, {}}, "Pelora may not write to its folder \u201c/data/Pelora\u201d",
       "\u201cSettings.sqlite\u201d, which holds the settings, could not be opened: database disk image is malformed. It "
       "could not be moved aside either (Pelora may not write to its folder \u201c/data/Pelora\u201d), so it stays as it "
       "is at \u201c/data/Pelora/Settings.sqlite\u201d; until Pelora quits a new one in a temporary folder takes its "
       "place. All that it held (3 rows) was carried over. What changes meanwhile is not kept."},
  };
  for (const Case& c : cases) {
    SetAsideDatabase database = base;
    database.carriedOver = c.carried;
    database.notMovedBecause = c.notMoved;
    if (c.notMoved) database.keptAs = database.path;
    EXPECT_EQ(describeSetAsideDatabase(database), c.sentences);
  }
}
}  // namespace
}  // namespace pelora
