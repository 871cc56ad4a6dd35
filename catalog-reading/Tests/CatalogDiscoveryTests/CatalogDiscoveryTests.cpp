/*
 * Checks the reading of Lightroom preference texts and the walk over home and volumes that finds
 * libraries, catalogs and RAW folders. Each walk test builds a small file tree in a temporary
 * folder, points a discovery at it and compares the URLs and counts that come back. File counts
 * are chosen around the limits in use, so one file more or less, or a folder wrongly included,
 * changes the result. Later tests cover the ways a walk can end early: an entry limit, a time
 * limit and a stop request. A separate helper builds a tree too deep for ordinary paths and takes
 * it down again.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <stop_token>
#include <string>
#include <vector>

#include "CatalogDiscovery/CatalogDiscovery.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Makes missing parent folders first, since opening a stream does not create them.
void touch(const fs::path& file) {
  fs::create_directories(file.parent_path());
  std::ofstream(file).put('x');
}

// `count` files named IMG_<n>.<extension> in `folder`.
void files(const fs::path& folder, int count, const std::string& extension = "CR2") {
  fs::create_directories(folder);
  // Numbering starts at 0 and the files stay empty; only name and extension matter to the count.
  for (int i = 0; i < count; ++i) std::ofstream(folder / ("IMG_" + std::to_string(i) + "." + extension));
}

struct Machine {
  testing::TemporaryDirectory temporary;
  fs::path home = temporary.path() / "home";
  // Lies beside home, not inside it, and is created only when a test asks for a volume. A walk of
  // home alone does not meet it.
  fs::path volumes = temporary.path() / "media";

  Machine() { fs::create_directories(home); }

  fs::path volume(const std::string& name) {
    fs::create_directories(volumes / name);
    return volumes / name;
  }

  CatalogDiscovery discovery(std::vector<fs::path> volumeRoots = {}) const {
    CatalogDiscovery discovery;
    discovery.homeDirectory = home.string();
    // Volumes are walked only if a test passes them; the default is home alone.
    for (const auto& root : volumeRoots) discovery.volumeRoots.push_back(root.string());
    return discovery;
  }
};

// Uses the same limits throughout: at least 100 files, at least a tenth of the best folder's
// count, and at most 5 folders.
std::vector<std::pair<std::string, int>> folders(const CatalogDiscovery& discovery) {
  std::vector<std::pair<std::string, int>> out;
  for (const auto& folder : discovery.rawFolders(100, 0.1, 5)) out.emplace_back(folder.url.absoluteString(), folder.count);
  return out;
}

// The flag marks a directory, which gives the URL the trailing slash that found folders have.
std::string directoryURL(const fs::path& path) { return URL::fileURL(path.string(), true).absoluteString(); }

std::vector<std::string> paths(const std::vector<URL>& urls) {
  std::vector<std::string> out;
  for (const auto& url : urls) out.push_back(url.fileSystemPath());
  return out;
}

// -- Lightroom Classic's preference texts ------------------------------------

TEST(RecentCatalogPaths, UnescapesQuotesThenBackslashes) {
  // In this raw string the backslashes are literally part of the text. An escaped quote does not
  // end the path, and the doubled backslash in the second one becomes a single one.
  const std::string text = R"(recentLibraries20 = { "/a/My \"Best\" Catalog.lrcat", "/b/back\\slash.lrcat", })";
  EXPECT_EQ(recentCatalogPaths(text),
            (std::vector<std::string>{"/a/My \"Best\" Catalog.lrcat", "/b/back\\slash.lrcat"}));
}

// In the first case the quote before "a" fails at the backslash and line break. The next quote,
// after "b", then pairs with the one before "c", giving a single space. What is left has one quote
// and no partner, so nothing more is found.
TEST(RecentCatalogPaths, AnUnclosedOrBrokenQuoteMatchesFromTheNextQuote) {
  // A backslash before a line break escapes nothing: the attempt at the
  // first quote fails and the search goes on at the next one.
  EXPECT_EQ(recentCatalogPaths("\"a\\\nb\" \"c\""), (std::vector<std::string>{" "}));
  EXPECT_EQ(recentCatalogPaths("no quotes"), (std::vector<std::string>{}));
  EXPECT_EQ(recentCatalogPaths("\"open"), (std::vector<std::string>{}));
}

TEST(VersionedCatalogPath, DropsOnlyUpgradedCatalogNames) {
  // A name counts as upgraded when it ends in "-v", digits and optional further groups of a dash
  // and digits, right before the extension. A plain "-2", a capital V, missing digits or a
  // dangling dash do not match, while an empty name before the suffix does.
  const std::vector<std::pair<std::string, bool>> cases = {
      {"/c/Lightroom Catalog-v13.lrcat", true},  {"/c/Lightroom Catalog-v13-3.lrcat", true},
      {"/c/Lightroom Catalog-v1-2-3.lrcat", true}, {"/c/Lightroom Catalog-2.lrcat", false},
      {"/c/Lightroom Catalog.lrcat", false},     {"/c/Lightroom Catalog-V13.lrcat", false},
      {"/c/Catalog-v.lrcat", false},             {"/c/Catalog-v13x.lrcat", false},
      {"/c/Catalog-v13-.lrcat", false},          {"/c/-v7.lrcat", true},
  };
  for (const auto& [path, versioned] : cases) EXPECT_EQ(isVersionedCatalogPath(path), versioned) << path;
}

TEST(CatalogCandidates, LibraryToLoadComesFirstAndRepeatsGo) {
  // The library to load stays although its name is an upgraded one, and its repeat in the recent
  // list is dropped.
  EXPECT_EQ(catalogCandidatePaths("/c/Lightroom Catalog-v13.lrcat",
                                  R"({"/c/Lightroom Catalog-v13.lrcat", "/c/Lightroom Catalog.lrcat"})"),
            (std::vector<std::string>{"/c/Lightroom Catalog-v13.lrcat", "/c/Lightroom Catalog.lrcat"}));
  // The third argument holds further paths. "B" is already listed and "C-v2" has an upgraded name,
  // so neither is added.
  EXPECT_EQ(catalogCandidatePaths("/c/A.lrcat", R"({"/c/A.lrcat", "/c/B.lrcat"})", {"/c/B.lrcat", "/c/C-v2.lrcat"}),
            (std::vector<std::string>{"/c/A.lrcat", "/c/B.lrcat"}));
}

TEST(LightroomCatalogs, PreferencesGiveExistingCatalogsUpToTheLimit) {
  Machine machine;
  const fs::path folder = machine.home / "Pictures" / "Lightroom";
  touch(folder / "Lightroom Catalog-v13.lrcat");
  touch(folder / "Lightroom Catalog.lrcat");
  auto discovery = machine.discovery();
  // Only catalogs in the walk follow the preferences; keep the walk away.
  discovery.homeDirectory = (machine.temporary.path() / "elsewhere").string();
  discovery.libraryToLoad = (folder / "Lightroom Catalog-v13.lrcat").string();
  // Repeats the library to load as its first entry, so the result also shows that paths from the
  // two preferences are merged.
  discovery.recentLibraries = "{\"" + (folder / "Lightroom Catalog-v13.lrcat").string() + "\", \"" +
                              (folder / "Lightroom Catalog.lrcat").string() + "\"}";
  EXPECT_EQ(paths(discovery.lightroomCatalogs(5)),
            (std::vector<std::string>{(folder / "Lightroom Catalog-v13.lrcat").string(),
                                      (folder / "Lightroom Catalog.lrcat").string()}));

  std::string recent;
  for (int i = 1; i <= 7; ++i) {
    touch(folder / ("C" + std::to_string(i) + ".lrcat"));
    recent += "\"" + (folder / ("C" + std::to_string(i) + ".lrcat")).string() + "\",";
  }
  // Without this the library to load would take the first of the five places and push out "C5".
  discovery.libraryToLoad.reset();
  discovery.recentLibraries = recent;
  auto five = paths(discovery.lightroomCatalogs(5));
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(fs::path(five.back()).filename(), "C5.lrcat");

  // With "C2" gone the five are C1, C3, C4, C5 and C6: a missing file uses up no place, so
  // existence is checked before the limit is applied.
  fs::remove(folder / "C2.lrcat");
  five = paths(discovery.lightroomCatalogs(5));
  ASSERT_EQ(five.size(), 5u);
  EXPECT_EQ(fs::path(five[1]).filename(), "C3.lrcat");
  EXPECT_EQ(fs::path(five.back()).filename(), "C6.lrcat");
  EXPECT_TRUE(discovery.lightroomCatalogs(0).empty());
}

// -- The walk ------------------------------------------------------------------

TEST(CatalogDiscoveryWalk, AnEmptyHomeFindsNothing) {
  Machine machine;
  const auto discovery = machine.discovery();
  EXPECT_FALSE(discovery.photosLibrary());
  EXPECT_TRUE(discovery.lightroomCatalogs(5).empty());
  EXPECT_TRUE(discovery.rawFolders(100, 0.1, 5).empty());
  // Finding nothing is still a complete walk; the flag speaks of an early stop, not of the result.
  EXPECT_TRUE(discovery.walk().isComplete);
}

TEST(CatalogDiscoveryWalk, ThePhotoLibraryIsFoundAtItsDefaultPlace) {
  Machine machine;
  // The folder is empty, so its presence at this place is enough.
  fs::create_directories(machine.home / "Pictures" / "Photos Library");
  auto library = machine.discovery().photosLibrary();
  ASSERT_TRUE(library);
  EXPECT_EQ(library->fileSystemPath(), (machine.home / "Pictures" / "Photos Library").string());
}

TEST(CatalogDiscoveryWalk, CountsForTheFolderTwoLevelsBelowHome) {
  Machine machine;
  files(machine.home / "Pictures" / "2023" / "Trip", 150);
  // One file below the minimum of 100, so this folder is left out. The text files next to it are
  // not RAW and do not help.
  files(machine.home / "Desktop" / "Shoot", 99, "nef");
  files(machine.home / "Desktop", 20, "txt");
  EXPECT_EQ(folders(machine.discovery()),
            (std::vector<std::pair<std::string, int>>{{directoryURL(machine.home / "Pictures" / "2023"), 150}}));
  const auto found = machine.discovery().rawFolders(100, 0.1, 5);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].url.lastPathComponent(), "2023");
}

TEST(CatalogDiscoveryWalk, AFolderOneLevelBelowHomeCountsOnlyItsOwnFiles) {
  Machine machine;
  files(machine.home / "Shoots", 120, "ARW");
  // These 130 files count for "A", two levels below home, and are not added to "Shoots", which
  // keeps its own 120 and not 250. The larger count is listed first.
  files(machine.home / "Shoots" / "A" / "B", 130, "ARW");
  EXPECT_EQ(folders(machine.discovery()),
            (std::vector<std::pair<std::string, int>>{{directoryURL(machine.home / "Shoots" / "A"), 130},
                                                      {directoryURL(machine.home / "Shoots"), 120}}));
}

// A tenth of 5000 is 500, so the two folders with exactly 500 stay and the one with 400 goes,
// although it is above the minimum of 100. Equal counts are ordered by path, not by creation,
// since "B" is made before "A".
TEST(CatalogDiscoveryWalk, TheThresholdIsATenthOfTheBestFolderAndTiesGoByPath) {
  Machine machine;
  files(machine.home / "Pictures" / "Best", 5000);
  files(machine.home / "Pictures" / "Small", 400);
  files(machine.home / "Pictures" / "B", 500);
  files(machine.home / "Pictures" / "A", 500);
  EXPECT_EQ(folders(machine.discovery()),
            (std::vector<std::pair<std::string, int>>{{directoryURL(machine.home / "Pictures" / "Best"), 5000},
                                                      {directoryURL(machine.home / "Pictures" / "A"), 500},
                                                      {directoryURL(machine.home / "Pictures" / "B"), 500}}));
  EXPECT_EQ(machine.discovery().rawFolders(100, 0.1, 1).size(), 1u);
}

TEST(CatalogDiscoveryWalk, SkipsHiddenLibraryPackageAndLooseFiles) {
  Machine machine;
  // Each place here gets 200 files, enough to be listed if the walk entered it: a hidden folder,
  // the photo library, two kinds of package and the Library folder.
  files(machine.home / ".cache" / "thumbs" / "x", 200);
  files(machine.home / "Pictures" / "Photos Library" / "Album", 200);
  files(machine.home / "Pictures" / "Catalog Previews.lrdata" / "x", 200);
  files(machine.home / "Pictures" / "Old.peloraproject" / "x", 200);
  files(machine.home / "Library" / "Caches" / "x", 200);
  // Files lying directly in home count for no folder, however many there are.
  files(machine.home, 200, "dng");
  files(machine.home / "Pictures" / "Shoot", 50);
  // The visible 50 and these 150 would make 200 together; as hidden files do not count, the folder
  // stays below 100.
  for (int i = 0; i < 150; ++i) touch(machine.home / "Pictures" / "Shoot" / (".hidden" + std::to_string(i) + ".CR2"));
  EXPECT_TRUE(folders(machine.discovery()).empty());
}

TEST(CatalogDiscoveryWalk, AVolumeCountsForItsTopLevelFolder) {
  Machine machine;
  const fs::path card = machine.volume("Card");
  // On a volume the folder at the top level takes the count of everything below it, so "DCIM" gets
  // the 300 files of its subfolder.
  files(card / "DCIM" / "100CANON", 300);
  // Unlike loose files in home, those at the top of a volume do count, for the volume itself.
  files(card, 120, "RAF");
  const auto found = machine.discovery({card}).rawFolders(100, 0.1, 5);
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].url.absoluteString(), directoryURL(card / "DCIM"));
  EXPECT_EQ(found[0].url.lastPathComponent(), "DCIM");
  EXPECT_TRUE(found[0].url.absoluteString().ends_with("/"));
  EXPECT_EQ(found[0].count, 300);
  EXPECT_EQ(found[1].url.absoluteString(), directoryURL(card));
}

// A chain of `depth` folders named `name` below `top`, each `every`-th one
// holding a RAW file. Paths below a few levels exceed PATH_MAX, so it is
// made and removed through descriptors; it goes with the value.
class DeepChain {
 public:
  // Goes down one level at a time, making and opening each folder relative to the descriptor of
  // its parent. The parent is closed right away, so the depth does not use up descriptors. If an
  // open fails the loop ends, and the check after it reports the failure.
  DeepChain(const fs::path& top, int depth, int every) : top_(top) {
    fs::create_directories(top);
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int level = 1; level <= depth && fd >= 0; ++level) {
      EXPECT_EQ(::mkdirat(fd, kName, 0700), 0);
      const int child = ::openat(fd, kName, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      fd = child;
      // The file is written inside the new folder, so level 25 holds the first one when every is
      // 25.
      if (level % every == 0) {
        const std::string file = "IMG_" + std::to_string(level) + ".CR2";
        const int written = ::openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        EXPECT_GE(written, 0);
        ::close(written);
        ++files_;
      }
    }
    EXPECT_GE(fd, 0);
    // Left open as the way back in, because the deepest folder cannot be opened by its full path.
    // The destructor closes it.
    bottom_ = fd;
  }
  // From the bottom up: each folder's files, then the folder, from its parent.
  ~DeepChain() {
    int fd = bottom_;
    while (fd >= 0) {
      // A folder can only be removed when it is empty, so its files go first; its subfolder went
      // in the previous round.
      removeFiles(fd);
      struct stat status {};
      ::fstat(fd, &status);
      // Opened before the current descriptor is closed, as the parent can be reached only from
      // here.
      const int up = ::openat(fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      ::close(fd);
      struct stat topStatus {};
      ::stat(top_.c_str(), &topStatus);
      // Inode and device together identify a folder. At the top the climb stops, which leaves that
      // folder itself to the temporary directory.
      const bool atTop = status.st_ino == topStatus.st_ino && status.st_dev == topStatus.st_dev;
      if (atTop || up < 0) {
        if (up >= 0) ::close(up);
        break;
      }
      // Every folder in the chain has the same name, so the parent's descriptor decides which one
      // is removed.
      EXPECT_EQ(::unlinkat(up, kName, AT_REMOVEDIR), 0);
      fd = up;
    }
  }
  int files() const { return files_; }

 private:
  static void removeFiles(int fd) {
    // The listing gets a descriptor of its own, since the directory stream takes it over and
    // closes it. The caller's stays open for the removals below.
    const int listing = ::openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = ::fdopendir(listing);
    if (!dir) return;
    // Names are collected first and deleted after the listing is closed, so the folder does not
    // change while it is being read.
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
      if (entry->d_type == DT_REG) names.emplace_back(entry->d_name);
    ::closedir(dir);
    for (const auto& name : names) ::unlinkat(fd, name.c_str(), 0);
  }

  // Five characters and a slash make six bytes of path for each level, the factor used in the test
  // below.
  static constexpr const char* kName = "chain";
  fs::path top_;
  int bottom_ = -1;
  int files_ = 0;
};

// However deep a tree goes, past the path length limit, it is walked whole.
TEST(CatalogDiscoveryWalk, AChainDeeperThanThePathLengthLimitIsWalkedWhole) {
  Machine machine;
  // Declared after the machine, so it is destroyed first and clears the deep tree before the
  // temporary folder is removed. A file at every 25th of 3000 levels makes 120.
  const DeepChain chain(machine.home / "Pictures" / "Deep", 3000, 25);
  ASSERT_EQ(chain.files(), 120);
  // Guards the point of the test: 18000 bytes of folder names must be more than one path can hold.
  ASSERT_GT(3000 * 6, PATH_MAX);
  const CatalogDiscovery discovery = machine.discovery();
  const CatalogDiscoveryWalk& walk = discovery.walk();
  EXPECT_TRUE(walk.isComplete);
  // The whole chain counts for the folder two levels below home, so this single key holds all 120
  // files.
  const std::string key = (machine.home / "Pictures" / "Deep").string();
  ASSERT_TRUE(walk.rawCounts.contains(key));
  EXPECT_EQ(walk.rawCounts.at(key), 120);
}

TEST(CatalogDiscoveryWalk, FollowsNoSymbolicLink) {
  Machine machine;
  // Lies outside home with 200 files, so following the folder link would bring it into the list.
  const fs::path outside = machine.temporary.path() / "outside" / "Shoot";
  files(outside, 200);
  fs::create_directories(machine.home / "Pictures");
  fs::create_directory_symlink(outside, machine.home / "Pictures" / "Linked");
  fs::create_symlink(outside / "IMG_1.CR2", machine.home / "Pictures" / "Linked.CR2");
  EXPECT_TRUE(folders(machine.discovery()).empty());
}

TEST(CatalogDiscoveryWalk, FindsCatalogFilesNewestFirstOutsideCatalogData) {
  Machine machine;
  const fs::path older = machine.home / "Documents" / "Older.lrcat";
  const fs::path newer = machine.home / "Pictures" / "Lightroom" / "Newer.lrcat";
  touch(older);
  touch(newer);
  // Lies inside a catalog's data package, which the walk does not enter. The file after it is left
  // out for its upgraded name.
  touch(machine.home / "Pictures" / "Lightroom" / "Newer Previews.lrdata" / "Inner.lrcat");
  touch(machine.home / "Pictures" / "Lightroom" / "Newer-v12.lrcat");
  // Sets the time a full day back, so the order does not depend on how finely the file system
  // records times.
  fs::last_write_time(older, fs::file_time_type::clock::now() - std::chrono::hours(24));
  EXPECT_EQ(paths(machine.discovery().lightroomCatalogs(5)), (std::vector<std::string>{newer.string(), older.string()}));
}

TEST(CatalogDiscoveryWalk, FindsTheFixtureCatalogCopiedIntoHome) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  const fs::path catalog = fixtures / "lrcat.rb" / "test_catalog_1.lrcat";
  if (!fs::exists(catalog)) GTEST_SKIP() << "lrcat.rb/test_catalog_1.lrcat is not among the shared fixtures";
  Machine machine;
  fs::create_directories(machine.home / "Pictures" / "Lightroom");
  fs::copy_file(catalog, machine.home / "Pictures" / "Lightroom" / "test_catalog_1.lrcat");
  EXPECT_EQ(paths(machine.discovery().lightroomCatalogs(5)),
            (std::vector<std::string>{(machine.home / "Pictures" / "Lightroom" / "test_catalog_1.lrcat").string()}));
}

TEST(CatalogDiscoveryWalk, StopsAtTheEntryLimitKeepingWhatItCounted) {
  Machine machine;
  files(machine.home / "Pictures" / "Shoot", 300);
  auto discovery = machine.discovery();
  // The tree has 302 entries, so the limit cuts the walk off inside "Shoot". What was counted up
  // to then is kept, and the walk is marked as incomplete.
  discovery.entryLimit = 250;
  const auto& walk = discovery.walk();
  EXPECT_FALSE(walk.isComplete);
  EXPECT_EQ(walk.entries, 250u);
  ASSERT_EQ(walk.rawCounts.size(), 1u);
  EXPECT_EQ(walk.rawCounts.begin()->second, 248);  // "Pictures" and "Shoot" were entries too
}

// A clock that moves a second each time it is read.
class TickingClock final : public Clock {
 public:
  // Time moves only when it is read, so the test below depends on the number of readings and not
  // on the speed of the machine. The counter is mutable because reading is const.
  Instant now() const override { return Instant(std::chrono::seconds(++ticks_)); }
  void sleepUntil(Instant) override {}

 private:
  mutable int ticks_ = 0;
};

TEST(CatalogDiscoveryWalk, StopsAtTheTimeLimitAndWhenCancelled) {
  Machine machine;
  files(machine.home / "Pictures" / "Shoot", 2000);
  auto timed = machine.discovery();
  timed.clock = std::make_shared<TickingClock>();
  timed.timeLimit = std::chrono::seconds(3);
  EXPECT_FALSE(timed.walk().isComplete);
  // The clock is consulted once per 256 entries, so the walk stops at a multiple of that: 768 of
  // the 2002 entries.
  EXPECT_EQ(timed.walk().entries, 3u * 256u);

  std::stop_source stop;
  // Requested before the walk begins, so not even one entry is visited. The walk counts as
  // incomplete and gives no folders.
  stop.request_stop();
  auto cancelled = machine.discovery();
  cancelled.stopToken = stop.get_token();
  EXPECT_FALSE(cancelled.walk().isComplete);
  EXPECT_EQ(cancelled.walk().entries, 0u);
  EXPECT_TRUE(cancelled.rawFolders(100, 0.1, 5).empty());
}

}  // namespace
}  // namespace pelora
