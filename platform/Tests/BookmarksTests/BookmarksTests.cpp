/*
 * Checks that a bookmark made for a file or folder leads back to the same item after renames,
 * moves and volume changes, and that it otherwise fails with a fitting FileError code. A typical
 * case makes real items below a temporary root, records one with makeBookmarkData, changes the
 * tree, then compares what resolveBookmarkData returns. Volumes are described rather than mounted:
 * a BookmarkEnvironment supplies the mount list and search budget, while stat supplies real device
 * numbers. withRecordedField edits the recorded bytes to imitate other devices, inode numbers or
 * file systems.
 */
#include "Bookmarks/Bookmarks.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>

#include "FreedesktopTrash/Trash.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

class BookmarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Expected URLs are built from this root and compared whole, so symbolic links in the
    // temporary path are resolved first.
    root_ = fs::canonical(temporary_.path());
    // Places the user's trash at data/Trash below the root, which FindsItemsMovedIntoTheTrash
    // relies on. The variable is emplaced here because its value needs root_.
    dataHome_.emplace("XDG_DATA_HOME", (root_ / "data").string());
  }
  void TearDown() override { dataHome_.reset(); }

  // An absolute argument replaces root_ under the rules of the path operator, so callers may also
  // pass a full path that already lies below the root. Folders that exist are left as they are.
  fs::path folder(const fs::path& relative) {
    fs::create_directories(root_ / relative);
    return root_ / relative;
  }
  URL directoryURL(const fs::path& path) { return URL::fileURL(path.string(), true); }

  // Volumes as a test describes them; the environment never walks far.
  BookmarkEnvironment environment(std::vector<MountedVolume> volumes, std::size_t budget = 25000) {
    BookmarkEnvironment result;
    result.mountedVolumes = [volumes] { return volumes; };
    // Tests pass 0 to rule out finding an item by searching, so that a success must come from the
    // volume or the base.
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
  // Declared last and therefore destroyed first, and TearDown resets it even earlier: the variable
  // stops naming the folder before temporary_ goes.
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
  // The third row renames a parent: the bookmark is for C/2024/Shoot, C/2024 becomes "C/2024 old",
  // and the item must turn up at "C/2024 old/Shoot" though its own name never changed. The fourth
  // leaves its parent tree altogether, from D to E.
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
    // A rename does not create the folders above its target; B/Other and E/z do not exist until
    // this line.
    fs::create_directories((root_ / c.to).parent_path());
    // Renaming within one file system keeps the inode number, which is what lets the item be
    // recognised under another path.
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
  // The moved original still exists, so the new folder cannot share its inode number. The recorded
  // path and the recorded identity now point at two different folders, and identity has to win.
  fs::create_directory(shoot);
  EXPECT_EQ(resolveBookmarkData(data, BookmarkResolutionOptions::none).url, directoryURL(root_ / "Photos/Moved"));
  // Once the original is gone for good, the folder at the path stands in.
  fs::remove(root_ / "Photos" / "Moved");
  auto resolved = resolveBookmarkData(data, BookmarkResolutionOptions::none);
  EXPECT_EQ(resolved.url, directoryURL(shoot));
  // Stale although the path equals the recorded one, because the folder there is not the one
  // recorded.
  EXPECT_TRUE(resolved.isStale);
}

TEST_F(BookmarksTest, FindsItemsMovedIntoTheTrash) {
  auto shoot = folder("Photos/Shoot");
  folder("data/Trash/files");
  Data data = makeBookmarkData(directoryURL(shoot));
  // A plain rename, with no trash record written beside it; isInTrash must still recognise the
  // place.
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
    // The error names the path as it was recorded, without a trailing slash.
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
  // The old place has 50 fillers beside it, so a budget of 20 runs out before Far/a/b/Shoot is
  // reached. The default of 25000 suffices for the same tree below.
  EXPECT_THROW(resolveBookmarkData(data, BookmarkResolutionOptions::none, std::nullopt, environment({}, 20)),
               FileError);
  EXPECT_EQ(resolveBookmarkData(data, BookmarkResolutionOptions::none, std::nullopt, environment({})).url,
            directoryURL(root_ / "Far/a/b/Shoot"));
}

