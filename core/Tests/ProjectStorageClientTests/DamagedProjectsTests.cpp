// A project database damaged the ways files are damaged in the world (its
// header zeroed, cut short, a page overwritten, text, a folder or a FIFO in
// its place or in its -wal's or -shm's, read-only, another user's) does not
// lock the photographer out of the project: opening it sets it aside, names
// it, and opens a fresh one holding what SQLite still reads of it (its
// photos, ratings, edits, groups and looks), or says why it cannot.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "DamagedDatabaseFiles/RecentCopies.h"
#include "DamagedDatabaseFiles/SetAsideDatabases.h"
#include "Database/Connection.h"
#include "DatabaseFileDamage/DatabaseFileDamage.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ProjectModel/Samples/SampleProjects.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectStorageClient/Client.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

constexpr double kNow = 1767261600;  // 2026-01-01 10:00:00 UTC
constexpr const char* kSuffix = ".damaged-20260101-100000";
constexpr std::int64_t kPhotos = 7;

// What the photographer made of the project: photos with their ratings,
// edits (three of them using a look), groups and looks.
struct Work {
  std::map<std::int64_t, std::int64_t> ratings;  // by photo
  std::int64_t edits = 0;
  std::int64_t groupMembers = 0;
  std::int64_t looks = 0;
  std::string uuid;
  // The import items without their facts (the filters' data).
  std::int64_t itemsWithoutFacts = 0;
  // The rated photos as a filter by rating reads them: through its index.
  std::int64_t ratedThroughTheIndex = 0;
};

Work workOf(Connection& c) {
  Work work;
  c.forEachRow("SELECT id, rating FROM projectItems", [&](RowReader& row) {
    auto [id, rating] = row.read<std::int64_t, std::int64_t>();
    work.ratings[id] = rating;
  });
  work.edits = *c.fetchOne<std::int64_t>("SELECT count(*) FROM projectEdits");
  work.groupMembers = *c.fetchOne<std::int64_t>("SELECT count(*) FROM projectGroupsItems");
  work.looks = *c.fetchOne<std::int64_t>("SELECT count(*) FROM projectLooks");
  work.uuid = c.fetchOne<std::string>("SELECT uuid FROM projects WHERE id = 1").value_or("");
  work.itemsWithoutFacts = *c.fetchOne<std::int64_t>(
      "SELECT count(*) FROM importItems WHERE id NOT IN (SELECT importItemId FROM importItemFacts)");
  work.ratedThroughTheIndex = *c.fetchOne<std::int64_t>(
      "SELECT count(*) FROM projectItems INDEXED BY idx_projectItems_rating WHERE rating IS NOT NULL");
  return work;
}

using testing::fileBytes;
using testing::overwriteBytes;
using testing::overwritePage;
using testing::overwriteRootPageOf;

ino_t inodeOf(const fs::path& path) {
  struct stat status {};
  return ::lstat(path.c_str(), &status) == 0 ? status.st_ino : 0;
}

class DamagedProjects : public ::testing::Test {
 protected:
  ProjectPackage package() const {
    return {RootURL::fromFileSystemPath((directory.path() / "Trip.peloraproject").string())};
  }
  ProjectDatabaseReference reference() const { return ProjectDatabaseReference(package()); }
  fs::path databasePath() const { return reference().fileUrl.fileSystemPath(); }

