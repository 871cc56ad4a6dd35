#include "Bookmarks/Bookmarks.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "FreedesktopTrash/Trash.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

class BookmarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(temporary_.path());
    dataHome_.emplace("XDG_DATA_HOME", (root_ / "data").string());
  }
  void TearDown() override { dataHome_.reset(); }

  fs::path folder(const fs::path& relative) {
    fs::create_directories(root_ / relative);
    return root_ / relative;
  }
  URL directoryURL(const fs::path& path) { return URL::fileURL(path.string(), true); }

  // Volumes as a test describes them; the environment never walks far.
  BookmarkEnvironment environment(std::vector<MountedVolume> volumes, std::size_t budget = 25000) {
    BookmarkEnvironment result;
    result.mountedVolumes = [volumes] { return volumes; };
    result.searchBudget = budget;
    return result;
  }
  std::uint64_t deviceOf(const fs::path& path) {
    struct stat info;
    ::stat(path.c_str(), &info);
    return static_cast<std::uint64_t>(info.st_dev);
  }

  pelora::testing::TemporaryDirectory temporary_;
  fs::path root_;
  std::optional<pelora::testing::ScopedEnvironmentVariable> dataHome_;
};

TEST_F(BookmarksTest, ResolvesAnUnmovedFolderAsItWas) {
  auto shoot = folder("Photos/Shoot");
  Data data = makeBookmarkData(directoryURL(shoot));
  auto resolved = resolveBookmarkData(data, BookmarkResolutionOptions::withSecurityScope);
  EXPECT_EQ(resolved.url, directoryURL(shoot));
  EXPECT_FALSE(resolved.isStale);
  // A file resolves as a file URL.
  std::ofstream(shoot / "a.jpg") << "x";
  auto file = URL::fileURL((shoot / "a.jpg").string(), false);
  EXPECT_EQ(resolveBookmarkData(makeBookmarkData(file), BookmarkResolutionOptions::none).url, file);
}

TEST_F(BookmarksTest, FollowsRenamesAndMoves) {
  struct Case {
    const char* made;
    const char* from;  // what is renamed
    const char* to;
    const char* expected;
  };
  const Case cases[] = {
      {"A/Shoot", "A/Shoot", "A/Renamed", "A/Renamed"},
      {"B/Shoot", "B/Shoot", "B/Other/Shoot", "B/Other/Shoot"},
      {"C/2024/Shoot", "C/2024", "C/2024 old", "C/2024 old/Shoot"},
      {"D/x/y/Shoot", "D/x/y/Shoot", "E/z/Shoot", "E/z/Shoot"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.made);
    auto made = folder(c.made);
    Data data = makeBookmarkData(directoryURL(made));
    fs::create_directories((root_ / c.to).parent_path());
    fs::rename(root_ / c.from, root_ / c.to);
    auto resolved = resolveBookmarkData(data, BookmarkResolutionOptions::withSecurityScope);
    EXPECT_EQ(resolved.url, directoryURL(root_ / c.expected));
    EXPECT_TRUE(resolved.isStale);
    // The refreshed data resolves without searching.
    auto again = resolveBookmarkData(makeBookmarkData(resolved.url), BookmarkResolutionOptions::none);
    EXPECT_FALSE(again.isStale);
  }
}

TEST_F(BookmarksTest, PrefersTheMovedItemOverANewOneAtItsPath) {
  auto shoot = folder("Photos/Shoot");
  Data data = makeBookmarkData(directoryURL(shoot));
  fs::rename(shoot, root_ / "Photos" / "Moved");
  fs::create_directory(shoot);
  EXPECT_EQ(resolveBookmarkData(data, BookmarkResolutionOptions::none).url, directoryURL(root_ / "Photos/Moved"));
  // Once the original is gone for good, the folder at the path stands in.
  fs::remove(root_ / "Photos" / "Moved");
  auto resolved = resolveBookmarkData(data, BookmarkResolutionOptions::none);
  EXPECT_EQ(resolved.url, directoryURL(shoot));
  EXPECT_TRUE(resolved.isStale);
}

