// The import-item steps: the render service asked afresh for a photo's
// rendering information (v0) and lens-correction data (v1).
#include "Concurrency/Cancellation.h"
#include "Database/DatabaseError.h"
#include "Database/JSONColumn.h"
#include "DataMigrationTest.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "LensCorrectionsModel/LensCorrectionType.h"
#include "LensCorrectionsModel/LensCorrectionsSupport.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"

namespace pelora {
namespace {

// --- import items

PhotoRenderingInfoResponse infoWith(std::optional<PipelineDescriptor> current) {
  // The answer always offers one LibRAW option and LibRAW metadata; only the current pipeline
  // varies. A test can thus have an answer without a current pipeline, which is different from no
  // answer at all.
  PhotoRenderingInfoResponse answer;
  LibRAWRenderingMetadata libRAW;
  libRAW.orientedNativeSize = PixelSize(6000, 4000);
  answer.metadata.libRAW = libRAW;
  std::vector<PipelineOption> options{{PixelSize(6000, 4000), PipelineInputType::usingLibRAW()}};
  answer.pipelineDocument = PipelineDocument(current, options);
  return answer;
}

class ImportItemMigration : public DataMigrationTest {
 protected:
  // The client replaces the registered dependency only while the call runs, so the migration has
  // to run inside it.
  MigrationRun runWith(const PhotoRenderingClient& client) {
    return withDependencies([&](DependencyValues& values) { values.set<PhotoRenderingClient>(client); },
                            [&] { return run(); });
  }

  // An item at `version` under the folder file:///Volumes/Card/DCIM/.
  Photo insertFileItem(int version, const std::string& relative = "100/IMG_0001.CR3") {
    auto photo = insertPhoto();
    auto folder = insertFolder("file:///Volumes/Card/DCIM/");
    execute("UPDATE importItems SET dataVersion = ?, importFolderId = ?, relativeUrl = ? WHERE id = ?", version,
            folder, relative, photo.item);
    return photo;
  }
};

TEST_F(ImportItemMigration, Version0AsksForTheJoinedFileAndStoresTheAnswer) {
  auto photo = insertFileItem(0);
  // A second image of the same item, each with current and older edits.
  auto secondImage = database.write([&](Connection& c) {
    c.execute("INSERT INTO projectItems (projectId) VALUES (1)");
    // The row id passed here is read before this insert runs, so it is the project item's; the one
    // returned afterwards is the image's. Another insert in between would break the link.
    c.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", photo.item,
              c.lastInsertedRowID());
    return c.lastInsertedRowID();
  });
  std::vector<std::int64_t> edits{insertEdit(photo.image, 4), insertEdit(photo.image, 4, false),
                                  insertEdit(secondImage, 4), insertEdit(secondImage, 1, false)};
  auto other = insertPhoto();
  auto otherEdit = insertEdit(other.image, 4);
  // The edit inserted at version 1 is lifted to 4 as well, so any change to an edit must come from
  // the item's steps.
  execute("UPDATE projectEdits SET dataVersion = 4");  // only the item's steps run

  std::vector<std::string> asked;
  PhotoRenderingClient client;
  client.fetchInfo = [&](const ImageSourceReference& reference) -> PhotoRenderingClient::Info {
    asked.push_back(reference.file()->url.absoluteString());
    return infoWith(PipelineDescriptor::libRAW2499());
  };
  // The item goes on from version 1 to 2 in the same run, so the lens-correction call needs an
  // answer too.
  client.fetchLensCorrections = [](const ImageSourceReference&) { return LensCorrectionsResponse{}; };
  auto result = runWith(client);
  EXPECT_FALSE(result.error);
  // One request per item, although it has two images and four edits, and none for the other photo.
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0], "file:///Volumes/Card/DCIM/100/IMG_0001.CR3");
  EXPECT_EQ(dataVersion("importItems", photo.item), 2);
  auto document = decodeColumnJSON<PipelineDocument>(*text("importItems", "pipelineDocument", photo.item));
  EXPECT_EQ(document.current, PipelineDescriptor::libRAW2499());
  // No lens-correction data: a support without options, not NULL.
  EXPECT_EQ(decodeColumnJSON<LensCorrectionsSupport>(*text("importItems", "lensCorrectionsSupport", photo.item)),
            LensCorrectionsSupport());
  // The input type reaches the edits of both images, older ones included, while the other photo's
  // edit stays null.
  for (auto edit : edits) EXPECT_EQ(text("projectEdits", "editsInputType", edit), encodeColumnJSON(PipelineInputType::usingLibRAW()));
  EXPECT_EQ(text("projectEdits", "editsInputType", otherEdit), std::nullopt);
}