  // A project as it lies after its window closed: its database written and
  // checkpointed, its sidecar naming its identifier.
  Work makeProject(std::int64_t photos = kPhotos) {
    client.createProjectPackage({package(), std::nullopt});
    Work work;
    client.withDirectProjectDatabase(reference(), [&](const Database& database) {
      prepareProjectDatabase(database);
      database.write([&](Connection& c) {
        seedProjectWithJPGFiles(c, photos);
        seedSampleLooks(c);
        c.execute("UPDATE projectItems SET rating = id % 6 - 1");
        c.execute("UPDATE projectEdits SET lookId = 1 WHERE id <= 3");
        c.execute("INSERT INTO projectGroups (id, projectId, name, position) VALUES (1, 1, 'Day 1', 0), (2, 1, 'Best', 1)");
        c.execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) VALUES (1, 1), (1, 2), (2, 2), (2, 5)");
      });
      work = database.read(workOf);
    });
    std::ofstream(package().sidecarURL().fileSystemPath()) << "{\n  \"uuid\" : \"" << work.uuid << "\"\n}\n";
    EXPECT_FALSE(fs::exists(databasePath().string() + "-wal"));
    EXPECT_EQ(work.ratings.size(), std::size_t(photos));
    return work;
  }

  // Opens the project as its window does: the open policy's look at the
  // file, then its preparation (the migrations, the project's row, its
  // looks), then the session. Answers what the session reads; what was set
  // aside meanwhile lands on `notices`.
  Work open() {
    return withDependencies(
        [&](DependencyValues& values) {
          values.set<SetAsideDatabasesKey>(notices.board());
          values.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(kNow)));
        },
        [&] {
          client.withDirectProjectDatabase(reference(), [](const Database& database) {
            database.read([](Connection& c) { return projectDatabaseMigrator().appliedIdentifiers(c); });
          });
          client.prepareProject(reference(), [](const Database& database) {
            database.write([](Connection& c) {
              c.execute("INSERT INTO projects (id, name) VALUES (1, 'Trip') ON CONFLICT (id) DO UPDATE SET name = excluded.name");
              // As the data migrations read every edit.
              c.forEachRow("SELECT * FROM projectEdits", [](RowReader&) {});
            });
          });
          auto session = client.getProjectDatabase(reference());
          EXPECT_TRUE(session);
          Work work = session ? session->read(workOf) : Work{};
          client.closeProjectDatabase(reference());
          client.awaitRecentCopies();
          return work;
        });
  }

  std::vector<SetAsideDatabase> posted() const { return notices.posted(); }


  testing::TemporaryDirectory directory;
  ProjectStorageClient client = ProjectStorageClient::liveValue();
  testing::CollectingSetAsideBoard notices;
};

struct Damage {
  std::string name;
  std::function<void(const fs::path& database)> damage;
  // What the fresh file holds: all the work, or none of it (nothing
  // readable); otherwise the case checks for itself.
  enum class Kept { all, none, some } kept;
  // Words the notice's damage holds.
  std::string says;
  // Words of what the notice says was lost, when it says.
  std::vector<std::string> lost = {};
  // Whether the damage is found before the opening writes to the file (the
  // kept file is then byte for byte what lay there).
  bool foundBeforeWriting = true;
};

