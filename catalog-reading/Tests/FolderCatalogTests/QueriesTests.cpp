/*
 * Runs the catalog's queries against an in-memory index and checks scopes, filters, sort orders,
 * counts and stored errors. A test queues files and their read outcomes with add(), calls index()
 * once to write them, then asks the reader; paths() reduces the photos found to short text that is
 * easy to compare. The root row exists before the test body runs, since the fixture creates it.
 */
#include <gtest/gtest.h>

#include "Database/Connection.h"
#include "FolderCatalog/FolderCatalogReader.h"
#include "FolderCatalog/Internal/PhotoRebuild.h"
#include "FolderCatalog/Internal/SyncReconciliation.h"
#include "FolderCatalogTestSupport.h"

namespace pelora {
namespace {

using namespace folderindex;
using Catalog = FolderCatalog;
using Scope = Catalog::Scope;
using Sort = Catalog::Sort;
using testing::file;
using testing::metadata;

// An index filled the way a sync fills it, without a disk: the files are
// reconciled, then their reads stored.
class FolderCatalogQueries : public ::testing::Test {
 protected:
  FolderCatalogReader reader = FolderCatalogReader::inMemory();
  // Initialised from the reader, so it must stay declared after it.
  Catalog::Root root = reader.root(testing::testRoot());
  std::vector<Catalog::File> files;
  std::vector<ReadOutcome> outcomes;

