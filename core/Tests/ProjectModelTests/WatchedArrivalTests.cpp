/*
 * Checks what WatchedArrival::handleArrivals does with images that have arrived in a watched
 * folder: it pastes the given editing scopes from an earlier photo of that folder and, when told
 * to advance, may move the selection to an arrival. The fixture writes photos, edits, the folder
 * shown and the selection straight to the project database, and the tests then read the stored
 * edits or itemSelection back. Ids stand for age, a higher id being a later photo.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Database/JSONColumn.h"
#include "ProjectDatabaseTest.h"
#include "ProjectModel/Samples/SampleRecords.h"
#include "ProjectModel/WatchedArrival.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"

namespace pelora {
namespace {

using Ids = std::vector<std::int64_t>;

const RootURL watched = *RootURL::fromRawValue("file:///Watched/");
const RootURL elsewhere = *RootURL::fromRawValue("file:///Elsewhere/");

// A project with the folders Watched (1) and Elsewhere (2); photos are made
// of the sample rows, photo, image, import item and edit sharing their id.
class WatchedArrivalTest : public ProjectDatabaseTest {
 protected:
  WatchedArrivalTest() {
    insertProject();
    insert(*connection, ImportBatchSamples::sample(1, 1));
    insert(*connection, ImportFolderSamples::sample(1, 1, watched.rawValue()));
    insert(*connection, ImportFolderSamples::sample(2, 1, elsewhere.rawValue()));
  }

  // none writes no edit row, plain writes the display sample and cropped the crop sample, whose
  // ratio the tests read back as 0.8.
  enum class Edit { none, plain, cropped };
  void photo(std::int64_t id, std::string file, Edit edit = Edit::plain, XMPRating rating = XMPRating::zero,
             std::int64_t folder = 1) {
    insert(*connection, ImportItemSamples::sampleJPG(id, 1, folder, ImportItemStatus::processed, file));
    connection->inTransaction(TransactionKind::immediate, [&](Connection& c) {
      ProjectItemSamples::insertWithImage(c, id, id, 1, id, rating);
    });
    if (edit == Edit::plain) insert(*connection, ProjectEditSamples::sampleDisplay(id, id));
    if (edit == Edit::cropped) insert(*connection, ProjectEditSamples::sampleCropped(id, id));
  }
  // Changes only an edit row that exists, so photo() must have been called with an edit first; for
  // a photo made with Edit::none the statement matches no row.
  void cropOf(std::int64_t image, double ratio) {
    connection->execute("UPDATE projectEdits SET cropRatio = ? WHERE projectImageId = ?",
                        encodeColumnJSON(CropRatio(ratio)), image);
  }
  // Each edit has its image's id.
  ProjectEdit editOf(std::int64_t image) { return *findByKey<ProjectEdit>(*connection, image); }

  // Without a folder the column is set to NULL, which the cases below use for All Photos.
  void show(const std::optional<RootURL>& folder) {
    std::optional<std::string> item;
    if (folder) item = encodeColumnJSON(SidebarItemID::folder(*folder));
    connection->execute("UPDATE projects SET sidebarItemId = ? WHERE id = 1", item);
  }
  void select(std::int64_t id) { WorkingSetSelectedItem::replaceAll(*connection, {id}, id); }
  // The second value is empty when no row is primary, so a lost primary shows up even where the
  // selected ids are right.
  std::pair<Ids, std::optional<std::int64_t>> selection() {
    return {connection->fetchAll<std::int64_t>("SELECT projectItemId FROM itemSelection ORDER BY position"),
            connection->fetchOne<std::int64_t>("SELECT projectItemId FROM itemSelection WHERE isPrimary")};
  }

  void arrive(const Ids& images, std::optional<EditingScopes> scopes, bool advance) {
    WatchedArrival::handleArrivals(*connection, images, watched, scopes, advance);
  }
};

// The edited photos that must not serve as the source have crop ratios of their own (0.3, 0.5,
// 0.6), so the ratio found on photo 5 tells which one was taken. Going back from 5, photo 4 has no
// edit, 3 is rejected and 2 lies in the other folder, which leaves photo 1 with 0.8.
TEST_F(WatchedArrivalTest, AnArrivalTakesTheScopeFromTheNewestEarlierEditedPhotoOfItsFolder) {
  photo(1, "Day/a.jpg", Edit::cropped);  // a subfolder counts
  photo(2, "b.jpg", Edit::cropped, XMPRating::zero, 2);
  cropOf(2, 0.3);  // another folder
  photo(3, "c.jpg", Edit::cropped, XMPRating::rejected);
  cropOf(3, 0.5);  // rejected
  photo(4, "d.jpg", Edit::none);  // without edit
  photo(5, "e.jpg");
  photo(6, "f.jpg", Edit::cropped);
  cropOf(6, 0.6);  // later than the arrival
  const auto before = editOf(5);

  arrive({5}, EditingScopes{EditingScope::crop()}, false);
  const auto after = editOf(5);
  EXPECT_EQ(after.geometryComponentFields.cropRatio, CropRatio(0.8));
  EXPECT_EQ(after.inputComponentFields, before.inputComponentFields) << "only the crop scope";
  EXPECT_EQ(after.balanceComponentFields, before.balanceComponentFields);
  EXPECT_EQ(editOf(1).geometryComponentFields.cropRatio, CropRatio(0.8)) << "the source is left alone";
}

// Photo 1 is older and edited but lies in Elsewhere, so photo 2 has no source in Watched and the
// paste must change nothing, the crop included.
TEST_F(WatchedArrivalTest, TheFirstArrivalOfAFolderKeepsItsEdit) {
  photo(1, "a.jpg", Edit::cropped, XMPRating::zero, 2);
  photo(2, "b.jpg");
  const auto before = editOf(2);
  arrive({2}, EditingScopes{EditingScope::crop()}, false);
  EXPECT_EQ(editOf(2), before);
}

TEST_F(WatchedArrivalTest, AJPEGBesideAPrimaryRAWIsPastedButNeverSelected) {
  show(watched);
  photo(1, "a.jpg", Edit::cropped);
  select(1);
  // Photo 2: the RAW image 2 is primary, the JPEG image 12 lies beside it.
  photo(2, "b.dng");
  insert(*connection, ImportItemSamples::sampleJPG(12, 1, 1, ImportItemStatus::processed, "b.jpg"));
  insert(*connection, ProjectImage{.id = 12, .importItemId = 12, .projectItemId = 2, .role = ProjectImageRole::sooc});
  insert(*connection, ProjectEditSamples::sampleDisplay(12, 12));

  // Image id and photo id differ here: the paste goes to the edit of image 12 and takes 0.8 from
  // photo 1, while the selection stays on photo 1 although advance is on, because the arrival is
  // not the primary image of photo 2.
  arrive({12}, EditingScopes{EditingScope::crop()}, true);
  EXPECT_EQ(editOf(12).geometryComponentFields.cropRatio, CropRatio(0.8));
  EXPECT_EQ(selection(), std::pair(Ids{1}, std::optional<std::int64_t>(1)));
}

TEST_F(WatchedArrivalTest, TheSelectionAdvancesOnlyAsTheCasesSay) {
  struct Case {
    const char* name;
    std::optional<RootURL> shown;
    std::optional<std::int64_t> selected;
    Ids arrivals;
    XMPRating between = XMPRating::zero;  // photo 2's rating
    std::optional<RatingFilter> filter;
    std::pair<Ids, std::optional<std::int64_t>> expected;
  };
  using P = std::pair<Ids, std::optional<std::int64_t>>;
  // In Watched, photos 1 to 4 follow each other by id; photo 5 is newer but lies in Elsewhere.
  // With photo 1 selected, photo 2 between it and the arrival holds the selection back unless it
  // is rejected. In the filter case photos 3 and 4 arrive with ratings 1 and 0 under a filter of
  // at least 1, so 4 is hidden and 3 is selected.
  const Case cases[] = {
      {"newest selected: the arrival becomes the selection", watched, 2, {3}, XMPRating::zero, {}, P{{3}, 3}},
      {"All Photos shown: stays", std::nullopt, 2, {3}, XMPRating::zero, {}, P{{2}, 2}},
      {"another folder shown: stays", elsewhere, 2, {3}, XMPRating::zero, {}, P{{2}, 2}},
      {"an older photo selected, an edited one between: stays", watched, 1, {3}, XMPRating::zero, {}, P{{1}, 1}},
      {"a rejected photo between does not block", watched, 1, {3}, XMPRating::rejected, {}, P{{3}, 3}},
      {"the highest visible candidate wins", watched, 2, {3, 4}, XMPRating::zero, {}, P{{4}, 4}},
      {"a candidate hidden by the rating filter is passed over", watched, 2, {3, 4}, XMPRating::one,
       RatingFilter::atLeast(Rating::one), P{{3}, 3}},
      {"no primary: the newest visible arrival", watched, std::nullopt, {3, 4}, XMPRating::zero, {}, P{{4}, 4}},
      {"a newer photo selected: stays", watched, 5, {3}, XMPRating::zero, {}, P{{5}, 5}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case inserts the same ids again, so the rows of the case before must go first.
    connection->execute("DELETE FROM itemSelection");
    connection->execute("DELETE FROM projectItems");
    connection->execute("DELETE FROM importItems");
    photo(1, "a.jpg", Edit::plain, XMPRating::one);
    photo(2, "b.jpg", Edit::plain, c.between);
    photo(3, "c.jpg", Edit::plain, XMPRating::one);
    // Photo 4, unrated, exists only where it arrives.
    if (std::find(c.arrivals.begin(), c.arrivals.end(), 4) != c.arrivals.end()) photo(4, "d.jpg", Edit::plain);
    photo(5, "e.jpg", Edit::plain, XMPRating::one, 2);
    show(c.shown);
    // A case without a filter writes NULL, which also clears the filter left by the case before.
    std::optional<std::string> filter;
    if (c.filter) filter = encodeColumnJSON(*c.filter);
    connection->execute("UPDATE projects SET ratingFilter = ? WHERE id = 1", filter);
    if (c.selected) select(*c.selected);
    // No scopes are passed, so nothing is pasted and only the selection can change.
    arrive(c.arrivals, std::nullopt, true);
    EXPECT_EQ(selection(), c.expected);
  }
}

TEST_F(WatchedArrivalTest, WithoutAdvanceOrPasteNothingChanges) {
  show(watched);
  photo(1, "a.jpg", Edit::cropped);
  photo(2, "b.jpg");
  const auto before = editOf(2);
  arrive({2}, std::nullopt, false);
  EXPECT_EQ(editOf(2), before);
  EXPECT_EQ(selection().first, Ids{});
}

TEST_F(WatchedArrivalTest, AnImageWithoutAPhotoIsSkippedAndAFailingQueryRollsTheWriteBack) {
  show(watched);
  photo(1, "a.jpg", Edit::cropped);
  photo(2, "b.jpg");
  // No image 99 exists: the call must pass over it without throwing and without selecting
  // anything, though Watched is shown and advance is on.
  arrive({99}, EditingScopes{EditingScope::crop()}, true);
  EXPECT_EQ(selection().first, Ids{});

  const auto before = editOf(2);
  // With the table gone, the part of the work that needs the selection throws. The transaction
  // opened here takes the paste back with it, so the edit of photo 2 equals the one read before.
  connection->execute("DROP TABLE itemSelection");
  EXPECT_ANY_THROW(connection->inTransaction(TransactionKind::immediate, [&](Connection& c) {
    WatchedArrival::handleArrivals(c, {2}, watched, EditingScopes{EditingScope::crop()}, true);
  }));
  EXPECT_EQ(editOf(2), before) << "the paste went with the failed write";
}

}  // namespace
}  // namespace pelora
