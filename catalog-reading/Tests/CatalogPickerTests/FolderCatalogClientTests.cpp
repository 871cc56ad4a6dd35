/*
 * Runs the folder client over an in-memory index and a temporary folder tree, and checks what it
 * reports and returns. A sync fills the index from disk, and photos are then listed from the
 * index, which is why a root that has gone away still shows them, marked unavailable. Other tests
 * cover how a photo presents its files, an index that cannot be opened, the location of the live
 * index and the client's test value.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "ApplicationDirectories/ApplicationDirectoryAccessors.h"
#include "CatalogPicker/Folder/FolderCatalogClient.h"
#include "IssueReporting/IssueReporting.h"
#include "ApplicationResources/ApplicationResources.h"
#include "TestSupport/TestSupport.h"
#include "UniformTypes/UTType.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Progress = FolderCatalogReader::SyncProgress;

// The order of the members matters, since each is initialised from earlier ones: tree from folder,
// root from tree, client from index. The temporary directory comes first and is therefore
// destroyed last.
struct IndexedFolder {
  testing::TemporaryDirectory folder;
  fs::path tree = folder.path() / "Card";
  RootURL root = RootURL::fromFileSystemPath(tree.string());
  FolderCatalogIndex index = FolderCatalogIndex::inMemory();
  FolderCatalogClient client = FolderCatalogClient::over(index);

  // The directory has to exist before write, because std::ofstream creates a file but not its
  // parent folders.
  IndexedFolder() { fs::create_directories(tree); }
  // The pattern must take exactly one int and give fewer than 32 characters, or snprintf cuts the
  // name short. Four digits keep name order equal to number order, which the sorting test needs.
  void write(int count, const char* pattern = "IMG_%04d.jpg") {
    for (int i = 0; i < count; ++i) {
      char name[32];
      std::snprintf(name, sizeof name, pattern, i);
      std::ofstream(tree / name) << "not decodable";
    }
  }
  std::vector<Progress> sync() {
    std::vector<Progress> reports;
    // The callback fills a local vector by reference, so sync has to make its reports before it
    // returns.
    client.sync(root, [&](const Progress& report) { reports.push_back(report); });
    return reports;
  }
};

TEST(FolderCatalogClient, SyncReportsOnceAfterTheComparisonAndAfterEveryBatchOfAHundred) {
  IndexedFolder f;
  f.write(250);
  // With 250 files in batches of 100, the reports come at 0, 100, 200 and, for the short last
  // batch, 250. The third number is the total that the comparison found.
  EXPECT_EQ(f.sync(), (std::vector<Progress>{{0, 0, 250}, {100, 100, 250}, {200, 200, 250}, {250, 250, 250}}))
      << "files that do not read are counted as read and as failed";
  // Every file failed in the first run, yet none is read again: a failed file is left alone as
  // long as it has not changed.
  EXPECT_EQ(f.sync(), (std::vector<Progress>{{0, 0, 0}})) << "an unchanged folder";
}

// The name needs an extension of a known type. For a name without one, substr(1) on the empty
// string throws std::out_of_range, and the type lookup is dereferenced unchecked.
FolderCatalog::File catalogFile(const RootURL& root, const std::string& name) {
  return {root, *RelativeURL::fromPath(name), *UTType::fromFilenameExtension(fs::path(name).extension().string().substr(1)),
          1, Date()};
}

TEST(FolderCatalogClient, APhotoShowsItsFirstImageThatIsNoRAWAndListsItsFiles) {
  const RootURL root = RootURL::fromFileSystemPath("/Volumes/Card");
  // The raw file comes first, so the choices differ: the thumbnail skips to the JPEG, while the id
  // is that of the first file.
  FolderPickerPhoto pair{{{{catalogFile(root, "A.NEF"), std::nullopt}, {catalogFile(root, "A.JPG"), std::nullopt}}, std::nullopt}, true};
  EXPECT_EQ(pair.thumbnail(), URL::fileURL("/Volumes/Card/A.JPG"));
  EXPECT_EQ(pair.toolTip(), "A.NEF\nA.JPG");
  EXPECT_EQ(pair.id(), AbsoluteURL::fromFileSystemPath("/Volumes/Card/A.NEF"));
  // With no other image to show, the raw file is its own thumbnail. Being unavailable adds a last
  // line to the tool tip.
  FolderPickerPhoto raw{{{{catalogFile(root, "B.NEF"), std::nullopt}}, std::nullopt}, false};
  EXPECT_EQ(raw.thumbnail(), URL::fileURL("/Volumes/Card/B.NEF"));
  EXPECT_EQ(raw.toolTip(), "B.NEF\nUnavailable");
}

TEST(FolderCatalogClient, AnUnmountedRootGivesItsIndexedPhotosAllUnavailable) {
  IndexedFolder f;
  f.write(3);
  f.sync();
  // True sorts ascending, so IMG_0000 leads here; the later call passes false and IMG_0002 leads.
  const auto shown = f.client.photos(f.root, FolderCatalog::Scope::all(), {}, {PhotoSort::Field::fileName, true});
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_TRUE(shown[0].isAvailable);
  EXPECT_EQ(shown[0].toolTip(), "IMG_0000.jpg");

  // Moving the tree makes the root path disappear, as unmounting would. No sync follows, so the
  // index still holds the three photos.
  fs::rename(f.tree, f.folder.path() / "Elsewhere");
  const auto gone = f.client.photos(f.root, FolderCatalog::Scope::all(), {}, {PhotoSort::Field::fileName, false});
  ASSERT_EQ(gone.size(), 3u);
  EXPECT_EQ(gone[0].toolTip(), "IMG_0002.jpg\nUnavailable") << "newest name first, from the index";
  for (const auto& photo : gone) EXPECT_FALSE(photo.isAvailable);
}

TEST(FolderCatalogClient, AnUnseenRootGetsItsEntryOnItsFirstRead) {
  IndexedFolder f;
  EXPECT_TRUE(f.index.get().roots().empty());
  // Reading is enough to register the root, even without a sync and with nothing to return.
  EXPECT_TRUE(f.client.photos(f.root, FolderCatalog::Scope::folder("2024"), {}, {}).empty());
  ASSERT_EQ(f.index.get().roots().size(), 1u);
  EXPECT_EQ(f.index.get().roots()[0].url, f.root);
  // Asking for contents registers its root in the same way, which makes the second entry.
  const auto contents = f.client.contents(RootURL::fromFileSystemPath("/Volumes/Other"));
  EXPECT_TRUE(contents.folders.empty());
  EXPECT_EQ(contents.undatedPhotoCount, 0);
  EXPECT_EQ(f.index.get().roots().size(), 2u);
}

TEST(FolderCatalogClient, AnIndexThatCannotBeOpenedFailsEveryOperationWithOneError) {
  testing::TemporaryDirectory folder;
  std::ofstream(folder.path() / "plain") << "a file, not a folder";
  // The parent of the database path is a plain file, so it cannot be opened. No exception comes
  // from open itself: the index has no reader and keeps the reason in failure, which the client's
  // calls then throw.
  const auto index = FolderCatalogIndex::open(
      AbsoluteURL::fromFileSystemPath((folder.path() / "plain" / "FolderCatalog.sqlite").string()));
  EXPECT_FALSE(index.reader);
  EXPECT_EQ(index.failure, "The folder index could not be opened: not a directory.");
  const auto client = FolderCatalogClient::over(index);
  const RootURL root = RootURL::fromFileSystemPath(folder.path().string());
  EXPECT_THROW(client.contents(root), FolderIndexUnavailable);
  EXPECT_THROW(client.sync(root, {}), FolderIndexUnavailable);
  try {
    client.photos(root, FolderCatalog::Scope::all(), {}, {});
    ADD_FAILURE() << "photos answered";
  } catch (const FolderIndexUnavailable& error) {
    EXPECT_EQ(std::string(error.what()), index.failure);
  }
}

TEST(FolderCatalogClient, TheLiveIndexLivesInTheApplicationsFolderOfApplicationSupport) {
  const auto& identifier = ApplicationResources::application().applicationIdentifier;
  const std::string expected =
      applicationDataDirectory().fileSystemPath() + "/" + (identifier ? *identifier : "CatalogPicker") +
      "/FolderCatalog.sqlite";
  // Normalising works on the text of the paths alone, so doubled separators do not matter and the
  // file need not exist.
  EXPECT_EQ(fs::path(FolderCatalogReaderKey::liveFile().path()).lexically_normal(), fs::path(expected).lexically_normal());
}

TEST(FolderCatalogClient, TheTestValueReportsAndThrows) {
  // The call both reports an issue and throws. This object takes in the report, and matched shows
  // that it came exactly once.
  ExpectedIssues unimplemented("Unimplemented: 'FolderCatalogClient.photos'");
  EXPECT_ANY_THROW(FolderCatalogClient::testValue().photos(RootURL::fromFileSystemPath("/tmp"), FolderCatalog::Scope::all(),
                                                           {}, {}));
  EXPECT_EQ(unimplemented.matched(), 1);
}

}  // namespace
}  // namespace pelora
