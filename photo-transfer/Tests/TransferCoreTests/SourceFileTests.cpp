// Source roots, volumes, files and their identities.
#include <gtest/gtest.h>

#include <filesystem>
#include <unordered_set>

#include "TestSupport/TestSupport.h"
#include "TransferCore/SourceFile.h"

namespace pelora {
namespace {

RootURL root(const std::string& path) { return RootURL::fromFileSystemPath(path); }
// Dereferences the optional unchecked, so it takes only valid relative paths.
RelativeURL relative(const std::string& path) { return *RelativeURL::fromPath(path); }

// The camera ID and the size are fixed, so two files made here differ only by slot and path.
SourceFile cameraFile(std::optional<std::string> slot, const std::string& path) {
  return SourceFile{SourceRoot::camera({"cam-1", std::move(slot)}), relative(path), 10, std::nullopt};
}

TEST(SourceRoot, ComparesAndHashesByCaseThenValue) {
  SourceRoot all = SourceRoot::camera({"cam-1", std::nullopt});
  SourceRoot slotA = SourceRoot::camera({"cam-1", "A"});
  EXPECT_NE(all, slotA);
  EXPECT_NE(hashValue(all), hashValue(slotA));
  EXPECT_EQ(slotA, SourceRoot::camera({"cam-1", "A"}));
  EXPECT_NE(SourceRoot::folder(root("/media/u/A")), SourceRoot::folder(root("/media/u/B")));
  // Both hold the text cam-1; only the kind of root tells them apart.
  EXPECT_NE(SourceRoot::folder(root("/cam-1")), SourceRoot::camera({"cam-1", std::nullopt}));
  // The third element equals slotA and is dropped as a duplicate, which leaves two.
  std::unordered_set<SourceRoot> set{all, slotA, SourceRoot::camera({"cam-1", "A"})};
  EXPECT_EQ(set.size(), 2u);
}

TEST(SourceVolume, UsedCapacityNameAndCameraCard) {
  SourceVolume volume{URL::fileURL("/media/u/CARD", true), "CARD", true, true, true, 64'000'000'000, 60'000'000'000};
  EXPECT_EQ(volume.usedCapacity(), 4'000'000'000);
  // With one capacity unknown the used capacity is unknown too, not 0 or the full size: 64 - 60 =
  // 4 billion bytes needs both numbers.
  volume.availableCapacity.reset();
  EXPECT_EQ(volume.usedCapacity(), std::nullopt);
  EXPECT_EQ(SourceVolume::nameOfMountPoint(URL::fileURL("/media/u/EOS_DIGITAL", true)), "EOS_DIGITAL");
  // The file system root has no last path component to take a name from.
  EXPECT_EQ(SourceVolume::nameOfMountPoint(URL::fileURL("/", true)), std::nullopt);

  testing::TemporaryDirectory temporary;
  URL mountPoint = URL::fileURL(temporary.path().string(), true);
  // The same URL gives false and then true once DCIM exists, so the answer comes from the disk at
  // each call.
  EXPECT_FALSE(SourceVolume::holdsCameraFolder(mountPoint));
  std::filesystem::create_directory(temporary.path() / "DCIM");
  EXPECT_TRUE(SourceVolume::holdsCameraFolder(mountPoint));
}

TEST(SourceFile, ACameraFilesURLNamesCameraSlotAndDecodedPath) {
  SourceFile withSlot = cameraFile("A", "DCIM/1.JPG");
  URL url = withSlot.url();
  EXPECT_EQ(url.scheme(), "camera");
  EXPECT_EQ(url.host(), "cam-1");
  EXPECT_EQ(url.path(), "/A/DCIM/1.JPG");
  EXPECT_EQ(SourceFile::cameraLocation(url), (CameraLocation{"cam-1", "A", relative("DCIM/1.JPG")}));
  // The URL carries neither size nor date, so the caller has to supply both for the round trip to
  // give an equal file.
  EXPECT_EQ(SourceFile::fromURL(url, 10, std::nullopt), withSlot);
  EXPECT_FALSE(withSlot.fileURL());

  // A name with a space is escaped in the URL and decoded back.
  SourceFile spaced = cameraFile("SD 1", "DCIM/My Photo.JPG");
  EXPECT_EQ(spaced.url().absoluteString(), "camera://cam-1/SD%201/DCIM/My%20Photo.JPG");
  EXPECT_EQ(SourceFile::fromURL(spaced.url(), 10, std::nullopt), spaced);

  // Without a slot, the first folder reads back as the slot.
  SourceFile noSlot = cameraFile(std::nullopt, "DCIM/100/A.JPG");
  EXPECT_EQ(noSlot.url().path(), "/DCIM/100/A.JPG");
  // A file without a slot therefore does not survive the round trip: DCIM becomes the slot and the
  // path shrinks to 100/A.JPG.
  EXPECT_EQ(SourceFile::cameraLocation(noSlot.url()), (CameraLocation{"cam-1", "DCIM", relative("100/A.JPG")}));
}

TEST(SourceFile, OnlyCameraURLsOfTheExpectedShapeHaveALocation) {
  // In turn: a scheme in the wrong case, another scheme, no camera ID, no path, an empty path, and
  // a path that climbs out with dot segments.
  for (const char* text : {"Camera://cam-1/A/1.JPG", "file:///A/1.JPG", "camera:///A/1.JPG", "camera://cam-1",
                           "camera://cam-1/", "camera://cam-1/A/../../x"})
    EXPECT_FALSE(SourceFile::cameraLocation(*URL::fromString(text))) << text;
  // A slot on its own is still a location, with an empty path below it.
  EXPECT_EQ(SourceFile::cameraLocation(*URL::fromString("camera://cam-1/A")),
            (CameraLocation{"cam-1", "A", RelativeURL()}));
  EXPECT_FALSE(SourceFile::fromURL(*URL::fromString("https://example.com/a.jpg"), 1, std::nullopt));
  EXPECT_FALSE(SourceFile::fromURL(*URL::fromString("Camera://cam-1/A/1.JPG"), 1, std::nullopt));
}

TEST(SourceFile, AFolderFileRebuiltFromItsURLTakesItsOwnFolderAsRoot) {
  SourceFile scanned{SourceRoot::folder(root("/media/u/CARD")), relative("DCIM/100/A.JPG"), 5, Date(1000)};
  EXPECT_EQ(scanned.url().absoluteString(), "file:///media/u/CARD/DCIM/100/A.JPG");
  EXPECT_EQ(scanned.fileURL(), scanned.url());
  auto rebuilt = SourceFile::fromURL(scanned.url(), 5, Date(1000));
  ASSERT_TRUE(rebuilt);
  // Nothing in a file URL marks where the root ended and the relative path began, so the parent
  // folder is taken as the root and only the name is left as the path.
  EXPECT_EQ(rebuilt->root, SourceRoot::folder(root("/media/u/CARD/DCIM/100")));
  EXPECT_EQ(rebuilt->path, relative("A.JPG"));
  EXPECT_EQ(rebuilt->url(), scanned.url());
  // Equality compares root and path separately, so two files with the same URL can still differ.
  // Compare the URLs to learn whether both name the same place.
  EXPECT_NE(*rebuilt, scanned);
}

TEST(SourceFile, NameIdentityAndEquality) {
  SourceFile file{SourceRoot::folder(root("/c")), relative("DCIM/100/My Photo.JPG"), 7, std::nullopt};
  // The name stays percent-encoded, and the identity below uses it in that form. An identity built
  // from the decoded name would not match.
  EXPECT_EQ(file.fileName(), "My%20Photo.JPG");
  EXPECT_EQ((SourceFile{SourceRoot::folder(root("/c")), RelativeURL(), 0, std::nullopt}).fileName(), "");
  EXPECT_EQ(file.identity(), (FileIdentity{"My%20Photo.JPG", 7, std::nullopt}));
  SourceFile dated = file;
  dated.modificationDate = Date(0);
  // A missing date is not the same as the zero date, for equality and for the hash alike.
  EXPECT_NE(file, dated);
  EXPECT_NE(hashValue(file), hashValue(dated));
  EXPECT_EQ(cameraFile("A", "DCIM/1.CR3").kind(), FileKind::raw);
  // An unknown extension falls back to other.
  EXPECT_EQ(cameraFile("A", "DCIM/1.zzz").kind(), FileKind::other);
}

TEST(FileIdentity, CodesItsThreeKeysWithTheDateOnlyWhenPresent) {
  // An absent date leaves its key out instead of writing null.
  EXPECT_EQ(encodeJSON(FileIdentity{"A.JPG", 5, std::nullopt}), R"({"fileName":"A.JPG","byteCount":5})");
  FileIdentity dated{"A.JPG", 5, Date::fromSecondsSince1970(1700000000)};
  EXPECT_EQ(encodeJSON(dated), R"({"fileName":"A.JPG","byteCount":5,"modificationDate":"2023-11-14 22:13:20.000"})");
  EXPECT_EQ(decodeJSON<FileIdentity>(encodeJSON(dated)), dated);
  // Only the date may be missing; without byteCount decoding throws.
  EXPECT_THROW(decodeJSON<FileIdentity>(R"({"fileName":"A.JPG"})"), DecodingError);
}

}  // namespace
}  // namespace pelora