// Rewrites a number field of bookmark data (fields are a tag, a 4-byte
// length and the bytes), or drops the field when no value is given: as if
// the item had been recorded with another device (tag 3) or inode number
// (tag 4), or on a file system without birth times (tag 5).
Data withRecordedField(const Data& data, std::uint8_t tag, std::optional<std::uint64_t> value) {
  // The first five bytes come before any field and are copied unchanged; the last of them is the
  // one RejectsDataThatIsNotABookmark alters to get another version.
  Data out(data.begin(), data.begin() + 5);
  std::size_t i = 5;
  while (i + 5 <= data.size()) {
    // The length is little-endian: bytes 8, 0, 0, 0 give 8, so the field takes 5 + 8 = 13 bytes
    // and a field at 5 is followed by one at 18.
    std::size_t length = data[i + 1] | data[i + 2] << 8 | data[i + 3] << 16 | data[i + 4] << 24;
    Data field(data.begin() + i, data.begin() + i + 5 + length);
    // Advances before the tag is examined, so that the continue below drops a field without
    // looping on it.
    i += 5 + length;
    if (field[0] == tag) {
      if (!value) continue;
      // Writes the value low byte first over the eight bytes after tag and length, so the field
      // must be a 64-bit number: 258 becomes 2, 1, then six zeros. A tag that is absent is not
      // added.
      for (int k = 0; k < 8; ++k) field[5 + k] = static_cast<std::uint8_t>(*value >> (8 * k));
    }
    out.insert(out.end(), field.begin(), field.end());
  }
  return out;
}

// Turns the outcome into a comparable value: nullopt means that it resolved, otherwise the code of
// the FileError. Exceptions of other types pass through and fail the test.
std::optional<FileError::Code> resolutionError(const Data& data, const BookmarkEnvironment& environment) {
  try {
    resolveBookmarkData(data, BookmarkResolutionOptions::none, std::nullopt, environment);
    return std::nullopt;
  } catch (const FileError& error) {
    return error.code;
  }
}

TEST_F(BookmarksTest, FindsTheItemOnItsVolumeMountedElsewhere) {
  auto shoot = folder("mnt1/DCIM/Shoot");
  std::uint64_t device = deviceOf(shoot);
  fs::rename(root_ / "mnt1", root_ / "mnt2");
  // Expects the tree at mnt2 and leaves it there again, which is why it is first renamed to mnt2
  // above. In between it stands at mnt1 just long enough to be recorded on a volume with the given
  // UUID and the label CARD.
  auto madeOn = [&](std::optional<std::string> uuid) {
    fs::rename(root_ / "mnt2", root_ / "mnt1");
    MountedVolume card{(root_ / "mnt1").string(), "/", "/dev/sdz1", "exfat", device, uuid, "CARD"};
    Data data = makeBookmarkData(directoryURL(root_ / "mnt1/DCIM/Shoot"), std::nullopt, environment({card}));
    fs::rename(root_ / "mnt1", root_ / "mnt2");
    return data;
  };

  using Code = FileError::Code;
  struct Case {
    std::optional<std::string> recordedUUID;
    std::optional<std::string> uuid;  // of the volume mounted now, labelled `label`
    std::string label;
    std::optional<Code> error;
  };
  // A recorded UUID decides by itself: a changed label does no harm, and an equal label does not
  // help against another or an absent UUID. With no UUID on either side the label decides. In the
  // last row neither agrees, and since no UUID was recorded the error speaks of the item instead
  // of the volume.
  const Case cases[] = {
      {"1234-ABCD", "1234-ABCD", "CARD", std::nullopt},
      {"1234-ABCD", "1234-ABCD", "RENAMED", std::nullopt},
      {"1234-ABCD", "9999-0000", "CARD", Code::fileVolumeNotMounted},  // another card with the same label
      {"1234-ABCD", std::nullopt, "CARD", Code::fileVolumeNotMounted},  // a UUID that cannot be confirmed
      {std::nullopt, std::nullopt, "CARD", std::nullopt},                // without UUIDs the label tells
      {std::nullopt, "9999-0000", "OTHER", Code::fileNoSuchFile},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.recordedUUID.value_or("no UUID") + " on " + c.uuid.value_or("no UUID") + " " + c.label);
    Data data = madeOn(c.recordedUUID);
    MountedVolume remounted{(root_ / "mnt2").string(), "/", "/dev/sdz1", "exfat", device, c.uuid, c.label};
    // No search budget: only the volume can find it.
    auto noSearch = environment({remounted}, 0);
    EXPECT_EQ(resolutionError(data, noSearch), c.error);
    if (!c.error) {
      auto resolved = resolveBookmarkData(data, BookmarkResolutionOptions::withoutMounting, std::nullopt, noSearch);
      EXPECT_EQ(resolved.url, directoryURL(root_ / "mnt2/DCIM/Shoot"));
      EXPECT_TRUE(resolved.isStale);
    }
  }
}

