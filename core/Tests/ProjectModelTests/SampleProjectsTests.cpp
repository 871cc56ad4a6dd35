/*
 * Builds the sample projects into databases and checks the rows that come out, mostly as lists of
 * integers fetched with plain SQL. A prepare function takes a DependencyValues, seeds a database
 * and returns it. Seed functions run inside a write on a database that exists already, so the
 * later tests can put them on top of a missing, empty or full project and see what a failure
 * leaves behind. The text made by rows lets two databases, or one at two moments, be compared
 * table by table.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/DefaultDatabase.h"
#include "ProjectModel/Samples/SampleProjects.h"
#include "ProjectModel/Schema.h"
#include "ProjectModel/Tables/CompiledRecords.h"
#include "ProjectModel/Tables/ProjectLooks.h"

namespace pelora {
namespace {

using Ids = std::vector<std::int64_t>;

// The rows of a table in rowid order, every column quoted, joined by "|".
std::string rows(const Database& database, const std::string& table) {
  // In SQL, NULL || text is NULL, so one empty column would blank its whole row; quote() turns
  // NULL into the word NULL and also keeps the number 1 apart from the text '1'.
  return database.read([&](Connection& c) {
    std::string select;
    for (const auto& column : c.fetchAll<std::string>("SELECT name FROM pragma_table_info(?)", table))
      select += (select.empty() ? "" : " || '|' || ") + std::string("quote(\"") + column + "\")";
    std::string out;
    for (const auto& row : c.fetchAll<std::string>("SELECT " + select + " FROM \"" + table + "\" ORDER BY rowid"))
      out += row + "\n";
    return out;
  });
}

// Reads one integer column. A count(*) query gives a list of one number, so Ids{0} in the tests
// means a count of zero, not an empty result.
Ids queriedIds(const Database& database, const std::string& sql) {
  return database.read([&](Connection& c) { return c.fetchAll<std::int64_t>(sql); });
}

TEST(SampleProjects, TheEmptyProjectIsInstalledAsTheDefaultDatabase) {
  DependencyValues values = DependencyValues::current();
  auto database = prepareEmptyProjectPreview(values);
  auto projects = database.read([](Connection& c) { return Select<Project>::all().fetchAll(c); });
  ASSERT_EQ(projects.size(), 1u);
  EXPECT_EQ(projects[0].id, 1);
  EXPECT_EQ(projects[0].name, "Empty Project");
  // The installed database is this one: it sees the same row.
  auto installed = values.get<DefaultDatabaseKey>();
  EXPECT_EQ(installed.read([](Connection& c) { return c.fetchOne<std::string>("SELECT name FROM projects"); }),
            "Empty Project");
  EXPECT_EQ(queriedIds(database, "SELECT count(*) FROM importItems"), Ids{0});
}

TEST(SampleProjects, PhotoSamplesOfOneFileEqualTheirCountedFormButForTheName) {
  struct Pair {
    std::function<Database(DependencyValues&)> single, counted;
    std::string contentType, relativeUrl;
  };
  const Pair pairs[] = {
      {prepareProjectWithJPGFilePreview, [](DependencyValues& v) { return prepareProjectWithJPGFilesPreview(v, 1); },
       "public.jpeg", "ggbridge.jpg"},
      {prepareProjectWithRAWFilePreview, [](DependencyValues& v) { return prepareProjectWithRAWFilesPreview(v, 1); },
       "com.adobe.raw-image", "L1005495.DNG"},
  };
  for (const auto& pair : pairs) {
    DependencyValues a = DependencyValues::current(), b = DependencyValues::current();
    auto single = pair.single(a), counted = pair.counted(b);
    // The projects table is not in this list because the two forms name their project differently.
    for (const char* table : {"imports", "importFolders", "importItems", "importItemFacts", "projectItems",
                              "projectImages", "projectEdits"})
      EXPECT_EQ(rows(single, table), rows(counted, table)) << table;
    auto item = *single.read([](Connection& c) { return findByKey<ImportItem>(c, 1); });
    EXPECT_EQ(std::get<ImportItemFile>(*item.location).relativeUrl.rawValue(), pair.relativeUrl);
    EXPECT_EQ(item.contentType.identifier, pair.contentType);
    EXPECT_EQ(queriedIds(single, "SELECT count(*) FROM importItemFacts WHERE importItemId = 1"), Ids{1});
  }
  DependencyValues values = DependencyValues::current();
  auto files = prepareProjectWithJPGFilesPreview(values, 3);
  EXPECT_EQ(queriedIds(files, "SELECT id FROM projectEdits ORDER BY id"), (Ids{1, 2, 3}));
  // rows quotes text, so the closing quote is part of the search: a project named 'Project with
  // JPG File' would not match.
  EXPECT_EQ(rows(files, "projects").find("'Project with JPG Files'") != std::string::npos, true);
}

TEST(SampleProjects, TheJPGSampleReferencesTheSampleFolder) {
  DependencyValues values = DependencyValues::current();
  auto database = prepareProjectWithJPGFilePreview(values);
  database.read([](Connection& c) {
    auto batch = *findByKey<ImportBatch>(c, 1);
    auto folder = *findByKey<ImportFolder>(c, 1);
    EXPECT_EQ(batch.request, ImportRequest(FilesImportRequest{{folder.rootUrl.url()}, {}}));
    EXPECT_EQ(batch.status, ImportBatchStatus::notStarted);
    auto item = *findByKey<ImportItem>(c, 1);
    // The parentheses keep the commas inside the braces from being read as further macro
    // arguments.
    EXPECT_EQ(item.originalDateTime, (CaptureDateTime{2009, 2, 13, 23, 31, 30}));
    EXPECT_EQ(item.extractedMetadata, ExtractedMetadataSamples::sampleJPG());
    EXPECT_EQ(item.pipelineDocument, PipelineDocument::sampleDisplayDomain());
    auto edit = *findByKey<ProjectEdit>(c, 1);
    // The edit has to agree with the display-domain pipeline document of its import item, in both
    // balance context and input type.
    EXPECT_EQ(edit.balanceComponentFields.contextType, BalanceContextType::display);
    EXPECT_EQ(edit.inputComponentFields.inputType, PipelineInputType::displayDomainInput());
    EXPECT_EQ(edit.status, AdjustmentVersionStatus::current);
  });
}

TEST(SampleProjects, TheCulledProject) {
  DependencyValues values = DependencyValues::current();
  auto database = prepareCulledProjectPreview(values);
  // Twelve import items, with a gap after 9, stand against the nine photos whose ratings are
  // listed below.
  EXPECT_EQ(queriedIds(database, "SELECT id FROM importItems ORDER BY id"), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 18, 19}));
  EXPECT_EQ(queriedIds(database, "SELECT importItemId FROM importItemFacts ORDER BY importItemId"),
            (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 17, 18, 19}));
  // -1 is the XMP rating of a rejected photo; here it is photo 4, which still belongs to groups 1,
  // 2 and 3.
  EXPECT_EQ(queriedIds(database, "SELECT rating FROM projectItems ORDER BY id"), (Ids{0, 1, 2, -1, 0, 0, 0, 0, 0}));
  EXPECT_EQ(queriedIds(database, "SELECT projectGroupId FROM projectGroupsItems WHERE projectItemId = 4 ORDER BY 1"),
            (Ids{1, 2, 3}));
  EXPECT_EQ(queriedIds(database, "SELECT count(*) FROM projectGroupsItems WHERE projectGroupId = 4"), Ids{0});
  EXPECT_EQ(queriedIds(database, "SELECT position FROM projectGroups ORDER BY id"), (Ids{1, 2, 3, 4}));
  EXPECT_EQ(queriedIds(database, "SELECT id FROM projectGroups WHERE isTargetGroup"), Ids{1});
  EXPECT_EQ(queriedIds(database, "SELECT projectItemId FROM projectImages WHERE role = 'raw' ORDER BY id"),
            (Ids{7, 8, 9}));
  EXPECT_EQ(queriedIds(database, "SELECT primaryImageId FROM projectItems WHERE id >= 7 ORDER BY id"), (Ids{7, 8, 9}));
  EXPECT_EQ(queriedIds(database, "SELECT count(*) FROM projectEdits"), Ids{0});
}

TEST(SampleProjects, SampleLooksAndExtraRAWPhotosJoinAnExistingProject) {
  DependencyValues values = DependencyValues::current();
  auto database = prepareEmptyProjectPreview(values);
  database.write(seedSampleLooks);
  // Id 5 is not used. Nine looks run from position 8 down to 0, so descending position gives
  // ascending ids.
  EXPECT_EQ(queriedIds(database, "SELECT id FROM projectLooks ORDER BY position DESC"), (Ids{1, 2, 3, 4, 6, 7, 8, 9, 10}));
  auto positions = database.read([](Connection& c) {
    return std::pair(*c.fetchOne<double>("SELECT position FROM projectLooks WHERE id = 1"),
                     *c.fetchOne<double>("SELECT position FROM projectLooks WHERE id = 10"));
  });
  EXPECT_EQ(positions, std::pair(8.0, 0.0));
  auto lofi = *database.read([](Connection& c) { return findByKey<ProjectLook>(c, 1); });
  EXPECT_EQ(lofi.shortcut, LookShortcut::six);
  EXPECT_EQ(lofi.lookComponentFields.graph, ResolvedLookSamples::sampleA().graph);
  EXPECT_EQ(lofi.lookComponentFields.formationType, PipelineFormationType::using2499());

  // The batch has id 5 while the folder has id 1, so the photos show that they follow the batch id
  // passed in and not a fixed one.
  database.write([](Connection& c) {
    c.execute(R"(INSERT INTO imports (id, projectId, status, request) VALUES (5, 1, 'completed', '{}'))");
    c.execute(R"(INSERT INTO importFolders (id, projectId, rootUrl) VALUES (1, 1, 'file:///samples/'))");
    seedRAWPhotos(c, 2, 5);
  });
  EXPECT_EQ(queriedIds(database, "SELECT importBatchId FROM importItems ORDER BY id"), (Ids{5, 5}));
  EXPECT_EQ(queriedIds(database, "SELECT count(*) FROM projectEdits"), Ids{0});
}

TEST(SampleProjects, SeedingFailsOnTakenIdsAndMissingOwnersLeavingNothing) {
  DependencyValues values = DependencyValues::current();
  auto database = prepareCulledProjectPreview(values);
  auto before = rows(database, "importItems") + rows(database, "projectGroups");
  // The second seeding meets ids that are taken and throws; the write has to undo whatever it
  // inserted before that point.
  EXPECT_ANY_THROW(database.write(seedCulledProject));
  EXPECT_EQ(rows(database, "importItems") + rows(database, "projectGroups"), before);

  DependencyValues empty = DependencyValues::current();
  // An empty seeder gives the tables without a project row, so both writes that follow fail for
  // want of an owner.
  auto bare = preparePreviewDatabase(empty, [](Connection&) {});
  EXPECT_ANY_THROW(bare.write(seedSampleLooks));
  EXPECT_ANY_THROW(bare.write([](Connection& c) { seedRAWPhotos(c, 1, 1); }));
  bare.write(seedEmptyProject);
  EXPECT_ANY_THROW(bare.write([](Connection& c) { seedRAWPhotos(c, 1, 1); }));  // no batch 1, no folder 1
  EXPECT_EQ(queriedIds(bare, "SELECT count(*) FROM projectLooks"), Ids{0});
  EXPECT_EQ(queriedIds(bare, "SELECT count(*) FROM importItems"), Ids{0});
}

TEST(SampleProjectsDeathTest, ACountBelowOneStops) {
  // The threadsafe style starts the test program anew for the dying child instead of going on from
  // a fork, which matters as soon as other threads run.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        DependencyValues values = DependencyValues::current();
        prepareProjectWithRAWFilesPreview(values, 0);
      },
      "at least one photo");
}

}  // namespace
}  // namespace pelora
