// A -wal whose frames end at a damaged one, with saves after it, is found
// before SQLite's recovery drops those saves without a word: the database
// is set aside with its -wal, the notice says from where changes may be
// missing, and the fresh file holds what was saved before that point. A
// -wal that only ends where the last crash cut a save short is no damage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <functional>
#include <string>
#include <vector>

#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "DamagedDatabaseFiles/WriteAheadLog.h"
#include "DatabaseFileDamage/DatabaseFileDamage.h"
#include "Dependencies/Dependencies.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

constexpr double kNow = 1767261600;  // 2026-01-01 10:00:00 UTC
constexpr int kSaves = 6;

DatabaseMigrator migrator() {
  DatabaseMigrator migrator;
  migrator.registerMigration("Create notes", [](Connection& c) {
    c.execute(R"(CREATE TABLE "notes" ("id" INTEGER PRIMARY KEY, "body" BLOB NOT NULL) STRICT)");
  });
  return migrator;
}

ApplicationDatabaseFile fileAt(const fs::path& path) {
  ApplicationDatabaseFile file;
  file.path = path.string();
  file.contents = "the notes";
  file.migrator = migrator();
  file.now = [] { return Date::fromSecondsSince1970(kNow); };
  return file;
}

// A database whose saves, one note each, wait in its -wal, as a process
// that wrote them and has not closed it leaves them; and the frame each
// save's frames start at.
struct LoggedSaves {
  fs::path path;
  std::int64_t pageSize = 0;
  std::vector<std::int64_t> firstFrames;  // of each save, the first is 1
  std::int64_t frames = 0;

  std::int64_t frameOffset(std::int64_t frame) const { return 32 + (frame - 1) * (24 + pageSize); }
};

LoggedSaves writeSaves(const fs::path& folder) {
  const fs::path sound = folder / "written" / "Notes.sqlite";
  fs::create_directories(sound.parent_path());
  {
    Database database = Database::openPool(sound.string());
    migrator().migrate(database);
  }
  LoggedSaves saves{folder / "Notes.sqlite"};
  auto writer = Connection::open(sound.string());
  writer->fetchOne<std::string>("PRAGMA journal_mode = WAL");
  writer->fetchOne<std::int64_t>("PRAGMA wal_autocheckpoint = 0");
  saves.pageSize = *writer->fetchOne<std::int64_t>("PRAGMA page_size");
  const auto framesNow = [&] {
    return (std::int64_t(fs::file_size(sound.string() + "-wal")) - 32) / (24 + saves.pageSize);
  };
  for (int i = 1; i <= kSaves; ++i) {
    saves.firstFrames.push_back(fs::exists(sound.string() + "-wal") ? framesNow() + 1 : 1);
    writer->execute(R"(INSERT INTO "notes" VALUES (?, zeroblob(6000)))", i);
  }
  saves.frames = framesNow();
  // Copied while the writer holds them, which would move the log into the
  // file as it closed.
  for (const char* side : {"", "-wal", "-shm"}) fs::copy_file(sound.string() + side, saves.path.string() + side);
  return saves;
}

std::int64_t notes(const Database& database) {
  return database.read([](Connection& c) { return *c.fetchOne<std::int64_t>(R"(SELECT count(*) FROM "notes")"); });
}

struct Case {
  std::string name;
  std::function<void(const LoggedSaves&)> damage;
  // The saves the fresh (or sound) file holds.
  std::int64_t kept;
  // Whether the file is set aside, and the frame the notice names.
  bool setAside;
  std::int64_t frame = 0;
};

