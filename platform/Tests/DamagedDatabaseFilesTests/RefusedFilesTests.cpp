// A database file this process may not use for what it is used for
// (another user's, one left read-only by a run under sudo, a -shm of
// root's, a folder it may not write in) is handled as a damaged one: set
// aside where it can be, kept where it is where it cannot, and a fresh file
// that takes writes used in its place. Each case runs where file modes bind
// (the super-user's powers taken from the test's process).
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "DamagedDatabaseFiles/SetAsideDatabases.h"
#include "DatabaseFileDamage/DatabaseFileDamage.h"
#include "Dependencies/Dependencies.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using testing::CollectingSetAsideBoard;
using testing::giveToAnotherUser;

constexpr double kNow = 1767261600;  // 2026-01-01 10:00:00 UTC
constexpr std::int64_t kRows = 5;

DatabaseMigrator migrator() {
  DatabaseMigrator migrator;
  migrator.registerMigration("Create presets", [](Connection& c) {
    c.execute(R"(CREATE TABLE "presets" ("id" INTEGER PRIMARY KEY, "name" TEXT NOT NULL) STRICT)");
  });
  return migrator;
}

ApplicationDatabaseFile fileAt(const fs::path& path, bool mayStartAfresh = true) {
  ApplicationDatabaseFile file;
  file.path = path.string();
  file.contents = "the presets";
  file.migrator = migrator();
  file.mayStartAfresh = mayStartAfresh;
  file.now = [] { return Date::fromSecondsSince1970(kNow); };
  return file;
}

void writeSound(const fs::path& path) {
  Database database = Database::openPool(path.string());
  migrator().migrate(database);
  database.write([](Connection& c) {
    for (int i = 1; i <= kRows; ++i) c.execute(R"(INSERT INTO "presets" VALUES (?, ?))", i, "Preset " + std::to_string(i));
  });
}

using testing::fileBytes;

