/*
 * Checks what ImageProcessor::writeProcessed stores for an image that has been processed. The
 * fixture puts one import item, one photo and one image into the database, all with id 1; a test
 * builds a Pipeline, changes the parts it cares about, writes it and reads the rows back. Most of
 * the tests write more than once, because the rules are about what a later write may replace:
 * metadata, rating, lens records and the first edit.
 */
#include <gtest/gtest.h>

#include <string>

#include "Database/JSONColumn.h"
#include "ImportClient/Service/ImageProcessor.h"
#include "ImportTestSupport.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/Tables/CompiledRecords.h"

namespace pelora {
namespace {

// One photo of one image of one import item, written as processed.
class ProcessedWriterTest : public testing::ImportDatabaseTest {
 protected:
  // The photo and its image refer to each other, so the photo goes in first and gets its primary
  // image by an UPDATE once the image exists. The name 'kept.jpg' and the date of 2001 are there
  // to show later whether a write touched those columns.
  ProcessedWriterTest() {
    const auto batch = insertBatch("processing");
    database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (id, importBatchId, contentType, status, originalFileName, originalDateTime) "
                "VALUES (1, ?, 'public.jpeg', 'processing', 'kept.jpg', '2001-02-03 04:05:06.000')",
                batch);
      c.execute("INSERT INTO projectItems (id, projectId) VALUES (1, 1)");
      c.execute("INSERT INTO projectImages (id, importItemId, projectItemId) VALUES (1, 1, 1)");
      c.execute("UPDATE projectItems SET primaryImageId = 1 WHERE id = 1");
    });
  }

  // Without an argument this is the result for a plain file; with one it is that of a library
  // asset. The 5000 and 12 come back as the default temperature and tint of the first edit.
  ImageProcessor::Pipeline pipeline(std::optional<ImageMetadata> assetMetadata = std::nullopt) const {
    const auto& info = PhotoRenderingInfoResponse::sampleOpenDomain();
    return {std::move(assetMetadata), info, *info.pipelineDocument.current, BalanceContext::libRAW(5000, 12)};
  }
  // True if the write inserted the photo's first edit, false if there was one already, even when
  // that edit was updated.
  bool write(const ImageProcessor::Pipeline& p) {
    return database.write(
        [&](Connection& c) { return ImageProcessor::writeProcessed(p, {1, 1, ImageProcessor::Outcome::processed(p)}, c); });
  }
  // `columns` is an SQL expression that must not come out as NULL, since the result is
  // dereferenced as a string. Joining with || gives NULL as soon as one part is NULL, so a column
  // that may be empty needs a coalesce.
  std::string item(const std::string& columns) {
    return database.read([&](Connection& c) {
      return *c.fetchOne<std::string>("SELECT " + columns + " FROM importItems WHERE id = 1");
    });
  }
  std::vector<ProjectEdit> edits() {
    return database.read([](Connection& c) { return Select<ProjectEdit>::all().fetchAll(c); });
  }
};

