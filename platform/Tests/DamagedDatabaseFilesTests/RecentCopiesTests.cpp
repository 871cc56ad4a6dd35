// Recent copies of a database: taken whole and sound, at most once in their
// interval, the last few kept, none where the disk has no room for one, and
// one that is stopped leaves nothing behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "DamagedDatabaseFiles/RecentCopies.h"
#include "Database/Database.h"
#include "DatabaseFileDamage/DatabaseFileDamage.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

constexpr double kNow = 1767261600;  // 2026-01-01 10:00:00 UTC

Date at(double hoursLater) { return Date::fromSecondsSince1970(kNow + hoursLater * 3600); }

// A database of `rows` notes of 3,000 bytes.
fs::path writeNotes(const fs::path& folder, int rows) {
  const fs::path path = folder / "Notes.sqlite";
  Database database = Database::openPool(path.string());
  database.write([&](Connection& c) {
    c.execute("CREATE TABLE IF NOT EXISTS notes (id INTEGER PRIMARY KEY, body BLOB NOT NULL)");
    for (int i = 0; i < rows; ++i) c.execute("INSERT INTO notes (body) VALUES (zeroblob(3000))");
  });
  return path;
}

std::vector<std::string> names(const std::vector<std::string>& paths) {
  std::vector<std::string> result;
  for (const auto& path : paths) result.push_back(fs::path(path).filename().string());
  return result;
}

std::vector<std::string> folderNames(const fs::path& folder) {
  std::vector<std::string> result;
  for (const auto& entry : fs::directory_iterator(folder)) result.push_back(entry.path().filename().string());
  std::sort(result.begin(), result.end());
  return result;
}

RecentCopyOutcome copyAt(const fs::path& path, Date now, const RecentCopyPolicy& policy = {},
                         std::function<bool()> stop = {}) {
  auto connection = Connection::open(path.string());
  return keepRecentCopy(*connection, "main", path.string(), now, stop, policy);
}

TEST(RecentCopies, AreTakenAtMostOnceAnHourAndTheLastThreeKept) {
  testing::TemporaryDirectory folder;
  const fs::path path = writeNotes(folder.path(), 20);
  struct Step {
    double hours;
    RecentCopyOutcome outcome;
    std::vector<std::string> kept;
  };
  const std::vector<Step> steps{
      {0, RecentCopyOutcome::taken, {"Notes.sqlite.copy-20260101-100000"}},
      {0.5, RecentCopyOutcome::notDue, {"Notes.sqlite.copy-20260101-100000"}},
      {1, RecentCopyOutcome::taken, {"Notes.sqlite.copy-20260101-100000", "Notes.sqlite.copy-20260101-110000"}},
      {2.5, RecentCopyOutcome::taken,
       {"Notes.sqlite.copy-20260101-100000", "Notes.sqlite.copy-20260101-110000", "Notes.sqlite.copy-20260101-123000"}},
      {3.5, RecentCopyOutcome::taken,
       {"Notes.sqlite.copy-20260101-110000", "Notes.sqlite.copy-20260101-123000", "Notes.sqlite.copy-20260101-133000"}},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.hours);
    writeNotes(folder.path(), 1);  // a change since the last one
    EXPECT_EQ(copyAt(path, at(step.hours)), step.outcome);
    EXPECT_EQ(names(recentCopiesOf(path.string())), step.kept);
  }
  // The newest is whole and sound, with every row of its time.
  const auto latest = latestRecentCopy(path.string());
  ASSERT_TRUE(latest);
  EXPECT_EQ(recentCopyDate(*latest)->secondsSince1970(), at(3.5).secondsSince1970());
  auto copy = Connection::open(*latest);
  EXPECT_EQ(copy->fetchOne<std::string>("PRAGMA quick_check"), std::optional<std::string>("ok"));
  EXPECT_EQ(copy->fetchOne<std::int64_t>("SELECT count(*) FROM notes"), std::optional<std::int64_t>(25));
}

TEST(RecentCopies, OneStoppedOrWithoutRoomLeavesNothingAndAStoppedProcesssPartIsRemoved) {
  testing::TemporaryDirectory folder;
  const fs::path path = writeNotes(folder.path(), 200);
  const auto before = folderNames(folder.path());
  // Stopped after its first step, as a quit stops it.
  int steps = 0;
  RecentCopyPolicy small;
  small.pagesPerStep = 4;
  EXPECT_EQ(copyAt(path, at(0), small, [&] { return ++steps > 1; }), RecentCopyOutcome::stopped);
  EXPECT_EQ(steps, 2);
  EXPECT_EQ(folderNames(folder.path()), before);
  // No disk has room for a copy that may take none of it.
  RecentCopyPolicy noRoom;
  noRoom.shareOfFreeRoom = 0;
  EXPECT_EQ(copyAt(path, at(0), noRoom), RecentCopyOutcome::noRoom);
  EXPECT_EQ(folderNames(folder.path()), before);
  // What a process that ended mid-copy left goes with the next copy.
  std::ofstream(folder.path() / "Notes.sqlite.copy-20260101-090000.partial") << "half";
  EXPECT_EQ(copyAt(path, at(0)), RecentCopyOutcome::taken);
  EXPECT_FALSE(fs::exists(folder.path() / "Notes.sqlite.copy-20260101-090000.partial"));
  EXPECT_EQ(names(recentCopiesOf(path.string())), std::vector<std::string>{"Notes.sqlite.copy-20260101-100000"});
}

// A copy of a damaged database reads back damaged and is not kept: the
// last sound one stays the newest, and nothing of the attempt is left.
TEST(RecentCopies, ACopyOfADamagedDatabaseIsNotKept) {
  testing::TemporaryDirectory folder;
  const fs::path path = writeNotes(folder.path(), 200);
  EXPECT_EQ(copyAt(path, at(0)), RecentCopyOutcome::taken);
  EXPECT_EQ(copyAt(path, at(1)), RecentCopyOutcome::taken);
  const auto two = recentCopiesOf(path.string());
  ASSERT_EQ(two.size(), 2u);

  // A leaf of the notes overwritten: the copy holds the same noise.
  testing::overwritePage(path, 5);
  ASSERT_NE(Connection::open(path.string())->fetchOne<std::string>("PRAGMA quick_check"), std::optional<std::string>("ok"));
  EXPECT_EQ(copyAt(path, at(2)), RecentCopyOutcome::unsound);
  EXPECT_EQ(recentCopiesOf(path.string()), two);
  EXPECT_EQ(latestRecentCopy(path.string()), std::optional<std::string>(two.back()));
  for (const auto& name : folderNames(folder.path())) EXPECT_FALSE(name.ends_with(".partial")) << name;
}

}  // namespace
}  // namespace pelora
