/*
 * Checks when SettlingFiles hands over newly landed files: a file is returned once a settle pass
 * finds it unchanged since the last look. Each test writes real files in a temporary folder,
 * announces them through add and then calls settle. No clock or sleep is involved, because passes
 * are plain calls and modification times are stamped by hand. The tests also read the waiting and
 * settled collections to tell a pending file from a handled or forgotten one.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport/TestSupport.h"
#include "TransferWatching/SettlingFiles.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using FolderScanner::LandedFile;
using FolderScanner::SettledFile;

class SettlingFilesTest : public ::testing::Test {
 protected:
  URL url(const std::string& name) const { return URL::fileURL((temporary_.path() / name).string()); }
  // Writes `size` bytes and stamps the modification time `seconds`.
  void write(const std::string& name, std::size_t size, long seconds = 1000) const {
    std::ofstream(temporary_.path() / name, std::ios::binary | std::ios::trunc) << std::string(size, 'x');
    // The unnamed stream closes at the end of the statement above, so no later write can replace
    // the stamp set here.
    touch(name, seconds);
  }
  void touch(const std::string& name, long seconds) const {
    // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the
    // modification time in whole seconds.
    struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, 0}};
    ::utimensat(AT_FDCWD, (temporary_.path() / name).c_str(), times, 0);
  }
  LandedFile landed(const std::string& name) const { return {url(name), std::nullopt}; }
  std::vector<std::string> names(const std::vector<SettledFile>& files) const {
    std::vector<std::string> out;
    for (const auto& file : files) out.push_back(file.file.url.lastPathComponent());
    return out;
  }

  SettlingFiles settling;

 private:
  testing::TemporaryDirectory temporary_;
};

TEST_F(SettlingFilesTest, AnUnchangedFileSettlesAtTheFirstCheckOrTheSecondWhenItSkipsOne) {
  write("a.JPG", 3);
  write("b.JPG", 3);
  settling.add({landed("a.JPG")}, true, false);
  // The last argument makes b.JPG sit out one pass, so it comes back from the second although it
  // never changed.
  settling.add({landed("b.JPG")}, false, true);
  auto first = settling.settle();
  ASSERT_EQ(names(first), std::vector<std::string>{"a.JPG"});
  EXPECT_TRUE(first[0].isFromFolderScan);
  auto second = settling.settle();
  ASSERT_EQ(names(second), std::vector<std::string>{"b.JPG"});
  EXPECT_FALSE(second[0].isFromFolderScan);
  EXPECT_TRUE(settling.waiting.empty());
}

TEST_F(SettlingFilesTest, AGrowingFileWaitsUntilItStops) {
  write("a.CR3", 1);
  settling.add({landed("a.CR3")}, false, false);
  // The stamp stays at 1000 throughout, so sizes 2 to 5 alone must keep the file waiting. The pass
  // after the loop sees 5 bytes again and returns it.
  for (std::size_t size = 2; size < 6; ++size) {
    write("a.CR3", size);
    EXPECT_TRUE(settling.settle().empty()) << size;
  }
  EXPECT_EQ(names(settling.settle()), std::vector<std::string>{"a.CR3"});
}

TEST_F(SettlingFilesTest, AddingAWaitingFileAgainKeepsItsFootprintAndFlags) {
  write("a.JPG", 3);
  settling.add({landed("a.JPG")}, true, true);
  write("a.JPG", 4);
  settling.add({landed("a.JPG")}, false, false);
  const auto& waiting = settling.waiting.at(url("a.JPG"));
  // The size from the first add, 3, must survive the second. Taking the new size of 4 would hide
  // the growth from the next pass.
  EXPECT_EQ(waiting.footprint.size, 3);
  EXPECT_TRUE(waiting.isFromFolderScan);
  EXPECT_TRUE(waiting.skipsNextSettle);
}

TEST_F(SettlingFilesTest, AnEmptyFileSettlesUnreturnedUntilItLandsWithContent) {
  write("a.JPG", 0);
  settling.add({landed("a.JPG")}, false, false);
  EXPECT_TRUE(settling.settle().empty());
  EXPECT_TRUE(settling.waiting.empty());
  EXPECT_TRUE(settling.settled.contains(url("a.JPG")));
  write("a.JPG", 5);
  settling.add({landed("a.JPG")}, false, false);
  EXPECT_EQ(names(settling.settle()), std::vector<std::string>{"a.JPG"});
}

TEST_F(SettlingFilesTest, ASettledFileReturnsOnlyOnceItChanges) {
  write("a.JPG", 3);
  settling.add({landed("a.JPG")}, false, false);
  EXPECT_EQ(settling.settle().size(), 1u);
  settling.add({landed("a.JPG")}, false, false);
  EXPECT_TRUE(settling.waiting.empty());
  // The size stays 3 and only the time moves from 1000 to 2000, which must be enough to make the
  // file wait again.
  touch("a.JPG", 2000);
  settling.add({landed("a.JPG")}, false, false);
  EXPECT_FALSE(settling.settled.contains(url("a.JPG")));
  EXPECT_EQ(names(settling.settle()), std::vector<std::string>{"a.JPG"});
}

TEST_F(SettlingFilesTest, GoneAndUnreadableFilesAreForgotten) {
  write("a.JPG", 3);
  // never.JPG is not on disk, so add must leave it out and only a.JPG waits.
  settling.add({landed("a.JPG"), landed("never.JPG")}, false, false);
  EXPECT_EQ(settling.waiting.size(), 1u);
  fs::remove(url("a.JPG").fileSystemPath());
  EXPECT_TRUE(settling.settle().empty());
  EXPECT_TRUE(settling.waiting.empty());
  EXPECT_FALSE(settling.settled.contains(url("a.JPG")));
}

TEST_F(SettlingFilesTest, ASettlePassReturnsFilesInPathOrder) {
  for (const char* name : {"c.JPG", "a.JPG", "B.JPG", "b.JPG"}) write(name, 1);
  settling.add({landed("c.JPG"), landed("b.JPG")}, false, false);
  settling.add({landed("a.JPG"), landed("B.JPG")}, false, false);
  // Order is by byte value, not alphabet: 'B' (0x42) sorts before 'a' (0x61), whichever add call
  // brought the file.
  EXPECT_EQ(names(settling.settle()), (std::vector<std::string>{"B.JPG", "a.JPG", "b.JPG", "c.JPG"}));
}

}  // namespace
}  // namespace pelora
