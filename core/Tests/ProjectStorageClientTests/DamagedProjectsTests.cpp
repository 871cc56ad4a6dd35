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
#include <set>
#include <string>
#include <vector>

#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "DamagedDatabaseFiles/RecentCopies.h"
#include "DamagedDatabaseFiles/SetAsideDatabases.h"
#include "DatabasePages/DatabasePages.h"
#include "DatabaseTables/TableStatements.h"
#include "Database/Connection.h"
#include "DatabaseFileDamage/DatabaseFileDamage.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ProjectModel/ImportBatch.h"
#include "ProjectModel/ImportFolder.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/ProjectItem.h"
#include "ProjectModel/Samples/SampleProjects.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectStorageClient/Client.h"
#include "ProjectStorageClient/SalvagedProjects.h"
#include "ProjectStorageClient/Service.h"
#include "TestSupport/FileModes.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

constexpr double kNow = 1767261600;  // 2026-01-01 10:00:00 UTC
constexpr const char* kSuffix = ".damaged-20260101-100000";
// A recent copy taken an hour before.
constexpr const char* kCopySuffix = ".copy-20260101-090000";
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
      // SQLite reads nothing of it; its pages still hold all the work.
      {"its header zeroed", [](const fs::path& p) { overwriteBytes(p, 0, std::string(100, '\0')); }, Damage::Kept::all,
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
      // The looks' root is an interior page: their leaves give every look
      // back, though what the lost page held cannot be known.
      {"the page of the looks overwritten", [](const fs::path& p) { overwriteRootPageOf(p, "projectLooks"); }, Damage::Kept::all,
       "malformed", {"part of the looks"}},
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
      // Every photo is back; one whose row the damaged page held is a
      // stand-in that lost its rating, and no photo has another's.
      EXPECT_EQ(opened.ratings.size(), work.ratings.size());
      for (const auto& [photo, rating] : opened.ratings)
        if (rating != 0) EXPECT_EQ(rating, work.ratings.at(photo)) << photo;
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
  struct Case {
    std::string name;
    std::function<void(const fs::path&)> damage;
    // Whether the copy gives anything: an interior page holds no rows, and
    // the file's pages give every leaf it pointed at.
    bool fromTheCopy;
  };
  const std::vector<Case> cases{
      {"the root page of the photos", [](const fs::path& p) { overwriteRootPageOf(p, "projectItems"); }, false},
      {"a leaf of the photos", [](const fs::path& p) { overwritePage(p, firstLeafOf(p, "projectItems")); }, true},
      {"a leaf of the photos' files", [](const fs::path& p) { overwritePage(p, firstLeafOf(p, "importItems")); }, true},
      {"a leaf of the edits", [](const fs::path& p) { overwritePage(p, firstLeafOf(p, "projectEdits")); }, true},
  };
  for (const auto& [name, damage, fromTheCopy] : cases) {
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
    const std::string told = describeSetAsideDatabase(posted()[0]);
    if (!fromTheCopy) {
      if (posted()[0].fellBackOn) EXPECT_EQ(posted()[0].fellBackOn->rows, 0);
      EXPECT_EQ(told.find("brought back"), std::string::npos) << told;
      continue;
    }
    ASSERT_TRUE(posted()[0].fellBackOn);
    EXPECT_EQ(posted()[0].fellBackOn->copy, copies[0]);
    EXPECT_GT(posted()[0].fellBackOn->rows, 0);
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


// The rows of a table by rowid, every column.
using TableRows = std::map<std::int64_t, std::vector<DatabaseValue>>;

TableRows rowsOf(Connection& c, const std::string& table) {
  const auto columns = c.fetchAll<std::string>("SELECT name FROM pragma_table_info(?) ORDER BY cid", table);
  std::string list = "rowid";
  for (const auto& column : columns) list += ", \"" + column + "\"";
  TableRows rows;
  auto select = c.prepare("SELECT " + list + " FROM \"" + table + "\"");
  while (select.step()) {
    std::vector<DatabaseValue> values;
    for (std::size_t i = 0; i < columns.size(); ++i) values.push_back(select.columnValue(int(i) + 1));
    rows[select.columnInteger(0)] = std::move(values);
  }
  return rows;
}

// The tables that hold the photographer's work and what it refers to.
const std::vector<std::string> kWorkTables{"projects",      "imports",       "importFolders",      "importItems",
                                           "projectItems",  "projectImages", "projectEdits",       "projectLooks",
                                           "projectGroups", "projectGroupsItems"};

// Where the rows of a sound project file lie: each table's tree, and the
// pages each row is stored on (its leaf and its overflow chain).
struct Layout {
  std::map<std::string, std::uint32_t> roots;  // tables and indexes
  std::map<std::string, DatabasePages::Tree> trees;
  std::map<std::uint32_t, std::set<std::pair<std::string, std::int64_t>>> rowsOnPage;
  std::vector<std::uint32_t> schemaPages;
  std::map<std::string, std::vector<std::uint32_t>> overflowPages;
  std::uint32_t pageCount = 0;
};

Layout layoutOf(const fs::path& path) {
  const DatabasePages pages(path.string());
  Layout layout;
  layout.pageCount = pages.pageCount();
  for (const auto& entry : pages.schema()) layout.roots[entry.name] = entry.rootPage;
  auto c = Connection::open(path.string(), {.readonly = true});
  std::vector<TableShape> shapes;
  for (const auto& table : kWorkTables) {
    TableShape shape;
    shape.name = table;
    shape.rootPage = layout.roots.at(table);
    c->forEachRow("SELECT name, type, \"notnull\" FROM pragma_table_info(?) ORDER BY cid", [&](RowReader& row) {
      auto [name, type, notNull] = row.read<std::string, std::string, bool>();
      shape.columns.push_back({name, type, notNull});
    }, table);
    shapes.push_back(shape);
    layout.trees[table] = pages.tableTree(shape.rootPage);
  }
  for (const auto& [table, rows] : salvageRows(pages, shapes).rows)
    for (const PageRow& row : rows) {
      layout.rowsOnPage[row.page].insert({table, row.rowid});
      for (std::uint32_t page : row.overflowPages) {
        layout.rowsOnPage[page].insert({table, row.rowid});
        layout.overflowPages[table].push_back(page);
      }
    }
  // The schema's own pages: its tree and the overflow of its entries.
  const auto schemaTree = pages.tableTree(1);
  layout.schemaPages.push_back(1);
  for (std::uint32_t leaf : schemaTree.leaves) {
    if (leaf != 1) layout.schemaPages.push_back(leaf);
    for (const PageRow& row : pages.rowsOf(leaf))
      layout.schemaPages.insert(layout.schemaPages.end(), row.overflowPages.begin(), row.overflowPages.end());
  }
  return layout;
}

// A page of a table's tree that is neither its root nor a leaf.
std::optional<std::uint32_t> interiorBelowRoot(const fs::path& path, const Layout& layout, const std::string& table) {
  const DatabasePages pages(path.string());
  const auto& tree = layout.trees.at(table);
  const std::set<std::uint32_t> leaves(tree.leaves.begin(), tree.leaves.end());
  for (std::uint32_t page = 2; page <= pages.pageCount(); ++page) {
    if (page == layout.roots.at(table) || pages.kindOf(page) != PageKind::tableInterior) continue;
    const auto below = pages.tableTree(page);
    if (!below.leaves.empty() && leaves.count(below.leaves.front())) return page;
  }
  return std::nullopt;
}

// A project of `photos` photos, each rated, edited with a look and in a
// group (some of its files with metadata beyond a page), as it lies after
// its window closed: its rows and where they lie.
struct RatedProject {
  std::int64_t photos = 0;
  std::string sound;
  std::map<std::string, TableRows> rows;
  Layout layout;
};

class DamagedPages : public DamagedProjects {
 protected:
  RatedProject makeRatedProject(std::int64_t photos) {
    client.createProjectPackage({package(), std::nullopt});
    std::string uuid;
    client.withDirectProjectDatabase(reference(), [&](const Database& database) {
      prepareProjectDatabase(database);
      database.write([&](Connection& c) {
        seedProjectWithJPGFiles(c, photos);
        seedSampleLooks(c);
        c.execute("UPDATE projectItems SET rating = id % 6 - 1");
        // Some files carry long metadata (a maker's notes), beyond a page.
        c.execute("UPDATE importItems SET extractedMetadata = json_set(extractedMetadata, '$.imageMetadata.makerNotes', "
                  "printf('%.*c', 9000, 'n')) WHERE id % 100 = 0");
        c.execute("UPDATE projectEdits SET lookId = (SELECT id FROM (SELECT id, row_number() OVER (ORDER BY id) - 1 AS n "
                  "FROM projectLooks) WHERE n = projectEdits.id % 9)");
        c.execute("INSERT INTO projectGroups (id, projectId, name, position) VALUES (1, 1, 'Day 1', 0), (2, 1, 'Day 2', 1), "
                  "(3, 1, 'Best', 2)");
        c.execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) SELECT 1 + id % 3, id FROM projectItems");
      });
      uuid = database.read([](Connection& c) { return *c.fetchOne<std::string>("SELECT uuid FROM projects WHERE id = 1"); });
    });
    std::ofstream(package().sidecarURL().fileSystemPath()) << "{\n  \"uuid\" : \"" << uuid << "\"\n}\n";
    const fs::path path = databasePath();
    EXPECT_FALSE(fs::exists(path.string() + "-wal"));
    RatedProject project;
    project.photos = photos;
    project.sound = fileBytes(path);
    {
      auto c = Connection::open(path.string(), {.readonly = true});
      for (const auto& table : kWorkTables) project.rows[table] = rowsOf(*c, table);
    }
    EXPECT_EQ(project.rows["projectEdits"].size(), std::size_t(photos));
    project.layout = layoutOf(path);
    return project;
  }

  // Puts the sound file back with `page` overwritten, salvages it as the
  // project's opening does, and checks that every row stored on another
  // page is kept as it was, that every photo is shown with its rating and
  // its edit but those the page held, and that the notice tells it in
  // photos. With a recent copy of the sound file beside it, the rows the
  // page held are back too, as they were. Answers the notice's sentences.
  std::string salvageWithPageDamaged(const RatedProject& project, std::uint32_t page, bool withRecentCopy = false) {
    return salvageWithPagesDamaged(project, {page}, withRecentCopy);
  }
  // The same of several pages overwritten.
  std::string salvageWithPagesDamaged(const RatedProject& project, const std::vector<std::uint32_t>& pages,
                                      bool withRecentCopy = false) {
    const fs::path path = databasePath();
    notices.clear();
    for (const auto& entry : fs::directory_iterator(path.parent_path()))
      if (entry.path().filename().string().rfind("Project.sqlite", 0) == 0) fs::remove(entry.path());
    std::ofstream(path, std::ios::binary) << project.sound;
    if (withRecentCopy) std::ofstream(path.string() + kCopySuffix, std::ios::binary) << project.sound;
    for (std::uint32_t page : pages) overwritePage(path, page);

    withDependencies(
        [&](DependencyValues& values) {
          values.set<SetAsideDatabasesKey>(notices.board());
          values.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(kNow)));
        },
        [&] { replaceDamagedDatabaseFile(salvageableProjectFile(reference()), "a page overwritten"); });
    if (posted().size() != 1u || !posted()[0].carriedOver) {
      ADD_FAILURE() << "nothing told, or nothing carried over";
      return {};
    }
    const auto& before = project.rows;

    // Every row stored on another page, as it was.
    std::map<std::string, TableRows> after;
    {
      auto c = Connection::open(path.string(), {.readonly = true});
      for (const auto& table : kWorkTables) after[table] = rowsOf(*c, table);
      EXPECT_TRUE(c->fetchAll<std::string>("SELECT \"table\" FROM pragma_foreign_key_check").empty());
    }
    // What the page held and the salvage lost: nothing, with a copy.
    const auto onPage = [&](const std::string& table, std::int64_t rowid) {
      return !withRecentCopy && std::any_of(pages.begin(), pages.end(), [&](std::uint32_t page) {
        auto found = project.layout.rowsOnPage.find(page);
        return found != project.layout.rowsOnPage.end() && found->second.count({table, rowid});
      });
    };
    // A reference to a row the page held that the row's loss sets to NULL
    // is NULL (an edit's look), or as it was where a stand-in took the lost
    // row's place (a photo's primary image); every other value is as it
    // was.
    std::map<std::string, std::vector<std::pair<std::size_t, std::string>>> setToNull;
    {
      auto c = Connection::open(path.string(), {.readonly = true});
      for (const auto& table : kWorkTables)
        c->forEachRow(
            "SELECT i.cid, k.\"table\" FROM pragma_foreign_key_list(?1) k JOIN pragma_table_info(?1) i ON i.name = k.\"from\" "
            "WHERE k.on_delete = 'SET NULL'",
            [&](RowReader& row) {
              auto [column, referenced] = row.read<std::int64_t, std::string>();
              setToNull[table].emplace_back(std::size_t(column), referenced);
            },
            table);
    }
    for (const auto& table : kWorkTables) {
      std::size_t missing = 0;
      for (const auto& [rowid, values] : before.at(table)) {
        if (onPage(table, rowid)) continue;
        auto found = after[table].find(rowid);
        if (found == after[table].end()) {
          ++missing;
        } else if (table != "projects") {  // the opening's own columns of the project may change
          std::vector<DatabaseValue> expected = values;
          for (const auto& [column, referenced] : setToNull[table])
            if (expected[column].integer() && onPage(referenced, *expected[column].integer()) &&
                found->second[column].isNull())
              expected[column] = {};
          EXPECT_EQ(found->second, expected) << table << " row " << rowid;
        }
      }
      EXPECT_EQ(missing, 0u) << table << ": rows stored on other pages are missing";
    }

    // The stand-ins read as the application reads its rows; the folder put
    // back is where the import of its files found them.
    {
      auto c = Connection::open(path.string(), {.readonly = true});
      EXPECT_NO_THROW(Select<ImportBatch>::all().fetchAll(*c));
      EXPECT_NO_THROW(Select<ImportFolder>::all().fetchAll(*c));
      EXPECT_NO_THROW(Select<ImportItem>::all().fetchAll(*c));
      EXPECT_NO_THROW(Select<ProjectItem>::all().fetchAll(*c));
      EXPECT_NO_THROW(Select<ProjectImage>::all().fetchAll(*c));
    }
    EXPECT_EQ(after["importFolders"], before.at("importFolders"));
    EXPECT_EQ(after["imports"].size(), before.at("imports").size());

    // Every photo, with its rating and its edit but those the page held.
    const Work opened = open();
    for (const auto& [photo, values] : before.at("projectItems")) {
      if (!opened.ratings.count(photo)) {
        ADD_FAILURE() << "photo " << photo << " is not shown";
        continue;
      }
      if (!onPage("projectItems", photo)) {
        EXPECT_EQ(opened.ratings.at(photo), *values[3].integer()) << "photo " << photo;
      }
    }
    EXPECT_EQ(opened.ratings.size(), std::size_t(project.photos));
    std::map<std::string, std::size_t> lostOnPage;
    for (const auto& table : kWorkTables)
      for (const auto& [rowid, values] : before.at(table)) lostOnPage[table] += onPage(table, rowid);
    EXPECT_EQ(opened.edits, std::int64_t(project.photos - lostOnPage["projectEdits"]));

    // Told in the photographer's words, and where the kept file is.
    const std::string told = describeSetAsideDatabase(posted()[0]);
    EXPECT_NE(told.find(std::to_string(project.photos) + " photos"), std::string::npos) << told;
    EXPECT_NE(told.find(path.string() + kSuffix), std::string::npos) << told;
    EXPECT_EQ(told.find(" rows"), std::string::npos) << told;
    if (withRecentCopy) {
      if (std::any_of(pages.begin(), pages.end(), [&](std::uint32_t page) { return project.layout.rowsOnPage.count(page) > 0; }))
        EXPECT_NE(told.find("brought back from its recent copy of 2026-01-01 09:00 UTC"), std::string::npos) << told;
      EXPECT_EQ(told.find(" is lost"), std::string::npos) << told;
      EXPECT_EQ(told.find(" are lost"), std::string::npos) << told;
    }
    // The rows a lost leaf or overflow page held, counted as the photos
    // they belong to (what a lost interior page held is not known).
    const bool heldRows = std::any_of(pages.begin(), pages.end(), [&](std::uint32_t page) {
      return std::any_of(project.layout.trees.begin(), project.layout.trees.end(), [&](const auto& tree) {
        return std::find(tree.second.leaves.begin(), tree.second.leaves.end(), page) != tree.second.leaves.end();
      }) || project.layout.rowsOnPage.count(page) > 0;
    });
    // A file record put back at the place its index kept is read again
    // from its file; one whose place is lost too is lost.
    std::size_t placed = 0;
    {
      auto c = Connection::open(path.string(), {.readonly = true});
      c->forEachRow("SELECT id FROM importItems WHERE relativeUrl IS NOT NULL AND status = 'notStarted'", [&](RowReader& row) {
        auto [id] = row.read<std::int64_t>();
        placed += onPage("importItems", id);
      });
    }
    lostOnPage["file records"] = lostOnPage["importItems"] - placed;
    const auto inPhotos = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " photo" : " photos"); };
    const std::vector<std::pair<std::string, std::string>> counted{
        {"projectEdits", "the edit"}, {"projectItems", "the rating"}, {"file records", "the file record"}};
    for (const auto& [table, words] : counted) {
      if (!heldRows || lostOnPage[table] == 0) continue;
      const std::size_t n = lostOnPage[table];
      EXPECT_NE(told.find(words + (n == 1 ? " of 1 photo " : "s of " + std::to_string(n) + " photos ")), std::string::npos)
          << told;
    }
    if (placed > 0) {
      EXPECT_NE(told.find("The files of " + inPhotos(placed) + " are read again from their folders."), std::string::npos)
          << told;
    } else {
      EXPECT_EQ(told.find("read again"), std::string::npos) << told;
    }
    return told;
  }
};

