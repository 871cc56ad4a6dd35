// Arrival times, their probe and the folder watch records.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <unordered_set>

#include "Coding/CodingErrors.h"
#include "Coding/Hashing.h"
#include "Dependencies/BuiltinDependencies.h"
#include "ScratchVolumes/ScratchVolume.h"
#include "TestSupport/TestSupport.h"
#include "TransferWatching/ArrivalTimeProbe.h"
#include "TransferWatching/FolderScanRecords.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using FolderScanner::Scope;
using FolderScanner::Window;

const Date kT = Date::fromSecondsSince1970(1767261600);  // 2026-01-01 10:00:00 UTC

// Shifts by seconds on the volume or local clock alike; a negative number moves back.
Date plus(Date date, double seconds) { return Date(date.secondsSinceReferenceDate + seconds); }

// The iterator also returns names that start with a dot, so a hidden leftover of the probe would
// show up here.
std::vector<std::string> names(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& entry : fs::directory_iterator(folder)) out.push_back(entry.path().filename().string());
  return out;
}

// Equality and order deliberately disagree: with the same date and different offsets, two values
// are unequal yet neither is less. An ordered set would therefore treat them as one entry, and a
// hash set as two.
TEST(ArrivalTime, IsEqualByBothFieldsAndOrderedByDateAlone) {
  ArrivalTime a{kT, 0}, b{kT, 3600};
  EXPECT_NE(a, b);
  EXPECT_FALSE(a < b);
  EXPECT_FALSE(b < a);
  EXPECT_TRUE(a <= b && a >= b && b <= a && b >= a);
  // 0.0 and -0.0 compare equal, so they must hash alike or a hash set could hold the same time
  // twice.
  EXPECT_EQ(hashValue(ArrivalTime{kT, 0.0}), hashValue(ArrivalTime{kT, -0.0}));

  // Later on its own clock, earlier in local time: still after.
  ArrivalTime later{plus(kT, 10), 60};
  // In local time the other value is kT + 10 - 60 = kT - 50, before this one, yet the order
  // follows the unadjusted dates.
  ArrivalTime earlier{kT, 0};
  EXPECT_LT(later.localDate(), earlier.localDate());
  EXPECT_TRUE(earlier < later && later > earlier && !(later <= earlier));

  EXPECT_TRUE(ArrivalTime::distantPast() < earlier && earlier < ArrivalTime::distantFuture());
  EXPECT_EQ(ArrivalTime::distantPast().offsetFromLocal, 0);
}

TEST(ArrivalTime, ConvertsBetweenLocalAndVolumeClocks) {
  ArrivalTime made = ArrivalTime::fromLocalDate(kT, 7);
  EXPECT_EQ(made.localDate(), kT);
  // The offset is volume clock minus local clock, so going from local to volume time adds it and
  // localDate() takes it off again.
  EXPECT_EQ(made.date, plus(kT, 7));
  ArrivalTime bound = ArrivalTime{Date(0), 3}.bound(kT);
  // The 5 seconds are the offset of 3 plus 2 more; the offset itself is kept.
  EXPECT_EQ(bound, (ArrivalTime{plus(kT, 5), 3}));
}

TEST(ArrivalTime, CodesBothKeysAndRequiresThem) {
  ArrivalTime value{kT, -1.5};
  EXPECT_EQ(encodeJSON(value), R"({"date":"2026-01-01 10:00:00.000","offsetFromLocal":-1.5})");
  EXPECT_EQ(decodeJSON<ArrivalTime>(encodeJSON(value)), value);
  // A missing offset is an error and is not read as 0, which would pass for a measured value.
  EXPECT_THROW(decodeJSON<ArrivalTime>(R"({"date":"2026-01-01 10:00:00.000"})"), DecodingError);
}

TEST(ArrivalTime, OfAFileTakesTheReferencesOffset) {
  testing::TemporaryDirectory temporary;
  fs::path file = temporary.path() / "IMG.JPG";
  std::ofstream(file) << "x";
  URL url = URL::fileURL(file.string());
  auto plain = arrivalTimeForFile(url, std::nullopt);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->offsetFromLocal, 0);
  // Only the offset comes from the reference; its date plays no part in the file's own time.
  EXPECT_EQ(arrivalTimeForFile(url, ArrivalTime{kT, -1.5})->offsetFromLocal, -1.5);
  // Its arrival in the folder is its status-change time.
  struct statx info {};
  // The status-change time is set by the kernel when a file is created, renamed or written,
  // whereas a modification time can be carried over from the source by a copy.
  ASSERT_EQ(::statx(AT_FDCWD, file.c_str(), 0, STATX_CTIME, &info), 0);
  EXPECT_DOUBLE_EQ(plain->date.secondsSince1970(),
                   static_cast<double>(info.stx_ctime.tv_sec) + static_cast<double>(info.stx_ctime.tv_nsec) / 1e9);
  EXPECT_FALSE(arrivalTimeForFile(URL::fileURL((temporary.path() / "gone").string()), std::nullopt));
}