TEST_F(ImportItemMigration, NoCurrentPipelineClearsTheEditsInputType) {
  auto photo = insertFileItem(0);
  auto edit = insertEdit(photo.image, 4);
  // A value is planted first, so that null afterwards proves it was cleared and not merely never
  // set.
  execute("UPDATE projectEdits SET editsInputType = ? WHERE id = ?", encodeColumnJSON(PipelineInputType::usingCIRAW()),
          edit);
  PhotoRenderingClient client;
  client.fetchInfo = [](const ImageSourceReference&) -> PhotoRenderingClient::Info { return infoWith(std::nullopt); };
  client.fetchLensCorrections = [](const ImageSourceReference&) { return LensCorrectionsResponse{}; };
  EXPECT_FALSE(runWith(client).error);
  EXPECT_EQ(text("projectEdits", "editsInputType", edit), std::nullopt);
  // The metadata from the answer is stored even though no pipeline is current.
  EXPECT_TRUE(text("importItems", "pipelineImageMetadata", photo.item));
}

TEST_F(ImportItemMigration, AFailingLookupIsReportedAndTheRowStays) {
  // The next item id is 42.
  execute("INSERT OR REPLACE INTO sqlite_sequence (name, seq) VALUES ('importItems', 41)");
  auto photo = insertFileItem(0);
  // The expected message contains the id, so a different one stops the test here with a clear
  // cause.
  ASSERT_EQ(photo.item, 42);
  PhotoRenderingClient client;
  client.fetchInfo = [](const ImageSourceReference&) -> PhotoRenderingClient::Info {
    throw std::runtime_error("The file could not be read.");
  };
  // Declared before the run, because it has to be in place when the issues are reported.
  ExpectedIssues issue("ImportItem_v0 migration error for id=42: The file could not be read.");
  auto result = runWith(client);
  // A lookup that fails for one item is reported but does not fail the run, and the version stays
  // at 0 so that a later run can try again.
  EXPECT_FALSE(result.error);
  EXPECT_EQ(issue.matched(), 2) << "tried again by the second pass";
  EXPECT_EQ(result.updates, (std::vector<Update>{{2, 1}, {2, 2}}));
  EXPECT_EQ(dataVersion("importItems", 42), 0);
}

TEST_F(ImportItemMigration, ACancelledLookupEndsTheRunWithoutAnIssue) {
  auto photo = insertFileItem(0);
  PhotoRenderingClient client;
  // A cancellation is not treated like the other lookup errors: it must reach the caller and end
  // the run instead of being reported and passed over.
  client.fetchInfo = [](const ImageSourceReference&) -> PhotoRenderingClient::Info { throw CancellationError(); };
  auto result = runWith(client);
  EXPECT_TRUE(result.failedWith<CancellationError>());
  EXPECT_EQ(dataVersion("importItems", photo.item), 0);
}

TEST_F(ImportItemMigration, Version1GivesThePreferenceOnlyToLensfunEdits) {
  auto photo = insertFileItem(1);
  auto lensfun = insertEdit(photo.image, 4);
  auto dng = insertEdit(photo.image, 4, false);
  auto none = insertEdit(photo.image, 4, false);
  // The three edits cover a lensfun type, a DNG type and no type at all, because the step treats
  // them differently.
  execute("UPDATE projectEdits SET editsLensCorrectionType = ? WHERE id = ?",
          encodeColumnJSON(LensCorrectionType::lensfun(UUID::fromInteger(9))), lensfun);
  execute("UPDATE projectEdits SET editsLensCorrectionType = ? WHERE id = ?", encodeColumnJSON(LensCorrectionType::dng()),
          dng);
  // Metadata is stored beforehand since the step updates its lens corrections in place and must
  // not lose the LibRAW part.
  ImageRenderingMetadata stored;
  stored.libRAW = infoWith(std::nullopt).metadata.libRAW;
  execute("UPDATE importItems SET pipelineImageMetadata = ? WHERE id = ?", encodeColumnJSON(stored), photo.item);
  PhotoRenderingClient client;
  std::vector<std::string> asked;
  // fetchInfo is left unset: an item that starts at version 1 has the rendering step behind it.
  client.fetchLensCorrections = [&](const ImageSourceReference& reference) {
    asked.push_back(reference.file()->url.absoluteString());
    return LensCorrectionsResponse{};
  };
  EXPECT_FALSE(runWith(client).error);
  EXPECT_EQ(asked, std::vector<std::string>{"file:///Volumes/Card/DCIM/100/IMG_0001.CR3"});
  EXPECT_EQ(dataVersion("importItems", photo.item), 2);
  // With no lens-correction data in the answer the lensfun edit ends with null, whereas the DNG
  // choice is kept as it was and the edit without a type gains none.
  EXPECT_EQ(text("projectEdits", "editsLensCorrectionType", lensfun), std::nullopt);
  EXPECT_EQ(text("projectEdits", "editsLensCorrectionType", dng), encodeColumnJSON(LensCorrectionType::dng()));
  EXPECT_EQ(text("projectEdits", "editsLensCorrectionType", none), std::nullopt);
  auto metadata = decodeColumnJSON<ImageRenderingMetadata>(*text("importItems", "pipelineImageMetadata", photo.item));
  EXPECT_EQ(metadata.libRAW, stored.libRAW);
  EXPECT_FALSE(metadata.lensCorrections);
}