TEST_F(BookmarksTest, FindsItemsMovedIntoTheTrash) {
  auto shoot = folder("Photos/Shoot");
  folder("data/Trash/files");
  Data data = makeBookmarkData(directoryURL(shoot));
  fs::rename(shoot, root_ / "data/Trash/files/Shoot");
  auto resolved = resolveBookmarkData(data, BookmarkResolutionOptions::none);
  EXPECT_EQ(resolved.url, directoryURL(root_ / "data/Trash/files/Shoot"));
  EXPECT_TRUE(isInTrash(resolved.url.fileSystemPath()));
}

TEST_F(BookmarksTest, MissingItemsFailAsNoSuchFile) {
  auto shoot = folder("Photos/Shoot");
  Data data = makeBookmarkData(directoryURL(shoot));
  fs::remove(shoot);
  try {
    resolveBookmarkData(data, BookmarkResolutionOptions::none);
    FAIL();
  } catch (const FileError& error) {
    EXPECT_EQ(error.code, FileError::Code::fileNoSuchFile);
    EXPECT_EQ(error.path, shoot.string());
  }
  // A file where the folder was is not the folder.
  std::ofstream(shoot) << "x";
  EXPECT_THROW(resolveBookmarkData(data, BookmarkResolutionOptions::none), FileError);
  try {
    makeBookmarkData(directoryURL(root_ / "missing"));
    FAIL();
  } catch (const FileError& error) {
    EXPECT_EQ(error.code, FileError::Code::fileNoSuchFile);
  }
}

TEST_F(BookmarksTest, TheSearchIsBounded) {
  auto shoot = folder("Deep/Shoot");
  for (int i = 0; i < 50; ++i) folder("Deep/filler" + std::to_string(i));
  Data data = makeBookmarkData(directoryURL(shoot));
  folder("Far/a/b");
  fs::rename(shoot, root_ / "Far/a/b/Shoot");
  EXPECT_THROW(resolveBookmarkData(data, BookmarkResolutionOptions::none, std::nullopt, environment({}, 20)),
               FileError);
  EXPECT_EQ(resolveBookmarkData(data, BookmarkResolutionOptions::none, std::nullopt, environment({})).url,
            directoryURL(root_ / "Far/a/b/Shoot"));
}

TEST_F(BookmarksTest, FindsTheItemOnItsVolumeMountedElsewhere) {
  auto shoot = folder("mnt1/DCIM/Shoot");
  std::uint64_t device = deviceOf(shoot);
  MountedVolume card{(root_ / "mnt1").string(), "/", "/dev/sdz1", "exfat", device, "1234-ABCD", "CARD"};
  Data data = makeBookmarkData(directoryURL(shoot), std::nullopt, environment({card}));
  fs::rename(root_ / "mnt1", root_ / "mnt2");

  struct Case {
    std::optional<std::string> uuid;
    std::optional<std::string> label;
    bool found;
  };
  const Case cases[] = {
      {"1234-ABCD", std::nullopt, true},
      {std::nullopt, "CARD", true},
      {"9999-0000", "CARD", false},  // another card with the same label
      {"9999-0000", "OTHER", false},
  };
  for (const auto& c : cases) {
    MountedVolume remounted{(root_ / "mnt2").string(), "/", "/dev/sdz1", "exfat", device, c.uuid, c.label};
    // No search budget: only the volume can find it.
    auto noSearch = environment({remounted}, 0);
    if (c.found) {
      auto resolved = resolveBookmarkData(data, BookmarkResolutionOptions::withoutMounting, std::nullopt, noSearch);
      EXPECT_EQ(resolved.url, directoryURL(root_ / "mnt2/DCIM/Shoot"));
      EXPECT_TRUE(resolved.isStale);
    } else {
      EXPECT_THROW(resolveBookmarkData(data, BookmarkResolutionOptions::none, std::nullopt, noSearch), FileError);
    }
  }
}

