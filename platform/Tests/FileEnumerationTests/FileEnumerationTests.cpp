/*
 * Checks the directory walk, the values read for a URL and the bounded reading of whole files
 * against small trees made on disk. The fixture builds one tree per test, and walk() turns an
 * enumeration into strings that show path, depth and order together. Values can come from the
 * walk's prefetched keys or from the disk, and one test changes a file in between to tell the two
 * apart. Failures are checked by their error codes, not just by the fact that something was
 * thrown.
 */
#include "FileEnumeration/FileEnumeration.h"
#include "FileEnumeration/FileOperations.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"
#include "UserFiles/UserFiles.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// The tree has one entry for each rule the walk options deal with: a hidden folder with a visible
// file name in it, a package with a folder inside, a plain folder with contents, and a link to
// that folder. Adding an entry changes the exact lists expected below.
class FileEnumerationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Symbolic links in the temporary path are resolved, so the paths built from root_ have one
    // spelling; walk() relies on its length to cut the paths of entries.
    root_ = fs::canonical(temporary_.path());
    fs::create_directories(root_ / "B" / "C");
    fs::create_directories(root_ / "Trip.peloraproject" / "Inner");
    fs::create_directories(root_ / ".hidden");
    std::ofstream(root_ / "a.CR2") << "12345";
    std::ofstream(root_ / "B" / "x.jpg") << "1";
    std::ofstream(root_ / ".hidden" / "h.jpg") << "1";
    std::ofstream(root_ / "notes") << "1";
    fs::create_symlink(root_ / "B", root_ / "link");
  }

  // "path@level" for every entry of a walk.
  std::vector<std::string> walk(DirectoryEnumerationOptions options, const char* skipping = nullptr) {
    std::vector<std::string> out;
    auto enumerator = DirectoryEnumerator::make(URL::fileURL(root_.string(), true), {}, options, nullptr);
    while (auto entry = enumerator->nextObject()) {
      // Drops the root and the slash after it: with a root of "/tmp/r", "/tmp/r/B/" becomes "B/".
      // Folders keep their trailing slash, so `skipping` has to be given as "B/" and not "B".
      std::string relative = entry->url.path().substr(root_.string().size() + 1);
      out.push_back(relative + "@" + std::to_string(enumerator->level()));
      // Refers to the entry just returned, so it has to come before the next nextObject(), which
      // would already step into the folder.
      if (skipping && relative == skipping) enumerator->skipDescendants();
    }
    return out;
  }

  pelora::testing::TemporaryDirectory temporary_;
  fs::path root_;
};

TEST_F(FileEnumerationTest, WalksDepthFirstInNameOrder) {
  // Names sort by byte value, so "." comes before capitals and capitals before small letters:
  // "Trip.peloraproject" precedes "a.CR2". A folder is listed before its contents, and the link to
  // B is one entry that is not entered.
  EXPECT_EQ(walk(DirectoryEnumerationOptions::none),
            (std::vector<std::string>{".hidden/@1", ".hidden/h.jpg@2", "B/@1", "B/C/@2", "B/x.jpg@2",
                                      "Trip.peloraproject/@1", "Trip.peloraproject/Inner/@2", "a.CR2@1", "link@1",
                                      "notes@1"}));
  // h.jpg goes with its hidden folder although its own name has no dot in front. The package
  // itself is still listed, and just its Inner folder is left out.
  EXPECT_EQ(walk(DirectoryEnumerationOptions::skipsHiddenFiles | DirectoryEnumerationOptions::skipsPackageDescendants),
            (std::vector<std::string>{"B/@1", "B/C/@2", "B/x.jpg@2", "Trip.peloraproject/@1", "a.CR2@1", "link@1",
                                      "notes@1"}));
  // Skipping descendants drops C and x.jpg but keeps B. Inner is back, because the package option
  // is not set here.
  EXPECT_EQ(walk(DirectoryEnumerationOptions::skipsHiddenFiles, "B/"),
            (std::vector<std::string>{"B/@1", "Trip.peloraproject/@1", "Trip.peloraproject/Inner/@2", "a.CR2@1",
                                      "link@1", "notes@1"}));
  EXPECT_EQ(walk(DirectoryEnumerationOptions::skipsSubdirectoryDescendants | DirectoryEnumerationOptions::skipsHiddenFiles),
            (std::vector<std::string>{"B/@1", "Trip.peloraproject/@1", "a.CR2@1", "link@1", "notes@1"}));
}

