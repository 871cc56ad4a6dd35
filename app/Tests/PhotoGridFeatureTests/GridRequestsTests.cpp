/*
 * Runs the grid's database reads, and the source-file choice built on one of them, against the
 * project database that GridFixture prepares. A test inserts files and photos through the fixture,
 * overwrites single columns with SQL where it needs values the helpers do not write, and then
 * fetches a request on a read connection and compares the whole value. Working set rows become
 * groups by their stored keys, while cell data is looked up by photo id and needs no working set.
 * The last fixture test feeds the listed source images back into a selection and checks both the
 * primary images and the undo steps.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <numeric>

#include "Database/JSONColumn.h"
#include "GridFixture.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotoGridFeature/CollectionItemsData.h"
#include "PhotoGridFeature/WorkingSetItems.h"

namespace pelora {
namespace {

using Group = WorkingSetItems::Group;
using Ids = std::vector<std::int64_t>;

// An expected group; without a rating it has no key at all, which is how photos outside any rating
// group are reported.
Group group(std::optional<XMPRating> rating, Ids ids) {
  return Group{rating ? std::optional(WorkingSetContext::GroupKey{*rating}) : std::nullopt, std::move(ids)};
}

class GridRequestsTest : public ::testing::Test {
 protected:
  WorkingSetItems::Value items() {
    return project.database.read([](Connection& c) { return WorkingSetItems{}.fetch(c); });
  }
  // Shows `keys.size()` photos with these stored group keys.
  Ids showWithKeys(const std::vector<std::optional<std::string>>& keys, bool grouped) {
    const Ids ids = project.photos(static_cast<int>(keys.size()));
    project.show(ids, {}, std::nullopt, grouped);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      project.database.write([&](Connection& c) {
        // show() derives the keys from the photos' ratings, all 0 here. They are overwritten
        // afterwards so that texts no rating would produce, such as "x" or "+4", can be tested
        // too.
        c.execute("UPDATE itemSet SET groupKey = ? WHERE projectItemId = ?", keys[i], ids[i]);
      });
    }
    return ids;
  }
  CollectionItemsDataRequest::Value cellData(Ids ids, int* statements = nullptr) {
    return project.database.read([&](Connection& c) {
      // Tracing is switched on just before the fetch, on the connection that runs it, so the
      // statements that prepared the rows are not counted.
      if (statements) sqlite3_trace_v2(c.handle(), SQLITE_TRACE_STMT, &countStatement, statements);
      auto value = CollectionItemsDataRequest{std::move(ids)}.fetch(c);
      // Taken off again before the read ends, because the callback holds a pointer to the caller's
      // counter, which does not outlive the test. A zero mask with no callback turns tracing off
      // and is harmless when it was never on.
      sqlite3_trace_v2(c.handle(), 0, nullptr, nullptr);
      return value;
    });
  }
  // For SQLITE_TRACE_STMT the last argument is the statement's SQL text, and the second is the
  // pointer given at registration, here the counter.
  static int countStatement(unsigned, void* context, void*, void* sql) {
    // Trigger programs report themselves with a leading "--"; only top-level
    // statements count.
    if (std::string_view(static_cast<const char*>(sql)).starts_with("--")) return 0;
    ++*static_cast<int*>(context);
    return 0;
  }

  testing::GridFixture project;
};

TEST_F(GridRequestsTest, GroupsAreRunsOfEqualRatingKeys) {
  struct Case {
    const char* name;
    std::vector<std::optional<std::string>> keys;
    bool grouped;
    std::vector<std::pair<std::optional<XMPRating>, Ids>> groups;  // ids as indices
  };
  using enum XMPRating;
  const Case cases[] = {
      {"a key that comes back starts a new group", {"5", "5", "3", "5"}, true,
       {{five, {0, 1}}, {three, {2}}, {five, {3}}}},
      {"a signed key", {"+4", "-1"}, true, {{four, {0}}, {rejected, {1}}}},
      {"texts naming no rating share one keyless group", {std::nullopt, "", "x", "9", "2"}, true,
       {{std::nullopt, {0, 1, 2, 3}}, {two, {4}}}},
      {"keys without grouping", {"5", "3", "1"}, false, {{std::nullopt, {0, 1, 2}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case adds new photos to the same database and shows just those, so the ids differ from
    // case to case. The table therefore names members by index: with keys 5, 5, 3, 5 the indices 0
    // and 1 form a group, and 3 stands alone because 2 lies between.
    const Ids ids = showWithKeys(c.keys, c.grouped);
    std::vector<Group> expected;
    for (const auto& [rating, indices] : c.groups) {
      Ids members;
      for (auto index : indices) members.push_back(ids[static_cast<std::size_t>(index)]);
      expected.push_back(group(rating, members));
    }
    const auto value = items();
    EXPECT_EQ(value.groupedIds, expected);
    EXPECT_EQ(value.allIds, ids);
    // Whether the set is grouped comes from the context and not from the rows: the last case
    // stores keys and still reads as one keyless group.
    EXPECT_EQ(value.context.grouping.has_value(), c.grouped);
  }
}

TEST_F(GridRequestsTest, WithoutAContextRowTheDefaultContextHoldsOneKeylessGroup) {
  EXPECT_EQ(items(), WorkingSetItems::Value::empty);
  const Ids ids = showWithKeys({"5", "3"}, true);
  // The two photos and their keys 5 and 3 stay in itemSet. With the context row gone the default
  // applies, which groups by nothing, so both photos land in one group.
  project.sql("DELETE FROM itemSetContext");
  const auto value = items();
  EXPECT_EQ(value.context, WorkingSetContext::defaultValue);
  EXPECT_EQ(value.groupedIds, (std::vector<Group>{group(std::nullopt, ids)}));
}

TEST_F(GridRequestsTest, CellDataHasOneEntryPerIdWhateverTheRowsHold) {
  const auto raw = project.file("a.dng");
  const auto jpeg = project.file("a.jpg");
  const ExtractedMetadata metadata;
  project.database.write([&](Connection& c) {
    c.execute("UPDATE importItems SET status = 'processed', extractedMetadata = ?, pipelineDocument = ? WHERE id = ?",
              encodeColumnJSON(metadata), encodeColumnJSON(PipelineDocument::sampleDisplayDomain()), jpeg);
  });
  // The JPEG is primary though the RAW file has the lower image id.
  const auto full = project.photo({raw, jpeg}, 3, {"raw", "sooc"});
  // photo() made the first file given, the RAW one, primary; this moves the mark to the JPEG.
  project.sql("UPDATE projectItems SET primaryImageId = (SELECT id FROM projectImages WHERE importItemId = " +
              std::to_string(jpeg) + ")");
  const auto bare = project.photo({project.file("b.jpg")}, 0, {}, /*withPrimary=*/false);

  // The three ids are a photo without a primary image, an id that no photo has, and a complete
  // photo, deliberately not in ascending order.
  const auto value = cellData({bare, 999, full});
  ASSERT_EQ(value.items.size(), 3u);

  const auto& photo = value.items.at(full);
  ASSERT_TRUE(photo.metadataItem);
  // Status, metadata and document were stored on the JPEG's import item alone, so finding them
  // here shows that the overlay follows the primary image. The rating comes from the photo itself.
  EXPECT_EQ(*photo.metadataItem, (CellSelection{full, ImportItemStatus::processed, metadata,
                                                PipelineDocument::sampleDisplayDomain(), XMPRating::three}));
  ASSERT_TRUE(photo.editableItem);
  EXPECT_EQ(photo.editableItem->projectItemId, full);
  ASSERT_EQ(photo.sourceImages.size(), 2u);
  EXPECT_EQ(photo.sourceImages[0].fileName, "a.dng");
  EXPECT_FALSE(photo.sourceImages[0].isPrimary);
  EXPECT_EQ(photo.sourceImages[1].menuTitle(), "a.jpg \u2022 SOOC");
  EXPECT_TRUE(photo.sourceImages[1].isPrimary);

  // Without a primary image there is no overlay row (nor, through the same
  // joins, a resolved photo), but the files are listed.
  const auto& withoutPrimary = value.items.at(bare);
  EXPECT_EQ(withoutPrimary.metadataItem, std::nullopt);
  EXPECT_EQ(withoutPrimary.editableItem, std::nullopt);
  ASSERT_EQ(withoutPrimary.sourceImages.size(), 1u);
  EXPECT_EQ(withoutPrimary.sourceImages[0].location, SourceImage::Location::file);

  // An id without a photo still gets an entry, with everything but the id left at its default, so
  // a lookup by requested id does not fail.
  EXPECT_EQ(value.items.at(999), (CollectionItemsDataRequest::Item{.id = 999}));
  EXPECT_TRUE(cellData({}).items.empty());
}