TEST_F(DamagedProjects, EachIsSetAsideNamedAndTheProjectOpensWithWhatSQLiteStillReads) {
  const auto placeFIFO = [](const fs::path& path) {
    fs::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  };
  const auto placeFolder = [](const fs::path& path) {
    fs::remove(path);
    fs::create_directories(path / "inside");
  };
  const std::vector<Damage> cases{
      {"its header zeroed", [](const fs::path& p) { overwriteBytes(p, 0, std::string(100, '\0')); }, Damage::Kept::none,
       "file is not a database"},
      {"cut to half", [](const fs::path& p) { fs::resize_file(p, fs::file_size(p) / 2); }, Damage::Kept::some,
       "malformed"},
      // The second page holds the record of the migrations.
      {"its second page overwritten", [](const fs::path& p) { overwritePage(p, 2); },
       Damage::Kept::all, "malformed"},
      // The facts of the files are made again from the files' rows.
      {"its second page and the page of the facts overwritten",
       [](const fs::path& p) {
         overwriteRootPageOf(p, "importItemFacts");
         overwritePage(p, 2);
       },
       Damage::Kept::all, "malformed"},
      // The project's own row is what every photo refers to: it comes back
      // from the sidecar, and the photos stay.
      {"the page of the project's row overwritten", [](const fs::path& p) { overwriteRootPageOf(p, "projects"); },
       Damage::Kept::all, "malformed", {"the project\u2019s own settings"}},
      // The edits that used a lost look keep their settings without it.
      {"the page of the looks overwritten", [](const fs::path& p) { overwriteRootPageOf(p, "projectLooks"); }, Damage::Kept::some,
       "malformed", {"the looks"}},
      // Found only when the opening reads the edits, after its first writes.
      {"the page of the edits overwritten", [](const fs::path& p) { overwriteRootPageOf(p, "projectEdits"); },
       Damage::Kept::some, "malformed", {"the edits"}, false},
      {"text in its place", [](const fs::path& p) { std::ofstream(p, std::ios::trunc) << "Trip\n====\n7 photos\n"; },
       Damage::Kept::none, "file is not a database"},
      {"a folder in its place", placeFolder, Damage::Kept::none, "it is a folder, not a file"},
      {"a FIFO in its place", placeFIFO, Damage::Kept::none, "it is a named pipe (FIFO), not a file"},
      {"its -wal a folder", [&](const fs::path& p) { placeFolder(p.string() + "-wal"); }, Damage::Kept::all,
       "its -wal is a folder, not a file"},
      {"its -wal a FIFO", [&](const fs::path& p) { placeFIFO(p.string() + "-wal"); }, Damage::Kept::all,
       "its -wal is a named pipe (FIFO), not a file"},
      {"its -shm a folder", [&](const fs::path& p) { placeFolder(p.string() + "-shm"); }, Damage::Kept::all,
       "its -shm is a folder, not a file"},
      {"its -shm a FIFO", [&](const fs::path& p) { placeFIFO(p.string() + "-shm"); }, Damage::Kept::all,
       "its -shm is a named pipe (FIFO), not a file"},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.name);
    notices.clear();
    for (const auto& entry : fs::directory_iterator(directory.path())) fs::remove_all(entry.path());
    const Work work = makeProject();
    const fs::path path = databasePath();
    c.damage(path);
    struct stat before {};
    ASSERT_EQ(::lstat(path.c_str(), &before), 0);
    const bool wasFile = S_ISREG(before.st_mode);
    const std::string bytes = wasFile ? fileBytes(path) : std::string();

    Work opened;
    ASSERT_NO_THROW(opened = open());

    // Kept aside as it lay, by a rename, and named.
    const fs::path kept = path.string() + kSuffix;
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(posted()[0].path, path.string());
    EXPECT_EQ(posted()[0].keptAs, kept.string());
    EXPECT_EQ(posted()[0].contents, "the project \u201cTrip\u201d");
    EXPECT_NE(posted()[0].damage.find(c.says), std::string::npos) << posted()[0].damage;
    EXPECT_FALSE(posted()[0].refused);
    EXPECT_NE(describeSetAsideDatabase(posted()[0]).find(kept.string()), std::string::npos);
    EXPECT_EQ(inodeOf(kept), before.st_ino) << "kept by a rename, never a copy";
    if (wasFile && c.foundBeforeWriting) {
      EXPECT_TRUE(fileBytes(kept) == bytes) << "the kept file was changed";
    }
    for (const std::string& lost : c.lost) {
      ASSERT_TRUE(posted()[0].carriedOver);
      const auto words = posted()[0].carriedOver->lost;
      EXPECT_NE(std::find(words.begin(), words.end(), lost), words.end()) << lost;
    }

    // The fresh file holds what could be read; the project opens on it.
    EXPECT_TRUE(fs::is_regular_file(path));
    switch (c.kept) {
      case Damage::Kept::all:
        EXPECT_EQ(opened.ratings, work.ratings);
        EXPECT_EQ(opened.edits, work.edits);
        EXPECT_EQ(opened.groupMembers, work.groupMembers);
        EXPECT_EQ(opened.looks, work.looks);
        // The identifier stays: the catalog and the sidecar know it.
        EXPECT_EQ(opened.uuid, work.uuid);
        EXPECT_EQ(opened.itemsWithoutFacts, 0);
        break;
      case Damage::Kept::none:
        EXPECT_TRUE(opened.ratings.empty());
        EXPECT_EQ(opened.edits, 0);
        break;
      case Damage::Kept::some:
        // Every photo read keeps its rating.
        for (const auto& [photo, rating] : opened.ratings) EXPECT_EQ(rating, work.ratings.at(photo)) << photo;
        break;
    }
    if (c.name == "the page of the looks overwritten") {
      EXPECT_EQ(opened.ratings, work.ratings);
      EXPECT_EQ(opened.edits, work.edits);
      EXPECT_EQ(opened.looks, 0);
    }
    if (c.name == "the page of the edits overwritten") {
      EXPECT_EQ(opened.ratings, work.ratings);
      EXPECT_EQ(opened.looks, work.looks);
      EXPECT_EQ(opened.groupMembers, work.groupMembers);
    }

    // The next opening finds a sound project and tells of nothing.
    notices.clear();
    Work again = open();
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(again.ratings, opened.ratings);
  }
}