TEST_F(FileEnumerationTest, ResourceValues) {
  std::vector<URLResourceKey> keys{URLResourceKey::contentType, URLResourceKey::fileSize, URLResourceKey::isRegularFile,
                                   URLResourceKey::isDirectory, URLResourceKey::isPackage, URLResourceKey::name,
                                   URLResourceKey::contentModificationDate};
  // The file holds the text "12345", so its raw image type comes from the extension, and its size
  // is 5.
  auto raw = resourceValues(URL::fileURL((root_ / "a.CR2").string(), false), keys);
  EXPECT_EQ(raw.contentType, UTType("com.canon.cr2-raw-image"));
  EXPECT_EQ(raw.fileSize, 5);
  EXPECT_EQ(raw.isRegularFile, true);
  EXPECT_EQ(raw.isDirectory, false);
  EXPECT_EQ(raw.name, "a.CR2");
  EXPECT_TRUE(raw.contentModificationDate);
  EXPECT_FALSE(raw.path) << "only the keys asked for";

  auto package = resourceValues(URL::fileURL((root_ / "Trip.peloraproject").string(), true), keys);
  EXPECT_EQ(package.contentType, UTType("co.sorvanel.pelora.project-package"));
  EXPECT_EQ(package.isPackage, true);
  // A package is a folder on disk, so it has no file size even though the key was asked for; an
  // absent value is not an error.
  EXPECT_EQ(package.fileSize, std::nullopt);
  EXPECT_EQ(resourceValues(URL::fileURL((root_ / "B").string(), true), keys).contentType, UTType::folder());
  EXPECT_EQ(resourceValues(URL::fileURL((root_ / "notes").string(), false), keys).contentType, UTType::data());
  // The link points to a folder, yet its type is that of a symbolic link: the values describe the
  // link and not its target.
  auto link = resourceValues(URL::fileURL((root_ / "link").string(), false), {URLResourceKey::isSymbolicLink, URLResourceKey::contentType});
  EXPECT_EQ(link.isSymbolicLink, true);
  EXPECT_EQ(link.contentType, UTType::symbolicLink());
  auto parent = resourceValues(URL::fileURL((root_ / "B" / "x.jpg").string(), false), {URLResourceKey::parentDirectoryURL});
  EXPECT_EQ(parent.parentDirectoryURL, URL::fileURL((root_ / "B").string(), true));

  // Written out instead of EXPECT_THROW, which could not look at the code the error carries.
  try {
    resourceValues(URL::fileURL((root_ / "missing").string(), false), keys);
    FAIL();
  } catch (const FileError& error) {
    EXPECT_EQ(error.code, FileError::Code::fileNoSuchFile);
  }
}

TEST_F(FileEnumerationTest, PrefetchesTheWalksKeys) {
  auto enumerator = DirectoryEnumerator::make(URL::fileURL(root_.string(), true), {URLResourceKey::fileSize},
                                              DirectoryEnumerationOptions::skipsHiddenFiles, nullptr);
  std::optional<EnumeratedURL> raw;
  while (auto entry = enumerator->nextObject())
    if (entry->url.lastPathComponent() == "a.CR2") raw = entry;
  ASSERT_TRUE(raw);
  // The file grows from 5 to 100 bytes after the walk, so the size returned tells where it came
  // from. A request for the prefetched key alone gives the old 5; adding `name`, which was not
  // prefetched, sends the whole request to the disk and gives 100.
  fs::resize_file(root_ / "a.CR2", 100);
  EXPECT_EQ(raw->resourceValues({URLResourceKey::fileSize}).fileSize, 5) << "prefetched";
  EXPECT_EQ(raw->resourceValues({URLResourceKey::fileSize, URLResourceKey::name}).fileSize, 100) << "read again";
  // A URL that is no file URL gives no enumerator at all, unlike a missing folder, which gives one
  // that reports the failure.
  EXPECT_FALSE(DirectoryEnumerator::make(*URL::fromString("https://x/"), {}, DirectoryEnumerationOptions::none, nullptr));
}

