/*
 * Checks the project row that Project::upsert makes or renames, the history of builds that opened
 * the project, and the binding of a rating filter in a query. Unlike the fixtures that add a
 * project in their constructor, this one adds none, so the first upsert of a test has to create
 * the row. A template shapes the row only at that moment; a later upsert changes the name and
 * nothing else.
 */
#include <gtest/gtest.h>

#include "Dependencies/BuiltinDependencies.h"
#include "ProjectDatabaseTest.h"
#include "ProjectModel/Project.h"

namespace pelora {
namespace {

class ProjectRecords : public ProjectDatabaseTest {};

ProjectTemplate projectTemplate(std::set<FilterField> fields, std::optional<bool> sortInvert) {
  ProjectTemplate t;
  t.name = "Weddings";
  t.defaultFilterFields = std::move(fields);
  t.defaultSortOrder = WorkingSetSort::rating;
  t.defaultSortInvert = sortInvert;
  t.defaultCanvasColor = CanvasColor::white;
  t.defaultGridColumns = 6;
  return t;
}

TEST_F(ProjectRecords, UpsertMakesTheRowFromTheTemplateOnce) {
  withDependencies([](DependencyValues& v) { v.set<UUIDGenerator>(UUIDGenerator::constant(UUID::fromInteger(7))); },
                   [&] {
                     Date before = Date::now();
                     auto plain = Project::upsert(*connection, "Trip", std::nullopt);
                     EXPECT_EQ(plain.id, 1);
                     EXPECT_EQ(plain.uuid, UUID::fromInteger(7));
                     EXPECT_EQ(plain.name, "Trip");
                     // The millisecond of slack allows for a creation time that loses a little
                     // precision on its way through the database.
                     EXPECT_GE(plain.createdAt.secondsSinceReferenceDate, before.secondsSinceReferenceDate - 0.001);
                     EXPECT_EQ(plain.navConfig, NavConfig{});
                     EXPECT_EQ(plain.viewSettings, ViewSettings{});
                     EXPECT_EQ(plain.currentExportPresetId, std::nullopt);
                     EXPECT_EQ(plain.coverItemId, std::nullopt);
                   });
  // Empties the table so that the next upsert creates a row again; on an existing one the template
  // would be ignored.
  connection->execute("DELETE FROM projects");

  auto first = Project::upsert(*connection, "Wedding", projectTemplate({FilterField::camera, FilterField::rating}, {}));
  // A filter field listed in the template starts as an empty set, stored as '[]', while one not
  // listed stays unset and is stored as NULL. Rating is listed as well, yet its filter remains
  // unset.
  EXPECT_EQ(first.navConfig.cameraFilter, std::set<ImportItemFactsCamera>{});
  EXPECT_EQ(first.navConfig.ratingFilter, std::nullopt);
  EXPECT_EQ(first.navConfig.lensFilter, std::nullopt);
  EXPECT_EQ(first.navConfig.captureDateFilter, std::nullopt);
  EXPECT_EQ(first.navConfig.fileTypeFilter, std::nullopt);
  EXPECT_EQ(first.navConfig.groupFilter, std::nullopt);
  EXPECT_EQ(first.navConfig.sortOrder, WorkingSetSort::rating);
  EXPECT_FALSE(first.navConfig.sortInvert);
  EXPECT_EQ(first.viewSettings.canvasColor, CanvasColor::white);
  EXPECT_EQ(first.viewSettings.gridColumnCount, 6);
  EXPECT_EQ(stored("projects", "cameraFilter", 1), "text:'[]'");
  EXPECT_EQ(stored("projects", "lensFilter", 1), "null:NULL");

  // This template asks for other filters and an inverted sort. Comparing with the first record,
  // changed only in its name, shows that none of it was applied.
  auto second = Project::upsert(*connection, "Renamed",
                                projectTemplate({FilterField::lens, FilterField::group}, true));
  Project expected = first;
  expected.name = "Renamed";
  EXPECT_EQ(second, expected);
  EXPECT_EQ(Project::current().fetchOne(*connection), expected);
  EXPECT_EQ(*connection->fetchOne<std::int64_t>("SELECT count(*) FROM projects"), 1);
}

TEST_F(ProjectRecords, TemplateSortInversion) {
  EXPECT_TRUE(Project::upsert(*connection, "P", projectTemplate({}, true)).navConfig.sortInvert);
}

TEST_F(ProjectRecords, HistoryKeepsOneRowPerBuildAndFindsTheLatest) {
  using H = ProjectDatabaseHistory;
  EXPECT_EQ(H::latest().fetchOne(*connection), std::nullopt);
  ReleaseVersion v1{"1.0"}, v2{"1.1"};
  H::record(*connection, ReleaseChannel::beta, v1, ProjectOpenPolicy::proceed(), Date(100));
  // Same channel and version as before, so the row is updated in place: the date moves to 200 and
  // the open policy is replaced by none.
  H::record(*connection, ReleaseChannel::beta, v1, std::nullopt, Date(200));
  EXPECT_EQ(Select<H>::all().fetchAll(*connection),
            (std::vector<H>{{.channel = ReleaseChannel::beta, .version = v1, .lastOpenedAt = Date(200)}}));

  H::record(*connection, ReleaseChannel::beta, v2, ProjectOpenPolicy::proceed(), Date(150));
  // The newer version was opened at 150 and the older one at 200. The latest is chosen by the
  // opening date, not by the version number or the order of insertion.
  EXPECT_EQ(H::latest().fetchOne(*connection)->version, v1);
  // Equal dates: the row inserted last.
  H::record(*connection, ReleaseChannel::release, v2, std::nullopt, Date(200));
  EXPECT_EQ(H::latest().fetchOne(*connection)->channel, ReleaseChannel::release);
}

// The comparison in SQL is one of text, so a filter bound to a query must be encoded exactly as
// the column was written. A different key order or spacing would find no row.
TEST_F(ProjectRecords, ABoundRatingFilterEqualsItsStoredText) {
  auto project = Project::upsert(*connection, "P", std::nullopt);
  for (auto filter : {RatingFilter::atLeast(Rating::three), RatingFilter::unstarred(), RatingFilter::all()}) {
    project.navConfig.ratingFilter = filter;
    update(*connection, project);
    EXPECT_EQ(*connection->fetchOne<std::int64_t>("SELECT count(*) FROM projects WHERE ratingFilter = ?", filter), 1)
        << encodeColumnJSON(filter);
    EXPECT_EQ(*connection->fetchOne<RatingFilter>("SELECT ratingFilter FROM projects"), filter);
  }
}

}  // namespace
}  // namespace pelora