// The first leaf under the root page of the table or index `name`: the
// page a failing sector takes among the many of a large table.
std::int64_t firstLeafOf(const fs::path& path, const std::string& name) {
  std::int64_t page = *Connection::open(path.string())->fetchOne<std::int64_t>(
      "SELECT rootpage FROM sqlite_master WHERE name = ?", name);
  const std::int64_t size = testing::databasePageSize(path);
  const std::string bytes = fileBytes(path);
  const auto byte = [&](std::int64_t at) { return static_cast<unsigned char>(bytes.at(std::size_t(at))); };
  while (true) {
    const std::int64_t header = (page - 1) * size + (page == 1 ? 100 : 0);
    // 2 and 5: the interior pages of an index and of a table.
    if (byte(header) != 2 && byte(header) != 5) return page;
    const std::int64_t cell = (page - 1) * size + (byte(header + 12) << 8 | byte(header + 13));
    page = std::int64_t(byte(cell)) << 24 | byte(cell + 1) << 16 | byte(cell + 2) << 8 | byte(cell + 3);
  }
}

// Damage to the pages of a large table or an index, which the look before
// the opening does not read, is found before the window reads: a damaged
// index is made again from its table and the file kept as it is; a damaged
// table's file is set aside and the project opens on what it still holds,
// with counts that agree however the window reads them.
TEST_F(DamagedProjects, DamageInALargeTableOrAnIndexIsFoundAtTheOpening) {
  constexpr std::int64_t photos = 900;
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> damage;
    bool setAside;
  };
  const std::vector<Case> cases{
      {"the root page of the photos", [](const fs::path& p) { overwriteRootPageOf(p, "projectItems"); }, true},
      {"a leaf of the photos", [](const fs::path& p) { overwritePage(p, firstLeafOf(p, "projectItems")); }, true},
      {"a leaf of the photos' files", [](const fs::path& p) { overwritePage(p, firstLeafOf(p, "importItems")); }, true},
      {"the root page of the ratings' index",
       [](const fs::path& p) { overwriteRootPageOf(p, "idx_projectItems_rating"); }, false},
      {"a leaf of the ratings' index",
       [](const fs::path& p) { overwritePage(p, firstLeafOf(p, "idx_projectItems_rating")); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    notices.clear();
    for (const auto& entry : fs::directory_iterator(directory.path())) fs::remove_all(entry.path());
    const Work work = makeProject(photos);
    const fs::path path = databasePath();
    c.damage(path);

    Work opened;
    ASSERT_NO_THROW(opened = open());
    // However the window reads them, the photos are the same.
    EXPECT_EQ(opened.ratedThroughTheIndex, std::int64_t(opened.ratings.size()));
    if (c.setAside) {
      ASSERT_EQ(posted().size(), 1u);
      EXPECT_NE(posted()[0].damage.find("malformed"), std::string::npos) << posted()[0].damage;
      EXPECT_TRUE(fs::exists(path.string() + kSuffix));
      for (const auto& [photo, rating] : opened.ratings) EXPECT_EQ(rating, work.ratings.at(photo)) << photo;
    } else {
      EXPECT_TRUE(posted().empty()) << posted()[0].damage;
      EXPECT_FALSE(fs::exists(path.string() + kSuffix));
      EXPECT_EQ(opened.ratings, work.ratings);
      EXPECT_EQ(opened.edits, work.edits);
      EXPECT_EQ(opened.ratedThroughTheIndex, std::int64_t(work.ratings.size()));
      EXPECT_EQ(Connection::open(path.string())->fetchOne<std::string>("PRAGMA quick_check"), std::optional<std::string>("ok"));
    }
    // The next opening finds it sound.
    notices.clear();
    const Work again = open();
    EXPECT_TRUE(posted().empty());
    EXPECT_EQ(again.ratings, opened.ratings);
  }
}

// A closing keeps a recent copy of the project's database; a salvage takes
// from it what the damaged page held, so that every photo comes back with
// its rating and edits, and the notice says which copy and that changes
// since it may be missing.
TEST_F(DamagedProjects, ARecentCopyBringsBackWhatTheDamagedPageHeld) {
  constexpr std::int64_t photos = 900;
  const std::vector<std::pair<std::string, std::function<void(const fs::path&)>>> cases{
      {"the root page of the photos", [](const fs::path& p) { overwriteRootPageOf(p, "projectItems"); }},
      {"a leaf of the photos", [](const fs::path& p) { overwritePage(p, firstLeafOf(p, "projectItems")); }},
      {"a leaf of the photos' files", [](const fs::path& p) { overwritePage(p, firstLeafOf(p, "importItems")); }},
      {"a leaf of the edits", [](const fs::path& p) { overwritePage(p, firstLeafOf(p, "projectEdits")); }},
  };
  for (const auto& [name, damage] : cases) {
    SCOPED_TRACE(name);
    notices.clear();
    for (const auto& entry : fs::directory_iterator(directory.path())) fs::remove_all(entry.path());
    const Work work = makeProject(photos);
    const fs::path path = databasePath();
    EXPECT_TRUE(recentCopiesOf(path.string()).empty());
    // A sound opening and closing: the copy is taken.
    ASSERT_EQ(open().ratings, work.ratings);
    const auto copies = recentCopiesOf(path.string());
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(Connection::open(copies[0])->fetchOne<std::string>("PRAGMA quick_check"), std::optional<std::string>("ok"));
    damage(path);

    const Work opened = open();
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_EQ(opened.ratings, work.ratings);
    EXPECT_EQ(opened.edits, work.edits);
    EXPECT_EQ(opened.groupMembers, work.groupMembers);
    EXPECT_EQ(opened.itemsWithoutFacts, 0);
    EXPECT_EQ(opened.ratedThroughTheIndex, std::int64_t(work.ratings.size()));
    ASSERT_TRUE(posted()[0].fellBackOn);
    EXPECT_EQ(posted()[0].fellBackOn->copy, copies[0]);
    EXPECT_GT(posted()[0].fellBackOn->rows, 0);
    const std::string told = describeSetAsideDatabase(posted()[0]);
    EXPECT_NE(told.find("brought back from its recent copy"), std::string::npos) << told;
    EXPECT_NE(told.find("since that copy may be missing"), std::string::npos) << told;
  }
}

// A project a later build has opened records migrations this one does not
// know, and its schema may lack what this one's made (a column the later
// build moved elsewhere): that is no damage. The look at the file before
// the opening leaves it as it is, for the open policy to tell the
// photographer that a newer Pelora made it.
TEST_F(DamagedProjects, OneALaterBuildChangedIsNoDamageAndIsLeftAsItIs) {
  makeProject();
  const fs::path path = databasePath();
  {
    auto connection = Connection::open(path.string());
    connection->execute("INSERT INTO appliedMigrations (identifier) VALUES ('v999 move the crop orientation')");
    connection->execute("ALTER TABLE projectEdits DROP COLUMN cropOrientation");
  }
  ASSERT_FALSE(fs::exists(path.string() + "-wal"));
  const std::string bytes = fileBytes(path);
  const ino_t inode = inodeOf(path);
  bool superseded = false;
  withDependencies(
      [&](DependencyValues& values) {
        values.set<SetAsideDatabasesKey>(notices.board());
        values.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(kNow)));
      },
      [&] {
        client.withDirectProjectDatabase(reference(), [&](const Database& database) {
          superseded = projectDatabaseMigrator().hasBeenSuperseded(database);
        });
      });
  EXPECT_TRUE(superseded);
  EXPECT_TRUE(posted().empty());
  EXPECT_EQ(inodeOf(path), inode);
  EXPECT_FALSE(fs::exists(path.string() + kSuffix));
  EXPECT_TRUE(fileBytes(path) == bytes) << "the file was changed";
}