TEST(ArrivalTime, TheProbeMeasuresAWritableFolderAndLeavesNothing) {
  testing::TemporaryDirectory temporary;
  Date now = Date::now();
  auto probed = probeArrivalTime(URL::fileURL(temporary.path().string(), true), now);
  ASSERT_TRUE(probed);
  // The offset is measured against the caller's `now`, taken before the probe, so it also includes
  // the short time the probe needed.
  EXPECT_DOUBLE_EQ(probed->offsetFromLocal, probed->date.secondsSinceReferenceDate - now.secondsSinceReferenceDate);
  EXPECT_LT(std::abs(probed->offsetFromLocal), 60) << "the same machine's clock";
  EXPECT_TRUE(names(temporary.path()).empty());
  EXPECT_FALSE(probeArrivalTime(URL::fileURL((temporary.path() / "missing").string(), true), now));
}

TEST(ArrivalTime, TheProbeOfAReadOnlyFolderGivesNothingAndLeavesNothing) {
  std::optional<testing::ScratchVolume> volume;
  testing::TemporaryDirectory temporary;
  fs::path folder;
  // Permission bits do not stop root, so the two kinds of user need different folders that refuse
  // writing.
  if (::geteuid() == 0) {
    // Root writes into any folder; only a read-only file system refuses it.
    if (auto reason = testing::ScratchVolume::unavailable()) GTEST_SKIP() << "No scratch volume: " << *reason;
    volume.emplace(64 << 10);
    volume->remountReadOnly();
    folder = volume->path();
  } else {
    folder = temporary.path() / "locked";
    fs::create_directory(folder);
    // Read and execute stay on so that the folder can still be listed afterwards; only writing is
    // refused.
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
  }
  EXPECT_FALSE(probeArrivalTime(URL::fileURL(folder.string(), true), Date::now()));
  EXPECT_TRUE(names(folder).empty());
  // Only the locked folder gets its rights back. On the read-only volume this call would throw.
  if (!volume) fs::permissions(folder, fs::perms::owner_all);
}

TEST(FolderScanWindow, SinceStartsTwoSecondsAndTheLookbackBeforeItsReference) {
  Window window = Window::since(ArrivalTime{kT, 3}, 10, std::nullopt);
  // 10 seconds of lookback plus the fixed 2 put the bound 12 seconds before the reference, still
  // with the reference's offset of 3.
  EXPECT_EQ(window.arrivedAfter, (ArrivalTime{plus(kT, -12), 3}));
  EXPECT_FALSE(window.arrivedBefore);
  EXPECT_FALSE(window.isClosed() || window.isUnbounded());

  ArrivalTime upper{plus(kT, 60), 0};
  // Without a reference the window starts from the current date, taken from the injected generator
  // with offset 0. Pinning that generator makes the bound exact.
  Window unreferenced = withDependencies([](DependencyValues& v) { v.set<DateGenerator>(DateGenerator::constant(kT)); },
                                         [&] { return Window::since(std::nullopt, 10, upper); });
  EXPECT_EQ(unreferenced.arrivedAfter, (ArrivalTime{plus(kT, -12), 0}));
  EXPECT_EQ(unreferenced.arrivedBefore, upper);
  EXPECT_TRUE(unreferenced.isClosed());
}

TEST(FolderScanWindow, BoundsCompareByDateAndOffset) {
  EXPECT_TRUE(Window::unbounded().isUnbounded());
  EXPECT_EQ(&Window::unbounded(), &Window::unbounded());
  EXPECT_EQ((Window{ArrivalTime{kT, 0}, std::nullopt}), (Window{ArrivalTime{kT, 0}, std::nullopt}));
  // The offset counts for equality here, although ordering arrival times ignores it.
  EXPECT_NE((Window{ArrivalTime{kT, 0}, std::nullopt}), (Window{ArrivalTime{kT, 1}, std::nullopt}));
  EXPECT_NE((Window{std::nullopt, ArrivalTime{kT, 0}}), (Window{ArrivalTime{kT, 0}, std::nullopt}));
}

TEST(FolderScanRecords, ScopesAndErrorsCompareByKindAndFolder) {
  URL a = URL::fileURL("/w/a", true), b = URL::fileURL("/w/b", true);
  std::unordered_set<Scope, ValueHash> scopes{Scope::directory(a), Scope::directory(a), Scope::subtree(a),
                                              Scope::directory(b)};
  // The repeated directory scope collapses, while the directory and the subtree of the same folder
  // stay apart: three entries from four.
  EXPECT_EQ(scopes.size(), 3u);
  EXPECT_EQ(FolderScanError::unreadableFolder(a), FolderScanError::unreadableFolder(a));
  EXPECT_FALSE(FolderScanError::unreadableFolder(a) == FolderScanError::unreadableFolder(b));
}

}  // namespace
}  // namespace pelora