TEST(WriteAheadLog, FramesThatEndAtADamagedOneAreKeptAsideWithTheFileAndTheNoticeSaysFromWhere) {
  const std::vector<Case> cases{
      {"sound", [](const LoggedSaves&) {}, kSaves, false},
      // The third save's first page, as a failing sector leaves it.
      {"a page of the third save overwritten",
       [](const LoggedSaves& s) {
         testing::overwriteBytes(s.path.string() + "-wal", s.frameOffset(s.firstFrames[2]) + 24 + 100,
                                 testing::noise(200));
       },
       2, true, 3},
      // A frame of another generation's salts amid this one's.
      {"a salt of the second save's frame changed",
       [](const LoggedSaves& s) {
         testing::overwriteBytes(s.path.string() + "-wal", s.frameOffset(s.firstFrames[1]) + 8, "\x01\x02\x03\x04");
       },
       1, true, 2},
      {"the first frame overwritten",
       [](const LoggedSaves& s) {
         testing::overwriteBytes(s.path.string() + "-wal", s.frameOffset(1), testing::noise(24 + 64));
       },
       0, true, 1},
      // Where the last crash cut the last save short: nothing saved after.
      {"the last save's last frame cut short",
       [](const LoggedSaves& s) { fs::resize_file(s.path.string() + "-wal", std::uintmax_t(s.frameOffset(s.frames) + 100)); },
       kSaves - 1, false},
      {"the last save's last frame overwritten",
       [](const LoggedSaves& s) {
         testing::overwriteBytes(s.path.string() + "-wal", s.frameOffset(s.frames) + 24, testing::noise(64));
       },
       kSaves - 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TemporaryDirectory folder;
    const LoggedSaves saves = writeSaves(folder.path());
    c.damage(saves);
    const std::string logBytes = testing::fileBytes(saves.path.string() + "-wal");

    testing::CollectingSetAsideBoard notices;
    Database database = withDependencies([&](DependencyValues& values) { values.set<SetAsideDatabasesKey>(notices.board()); },
                                         [&] { return openApplicationDatabase(fileAt(saves.path)); });
    EXPECT_EQ(notes(database), c.kept);
    const auto posted = notices.posted();
    if (!c.setAside) {
      EXPECT_TRUE(posted.empty()) << posted[0].damage;
      continue;
    }
    ASSERT_EQ(posted.size(), 1u);
    const std::string says = "its -wal is damaged at frame " + std::to_string(saves.firstFrames[c.frame - 1]) + " of ";
    EXPECT_TRUE(posted[0].damage.starts_with(says)) << posted[0].damage;
    EXPECT_NE(posted[0].damage.find("may be missing"), std::string::npos) << posted[0].damage;
    if (c.kept > 0) {
      EXPECT_NE(posted[0].damage.find("after the first " + std::to_string(c.kept) + (c.kept == 1 ? " save" : " saves")),
                std::string::npos)
          << posted[0].damage;
    }
    // Kept aside with its database, byte for byte.
    EXPECT_EQ(posted[0].keptAs, saves.path.string() + ".damaged-20260101-100000");
    EXPECT_TRUE(testing::fileBytes(saves.path.string() + "-wal.damaged-20260101-100000") == logBytes) << "the kept -wal differs";
    ASSERT_TRUE(posted[0].carriedOver);
    EXPECT_FALSE(posted[0].carriedOver->complete);
    EXPECT_EQ(describeSetAsideDatabase(posted[0]).find("All that it held"), std::string::npos);
  }
}

TEST(WriteAheadLog, TheDamageCountsTheSavesBeforeAndAfterTheRefusedFrame) {
  testing::TemporaryDirectory folder;
  const LoggedSaves saves = writeSaves(folder.path());
  EXPECT_FALSE(findWriteAheadLogDamage(saves.path.string() + "-wal"));
  EXPECT_FALSE(findWriteAheadLogDamage((folder.path() / "missing-wal").string()));
  testing::overwriteBytes(saves.path.string() + "-wal", saves.frameOffset(saves.firstFrames[4]) + 24 + 8, "\xff");
  const auto damage = findWriteAheadLogDamage(saves.path.string() + "-wal");
  ASSERT_TRUE(damage);
  EXPECT_EQ(damage->frame, saves.firstFrames[4]);
  EXPECT_EQ(damage->frames, saves.frames);
  EXPECT_EQ(damage->committedBefore, 4);
  EXPECT_EQ(damage->committedAfter, kSaves - 4);
  // A header that fails its checksum drops every frame.
  testing::overwriteBytes(saves.path.string() + "-wal", 12, "\x7f");
  const auto header = findWriteAheadLogDamage(saves.path.string() + "-wal");
  ASSERT_TRUE(header);
  EXPECT_TRUE(header->description().starts_with("its -wal\u2019s header is damaged")) << header->description();
}

// A -wal header of the page size `pageSize` whose checksum holds (magic
// 0x377f0682: its checksum words read little-endian), with salts 1 and 2.
std::string walHeader(std::uint32_t pageSize) {
  std::string bytes(32, '\0');
  const auto put = [&](std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + std::size_t(i)] = char((value >> (24 - 8 * i)) & 0xff);
  };
  put(0, 0x377f0682);
  put(4, 3007000);
  put(8, pageSize);
  put(16, 1);
  put(20, 2);
  std::uint32_t s0 = 0, s1 = 0;
  for (std::size_t i = 0; i < 24; i += 8) {
    const auto word = [&](std::size_t at) {
      std::uint32_t value = 0;
      for (int b = 3; b >= 0; --b) value = (value << 8) | static_cast<unsigned char>(bytes[at + std::size_t(b)]);
      return value;
    };
    s0 += word(i) + s1;
    s1 += word(i + 4) + s0;
  }
  put(24, s0);
  put(28, s1);
  return bytes;
}

// Bytes no SQLite wrote, read within their bounds: a page size no database
// has (of a header whose checksum holds), frames cut short, a page number
// of 0, noise. None is read past its end or allocated as its header says.
TEST(WriteAheadLog, HostileBytesAreReadWithinTheirBounds) {
  struct Case {
    std::string name;
    std::string bytes;
    std::optional<std::int64_t> refusedFrame;  // none: no damage
  };
  std::string frameOfPageZero(24 + 512, '\0');
  frameOfPageZero[7] = 1;                      // a commit
  frameOfPageZero[11] = 1, frameOfPageZero[15] = 2;  // the header's salts
  const std::vector<Case> cases{
      {"nothing", "", std::nullopt},
      {"a part of a header", walHeader(4096).substr(0, 10), std::nullopt},
      {"a header alone", walHeader(4096), std::nullopt},
      {"a page size of 2^31 and a megabyte after it", walHeader(0x80000000u) + testing::noise(1 << 20), 1},
      {"a page size of 0 and noise", walHeader(0) + testing::noise(4096), 1},
      {"a page size of 513 and noise", walHeader(513) + testing::noise(4096), 1},
      {"a page size of 65536 and less than a frame", walHeader(65536) + testing::noise(60000), std::nullopt},
      {"a frame of page 0, committed, and nothing after it", walHeader(512) + frameOfPageZero, std::nullopt},
      {"noise", testing::noise(8192), 1},
  };
  testing::TemporaryDirectory folder;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path wal = folder.path() / "Notes.sqlite-wal";
    std::ofstream(wal, std::ios::binary | std::ios::trunc) << c.bytes;
    const auto damage = findWriteAheadLogDamage(wal.string());
    ASSERT_EQ(damage.has_value(), c.refusedFrame.has_value());
    if (damage) {
      EXPECT_EQ(damage->frame, *c.refusedFrame);
      EXPECT_FALSE(damage->description().empty());
    }
  }
}

}  // namespace
}  // namespace pelora