  // Keeps files and outcomes in step, one outcome for each file. Leaving out both values still
  // queues a successful read, one whose metadata has neither date nor rating.
  void add(const std::string& path, std::optional<CaptureDateTime> taken = std::nullopt,
           std::optional<std::int64_t> rating = std::nullopt) {
    files.push_back(file(path));
    outcomes.push_back({files.back(), metadata(taken, rating)});
  }
  // Reconciling comes first because it enters the files that the read results are then stored for.
  // Both steps take the same root and the same number.
  void index() {
    reader.database().write([&](Connection& c) { reconcile(c, root, files, 1, {}); });
    reader.database().write([&](Connection& c) { storeReadResults(c, outcomes, root, 1); });
  }
  // Names a photo by its first image, so a raw and JPEG pair shows up once, under the raw file.
  // front() relies on photos from the index having at least one image.
  std::vector<std::string> paths(const Scope& scope, const Catalog::Filter& filter = {},
                                 const Sort& sort = {Sort::Field::fileName, true}) {
    std::vector<std::string> out;
    for (const auto& photo : reader.photos(root, scope, filter, sort))
      out.push_back(photo.images.front().file.relativeURL.path());
    return out;
  }
};

TEST_F(FolderCatalogQueries, ARootWithoutPhotosHasEmptyContents) {
  index();
  EXPECT_EQ(reader.contents(root), Catalog::Contents{});
}

TEST_F(FolderCatalogQueries, AFolderScopeTakesItsSubfoldersButNoSiblings) {
  add("2023/a.jpg", CaptureDateTime{2023, 1, 1, 10, 0, 0}, 4);
  add("2023/Trip/b.jpg", CaptureDateTime{2023, 1, 2, 10, 0, 0}, 1);
  add("2023-B/c.jpg");
  add("2023 B/d.jpg");
  index();
  // "2023-B" and "2023 B" also begin with "2023", so matching the bare prefix would wrongly take
  // them in.
  EXPECT_EQ(paths(Scope::folder("2023")), (std::vector<std::string>{"2023/a.jpg", "2023/Trip/b.jpg"}));
  // The empty path stands for the root itself and takes in all four photos.
  EXPECT_EQ(paths(Scope::folder("")).size(), 4u);
  EXPECT_EQ(paths(Scope::folder("2023"), {4}), std::vector<std::string>{"2023/a.jpg"});
  // Scope and filter must both hold: the photo rated 1 is in the scope but below the minimum of 4.
  EXPECT_EQ(paths(Scope::rating(1), {4}), std::vector<std::string>{});
  // A folder counts the photos directly in it, so "2023" has 1 here although its scope finds 2.
  // The order is that of the characters' codes: space, then hyphen, then slash.
  EXPECT_EQ(reader.folders(root), (std::vector<Catalog::Folder>{{"2023", 1}, {"2023 B", 1}, {"2023-B", 1},
                                                                 {"2023/Trip", 1}}));
}

TEST_F(FolderCatalogQueries, APhotoTakesTheBestRatingOfItsFiles) {
  add("IMG_1.CR3");
  add("IMG_1.JPG", std::nullopt, 3);
  add("IMG_2.jpg");
  index();
  // IMG_1 joins an unrated raw file with a JPEG rated 3 and counts as 3. IMG_2 has no rating and
  // counts under 0. The highest rating comes first.
  EXPECT_EQ(reader.ratings(root), (std::vector<Catalog::RatingCount>{{3, 1}, {0, 1}}));
  EXPECT_EQ(paths(Scope::all(), {3}), std::vector<std::string>{"IMG_1.CR3"});
  EXPECT_EQ(paths(Scope::all(), {4}), std::vector<std::string>{});
  EXPECT_EQ(paths(Scope::rating(0)), std::vector<std::string>{"IMG_2.jpg"});
}

TEST_F(FolderCatalogQueries, ASidecarDatesItsPhotoAndImpossibleDaysAreLeftOut) {
  add("IMG_5.CR3");
  add("IMG_5.CR3.xmp", CaptureDateTime{2024, 3, 1, 8, 0, 0});
  // February 30 does not exist, so IMG_6 gets no day in the counts. It is not undated either,
  // since it has a capture time, and that time still places it first when sorting.
  add("IMG_6.jpg", CaptureDateTime{2024, 2, 30, 8, 0, 0});
  add("IMG_7.jpg");
  index();
  const auto contents = reader.contents(root);
  EXPECT_EQ(contents.captureDays, (std::vector<Catalog::CaptureDayCount>{{{2024, 3, 1}, 1}}));
  EXPECT_EQ(contents.undatedPhotoCount, 1);
  // Both ends of the range are included, so one day given twice selects that day.
  EXPECT_EQ(paths(Scope::captureDays({2024, 3, 1}, {2024, 3, 1})), std::vector<std::string>{"IMG_5.CR3"});
  EXPECT_EQ(paths(Scope::undated()), std::vector<std::string>{"IMG_7.jpg"});
  // The sidecar lends its day, not its capture time.
  EXPECT_EQ(paths(Scope::all(), {}, {Sort::Field::captureTime, true}),
            (std::vector<std::string>{"IMG_6.jpg", "IMG_5.CR3", "IMG_7.jpg"}));
}

TEST_F(FolderCatalogQueries, FileNamesSortAsAFileManagerSortsThem) {
  add("IMG_10.CR3");
  add("IMG_2.CR3");
  add("B.jpg");
  add("a.jpg");
  add("2023/B/IMG_0001.CR3");
  add("2023/A/IMG_0001.CR3");
  index();
  // Digits by value (IMG_0001 < IMG_2 < IMG_10), letter case ignored; equal
  // names follow their paths.
  EXPECT_EQ(paths(Scope::all()), (std::vector<std::string>{"a.jpg", "B.jpg", "2023/A/IMG_0001.CR3",
                                                           "2023/B/IMG_0001.CR3", "IMG_2.CR3", "IMG_10.CR3"}));
  // Descending order also turns round the ties: of the two IMG_0001 files, the one in 2023/B now
  // precedes the one in 2023/A.
  EXPECT_EQ(paths(Scope::all(), {}, {Sort::Field::fileName, false}),
            (std::vector<std::string>{"IMG_10.CR3", "IMG_2.CR3", "2023/B/IMG_0001.CR3", "2023/A/IMG_0001.CR3",
                                      "B.jpg", "a.jpg"}));
}

TEST_F(FolderCatalogQueries, UndatedPhotosComeLastInBothCaptureTimeDirections) {
  add("z.jpg");
  add("b.jpg", CaptureDateTime{2023, 1, 2, 9, 0, 0});
  add("a.jpg", CaptureDateTime{2023, 1, 1, 10, 0, 0});
  add("y.jpg");
  index();
  EXPECT_EQ(paths(Scope::all(), {}, {Sort::Field::captureTime, true}),
            (std::vector<std::string>{"a.jpg", "b.jpg", "y.jpg", "z.jpg"}));
  // The direction reverses the dated photos and the names among the undated ones, yet the undated
  // group stays at the end.
  EXPECT_EQ(paths(Scope::all(), {}, {Sort::Field::captureTime, false}),
            (std::vector<std::string>{"b.jpg", "a.jpg", "z.jpg", "y.jpg"}));
}

TEST_F(FolderCatalogQueries, IndexedFilesCarryTheirMetadataOrError) {
  add("a.jpg", CaptureDateTime{2023, 1, 1, 10, 0, 0}, 2);
  files.push_back(file("b.jpg"));
  // An outcome holds either metadata or the exception of a failed read. It is pushed by hand
  // because add() makes successful ones; the file goes into both lists to keep them in step.
  outcomes.push_back({files.back(), std::make_exception_ptr(std::runtime_error("unreadable b.jpg"))});
  index();
  // Puts an identifier that no type declares into the row, which must read back as generic data
  // rather than fail the query.
  reader.database().write([](Connection& c) { c.execute("UPDATE files SET contentType = 'x.unknown' WHERE relativePath = 'b.jpg'"); });
  const auto indexed = reader.indexedFiles(root);
  ASSERT_EQ(indexed.size(), 2u);
  EXPECT_EQ(indexed[0].file, file("a.jpg"));
  EXPECT_EQ(indexed[0].metadata->rating, 2);
  EXPECT_EQ(indexed[1].metadata, std::nullopt);
  EXPECT_EQ(indexed[1].error, "unreadable b.jpg");
  EXPECT_EQ(indexed[1].file.contentType, UTType::data());
}

TEST_F(FolderCatalogQueries, RootsAreFoundByTheirExactText) {
  // Asking for a root that is already stored returns its row instead of adding another.
  EXPECT_EQ(reader.root(testing::testRoot()).id, root.id);
  const auto other = reader.root(RootURL::fromFileSystemPath("/media/u/Other"));
  EXPECT_NE(other.id, root.id);
  EXPECT_EQ(reader.roots().size(), 2u);
  // Changes the URL of the existing row, so the root is still second in the list afterwards.
  reader.updateRootURL(other, RootURL::fromFileSystemPath("/media/u/Moved"));
  EXPECT_EQ(reader.roots()[1].url, RootURL::fromFileSystemPath("/media/u/Moved"));
}

}  // namespace
}  // namespace pelora