TEST_F(GridRequestsTest, ADocumentThatDoesNotDecodeIsReportedAndReadAsAbsent) {
  const auto file = project.file("a.jpg");
  project.database.write([&](Connection& c) {
    // Only the metadata is broken; the valid pipeline document in the same row must survive, as
    // must the photo's rating.
    c.execute("UPDATE importItems SET extractedMetadata = '{\"broken\"', pipelineDocument = ? WHERE id = ?",
              encodeColumnJSON(PipelineDocument::sampleDisplayDomain()), file);
  });
  const auto id = project.photo({file}, 2);
  // Has to exist before the fetch, which is when the issue is reported. The count of 1 below means
  // that it is reported once.
  ExpectedIssues issue("extracted metadata of photo " + std::to_string(id) + " does not decode");
  const auto value = cellData({id});
  EXPECT_EQ(issue.matched(), 1);
  const auto& cell = value.items.at(id).metadataItem;
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->extractedMetadata, std::nullopt);
  EXPECT_EQ(cell->pipelineDocument, PipelineDocument::sampleDisplayDomain());
  EXPECT_EQ(cell->rating, XMPRating::two);
}

TEST_F(GridRequestsTest, TwoThousandIdsTakeThreeStatements) {
  project.photos(3);
  // Ids 1 to 2000, of which only the first three belong to photos. The statement count must not
  // grow with the number of ids, and the ids without a photo still get their entries.
  Ids ids(2000);
  std::iota(ids.begin(), ids.end(), 1);
  int statements = 0;
  const auto value = cellData(ids, &statements);
  EXPECT_EQ(statements, 3);
  EXPECT_EQ(value.items.size(), 2000u);
  EXPECT_TRUE(value.items.at(2).metadataItem);
  EXPECT_FALSE(value.items.at(2000).metadataItem);
}

