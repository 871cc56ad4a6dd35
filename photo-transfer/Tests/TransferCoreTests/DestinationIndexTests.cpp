// Indexes of destination roots: files by size in path order, staging and
// hidden files left out, same-named candidates first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport/TestSupport.h"
#include "TransferCore/DestinationIndex.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

class DestinationIndexTest : public ::testing::Test {
 protected:
  // Fills the file with one repeated letter, since these tests depend on sizes and names and not
  // on content.
  void write(const std::string& name, std::size_t size) {
    fs::create_directories(path(name).parent_path());
    std::ofstream(path(name), std::ios::binary) << std::string(size, 'x');
  }
  fs::path path(const std::string& name) const { return temporary_.path() / name; }
  URL url(const std::string& name) const { return URL::fileURL(path(name).string()); }
  RootURL root() const { return RootURL::fromFileSystemPath(temporary_.path().string()); }
  static SourceFile sourceNamed(const std::string& name, std::int64_t byteCount) {
    return {SourceRoot::camera({"cam", "SD1"}), *RelativeURL::fromPath("DCIM/" + name), byteCount, std::nullopt};
  }
  // Keeps the order it is given, so that the comparisons check the order of the index too.
  std::vector<std::string> names(const std::vector<URL>& urls) const {
    std::vector<std::string> found;
    for (const auto& u : urls) found.push_back(fs::relative(u.fileSystemPath(), temporary_.path()).string());
    return found;
  }

 private:
  testing::TemporaryDirectory temporary_;
};

TEST_F(DestinationIndexTest, FilesAreListedBySizeInPathOrderWithoutHiddenOrStagedOnes) {
  write("b/IMG_2.JPG", 10);
  write("a/IMG_1.JPG", 10);
  write("a.b", 10);  // before "a/..." in path order, after it in a walk
  write("empty.JPG", 0);
  write("other.JPG", 7);
  write(".hidden.JPG", 10);
  write(".trash/IMG_3.JPG", 10);
  write("a/IMG_1.JPG.partial-1a2b3c4d", 10);
  write("Bundle.photoslibrary/inside.JPG", 10);
  // The link leads to a file of 7 bytes that is indexed under its own name; the link itself must
  // add no entry.
  fs::create_symlink(path("other.JPG"), path("link.JPG"));

  DestinationIndex index = DestinationIndex::build(root()).value();
  EXPECT_EQ(index.root, root());
  // Order goes by the characters of the path: upper case comes before lower case, and "." comes
  // just before "/", which puts a.b ahead of a/IMG_1.JPG.
  EXPECT_EQ(names(index.files.at(10)),
            (std::vector<std::string>{"Bundle.photoslibrary/inside.JPG", "a.b", "a/IMG_1.JPG", "b/IMG_2.JPG"}));
  EXPECT_EQ(names(index.files.at(0)), (std::vector<std::string>{"empty.JPG"}));
  // Four files of 10 bytes, one of 0 and one of 7.
  EXPECT_EQ(index.count(), 6u);

  EXPECT_TRUE(index.candidates(sourceNamed("X.JPG", 3)).empty());
  index.remove(url("other.JPG"), 10);  // not under that size
  // The size is right here but the path is unknown. An entry goes only when both match, and a miss
  // is no error.
  index.remove(url("nothing.JPG"), 7);
  EXPECT_EQ(index.count(), 6u);
  index.remove(url("other.JPG"), 7);
  // Removing the last file of a size removes the size itself, so no empty list stays behind.
  EXPECT_FALSE(index.files.contains(7));
  EXPECT_EQ(index.count(), 5u);
}

TEST_F(DestinationIndexTest, AnEmptyOrUnreadableRootGivesNoEntries) {
  EXPECT_EQ(DestinationIndex(root()).count(), 0u);
  // A missing folder counts as empty here, and the constructor does not throw.
  EXPECT_EQ(DestinationIndex(root().appendingDirectory("missing")).count(), 0u);
}

TEST_F(DestinationIndexTest, FilesNamedLikeTheSourceComeFirstWithLetterCaseIgnoredWhereTheVolumeFolds) {
  write("1/DSC_0001.NEF", 20);
  write("2/dsc_0001.nef", 20);
  write("3/DSC_0001.NEF", 20);
  write("0/other.NEF", 20);
  DestinationIndex index(root());
  auto source = sourceNamed("DSC_0001.NEF", 20);

  // Set by hand, so that both rules are tested whatever file system the temporary folder is on.
  index.foldsCase = false;
  // Two groups, each in path order: the same name first, then the rest. With exact case
  // 2/dsc_0001.nef falls into the second group, after 0/other.NEF; with folding it moves up
  // between 1 and 3.
  EXPECT_EQ(names(index.candidates(source)),
            (std::vector<std::string>{"1/DSC_0001.NEF", "3/DSC_0001.NEF", "0/other.NEF", "2/dsc_0001.nef"}));
  index.foldsCase = true;
  EXPECT_EQ(names(index.candidates(source)),
            (std::vector<std::string>{"1/DSC_0001.NEF", "2/dsc_0001.nef", "3/DSC_0001.NEF", "0/other.NEF"}));
}

}  // namespace
}  // namespace pelora