struct PageDamage {
  std::string name;
  std::uint32_t page;
};

// The single pages of a project a damage may take: a leaf, the root and an
// interior page of each large table, an overflow page, an index's pages,
// the schema's pages, and the page of each row the others refer to (the
// import batch, the folder, the project).
std::vector<PageDamage> singlePageDamages(const fs::path& path, const Layout& layout) {
  using Case = PageDamage;
  std::vector<Case> cases;
  for (const char* table : {"importItems", "projectItems", "projectImages", "projectEdits"}) {
    const auto& leaves = layout.trees.at(table).leaves;
    EXPECT_GE(leaves.size(), 2u) << table << " lies on one page: the table is too small to show its tree";
    cases.push_back({std::string("the first leaf of ") + table, leaves.front()});
    cases.push_back({std::string("a middle leaf of ") + table, leaves[leaves.size() / 2]});
    cases.push_back({std::string("the root of ") + table, layout.roots.at(table)});
    if (auto interior = interiorBelowRoot(path, layout, table))
      cases.push_back({std::string("an interior page of ") + table, *interior});
  }
  EXPECT_TRUE(layout.overflowPages.count("importItems"));
  for (const char* table : {"importItems", "projectEdits", "projectLooks"})
    if (layout.overflowPages.count(table))
      cases.push_back({std::string("an overflow page of ") + table, layout.overflowPages.at(table).back()});
  cases.push_back({"the root of an index of the ratings", layout.roots.at("idx_projectItems_rating")});
  for (std::uint32_t page : layout.schemaPages) cases.push_back({"page " + std::to_string(page) + " of the schema", page});
  for (const char* table : {"imports", "importFolders", "projects"})
    cases.push_back({std::string("the page of the row of ") + table, layout.roots.at(table)});
  return cases;
}