// The images the cells list and the source-file choice made from them.
TEST_F(GridRequestsTest, SourceFileChoicesWriteOnlyWhatChangesInOneStep) {
  const auto rawA = project.file("a.dng");
  const auto jpegA = project.file("a.jpg");
  const auto jpegB = project.file("b.jpg");
  const auto rawB = project.file("b.dng");
  const auto jpegC = project.file("c.jpg");
  // Every photo shows its JPEG.
  const auto a = project.photo({jpegA, rawA}, 0, {"sooc", "raw"});
  const auto b = project.photo({jpegB, rawB}, 0, {"sooc", "raw"});
  const auto c = project.photo({jpegC}, 0, {"sooc"});
  project.database.write([&](Connection& connection) {
    // A library asset has no import folder and no relative URL, hence the placeholder file name
    // expected below.
    connection.execute("INSERT INTO importItems (importBatchId, assetLocalIdentifier, contentType) "
                       "VALUES (1, 'asset-1', 'public.heic')");
    const auto asset = connection.lastInsertedRowID();
    connection.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", asset, c);
  });
  auto images = [&] {
    return project.database.read(
        [&](Connection& connection) { return SourceImagesRequest::projectItemIds({a, b, c}).fetch(connection); });
  };
  auto primaries = [&] { return project.ids("SELECT primaryImageId FROM projectItems ORDER BY id"); };
  auto imageOf = [&](std::int64_t importItem) {
    return project.ids("SELECT id FROM projectImages WHERE importItemId = " + std::to_string(importItem))[0];
  };

  const auto listed = images();
  ASSERT_EQ(listed.size(), 6u);
  // RAW images first, then the camera JPEGs, each by image id; the role-less
  // asset last.
  std::vector<std::int64_t> order;
  for (const auto& image : listed) order.push_back(image.projectImageId);
  EXPECT_EQ(order, (std::vector<std::int64_t>{imageOf(rawA), imageOf(rawB), imageOf(jpegA), imageOf(jpegB),
                                              imageOf(jpegC), listed.back().projectImageId}));
  EXPECT_EQ(listed.back().fileName, "Unknown File");
  EXPECT_EQ(listed.back().location, SourceImage::Location::photosAsset);
  EXPECT_EQ(listed.back().role, std::nullopt);

  const Ids before = primaries();
  project.run([&] {
    // An image that is not listed, and one already primary: nothing to write.
    SourceFileSelection::apply({SourceFileSelection::image{9999}}, listed);
    SourceFileSelection::apply({SourceFileSelection::image{imageOf(jpegA)}}, listed);
    // All three photos already show their camera JPEG, so choosing that role changes no row.
    SourceFileSelection::apply({SourceFileSelection::role{ProjectImageRole::sooc}}, listed);
  });
  EXPECT_EQ(primaries(), before);
  // A choice that writes nothing must not leave an empty undo step either.
  EXPECT_TRUE(project.undoNames().empty());

  project.run([&] { SourceFileSelection::apply({SourceFileSelection::role{ProjectImageRole::raw}}, listed); });
  // Photo c has no RAW image and keeps its JPEG. The changes to a and b share one undo step.
  EXPECT_EQ(primaries(), (Ids{imageOf(rawA), imageOf(rawB), imageOf(jpegC)}));
  EXPECT_EQ(project.undoNames(), (std::vector<std::string>{"Set Source File to RAW"}));
}

TEST(CollectionItemsDataRequestTest, TheOrderOfTheIdsMakesAnotherRequest) {
  // Equality follows the order of the ids. Whether a mere reordering leads to a new load is a
  // separate matter, which the feature's task test covers.
  EXPECT_EQ((CollectionItemsDataRequest{{1, 2}}), (CollectionItemsDataRequest{{1, 2}}));
  EXPECT_NE((CollectionItemsDataRequest{{1, 2}}), (CollectionItemsDataRequest{{2, 1}}));
}

}  // namespace
}  // namespace pelora