TEST_F(ProcessedWriterTest, AFileGetsItsRenderingInformationAndOneFirstEdit) {
  // No metadata is passed in, so the rendering information and the edit are all that should
  // change.
  EXPECT_TRUE(write(pipeline()));
  EXPECT_EQ(item("coalesce(extractedMetadata, 'NULL') || '|' || originalFileName || '|' || originalDateTime"),
            "NULL|kept.jpg|2001-02-03 04:05:06.000")
      << "a file's metadata columns are left alone";
  const auto stored = database.read([](Connection& c) { return *findByKey<ImportItem>(c, 1); });
  EXPECT_EQ(stored.pipelineDocument, PhotoRenderingInfoResponse::sampleOpenDomain().pipelineDocument);
  EXPECT_EQ(stored.availableColorMatrices, PhotoRenderingInfoResponse::sampleOpenDomain().availableColorMatrices);
  EXPECT_TRUE(stored.lensCorrectionsSupport);

  auto all = edits();
  ASSERT_EQ(all.size(), 1u);
  const auto& edit = all[0];
  EXPECT_EQ(edit.status, AdjustmentVersionStatus::current);
  EXPECT_EQ(edit.dataVersion, ProjectEdit::DataVersion::v4);
  EXPECT_EQ(edit.editVersion, EditVersion{0});
  EXPECT_EQ(edit.projectImageId, 1);
  EXPECT_EQ(edit.balanceComponentFields.contextType, BalanceContextType::libRAW);
  EXPECT_TRUE(edit.balanceComponentFields.isEnabled);
  EXPECT_EQ(edit.balanceComponentFields.defaultTemperature, 5000);
  EXPECT_EQ(edit.balanceComponentFields.defaultTint, 12);
  // The balance is stored as a default alone; the edit's own temperature stays unset.
  EXPECT_FALSE(edit.balanceComponentFields.temperature);
  EXPECT_EQ(edit.inputComponentFields.inputType, pipeline().descriptor.inputType());
  EXPECT_FALSE(edit.inputComponentFields.lensCorrectionType) << "a support without options";
  EXPECT_FALSE(edit.lookId);

  EXPECT_FALSE(write(pipeline())) << "a second processing inserts no edit";
  EXPECT_EQ(edits().size(), 1u);
}

TEST_F(ProcessedWriterTest, AnAssetWithoutCaptureDateWritesItsMetadataAndNameOnly) {
  // The name is replaced, but the date of 2001 stays because this metadata has none to put in its
  // place.
  EXPECT_TRUE(write(pipeline(ImageMetadata{.originalFileName = "IMG_1.HEIC"})));
  EXPECT_EQ(item("originalFileName || '|' || originalDateTime"), "IMG_1.HEIC|2001-02-03 04:05:06.000");
  EXPECT_NE(item("coalesce(extractedMetadata, 'NULL')"), "NULL");
  // With a capture date both columns change, and the name from the first write is replaced again.
  write(pipeline(ImageMetadata{.captureDateTime = CaptureDateTime{2024, 1, 2, 3, 4, 5}, .originalFileName = "IMG_2.HEIC"}));
  EXPECT_EQ(item("originalFileName || '|' || originalDateTime"), "IMG_2.HEIC|2024-01-02 03:04:05.000");
}