// A project of a thousand photos (the photos' own table spans pages),
// damaged one page at a time (see singlePageDamages). After each, the
// salvage keeps every row stored on another page as it was, and every photo
// with its rating and its edit but those the damaged page held; the notice
// tells it in photos.
TEST_F(DamagedPages, OneDamagedPageCostsOnlyTheRowsStoredOnIt) {
  const RatedProject project = makeRatedProject(1000);
  const Layout& layout = project.layout;
  for (const PageDamage& k : singlePageDamages(databasePath(), layout)) {
    SCOPED_TRACE(k.name + " (page " + std::to_string(k.page) + ")");
    const std::string told = salvageWithPageDamaged(project, k.page);
    // Nothing of the photographer's on a leaf or overflow page of theirs:
    // all of it is kept, and said so.
    const bool rowsHeld = layout.rowsOnPage.count(k.page) > 0;
    const bool ownLeaf = k.name.find("leaf") != std::string::npos || k.name.find("overflow") != std::string::npos;
    if (ownLeaf && !rowsHeld) {
      EXPECT_NE(told.find("All that it held was kept: 1000 photos"), std::string::npos) << told;
    }
  }
}

// The same damages with a recent copy of the project beside it, taken
// before the damage: every row the damaged page held is back as it was too,
// every photo with its rating and edit, and the notice names the copy.
TEST_F(DamagedPages, WithARecentCopyTheDamagedPagesRowsAreBackToo) {
  const RatedProject project = makeRatedProject(1000);
  for (const PageDamage& k : singlePageDamages(databasePath(), project.layout)) {
    SCOPED_TRACE(k.name + " (page " + std::to_string(k.page) + ")");
    salvageWithPageDamaged(project, k.page, true);
    if (HasFatalFailure()) return;
  }
}

