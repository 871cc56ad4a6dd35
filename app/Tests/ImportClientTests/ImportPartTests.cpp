/*
 * Checks how an import request is cut into parts: picked URLs are sorted under their roots, a
 * picked folder takes in what lies below it, and the outcome is compared as whole values. Small
 * builders make the URLs, roots and expected parts below one folder that is not on disk, so a
 * directory there can be told only by its trailing slash. One test makes a real directory instead,
 * to show that the file system is asked too. The last tests go through the request kinds and the
 * text that describes a part.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <vector>

#include "ImportClient/Service/ImportPart.h"
#include "TestSupport/TestSupport.h"
#include "UniformTypes/UTType.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Paths below a folder that does not exist: "directory" comes from the
// trailing "/".
URL at(const std::string& path) {
  // Pass `path` with its leading "/", as it is appended to the folder's name as it stands. The
  // result is dereferenced unchecked, so the text must parse as a URL.
  return *URL::fromString("file:///no-such-import-root" + path);
}
RootURL rootAt(const std::string& path) { return *RootURL::fromRawValue(at(path).absoluteString()); }

const std::set<ContentType> kPartImages{ContentType(UTType::image())};

ImportPart folderPart(const std::string& root, std::set<ContentType> types = kPartImages) {
  return ImportPart{ImportPart::Files{rootAt(root), FileScan::folder(), std::move(types)}};
}
ImportPart pickedPart(const std::string& root, std::vector<URL> urls, std::set<ContentType> types = kPartImages) {
  return ImportPart{ImportPart::Files{rootAt(root), FileScan::picked(std::move(urls)), std::move(types)}};
}

TEST(ImportParts, PickedURLsAreGroupedByRootAndFoldersSwallowWhatLiesInside) {
  struct Case {
    const char* name;
    std::vector<URL> urls;
    std::vector<ImportPart> expected;
  };
  // In the third case /A/ is seen first, then /B/, then /A/ again: z.jpg joins the part that x.jpg
  // opened, so two parts come out, not three. /A/ and /AB/ share the text "/A" but not a path
  // component, so neither may swallow the other.
  const Case cases[] = {
      {"a folder and a file below it", {at("/A/"), at("/A/B/c.jpg")}, {folderPart("/A/")}},
      {"a folder and a file in it", {at("/A/"), at("/A/c.jpg")}, {folderPart("/A/")}},
      {"files of two roots, roots in first-seen order",
       {at("/A/x.jpg"), at("/B/y.jpg"), at("/A/z.jpg")},
       {pickedPart("/A/", {at("/A/x.jpg"), at("/A/z.jpg")}), pickedPart("/B/", {at("/B/y.jpg")})}},
      {"a folder and a folder inside it", {at("/A/"), at("/A/B/")}, {folderPart("/A/")}},
      {"/A/ and /AB/ are two folders", {at("/A/"), at("/AB/")}, {folderPart("/A/"), folderPart("/AB/")}},
      {"a URL that is no file URL is dropped", {*URL::fromString("https://example.invalid/a.jpg")}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ImportPart::pickedParts(c.urls, kPartImages), c.expected);
  }
}

TEST(ImportParts, ARootPickedAsFolderAndForFilesIsOneFolderGroupHoldingBoth) {
  // The file comes before its folder here, so a group that begins with a file must still end up as
  // a folder, with its URLs in the order they were picked.
  auto groups = ImportPart::rootGroups({at("/A/c.jpg"), at("/A/")});
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups[0].kind, ImportBatchKind::folder);
  EXPECT_EQ(groups[0].urls, (std::vector<URL>{at("/A/c.jpg"), at("/A/")}));
}

TEST(ImportParts, ADirectoryIsKnownFromTheFileSystemBeforeItsText) {
  testing::TemporaryDirectory scratch;
  fs::create_directories(scratch.path() / "Card");
  const auto card = URL::fileURL((scratch.path() / "Card").string(), false);  // no trailing "/"
  ASSERT_FALSE(card.hasDirectoryPath());
  // The request names no content types; the last check of this test shows that images are used in
  // their place.
  auto parts = ImportPart::parts(ImportRequest(TransferImportRequest{{card}, std::nullopt}), 1);
  ASSERT_EQ(parts.size(), 1u);
  const auto& files = std::get<ImportPart::Files>(parts[0].value);
  // The root is the directory itself. Had it been taken for a plain file, its parent would have
  // become the root.
  EXPECT_EQ(files.root, RootURL::fromFileSystemPath((scratch.path() / "Card").string()));
  EXPECT_EQ(files.scan, FileScan::picked({card})) << "a transfer's directory stays a picked URL of its own root";
  EXPECT_EQ(files.contentTypes, kPartImages);
}

TEST(ImportParts, EachRequestKindGivesItsParts) {
  const auto runId = UUID::fromInteger(7);
  const auto watched = rootAt("/Watched/");
  // A text file still makes a part although the types are images: the filter is carried in the
  // part and not applied while parts are made.
  EXPECT_EQ(ImportPart::parts(ImportRequest(FilesDragAndDropImportRequest{{at("/A/x.txt")}, std::nullopt}), 1),
            (std::vector<ImportPart>{pickedPart("/A/", {at("/A/x.txt")})}))
      << "drag and drop always filters with images";
  const std::set<ContentType> requested{ContentType("public.jpeg"), ContentType("com.example.unknown")};
  EXPECT_EQ(ImportPart::parts(ImportRequest(FilesImportRequest{{at("/A/")}, requested}), 1),
            (std::vector<ImportPart>{folderPart("/A/", {ContentType("public.jpeg")})}))
      << "an unknown type is left out";
  EXPECT_EQ(ImportPart::parts(ImportRequest(FilesImportRequest{{at("/A/")}, {ContentType("com.example.unknown")}}), 1),
            (std::vector<ImportPart>{folderPart("/A/", {})}))
      << "a set left empty accepts every typed file";
  LightroomCatalogPhotosImportRequest catalog;
  // Two files under different roots show that a catalog's files are grouped as picked URLs are.
  // The numbers beside them do not appear in the parts.
  catalog.files = {{at("/A/x.jpg"), 1}, {at("/B/y.jpg"), 2}};
  EXPECT_EQ(ImportPart::parts(ImportRequest(catalog), 1),
            (std::vector<ImportPart>{pickedPart("/A/", {at("/A/x.jpg")}), pickedPart("/B/", {at("/B/y.jpg")})}));
  EXPECT_EQ(ImportPart::parts(ImportRequest(TransferCopyRequest{.runId = runId, .destination = watched}), 1),
            (std::vector<ImportPart>{ImportPart{ImportPart::Files{watched, FileScan::transferRun(runId), kPartImages}}}));
  EXPECT_EQ(ImportPart::parts(ImportRequest(WatchedFolderRequest{watched}), 1),
            (std::vector<ImportPart>{ImportPart{ImportPart::Files{watched, FileScan::watchedFolder(), kPartImages}}}));
  EXPECT_EQ(ImportPart::parts(ImportRequest(ApplePhotosImportRequest{}), 1),
            (std::vector<ImportPart>{ImportPart{ImportPart::PhotosAssets{}}}))
      << "no identifiers: one empty part";
  for (const ImportRequest& unsupported :
       {ImportRequest(LightroomClassicCatalogImportRequest{}), ImportRequest(TransferWatchRequest{})}) {
    // Caught by hand so that the batch id inside the error can be compared with the 42 passed in.
    // Without the failure after the call, a normal return would pass unnoticed.
    try {
      ImportPart::parts(unsupported, 42);
      ADD_FAILURE() << "no error";
    } catch (const UnsupportedImportRequestError& error) {
      EXPECT_EQ(error.importBatchId, 42);
    }
  }
}

TEST(ImportParts, Descriptions) {
  // The trailing slash is dropped, and the space is shown as a space, not percent-encoded.
  EXPECT_EQ(folderPart("/A b/").description(), "root /no-such-import-root/A b");
  EXPECT_EQ((ImportPart{ImportPart::PhotosAssets{{PhotosAssetLocalIdentifier("x"), PhotosAssetLocalIdentifier("y")}}})
                .description(),
            "2 Photos assets");
}

}  // namespace
}  // namespace pelora
