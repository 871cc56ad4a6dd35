/*
 * Checks adding, testing and removing the items of a group, the single target group of a project,
 * the mapping of images to photos and the names of imported groups. The fixture listens to the SQL
 * that its connection runs, so the tests can assert how many statements a call needs and how many
 * rows each carries, not just what ends up in the tables. The counters add up from the start of a
 * test, so they are reset before a call that is measured after earlier ones. The name test needs
 * no database and swaps the locale and time zone instead.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <string>

#include "Calendar/Locale.h"
#include "Dependencies/Dependencies.h"
#include "ProjectDatabaseTest.h"
#include "ProjectModel/ProjectGroup.h"
#include "ProjectModel/ProjectItem.h"

namespace pelora {
namespace {

using Ids = std::vector<std::int64_t>;

class ProjectGroups : public ProjectDatabaseTest {
 protected:
  ProjectGroups() {
    insertProject();
    // The callback is a plain C function pointer, so it is a static member and gets the fixture
    // back through the context argument. It is registered after insertProject, whose statements
    // are therefore not counted.
    sqlite3_trace_v2(connection->handle(), SQLITE_TRACE_STMT, &ProjectGroups::trace, this);
  }
  // Runs while the base class still holds the connection. Without it, a statement run during the
  // base's teardown would call back into counters that are already destroyed.
  ~ProjectGroups() override { sqlite3_trace_v2(connection->handle(), 0, nullptr, nullptr); }

  static int trace(unsigned, void* context, void* statement, void*) {
    auto* self = static_cast<ProjectGroups*>(context);
    // The expanded text has the bound values filled in. SQLite allocates it and may answer null,
    // so it is checked, copied and then released with sqlite3_free.
    char* sql = sqlite3_expanded_sql(static_cast<sqlite3_stmt*>(statement));
    if (sql) {
      std::string text = sql;
      if (text.starts_with(R"(INSERT INTO "projectGroupsItems")"))
        self->insertRowCounts.push_back(std::count(text.begin(), text.end(), '('));
      if (text.starts_with("SELECT count(*)")) ++self->countQueries;
      sqlite3_free(sql);
    }
    return 0;
  }

  std::int64_t group(const std::string& name) {
    return insert(*connection, ProjectGroup::Draft{.projectId = 1, .name = name});
  }
  Ids items(int count) {
    Ids ids;
    for (int i = 0; i < count; ++i) ids.push_back(insert(*connection, ProjectItem::Draft{.projectId = 1}));
    return ids;
  }
  Ids members(std::int64_t groupId) {
    return connection->fetchAll<std::int64_t>(
        "SELECT projectItemId FROM projectGroupsItems WHERE projectGroupId = ? ORDER BY projectItemId", groupId);
  }
  // Takes a copy and sorts it, because the tests do not rely on the order in which added or mapped
  // ids come back.
  static Ids sorted(Ids ids) {
    std::sort(ids.begin(), ids.end());
    return ids;
  }

  // Each entry: the parenthesised groups of one membership INSERT: its
  // rows, its column list and its conflict target.
  std::vector<long> insertRowCounts;
  int countQueries = 0;
};

TEST_F(ProjectGroups, InsertingItemsSkipsRepeatsAndMembers) {
  auto g = group("Picks");
  auto p = items(10);
  ProjectGroupItem::insertItems(*connection, g, {p[3]});
  // Drops the entry that the insert of p[3] left behind.
  insertRowCounts.clear();
  auto added = ProjectGroupItem::insertItems(*connection, g, {p[5], p[3], p[5], p[9]});
  EXPECT_EQ(sorted(added), (Ids{p[5], p[9]}));
  // The repeated p[5] is removed before the statement is built, but the existing member p[3] is
  // still sent and left to the conflict clause. Hence three rows for two added ids.
  EXPECT_EQ(insertRowCounts, (std::vector<long>{2 + 3}));  // one statement of three rows
  EXPECT_EQ(members(g), (Ids{p[3], p[5], p[9]}));

  insertRowCounts.clear();
  EXPECT_TRUE(ProjectGroupItem::insertItems(*connection, g, {}).empty());
  EXPECT_TRUE(insertRowCounts.empty());

  // An id without a photo fails with the foreign-key error.
  EXPECT_ANY_THROW(ProjectGroupItem::insertItems(*connection, g, {999999}));
}

TEST_F(ProjectGroups, LargeInsertsRunInChunksOf400) {
  auto g = group("All");
  auto p = items(1000);
  auto added = ProjectGroupItem::insertItems(*connection, g, p);
  // 1000 ids split into 400, 400 and 200; the 2 in each count is the column list and the conflict
  // target.
  EXPECT_EQ(insertRowCounts, (std::vector<long>{2 + 400, 2 + 400, 2 + 200}));
  EXPECT_EQ(sorted(added), p);
  EXPECT_EQ(members(g).size(), 1000u);
}

TEST_F(ProjectGroups, RemovingAndTestingMembership) {
  auto g = group("Picks");
  auto p = items(4);
  ProjectGroupItem::insertItems(*connection, g, {p[0], p[2]});
  // Repeated ids count once: two members answer for three ids here.
  EXPECT_TRUE(ProjectGroupItem::containsAll(*connection, g, {p[0], p[0], p[2]}));
  EXPECT_FALSE(ProjectGroupItem::containsAll(*connection, g, {p[0], p[1]}));
  countQueries = 0;
  // An empty list is answered with false, not with the "true of nothing" one might expect, and
  // without a query.
  EXPECT_FALSE(ProjectGroupItem::containsAll(*connection, g, {}));
  EXPECT_EQ(countQueries, 0);

  // Only p[2] was a member, so it alone is reported as removed.
  EXPECT_EQ(ProjectGroupItem::removeItems(*connection, g, {p[1], p[2], p[3]}), (Ids{p[2]}));
  EXPECT_EQ(members(g), (Ids{p[0]}));
  EXPECT_TRUE(ProjectGroupItem::removeItems(*connection, g, {}).empty());
}

TEST_F(ProjectGroups, TheTargetMarkMovesToOneGroup) {
  auto a = group("A"), b = group("B");
  auto target = [&] {
    return connection->fetchAll<std::int64_t>("SELECT id FROM projectGroups WHERE isTargetGroup = 1");
  };
  EXPECT_EQ(target(), (Ids{a}));  // the database marks the first group
  ProjectGroup::setTargetGroup(*connection, 1, b);
  EXPECT_EQ(target(), (Ids{b}));
  ProjectGroup::setTargetGroup(*connection, 1, b);
  EXPECT_EQ(target(), (Ids{b}));
  // No group has the id 999. The old mark is cleared all the same, which leaves the project
  // without a target.
  ProjectGroup::setTargetGroup(*connection, 1, 999);
  EXPECT_TRUE(target().empty());
}

TEST_F(ProjectGroups, ImagesMapToTheirPhotosOnce) {
  auto first = insertPhoto(), second = insertPhoto();
  auto raw = insert(*connection, ImportItem::Draft{.importBatchId = first.batch,
                                                  .contentType = ContentType("public.camera-raw-image")});
  // A second image of the first photo, so that two of the ids asked for below lead to the same
  // photo. The unknown id 12345 adds nothing.
  auto extra = insert(*connection, ProjectImage::Draft{.importItemId = raw, .projectItemId = first.projectItem,
                                                       .role = ProjectImageRole::raw});
  auto ids = fetchAll<std::int64_t>(*connection,
                                    ProjectImage::projectItemIds({first.image, extra, second.image, 12345}));
  EXPECT_EQ(sorted(ids), sorted({first.projectItem, second.projectItem}));
  EXPECT_TRUE(fetchAll<std::int64_t>(*connection, ProjectImage::projectItemIds({})).empty());
}

TEST(ImportedGroupNames, ShowTheTimeInTheUsersLocale) {
  // 2024-03-15 15:07:00 UTC; the registry's zone is GMT in tests.
  Date date = Date::fromSecondsSince1970(1710515220);
  EXPECT_NE(ProjectGroup::importedName(date).find("PM"), std::string::npos) << ProjectGroup::importedName(date);
  // German uses the 24-hour clock; the word "Imported" is not translated. The override ends with
  // the closure, so the next check is back to the default locale.
  withDependencies([](DependencyValues& v) { v.set<LocaleKey>(Locale{"de_DE"}); },
                   [&] { EXPECT_EQ(ProjectGroup::importedName(date), "Imported 15:07"); });
  // Berlin is one hour ahead of UTC in mid-March, before summer time starts: 15:07 becomes 16:07,
  // shown as 4:07.
  withDependencies([](DependencyValues& v) { v.set<TimeZoneKey>(*TimeZone::named("Europe/Berlin")); },
                   [&] { EXPECT_TRUE(ProjectGroup::importedName(date).starts_with("Imported 4:07")); });
}

}  // namespace
}  // namespace pelora