// A photo's file record lost with a leaf of its table is put back at the
// place the index of the files' places still holds, waiting to be read
// again as a file the import has just found; when the index's page is lost
// too, it waits without a place. Every photo is shown with its rating, and
// a record whose index entry lies on another page is not touched.
TEST_F(DamagedPages, AFileRecordLostWithItsLeafIsPutBackWhereItsIndexSaysItLies) {
  const RatedProject project = makeRatedProject(1000);
  const Layout& layout = project.layout;
  const auto& leaves = layout.trees.at("importItems").leaves;
  ASSERT_GE(leaves.size(), 3u);
  const std::uint32_t leaf = leaves[leaves.size() / 2];
  // The index's page that holds the most entries of the leaf's records.
  const DatabasePages sound = DatabasePages::fromBytes(project.sound);
  const auto entries = sound.indexEntries(kImportItemPlacesIndex);
  ASSERT_TRUE(entries.whole);
  std::set<std::int64_t> onLeaf;
  for (const auto& [page, rows] : layout.rowsOnPage)
    if (page == leaf)
      for (const auto& [table, rowid] : rows)
        if (table == "importItems") onLeaf.insert(rowid);
  ASSERT_FALSE(onLeaf.empty());
  std::map<std::uint32_t, std::size_t> held;
  std::map<std::int64_t, std::uint32_t> entryPage;
  for (const auto& entry : entries.entries) {
    entryPage[entry.rowid] = entry.page;
    if (onLeaf.count(entry.rowid)) ++held[entry.page];
  }
  const std::uint32_t indexPage =
      std::max_element(held.begin(), held.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
  ASSERT_NE(indexPage, leaf);
  ASSERT_EQ(layout.rowsOnPage.count(indexPage), 0u);

  struct Case {
    std::string name;
    std::vector<std::uint32_t> pages;
  };
  const std::vector<Case> cases{{"a leaf of the file records", {leaf}},
                                {"the index's page of their places", {indexPage}},
                                {"both", {leaf, indexPage}}};
  const auto& before = project.rows.at("importItems");
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    salvageWithPagesDamaged(project, k.pages);
    if (HasFatalFailure()) return;
    const bool leafLost = k.pages.front() == leaf;
    const bool indexLost = k.pages.back() == indexPage;
    auto c = Connection::open(databasePath().string(), {.readonly = true});
    const TableRows after = rowsOf(*c, "importItems");
    ASSERT_EQ(after.size(), before.size());
    const auto column = [&](const std::string& name) {
      return std::size_t(*c->fetchOne<std::int64_t>("SELECT cid FROM pragma_table_info('importItems') WHERE name = ?", name));
    };
    const std::size_t folder = column("importFolderId"), place = column("relativeUrl"), type = column("contentType"),
                      status = column("status");
    std::size_t waiting = 0, placeless = 0;
    for (const auto& [id, values] : before) {
      SCOPED_TRACE("record " + std::to_string(id));
      const auto& now = after.at(id);
      if (!leafLost || !onLeaf.count(id)) {
        EXPECT_EQ(now, values);
        continue;
      }
      if (indexLost && entryPage.at(id) == indexPage) {
        // Nothing tells where its file lies: it waits for its folder.
        EXPECT_TRUE(now[place].isNull());
        EXPECT_EQ(*now[status].text(), "processingFailed");
        ++placeless;
        continue;
      }
      EXPECT_EQ(now[folder], values[folder]);
      EXPECT_EQ(now[place], values[place]);
      EXPECT_EQ(now[type], values[type]);
      EXPECT_EQ(*now[status].text(), "notStarted");
      ++waiting;
    }
    if (leafLost) {
      EXPECT_EQ(waiting + placeless, onLeaf.size());
      EXPECT_EQ(placeless, indexLost ? held.at(indexPage) : 0u);
      if (!indexLost) EXPECT_EQ(waiting, onLeaf.size());
    }
  }
}