// A file read again because it changed since the scan: its metadata
// replaces the old file's in all four columns (a date it lacks leaves none),
// and the photo's rating follows the new file when it is still the one the
// old file gave it; one the photographer changed since stays.
TEST_F(ProcessedWriterTest, AFileReadAgainStoresItsNewMetadataAndTheRatingItGivesUnlessChangedSince) {
  // The stored rating is compared with the one the old file gave. 2 against 2 means nobody changed
  // it, so the new file's 4 is taken, or 0 if it has none. 5 against 2 is a change and stays 5;
  // with no rating from the old file the stored 3 stays too.
  struct Case {
    const char* name;
    std::optional<XMPRating> fromFile;  // the rating the old file gave
    std::int64_t stored;                // the photo's rating now
    std::optional<std::int64_t> newRating;
    std::int64_t expected;
  } cases[] = {
      {"the file's rating, unchanged", XMPRating::two, 2, 4, 4},
      {"none in the new file", XMPRating::two, 2, std::nullopt, 0},
      {"changed by the photographer", XMPRating::two, 5, 4, 5},
      {"from a sidecar", std::nullopt, 3, 4, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The cases share one photo, so the rating left by the case before has to be set anew.
    database.write([&](Connection& conn) { conn.execute("UPDATE projectItems SET rating = ? WHERE id = 1", c.stored); });
    auto p = pipeline();
    // Unlike asset metadata, file metadata without a capture date clears the stored one, so the
    // date reads 'none' afterwards. The first case is the one that sees the date of 2001 go.
    p.fileMetadata = ImageMetadata{.cameraModel = "Z 9", .originalFileName = "DSC_0001.JPG", .rating = c.newRating};
    p.fileRating = c.fromFile;
    write(p);
    EXPECT_EQ(item("originalFileName || '|' || coalesce(originalDateTime, 'none')"), "DSC_0001.JPG|none");
    EXPECT_EQ(item("json_extract(extractedMetadata, '$.imageMetadata.cameraModel')"), "Z 9");
    EXPECT_EQ(count("SELECT rating FROM projectItems WHERE id = 1"), c.expected);
  }
}

TEST_F(ProcessedWriterTest, AStoredLensfunRecordKeepsItsIdentifierAndOneNoLongerReadStaysListed) {
  LensfunRecord kept{.id = UUID::fromInteger(1), .model = "Summicron 35"};
  LensfunRecord dropped{.id = UUID::fromInteger(2), .model = "Elmarit 28"};
  auto first = pipeline();
  first.info.metadata.lensCorrections = LensCorrectionsMetadata{.lensfunRecords = std::vector{kept, dropped}};
  write(first);
  auto again = pipeline();
  // A copy that differs in its id alone, so the match with the stored record must rest on the
  // other fields.
  LensfunRecord reread = kept;
  reread.id = UUID::fromInteger(9);  // a new reading gives a fresh id
  LensfunRecord added{.id = UUID::fromInteger(10), .model = "Noctilux 50"};
  again.info.metadata.lensCorrections = LensCorrectionsMetadata{.lensfunRecords = std::vector{reread, added}};
  write(again);
  const auto stored = database.read([](Connection& c) { return *findByKey<ImportItem>(c, 1); });
  ASSERT_TRUE(stored.pipelineImageMetadata && stored.pipelineImageMetadata->lensCorrections);
  const auto& records = *stored.pipelineImageMetadata->lensCorrections->lensfunRecords;
  // The first reading gave ids 1 and 2, the second 9 and 10. The list becomes 1, 10, 2: the reread
  // record goes back to its old id 1, the new one keeps 10, and the dropped one moves to the end.
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].id, UUID::fromInteger(1)) << "the stored record's identifier";
  EXPECT_EQ(records[1].id, UUID::fromInteger(10));
  EXPECT_EQ(records[2].id, UUID::fromInteger(2)) << "no longer read, still listed after the new ones";
}

TEST_F(ProcessedWriterTest, AnEditWithoutLensCorrectionTakesTheNewPreferenceAndAUsersChoiceStays) {
  // The sample offers no lens correction options, so the first edit starts without a type; the
  // rest of the test depends on that.
  ASSERT_TRUE(write(pipeline()));
  ASSERT_FALSE(edits()[0].inputComponentFields.lensCorrectionType);

  auto withLens = pipeline();
  const LensfunRecord record{.id = UUID::fromInteger(3), .model = "Summilux 50"};
  withLens.info.metadata.lensCorrections = LensCorrectionsMetadata{.lensfunRecords = std::vector{record}};
  // False, as no edit is inserted, yet the existing one has its empty lens correction filled with
  // the record now on offer.
  EXPECT_FALSE(write(withLens));
  EXPECT_EQ(edits()[0].inputComponentFields.lensCorrectionType, LensCorrectionType::lensfun(UUID::fromInteger(3)));

  database.write([](Connection& c) {
    // The column holds JSON, so the value is encoded as the model would store it. No WHERE is
    // needed with a single edit.
    c.execute("UPDATE projectEdits SET editsLensCorrectionType = ?", encodeColumnJSON(LensCorrectionType::dng()));
  });
  // The same pipeline offers its Lensfun record again, but a type that is already set is not
  // replaced.
  write(withLens);
  EXPECT_EQ(edits()[0].inputComponentFields.lensCorrectionType, LensCorrectionType::dng()) << "the user's choice";
  EXPECT_EQ(edits().size(), 1u);
}

}  // namespace
}  // namespace pelora
