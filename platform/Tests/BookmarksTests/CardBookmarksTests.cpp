// Bookmarks on real, loop-mounted ext4 cards: swapped in one reader, moved
// to another reader, and reusing inode numbers without birth times.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "Bookmarks/Bookmarks.h"
#include "ScratchVolumes/CardImages.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using pelora::testing::CardImage;
using pelora::testing::LoopDevice;

// Works on ext4 images attached to loop devices, where a LoopDevice plays a card reader and a
// CardImage the card in it. Device numbers, inode numbers and birth times come from the kernel
// here; the UUIDs and labels are filled in by readers().
class CardBookmarksTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::canonical(temporary_.path());
    // Static, so the probe runs once per process and its answer serves every test of the fixture.
    // Skipping in SetUp keeps the test body from running where images cannot be mounted.
    static const std::optional<std::string> unavailable = [] {
      pelora::testing::TemporaryDirectory scratch;
      return pelora::testing::cardsUnavailable(scratch.path().string());
    }();
    if (unavailable) GTEST_SKIP() << "Loop-mounted cards unavailable: " << *unavailable;
  }

  fs::path folder(const fs::path& relative) {
    fs::create_directories(root_ / relative);
    return root_ / relative;
  }

  // The name becomes the image's file name and must differ between cards of one test. The label is
  // the same for all of them, so it cannot tell two cards apart.
  CardImage card(const std::string& name, const std::string& uuid, int inodeSize) {
    CardImage image{(root_ / (name + ".img")).string(), uuid, "EOS_DIGITAL"};
    pelora::testing::formatCard(image, inodeSize);
    return image;
  }

  // The system's volumes, with the UUIDs and labels that udev would publish
  // for the cards in these readers.
  BookmarkEnvironment readers(std::vector<const LoopDevice*> devices) {
    BookmarkEnvironment environment;
    // The list of pointers is copied, not the devices, so each LoopDevice must outlive the
    // environment. Mounts and cards are read anew at every call: after a swap the same environment
    // reports the new card's UUID. Volumes on other devices pass through unchanged.
    environment.mountedVolumes = [devices] {
      auto volumes = mountedVolumes();
      for (auto& volume : volumes)
        for (const LoopDevice* device : devices)
          if (volume.deviceId == device->deviceId()) {
            volume.uuid = device->card().uuid;
            volume.label = device->card().label;
          }
      return volumes;
    };
    return environment;
  }

  static URL directoryURL(const fs::path& path) { return URL::fileURL(path.string(), true); }
  static URL fileURL(const fs::path& path) { return URL::fileURL(path.string(), false); }
  static std::optional<FileError::Code> resolutionError(const Data& data, const BookmarkEnvironment& environment) {
    try {
      resolveBookmarkData(data, BookmarkResolutionOptions::withoutMounting, std::nullopt, environment);
      return std::nullopt;
    } catch (const FileError& error) {
      return error.code;
    }
  }
  static struct stat statOf(const fs::path& path) {
    struct stat info {};
    // A failed stat is reported with its path but does not stop the test; the caller then gets a
    // zeroed structure.
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
  }

  pelora::testing::TemporaryDirectory temporary_;
  fs::path root_;
};