// Every page of a project of two hundred photos overwritten in turn, as a
// photographer would find it after a failing disk: each time, every photo
// is shown with its rating and its edit but those the page held, and every
// row stored on another page is kept.
TEST_F(DamagedPages, EveryPageOfASmallProjectOverwrittenInTurn) {
  const RatedProject project = makeRatedProject(200);
  for (std::uint32_t page = 1; page <= project.layout.pageCount; ++page) {
    SCOPED_TRACE("page " + std::to_string(page) + " of " + std::to_string(project.layout.pageCount));
    salvageWithPageDamaged(project, page);
    if (HasFatalFailure()) return;
  }
}

// A photo whose primary image was lost gets its own file back, or a stand-in
// file when none is sure; never a file that another photo has or whose
// reading failed (the import leaves such a file without an image). Each case
// shapes a project of six photos, each image made with its file, and loses
// one image row, as a damaged page of projectImages would.
TEST_F(DamagedProjects, APhotosLostImageIsNeverGivenAnotherPhotosFile) {
  struct Case {
    std::string name;
    std::vector<std::string> shape;  // run before the image is lost
    std::int64_t lostImage;
    std::optional<std::int64_t> file;  // none: a stand-in
  };
  const std::vector<Case> cases{
      {"its file is the one left without an image", {}, 3, 3},
      // Files 1-3 with images 1-3, file 4 failed, then image 4 with file 5
      // and image 5 with file 6: the lower neighbour's offset names the
      // failed file, the upper one's the lost image's own.
      {"a failed file lies just before its own",
       {"DELETE FROM projectEdits WHERE projectImageId = 6", "DELETE FROM projectImages WHERE id = 6",
        "DELETE FROM projectItems WHERE id = 6", "UPDATE projectImages SET importItemId = 6 WHERE id = 5",
        "UPDATE projectImages SET importItemId = 5 WHERE id = 4",
        "UPDATE importItems SET status = 'processingFailed' WHERE id = 4"},
       4,
       5},
      // The only file without an image failed: it is not the photo's.
      {"the only file left failed", {"UPDATE importItems SET status = 'processingFailed' WHERE id = 3"}, 3,
       std::nullopt},
  };
  for (const Case& test : cases) {
    SCOPED_TRACE(test.name);
    fs::remove_all(databasePath().parent_path());
    client.createProjectPackage({package(), std::nullopt});
    client.withDirectProjectDatabase(reference(), [&](const Database& database) {
      prepareProjectDatabase(database);
      database.write([&](Connection& c) {
        // As in a carry-over: the references are checked once it is done.
        c.execute("PRAGMA defer_foreign_keys = ON");
        seedProjectWithJPGFiles(c, 6);
        // The carry-over's fresh file has no triggers yet.
        for (const auto& trigger : c.fetchAll<std::string>("SELECT name FROM sqlite_master WHERE type = 'trigger'"))
          c.execute("DROP TRIGGER \"" + trigger + "\"");
        for (const auto& trigger : c.fetchAll<std::string>("SELECT name FROM sqlite_temp_master WHERE type = 'trigger'"))
          c.execute("DROP TRIGGER temp.\"" + trigger + "\"");
        for (const auto& sql : test.shape) c.execute(sql);
        const auto otherLinks = c.fetchAll<std::int64_t>(
            "SELECT importItemId FROM projectImages WHERE id != ? ORDER BY 1", test.lostImage);
        // Lost with its page: the image row alone, its photo and edit kept.
        // Its deletion takes the edit and the photo's reference with it: put back.
        const auto edit = c.fetchAll<std::int64_t>("SELECT id FROM projectEdits WHERE projectImageId = ?", test.lostImage);
        c.execute("CREATE TEMP TABLE keptEdits AS SELECT * FROM projectEdits WHERE projectImageId = ?", test.lostImage);
        c.execute("DELETE FROM projectImages WHERE id = ?", test.lostImage);
        c.execute("INSERT OR IGNORE INTO projectEdits SELECT * FROM temp.keptEdits");
        c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", test.lostImage, test.lostImage);
        c.execute("DROP TABLE temp.keptEdits");

        const ProjectStandIns standIns = restoreReferencedProjectRows(c);
        EXPECT_EQ(standIns.images, 1);
        const auto file =
            c.fetchOne<std::int64_t>("SELECT importItemId FROM projectImages WHERE id = ?", test.lostImage);
        ASSERT_TRUE(file);
        EXPECT_EQ(c.fetchOne<std::int64_t>("SELECT projectItemId FROM projectImages WHERE id = ?", test.lostImage),
                  test.lostImage);
        EXPECT_EQ(std::count(otherLinks.begin(), otherLinks.end(), *file), 0) << "another photo's file";
        if (test.file) {
          EXPECT_EQ(*file, *test.file);
          EXPECT_EQ(standIns.files, 0);
        } else {
          EXPECT_GT(*file, 6);
          EXPECT_EQ(standIns.files, 1);
          EXPECT_EQ(c.fetchOne<std::string>("SELECT status FROM importItems WHERE id = ?", *file), "processingFailed");
        }
        EXPECT_EQ(c.fetchAll<std::int64_t>("SELECT id FROM projectEdits WHERE projectImageId = ?", test.lostImage), edit);
      });
    });
  }
}

