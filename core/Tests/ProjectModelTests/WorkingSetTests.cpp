/*
 * Drives the working set, the numbered list of photos in itemSet, together with the selection
 * stored in itemSelection. Tests fill the set from a query or from given ids, change the
 * selection, and compare the stored rows. A rebuild carries the selection over: selected photos
 * that left lose their rows, and a selection whose primary was hidden is remembered in
 * WorkingSetClient so that it can return. Triggers keep one row primary unless
 * sqliteundo_isReplaying says that an undo is being replayed. Later tests bound the cost of the
 * writes by counting SQLite instructions and changed rows, and the last one checks that observers
 * hear of the changes.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

#include "Database/Observation.h"
#include "ProjectDatabaseTest.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectModel/WorkingSet/WorkingSetTables.h"
#include "Database/DefaultDatabase.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace pelora {
namespace {

using Ids = std::vector<std::int64_t>;

class WorkingSetTest : public ProjectDatabaseTest {
 protected:
  WorkingSetTest() { insertProject(); }

  // insertPhoto gives two ids: the date and name go to the import item, the rating to the project
  // item, and the latter's id is returned, since the working set and the selection refer to photos
  // by it. An absent date or name is stored as NULL, and a rating of -1 means rejected.
  std::int64_t photo(std::optional<std::string> dateTime, std::optional<std::string> fileName, int rating) {
    auto added = insertPhoto();
    connection->execute("UPDATE importItems SET originalDateTime = ?, originalFileName = ? WHERE id = ?", dateTime,
                        fileName, added.item);
    connection->execute("UPDATE projectItems SET rating = ? WHERE id = ?", rating, added.projectItem);
    return added.projectItem;
  }
  Ids photos(int count) {
    Ids ids;
    for (int i = 0; i < count; ++i) ids.push_back(photo(std::nullopt, std::nullopt, 0));
    return ids;
  }

  Ids setIds() { return connection->fetchAll<std::int64_t>("SELECT projectItemId FROM itemSet ORDER BY position"); }
  Ids positions() { return connection->fetchAll<std::int64_t>("SELECT position FROM itemSet ORDER BY position"); }
  WorkingSet::Value value() { return WorkingSet{}.fetch(*connection); }
  std::vector<WorkingSetSelectedItem> selection() { return WorkingSetSelectedItem::inOrder(*connection); }
  // The lambda returns by value, so the caller compares a copy that later rebuilds do not change.
  std::vector<DisplacedSelection> displaced() {
    return dependency<WorkingSetClient::Key>()->displacedSelections.withValue([](auto& d) { return d; });
  }

  // Shows the photos in just the order given, with the default context apart from the grouping, so
  // a test can hide and bring back photos without changing ratings or the sidebar item.
  void showIds(const Ids& ids, std::optional<WorkingSetGrouping> grouping = std::nullopt) {
    WorkingSetContext context;
    context.grouping = grouping;
    WorkingSetItem::populateFromIds(*connection, ids, context);
  }
  void select(const Ids& ids, std::int64_t primary) {
    WorkingSetSelectedItem::replaceAll(*connection, ids, primary);
  }
  // The project id is filled in here, so the queries in the tests name only the fields they are
  // about.
  void populate(ProjectFilterQuery query) {
    query.projectId = 1;
    WorkingSetItem::populate(*connection, query);
  }
};

// -- Tables and triggers ------------------------------------------------------

TEST_F(WorkingSetTest, CreatingTheTablesAgainLeavesAnEmptySetAndTheDefaultContext) {
  showIds(photos(2));
  // Both functions run twice more on a connection whose set already holds two photos: repeating
  // them must not fail, and must leave the set empty and not merely intact.
  for (int i = 0; i < 2; ++i) createWorkingSetTables(*connection);
  for (int i = 0; i < 2; ++i) createWorkingSetTriggers(*connection);
  EXPECT_TRUE(setIds().empty());
  using Row = std::tuple<std::int64_t, std::string, std::string, std::int64_t, std::optional<std::string>>;
  // Reads the whole row, so adding or reordering a column of itemSetContext breaks this tuple. The
  // sidebar item and the sort order are stored as JSON, hence the quotes inside the sort order's
  // text.
  EXPECT_EQ(connection->fetchAll<Row>("SELECT * FROM itemSetContext"),
            (std::vector<Row>{{1, R"({"allPhotos":{}})", R"("originalDateTime")", 0, std::nullopt}}));
  EXPECT_EQ(WorkingSetContext::fetch(*connection), WorkingSetContext::defaultValue);
  // Four triggers after repeated creation shows that none was added twice.
  EXPECT_EQ(*connection->fetchOne<std::int64_t>(
                "SELECT count(*) FROM sqlite_temp_master WHERE type = 'trigger' AND tbl_name = 'itemSelection'"),
            4);
}

TEST_F(WorkingSetTest, TheSelectionKeepsOnePrimaryUnlessTheUndoEngineReplays) {
  const Ids p = photos(3);
  auto primaries = [&] {
    return connection->fetchAll<std::int64_t>("SELECT projectItemId FROM itemSelection WHERE isPrimary");
  };
  // No row asks to be primary, so the insert trigger has to elect one; the first row inserted gets
  // it and the two after it leave it alone.
  connection->execute("INSERT INTO itemSelection (projectItemId, position) VALUES (?, 0), (?, 1), (?, 2)", p[0], p[1],
                      p[2]);
  EXPECT_EQ(primaries(), Ids{p[0]});
  // Setting the flag on the row that already has it must not lead the trigger to clear it.
  connection->execute("UPDATE itemSelection SET isPrimary = 1 WHERE projectItemId = ?", p[0]);
  EXPECT_EQ(primaries(), Ids{p[0]});

  // While replaying, none of the four triggers acts: the partial unique
  // index refuses a second primary that T1 or T2 would have prevented.
  connection->createFunction("sqliteundo_isReplaying", 0, {},
                             [](const FunctionArguments&) { return DatabaseValue(true); });
  EXPECT_THROW(connection->execute("UPDATE itemSelection SET isPrimary = 1 WHERE projectItemId = ?", p[1]),
               DatabaseError);
  // p[2] has to leave the table first; otherwise the insert below could fail for the photo being
  // selected already and not for the second primary.
  connection->execute("DELETE FROM itemSelection WHERE projectItemId = ?", p[2]);
  EXPECT_THROW(connection->execute("INSERT INTO itemSelection (projectItemId, isPrimary, position) VALUES (?, 1, 5)",
                                   p[2]),
               DatabaseError);
  showIds({p[1]});
  connection->execute("DELETE FROM itemSelection WHERE projectItemId = ?", p[0]);  // T4 would elect p1
  EXPECT_TRUE(primaries().empty());
  connection->execute("INSERT INTO itemSelection (projectItemId, position) VALUES (?, 9)", p[2]);  // nor T3
  EXPECT_TRUE(primaries().empty());
}

// A group key is the text of a whole number from -1 to 5, with an optional single sign and nothing
// around it. So "+3" gives three, "6" is out of range, "1 " fails on its trailing space, and the
// number of twenty nines, too large for 64 bits, must give no key instead of wrapping to some
// rating.
TEST(WorkingSetGroupKey, ParsesDecimalRatingsOnlyWhenGrouped) {
  using Key = WorkingSetContext::GroupKey;
  const auto byRating = std::optional(WorkingSetGrouping::byRating);
  const std::vector<std::pair<std::optional<std::string>, std::optional<Key>>> cases{
      {"5", Key{XMPRating::five}}, {"+3", Key{XMPRating::three}}, {"-1", Key{XMPRating::rejected}},
      {"0", Key{XMPRating::zero}}, {"6", std::nullopt},            {"", std::nullopt},
      {"+", std::nullopt},         {"x1", std::nullopt},           {"1 ", std::nullopt},
      {"+-1", std::nullopt},       {"99999999999999999999", std::nullopt}, {std::nullopt, std::nullopt}};
  for (const auto& [text, expected] : cases) EXPECT_EQ(Key::parse(text, byRating), expected) << text.value_or("nil");
  // The same text that parses under grouping gives no key without it.
  EXPECT_EQ(Key::parse("5", std::nullopt), std::nullopt);
}

// -- Population ---------------------------------------------------------------

TEST_F(WorkingSetTest, PopulationNumbersThePhotosInTheQuerysOrder) {
  const auto p1 = photo("2024-03", "c.jpg", 3);
  const auto p2 = photo("2024-01", "e.jpg", 0);
  const auto p3 = photo(std::nullopt, "a.jpg", 5);
  const auto p4 = photo("2024-02", std::nullopt, 3);
  photo("2024-04", "b.jpg", -1);  // rejected: not among all photos
  struct Case {
    WorkingSetSort sort;
    bool invert;
    Ids expected;
  };
  // By date the order is p2 (01), p4 (02), p1 (03); p3 has no date and comes last, also when
  // inverted, so inverting is more than reading the list backwards. By name p4, which has none, is
  // last in the same way. By rating p4 and p1 tie at 3 and keep their date order in both
  // directions.
  const std::vector<Case> cases{
      {WorkingSetSort::originalDateTime, false, {p2, p4, p1, p3}},
      {WorkingSetSort::originalDateTime, true, {p1, p4, p2, p3}},
      {WorkingSetSort::importOrder, false, {p1, p2, p3, p4}},
      {WorkingSetSort::importOrder, true, {p4, p3, p2, p1}},
      {WorkingSetSort::originalFileName, false, {p3, p1, p2, p4}},
      {WorkingSetSort::rating, false, {p3, p4, p1, p2}},
      {WorkingSetSort::rating, true, {p2, p4, p1, p3}},
  };
  for (const auto& c : cases) {
    populate({.sortOrder = c.sort, .sortInvert = c.invert});
    EXPECT_EQ(setIds(), c.expected) << static_cast<int>(c.sort) << c.invert;
    // Numbering starts again at 0 without gaps for each population, so the rows of the one before
    // have been replaced and not added to.
    EXPECT_EQ(positions(), (Ids{0, 1, 2, 3}));
    EXPECT_EQ(WorkingSetContext::fetch(*connection)->sortOrder, c.sort);
  }
  EXPECT_EQ(*connection->fetchOne<std::string>("SELECT sortOrder FROM itemSetContext"), R"("rating")");
}

TEST_F(WorkingSetTest, PopulationWithTheIdsAQueryGaveKeepsThemAndLeavesOutPhotosDeletedSince) {
  const Ids ids = photos(4);
  const ProjectFilterQuery query{.projectId = 1, .sortOrder = WorkingSetSort::rating, .grouping = WorkingSetGrouping::byRating};
  // Both changes happen after the ids were listed, as they could between running a query and
  // storing its result.
  connection->execute("UPDATE projectItems SET rating = 4 WHERE id = ?", ids[3]);
  connection->execute("DELETE FROM projectItems WHERE id = ?", ids[1]);
  // The order given wins over the query's sort: ids[3], rated 4, would come first by rating but
  // stays last. ids[1] is gone, and the numbers close up over it to 0, 1, 2. The group keys are
  // read from the ratings as they are now, hence "4" for ids[3].
  WorkingSetItem::populate(*connection, query, {ids[2], ids[1], ids[0], ids[3]});
  EXPECT_EQ(setIds(), (Ids{ids[2], ids[0], ids[3]}));
  EXPECT_EQ(positions(), (Ids{0, 1, 2}));
  EXPECT_EQ(connection->fetchAll<std::string>("SELECT groupKey FROM itemSet ORDER BY position"),
            (std::vector<std::string>{"0", "0", "4"}));
  EXPECT_EQ(WorkingSetContext::fetch(*connection)->sortOrder, WorkingSetSort::rating);
}

TEST_F(WorkingSetTest, GroupingByRatingKeysEachPhotoOnceByItsRating) {
  const auto p1 = photo("2024-03", "c.jpg", 3);
  const auto p2 = photo("2024-01", "e.jpg", 0);
  const auto p3 = photo(std::nullopt, "a.jpg", 5);
  const auto rejected = photo("2024-04", "b.jpg", -1);
  // p1 is put in two groups, so a population that joined the groups would list it twice.
  for (const char* name : {"one", "two"}) {
    const auto group = insert(*connection, ProjectGroup::Draft{.projectId = 1, .name = name});
    connection->execute("INSERT INTO projectGroupsItems (projectGroupId, projectItemId) VALUES (?, ?)", group, p1);
  }
  populate({.grouping = WorkingSetGrouping::byRating});
  EXPECT_EQ(setIds(), (Ids{p3, p1, p2}));
  EXPECT_EQ(connection->fetchAll<std::string>("SELECT groupKey FROM itemSet ORDER BY position"),
            (std::vector<std::string>{"5", "3", "0"}));
  // Rejected photos are missing from the set above but have a sidebar item of their own, where
  // they are keyed "-1".
  populate({.sidebarItemId = {SidebarItemID::Rejected{}}, .grouping = WorkingSetGrouping::byRating});
  EXPECT_EQ(setIds(), Ids{rejected});
  EXPECT_EQ(*connection->fetchOne<std::string>("SELECT groupKey FROM itemSet"), "-1");
  populate({});
  EXPECT_EQ(connection->fetchAll<std::optional<std::string>>("SELECT groupKey FROM itemSet"),
            (std::vector<std::optional<std::string>>(3, std::nullopt)));
  // Three populations have rewritten the one context row with id 1 and added none.
  EXPECT_EQ(connection->fetchAll<std::int64_t>("SELECT id FROM itemSetContext"), Ids{1});
}

TEST_F(WorkingSetTest, OnlyAChangeOfSidebarItemForgetsTheDisplacedSelections) {
  photos(2);
  auto client = dependency<WorkingSetClient::Key>();
  // No photo here has the id 999, so a rebuild cannot use up this entry by bringing its photo
  // back; it goes only if the list itself is cleared.
  client->displacedSelections.withValue([](auto& d) { d.push_back({999, {999}}); });
  populate({});  // the first population counts as the same item
  populate({});
  EXPECT_EQ(displaced().size(), 1u);
  populate({.sidebarItemId = {SidebarItemID::Starred{}}});
  EXPECT_TRUE(displaced().empty());
}

// -- Carrying the selection over ------------------------------------------------

TEST_F(WorkingSetTest, SurvivorsKeepTheirPositionsAndTheFirstOfThemIsPrimary) {
  const Ids p = photos(4);
  showIds(p);
  connection->execute("INSERT INTO itemSelection (projectItemId, position) VALUES (?, 5), (?, 2), (?, 8)", p[3], p[1],
                      p[2]);
  // Inserted in no order, the restore still elects the first by position.
  connection->execute("UPDATE itemSelection SET isPrimary = 0");  // no primary before the rebuild
  // p[1], the first by position, leaves. Of the others p[3] is at 5 and p[2] at 8, so p[3] becomes
  // primary although p[2] stands before it in the working set. The positions stay 5 and 8:
  // survivors are not renumbered.
  showIds({p[0], p[2], p[3]});
  EXPECT_EQ(selection(), (std::vector<WorkingSetSelectedItem>{{p[3], true, 5}, {p[2], false, 8}}));
  // An entry is kept for a hidden primary, and there was none before this rebuild.
  EXPECT_TRUE(displaced().empty());
}

TEST_F(WorkingSetTest, AHiddenPrimaryPassesToTheNextSelectedPhotoAndComesBackWithItsSelection) {
  const Ids p = photos(4);
  const auto [a, b, c, d] = std::tuple(p[0], p[1], p[2], p[3]);
  showIds(p);
  select({b, c, d}, c);
  // The rows of B and D keep positions 0 and 2, and D is primary as the next selected photo after
  // C. The entry holds the selection as it was before C went, {b, c, d}, with C as the photo whose
  // return brings it back.
  showIds({a, b, d});  // hides the primary C
  EXPECT_EQ(selection(), (std::vector<WorkingSetSelectedItem>{{b, false, 0}, {d, true, 2}}));
  EXPECT_EQ(displaced(), (std::vector<DisplacedSelection>{{c, {b, c, d}}}));

  showIds({a, b, c, d});  // undone: the displaced selection comes back
  EXPECT_EQ(selection(), (std::vector<WorkingSetSelectedItem>{{b, false, 0}, {c, true, 1}, {d, false, 2}}));
  EXPECT_TRUE(displaced().empty());

  // Hiding every selected photo selects the one now at the primary's place.
  select({c}, c);
  // C stood at index 2 of {a, b, c, d}, and index 2 of the new set is D. The new row also gets
  // position 2.
  showIds({a, b, d});
  EXPECT_EQ(selection(), (std::vector<WorkingSetSelectedItem>{{d, true, 2}}));
  // D's index 2 lies past the end of a set of one photo, so A is taken, at position 0.
  showIds({a});
  EXPECT_EQ(selection(), (std::vector<WorkingSetSelectedItem>{{a, true, 0}}));
  // Only part of a displaced selection is back: it returns with what is.
  showIds({a, c});
  EXPECT_EQ(selection(), (std::vector<WorkingSetSelectedItem>{{c, true, 0}}));
  EXPECT_TRUE(displaced().empty());  // the entry taken and the newer one go
  // With no photo left to take the place, the selection ends empty and nothing throws.
  showIds({});
  EXPECT_TRUE(selection().empty());
}

TEST_F(WorkingSetTest, AfterASidebarChangeOnlyTheSurvivorsRemain) {
  const auto kept = photo("2024-01", "a", 0);
  const auto hidden = photo("2024-02", "b", 0);
  populate({});
  select({hidden, kept}, hidden);
  // Both photos are rated 0, so the Starred set is empty. Because the sidebar item changed, no
  // photo is selected in their place and nothing is remembered for a return.
  populate({.sidebarItemId = {SidebarItemID::Starred{}}});
  EXPECT_TRUE(selection().empty());
  EXPECT_TRUE(displaced().empty());
  connection->execute("UPDATE projectItems SET rating = 2");
  populate({.sidebarItemId = {SidebarItemID::Starred{}}});
  select({hidden, kept}, hidden);
  // The primary is no longer starred, but the set is not rebuilt until the sidebar item changes as
  // well. That rebuild compares the selection with all photos, where both are present, so the rows
  // and the primary stay as they were.
  connection->execute("UPDATE projectItems SET rating = 0 WHERE id = ?", hidden);
  populate({});  // back to all photos: both survive
  EXPECT_EQ(selection(), (std::vector<WorkingSetSelectedItem>{{hidden, true, 0}, {kept, false, 1}}));
}

// -- Selection moves --------------------------------------------------------------

TEST_F(WorkingSetTest, SelectionWritesNumberAndAppendInOrder) {
  const Ids p = photos(4);
  const auto [a, b, c, z] = std::tuple(p[0], p[1], p[2], p[3]);
  showIds({a, b, c});
  select({a, b, c}, b);
  EXPECT_EQ(selection(), (std::vector<WorkingSetSelectedItem>{{a, false, 0}, {b, true, 1}, {c, false, 2}}));
  // z is not among the ids selected, so it cannot be primary; the first of them, a, is.
  select({a, b}, z);
  EXPECT_EQ(value().primaryId, a);
  // a is selected already and z is outside the set, so only c is added, at 2, after the positions
  // 0 and 1 in use.
  WorkingSetSelectedItem::append(*connection, {c, a, z});  // z is not in the working set
  EXPECT_EQ(selection().back(), (WorkingSetSelectedItem{c, false, 2}));
  // Removing the primary passes it on to b, the first by position of what remains.
  WorkingSetSelectedItem::remove(*connection, {a});
  EXPECT_EQ(value().primaryId, b);
}

// A key that needs a primary photo right after a click sees the selection
// as last observed, still empty: the first photo goes to a selection that is
// empty as stored, never over the click's.
TEST(WorkingSetPrimary, EnsuringAPrimaryKeepsASelectionStoredSinceTheValueWasObserved) {
  // ensurePrimary takes no connection, so the test opens a database of its own and makes it the
  // default database around the calls.
  Database database = testing::openProjectFixtureDatabase();
  Ids ids;
  database.write([&](Connection& c) {
    c.execute("INSERT INTO projects (id, name) VALUES (1, 'Test')");
    for (int i = 0; i < 3; ++i) {
      const auto batch = insert(c, ImportBatch::Draft{.projectId = 1});
      const auto item = insert(c, ImportItem::Draft{.importBatchId = batch, .contentType = ContentType("public.jpeg")});
      ids.push_back(insert(c, ProjectItem::Draft{.projectId = 1}));
      insert(c, ProjectImage::Draft{.importItemId = item, .projectItemId = ids.back()});
    }
    WorkingSetItem::populateFromIds(c, ids, WorkingSetContext{});
  });
  // Read before anything is selected and passed to both calls below, this value is out of date at
  // the first one: ids[2] has been selected since.
  const WorkingSet::Value observed = database.read([](Connection& c) { return WorkingSet{}.fetch(c); });
  ASSERT_FALSE(observed.primaryId);
  withDependencies([&](DependencyValues& v) { v.set<DefaultDatabaseKey>(database); }, [&] {
    database.write([&](Connection& c) { WorkingSetSelectedItem::replaceAll(c, {ids[2]}, ids[2]); });
    WorkingSet::ensurePrimary(observed);
    EXPECT_EQ(database.read([](Connection& c) { return WorkingSet{}.fetch(c); }).primaryId, ids[2]);
    EXPECT_EQ(database.read([](Connection& c) { return WorkingSet{}.fetch(c); }).selectedIds, Ids{ids[2]});

    // With nothing selected as stored either, the first photo is.
    database.write([](Connection& c) { WorkingSetSelectedItem::replaceAll(c, {}, std::nullopt); });
    // The same observed value now agrees with the table, and the first photo of the set, ids[0],
    // is selected. The two calls differ only in what is stored, so the choice must be made from
    // the table.
    WorkingSet::ensurePrimary(observed);
    EXPECT_EQ(database.read([](Connection& c) { return WorkingSet{}.fetch(c); }).primaryId, ids[0]);
  });
}

TEST_F(WorkingSetTest, SelectAllKeepsSelectedPhotosOutsideTheWorkingSetAfterIt) {
  const Ids p = photos(4);
  showIds({p[0], p[1]});
  select({p[3], p[2], p[1]}, p[1]);  // p2 and p3 are not in the working set
  // The photos of the set come first in its order, p[0] and p[1]; then p[3] and p[2] follow in the
  // order they had in the selection. The primary stays p[1], though it is no longer the first row.
  WorkingSet::selectAll(*connection);
  EXPECT_EQ(value().selectedIds, (Ids{p[0], p[1], p[3], p[2]}));
  EXPECT_EQ(value().primaryId, p[1]);
}

TEST_F(WorkingSetTest, MovesWalkTheCandidatesOrTheSelection) {
  const Ids p = photos(4);
  const auto [a, b, c, d] = std::tuple(p[0], p[1], p[2], p[3]);
  showIds(p);
  // With nothing selected, going back starts at the last photo. From there next wraps round to the
  // first, and previous wraps back to the last.
  WorkingSet::selectPrevious(*connection);
  EXPECT_EQ(value().selectedIds, Ids{d});
  WorkingSet::selectNext(*connection);
  EXPECT_EQ(value().selectedIds, Ids{a});
  WorkingSet::selectPrevious(*connection);
  EXPECT_EQ(value().selectedIds, Ids{d});
  WorkingSet::selectNext(*connection, Ids{});  // no candidates: no change
  EXPECT_EQ(value().selectedIds, Ids{d});
  // With several photos selected the move stays within them: next after c, the last, is a and not
  // d. Only the primary changes; the selection itself is kept.
  select({a, b, c}, c);
  WorkingSet::selectNext(*connection);
  EXPECT_EQ(value(), (WorkingSet::Value(p, {a, b, c}, a)));
}

TEST_F(WorkingSetTest, NextUnselectedWrapsPastTheEndInAGroupedWorkingSet) {
  const Ids p = photos(4);
  showIds(p, WorkingSetGrouping::byRating);
  // From the primary p[2] the search passes p[3], which is selected, reaches the end and goes on
  // at the start with p[0]. That photo then replaces the whole selection.
  select({p[2], p[3]}, p[2]);
  // The planted entry shows that this move forgets displaced selections, so a later rebuild cannot
  // bring one back over the new choice.
  dependency<WorkingSetClient::Key>()->displacedSelections.withValue([](auto& d) { d.push_back({1, {1}}); });
  WorkingSet::selectNextUnselected(*connection);
  EXPECT_EQ(value().selectedIds, Ids{p[0]});
  EXPECT_TRUE(displaced().empty());
  showIds(p);  // not grouped: nothing happens
  WorkingSet::selectNextUnselected(*connection);
  EXPECT_EQ(value().selectedIds, Ids{p[0]});
}

TEST_F(WorkingSetTest, RangeClicksAppendTowardsThePrimary) {
  const Ids p = photos(10);
  showIds(p);
  select({p[6]}, p[6]);
  // The range from the clicked photo up to the primary, p[2] to p[5], is appended in the set's
  // order after p[6]. The next click adds p[7] to p[9] on the other side, and the primary remains
  // the anchor for both.
  WorkingSet::extendSelection(*connection, {p[2]});
  EXPECT_EQ(value().selectedIds, (Ids{p[6], p[2], p[3], p[4], p[5]}));
  WorkingSet::extendSelection(*connection, {p[9]});
  EXPECT_EQ(value().selectedIds, (Ids{p[6], p[2], p[3], p[4], p[5], p[7], p[8], p[9]}));
  EXPECT_EQ(value().primaryId, p[6]);
  // A click on the primary itself spans no further photos, so the count stays at 1 + 4 + 3 = 8.
  WorkingSet::extendSelection(*connection, {p[6]});
  EXPECT_EQ(value().selectedIds.size(), 8u);
}

TEST_F(WorkingSetTest, ScopesRestrictTheWorkingSetAndOtherTables) {
  const Ids p = photos(4);
  showIds({p[2], p[0], p[1]});
  select({p[1], p[2], p[3]}, p[1]);  // p3 is not in the working set
  // Ids of a scope come in the order of the working set, p[2] before p[1], and leave out p[3],
  // which is selected but not shown. selectedIds below differs on both points: it has selection
  // order and includes p[3].
  EXPECT_EQ(WorkingSetIDs{WorkingSetScope::selected}.fetch(*connection), (Ids{p[2], p[1]}));
  EXPECT_EQ(WorkingSetCount{WorkingSetScope::selected}.fetch(*connection), 2);
  EXPECT_EQ(WorkingSetCount{WorkingSetScope::primary}.fetch(*connection), 1);
  EXPECT_EQ(value().selectedIds, (Ids{p[1], p[2], p[3]}));
  // The scope helpers return the text of an SQL condition, to be placed after WHERE in a query on
  // the table they are named for.
  EXPECT_EQ(connection->fetchAll<std::int64_t>("SELECT id FROM projectItems WHERE " +
                                               projectItemInWorkingSetScope(WorkingSetScope::primary)),
            Ids{p[1]});
  EXPECT_EQ(connection->fetchAll<std::int64_t>("SELECT projectItemId FROM projectImages WHERE " +
                                               projectImageInWorkingSetScope(WorkingSetScope::selected) +
                                               " ORDER BY 1"),
            (Ids{p[1], p[2]}));
  // Without a selection there is no primary, and the scope is empty instead of falling back to the
  // whole set.
  EXPECT_TRUE(WorkingSet::Value(p, {}).ids(WorkingSetScope::primary).empty());
}

// What menus and views read at every notification of a window's store: a
// copy of the working set or of its selection shares their ids.
TEST(WorkingSetValues, CopiesShareTheIdsOfTheWorkingSetAndTheSelection) {
  Ids all(100000);
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = static_cast<std::int64_t>(i) + 1;
  // all is passed as a vector, so the value holds its own ids; the sharing checked below is
  // between this value and what is made from it. Comparing with EXPECT_EQ alone would pass for
  // separate copies too.
  const WorkingSet::Value value(all, all);
  const WorkingSet::Value copy = value;
  EXPECT_TRUE(copy.allIds.isSameValue(value.allIds));
  EXPECT_TRUE(copy.selectedIds.isSameValue(value.selectedIds));
  // No primary was passed, so the first selected id is used.
  EXPECT_EQ(copy.primaryId, 1);
  const WorkingSetSelectionValue selection = value.selection();
  EXPECT_TRUE(selection.selectedIds.isSameValue(value.selectedIds));
  EXPECT_EQ(selection, WorkingSetSelectionValue(all, 1));  // equal values held apart
}

// -- Work of the selection writes ----------------------------------------------

// The virtual-machine instructions (triggers included) and the rows changed
// of one selection write on a project of `photos` photos, all in the working
// set in id order, the first `selected` of them selected, the first primary.
struct SelectionWork {
  std::int64_t instructions = 0, changes = 0;
};
SelectionWork selectionWork(std::int64_t photos, std::int64_t selected, std::optional<WorkingSetGrouping> grouping,
                            const std::function<void(Connection&)>& write) {
  // A fresh database in memory for each measurement keeps one write from affecting the next.
  auto c = Connection::open(":memory:");
  testing::prepareProjectFixtureConnection(*c);
  c->execute("INSERT INTO projects (id, name) VALUES (1, 'Test')");
  // The ids run from 1 to photos, so photo i stands at position i - 1 of the set; the writes
  // measured rely on this when they name photos by number.
  c->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
             "INSERT INTO projectItems (id, projectId) SELECT i, 1 FROM n",
             photos);
  WorkingSetItem::populateFromIds(*c, c->fetchAll<std::int64_t>("SELECT id FROM projectItems ORDER BY id"),
                                  WorkingSetContext{.grouping = grouping});
  // isPrimary is not given, so the insert trigger elects the first row to go in. The ORDER BY
  // makes that photo 1.
  c->execute("INSERT INTO itemSelection (projectItemId, position) SELECT projectItemId, position FROM itemSet "
             "WHERE position < ? ORDER BY position",
             selected);
  // Starts counting after the setup. The interval 1 below calls the handler at each instruction,
  // and the handler must return 0, since any other value interrupts the statement. The two reads
  // of total_changes() are counted as well, a small amount that does not depend on the number of
  // photos.
  std::int64_t instructions = 0;
  sqlite3_progress_handler(
      c->handle(), 1, [](void* count) { return ++*static_cast<std::int64_t*>(count), 0; }, &instructions);
  const auto before = *c->fetchOne<std::int64_t>("SELECT total_changes()");
  write(*c);
  const auto after = *c->fetchOne<std::int64_t>("SELECT total_changes()");
  // The handler holds the address of instructions, which is destroyed before the connection, so it
  // is taken off before leaving.
  sqlite3_progress_handler(c->handle(), 0, nullptr, nullptr);
  return {instructions, after - before};
}

// A change of the selection by one photo reads and writes rows by key and by
// position: its work is the same for a selection of 500 photos and of 50,000,
// and it changes a row or two, not the selection.
TEST(WorkingSetWork, AChangeOfOnePhotoCostsTheSameWhateverTheSizeOfTheSelection) {
  using Write = std::function<void(Connection&)>;
  // The first photo after the selection, not selected.
  const auto after = [](Connection& c) { return *c.fetchOne<std::int64_t>("SELECT MAX(projectItemId) + 1 FROM itemSelection"); };
  const std::vector<std::pair<const char*, Write>> writes{
      {"click inside the selection", [](Connection& c) { WorkingSet::setPrimary(c, 250); }},
      {"toggle off", [](Connection& c) { WorkingSet::removeFromSelection(c, {250}); }},
      {"toggle off the primary", [](Connection& c) { WorkingSet::removeFromSelection(c, {1}); }},
      {"toggle on", [&](Connection& c) { WorkingSet::addToSelection(c, {after(c)}); }},
      {"toggle on a selected photo", [](Connection& c) { WorkingSet::addToSelection(c, {250}); }},
      {"range of three from the last selected",
       [&](Connection& c) {
         // With 500 selected, next is 501: photo 500 becomes primary and the click on 503 appends
         // 501, 502 and 503.
         const std::int64_t next = after(c);
         WorkingSetSelectedItem::makePrimary(c, next - 1);
         WorkingSet::extendSelection(c, {next + 2});
       }},
      {"next", [](Connection& c) { WorkingSet::selectNext(c); }},
      {"previous", [](Connection& c) { WorkingSet::selectPrevious(c); }},
  };
  for (const auto& [name, write] : writes) {
    // The large case has a hundred times the photos and the selection. A write that walked either
    // would need about a hundred times the instructions; the bound of twice plus 100 leaves room
    // for deeper index lookups only.
    const SelectionWork small = selectionWork(600, 500, std::nullopt, write);
    const SelectionWork large = selectionWork(60000, 50000, std::nullopt, write);
    EXPECT_LE(large.instructions, 2 * small.instructions + 100)
        << name << ": " << small.instructions << " then " << large.instructions;
    EXPECT_EQ(large.changes, small.changes) << name;
    // The range is the largest write here: three rows added, besides the primary moving from one
    // row to another.
    EXPECT_LE(large.changes, 5) << name;
  }
  // After rating the primary, the next unselected photo: read along the
  // working set up to it.
  const Write nextUnselected = [](Connection& c) { WorkingSet::selectNextUnselected(c); };
  const SelectionWork small = selectionWork(600, 1, WorkingSetGrouping::byRating, nextUnselected);
  const SelectionWork large = selectionWork(60000, 1, WorkingSetGrouping::byRating, nextUnselected);
  EXPECT_LE(large.instructions, 2 * small.instructions + 100);
}

// Deleting every selected photo, or many with the primary, elects a new
// primary once: the work grows with the rows deleted, where an election for
// every elected row deleted next grew with their square.
TEST(WorkingSetWork, RemovingManySelectedPhotosElectsThePrimaryOnce) {
  using Write = std::function<void(Connection&)>;
  const std::vector<std::pair<const char*, Write>> writes{
      {"deselect all", [](Connection& c) { WorkingSet::clearSelection(c); }},
      {"a click outside the selection", [](Connection& c) { WorkingSet::setSelection(c, {2500}, 2500); }},
      {"all but ten toggled off, the primary with them",
       [](Connection& c) {
         // Takes the rows in order of position, so the primary is the first to go. Of 2000
         // selected photos, 1 to 1990 are removed and 1991 to 2000 stay.
         WorkingSet::removeFromSelection(
             c, c.fetchAll<std::int64_t>("SELECT projectItemId FROM itemSelection ORDER BY position LIMIT "
                                         "(SELECT count(*) - 10 FROM itemSelection)"));
       }},
  };
  for (const auto& [name, write] : writes) {
    const SelectionWork small = selectionWork(2500, 2000, std::nullopt, write);
    const SelectionWork large = selectionWork(25000, 20000, std::nullopt, write);
    // Ten times the rows may cost up to 15 times the instructions. Linear work passes, whereas
    // work growing with the square would be about a hundred times as much.
    EXPECT_LE(large.instructions, 15 * small.instructions) << name << ": " << small.instructions << " then "
                                                           << large.instructions;
  }
}

// A rebuild of the working set writes the selected rows of the photos that
// left it, not the selection: with every photo selected, a rebuild that keeps
// them all writes no selection row; one that hides half deletes that half
// and moves the primary; the photos coming back bring the displaced
// selection with them.
TEST(WorkingSetWork, ARebuildWritesOnlyTheSelectedRowsOfThePhotosThatLeft) {
  auto c = Connection::open(":memory:");
  testing::prepareProjectFixtureConnection(*c);
  c->execute("INSERT INTO projects (id, name) VALUES (1, 'Test')");
  constexpr std::int64_t photos = 10000;
  c->execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ?) "
             "INSERT INTO projectItems (id, projectId) SELECT i, 1 FROM n",
             photos);
  const Ids all = c->fetchAll<std::int64_t>("SELECT id FROM projectItems ORDER BY id");
  WorkingSetItem::populateFromIds(*c, all, WorkingSetContext{});
  WorkingSetSelectedItem::replaceAll(*c, all, 1);
  // Counts the rows the selection's table has written.
  c->execute("CREATE TEMP TABLE selectionWrites (n INTEGER NOT NULL)");
  // total_changes() would include the rows of itemSet that a rebuild writes. These triggers fire
  // once for each row of itemSelection alone, counting also the rows changed by the selection's
  // own triggers.
  c->execute("INSERT INTO selectionWrites VALUES (0)");
  for (const char* event : {"INSERT", "UPDATE", "DELETE"}) {
    c->execute(std::string("CREATE TEMP TRIGGER count") + event + " AFTER " + event +
               " ON itemSelection BEGIN UPDATE selectionWrites SET n = n + 1; END");
  }
  // Resets the counter, so each call gives the writes of one rebuild and calls can follow each
  // other in any order of sets.
  const auto writes = [&](const Ids& shown) {
    c->execute("UPDATE selectionWrites SET n = 0");
    WorkingSetItem::populateFromIds(*c, shown, WorkingSetContext{});
    return *c->fetchOne<std::int64_t>("SELECT n FROM selectionWrites");
  };
  const auto selected = [&] { return *c->fetchOne<std::int64_t>("SELECT count(*) FROM itemSelection"); };
  const auto primary = [&] { return c->fetchOne<std::int64_t>("SELECT projectItemId FROM itemSelection WHERE isPrimary = 1"); };

  EXPECT_EQ(writes(all), 0);
  EXPECT_EQ(selected(), photos);
  EXPECT_EQ(primary(), 1);

  Ids even;
  for (std::int64_t id : all)
    if (id % 2 == 0) even.push_back(id);
  // 5000 odd photos leave, each costing one deleted row; the 4 extra cover moving the primary from
  // photo 1 to photo 2.
  EXPECT_LE(writes(even), photos / 2 + 4);
  EXPECT_EQ(selected(), photos / 2);
  EXPECT_EQ(primary(), 2);  // the next selected photo after the hidden primary
  EXPECT_EQ(c->fetchAll<std::int64_t>("SELECT projectItemId FROM itemSelection ORDER BY position"), even);

  // The hidden photos come back, and the selection that was displaced with
  // them: written once, not once per photo over the selection.
  EXPECT_LE(writes(all), photos / 2 + photos + 4);
  EXPECT_EQ(selected(), photos);
  EXPECT_EQ(primary(), 1);
  // Once the selection is restored, a rebuild with the same photos is back to writing nothing to
  // it.
  EXPECT_EQ(writes(all), 0);
}

// Observed reads deliver again after a write to either table.
TEST(WorkingSetObservation, FetchKeysDeliverAgainAfterWritesToEitherTable) {
  Database database = testing::openProjectFixtureDatabase();
  Ids p;
  database.write([&](Connection& c) {
    c.execute("INSERT INTO projects (id, name) VALUES (1, 'Test')");
    for (int i = 0; i < 2; ++i) {
      c.execute("INSERT INTO projectItems (projectId) VALUES (1)");
      p.push_back(c.lastInsertedRowID());
    }
  });
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<WorkingSet::Value> sets;
  std::vector<WorkingSetSelection::Value> selections;
  // Runs each delivery at once on whichever thread hands it over, so the callbacks may run beside
  // the test's thread and the vectors are touched only under the mutex.
  auto now = [](std::function<void()> job) { job(); };
  auto setToken = observeShared(database, WorkingSet{}, now, [&](const WorkingSet::Value& v) {
    std::lock_guard lock(mutex);
    sets.push_back(v);
    changed.notify_all();
  });
  auto selectionToken = observeShared(database, WorkingSetSelection{}, now, [&](const WorkingSetSelection::Value& v) {
    std::lock_guard lock(mutex);
    selections.push_back(v);
    changed.notify_all();
  });
  // Equal consecutive values are not delivered twice.
  auto waitFor = [&](std::size_t setCount, std::size_t selectionCount) {
    // Asks for at least the given counts, not exact ones. The condition is tested before waiting,
    // so a value delivered before the call is not missed, and after ten seconds the result is
    // false instead of a hang.
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10),
                            [&] { return sets.size() >= setCount && selections.size() >= selectionCount; });
  };
  // Both observers first deliver the present state, here an empty set and an empty selection.
  ASSERT_TRUE(waitFor(1, 1));
  // Filling the set changes the first observer's value only, so the selection's count is still 1.
  // The selection write after it changes both, as WorkingSet::Value holds the selected ids too,
  // giving 3 and 2.
  database.write([&](Connection& c) { WorkingSetItem::populateFromIds(c, p, WorkingSetContext{}); });
  ASSERT_TRUE(waitFor(2, 1));
  database.write([&](Connection& c) { WorkingSetSelectedItem::replaceAll(c, p, p[1]); });
  ASSERT_TRUE(waitFor(3, 2));
  std::lock_guard lock(mutex);
  EXPECT_EQ(sets.back(), WorkingSet::Value(p, p, p[1]));
  EXPECT_EQ(selections.back(), WorkingSetSelection::Value(p, p[1]));
}

}  // namespace
}  // namespace pelora