TEST_F(CardBookmarksTest, ASwappedCardIsNotTheRecordedOne) {
  // Both sizes are run because 128-byte inodes have no room for a birth time, so a swapped card
  // must be recognised with and without that evidence.
  for (int inodeSize : {128, 256}) {
    SCOPED_TRACE(std::to_string(inodeSize) + "-byte inodes");
    fs::path base = folder("swap" + std::to_string(inodeSize));
    // Two cards of one camera: one label, one layout, other UUIDs.
    CardImage cardA = card("swap-a" + std::to_string(inodeSize), "aaaaaaaa-0000-4000-8000-00000000000a", inodeSize);
    CardImage cardB = card("swap-b" + std::to_string(inodeSize), "bbbbbbbb-0000-4000-8000-00000000000b", inodeSize);
    // Both fresh images get the same folders and file in the same order, so that ext4 hands out
    // the same inode numbers; the assertions after the swap confirm it. The writer's scope ends
    // with each pass, before the image goes into a reader.
    for (const CardImage* image : {&cardA, &cardB}) {
      LoopDevice writer(*image);
      writer.mount(folder(base / "writer").string());
      fs::create_directories(base / "writer/DCIM/100CANON");
      std::ofstream(base / "writer/DCIM/100CANON/IMG_0001.JPG") << "jpeg";
    }

    fs::path mountPoint = folder(base / "EOS_DIGITAL");
    fs::path shoot = mountPoint / "DCIM/100CANON";
    LoopDevice reader(cardA, true);
    reader.mount(mountPoint.string());
    // Built once and used again after each swap below, since it asks the reader for its current
    // card.
    auto environment = readers({&reader});
    const Data folderData = makeBookmarkData(directoryURL(shoot), std::nullopt, environment);
    const Data fileData = makeBookmarkData(fileURL(shoot / "IMG_0001.JPG"), std::nullopt, environment);
    struct stat onA = statOf(shoot);

    // The card is unmounted before it is exchanged, and the new one is mounted at the same mount
    // point on the same loop device, which keeps the device number equal.
    reader.unmount();
    reader.swap(cardB);
    reader.mount(mountPoint.string());
    struct stat onB = statOf(shoot);
    // Nothing but the UUID tells the cards apart.
    ASSERT_EQ(onA.st_dev, onB.st_dev);
    // If the numbers differed, the refusals below could come from the inode or the device and
    // would prove nothing about the UUID.
    ASSERT_EQ(onA.st_ino, onB.st_ino);
    EXPECT_EQ(resolutionError(folderData, environment), FileError::Code::fileVolumeNotMounted);
    EXPECT_EQ(resolutionError(fileData, environment), FileError::Code::fileVolumeNotMounted);

    // Card A in a second reader: found there, not on card B.
    LoopDevice secondReader(cardA, true);
    // Card B still occupies the recorded mount point with an identical layout, so the resolution
    // must pass over the recorded path and go by the UUID to the second reader.
    secondReader.mount(folder(base / "EOS_DIGITAL 1").string());
    auto both = readers({&reader, &secondReader});
    auto resolved = resolveBookmarkData(folderData, BookmarkResolutionOptions::none, std::nullopt, both);
    EXPECT_EQ(resolved.url, directoryURL(base / "EOS_DIGITAL 1/DCIM/100CANON"));
    EXPECT_TRUE(resolved.isStale);
    // Takes card A out of the second reader before it returns to the first, so that it is mounted
    // at one place again.
    secondReader.unmount();

    // Card A back in its reader.
    reader.unmount();
    reader.swap(cardA);
    reader.mount(mountPoint.string());
    resolved = resolveBookmarkData(fileData, BookmarkResolutionOptions::none, std::nullopt, environment);
    EXPECT_EQ(resolved.url, fileURL(shoot / "IMG_0001.JPG"));
    // Device number, UUID and path are all back to what was recorded, so the data needs no
    // refresh.
    EXPECT_FALSE(resolved.isStale);
  }
}