// What the notice says a salvage kept and lost, in photos, ratings, edits,
// groups and looks: counted where what is kept tells it, "may be lost"
// where a table's pages were not all read and nothing kept tells what it
// held, and "All that it held" only when nothing is lost.
TEST(SalvagedProjects, TheSentenceCountsWhatThePhotographerMade) {
  struct Case {
    std::string name;
    std::int64_t photos;
    std::vector<std::string> notWhole;
    ProjectStandIns standIns;
    std::function<void(Connection&)> change;
    std::string sentence;
  };
  const std::vector<Case> cases{
      {"nothing lost", 3, {}, {}, {},
       "All that it held was kept: 3 photos and their ratings, edits and groups, and the 9 looks."},
      {"one photo, nothing lost", 1, {}, {}, {},
       "All that it held was kept: 1 photo and its rating, edit and groups, and the 9 looks."},
      {"a photo put back", 3, {"projectItems"}, {.photos = 1}, {},
       "3 photos and their edits and groups were kept, and the 9 looks; the rating of 1 photo is lost."},
      {"an edit lost", 3, {"projectEdits"}, {}, [](Connection& c) { c.execute("DELETE FROM projectEdits WHERE id = 2"); },
       "3 photos and their ratings and groups were kept, and the 9 looks; the edit of 1 photo is lost."},
      {"the looks' root lost", 3, {"projectLooks"}, {}, {},
       "3 photos and their ratings, edits and groups were kept, and 9 looks; some of the looks may be lost."},
      {"files put back and a group's page lost", 3, {"importItems", "projectGroupsItems"}, {.files = 2}, {},
       "3 photos and their ratings and edits were kept, and the 9 looks; the file records of 2 photos are lost; some "
       "photos\u2019 places in their groups may be lost."},
      {"ratings and a group's name lost", 3, {"projectItems", "projectGroups"}, {.photos = 2, .groups = 1}, {},
       "3 photos and their edits were kept, and the 9 looks; the ratings of 2 photos and the name of 1 group are lost; "
       "some of the groups may be lost."},
      {"no photo read", 3, {"projectItems"}, {}, [](Connection& c) { c.execute("DELETE FROM projectItems"); },
       "None of its photos could be read; the 9 looks were kept."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Database database = Database::openSingle("", projectDatabaseConfiguration());
    projectDatabaseMigrator().migrate(database);
    const std::string sentence = database.write([&](Connection& connection) {
      seedProjectWithJPGFiles(connection, c.photos);
      seedSampleLooks(connection);
      if (c.change) c.change(connection);
      std::vector<CarriedTable> tables;
      for (const char* table : {"projects", "importItems", "projectItems", "projectImages", "projectEdits", "projectLooks",
                                "projectGroups", "projectGroupsItems"}) {
        const bool whole = std::find(c.notWhole.begin(), c.notWhole.end(), table) == c.notWhole.end();
        tables.push_back({table, 1, 1, whole});
      }
      return describeSalvagedProject(connection, tables, c.standIns);
    });
    EXPECT_EQ(sentence, c.sentence);
  }
}

}  // namespace
}  // namespace pelora
