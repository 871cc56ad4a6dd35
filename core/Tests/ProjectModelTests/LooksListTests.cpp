/*
 * Checks the list of a project's looks, from the rows to what an observer receives. A fetch splits
 * the looks into those with a shortcut, ordered by it, and the rest, ordered by position and then
 * name. Setting a shortcut swaps it with its holder, and moving a look into the ordered list takes
 * its shortcut away and gives it a position between its neighbours. The remaining tests cover
 * document ids, comparison and lookup of items, and the delivery of a swap as one change.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <limits>
#include <mutex>

#include "Database/Observation.h"
#include "DatabaseTables/TableStatements.h"
#include "ProjectDatabaseTest.h"
#include "ProjectModel/LooksList.h"
#include "ProjectModel/ProjectLook.h"

namespace pelora {
namespace {

using Ids = std::vector<std::int64_t>;

// Keeps the order of the items, which is what most comparisons here are about.
Ids lookIds(const std::vector<LookListItem>& items) {
  Ids out;
  for (const auto& i : items) out.push_back(i.lookId);
  return out;
}

class LooksListTest : public ProjectDatabaseTest {
 protected:
  LooksListTest() { insertProject(); }

  // Position comes first because most tests set nothing else. Project 1 is the one the constructor
  // inserts.
  std::int64_t look(double position, std::optional<LookShortcut> shortcut = {},
                    std::optional<std::string> name = {}, std::int64_t projectId = 1) {
    return insert(*connection,
                  ProjectLook::Draft{.projectId = projectId, .name = name, .position = position, .shortcut = shortcut});
  }
  // The look has to exist, since the result is dereferenced unchecked.
  std::optional<LookShortcut> shortcutOf(std::int64_t id) { return findByKey<ProjectLook>(*connection, id)->shortcut; }
  double positionOf(std::int64_t id) { return findByKey<ProjectLook>(*connection, id)->position; }
};

TEST_F(LooksListTest, SettingAShortcutSwapsItWithItsHolder) {
  using S = LookShortcut;
  // Two looks a and b before and after one call that sets a shortcut on a.
  struct Case {
    const char* name;
    std::optional<S> a, b;            // before
    std::optional<S> set;             // set on a
    std::optional<S> afterA, afterB;  // after
  };
  // In the first case a has two and b has seven. Setting seven on a gives b the two that a held.
  // If a held none, b is left without one, and clearing a never touches b.
  const Case cases[] = {
      {"swap", S::two, S::seven, S::seven, S::seven, S::two},
      {"a without one takes b's", {}, S::seven, S::seven, S::seven, {}},
      {"free shortcut", S::two, {}, S::seven, S::seven, {}},
      {"the same shortcut", S::two, S::seven, S::two, S::two, S::seven},
      {"clear", S::two, S::seven, {}, {}, S::seven},
      {"clear without one", {}, S::seven, {}, {}, S::seven},
  };
  for (const auto& c : cases) {
    // Each case starts from an empty table, so no shortcut left by the previous case has a holder.
    connection->execute("DELETE FROM projectLooks");
    auto a = look(1, c.a), b = look(2, c.b);
    ProjectLook::setShortcut(*connection, a, c.set);
    EXPECT_EQ(shortcutOf(a), c.afterA) << c.name;
    EXPECT_EQ(shortcutOf(b), c.afterB) << c.name;
    // A swap exchanges shortcuts only; the places in the list stay.
    EXPECT_EQ(positionOf(b), 2) << c.name;
  }

  // A look id without a row takes the shortcut away from its holder only.
  auto holder = look(3, S::four);
  // The holder loses its shortcut although no row receives it.
  ProjectLook::setShortcut(*connection, 999, S::four);
  EXPECT_EQ(shortcutOf(holder), std::nullopt);

  // A stored shortcut outside 1 to 9 fails the read before anything changes.
  connection->execute("UPDATE projectLooks SET shortcut = 10 WHERE id = ?", holder);
  EXPECT_ANY_THROW(ProjectLook::setShortcut(*connection, holder, S::one));
  // The unreadable value is still there, so the failed call wrote nothing.
  EXPECT_EQ(*connection->fetchOne<std::int64_t>("SELECT shortcut FROM projectLooks WHERE id = ?", holder), 10);
}

TEST_F(LooksListTest, FetchSplitsAndOrdersTheLooks) {
  auto three = look(0.5, LookShortcut::three, "Three");
  auto one = look(9, LookShortcut::one);
  auto at2 = look(2.0, {}, "Zulu");
  auto bravo = look(1.0, {}, "Bravo");
  auto alpha = look(1.0, {}, "Alpha");
  auto unnamed = look(2.0);
  // A database holds one project; rows of another are forced in.
  connection->execute("PRAGMA foreign_keys = OFF");
  look(0, {}, "Elsewhere", 2);
  look(0, LookShortcut::two, "Elsewhere too", 2);

  auto value = LooksList{1}.fetch(*connection);
  // Shortcut order ignores position: the look at 9 comes before the one at 0.5.
  EXPECT_EQ(lookIds(value.shortcuts), (Ids{one, three}));
  EXPECT_EQ(lookIds(value.items), (Ids{alpha, bravo, unnamed, at2}));  // an unnamed look first at equal positions
  EXPECT_EQ(lookIds(value.allItems()), (Ids{one, three, alpha, bravo, unnamed, at2}));
  // "Untitled" is only the name shown. The document keeps the missing name as missing.
  EXPECT_EQ(value.items[2].name(), "Untitled");
  EXPECT_EQ(value.items[2].document.name, std::nullopt);
  EXPECT_EQ(value.shortcuts[1].name(), "Three");

  // A project without looks gives the empty value and no error.
  EXPECT_EQ(LooksList{3}.fetch(*connection), LooksList::Value::empty);
  EXPECT_TRUE(LooksList::Value::empty.allItems().empty());

  // One unreadable row fails the whole fetch.
  connection->execute("UPDATE projectLooks SET shortcut = 0 WHERE id = ?", at2);
  // Shortcut 0 is out of range, and although only one look has it, the caller gets no partial
  // list.
  EXPECT_ANY_THROW(LooksList{1}.fetch(*connection));
}

TEST_F(LooksListTest, ItemsCarryTheRowsLookAsADocument) {
  auto id = look(1, LookShortcut::five, "Warm");
  auto row = *Select<LookListItemSelection>::all().where("id = ?", id).fetchOne(*connection);
  LookListItem item(row);
  EXPECT_EQ(item.lookId, id);
  EXPECT_EQ(item.shortcut, LookShortcut::five);
  EXPECT_EQ(item.name(), "Warm");
  // The document's id is derived from the row id, so reading the same look again gives the same
  // document id.
  EXPECT_EQ(item.document.id(), lookDocumentId(id));
  // All three look columns NULL: no formation type, default formations, the empty graph.
  EXPECT_EQ(item.document.resolvedLook(), ResolvedLook::defaultValue());
  EXPECT_EQ(item.document.formationType, std::nullopt);
  EXPECT_EQ(LookListItem(row), item);

  LookListItem renamed = item;
  renamed.document.name = "Cool";
  // Equality covers the document's contents, so a mere renaming counts as a change.
  EXPECT_NE(renamed, item);
}

TEST(LookDocumentIds, AreMadeFromTheLookId) {
  struct Case {
    std::int64_t id;
    const char* text;
  };
  // The last two groups hold the magnitude as 64 bits and the third group is 1 for a negative id.
  // So 42 ends in 2A, and -1 ends in 1 with the sign group set. The smallest id has magnitude
  // 2^63, which does not fit a signed 64-bit number.
  const Case cases[] = {
      {0, "00000000-0000-0000-0000-000000000000"},
      {1, "00000000-0000-0000-0000-000000000001"},
      {42, "00000000-0000-0000-0000-00000000002A"},
      {65536, "00000000-0000-0000-0000-000000010000"},
      {-1, "00000000-0000-0001-0000-000000000001"},
      {std::numeric_limits<std::int64_t>::max(), "00000000-0000-0000-7FFF-FFFFFFFFFFFF"},
      {std::numeric_limits<std::int64_t>::min(), "00000000-0000-0001-8000-000000000000"},
  };
  for (const auto& c : cases) EXPECT_EQ(lookDocumentId(c.id).uuidString(), c.text) << c.id;
}

TEST(LookListItems, OrderByShortcutAndLookUp) {
  auto document = [](std::int64_t id) { return LookDocument(lookDocumentId(id), std::nullopt, ResolvedLook{}); };
  LookListItem one(1, LookShortcut::one, document(1));
  LookListItem three(3, LookShortcut::three, document(3));
  LookListItem none(4, std::nullopt, document(4));
  EXPECT_TRUE(isShortcutBefore(one, three));
  EXPECT_FALSE(isShortcutBefore(three, one));
  EXPECT_FALSE(isShortcutBefore(one, one));
  EXPECT_TRUE(isShortcutBeforeOrTied(one, one));
  EXPECT_FALSE(isShortcutBeforeOrTied(three, one));
  // A look without a shortcut is neither before nor after another, itself included, so it counts
  // as tied in both directions.
  for (const auto& other : {one, none}) {
    EXPECT_FALSE(isShortcutBefore(none, other));
    EXPECT_FALSE(isShortcutBefore(other, none));
    EXPECT_TRUE(isShortcutBeforeOrTied(none, other));
    EXPECT_TRUE(isShortcutBeforeOrTied(other, none));
  }

  std::vector<LookListItem> items{none, three, one, LookListItem(5, LookShortcut::one, document(5))};
  // Looks 1 and 5 share shortcut one, and 1 stands earlier in the list.
  EXPECT_EQ(item(items, LookShortcut::one)->lookId, 1);  // the first in list order
  EXPECT_EQ(item(items, LookShortcut::two), nullptr);
  // The explicit integer type selects the lookup by look id. A miss gives a null pointer in both
  // forms.
  EXPECT_EQ(item(items, std::int64_t{3})->lookId, 3);
  EXPECT_EQ(item(items, std::int64_t{9}), nullptr);
  EXPECT_EQ(item({}, std::int64_t{1}), nullptr);
}

TEST_F(LooksListTest, RepeatedMovesIntoOneGapKeepTheLooksOrdered) {
  look(1, {}, "first");
  look(2, {}, "last");
  // Each move places a look arriving from outside the list (it holds a
  // shortcut) between the first look and the previously placed one, halving
  // that gap, until the gap runs out and the list is renumbered.
  for (int move = 0; move < 60; ++move) {
    auto displayed = lookIds(LooksList{1}.fetch(*connection).items);
    auto moving = look(100, LookShortcut::one);
    // The list passed in does not contain the moving look, and index 1 is its place within that
    // list.
    ProjectLook::reposition(*connection, moving, 1, displayed);
    displayed.insert(displayed.begin() + 1, moving);
    auto value = LooksList{1}.fetch(*connection);
    ASSERT_EQ(lookIds(value.items), displayed) << "move " << move;
    // The move took the shortcut away, which also frees it for the look made in the next round.
    ASSERT_TRUE(value.shortcuts.empty());
    // Positions have to differ strictly, since equal ones would leave the order to the names.
    for (std::size_t i = 1; i < displayed.size(); ++i)
      ASSERT_LT(positionOf(displayed[i - 1]), positionOf(displayed[i])) << "move " << move << ", look " << i;
  }
}

// Moving to either end or into an empty list, also when an end look sits at
// a position so large that adding 1 changes nothing.
TEST_F(LooksListTest, MovesToTheEndsAndIntoAnEmptyList) {
  auto a = look(1), b = look(4), moving = look(9, LookShortcut::two);
  struct Case {
    std::size_t index;
    Ids list;
    double expected;
  };
  // Before the first look the position is 1 - 1 = 0, after the last 4 + 1 = 5, and between them (1
  // + 4) / 2 = 2.5. An empty list starts at 1.
  const Case cases[] = {{0, {a, b}, 0}, {2, {a, b}, 5}, {1, {a, b}, 2.5}, {0, {}, 1}};
  for (const auto& c : cases) {
    ProjectLook::reposition(*connection, moving, c.index, c.list);
    EXPECT_EQ(positionOf(moving), c.expected) << c.index;
    EXPECT_EQ(shortcutOf(moving), std::nullopt);
  }
  connection->execute("UPDATE projectLooks SET position = 1e300 WHERE id = ?", b);
  // 1e300 + 1 is the same double as 1e300, so no position follows b. The whole list is renumbered
  // from 1 in the order given, with the moving look last.
  ProjectLook::reposition(*connection, moving, 2, {a, b});
  EXPECT_EQ(positionOf(a), 1);
  EXPECT_EQ(positionOf(b), 2);
  EXPECT_EQ(positionOf(moving), 3);
}

// The observers of a looks list see a whole shortcut swap as one change.
TEST(LooksListObservation, DeliversOneValueForASwap) {
  Database database = testing::openProjectFixtureDatabase();
  std::int64_t a = 0, b = 0;
  database.write([&](Connection& c) {
    c.execute("INSERT INTO projects (id, name) VALUES (1, 'Test')");
    a = insert(c, ProjectLook::Draft{.projectId = 1, .position = 1, .shortcut = LookShortcut::one});
    b = insert(c, ProjectLook::Draft{.projectId = 1, .position = 2, .shortcut = LookShortcut::two});
  });
  // The callback uses these three by reference. They are declared before the token and so are
  // destroyed after it.
  std::mutex mutex;
  std::condition_variable changed;
  std::vector<LooksList::Value> values;
  auto token = observeShared(
      database, LooksList{1}, [](std::function<void()> job) { job(); },
      [&](const LooksList::Value& v) {
        std::lock_guard lock(mutex);
        values.push_back(v);
        changed.notify_all();
      });
  // Returns false if the count is not reached within ten seconds, so a missing delivery fails the
  // test instead of hanging it.
  auto waitFor = [&](std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(10), [&] { return values.size() >= count; });
  };
  // The initial value has to arrive before the swap is written, or the two could not be told
  // apart.
  ASSERT_TRUE(waitFor(1));
  database.write([&](Connection& c) { ProjectLook::setShortcut(c, a, LookShortcut::two); });
  ASSERT_TRUE(waitFor(2));
  // A later unrelated write flushes anything the swap might still deliver.
  database.write([&](Connection& c) { c.execute("UPDATE projectLooks SET name = 'B' WHERE id = ?", b); });
  ASSERT_TRUE(waitFor(3));
  std::lock_guard lock(mutex);
  // The initial value, the swap and the rename make exactly three; a swap seen half done would add
  // another.
  ASSERT_EQ(values.size(), 3u);
  // Look a now has two and b has one, so b comes first.
  EXPECT_EQ(lookIds(values[1].shortcuts), (Ids{b, a}));
  EXPECT_EQ(values[1].shortcuts[0].shortcut, LookShortcut::one);
  EXPECT_EQ(values[2].shortcuts[0].name(), "B");
}

}  // namespace
}  // namespace pelora