TEST_F(BookmarksTest, ASwappedCardIsNeverTakenForTheRecordedOne) {
  auto mountPoint = folder("media/EOS_DIGITAL");
  auto shoot = folder("media/EOS_DIGITAL/DCIM/100CANON");
  std::ofstream(shoot / "IMG_0001.JPG") << "jpeg";
  MountedVolume cardA{mountPoint.string(), "/", "/dev/sdz1", "exfat", deviceOf(shoot), "AAAA-0001", "EOS_DIGITAL"};
  MountedVolume cardB = cardA;
  // The UUID is the sole difference; device number, label and mount point stay those of card A.
  cardB.uuid = "BBBB-0002";
  // Card B stands in the same reader, at the same place, with the same
  // layout; here it even shows the very same inodes.
  for (const URL& url : {directoryURL(shoot), URL::fileURL((shoot / "IMG_0001.JPG").string(), false)}) {
    for (bool birthTimes : {true, false}) {
      SCOPED_TRACE(url.fileSystemPath() + (birthTimes ? " with birth times" : " without birth times"));
      Data data = makeBookmarkData(url, std::nullopt, environment({cardA}));
      if (!birthTimes) data = withRecordedField(data, 5, std::nullopt);
      EXPECT_EQ(resolutionError(data, environment({cardB})), FileError::Code::fileVolumeNotMounted);
      // With no volume mounted the folder and its inodes are still there at the recorded path, yet
      // they must not be accepted in place of the card.
      EXPECT_EQ(resolutionError(data, environment({})), FileError::Code::fileVolumeNotMounted);
      auto back = resolveBookmarkData(data, BookmarkResolutionOptions::none, std::nullopt, environment({cardA}));
      EXPECT_EQ(back.url, url);
      EXPECT_FALSE(back.isStale);
    }
  }
}

TEST_F(BookmarksTest, AVolumeBackWithAnotherDeviceNumberIsSearchedFromWhereItIsMounted) {
  // The trash folder at the top of a volume carries the user's id, for example .Trash-1000/files
  // for user 1000.
  std::string trash = ".Trash-" + std::to_string(::getuid()) + "/files";
  struct Case {
    const char* from;  // moved on the volume after the bookmark was made
    std::string to;
    const char* expected;
  };
  // A null from means that nothing moved except the mount point. A null expected means that the
  // item is found at to, used where that path depends on the user id.
  const Case cases[] = {
      {nullptr, "", "DCIM/100/Shoot"},
      {"DCIM/100/Shoot", "DCIM/100/Renamed", "DCIM/100/Renamed"},
      {"DCIM/100/Shoot", "DCIM/101/Shoot", "DCIM/101/Shoot"},
      {"DCIM/100", "DCIM/Old", "DCIM/Old/Shoot"},
      {"DCIM/100/Shoot", trash + "/Shoot", nullptr},
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.to);
    fs::path card = root_ / ("case" + std::to_string(index++));
    auto shoot = folder(card / "mnt1/DCIM/100/Shoot");
    folder(card / "mnt1/DCIM/101");
    std::uint64_t device = deviceOf(shoot);
    MountedVolume before{(card / "mnt1").string(), "/", "/dev/sdz1", "ext4", device, "CAFE-0001", "CARD"};
    // The record names a device one higher than the real one, which the volume reports when it
    // comes back. The device number therefore cannot identify the volume, and the UUID has to.
    Data data = withRecordedField(makeBookmarkData(directoryURL(shoot), std::nullopt, environment({before})), 3,
                                  device + 1);
    fs::rename(card / "mnt1", card / "mnt2");
    if (c.from) {
      fs::create_directories((card / "mnt2" / c.to).parent_path());
      fs::rename(card / "mnt2" / c.from, card / "mnt2" / c.to);
    }
    MountedVolume after = before;
    after.mountPoint = (card / "mnt2").string();
    auto resolved = resolveBookmarkData(data, BookmarkResolutionOptions::none, std::nullopt, environment({after}));
    EXPECT_EQ(resolved.url, directoryURL(card / "mnt2" / (c.expected ? c.expected : c.to)));
    EXPECT_TRUE(resolved.isStale);
  }
}

