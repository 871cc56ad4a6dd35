/*
 * Builds a small Lightroom catalog on disk, asks LightroomRecording to prepare an import from it,
 * and checks what is kept in memory and what reaches the project database. Making the recording
 * reads ratings, photo links and collections and already writes the collections; record() later
 * links single import items to them within the caller's transaction. The remaining tests take away
 * the files, the collection table or the whole catalog to show which parts survive each failure.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "Database/Connection.h"
#include "ImportClient/Sources/LightroomRecording.h"
#include "ImportTestSupport.h"
#include "LightroomCatalogFixture/LightroomCatalogFixture.h"
#include "Logging/Logger.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Ids = std::vector<std::int64_t>;

// The kind that makes collection 20 a set. Collection 21 names no kind and so takes the fixture's
// default.
constexpr const char* kSet = "com.adobe.ag.library.group";

// A catalog of photos 1 (rejected, three stars), 2 (unflagged, unrated) and
// 3 (picked, five stars), photo 3 in the collection "Alps" of the set
// "Trips"; the project's import items 1 to 3 stand for their files.
class LightroomRecordingTest : public testing::ImportDatabaseTest {
 protected:
  // Folder 10 lies in root 1, so photo 1 resolves to /Volumes/Photos/2023/A.CR2, the same URL that
  // file("A.CR2") builds. The two must stay in step, since requested files are looked up by URL.
  LightroomRecordingTest() {
    catalog.roots = {{1, "Photos", "/Volumes/Photos/"}};
    catalog.folders = {{10, 1, "2023/"}};
    catalog.addPhoto(1, 10, "A", "CR2", photo(3.0, -1.0));
    catalog.addPhoto(2, 10, "B", "CR2", photo({}, 0.0));
    catalog.addPhoto(3, 10, "C", "CR2", photo(5.0, 1.0));
    catalog.collections = {{20, std::nullopt, "Trips", kSet, 0.0}, {21, 20, "Alps"}};
    catalog.memberships = {{1, 21, 3}};
    const auto batch = insertBatch("importing");
    // The import items get explicit ids so that tests can pass 1 to 3 straight to record().
    database.write([&](Connection& c) {
      for (int i = 1; i <= 3; ++i)
        c.execute("INSERT INTO importItems (id, importBatchId, contentType) VALUES (?, ?, 'public.jpeg')", i, batch);
    });
  }

  // The rating is a database value and not a number, so that an unrated photo can be given as
  // `{}`.
  static testing::LightroomCatalogFixture::Photo photo(DatabaseValue rating, double pick) {
    testing::LightroomCatalogFixture::Photo p;
    p.rating = std::move(rating);
    p.pick = pick;
    return p;
  }
  static URL file(const std::string& name) { return URL::fileURL("/Volumes/Photos/2023/" + name, false); }
  static AbsoluteURL absolute(const std::string& name) { return *AbsoluteURL::fromURL(file(name)); }

  // Writes the catalog on the first call only. Changes to `catalog` after that do not reach the
  // disk, while changes a test makes to the file itself are kept.
  LightroomCatalogPhotosImportRequest request(std::vector<LightroomCatalogPhotosImportRequest::File> files) {
    if (!fs::exists(catalogPath())) catalog.write(catalogPath());
    LightroomCatalogPhotosImportRequest r;
    r.catalog = URL::fileURL(catalogPath().string(), false);
    r.files = std::move(files);
    return r;
  }
  fs::path catalogPath() const { return folder.path() / "Catalog.lrcat"; }
  // Null either when no recording was made or when it is of another type, so a test's check for a
  // recording also checks its type.
  std::shared_ptr<const LightroomRecording> make(const LightroomCatalogPhotosImportRequest& r) {
    return std::dynamic_pointer_cast<const LightroomRecording>(
        inContext([&] { return LightroomRecording::make(1, r); }));
  }
  // Every line starts with the empty string, so logged("") counts all of them and can prove that
  // nothing was logged.
  long logged(const std::string& prefix) {
    auto lines = logs.messages("PhotoEditor", "Importing");
    return std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.starts_with(prefix); });
  }
  Ids ids(const std::string& sql) {
    return database.read([&](Connection& c) { return c.fetchAll<std::int64_t>(sql); });
  }

  testing::TemporaryDirectory folder;
  testing::LightroomCatalogFixture catalog;
  LogCapture logs;
};

TEST_F(LightroomRecordingTest, RatingsLinksAndCollectionsOfTheRequestedFiles) {
  // Local id 99 has no photo in the catalog, and the last entry repeats the URL of the first with
  // another id.
  auto recording = make(request({{file("A.CR2"), 1}, {file("B.CR2"), 2}, {file("C.CR2"), 3}, {file("D.CR2"), 99},
                                 {file("A.CR2"), 2}}));
  ASSERT_TRUE(recording);
  EXPECT_EQ(recording->rating(absolute("A.CR2")), XMPRating::rejected) << "flagged rejected, whatever its stars";
  EXPECT_EQ(recording->rating(absolute("B.CR2")), XMPRating::zero);
  EXPECT_EQ(recording->rating(absolute("C.CR2")), XMPRating::five);
  EXPECT_EQ(recording->rating(absolute("D.CR2")), std::nullopt) << "not in the catalog";
  EXPECT_EQ(recording->rating(absolute("E.CR2")), std::nullopt) << "not requested";
  EXPECT_EQ(recording->photos().at(absolute("A.CR2")).localId, 1) << "of two files with one URL the first wins";
  // The photo keeps the local id from the request although the catalog knows nothing of it. It has
  // no rating and no collections, but record() can still link it.
  EXPECT_EQ(recording->photos().at(absolute("D.CR2")), (LightroomCatalogPhoto{99, {}})) << "still linked";
  EXPECT_EQ(recording->photos().at(absolute("C.CR2")).collectionIds, (std::set<std::int64_t>{21}));

  ASSERT_TRUE(recording->tree());
  // Checked before the first record() call, which needs these rows to link to.
  EXPECT_EQ(ids("SELECT localId FROM lrcatCollections ORDER BY localId"), (Ids{20, 21})) << "written when made";
  database.write([&](Connection& c) {
    recording->record(c, absolute("C.CR2"), 3);
    recording->record(c, absolute("D.CR2"), 2);
    recording->record(c, absolute("E.CR2"), 1);  // not requested: nothing
  });
  // Ordered by import item: item 2 holds photo 99, item 3 holds photo 3, and item 1 has no row
  // because E.CR2 was not requested.
  EXPECT_EQ(ids("SELECT localId FROM lrcatItems ORDER BY importItemId"), (Ids{99, 3}));
  // The catalog puts photo 3 in collection 21 only. The row for 20 comes from following the parent
  // upwards.
  EXPECT_EQ(ids("SELECT c.localId FROM lrcatCollectionItems i JOIN lrcatCollections c ON c.id = i.lightroomCollectionId "
                "WHERE i.importItemId = 3 ORDER BY c.localId"),
            (Ids{20, 21}))
      << "the collection and the set above it";
  EXPECT_EQ(logged(""), 0);
}

TEST_F(LightroomRecordingTest, ARequestWithoutFilesStillRecordsTheCollections) {
  auto recording = make(request({}));
  ASSERT_TRUE(recording);
  EXPECT_TRUE(recording->ratings().empty());
  EXPECT_TRUE(recording->photos().empty());
  // The braces make a list with one element, the count 2. With parentheses it would be two zeros.
  EXPECT_EQ(ids("SELECT count(*) FROM lrcatCollections"), Ids{2});
}

TEST_F(LightroomRecordingTest, CollectionsThatCannotBeReadLeaveEmptyMembershipsAndNoTree) {
  // Has to come before the table is dropped, because it writes the catalog file. The inner scope
  // then ends the connection before the catalog is read.
  auto r = request({{file("C.CR2"), 3}});
  {
    auto connection = Connection::open(catalogPath().string());
    connection->execute("DROP TABLE AgLibraryCollection");
  }
  auto recording = make(r);
  ASSERT_TRUE(recording);
  EXPECT_EQ(logged("Reading collections from " + catalogPath().string() + " failed: "), 1);
  EXPECT_FALSE(recording->tree());
  // The failure is limited to collections: links and ratings are kept, and the photo merely has an
  // empty set of collections.
  EXPECT_EQ(recording->photos().at(absolute("C.CR2")), (LightroomCatalogPhoto{3, {}}));
  EXPECT_EQ(recording->rating(absolute("C.CR2")), XMPRating::five) << "the ratings were read";
  EXPECT_EQ(ids("SELECT count(*) FROM lrcatCollections"), Ids{0});
}

TEST_F(LightroomRecordingTest, ACatalogThatCannotBeOpenedGivesNoRecording) {
  // Built by hand, since the request() helper would create a catalog.
  LightroomCatalogPhotosImportRequest r;
  r.catalog = URL::fileURL((folder.path() / "Missing.lrcat").string(), false);
  r.files = {{file("A.CR2"), 1}};
  // The reader tries twice, a second apart on the clock.
  auto done = std::make_shared<std::atomic<bool>>(false);
  // Runs as a task so that the test can move the clock while the reader waits between its tries.
  // Called directly, it would wait for a clock that nobody advances.
  auto making = inContext([&] {
    return Task<std::shared_ptr<const SourceRecording>>([r, done] {
      auto recording = LightroomRecording::make(1, r);
      *done = true;
      return recording;
    });
  });
  // Lets the task run up to its wait, then moves the clock one second, for at most ten rounds.
  for (int second = 0; second < 10 && !*done; ++second) {
    settle();
    advance(std::chrono::seconds(1));
  }
  EXPECT_FALSE(making.value());
  // One line for the whole attempt, although the reader tried more than once.
  EXPECT_EQ(logged("Opening " + (folder.path() / "Missing.lrcat").string() + " failed: "), 1);
}

TEST_F(LightroomRecordingTest, TheCatalogRatingOfAPhoto) {
  using Flag = LightroomCatalog::Flag;
  struct Case {
    std::optional<std::int64_t> stars;
    std::optional<Flag> flag;
    XMPRating expected;
  };
  // A rejected flag outweighs three stars, and -1 stars also means rejected. Nine stars lie
  // outside the scale and give zero; they are not cut down to five.
  for (const auto& c : std::vector<Case>{{3, Flag::rejected, XMPRating::rejected},
                                         {std::nullopt, std::nullopt, XMPRating::zero},
                                         {5, Flag::picked, XMPRating::five},
                                         {-1, std::nullopt, XMPRating::rejected},
                                         {9, std::nullopt, XMPRating::zero}}) {
    LightroomCatalog::Photo photo;
    photo.rating = c.stars;
    photo.flag = c.flag;
    EXPECT_EQ(CatalogRecords::rating(photo), c.expected) << c.stars.value_or(-99);
  }
}

}  // namespace
}  // namespace pelora