// Rewrites the recorded device of bookmark data (field 3 of the stored
// form), as if the item had lain on another device.
Data withRecordedDevice(Data data, std::uint64_t device) {
  std::size_t i = 5;
  while (i + 5 <= data.size()) {
    std::size_t length = data[i + 1] | data[i + 2] << 8 | data[i + 3] << 16 | data[i + 4] << 24;
    if (data[i] == 3)
      for (int k = 0; k < 8; ++k) data[i + 5 + k] = static_cast<std::uint8_t>(device >> (8 * k));
    i += 5 + length;
  }
  return data;
}

TEST_F(BookmarksTest, AFolderLeftWhereAVolumeWasIsNotTheVolume) {
  auto mountPoint = folder("media/CARD");
  auto dcim = folder("media/CARD/DCIM");
  std::uint64_t elsewhere = deviceOf(dcim) + 1;
  MountedVolume card{mountPoint.string(), "/", "/dev/sdz1", "vfat", deviceOf(dcim), "1234-ABCD", "CARD"};
  // Recorded on a card's device; the card is gone and its mount point holds
  // a plain folder of the same name.
  Data onCard = withRecordedDevice(makeBookmarkData(directoryURL(dcim), std::nullopt, environment({card})), elsewhere);
  EXPECT_THROW(resolveBookmarkData(onCard, BookmarkResolutionOptions::none, std::nullopt, environment({})), FileError);
  // Mounted again at its place, the card is taken.
  MountedVolume again = card;
  again.deviceId = elsewhere;
  auto resolved = resolveBookmarkData(onCard, BookmarkResolutionOptions::none, std::nullopt, environment({again}));
  EXPECT_EQ(resolved.url, directoryURL(dcim));
  EXPECT_TRUE(resolved.isStale);
  // Without any volume recorded there is nothing to tell them apart.
  Data unknownVolume = withRecordedDevice(makeBookmarkData(directoryURL(dcim), std::nullopt, environment({})), elsewhere);
  EXPECT_EQ(resolveBookmarkData(unknownVolume, BookmarkResolutionOptions::none, std::nullopt, environment({})).url,
            directoryURL(dcim));
}

TEST_F(BookmarksTest, RelativeBookmarksFollowTheirBase) {
  auto base = folder("Project");
  auto lut = base / "LUTs" / "film.cube";
  fs::create_directories(lut.parent_path());
  std::ofstream(lut) << "cube";
  Data data = makeBookmarkData(URL::fileURL(lut.string(), false), directoryURL(base));

  // Moved with its base: found through the base, identity intact.
  fs::rename(base, root_ / "Moved");
  auto moved = resolveBookmarkData(data, BookmarkResolutionOptions::none, directoryURL(root_ / "Moved"));
  EXPECT_EQ(moved.url.fileSystemPath(), (root_ / "Moved/LUTs/film.cube").string());

  // Copied with its base: the copy is another file, still taken through the base.
  fs::copy(root_ / "Moved", root_ / "Copy", fs::copy_options::recursive);
  auto copied = resolveBookmarkData(data, BookmarkResolutionOptions::none, directoryURL(root_ / "Copy"),
                                    environment({}, 0));
  EXPECT_EQ(copied.url.fileSystemPath(), (root_ / "Copy/LUTs/film.cube").string());
  EXPECT_TRUE(copied.isStale);
}

TEST_F(BookmarksTest, RejectsDataThatIsNotABookmark) {
  auto shoot = folder("Shoot");
  Data good = makeBookmarkData(directoryURL(shoot));
  Data truncated(good.begin(), good.end() - 3);
  Data otherVersion = good;
  otherVersion[4] = 99;
  for (const Data& bad : {Data(), Data(std::string_view("hello world")), truncated, otherVersion}) {
    try {
      resolveBookmarkData(bad, BookmarkResolutionOptions::none);
      ADD_FAILURE();
    } catch (const FileError& error) {
      EXPECT_EQ(error.code, FileError::Code::fileReadCorruptFile);
    }
  }
  // Fields of later versions are skipped.
  Data extended = good;
  for (std::uint8_t byte : {200, 3, 0, 0, 0, 1, 2, 3}) extended.push_back(byte);
  EXPECT_EQ(resolveBookmarkData(extended, BookmarkResolutionOptions::none).url, directoryURL(shoot));
}

}  // namespace
}  // namespace pelora
