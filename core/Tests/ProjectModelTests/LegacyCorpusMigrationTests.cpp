// A project made by the schema migrations and filled from the legacy corpus
// at every data version of the three tables: one run brings every row to its
// current version, everything then reads, and a second run has nothing to do.
#include "Database/JSONColumn.h"
#include "DataMigrationTest.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "LegacyDocumentFixtures/LegacyDocumentFixtures.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"

namespace pelora {
namespace {

using pelora::testing::LegacyDocumentKind;

// Rows are written at chosen old versions with plain SQL, and the migrations then run through the
// base fixture. Only the rendering client and the legacy columns need helpers of their own.
class LegacyCorpusMigration : public DataMigrationTest {
 protected:
  // The client is set as a dependency only around run(), so each call chooses what the migration
  // sees when it asks for image information.
  MigrationRun runWith(const PhotoRenderingClient& client) {
    return withDependencies([&](DependencyValues& values) { values.set<PhotoRenderingClient>(client); },
                            [&] { return run(); });
  }
  // The column name is pasted into the SQL because a name cannot be bound; the text is bound, and
  // an empty optional stores NULL.
  void setLegacy(std::int64_t edit, const std::string& column, const std::optional<std::string>& text) {
    execute("UPDATE projectEdits SET \"" + column + "\" = ? WHERE id = ?", text, edit);
  }
};

std::string legacyCorpusRoot(LegacyDocumentKind kind, std::uint64_t seed = 3) {
  return pelora::testing::randomLegacyStoredRoot(kind, seed).text;
}

TEST_F(LegacyCorpusMigration, EveryVersionReachesTheCurrentOneAndReads) {
  auto corpus = pelora::testing::legacyStoredRoots();
  std::vector<std::string> inputs, images, looks;
  // Split by kind because each kind belongs to another column. The loops below index these lists
  // modulo their size, so each kind needs at least one root in the corpus.
  for (const auto& root : corpus) {
    if (root.kind == LegacyDocumentKind::inputs) inputs.push_back(root.text);
    if (root.kind == LegacyDocumentKind::imageGraph) images.push_back(root.text);
    if (root.kind == LegacyDocumentKind::look) looks.push_back(root.text);
  }
  // No type at all is one of the four cases, stored later as NULL.
  const std::vector<std::optional<PipelineInputType>> inputTypes{
      std::nullopt, PipelineInputType::usingLibRAW(), PipelineInputType::usingCIRAW(),
      PipelineInputType::displayDomainInput()};
  // Only the libRAW part is filled, so an edit that uses another decoder finds no metadata for it.
  // That is what raises the issues expected further down.
  ImageRenderingMetadata metadata;
  LibRAWRenderingMetadata libRAW;
  libRAW.orientedNativeSize = PixelSize(4000, 3000);
  metadata.libRAW = libRAW;
  auto folder = insertFolder("file:///home/photographer/Pictures/");

  std::vector<std::int64_t> projectItems;
  // The remainders of i mix the cases. Item versions repeat every 3 rounds and edit versions every
  // 5, so 24 rounds cover all 15 pairs. For i = 7 the item is at version 1 without a file, the
  // edit is at version 2, and the image graph and the look are NULL.
  for (std::size_t i = 0; i < 24; ++i) {
    auto photo = insertPhoto();
    projectItems.push_back(photo.projectItem);
    // Items at every version, with and without a file.
    int itemVersion = static_cast<int>(i % 3);
    execute("UPDATE importItems SET dataVersion = ?, pipelineImageMetadata = ? WHERE id = ?", itemVersion,
            encodeColumnJSON(metadata), photo.item);
    if (i % 2 == 0)
      execute("UPDATE importItems SET importFolderId = ?, relativeUrl = ? WHERE id = ?", folder,
              "IMG_" + std::to_string(i) + ".NEF", photo.item);
    // Edits at every version: the legacy documents at v0, balances at v2.
    int editVersion = static_cast<int>(i % 5);
    auto edit = insertEdit(photo.image, editVersion);
    // This second edit stays at version 0 in every round, so the full chain of edit migrations
    // runs for each photo whatever version the first edit has.
    auto older = insertEdit(photo.image, 0, false);
    for (auto id : {edit, older}) {
      execute("UPDATE projectEdits SET _pipelineInputsDocument = ?, _pipelineImageDocument = ?,"
              " _pipelineLookDocument = ? WHERE id = ?",
              inputs[i % inputs.size()], i % 4 == 3 ? std::optional<std::string>() : std::optional(images[i % images.size()]),
              i % 3 == 1 ? std::optional<std::string>() : std::optional(looks[i % looks.size()]), id);
    }
    if (editVersion >= 1) {
      const auto& type = inputTypes[i % inputTypes.size()];
      execute("UPDATE projectEdits SET editsInputType = ? WHERE id = ?",
              type ? std::optional(encodeColumnJSON(*type)) : std::nullopt, edit);
    }
    // The list of contexts is shifted by one against inputTypes, so the stored balance never
    // belongs to the edit's own input type: i = 2 pairs usingCIRAW with "display".
    if (editVersion >= 2) {
      const char* contexts[] = {"libRAW", "ciRAW", "display", nullptr};
      const char* context = contexts[i % 4];
      execute("UPDATE projectEdits SET balanceContextType = ?, balanceTemperature = 0.3, balanceTint = -0.1,"
              " defaultTemperature = 0.1, defaultTint = 0 WHERE id = ?",
              context ? std::optional<std::string>(context) : std::nullopt, edit);
    }
  }
  std::vector<std::int64_t> lookRows;
  // One row more than there are looks: the last has no document and must migrate too.
  for (std::size_t i = 0; i < looks.size() + 1; ++i) {
    lookRows.push_back(insertLook(0, i < looks.size() ? std::optional(looks[i]) : std::nullopt));
  }

  PhotoRenderingClient client;
  // Every source gets the same answer. The metadata is captured by reference and has to outlive
  // the client.
  client.fetchInfo = [&](const ImageSourceReference&) -> PhotoRenderingClient::Info {
    PhotoRenderingInfoResponse answer;
    answer.metadata = metadata;
    answer.pipelineDocument =
        PipelineDocument(PipelineDescriptor::libRAW2499(), {{PixelSize(4000, 3000), PipelineInputType::usingLibRAW()}});
    return answer;
  };
  client.fetchLensCorrections = [](const ImageSourceReference&) { return LensCorrectionsResponse{}; };

  // The count is of version steps, not rows. Items need 8 * (2 + 1) = 24, the first edits 5 * (4 +
  // 3 + 2 + 1) = 50 and the older edits 24 * 4 = 96, before the looks are added.
  const auto pending = pendingCount();
  ASSERT_GT(pending, 100);
  // Photos whose metadata lacks the part of their edit's decoder keep their
  // balance, reported.
  ExpectedIssues missingParts("ProjectEdit_v1 migration error");
  auto first = runWith(client);
  // Reported issues are not a failed run: the error stays empty, and the rows concerned still
  // reach version 4 below.
  ASSERT_FALSE(first.error);
  ASSERT_FALSE(first.updates.empty());
  // The total announced by the run must equal the count taken before it, and the last update must
  // have reached it.
  EXPECT_EQ(first.updates.back(), (Update{pending, pending}));
  for (std::size_t i = 1; i < first.updates.size(); ++i)
    EXPECT_EQ(first.updates[i].countCompleted, first.updates[i - 1].countCompleted + 1)
        << "one update per reported step, in order";

  EXPECT_EQ(pendingCount(), 0);
  EXPECT_EQ(value<std::int64_t>("SELECT count(*) FROM importItems WHERE dataVersion <> 2"), 0);
  EXPECT_EQ(value<std::int64_t>("SELECT count(*) FROM projectEdits WHERE dataVersion <> 4"), 0);
  EXPECT_EQ(value<std::int64_t>("SELECT count(*) FROM projectLooks WHERE dataVersion <> 1"), 0);
  // Every row reads in the current model: the component decoding functions
  // of a project connection fail their statement on a column that does not.
  database.read([&](Connection& c) {
    // count() makes SQLite evaluate the function for every row. The numbers are not checked, since
    // a NULL result is allowed; only a column that cannot be decoded makes the statement throw.
    EXPECT_NO_THROW(c.execute(
        "SELECT count(decodeInputComponent(editsInputType, editsInputs, editsLensCorrectionType,"
        " editsLensCorrections)), count(decodeIntermediateComponent(editsGraph1, editsGraph2)),"
        " count(decodeFormationComponent(editsFormationType, editsFormations, lookId)) FROM projectEdits"));
    EXPECT_NO_THROW(c.execute(
        "SELECT count(decodeReferencedLook(editsFormationType, editsFormations, editsLookGraph, id)) FROM projectLooks"));
    for (auto item : projectItems) {
      auto photo = ResolvedPhotoRequest{item}.fetch(c);
      // edits() is called only to make it read the edits; its result does not matter here.
      ASSERT_TRUE(photo) << item;
      (void)photo->edits();
    }
  });
  // The extra row without a document is left out, as it has no graph to expect.
  for (std::size_t i = 0; i < looks.size(); ++i) EXPECT_TRUE(text("projectLooks", "editsLookGraph", lookRows[i]));

  auto second = runWith(client);
  EXPECT_FALSE(second.error);
  // With nothing pending there is not even a closing update.
  EXPECT_TRUE(second.updates.empty());
}

TEST_F(LegacyCorpusMigration, ADamagedDocumentLeavesOnlyItsRowBehind) {
  auto photo = insertPhoto();
  std::string broken;
  for (const auto& root : pelora::testing::malformedLegacyStoredRoots())
    if (root.name == "two case keys: a tool naming border and denoise") broken = root.text;
  // The fixture is found by its name, so a renamed one stops the test here instead of letting it
  // run with an empty document.
  ASSERT_FALSE(broken.empty());
  auto before = insertEdit(photo.image, 0, false);
  // The damaged edit is inserted between two good ones, so the run has to get past it to reach the
  // last.
  auto damaged = insertEdit(photo.image, 0, false);
  auto after = insertEdit(photo.image, 0);
  for (auto edit : {before, after}) setLegacy(edit, "_pipelineImageDocument", legacyCorpusRoot(LegacyDocumentKind::imageGraph));
  setLegacy(damaged, "_pipelineImageDocument", broken);
  // The message names the row id and the exact path in the document, so the issue can be matched
  // to this one edit.
  ExpectedIssues issue("ProjectEdit_v0 migration error for id=" + std::to_string(damaged) +
                       ": typeMismatch at '_pipelineImageDocument.realValue.graph.nodes[1].tool': Invalid number of "
                       "keys found, expected one.");
  auto result = withDependencies([](DependencyValues& v) { v.set<UUIDGenerator>(UUIDGenerator::incrementing()); },
                                 [&] { return run(); });
  EXPECT_FALSE(result.error);
  EXPECT_EQ(issue.matched(), 1);
  // Three edits with four steps each make 12. The damaged edit's steps count as completed although
  // it stays at version 0, so progress still ends at its total.
  EXPECT_EQ(result.updates.back(), (Update{12, 12}));
  EXPECT_EQ(dataVersion("projectEdits", before), 4);
  EXPECT_EQ(dataVersion("projectEdits", after), 4);
  EXPECT_EQ(dataVersion("projectEdits", damaged), 0);
  // The legacy text is kept unchanged and no new column is filled, so nothing of the failed step
  // remains in the row.
  EXPECT_EQ(text("projectEdits", "_pipelineImageDocument", damaged), broken);
  EXPECT_EQ(text("projectEdits", "editsGraph2", damaged), std::nullopt);
  // The project opens: its photo reads, and the next opening counts the row again.
  EXPECT_TRUE(database.read([&](Connection& c) { return ResolvedPhotoRequest{photo.projectItem}.fetch(c); }));
  // These are the damaged edit's four steps, from version 0 to 4.
  EXPECT_EQ(pendingCount(), 4);
}

}  // namespace
}  // namespace pelora