ino_t inodeOf(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

std::int64_t presets(const Database& database) {
  return database.read([](Connection& c) { return *c.fetchOne<std::int64_t>(R"(SELECT count(*) FROM "presets")"); });
}

struct Refusal {
  std::string name;
  // Makes the file at the path, in the folder, refuse.
  void (*refuse)(const fs::path& folder, const fs::path& file);
  // Words the notice's damage holds.
  std::string reason;
  // Whether the kept file's rows are carried over.
  bool carried;
  // Whether it stays where it is (its folder refuses the rename).
  bool staysInPlace;
  // The suffix it is kept under when moved: named for why, never
  // "damaged", as the file may be sound.
  const char* keptSuffix = ".unwritable-20260101-100000";
};

const std::vector<Refusal>& refusals() {
  static const std::vector<Refusal> cases{
      {"another user's, readable by them alone",
       [](const fs::path&, const fs::path& file) { giveToAnotherUser(file, fs::perms::owner_read | fs::perms::owner_write); },
       "Pelora may not read it", false, false, ".unreadable-20260101-100000"},
      {"another user's, readable by all (left by a run under sudo)",
       [](const fs::path&, const fs::path& file) {
         giveToAnotherUser(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read);
       },
       "Pelora may not write to it", true, false},
      {"its -shm another user's, readable by all",
       [](const fs::path&, const fs::path& file) {
         const fs::path shm = file.string() + "-shm";
         std::ofstream(shm) << "";
         giveToAnotherUser(shm, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                    fs::perms::others_read);
       },
       "Pelora may not write to its -shm", true, false},
      {"in a folder of another user's, which it may not write in",
       [](const fs::path& folder, const fs::path& file) {
         giveToAnotherUser(file, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read);
         giveToAnotherUser(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                       fs::perms::others_read | fs::perms::others_exec);
       },
       "Pelora may not write to it", true, true},
  };
  return cases;
}

// A sound file in a folder of its own, refused by `refusal`, and what it
// was before.
struct RefusedFile {
  RefusedFile(const Refusal& refusal, const std::string& folderName, const std::string& fileName)
      : folder(temporary.path() / folderName), path(folder / fileName) {
    fs::create_directories(folder);
    writeSound(path);
    bytes = fileBytes(path);
    inode = inodeOf(path);
    refusal.refuse(folder, path);
  }
  testing::TemporaryDirectory temporary;
  fs::path folder;
  fs::path path;
  std::string bytes;
  ino_t inode = 0;
};

TEST(RefusedDatabaseFile, IsSetAsideOrKeptInPlaceAndAFreshFileThatTakesWritesIsUsed) {
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  for (const Refusal& c : refusals()) {
    SCOPED_TRACE(c.name);
    const RefusedFile refused(c, "Presets", "Presets.sqlite");
    const fs::path& folder = refused.folder;
    const fs::path& path = refused.path;
    const std::string& bytes = refused.bytes;
    const ino_t inode = refused.inode;

    auto board = std::make_shared<SetAsideDatabases>();
    std::vector<SetAsideDatabase> posted;
    board->deliverTo([&](std::vector<SetAsideDatabase> databases) {
      posted.insert(posted.end(), databases.begin(), databases.end());
    });
    std::optional<Database> database;
    ASSERT_NO_THROW(database.emplace(withDependencies([&](DependencyValues& values) { values.set<SetAsideDatabasesKey>(board); },
                                                      [&] { return openApplicationDatabase(fileAt(path)); })));
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_NE(posted[0].damage.find(c.reason), std::string::npos) << posted[0].damage;
    EXPECT_TRUE(posted[0].refused);
    if (::geteuid() == 0) {
      EXPECT_NE(describeSetAsideDatabase(posted[0]).find(", as it belongs to \u201cnobody\u201d"), std::string::npos)
          << describeSetAsideDatabase(posted[0]);
    }
    // The fresh file takes writes.
    EXPECT_NO_THROW(database->write([](Connection& c) { c.execute(R"(INSERT INTO "presets" VALUES (100, 'New'))"); }));
    EXPECT_EQ(presets(*database), (c.carried ? kRows : 0) + 1);
    if (c.carried) {
      ASSERT_TRUE(posted[0].carriedOver);
      EXPECT_EQ(posted[0].carriedOver->carried, kRows);
      EXPECT_TRUE(posted[0].carriedOver->complete);
    } else {
      EXPECT_EQ(posted[0].carriedOver, std::nullopt);
    }
    if (c.staysInPlace) {
      EXPECT_EQ(posted[0].keptAs, path.string());
      ASSERT_TRUE(posted[0].notMovedBecause);
      EXPECT_NE(posted[0].notMovedBecause->find("its folder"), std::string::npos) << *posted[0].notMovedBecause;
      EXPECT_EQ(inodeOf(path), inode);
      EXPECT_TRUE(fileBytes(path) == bytes) << "the file was changed";
      // The stand-in lives in a temporary folder of its own, gone with it.
      const std::string standIn = database->read(
          [](Connection& c) { return *c.fetchOne<std::string>("SELECT file FROM pragma_database_list WHERE name = 'main'"); });
      EXPECT_NE(fs::path(standIn).parent_path(), folder);
      database.reset();
      EXPECT_FALSE(fs::exists(standIn));
      EXPECT_TRUE(fs::exists(path));
    } else {
      EXPECT_EQ(posted[0].keptAs, path.string() + c.keptSuffix);
      EXPECT_EQ(posted[0].notMovedBecause, std::nullopt);
      EXPECT_EQ(inodeOf(path.string() + c.keptSuffix), inode) << "kept by a rename, never a copy";
      // (What this process may not read it cannot compare.)
      if (c.carried) {
        EXPECT_TRUE(fileBytes(path.string() + c.keptSuffix) == bytes) << "the kept file was changed";
      }
      database.reset();
      // The next opening finds the fresh file as it was left.
      auto next = std::make_shared<SetAsideDatabases>();
      std::size_t told = 0;
      next->deliverTo([&](std::vector<SetAsideDatabase> databases) { told += databases.size(); });
      Database again = withDependencies([&](DependencyValues& values) { values.set<SetAsideDatabasesKey>(next); },
                                        [&] { return openApplicationDatabase(fileAt(path)); });
      EXPECT_EQ(presets(again), (c.carried ? kRows : 0) + 1);
      EXPECT_EQ(told, 0u);
    }
  }
}

// A project's file is never stood in for by one that holds none of it: one
// it may not read, or may not move aside, is refused with the reason and
// left exactly as it was; one it may read but not write is set aside with
// all its rows carried over.
TEST(RefusedDatabaseFile, ThatMayNotStartAfreshIsRefusedWithItsReasonUnlessItsRowsCanBeCarriedOver) {
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  for (const Refusal& c : refusals()) {
    SCOPED_TRACE(c.name);
    const RefusedFile project(c, "Trip.peloraproject", "Project.sqlite");
    const fs::path& path = project.path;
    const std::string& bytes = project.bytes;
    const ino_t inode = project.inode;
    const bool refused = !c.carried || c.staysInPlace;

    auto board = std::make_shared<SetAsideDatabases>();
    std::size_t told = 0;
    board->deliverTo([&](std::vector<SetAsideDatabase> databases) { told += databases.size(); });
    std::optional<SetAsideDatabase> notice;
    try {
      notice = withDependencies([&](DependencyValues& values) { values.set<SetAsideDatabasesKey>(board); },
                                [&] { return replaceUnusableDatabaseFile(fileAt(path, false), {}); });
      EXPECT_FALSE(refused) << "not refused";
    } catch (const UnusableDatabaseFile& error) {
      EXPECT_TRUE(refused) << error.what();
      EXPECT_EQ(error.path(), path.string());
      EXPECT_NE(error.reason().find(c.reason), std::string::npos) << error.reason();
      if (c.staysInPlace) {
        EXPECT_NE(error.reason().find("cannot be set aside: Pelora may not write to its folder"), std::string::npos)
            << error.reason();
      }
    }
    if (refused) {
      EXPECT_EQ(told, 0u);
      EXPECT_EQ(inodeOf(path), inode);
      EXPECT_FALSE(fs::exists(path.string() + c.keptSuffix));
      // (What this process may not read it cannot compare.)
      if (c.carried) {
        EXPECT_TRUE(fileBytes(path) == bytes) << "the file was changed";
      }
      continue;
    }
    ASSERT_TRUE(notice);
    EXPECT_EQ(told, 1u);
    EXPECT_EQ(inodeOf(path.string() + c.keptSuffix), inode);
    ASSERT_TRUE(notice->carriedOver);
    EXPECT_EQ(notice->carriedOver->carried, kRows);
    // The fresh file was left closed at its place, with the rows.
    Database fresh = Database::openPool(path.string());
    EXPECT_EQ(presets(fresh), kRows);
    EXPECT_NO_THROW(fresh.write([](Connection& c) { c.execute(R"(INSERT INTO "presets" VALUES (100, 'New'))"); }));
  }
}

// A -wal holding changes not yet in the file (left by a run under sudo
// that ended without closing it), which this user may not read: a project,
// whose latest work lies there, is refused with the reason and left as it
// was; another database is set aside with the file's own rows, and the
// notice does not say that all it held was carried over.
TEST(RefusedDatabaseFile, AWalOfChangesThatMayNotBeReadRefusesAProjectAndIsToldAsALossElsewhere) {
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  for (const bool mayStartAfresh : {true, false}) {
    SCOPED_TRACE(mayStartAfresh ? "the presets" : "a project");
    testing::TemporaryDirectory source;
    const fs::path written = source.path() / "Presets.sqlite";
    writeSound(written);
    testing::TemporaryDirectory folder;
    const fs::path path = folder.path() / "Presets.sqlite";
    testing::copyWithAChangeInItsLog(written, path, R"(INSERT INTO "presets" VALUES (100, 'Written last'))");
    giveToAnotherUser(path.string() + "-wal", fs::perms::owner_read | fs::perms::owner_write);
    const ino_t inode = inodeOf(path);

    CollectingSetAsideBoard notices;
    const auto withBoard = [&](auto&& body) {
      return withDependencies([&](DependencyValues& values) { values.set<SetAsideDatabasesKey>(notices.board()); },
                              body);
    };
    if (!mayStartAfresh) {
      try {
        withBoard([&] { return replaceUnusableDatabaseFile(fileAt(path, false), {}); });
        ADD_FAILURE() << "not refused";
      } catch (const UnusableDatabaseFile& error) {
        EXPECT_TRUE(error.reason().starts_with("Pelora may not read its -wal")) << error.reason();
      }
      EXPECT_TRUE(notices.posted().empty());
      EXPECT_EQ(inodeOf(path), inode);
      EXPECT_FALSE(fs::exists(path.string() + ".unreadable-20260101-100000"));
      continue;
    }
    Database database = withBoard([&] { return openApplicationDatabase(fileAt(path)); });
    const auto posted = notices.posted();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_TRUE(posted[0].damage.starts_with("Pelora may not read its -wal")) << posted[0].damage;
    ASSERT_TRUE(posted[0].carriedOver);
    EXPECT_EQ(posted[0].carriedOver->carried, kRows);
    EXPECT_FALSE(posted[0].carriedOver->complete);
    EXPECT_EQ(describeSetAsideDatabase(posted[0]).find("All that it held"), std::string::npos)
        << describeSetAsideDatabase(posted[0]);
    EXPECT_EQ(presets(database), kRows);
  }
}

}  // namespace
}  // namespace pelora