TEST_F(CardBookmarksTest, ACardInAnotherReaderIsSearchedFromItsNewMountPoint) {
  for (int inodeSize : {128, 256}) {
    SCOPED_TRACE(std::to_string(inodeSize) + "-byte inodes");
    fs::path base = folder("moved" + std::to_string(inodeSize));
    CardImage image = card("moved" + std::to_string(inodeSize), "cccccccc-0000-4000-8000-00000000000c", inodeSize);
    fs::path first = folder(base / "EOS_DIGITAL");
    LoopDevice firstReader(image);
    firstReader.mount(first.string());
    fs::create_directories(first / "DCIM/100CANON");
    fs::create_directories(first / "DCIM/101CANON");
    std::ofstream(first / "DCIM/101CANON/IMG_0101.JPG") << "jpeg";
    auto environment = readers({&firstReader});
    const Data folderData = makeBookmarkData(directoryURL(first / "DCIM/100CANON"), std::nullopt, environment);
    const Data fileData = makeBookmarkData(fileURL(first / "DCIM/101CANON/IMG_0101.JPG"), std::nullopt, environment);
    // Unmounts but keeps the object alive, so the loop device stays taken and the second reader
    // has to get another number, as asserted below.
    firstReader.unmount();

    // The first reader keeps its device number, so the card comes back
    // under another one, at another place, and is reorganised there.
    LoopDevice secondReader(image);
    ASSERT_NE(secondReader.deviceId(), firstReader.deviceId());
    fs::path second = folder(base / "EOS_DIGITAL 1");
    secondReader.mount(second.string());
    // Renames on the card keep inode numbers. The folder changes its name in place, while the file
    // keeps its name and moves into a folder that did not exist when it was recorded.
    fs::rename(second / "DCIM/100CANON", second / "DCIM/Wedding");
    fs::create_directories(second / "DCIM/102CANON");
    fs::rename(second / "DCIM/101CANON/IMG_0101.JPG", second / "DCIM/102CANON/IMG_0101.JPG");

    // The first reader is listed too, but with nothing mounted on its device it matches no volume;
    // the UUID leads to the second mount point.
    environment = readers({&firstReader, &secondReader});
    auto folderFound = resolveBookmarkData(folderData, BookmarkResolutionOptions::none, std::nullopt, environment);
    EXPECT_EQ(folderFound.url, directoryURL(second / "DCIM/Wedding"));
    EXPECT_TRUE(folderFound.isStale);
    auto fileFound = resolveBookmarkData(fileData, BookmarkResolutionOptions::none, std::nullopt, environment);
    EXPECT_EQ(fileFound.url, fileURL(second / "DCIM/102CANON/IMG_0101.JPG"));
    EXPECT_TRUE(fileFound.isStale);
  }
}

TEST_F(CardBookmarksTest, ANewFileWithADeletedOnesInodeIsNotIt) {
  // 128-byte inodes leave no room for birth times.
  CardImage image = card("reuse", "dddddddd-0000-4000-8000-00000000000d", 128);
  fs::path mountPoint = folder("EOS_DIGITAL");
  fs::path shoot = mountPoint / "DCIM/100CANON";
  LoopDevice reader(image);
  reader.mount(mountPoint.string());
  auto environment = readers({&reader});
  fs::create_directories(shoot);
  std::ofstream(shoot / "IMG_0001.JPG") << "jpeg";
  const Data data = makeBookmarkData(fileURL(shoot / "IMG_0001.JPG"), std::nullopt, environment);
  ino_t inode = statOf(shoot / "IMG_0001.JPG").st_ino;

  fs::remove(shoot / "IMG_0001.JPG");
  std::ofstream(shoot / "IMG_0002.JPG") << "another photo";
  // The case depends on ext4 giving the freed inode number to the next file. If it did not, the
  // lookup would fail for the simpler reason that the inode is gone.
  ASSERT_EQ(statOf(shoot / "IMG_0002.JPG").st_ino, inode) << "ext4 did not reuse the inode number";
  // The inode number fits, but the name differs and the size went from 4 to 13 bytes, so the new
  // file must not pass for the deleted one.
  EXPECT_EQ(resolutionError(data, environment), FileError::Code::fileNoSuchFile);

  // A file that was only renamed is still found.
  const Data renamedData = makeBookmarkData(fileURL(shoot / "IMG_0002.JPG"), std::nullopt, environment);
  // The name changes while size and modification time stay, which is enough to recognise the file
  // without a birth time.
  fs::rename(shoot / "IMG_0002.JPG", shoot / "Ceremony.JPG");
  EXPECT_EQ(resolveBookmarkData(renamedData, BookmarkResolutionOptions::none, std::nullopt, environment).url,
            fileURL(shoot / "Ceremony.JPG"));
}

}  // namespace
}  // namespace pelora
