/*
 * Writes small catalogs into a temporary folder, opens a reader on them and checks its lists,
 * counts, scopes, filters and sort orders. Each test fills the shared fixture catalog first and
 * then calls open(), since rows added later would not be in the written file. Most checks go
 * through photoIds(), which hands scope, filter and sort to the reader and keeps the order of the
 * answer, so they test the sorting too. Several tests set a list beside a count over the same
 * rows, because the two treat odd values differently. The last test reads a real catalog from the
 * shared fixtures and is skipped when that is absent.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <iterator>

#include "CatalogTestSupport.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Catalog = LightroomCatalog;
using Kind = Catalog::Collection::Kind;
using testing::catalogURL;
using testing::everyFlag;
using testing::LightroomCatalogFixture;
using testing::photoIds;
using Photo = LightroomCatalogFixture::Photo;
using Scope = Catalog::Scope;
using Sort = Catalog::Sort;

// These creation ids decide the kind of a collection. With kCollection, a systemOnly of 1 makes it
// the quick collection; with kSet it is a set whatever systemOnly says.
constexpr const char* kCollection = "com.adobe.ag.library.collection";
constexpr const char* kSet = "com.adobe.ag.library.group";

// Members are destroyed in reverse order, so the reader goes before the temporary folder that
// holds its catalog. Keep the reader declared after the folder.
class CatalogQueries : public ::testing::Test {
 protected:
  testing::TemporaryDirectory folder;
  LightroomCatalogFixture catalog;
  std::unique_ptr<LightroomCatalogReader> reader;

  CatalogQueries() {
    testing::sweepStaleSnapshots();
    catalog.roots = {{1, "Photos 10", "/Volumes/B/"}, {2, "Photos 2", "/Volumes/A/"}, {3, "Photos 2", "/Volumes/0/"}};
    // Folder 10 is root 1 itself, with an empty path, and 11 lies below it. Folder 20 is the only
    // one in root 2, and root 3 has none.
    catalog.folders = {{10, 1, ""}, {11, 1, "2023/"}, {20, 2, "b/"}};
  }

  // Writes the catalog as it stands and opens a reader on that file. The reference stays valid
  // only until the next call, which replaces the reader the fixture owns.
  const LightroomCatalogReader& open() {
    catalog.write(folder.path() / "Catalog.lrcat");
    reader = std::make_unique<LightroomCatalogReader>(catalogURL(folder.path() / "Catalog.lrcat"));
    return *reader;
  }

  // Takes a DatabaseValue and not a string so that a test can store NULL by passing {}.
  static Photo taken(DatabaseValue captureTime) {
    Photo photo;
    photo.captureTime = std::move(captureTime);
    return photo;
  }
  static Photo withPick(double pick) {
    Photo photo;
    photo.pick = pick;
    return photo;
  }
  static Photo rated(DatabaseValue rating) {
    Photo photo;
    photo.rating = std::move(rating);
    return photo;
  }
  static Photo labelled(std::string label) {
    Photo photo;
    photo.colorLabels = std::move(label);
    return photo;
  }
};

TEST_F(CatalogQueries, RootsAreInLocalizedOrderThenByPath) {
  // Digits compare as numbers, so "Photos 2" comes before "Photos 10". The two roots with the same
  // name are then ordered by path, "/Volumes/0/" before "/Volumes/A/", and the ids play no part.
  std::vector<Catalog::Root> expected{
      {3, "Photos 2", "/Volumes/0/"}, {2, "Photos 2", "/Volumes/A/"}, {1, "Photos 10", "/Volumes/B/"}};
  EXPECT_EQ(open().roots(), expected);
}

TEST_F(CatalogQueries, SetsCountTheDistinctPhotosBelowThemAndKindsFollowCreationIds) {
  for (int i = 1; i <= 7; ++i) catalog.addPhoto(i, 11, "IMG_" + std::to_string(i), "CR2");
  catalog.photos.push_back({8, 1, 1, {}, {}, 0.0, std::string()});  // a copy: names its master image
  catalog.collections = {
      {1, std::nullopt, "Trips", kSet, 0.0},
      {2, 1, "Alps", kCollection, 0.0},
      {3, 1, "Coast", kCollection, 0.0},
      {4, std::nullopt, "Quick Collection", kCollection, 1.0},
      {5, std::nullopt, "Group marked system", kSet, 1.0},
      {6, std::nullopt, "Best", "com.adobe.ag.library.smart_collection", 0.0},
      {7, std::nullopt, "Copies only", kCollection, 0.0},
  };
  // Alps 1 2 3, Coast 3 4 5 6; the smart collection and the copy add nothing.
  int id = 1;
  // Each pair is a collection and a photo. Photo 3 is in both Alps and Coast, so their set Trips
  // counts 6 distinct photos and not 3 + 4 = 7.
  for (auto [collection, image] : std::vector<std::pair<int, int>>{
           {2, 1}, {2, 2}, {2, 3}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {6, 7}, {7, 8}, {4, 7}}) {
    catalog.memberships.push_back({id++, collection, image});
  }
  const auto& reader = open();
  // The list is in name order. The smart collection "Best" is missing altogether, and "Copies
  // only" counts 0 because its one member is a copy.
  std::vector<Catalog::Collection> expected{
      {2, 1, "Alps", Kind::collection, 3},
      {3, 1, "Coast", Kind::collection, 4},
      {7, std::nullopt, "Copies only", Kind::collection, 0},
      {5, std::nullopt, "Group marked system", Kind::collectionSet, 0},
      {4, std::nullopt, "Quick Collection", Kind::quickCollection, 1},
      {1, std::nullopt, "Trips", Kind::collectionSet, 6},
  };
  EXPECT_EQ(reader.collections(), expected);

  // Photo 7 is in the smart collection 6 and the quick collection 4, and only 4 is named. The copy
  // 8 does get its collection here, although the counts pass over it. The unknown id 99 has no
  // entry, not an empty one.
  EXPECT_EQ(reader.collectionIds({3, 7, 8, 99}),
            (std::map<std::int64_t, std::set<std::int64_t>>{{3, {2, 3}}, {7, {4}}, {8, {7}}}));
  EXPECT_TRUE(reader.collectionIds({}).empty());
  // Only direct members: the set itself holds none.
  EXPECT_EQ(photoIds(reader, Scope::collections({1})), std::vector<std::int64_t>{});
  // Photo 3 is a member of both collections but is listed once.
  EXPECT_EQ(photoIds(reader, Scope::collections({2, 3})), (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6}));
}

TEST_F(CatalogQueries, ACollectionThatIsItsOwnAncestorIsCountedOnce) {
  for (int i = 1; i <= 3; ++i) catalog.addPhoto(i, 11, "IMG_" + std::to_string(i), "CR2");
  // Sets 1 and 2 name each other as parent, and collection 3 names itself. Walking down from a set
  // must stop when it comes round again: A and B each reach photos 1 and 2 and count 2, and C
  // counts its one photo.
  catalog.collections = {{1, 2, "A", kSet, 0.0}, {2, 1, "B", kSet, 0.0}, {3, 3, "C", kCollection, 0.0}};
  catalog.memberships = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
  std::vector<Catalog::Collection> expected{
      {1, 2, "A", Kind::collectionSet, 2}, {2, 1, "B", Kind::collectionSet, 2}, {3, 3, "C", Kind::collection, 1}};
  EXPECT_EQ(open().collections(), expected);
}

TEST_F(CatalogQueries, FlagsSelectExactPickValuesAndCountEveryOtherAsUnflagged) {
  catalog.addPhoto(1, 11, "P", "CR2", withPick(1.0));
  catalog.addPhoto(2, 11, "R", "CR2", withPick(-1.0));
  catalog.addPhoto(3, 11, "U", "CR2", withPick(0.0));
  catalog.addPhoto(4, 11, "H", "CR2", withPick(0.5));
  const auto& reader = open();
  Catalog::Filter picked{{Catalog::Flag::picked}, std::nullopt, std::nullopt};
  EXPECT_EQ(photoIds(reader, Scope::all(), picked), std::vector<std::int64_t>{1});
  // Asking for every flag is not the same as not filtering: the pick of 0.5 equals none of 1, -1
  // and 0, so photo 4 is in no list.
  EXPECT_EQ(photoIds(reader, Scope::all(), everyFlag()), (std::vector<std::int64_t>{1, 2, 3}));
  EXPECT_EQ(photoIds(reader, Scope::flag(std::nullopt)), std::vector<std::int64_t>{3});
  EXPECT_EQ(photoIds(reader, Scope::flag(Catalog::Flag::rejected)), std::vector<std::int64_t>{2});
  // A default filter names no flag and so selects nothing, which is why the other tests start from
  // everyFlag().
  EXPECT_EQ(photoIds(reader, Scope::all(), Catalog::Filter{}), std::vector<std::int64_t>{});
  // The count puts 0.5 with the unflagged, giving 2 where the unflagged scope lists only photo 3.
  EXPECT_EQ(reader.photoCounts().flags,
            (std::map<std::optional<Catalog::Flag>, std::int64_t>{
                {std::nullopt, 2}, {Catalog::Flag::picked, 1}, {Catalog::Flag::rejected, 1}}));
}

TEST_F(CatalogQueries, RatingsCountTruncatedButScopesCompareExactly) {
  catalog.addPhoto(1, 11, "A", "CR2", rated(4.7));
  catalog.addPhoto(2, 11, "B", "CR2", rated(4.0));
  catalog.addPhoto(3, 11, "C", "CR2", rated({}));
  catalog.addPhoto(4, 11, "D", "CR2", rated(0.0));
  catalog.addPhoto(5, 11, "E", "CR2", rated(2.0));
  const auto& reader = open();
  // 4.7 is cut to 4 and joins 4.0, and a NULL rating joins 0.0, so both groups hold two photos.
  EXPECT_EQ(reader.photoCounts().ratings, (std::map<std::int64_t, std::int64_t>{{0, 2}, {2, 1}, {4, 2}}));
  // The scope asks for exactly 4, so the photo rated 4.7 is left out although it was counted under
  // 4.
  EXPECT_EQ(photoIds(reader, Scope::rating(4)), std::vector<std::int64_t>{2});
  EXPECT_EQ(photoIds(reader, Scope::rating(0)), (std::vector<std::int64_t>{3, 4}));
  // The filter's rating is a lower bound, so 4.7 passes it together with 4.0.
  Catalog::Filter fourStars{everyFlag().flags, 4, std::nullopt};
  EXPECT_EQ(photoIds(reader, Scope::all(), fourStars), (std::vector<std::int64_t>{1, 2}));
  // A minimum of 0 also lets the NULL rating through, so all five photos remain.
  Catalog::Filter anyRating{everyFlag().flags, 0, std::nullopt};
  EXPECT_EQ(photoIds(reader, Scope::all(), anyRating).size(), 5u);
}

TEST_F(CatalogQueries, LabelsAreExactTextAndEquivalentSpellingsCountTogether) {
  catalog.addPhoto(1, 11, "A", "CR2", labelled("Red"));
  catalog.addPhoto(2, 11, "B", "CR2", labelled("red"));
  catalog.addPhoto(3, 11, "C", "CR2", labelled(""));
  catalog.addPhoto(4, 11, "D", "CR2", labelled("Caf\xc3\xa9"));    // precomposed
  catalog.addPhoto(5, 11, "E", "CR2", labelled("Cafe\xcc\x81"));   // decomposed
  const auto& reader = open();
  const auto counts = reader.photoCounts().colorLabels;
  // The three groups are "Red", "red" and the two spellings of one word. The empty label has no
  // count of its own.
  EXPECT_EQ(counts.size(), 3u);
  EXPECT_EQ(counts.at("Red"), 1);
  EXPECT_EQ(counts.at("red"), 1);
  // Either spelling may serve as the key of the joint count, so the test looks for one and falls
  // back to the other.
  const std::int64_t cafe = counts.contains("Caf\xc3\xa9") ? counts.at("Caf\xc3\xa9") : counts.at("Cafe\xcc\x81");
  EXPECT_EQ(cafe, 2);
  EXPECT_EQ(photoIds(reader, Scope::colorLabel("Red")), std::vector<std::int64_t>{1});
  EXPECT_EQ(photoIds(reader, Scope::colorLabel("")), std::vector<std::int64_t>{3});
  // The empty string in the set stands for photos without a label, so it adds photo 3 to the red
  // one.
  Catalog::Filter redOrNone{everyFlag().flags, std::nullopt, std::set<std::string>{"Red", ""}};
  EXPECT_EQ(photoIds(reader, Scope::all(), redOrNone), (std::vector<std::int64_t>{1, 3}));
  // An empty set of labels lets no photo through, whereas an unset one does not filter by label.
  Catalog::Filter noLabel{everyFlag().flags, std::nullopt, std::set<std::string>{}};
  EXPECT_EQ(photoIds(reader, Scope::all(), noLabel), std::vector<std::int64_t>{});
}

TEST_F(CatalogQueries, CaptureDaysGroupByTheirFirstTenCharacters) {
  catalog.addPhoto(1, 11, "A", "CR2", taken("2023-05-06T10:00:00"));
  catalog.addPhoto(2, 11, "B", "CR2", taken("2023-05-06"));
  catalog.addPhoto(3, 11, "C", "CR2", taken("2023-05-07T00:00:00"));
  catalog.addPhoto(4, 11, "D", "CR2", taken({}));
  catalog.addPhoto(5, 11, "E", "CR2", taken("sometime"));
  catalog.addPhoto(6, 11, "F", "CR2", taken("2023-02-29T12:00:00"));
  catalog.addPhoto(7, 11, "G", "CR2", taken("2023-12-31T23:59:59"));
  catalog.addPhoto(8, 11, "H", "CR2", taken("2024-01-01T00:00:00"));
  const auto& reader = open();
  // "sometime" and February 29 of 2023 are no real days and are dropped from the list.
  std::vector<Catalog::CaptureDayCount> expected{
      {{2023, 5, 6}, 2}, {{2023, 5, 7}, 1}, {{2023, 12, 31}, 1}, {{2024, 1, 1}, 1}};
  EXPECT_EQ(reader.captureDays(), expected);
  // Undated means a NULL capture time only. The two photos with unusable text are in neither the
  // days nor this count.
  EXPECT_EQ(reader.undatedPhotoCount(), 1);
  // The default sort is by capture time ascending, compared as text. "2023-05-06" is the beginning
  // of "2023-05-06T10:00:00" and so comes first, which puts photo 2 before photo 1.
  EXPECT_EQ(photoIds(reader, Scope::captureDays({2023, 5, 6}, {2023, 5, 6})), (std::vector<std::int64_t>{2, 1}));
  // The range ends before the day after its last one, so midnight of 2024-01-01, photo 8, stays
  // out.
  EXPECT_EQ(photoIds(reader, Scope::captureDays({2023, 12, 31}, {2023, 12, 31})), std::vector<std::int64_t>{7});
  EXPECT_EQ(photoIds(reader, Scope::undated()), std::vector<std::int64_t>{4});
  // No day follows the last one: the range has no upper end.
  EXPECT_EQ(photoIds(reader, Scope::captureDays({2024, 1, 1}, {INT64_MAX, 12, 31})), (std::vector<std::int64_t>{8, 5}));
}

TEST_F(CatalogQueries, UndatedPhotosComeLastInBothCaptureTimeDirections) {
  catalog.addPhoto(1, 11, "A", "CR2", taken({}));
  catalog.addPhoto(2, 11, "B", "CR2", taken("2023-05-06T10:00:00"));
  catalog.addPhoto(3, 11, "C", "CR2", taken("2023-05-07T10:00:00"));
  catalog.addPhoto(4, 10, "D", "CR2", taken({}));
  const auto& reader = open();
  // The two undated photos tie, and the folder path decides before the file name: photo 4 lies in
  // the root itself, with an empty path, and precedes photo 1 in "2023/". Descending turns this
  // tie round as well but still keeps both at the end.
  EXPECT_EQ(photoIds(reader, Scope::all(), everyFlag(), Sort{Sort::Field::captureTime, true}),
            (std::vector<std::int64_t>{2, 3, 4, 1}));
  EXPECT_EQ(photoIds(reader, Scope::all(), everyFlag(), Sort{Sort::Field::captureTime, false}),
            (std::vector<std::int64_t>{3, 2, 1, 4}));
}

TEST_F(CatalogQueries, FileNamesSortNumericallyThenByExtensionFolderAndId) {
  catalog.addPhoto(1, 11, "IMG_10", "CR2");
  catalog.addPhoto(2, 11, "IMG_2", "JPG");
  catalog.addPhoto(3, 11, "IMG_2", "cr2");
  catalog.addPhoto(4, 10, "IMG_2", "cr2");
  catalog.addPhoto(5, 10, "img_2", "CR2");
  const auto& reader = open();
  // Letter case does not separate names: the later terms and the id decide.
  EXPECT_EQ(photoIds(reader, Scope::all(), everyFlag(), Sort{Sort::Field::fileName, true}),
            (std::vector<std::int64_t>{4, 5, 3, 2, 1}));
  // Descending is the exact reverse of ascending, down to the id: photos 4 and 5 differ only in
  // letter case and swap places too.
  EXPECT_EQ(photoIds(reader, Scope::all(), everyFlag(), Sort{Sort::Field::fileName, false}),
            (std::vector<std::int64_t>{1, 2, 3, 5, 4}));
}

TEST_F(CatalogQueries, PhotosWithoutAFileRowAreInNoListButInTheValueCounts) {
  catalog.addPhoto(1, 11, "A", "CR2", rated(3.0));
  catalog.addPhoto(2, 20, "B", "CR2", labelled("Red"));
  // This photo names file 99, which has no row, so nothing leads from it to a folder or a root.
  catalog.photos.push_back({3, 99, std::nullopt, "2023-05-06T10:00:00", 3.0, 1.0, "Red"});
  const auto& reader = open();
  EXPECT_EQ(photoIds(reader), (std::vector<std::int64_t>{1, 2}));
  // Naming the photo by its id does not bring it back, since a list needs the file row for the
  // path.
  EXPECT_EQ(photoIds(reader, Scope::photos({1, 3})), std::vector<std::int64_t>{1});
  const auto counts = reader.photoCounts();
  // Counting by root goes through the file as well, so photo 3 is missing here, yet it makes the
  // count of rating 3 and of "Red" 2 below.
  EXPECT_EQ(counts.roots, (std::map<std::int64_t, std::int64_t>{{1, 1}, {2, 1}}));
  EXPECT_EQ(counts.ratings.at(3), 2);
  EXPECT_EQ(counts.colorLabels.at("Red"), 2);
  EXPECT_EQ(counts.flags.at(Catalog::Flag::picked), 1);
  // The one day counted is that of photo 3, which no list shows.
  EXPECT_EQ(reader.captureDays(), (std::vector<Catalog::CaptureDayCount>{{{2023, 5, 6}, 1}}));
  EXPECT_EQ(photoIds(reader, Scope::root(1)), std::vector<std::int64_t>{1});
  EXPECT_EQ(photoIds(reader, Scope::root(2)), std::vector<std::int64_t>{2});
}

TEST_F(CatalogQueries, PhotosCarryTheirPathsSidecarsAndValues) {
  Photo photo;
  photo.captureTime = "2021-06-12T14:03:27.483";
  photo.rating = 5.0;
  photo.pick = -1.0;
  photo.colorLabels = "Green";
  catalog.addPhoto(1, 11, "IMG_0001", "CR2", photo);
  // The sidecars belong to the file row and not to the photo, so they are set on the row that
  // addPhoto() has just appended. The "xmp" entry stays in the photo's list.
  catalog.files.back().sidecarExtensions = "xmp,JPG";
  const auto& reader = open();
  const auto photos = reader.photos(Scope::all(), everyFlag(), {});
  ASSERT_EQ(photos.size(), 1u);
  Catalog::Photo expected{1, 1, "2023/IMG_0001.CR2", {"xmp", "JPG"}, Catalog::CaptureTime{2021, 6, 12, 14, 3, 27},
                          5, Catalog::Flag::rejected, "Green"};
  EXPECT_EQ(photos[0], expected);
}

TEST_F(CatalogQueries, ARowWithANullWhereAValueBelongsFailsTheRead) {
  catalog.addPhoto(1, 11, "A", "CR2");
  // The catalog still opens with this row in it. The error comes when the photos are read, and it
  // fails the whole list instead of leaving out one photo.
  catalog.photos.back().colorLabels = DatabaseValue();
  const auto& reader = open();
  EXPECT_THROW(reader.photos(Scope::all(), everyFlag(), {}), RowDecodingError);
  // The counts skip unlabelled photos, NULL ones among them.
  EXPECT_TRUE(reader.photoCounts().colorLabels.empty());
}

TEST(LightroomFixtureCatalog, ReadsTheRealCatalogThroughASnapshot) {
  PELORA_REQUIRE_SHARED_FIXTURES(fixtures);
  const fs::path catalog = fixtures / "lrcat.rb" / "test_catalog_1.lrcat";
  if (!fs::exists(catalog)) GTEST_SKIP() << "lrcat.rb/test_catalog_1.lrcat is not among the shared fixtures";
  auto contents = [&] {
    std::ifstream stream(catalog, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(stream)), std::istreambuf_iterator<char>());
  };
  // Bytes and modification time are taken before the reader exists, to be compared after it is
  // gone.
  const std::string before = contents();
  const auto modified = fs::last_write_time(catalog);
  {
    // The reader lives only inside this block, so the comparisons below also cover what closing it
    // does.
    LightroomCatalogReader reader(catalogURL(catalog));
    EXPECT_EQ(reader.roots().size(), 2u);
    EXPECT_EQ(photoIds(reader).size(), 4u);
    EXPECT_EQ(reader.captureDays(),
              (std::vector<Catalog::CaptureDayCount>{{{2013, 9, 8}, 2}, {{2013, 12, 1}, 2}}));
    EXPECT_EQ(reader.collections(),
              (std::vector<Catalog::Collection>{{2, std::nullopt, "quick collection", Kind::quickCollection, 0},
                                                {3, std::nullopt, "Smart Collections", Kind::collectionSet, 0}}));
    EXPECT_EQ(reader.undatedPhotoCount(), 0);
    const auto photos = reader.photos(Scope::all(), everyFlag(), {});
    // An assertion and not an expectation, because the lines below index up to photos[3].
    ASSERT_EQ(photos.size(), 4u);
    EXPECT_EQ(photos[0].pathFromRoot, "_MAX3047.jpg");
    EXPECT_EQ(photos[0].captureTime, (Catalog::CaptureTime{2013, 9, 8, 6, 52, 7}));
    EXPECT_EQ(photos[3].pathFromRoot, "12-01 (MO) Pre-party Phoelix/_MAX7674.NEF");
    EXPECT_EQ(photos[3].sidecarExtensions, std::vector<std::string>{"xmp"});
  }
  EXPECT_EQ(contents(), before);
  EXPECT_EQ(fs::last_write_time(catalog), modified);
  // SQLite keeps its write-ahead log in a file with this ending, so none may be left beside the
  // catalog.
  EXPECT_FALSE(fs::exists(catalog.string() + "-wal"));
}

}  // namespace
}  // namespace pelora