TEST_F(BookmarksTest, WithoutBirthTimesAnItemFoundElsewhereKeepsItsNameOrItsSizeAndTime) {
  struct statx info;
  // A successful statx may still lack the birth time; the mask tells whether the file system
  // supplied it.
  bool hasBirthTimes = ::statx(AT_FDCWD, root_.c_str(), 0, STATX_BTIME, &info) == 0 && (info.stx_mask & STATX_BTIME);
  auto append = [](const fs::path& path) { std::ofstream(path, std::ios::app) << " edited"; };
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> change;  // of a folder holding a.jpg
    const char* found;                            // where a.jpg is found without birth times, if it is
    const char* foundByBirthTime;                 // and with them
  };
  // Without a birth time, an item at a new place must keep its name, or else its size and time.
  // Renaming alone keeps the 4 bytes and the modification time; moving and editing keeps the name;
  // renaming and editing grows the file to 11 bytes under a new name, so nothing is left to
  // confirm it. A birth time confirms all three.
  const Case cases[] = {
      {"renamed", [](const fs::path& f) { fs::rename(f / "a.jpg", f / "b.jpg"); }, "b.jpg", "b.jpg"},
      {"moved and edited",
       [&](const fs::path& f) {
         fs::create_directory(f / "sub");
         fs::rename(f / "a.jpg", f / "sub/a.jpg");
         append(f / "sub/a.jpg");
       },
       "sub/a.jpg", "sub/a.jpg"},
      {"renamed and edited",
       [&](const fs::path& f) {
         fs::rename(f / "a.jpg", f / "b.jpg");
         append(f / "b.jpg");
       },
       nullptr, "b.jpg"},
  };
  for (bool onCard : {false, true}) {
    for (bool birthTimes : {false, true}) {
      if (birthTimes && !hasBirthTimes) continue;
      for (const auto& c : cases) {
        std::string name = std::string(c.name) + (onCard ? " on a card" : "") + (birthTimes ? " with birth times" : "");
        SCOPED_TRACE(name);
        // Each combination gets a folder of its own, so an a.jpg or b.jpg left by an earlier one
        // cannot be found by mistake.
        auto shoot = folder("cases/" + name);
        std::ofstream(shoot / "a.jpg") << "jpeg";
        std::vector<MountedVolume> volumes;
        // The card is mounted at the folder itself, so the item lies directly at the top of its
        // volume.
        if (onCard) volumes.push_back({shoot.string(), "/", "/dev/sdz1", "ext4", deviceOf(shoot), "CAFE-0002", "C"});
        Data data = makeBookmarkData(URL::fileURL((shoot / "a.jpg").string(), false), std::nullopt,
                                     environment(volumes));
        if (!birthTimes) data = withRecordedField(data, 5, std::nullopt);
        c.change(shoot);
        const char* expected = birthTimes ? c.foundByBirthTime : c.found;
        if (expected) {
          auto resolved = resolveBookmarkData(data, BookmarkResolutionOptions::none, std::nullopt, environment(volumes));
          EXPECT_EQ(resolved.url.fileSystemPath(), (shoot / expected).string());
        } else {
          EXPECT_EQ(resolutionError(data, environment(volumes)), FileError::Code::fileNoSuchFile);
        }
      }
    }
  }

  // A deleted file's inode number given to a new file, of another name,
  // size and time.
  auto shoot = folder("reused");
  std::ofstream(shoot / "IMG_0001.JPG") << "jpeg";
  Data data = withRecordedField(
      makeBookmarkData(URL::fileURL((shoot / "IMG_0001.JPG").string(), false), std::nullopt, environment({})), 5,
      std::nullopt);
  fs::remove(shoot / "IMG_0001.JPG");
  std::ofstream(shoot / "IMG_0002.JPG") << "another photo";
  struct stat newFile;
  ASSERT_EQ(::stat((shoot / "IMG_0002.JPG").c_str(), &newFile), 0);
  // Points the record at the new file's inode number directly, so the check does not depend on the
  // file system really reusing it. Name and size differ (4 bytes against 13), so the match must be
  // refused.
  data = withRecordedField(data, 4, static_cast<std::uint64_t>(newFile.st_ino));
  EXPECT_EQ(resolutionError(data, environment({})), FileError::Code::fileNoSuchFile);
}