// Where nothing of the file can be kept in a fresh one (this user may not
// read it, or it cannot be moved aside), the opening says why and leaves
// the file as it was; one this user may read but not write is set aside
// with all its work. Another user's FIFO, which SQLite's read-only retry
// would wait on, is set aside without being opened.
TEST_F(DamagedProjects, ThoseThatMayNotBeReadOrMovedAreRefusedWithTheirReasonAndLeftAsTheyWere) {
  PELORA_RUN_WHERE_FILE_MODES_BIND();
  using testing::giveToAnotherUser;
  constexpr auto readableByAll = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::others_read;
  struct Refusal {
    std::string name;
    std::function<void(const fs::path& package, const fs::path& database)> refuse;
    // The reason given when refused; none when the project opens.
    std::optional<std::string> refusedBecause;
    std::string says = {};
  };
  const std::vector<Refusal> cases{
      {"read-only", [](const fs::path&, const fs::path& p) { fs::permissions(p, fs::perms::owner_read | fs::perms::group_read); },
       std::nullopt, "Pelora may not write to it"},
      {"another user's, readable by all",
       [&](const fs::path&, const fs::path& p) { giveToAnotherUser(p, readableByAll); }, std::nullopt,
       "Pelora may not write to it"},
      {"another user's, readable by them alone",
       [](const fs::path&, const fs::path& p) { giveToAnotherUser(p, fs::perms::owner_read | fs::perms::owner_write); },
       "Pelora may not read it"},
      {"another user's FIFO, readable by all",
       [&](const fs::path&, const fs::path& p) {
         fs::remove(p);
         ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0);
         giveToAnotherUser(p, readableByAll);
       },
       std::nullopt, "it is a named pipe (FIFO), not a file"},
      {"damaged, in a package of another user's",
       [&](const fs::path& package, const fs::path& p) {
         overwritePage(p, 2);
         giveToAnotherUser(package, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
       },
       "Pelora may not write to its folder"},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    notices.clear();
    for (const auto& entry : fs::directory_iterator(directory.path())) {
      fs::permissions(entry.path(), fs::perms::owner_all);
      fs::remove_all(entry.path());
    }
    const Work work = makeProject();
    const fs::path path = databasePath();
    c.refuse(path.parent_path(), path);
    const ino_t inode = inodeOf(path);
    if (c.refusedBecause) {
      try {
        open();
        ADD_FAILURE() << "the project opened";
      } catch (const UnusableDatabaseFile& error) {
        EXPECT_EQ(error.path(), path.string());
        EXPECT_NE(error.reason().find(*c.refusedBecause), std::string::npos) << error.reason();
      }
      EXPECT_TRUE(posted().empty());
      EXPECT_EQ(inodeOf(path), inode);
      EXPECT_FALSE(fs::exists(path.string() + kSuffix));
      EXPECT_FALSE(fs::exists(path.string() + ".unreadable-20260101-100000"));
      continue;
    }
    Work opened;
    ASSERT_NO_THROW(opened = open());
    ASSERT_EQ(posted().size(), 1u);
    EXPECT_NE(posted()[0].damage.find(c.says), std::string::npos) << posted()[0].damage;
    // Something not a file is damage; a file it may not write may be sound,
    // and is named for why it was set aside, never as damaged.
    const bool fifo = c.says.find("FIFO") != std::string::npos;
    EXPECT_EQ(posted()[0].refused, !fifo);
    const fs::path kept = path.string() + (fifo ? kSuffix : ".unwritable-20260101-100000");
    EXPECT_EQ(posted()[0].keptAs, kept.string());
    EXPECT_EQ(inodeOf(kept), inode);
    EXPECT_NE(describeSetAsideDatabase(posted()[0]).find(kept.string()), std::string::npos);
    if (fifo) {
      EXPECT_TRUE(opened.ratings.empty());
    } else {
      EXPECT_EQ(opened.ratings, work.ratings);
      EXPECT_EQ(opened.edits, work.edits);
      EXPECT_EQ(opened.uuid, work.uuid);
    }
  }
}

}  // namespace
}  // namespace pelora