TEST_F(FileEnumerationTest, ReportsARootThatCannotBeListed) {
  std::vector<std::string> failures;
  auto enumerator = DirectoryEnumerator::make(URL::fileURL((root_ / "missing").string(), true), {},
                                              DirectoryEnumerationOptions::none, [&](const URL& url, const FileError&) {
                                                failures.push_back(url.path());
                                                return true;
                                              });
  EXPECT_FALSE(enumerator->nextObject());
  // The failure is reported once, with the trailing slash of the directory URL the walk was given.
  // Although the handler returns true, there is nothing to go on with, and a further nextObject()
  // also returns nothing.
  EXPECT_EQ(failures, std::vector<std::string>{(root_ / "missing").string() + "/"});
  EXPECT_FALSE(enumerator->nextObject());
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST(FileEnumerationSizes, AllocatedSizeAndVolumeCapacity) {
  testing::TemporaryDirectory temporary;
  const auto path = temporary.path() / "data.bin";
  std::ofstream(path) << std::string(10000, 'x');
  const auto values = resourceValues(URL::fileURL(path.string(), false),
                                     {URLResourceKey::totalFileAllocatedSize, URLResourceKey::volumeTotalCapacity});
  ASSERT_TRUE(values.totalFileAllocatedSize.has_value());
  // Space is counted in blocks of 512 bytes: 10000 bytes need at least 20 of them, which is 10240.
  EXPECT_GE(*values.totalFileAllocatedSize, 10000);
  EXPECT_EQ(*values.totalFileAllocatedSize % 512, 0);
  ASSERT_TRUE(values.volumeTotalCapacity.has_value());
  EXPECT_GT(*values.volumeTotalCapacity, *values.totalFileAllocatedSize);
  // Keys not asked for stay absent.
  EXPECT_FALSE(resourceValues(URL::fileURL(path.string(), false), {URLResourceKey::name}).totalFileAllocatedSize);
}

// A whole file is read only from a regular file within the bound: a FIFO
// nobody writes to, a link to an endless device, a folder or a file past
// the bound fails at once with the file error.
TEST(FileOperations, AWholeFileIsReadOnlyFromARegularFileWithinTheBound) {
  testing::TemporaryDirectory folder;
  const fs::path file = folder.path() / "look.cube";
  std::ofstream(file, std::ios::binary) << "LUT_3D_SIZE 2";
  // The text is exactly 13 bytes long, so a file as long as the bound is still read whole; the
  // last check lowers the bound to 12 and the same file fails with EFBIG.
  EXPECT_EQ(readFileContents(file.string(), 13), Data({'L', 'U', 'T', '_', '3', 'D', '_', 'S', 'I', 'Z', 'E', ' ', '2'}));
  for (testing::SpecialFile kind : testing::specialFiles()) {
    const fs::path path = folder.path() / "placed.cube";
    testing::placeSpecialFile(path, kind);
    try {
      readFileContents(path.string(), lookupTableByteLimit);
      ADD_FAILURE() << describe(kind);
    } catch (const FileError& error) {
      EXPECT_EQ(error.code, FileError::Code::fileReadUnknown) << describe(kind);
      // The error code is the same for these kinds, so posixError is what tells a folder and an
      // oversized file from the rest.
      const int expected = kind == testing::SpecialFile::folder ? EISDIR
                           : kind == testing::SpecialFile::huge ? EFBIG
                                                                 : EINVAL;
      EXPECT_EQ(error.posixError, expected) << describe(kind);
    }
  }
  try {
    readFileContents(file.string(), 12);
    ADD_FAILURE() << "read past the bound";
  } catch (const FileError& error) {
    EXPECT_EQ(error.posixError, EFBIG);
  }
}

}  // namespace
}  // namespace pelora