TEST_F(ImportItemMigration, AFailingEditsUpdateUndoesTheItemsUpdate) {
  auto photo = insertFileItem(0);
  insertEdit(photo.image, 4);
  // RAISE(ABORT) makes any UPDATE that sets editsInputType on an existing edit fail, which stands
  // for an error halfway through the step.
  execute(
      "CREATE TEMP TRIGGER refuseInputType BEFORE UPDATE OF editsInputType ON projectEdits"
      " BEGIN SELECT RAISE(ABORT, 'refused'); END");
  PhotoRenderingClient client;
  client.fetchInfo = [](const ImageSourceReference&) -> PhotoRenderingClient::Info {
    return infoWith(PipelineDescriptor::libRAW2499());
  };
  auto result = runWith(client);
  // Unlike a failed lookup, a database error ends the run.
  EXPECT_TRUE(result.failedWith<DatabaseError>());
  // The version and the document are both as before, so the item and its edits have to be written
  // in one transaction. Otherwise the item could count as migrated while its edits lacked their
  // input type.
  EXPECT_EQ(dataVersion("importItems", photo.item), 0);
  EXPECT_EQ(text("importItems", "pipelineDocument", photo.item), std::nullopt);
}

TEST_F(ImportItemMigration, AnOfflineItemsEditWaitsForItsItem) {
  auto photo = insertFileItem(0);
  ImageRenderingMetadata stored;
  stored.libRAW = infoWith(std::nullopt).metadata.libRAW;
  auto edit = insertEdit(photo.image, 0);
  PhotoRenderingClient offline;
  // An empty answer means the file cannot be reached now. It is no error: the item simply stays at
  // version 0.
  offline.fetchInfo = [](const ImageSourceReference&) -> PhotoRenderingClient::Info { return std::nullopt; };
  EXPECT_FALSE(runWith(offline).error);
  EXPECT_EQ(dataVersion("importItems", photo.item), 0);
  // The edit's next step needs the input type that the item's step writes, so it stops at 1 and
  // does not go on without it.
  EXPECT_EQ(dataVersion("projectEdits", edit), 1) << "waits at 1 without its input type";

  PhotoRenderingClient online;
  online.fetchInfo = [](const ImageSourceReference&) -> PhotoRenderingClient::Info {
    return infoWith(PipelineDescriptor::libRAW2499());
  };
  online.fetchLensCorrections = [](const ImageSourceReference&) { return LensCorrectionsResponse{}; };
  // The second run migrates the item from 0 to 2, which gives the edit its input type, and the
  // edit then goes from 1 to 4 within that same run.
  auto result = runWith(online);
  EXPECT_FALSE(result.error);
  EXPECT_EQ(dataVersion("importItems", photo.item), 2);
  EXPECT_EQ(dataVersion("projectEdits", edit), 4);
  // The context type follows from the LibRAW pipeline in the answer, so the edit's later steps did
  // see the item's result.
  EXPECT_EQ(value<std::string>("SELECT balanceContextType FROM projectEdits WHERE id = ?", edit), "libRAW");
  EXPECT_TRUE(value<std::int64_t>("SELECT lookId FROM projectEdits WHERE id = ?", edit));
}

}  // namespace
}  // namespace pelora
