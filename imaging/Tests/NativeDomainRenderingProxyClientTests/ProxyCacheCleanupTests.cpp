/*
 * Runs the proxy cache's cleanup and usage counting against real files in a temporary folder, then
 * again through the client built on that folder and through the live client. The fixture creates
 * files with chosen sizes and dates, and the tests compare results with the space the file system
 * reports for them. A cleanup is checked by its returned counts, by what is left on disk and, in
 * several tests, by captured log messages, so the capture has to exist before the cleanup runs.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "ApplicationDirectories/ApplicationDirectories.h"
#include "ByteCountFormatting/ByteCountFormatting.h"
#include "Dependencies/Dependencies.h"
#include "Logging/Logger.h"
#include "NativeDomainRenderingProxyClient/NativeDomainRenderingProxyClient.h"
#include "NativeDomainRenderingProxyClient/ProxyCacheCleanup.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

class ProxyCacheCleanupTest : public ::testing::Test {
 protected:
  fs::path proxies() const { return temporary_.path() / "Proxies"; }
  URL proxiesURL() const { return URL::fileURL(proxies().string(), true); }

  // A file of `blocks` × 4096 bytes of data, modified at `seconds`.
  fs::path add(const std::string& relative, int blocks, long seconds) {
    const auto path = proxies() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path) << std::string(static_cast<std::size_t>(blocks) * 4096, 'p');
    // The stream above is a temporary, closed at the end of its statement. The dates are set after
    // that because a later write would replace them with the current time.
    const timespec times[2] = {{seconds, 0}, {seconds, 0}};
    ::utimensat(AT_FDCWD, path.c_str(), times, 0);
    return path;
  }
  // Space taken on disk, not file length: `st_blocks` counts units of 512 bytes whatever the file
  // system's block size, so 8 blocks are 4096 bytes. Expected totals come from here because the
  // file system may allocate more or less than was written.
  std::int64_t allocated(const fs::path& path) const {
    struct stat info;
    ::stat(path.c_str(), &info);
    return static_cast<std::int64_t>(info.st_blocks) * 512;
  }

  testing::TemporaryDirectory temporary_;
};

TEST_F(ProxyCacheCleanupTest, ABudgetAboveTheTotalRemovesOnlyEmptyFolders) {
  const auto a = add("aa/bb/a.heic", 2, 1000);
  const auto b = add("cc/dd/b.heic", 1, 2000);
  fs::create_directories(proxies() / "ee" / "ff");
  // The budget passed below is exactly this total, which pins the boundary: a cache that just
  // fills its budget loses no file.
  const auto total = allocated(a) + allocated(b);
  LogCapture capture;
  EXPECT_EQ(ProxyCacheCleanup::cleanup(proxiesURL(), total), ProxyCacheCleanupResult{});
  EXPECT_TRUE(capture.messages("PhotoEditor", "ProxyCacheCleanup").empty());
  EXPECT_TRUE(fs::exists(a) && fs::exists(b));
  // `ee` held nothing but the empty `ff`, so removing a folder can empty its parent, which then
  // goes too.
  EXPECT_FALSE(fs::exists(proxies() / "ee"));
  const auto usage = ProxyCacheCleanup::usage(proxiesURL());
  EXPECT_EQ(usage.bytesUsed, total);
  EXPECT_EQ(usage.fileCount, 2);
  EXPECT_TRUE(usage.volumeCapacityBytes.has_value());
}

TEST_F(ProxyCacheCleanupTest, RemovesOldestFirstDownToTheBudget) {
  // Equal dates go in walk order (byte order of names).
  const auto newest = add("aa/aa/n.heic", 1, 3000);
  const auto tieFirst = add("bb/aa/t.heic", 1, 1000);
  const auto tieSecond = add("cc/aa/t.heic", 1, 1000);
  const auto middle = add("dd/aa/m.heic", 1, 2000);
  const auto each = allocated(newest);
  LogCapture capture;
  // Four files of equal size against a budget of two: the two dated 1000 go, which leaves 2 *
  // each, and the walk stops before the one dated 2000.
  const auto result = ProxyCacheCleanup::cleanup(proxiesURL(), 2 * each);
  EXPECT_EQ(result, (ProxyCacheCleanupResult{2, 2 * each}));
  EXPECT_FALSE(fs::exists(tieFirst));
  EXPECT_FALSE(fs::exists(tieSecond));
  EXPECT_TRUE(fs::exists(middle) && fs::exists(newest));
  EXPECT_FALSE(fs::exists(proxies() / "bb"));
  const auto messages = capture.messages("PhotoEditor", "ProxyCacheCleanup");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Proxy cache cleanup: removed 2 files, reclaimed " + formatByteCount(2 * each));
}

TEST_F(ProxyCacheCleanupTest, ABudgetOfZeroEmptiesTheFolderButKeepsIt) {
  add("aa/bb/a.heic", 1, 1000);
  add("aa/cc/b.heic", 1, 1000);
  const auto kept = add("dd/ee/c.heic", 1, 1000);
  std::ofstream(proxies() / "dd" / ".directory") << "view settings";
  const auto result = ProxyCacheCleanup::cleanup(proxiesURL(), 0);
  EXPECT_EQ(result.filesRemoved, 3);
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_TRUE(fs::exists(proxies()));
  EXPECT_FALSE(fs::exists(proxies() / "aa"));
  // A hidden file keeps its folder; hidden files are not proxies.
  EXPECT_TRUE(fs::exists(proxies() / "dd" / ".directory"));
  EXPECT_FALSE(fs::exists(proxies() / "dd" / "ee"));
  EXPECT_EQ(ProxyCacheCleanup::usage(proxiesURL()).fileCount, 0);
}

// Marks a folder immutable for its lifetime, so that not even root can
// remove the files in it; `active` is false where the file system or the
// process's privileges do not allow it.
class ImmutableFolder {
 public:
  explicit ImmutableFolder(const fs::path& path) : fd_(::open(path.c_str(), O_RDONLY | O_DIRECTORY)) {
    // On failure the descriptor may still be open; the destructor closes it whether or not the
    // flag was set.
    if (fd_ < 0 || ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) != 0) return;
    int immutable = flags_ | FS_IMMUTABLE_FL;
    active_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &immutable) == 0;
  }
  ~ImmutableFolder() {
    // Puts back the flags read at the start, through the descriptor, so it must come before the
    // close.
    if (active_) ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would restore the flags and close the same descriptor twice.
  ImmutableFolder(const ImmutableFolder&) = delete;
  ImmutableFolder& operator=(const ImmutableFolder&) = delete;
  bool active() const { return active_; }

 private:
  int fd_;
  int flags_ = 0;
  bool active_ = false;
};

TEST_F(ProxyCacheCleanupTest, AFileThatCannotBeRemovedIsNotCountedAndTheWalkGoesOn) {
  const auto stuck = add("aa/bb/old.heic", 1, 1000);
  const auto next = add("cc/dd/new.heic", 1, 2000);
  const auto each = allocated(next);
  // Made after the files, since an immutable folder takes no new entries. As a local it is
  // destroyed before the fixture's temporary folder, which could not be deleted while the flag is
  // set.
  const ImmutableFolder guard(stuck.parent_path());
  if (!guard.active()) GTEST_SKIP() << "cannot make a folder immutable here";
  LogCapture capture;
  // The oldest file stays, so the total is still above the budget and the
  // next file goes.
  EXPECT_EQ(ProxyCacheCleanup::cleanup(proxiesURL(), each), (ProxyCacheCleanupResult{1, each}));
  EXPECT_TRUE(fs::exists(stuck));
  EXPECT_FALSE(fs::exists(next));
  const auto messages = capture.messages("PhotoEditor", "ProxyCacheCleanup");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0], "Proxy cache cleanup: removed 1 files, reclaimed " + formatByteCount(each));
}

TEST_F(ProxyCacheCleanupTest, AMissingFolderHasNoFilesAndTheCapacityOfItsVolume) {
  const auto usage = ProxyCacheCleanup::usage(proxiesURL());
  EXPECT_EQ(usage.bytesUsed, 0);
  EXPECT_EQ(usage.fileCount, 0);
  const auto capacity = ProxyCacheCleanup::volumeCapacity(URL::fileURL(temporary_.path().string(), true));
  ASSERT_TRUE(capacity.has_value());
  EXPECT_EQ(usage.volumeCapacityBytes, capacity);
  // Neither `x/y` nor the folders above it up to the temporary one exist, yet the capacity is
  // still found.
  EXPECT_EQ(ProxyCacheCleanup::volumeCapacity(URL::fileURL((proxies() / "x" / "y").string(), true)), capacity);
  EXPECT_EQ(ProxyCacheCleanup::cleanup(proxiesURL(), 0), ProxyCacheCleanupResult{});
  // 10 GiB: 10 * 1024 * 1024 * 1024 bytes.
  EXPECT_EQ(ProxyCacheCleanupPolicy::defaultPolicy().sizeBudget, 10'737'418'240);
}

TEST_F(ProxyCacheCleanupTest, TheLiveSlotsWorkOnTheirFolder) {
  add("aa/bb/a.heic", 1, 1000);
  const auto client = NativeDomainRenderingProxyClient::live(proxiesURL());
  EXPECT_EQ(client.getCacheUsage().fileCount, 1);
  EXPECT_TRUE(client.getVolumeCapacity().has_value());
  EXPECT_EQ(client.cleanupProxies({0}).filesRemoved, 1);
}

TEST(ProxyClientLiveValue, KeepsItsFilesInTheCachesFolder) {
  const auto client = NativeDomainRenderingProxyClient::liveValue();
  const auto proxies = fs::path(dependency<ApplicationDirectories>().cachesDirectory().fileSystemPath()) / "Proxies";
  fs::create_directories(proxies / "aa" / "bb");
  std::ofstream(proxies / "aa" / "bb" / "x.heic") << "x";
  // Holds if no other proxy was in this folder beforehand; the zero budget below clears it again.
  EXPECT_EQ(client.getCacheUsage().fileCount, 1);
  EXPECT_EQ(client.cleanupProxies(ProxyCacheCleanupPolicy::defaultPolicy()).filesRemoved, 0);
  EXPECT_EQ(client.cleanupProxies({0}).filesRemoved, 1);
  EXPECT_TRUE(fs::exists(proxies));
}

}  // namespace
}  // namespace pelora
