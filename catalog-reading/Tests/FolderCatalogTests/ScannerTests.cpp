/*
 * Runs the scanner on real temporary folders and checks which entries it admits, how it reports
 * folders it cannot list, how files group into photos, and which reader serves images and
 * sidecars. The fixture builds the folder, its root URL and the scanner in that order, each from
 * the one before. Grouping is tested on file values made in memory.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "FolderCatalog/FolderScanner.h"
#include "FolderCatalogFixture/FolderCatalogFixture.h"
#include "FolderCatalogTestSupport.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Scanner = FolderCatalog::FolderScanner;

// Writes a single byte, which is no real image, so a scan that admits the file cannot be judging
// by its content.
void touch(const fs::path& path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "x";
}

// Gives the encoded URL text, not the plain path; the names used here read the same in both.
std::vector<std::string> paths(const std::vector<FolderCatalog::File>& files) {
  std::vector<std::string> out;
  for (const auto& f : files) out.push_back(f.relativeURL.rawValue());
  return out;
}

class FolderScanning : public ::testing::Test {
 protected:
  testing::TemporaryDirectory folder;
  RootURL root = RootURL::fromFileSystemPath(folder.path().string());
  Scanner scanner{root};
};

TEST_F(FolderScanning, AdmitsImagesAndSidecarsOnly) {
  touch(folder.path() / "a.jpg");
  touch(folder.path() / ".hidden.jpg");
  touch(folder.path() / "notes.txt");
  touch(folder.path() / "clip.mov");
  touch(folder.path() / "2024" / "IMG_0001.CR3");
  touch(folder.path() / "2024" / "IMG_0001.xmp");
  // A project is a folder on disk, but the scan does not enter it, so the image inside stays out.
  touch(folder.path() / "Shoot.peloraproject" / "inside.jpg");
  // The link leads to an admitted image and is still left out, so the same photo is not listed
  // twice.
  fs::create_symlink(folder.path() / "a.jpg", folder.path() / "link.jpg");
  const auto result = scanner.scan();
  // Files come sorted by path whatever order the disk lists them in; the indexes used below depend
  // on that.
  EXPECT_EQ(paths(result.files), (std::vector<std::string>{"2024/IMG_0001.CR3", "2024/IMG_0001.xmp", "a.jpg"}));
  EXPECT_TRUE(result.unreadable.empty());
  EXPECT_EQ(result.files[1].contentType, UTType::xmp());
  EXPECT_EQ(result.files[2].size, 1);
  EXPECT_EQ(result.files[2].root, root);
}

TEST_F(FolderScanning, AFolderThatCannotBeListedIsUnreadableAndTheRestIsScanned) {
  touch(folder.path() / "a.jpg");
  touch(folder.path() / "Private" / "b.jpg");
  ::chmod((folder.path() / "Private").c_str(), 0);
  // The super-user lists every folder; the walk then runs as nobody.
  const bool privileged = ::geteuid() == 0;
  // After the switch the process no longer owns the folder, so it must be open to others or the
  // root itself could not be read.
  if (privileged) fs::permissions(folder.path(), fs::perms::all);
  // This changes the effective user alone, which is what allows the return to user 0 later.
  if (privileged && ::seteuid(65534) != 0) GTEST_SKIP() << "cannot give up the super-user's rights";
  Scanner::Result result;
  try {
    result = scanner.scan();
  } catch (...) {
    // The rights must be back before the exception leaves, or the rest of the test process would
    // run as nobody.
    if (privileged) (void)::seteuid(0);
    throw;
  }
  // The rights return before the mode is restored, since just the owner or the super-user may
  // change it. Private must be listable again for the temporary folder to be cleared away.
  if (privileged) {
    ASSERT_EQ(::seteuid(0), 0);
  }
  ::chmod((folder.path() / "Private").c_str(), 0755);
  EXPECT_EQ(paths(result.files), std::vector<std::string>{"a.jpg"});
  ASSERT_EQ(result.unreadable.size(), 1u);
  // The folder is named relative to the root, with the closing slash of a directory URL.
  EXPECT_EQ(result.unreadable[0].rawValue(), "Private/");
}

TEST_F(FolderScanning, AMissingRootThrows) {
  // Building a scanner for a missing folder succeeds; the error appears on scanning.
  Scanner missing(RootURL::fromFileSystemPath((folder.path() / "missing").string()));
  EXPECT_THROW(missing.scan(), Scanner::RootUnreadable);
}

TEST_F(FolderScanning, GroupsFilesIntoPhotosAsThePairerDoes) {
  using testing::file;
  // Three files share the stem IMG_0001 and become one photo, with the raw image first. The
  // sidecar carries the bare stem, without an image's extension, and so belongs to the photo
  // rather than to one image.
  const auto photos = Scanner::photos({file("2024/IMG_0001.CR3"), file("2024/IMG_0001.JPG"),
                                       file("2024/IMG_0001.xmp"), file("2024/IMG_0002.jpg")});
  ASSERT_EQ(photos.size(), 2u);
  ASSERT_EQ(photos[0].images.size(), 2u);
  EXPECT_EQ(photos[0].images[0].file, file("2024/IMG_0001.CR3"));
  EXPECT_EQ(photos[0].sidecar, file("2024/IMG_0001.xmp"));
  EXPECT_EQ(photos[1].images[0].file, file("2024/IMG_0002.jpg"));
  EXPECT_TRUE(Scanner::photos({}).empty());
}

TEST_F(FolderScanning, ReadsImagesThroughImageIOAndSidecarsThroughTheSidecarReader) {
  // The two files differ in both date and rating, so a result taken from the wrong one would show.
  testing::writeJPEGWithMetadata(folder.path() / "IMG_0001.jpg", std::string("2023:07:04 09:05:00"), 4);
  testing::writeXMPSidecar(folder.path() / "IMG_0001.xmp", std::string("2023-07-05T10:06:01"), 2);
  const auto files = scanner.scan().files;
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(scanner.imageMetadataReader.metadataReader.backend().name(), "ImageIO");
  const auto image = scanner.readMetadata(files[0]);
  EXPECT_EQ(image.captureDateTime, (CaptureDateTime{2023, 7, 4, 9, 5, 0}));
  EXPECT_EQ(image.rating, 4);
  const auto sidecar = scanner.readMetadata(files[1]);
  EXPECT_EQ(sidecar.captureDateTime, (CaptureDateTime{2023, 7, 5, 10, 6, 1}));
  EXPECT_EQ(sidecar.rating, 2);
  // The sidecar was written with a date and a rating, and a field it lacks stays empty.
  EXPECT_EQ(sidecar.cameraModel, std::nullopt);
}

}  // namespace
}  // namespace pelora
