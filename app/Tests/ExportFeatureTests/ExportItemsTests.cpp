/*
 * Checks the two steps that turn a list of project item ids into export items: a database read
 * that yields photos and capture metadata, and a function that joins the two back into an ordered
 * list. The join is fed photos made by hand, so order and omission are tested without a database.
 * The read runs against a browsing database whose rows the tests then alter with SQL. Both steps
 * key the metadata by project item id, which lets the result of the read feed the join.
 */
#include "ExportFeature/ExportItems.h"

#include <gtest/gtest.h>

#include "BrowsingDatabase.h"
#include "ExportFeatureTestSupport.h"
#include "Coding/Coding.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora {
namespace {

// Month, day and time are fixed, so captured(7, 2024) gives item 7 the date 2024-05-03 10:00:00.
ExportItemMetadata captured(std::int64_t id, std::int64_t year) {
  ExtractedMetadata extracted;
  extracted.imageMetadata.captureDateTime = CaptureDateTime{year, 5, 3, 10, 0, 0};
  return {id, extracted};
}

TEST(MakeExportItems, KeepsTheOrderAskedForAndLeavesOutWhatCannotRender) {
  // Photos 9 and 4 are in the list but each lacks one part: 9 its pipeline image metadata, 4 its
  // location. Either gap alone must keep a photo out of the result.
  auto noRender = renderable(9, "c.jpg");
  noRender.pipelineImageMetadata.reset();
  auto noSource = renderable(4, "d.jpg");
  noSource.location.reset();
  // The order here is 3, 5, 7, 9, 4, unlike the order asked for, so following the photo list would
  // fail the test.
  const std::vector<ResolvedPhoto> photos{renderable(3, "b.jpg"), renderable(5, "e.jpg"), renderable(7, "a.jpg"),
                                          noRender, noSource};
  ASSERT_TRUE(photos[0].renderConfig()) << "the fixture must render";
  // Item 7 has a date, 5 has a row without a document and 3 has no row; the last two stay in the
  // result undated.
  ExportItemMetadataMap metadata{{7, captured(7, 2024)}, {5, ExportItemMetadata{5, std::nullopt}}};

  // Of the six ids, 9 and 4 lack a part and 42 matches no photo, which leaves 7, 3, 5 in the order
  // asked.
  const auto items = makeExportItems({7, 9, 3, 42, 4, 5}, metadata, photos);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[0].projectItemId, 7);
  EXPECT_EQ(items[1].projectItemId, 3);
  EXPECT_EQ(items[2].projectItemId, 5);
  EXPECT_EQ(items[0].captureDateTime, (CaptureDateTime{2024, 5, 3, 10, 0, 0}));
  EXPECT_EQ(items[1].captureDateTime, std::nullopt);  // no metadata row
  EXPECT_EQ(items[2].captureDateTime, std::nullopt);  // a NULL document
  EXPECT_EQ(items[0].originalFileName, "a.jpg");
  EXPECT_EQ(items[0].source, *photos[2].imageSourceReference());
  EXPECT_EQ(items[0].render, *photos[2].renderConfig());

  // The sharing path: no metadata, otherwise the same items.
  const auto shared = makeExportItems({7, 9, 3, 42, 4, 5}, {}, photos);
  ASSERT_EQ(shared.size(), 3u);
  EXPECT_EQ(shared[0].captureDateTime, std::nullopt);
  EXPECT_EQ(shared[0].render, items[0].render);
  EXPECT_TRUE(makeExportItems({}, metadata, photos).empty());
}

class ExportInputsRead : public BrowsingDatabase {
 protected:
  // Runs after the member initializer has set `folder` to 0, so the id assigned here stays.
  ExportInputsRead() { folder = addFolder("/photos/trip"); }
  std::int64_t photo(const std::string& name) {
    return addPhoto({.fileName = name, .folder = folder, .relativeUrl = name});
  }
  // Walks from the project item through its primary image to the import item holding the document.
  // Call it while primaryImageId is still set: without it the subquery finds no id and the UPDATE
  // changes no row.
  void setMetadata(std::int64_t item, const std::optional<std::string>& document) {
    connection->execute(
        "UPDATE importItems SET extractedMetadata = ? WHERE id = (SELECT importItemId FROM projectImages "
        "JOIN projectItems ON projectItems.primaryImageId = projectImages.id WHERE projectItems.id = ?)",
        document, item);
  }
  std::int64_t folder = 0;
};

TEST_F(ExportInputsRead, ReadsEachPhotoOnceWithItsCaptureTimeAndADamagedDocumentCostsOnlyThat) {
  const auto dated = photo("a.jpg");
  const auto undated = photo("b.jpg");
  const auto damaged = photo("c.jpg");
  const auto imageless = photo("d.jpg");
  setMetadata(dated, R"({"imageMetadata":{"captureDateTime":"2024-05-03 10:00:00.000"}})");
  setMetadata(undated, std::nullopt);
  // Well-formed JSON whose null imageMetadata does not decode. The photo must still be read, with
  // only its metadata absent.
  setMetadata(damaged, R"({"imageMetadata":null})");
  // Cuts the link to the image but keeps the project item, so its id can still be asked for.
  connection->execute("UPDATE projectItems SET primaryImageId = NULL WHERE id = ?", imageless);

  const auto inputs = readExportInputs(*connection, {damaged, imageless, dated, undated});
  EXPECT_EQ(inputs.photos.size(), 3u);
  ASSERT_EQ(inputs.metadata.size(), 3u);  // the item without an image has no row
  EXPECT_FALSE(inputs.metadata.contains(imageless));
  ASSERT_TRUE(inputs.metadata.at(dated).extractedMetadata);
  EXPECT_EQ(inputs.metadata.at(dated).extractedMetadata->imageMetadata.captureDateTime,
            (CaptureDateTime{2024, 5, 3, 10, 0, 0}));
  // A NULL document and a damaged one look alike to the caller: the row is there and its
  // extractedMetadata is empty.
  EXPECT_EQ(inputs.metadata.at(undated).extractedMetadata, std::nullopt);
  EXPECT_EQ(inputs.metadata.at(damaged).extractedMetadata, std::nullopt);

  const auto none = readExportInputs(*connection, {});
  EXPECT_TRUE(none.photos.empty());
  EXPECT_TRUE(none.metadata.empty());
}

}  // namespace
}  // namespace pelora
