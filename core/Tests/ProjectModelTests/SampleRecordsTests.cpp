/*
 * Calls the builders of sample records with chosen arguments and compares the drafts they return,
 * field by field and without a database. The last test then inserts drafts through the fixture's
 * connection, parents before children, and reads them back, which shows that the tables accept
 * them and that a stored edit equals a freshly built one. That comparison needs builders that give
 * the same content on each call; project drafts are the exception, with a new uuid and a later
 * creation date each time.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "EditsModel/Tools/Contrast.h"
#include "ProjectDatabaseTest.h"
#include "ProjectModel/Samples/SampleProjects.h"
#include "ProjectModel/Samples/SampleRecords.h"
#include "ProjectModel/Tables/ProjectLooks.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotographyPreviewing/PreviewFixtures.h"

namespace pelora {
namespace {

// Needs a draft whose location is set and holds a file. The result refers into the draft, so with
// a temporary draft it may be used only within the same expression.
const ImportItemFile& fileOf(const ImportItem::Draft& item) { return std::get<ImportItemFile>(*item.location); }

TEST(SampleRecords, ImportItemsHaveALocationOnlyWithAFolder) {
  // Default arguments do not apply to a call through a function pointer, so the loop spells out
  // all five; the direct calls further down test the defaults.
  for (auto build : {&ImportItemSamples::sampleJPG, &ImportItemSamples::sampleRAW}) {
    EXPECT_FALSE(build(1, 1, std::nullopt, ImportItemStatus::processed, std::nullopt).location);
    // A file name without a folder is not enough: the location stays empty, because a relative
    // path has nothing to start from.
    EXPECT_FALSE(build(1, 1, std::nullopt, ImportItemStatus::processed, "x.jpg").location);
    // The path is normalized on the way in: the "." step drops out of "Day/./x.jpg".
    EXPECT_EQ(fileOf(build(1, 1, 7, ImportItemStatus::processed, "Day/./x.jpg")).relativeUrl.rawValue(), "Day/x.jpg");
    EXPECT_EQ(fileOf(build(1, 1, 7, ImportItemStatus::processed, std::nullopt)).importFolderId, 7);
  }
  EXPECT_EQ(fileOf(ImportItemSamples::sampleJPG(1, 1, 7)).relativeUrl.rawValue(), "ggbridge.jpg");
  EXPECT_EQ(fileOf(ImportItemSamples::sampleRAW(1, 1, 7)).relativeUrl.rawValue(), "L1005495.DNG");

  const auto jpg = ImportItemSamples::sampleJPG(3, 2, 1, ImportItemStatus::notStarted);
  EXPECT_EQ(jpg.id, 3);
  EXPECT_EQ(jpg.importBatchId, 2);
  EXPECT_EQ(jpg.status, ImportItemStatus::notStarted);
  EXPECT_EQ(jpg.contentType.identifier, "public.jpeg");
  EXPECT_EQ(jpg.originalDateTime, (CaptureDateTime{2009, 2, 13, 23, 31, 30}));
  EXPECT_EQ(jpg.extractedMetadata->imageMetadata, ImageMetadataSamples::sampleJPG());
  const auto raw = ImportItemSamples::sampleRAW(std::nullopt, 2, 1);
  EXPECT_EQ(raw.contentType.identifier, "com.adobe.raw-image") << "the dng extension's type, as stored";
  EXPECT_FALSE(raw.originalDateTime);
  EXPECT_EQ(raw.pipelineDocument, PipelineDocument::sampleOpenDomain());
}

TEST(SampleRecords, TheImageMetadataSamples) {
  const auto& jpg = ImageMetadataSamples::sampleJPG();
  EXPECT_EQ(jpg.originalFileName, "ggbridge.jpg");
  EXPECT_EQ(jpg.pixelSize, PixelSize(2000, 1333));
  EXPECT_EQ(jpg.orientedPixelSize, PixelSize(2000, 1333));
  EXPECT_EQ(jpg.imageType->identifier, "public.jpeg");
  const auto& raw = ImageMetadataSamples::sampleRAW();
  // The file name in the metadata differs from L1005495.DNG, the relative path that the RAW import
  // item gets by default, so one cannot stand in for the other.
  EXPECT_EQ(raw.originalFileName, "desert_leicaM10.DNG");
  EXPECT_EQ(raw.pixelSize, PixelSize(5952, 3968));
  EXPECT_EQ(raw.imageType->identifier, "com.adobe.raw-image");
  EXPECT_FALSE(raw.lensMake);
  EXPECT_EQ(ExtractedMetadataSamples::sampleRAW().imageMetadata, raw);
}

TEST(SampleRecords, FoldersAndBatchesKeepTheirRootOrUseTheSampleFolder) {
  EXPECT_EQ(ImportFolderSamples::sample(2, 1, "file:///data/Photos/").rootUrl.rawValue(), "file:///data/Photos/");
  const auto folder = ImportFolderSamples::sample(std::nullopt, 1);
  EXPECT_TRUE(folder.rootUrl.rawValue().ends_with("/"));
  // The default root has to be the folder that really holds the fixture images, or the default
  // relative paths would lead nowhere.
  EXPECT_TRUE(folder.rootUrl.contains(URL::fileURL(previewFixtures::ggbridge_jpg().string(), false)));
  EXPECT_FALSE(folder.bookmark);
  EXPECT_FALSE(folder.watch);

  const auto batch = ImportBatchSamples::sample(4, 1, "file:///data/Photos/", ImportBatchStatus::completed);
  EXPECT_EQ(batch.status, ImportBatchStatus::completed);
  EXPECT_EQ(batch.request, ImportRequest(FilesImportRequest{{*URL::fromString("file:///data/Photos/")}, {}}));
  // Batch and folder samples fall back to the same root, so records built with the defaults fit
  // together.
  EXPECT_EQ(ImportBatchSamples::sample(4, 1).request, ImportRequest(FilesImportRequest{{folder.rootUrl.url()}, {}}));
}

TEST(SampleRecords, ArgumentsThatBreakTheExpectationsAreReportedAndReplaced) {
  // Collects the reports that contain this text. Two bad arguments give two matches, so the calls
  // with good arguments on the right-hand sides report nothing.
  ExpectedIssues issues("; the sample");
  EXPECT_EQ(fileOf(ImportItemSamples::sampleJPG(1, 1, 7, ImportItemStatus::processed, "/etc/passwd")).relativeUrl,
            fileOf(ImportItemSamples::sampleJPG(1, 1, 7)).relativeUrl);
  EXPECT_EQ(ImportFolderSamples::sample(1, 1, "not a url").rootUrl, ImportFolderSamples::sample(1, 1).rootUrl);
  EXPECT_EQ(issues.matched(), 2);
}

TEST(SampleRecords, ProjectDraftsAreNewEachTime) {
  const auto a = ProjectSamples::draft(1, "P"), b = ProjectSamples::draft(1, "P");
  EXPECT_EQ(a.name, "P");
  EXPECT_EQ(a.id, 1);
  EXPECT_NE(a.uuid, b.uuid);
  EXPECT_NE(a.createdAt, b.createdAt);
  EXPECT_EQ(a.navConfig, NavConfig{});
  EXPECT_FALSE(a.coverItemId);
}

TEST(SampleRecords, DraftsMadeInARowAreCreatedInOrder) {
  // Faster than the clock's steps, from two threads: still no two alike.
  std::vector<double> dates[2];
  {
    // The threads join when this vector goes out of scope, so the dates are complete before they
    // are read below. Each thread fills its own list, which therefore needs no lock.
    std::vector<std::jthread> threads;
    for (auto& list : dates)
      threads.emplace_back([&list] {
        for (int i = 0; i < 2000; ++i) list.push_back(ProjectSamples::draft(1, "P").createdAt.secondsSinceReferenceDate);
      });
  }
  // Within one thread the dates must rise strictly. Between the threads no order is promised, only
  // that no date occurs twice, which the set shows by keeping all 4000.
  for (const auto& list : dates)
    for (std::size_t i = 1; i < list.size(); ++i) ASSERT_LT(list[i - 1], list[i]) << i;
  std::set<double> all(dates[0].begin(), dates[0].end());
  all.insert(dates[1].begin(), dates[1].end());
  EXPECT_EQ(all.size(), dates[0].size() + dates[1].size());
}

TEST(SampleRecords, TheEditSamples) {
  const auto display = ProjectEditSamples::sampleDisplay(1, 5);
  EXPECT_EQ(display.projectImageId, 5);
  EXPECT_EQ(display.status, AdjustmentVersionStatus::current);
  // The default is 0 while the chosen temperature stays unset, so an untouched edit can be told
  // from one set to its default.
  EXPECT_EQ(display.balanceComponentFields.defaultTemperature, 0);
  EXPECT_FALSE(display.balanceComponentFields.temperature);
  EXPECT_FALSE(display.formationComponentFields.formationType);
  const auto libRAW = ProjectEditSamples::sampleLibRAW(1, 5, AdjustmentVersionStatus::compare);
  EXPECT_EQ(libRAW.status, AdjustmentVersionStatus::compare);
  EXPECT_EQ(libRAW.balanceComponentFields.contextType, BalanceContextType::libRAW);
  EXPECT_EQ(libRAW.balanceComponentFields.defaultTemperature, 3000);
  EXPECT_EQ(libRAW.balanceComponentFields.defaultTint, 50);
  EXPECT_EQ(libRAW.inputComponentFields.inputType, PipelineInputType::usingLibRAW());

  const auto cropped = ProjectEditSamples::sampleCropped(1, 5, 3);
  EXPECT_EQ(cropped.lookId, 3);
  EXPECT_EQ(cropped.inputComponentFields.inputs->displayDomain.exposure.value.amount, 2.0);
  EXPECT_EQ(cropped.geometryComponentFields.cropRatio, CropRatio(0.8));

  const auto graph = ProjectEditSamples::sampleWithGraph(1, 5);
  const auto& nodes = graph.intermediateComponentFields.preLookGraph->nodes;
  ASSERT_EQ(nodes.size(), 1u);
  const auto& node = *nodes.begin();
  // A default-made UUID is a fixed value, not a random one. Two builds of this sample are
  // therefore equal, which the database test relies on when it compares a stored graph with a new
  // one.
  EXPECT_EQ(node.id, UUID());
  EXPECT_EQ(node.name, "Grading");
  const auto& contrast = std::get<Contrast>(node.tool);
  EXPECT_EQ(contrast.gain.value.amount, 4.0);
  // Takes over the one changed setting, so the comparison covers every other one, including
  // settings added to Contrast later.
  Contrast expected = Contrast::defaultValue();
  expected.gain = contrast.gain;
  EXPECT_EQ(contrast, expected) << "the other settings are the defaults";
}

TEST(SampleRecords, TheLookSamples) {
  // source is a bare pointer: it must point at a value that outlives the table, as the samples
  // returned by reference do. An empty formation stands for a look that is not tied to a formation
  // type.
  struct Case {
    ProjectLook::Draft look;
    const char* name;
    std::optional<PipelineFormationType> formation;
    const ResolvedLook* source;
  };
  const Case cases[] = {
      {ProjectLookSamples::sample(1, 1, "Mine", LookShortcut::two), "Mine", std::nullopt, &ResolvedLook::defaultValue()},
      {ProjectLookSamples::samplePop(1, 1), "Pop", PipelineFormationType::using2499(), &ResolvedLookSamples::samplePop()},
      {ProjectLookSamples::sampleLoFi(1, 1), "Lo-Fi", PipelineFormationType::using2499(), &ResolvedLookSamples::sampleLoFi()},
      {ProjectLookSamples::sampleLoFi2499(1, 1), "Lo-Fi 2499", PipelineFormationType::using2499(), &ResolvedLookSamples::sampleLoFi()},
      {ProjectLookSamples::sampleLoFiLUT(1, 1), "Lo-Fi LUT", PipelineFormationType::usingLUT(), &ResolvedLookSamples::sampleLoFi()},
      {ProjectLookSamples::sampleLoFiDisplay(1, 1), "Lo-Fi Display", PipelineFormationType::displayDomain(), &ResolvedLookSamples::sampleLoFi()},
      {ProjectLookSamples::sampleLoFiAny(1, 1), "Lo-Fi Any", std::nullopt, &ResolvedLookSamples::sampleLoFi()},
  };
  for (const auto& c : cases) {
    // Names the case in a failure message, since all cases share the same checks.
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.look.name, c.name);
    EXPECT_EQ(c.look.lookComponentFields.formationType, c.formation);
    EXPECT_EQ(c.look.lookComponentFields.formations, c.source->formations);
    EXPECT_EQ(c.look.lookComponentFields.graph, c.source->graph);
    EXPECT_EQ(c.look.position, 0);
  }
  EXPECT_EQ(cases[0].look.shortcut, LookShortcut::two);
}

class SampleRecordsDatabaseTest : public ProjectDatabaseTest {};

TEST_F(SampleRecordsDatabaseTest, APhotoIsInsertedWithItsImageAndEveryBuilderInserts) {
  // The order follows the foreign keys: the batch and the folder need the project, and the items
  // need both.
  insert(*connection, ProjectSamples::draft(1, "Samples"));
  insert(*connection, ImportBatchSamples::sample(1, 1));
  insert(*connection, ImportFolderSamples::sample(1, 1));
  insert(*connection, ImportItemSamples::sampleJPG(1, 1, 1));
  insert(*connection, ImportItemSamples::sampleRAW(2, 1, 1));
  // The photo names its image before the image exists: inside a transaction,
  // as seeders call it.
  connection->inTransaction(TransactionKind::immediate, [](Connection& c) {
    // Photo 10 gets image 20 in project 1 from import item 1; the last number but the rating is
    // the import item, as the failing call with 99 below shows.
    ProjectItemSamples::insertWithImage(c, 10, 20, 1, 1, XMPRating::two);
  });
  EXPECT_EQ(connection->fetchOne<std::int64_t>("SELECT primaryImageId FROM projectItems WHERE id = 10"), 20);
  EXPECT_EQ(connection->fetchOne<std::int64_t>("SELECT rating FROM projectItems WHERE id = 10"), 2);
  EXPECT_EQ(connection->fetchOne<std::int64_t>("SELECT count(*) FROM projectImages WHERE id = 20 AND importItemId = 1 "
                                               "AND projectItemId = 10 AND role IS NULL"),
            1);
  // Without an id SQLite assigns one. This is the first edit in the database, so it is found under
  // key 1 below.
  insert(*connection, ProjectEditSamples::sampleWithGraph(std::nullopt, 20));
  insert(*connection, ProjectLookSamples::sampleLoFiLUT(std::nullopt, 1, LookShortcut::one));
  const auto stored = *findByKey<ProjectEdit>(*connection, 1);
  EXPECT_EQ(stored.intermediateComponentFields, ProjectEditSamples::sampleWithGraph(1, 20).intermediateComponentFields);
  EXPECT_EQ(stored.balanceComponentFields, ProjectEditSamples::sampleWithGraph(1, 20).balanceComponentFields);
  // The exception may come from the insert or from the commit; in both cases it has to leave
  // inTransaction.
  EXPECT_THROW(connection->inTransaction(TransactionKind::immediate,
                                         [](Connection& c) { ProjectItemSamples::insertWithImage(c, 11, 21, 1, 99); }),
               std::exception)
      << "an import item that does not exist";
}

}  // namespace
}  // namespace pelora