TEST_F(BookmarksTest, AFolderLeftWhereAVolumeWasIsNotTheVolume) {
  auto mountPoint = folder("media/CARD");
  auto dcim = folder("media/CARD/DCIM");
  std::uint64_t elsewhere = deviceOf(dcim) + 1;
  MountedVolume card{mountPoint.string(), "/", "/dev/sdz1", "vfat", deviceOf(dcim), "1234-ABCD", "CARD"};
  // Recorded on a card's device; the card is gone and its mount point holds
  // a plain folder of the same name.
  Data onCard = withRecordedField(makeBookmarkData(directoryURL(dcim), std::nullopt, environment({card})), 3, elsewhere);
  // Name, path and inode number all fit the plain folder, but the record says that the item lay on
  // a card, and no such volume is mounted.
  EXPECT_THROW(resolveBookmarkData(onCard, BookmarkResolutionOptions::none, std::nullopt, environment({})), FileError);
  // Mounted again at its place, the card is taken.
  MountedVolume again = card;
  // The mount list now reports the recorded device, while the folder itself still has its real
  // one; the result is accepted as stale.
  again.deviceId = elsewhere;
  auto resolved = resolveBookmarkData(onCard, BookmarkResolutionOptions::none, std::nullopt, environment({again}));
  EXPECT_EQ(resolved.url, directoryURL(dcim));
  EXPECT_TRUE(resolved.isStale);
  // Without any volume recorded there is nothing to tell them apart.
  Data unknownVolume = withRecordedField(makeBookmarkData(directoryURL(dcim), std::nullopt, environment({})), 3, elsewhere);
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
  // The original still exists under Moved, but the given base leads to the copy. The budget of 0
  // shows that no search is needed for it.
  auto copied = resolveBookmarkData(data, BookmarkResolutionOptions::none, directoryURL(root_ / "Copy"),
                                    environment({}, 0));
  EXPECT_EQ(copied.url.fileSystemPath(), (root_ / "Copy/LUTs/film.cube").string());
  EXPECT_TRUE(copied.isStale);
}

TEST_F(BookmarksTest, RejectsDataThatIsNotABookmark) {
  auto shoot = folder("Shoot");
  Data good = makeBookmarkData(directoryURL(shoot));
  // Cuts into the last field, whose stated length now runs past the end of the data.
  Data truncated(good.begin(), good.end() - 3);
  Data otherVersion = good;
  otherVersion[4] = 99;
  for (const Data& bad : {Data(), Data(std::string_view("hello world")), truncated, otherVersion}) {
    try {
      resolveBookmarkData(bad, BookmarkResolutionOptions::none);
      // Records the failure without leaving the test, so the remaining kinds of bad data are still
      // tried.
      ADD_FAILURE();
    } catch (const FileError& error) {
      EXPECT_EQ(error.code, FileError::Code::fileReadCorruptFile);
    }
  }
  // Fields of later versions are skipped.
  Data extended = good;
  // A whole field in the usual layout: tag 200, length 3, then three bytes. The reader has to use
  // the length to step over a tag it does not know.
  for (std::uint8_t byte : {200, 3, 0, 0, 0, 1, 2, 3}) extended.push_back(byte);
  EXPECT_EQ(resolveBookmarkData(extended, BookmarkResolutionOptions::none).url, directoryURL(shoot));
}

}  // namespace
}  // namespace pelora
