/*
 * Checks what `WorkingSetRequest` reads from a project database and how the values it returns
 * compare and hash. The fixture's tests write rows and the stored configuration with plain SQL,
 * then fetch on the same connection, so each fetch sees the writes before it. The project row has
 * to come first, since photos and groups are stored under project 1 and its import. The last test
 * builds its values by hand and needs no database.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "Database/Connection.h"
#include "ProjectFeature/Primary/WorkingSetRequest.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace pelora {
namespace {

using Ids = std::vector<std::int64_t>;
using Value = WorkingSetRequest::Value;

// A migrated project database on one connection, with photos of a given
// capture time and rating.
class WorkingSetRequestTest : public ::testing::Test {
 protected:
  // The database lives in memory and ends with its connection, so every test starts without rows
  // and can count on the first inserted ids being 1.
  WorkingSetRequestTest() : c(Connection::open(":memory:")) { testing::prepareProjectFixtureConnection(*c); }

  void addProjectRow() {
    c->execute("INSERT INTO projects (id, name) VALUES (1, 'Trip')");
    c->execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
  }
  // Returns the id of the `projectItems` row, which is the id the fetched value lists. The photo
  // and its image refer to each other, so the photo is inserted without a primary image and gets
  // it by an update at the end.
  std::int64_t photo(const std::string& dateTime, int rating) {
    c->execute("INSERT INTO importItems (importBatchId, contentType, originalDateTime) VALUES (1, 'public.jpeg', ?)",
               dateTime);
    // The id is read before the next insert, which would replace it with that of its own row.
    const auto item = c->lastInsertedRowID();
    c->execute("INSERT INTO projectItems (projectId, rating) VALUES (1, ?)", rating);
    const auto photo = c->lastInsertedRowID();
    c->execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", item, photo);
    c->execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", c->lastInsertedRowID(), photo);
    return photo;
  }
  std::int64_t group(const std::string& name, const Ids& photos) {
    c->execute("INSERT INTO projectGroups (projectId, name) VALUES (1, ?)", name);
    const auto id = c->lastInsertedRowID();
    for (auto p : photos) c->execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) VALUES (?, ?)", id, p);
    return id;
  }
  // The update names no id, as these tests hold a single project row.
  void sidebar(const SidebarItemID& item) { c->execute("UPDATE projects SET sidebarItemId = ?", encodeJSON(item)); }
  Value fetch() { return WorkingSetRequest{.projectId = 1}.fetch(*c); }

  std::unique_ptr<Connection> c;
};

TEST_F(WorkingSetRequestTest, WithoutAProjectRowTheDefaultConfigurationApplies) {
  // The photos need a project to belong to; the row goes before the fetch.
  addProjectRow();
  // The later photo is inserted first, so its id is the lower one. The expected order, `early`
  // then `late`, can then come only from the capture time and not from the ids.
  const auto late = photo("2024-05-01 10:00:00", 3);
  const auto early = photo("2024-01-01 10:00:00", 5);
  // With foreign keys off, deleting the project neither fails because of the rows that refer to it
  // nor takes them along.
  c->execute("PRAGMA foreign_keys = OFF");
  c->execute("DELETE FROM projects");

  const auto value = fetch();
  ASSERT_TRUE(value.query);
  EXPECT_EQ(value.query->sidebarItemId, SidebarItemID::allPhotos());
  EXPECT_EQ(value.query->sortOrder, WorkingSetSort::originalDateTime);
  EXPECT_FALSE(value.query->sortInvert);
  EXPECT_EQ(value.query->grouping, std::nullopt);
  EXPECT_EQ(value.query->projectId, 1);
  EXPECT_EQ(value.filteredIds, (Ids{early, late}));
  EXPECT_TRUE(value.ratings->empty());
  EXPECT_EQ(value.unfilteredCount, 2);
  EXPECT_EQ(value.filteredCount(), 2);
}

TEST_F(WorkingSetRequestTest, OnlyStarredReadsRatingsOnePerShownPhoto) {
  addProjectRow();
  const auto a = photo("2024-01-01 10:00:00", 5);
  const auto b = photo("2024-01-02 10:00:00", 2);
  const auto none = photo("2024-01-03 10:00:00", 0);
  // This photo's id is not kept because no result may list it: even all photos gives just `a`, `b`
  // and `none`, so a rating of 0 is shown and one of -1 is not.
  photo("2024-01-04 10:00:00", -1);
  // The first group of a new database has id 1, which `SidebarItemID::group(1)` below relies on.
  group("Picks", {a, b});

  sidebar(SidebarItemID{SidebarItemID::Starred{}});
  auto value = fetch();
  EXPECT_EQ(value.query->grouping, WorkingSetGrouping::byRating);
  EXPECT_EQ(value.filteredIds->size(), 2u);
  EXPECT_EQ(value.ratings, (std::map<std::int64_t, XMPRating>{{a, XMPRating::five}, {b, XMPRating::two}}));

  // Each of these items shows at least one photo, `a` being in all three, so empty ratings mean
  // that they were not read and not that there was nothing to rate.
  for (const auto& item : {SidebarItemID::allPhotos(), SidebarItemID::group(1), SidebarItemID::rating(Rating::five)}) {
    sidebar(item);
    value = fetch();
    EXPECT_EQ(value.query->grouping, std::nullopt) << encodeJSON(item);
    EXPECT_FALSE(value.filteredIds->empty()) << encodeJSON(item);
    EXPECT_TRUE(value.ratings->empty()) << encodeJSON(item);
  }
  sidebar(SidebarItemID::allPhotos());
  EXPECT_EQ(fetch().filteredIds, (Ids{a, b, none}));
}

TEST_F(WorkingSetRequestTest, FiltersNarrowTheIdsButNotTheUnfilteredCount) {
  addProjectRow();
  const auto a = photo("2024-01-01 10:00:00", 1);
  const auto b = photo("2024-01-02 10:00:00", 1);
  const auto c3 = photo("2024-01-03 10:00:00", 3);
  const auto picks = group("Picks", {a, b});
  const auto best = group("Best", {b});  // b stands in two groups

  // The ratings are 1, 1 and 3, so nothing passes the filter, yet the unfiltered count stays 3.
  c->execute("UPDATE projects SET ratingFilter = ?", encodeJSON(RatingFilter::exactly(Rating::five)));
  auto value = fetch();
  EXPECT_TRUE(value.filteredIds->empty());
  EXPECT_EQ(value.unfilteredCount, 3);

  // The five-star filter is still stored here; the flag alone brings all three photos back.
  c->execute("UPDATE projects SET isFilteringDisabled = 1");
  EXPECT_EQ(fetch().filteredIds, (Ids{a, b, c3}));

  // The two groups have three memberships, `a` and `b` in Picks and `b` in Best, but the result
  // lists two ids, since a photo counts once however many groups match.
  c->execute("UPDATE projects SET isFilteringDisabled = 0, ratingFilter = NULL, groupFilter = ?",
             encodeJSON(std::set<std::int64_t>{picks, best}));
  value = fetch();
  EXPECT_EQ(value.filteredIds, (Ids{a, b}));
  EXPECT_EQ(value.unfilteredCount, 3);

  // The unfiltered count follows the chosen sidebar item and not the project: Picks holds two of
  // the three photos, so it drops from 3 to 2.
  sidebar(SidebarItemID::group(picks));
  c->execute("UPDATE projects SET groupFilter = NULL");
  c->execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) VALUES (?, ?)", best, a);
  value = fetch();
  EXPECT_EQ(value.filteredIds, (Ids{a, b}));  // a is in both groups now, and still once
  EXPECT_EQ(value.unfilteredCount, 2);
}

// A fetch that cannot read one of its tables has to throw, so that an error is not mistaken for an
// empty working set.
TEST_F(WorkingSetRequestTest, AFailingStatementFailsTheFetch) {
  addProjectRow();
  c->execute("PRAGMA foreign_keys = OFF");
  c->execute("DROP TABLE projectGroupsItems");
  EXPECT_THROW(fetch(), DatabaseError);
}

TEST(WorkingSetRequestValue, EqualityAndHashingCoverTheFourFields) {
  const ProjectFilterQuery query{.projectId = 1, .grouping = WorkingSetGrouping::byRating};
  using Ratings = std::map<std::int64_t, XMPRating>;
  Ratings ratings;
  ratings.emplace(1, XMPRating::two);
  ratings.emplace(2, XMPRating::five);
  // Filled in the opposite order, this map still equals the first, because a `std::map` keeps its
  // keys sorted.
  Ratings sameRatings;
  sameRatings.emplace(2, XMPRating::five);
  sameRatings.emplace(1, XMPRating::two);
  // Equal values held apart compare as equal as those a copy shares.
  Value a{query, std::vector<std::int64_t>{1, 2}, ratings, 4};
  Value b{query, std::vector<std::int64_t>{1, 2}, sameRatings, 4};
  EXPECT_EQ(a, b);
  EXPECT_EQ(hashValue(a), hashValue(b));

  auto reordered = a;
  reordered.filteredIds = std::vector<std::int64_t>{2, 1};
  auto recounted = a;
  recounted.unfilteredCount = 5;
  auto rerated = a;
  // `a` must have kept its own ratings: if this write reached them, `a` and `rerated` would both
  // hold four for id 2 and compare equal.
  ratings[2] = XMPRating::four;
  rerated.ratings = ratings;
  auto requeried = a;
  requeried.query->sortInvert = true;
  auto unqueried = a;
  unqueried.query.reset();
  // Each copy differs from `a` in one field, with the query tried both changed and absent, so a
  // field left out of the comparison or the hash shows up here.
  for (const auto* other : {&reordered, &recounted, &rerated, &requeried, &unqueried}) {
    EXPECT_NE(a, *other);
    EXPECT_NE(hashValue(a), hashValue(*other));
  }

  EXPECT_EQ(Value::empty, Value{});
  EXPECT_EQ(Value::empty.filteredCount(), 0);
  EXPECT_EQ(Value::empty.unfilteredCount, 0);
  EXPECT_EQ(WorkingSetRequest{.projectId = 3}, WorkingSetRequest{.projectId = 3});
  EXPECT_EQ(std::hash<WorkingSetRequest>{}({.projectId = 3}), std::hash<WorkingSetRequest>{}({.projectId = 3}));
  EXPECT_NE(WorkingSetRequest{.projectId = 3}, WorkingSetRequest{.projectId = 4});
}

}  // namespace
}  // namespace pelora
