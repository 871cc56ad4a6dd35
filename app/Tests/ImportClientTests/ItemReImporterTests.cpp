/*
 * Puts import items into a test database, mostly backed by small files in a scratch directory, and
 * checks what ItemReImporter does to their rows. A stub replaces the metadata reader and counts
 * its calls, so a test can tell a row that was reset from a file that was really read. Most tests
 * insert rows with plain SQL, run a re-import, then compare the returned counts and the row text
 * built by columns(). The last two tests cover HEIF photos with exchanged sides: first the
 * comparison of sizes alone, then the query and the pass that sends such items back to the queue.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "Database/JSONColumn.h"
#include "ImportClient/Service/ImageProcessing.h"
#include "ImportClient/Service/TurnedHEIFItems.h"
#include "ImportTestSupport.h"
#include "Logging/Logger.h"
#include "ProjectModel/Browsing/ExtractedMetadata.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Items of one batch in one folder of a scratch directory; the metadata read
// from any file is "fresh.jpg" taken on 2024-05-06.
class ItemReImporterTest : public testing::ImportDatabaseTest {
 protected:
  // The lambda holds its own copy of the shared pointer instead of `this`, so the counter stays
  // valid for as long as a copy of the client exists. The pointer must already be set when this
  // runs, since the stub dereferences it without a check.
  void setUpDependencies(DependencyValues& values) override {
    ImageInfoClient client;
    client.readMetadata = [reads = reads](const ImageSourceFile&) {
      ++*reads;
      return ImageMetadata{.captureDateTime = CaptureDateTime{2024, 5, 6, 7, 8, 9}, .originalFileName = "fresh.jpg"};
    };
    values.set<ImageInfoClient>(client);
  }

  // With `onDisk` false the row is written but the file is not, which is how tests get an item
  // whose file cannot be read. The name 'old.jpg' differs from the stub's "fresh.jpg", so
  // columns() shows whether new metadata reached the row.
  std::int64_t fileItem(const std::string& name, const std::string& status, bool onDisk = true) {
    if (onDisk) std::ofstream(scratch.path() / name) << "image";
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType, status, "
                "originalFileName) VALUES (?, ?, ?, 'public.jpeg', ?, 'old.jpg')",
                batch, folder, name, status);
      return c.lastInsertedRowID();
    });
  }
  // Sets neither a folder nor a relative URL, so the item has no file to read. The stored 'it
  // failed' lets a test see that going back to the queue also clears the error.
  std::int64_t assetItem(const std::string& status) {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, assetLocalIdentifier, contentType, status, statusError, "
                "originalFileName) VALUES (?, 'ABC/L0/001', 'public.heic', ?, 'it failed', 'IMG_1.HEIC')",
                batch, status);
      return c.lastInsertedRowID();
    });
  }
  // Gives one line such as "notStarted|NULL|old.jpg|NULL": status, error, file name, date. Each
  // nullable column goes through coalesce because in SQL joining text with NULL gives NULL, which
  // would wipe out the whole line. The id must exist, as the result is dereferenced unchecked.
  std::string columns(std::int64_t id) {
    return database.read([&](Connection& c) {
      return *c.fetchOne<std::string>("SELECT status || '|' || coalesce(statusError, 'NULL') || '|' || "
                                      "coalesce(originalFileName, 'NULL') || '|' || coalesce(originalDateTime, 'NULL') "
                                      "FROM importItems WHERE id = ?",
                                      id);
    });
  }
  ReImportOutcome reImport(const std::set<std::int64_t>& ids) {
    return inContext([&] { return ItemReImporter{}.reImport(ids); });
  }

  // Members are initialised in this order, and `folder` needs `scratch` for its path, so `scratch`
  // has to stay above it.
  testing::TemporaryDirectory scratch;
  std::int64_t batch = insertBatch("completed");
  std::int64_t folder = database.write([&](Connection& c) {
    return insert(c, ImportFolder::Draft{.projectId = 1, .rootUrl = RootURL::fromFileSystemPath(scratch.path().string())});
  });
  // Shared with the stub client, and atomic so that the count holds even if metadata is read on
  // another thread.
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
  LogCapture logs;
};

TEST_F(ItemReImporterTest, FinishedItemsAreReadAgainAndOthersCountNowhere) {
  // An empty set is a valid request and gives zero for all three counts.
  EXPECT_EQ(reImport({}), (ReImportOutcome{0, 0, 0}));
  const auto file = fileItem("a.jpg", "processed");
  const auto waiting = fileItem("b.jpg", "notStarted");
  const auto claimed = fileItem("c.jpg", "processing");
  // Of four ids one is counted. The waiting item, the claimed one and 999, which has no row, add
  // to none of the three numbers, so the counts need not sum to the size of the request.
  EXPECT_EQ(reImport({file, waiting, claimed, 999}), (ReImportOutcome{1, 0, 0}));
  EXPECT_EQ(columns(file), "notStarted|NULL|fresh.jpg|2024-05-06 07:08:09.000");
  EXPECT_EQ(columns(waiting), "notStarted|NULL|old.jpg|NULL");
  EXPECT_EQ(columns(claimed), "processing|NULL|old.jpg|NULL");
  // One read for four ids: the waiting and the claimed item are passed over before their files are
  // read, not just before their rows are written.
  EXPECT_EQ(*reads, 1);
}

// An item read again notes the version of its file it read, so that its
// processing reads the metadata once more only if the file changes again;
// an item not read again notes nothing.
TEST_F(ItemReImporterTest, AReadAgainNotesTheVersionOfTheFileItRead) {
  const auto file = fileItem("a.jpg", "processed");
  const auto waiting = fileItem("b.jpg", "notStarted");
  auto reads = std::make_shared<MetadataReads>();
  // Builds its own re-importer because the reImport() helper passes no place to note the reads.
  EXPECT_EQ(inContext([&] { return ItemReImporter{.metadataReads = reads}.reImport({file, waiting}); }),
            (ReImportOutcome{1, 0, 0}));
  const auto noted = reads->value();
  ASSERT_TRUE(noted.contains(file));
  // The file has not changed since fileItem() wrote it, so a footprint taken now must equal the
  // one noted during the re-import.
  EXPECT_EQ(noted.at(file), (MetadataRead{fileFootprint((scratch.path() / "a.jpg").string()), std::nullopt}));
  EXPECT_FALSE(noted.contains(waiting));
}

TEST_F(ItemReImporterTest, AnAppleItemGoesBackWithoutARead) {
  // A failed item counts as finished too: it is reset just like a processed one.
  const auto asset = assetItem("processingFailed");
  EXPECT_EQ(reImport({asset}), (ReImportOutcome{1, 0, 0}));
  EXPECT_EQ(columns(asset), "notStarted|NULL|IMG_1.HEIC|NULL") << "its metadata is left as it was";
  EXPECT_EQ(*reads, 0);
}

TEST_F(ItemReImporterTest, UnavailableAndUnreadableItemsAreCountedAndLeftAlone) {
  const auto missing = fileItem("gone.jpg", "processed", false);
  // This row is what makes the item unavailable. The file being gone is not enough, as `deleted`
  // below shows.
  database.write([&](Connection& c) { c.execute("INSERT INTO missingImportItems (importItemId) VALUES (?)", missing); });
  // Has neither a folder nor an asset identifier. Its twin `orphan` below differs only in having
  // no row in missingImportItems.
  const auto noLocation = database.write([&](Connection& c) {
    c.execute("INSERT INTO importItems (importBatchId, contentType, status) VALUES (?, 'public.jpeg', 'processed')",
              batch);
    return c.lastInsertedRowID();
  });
  database.write([&](Connection& c) { c.execute("INSERT INTO missingImportItems (importItemId) VALUES (?)", noLocation); });
  // The second number counts unavailable items. `noLocation` lands here and not among the
  // unreadable ones, so the mark is decisive even where there is nothing that could be read.
  EXPECT_EQ(reImport({missing, noLocation}), (ReImportOutcome{0, 2, 0})) << "unavailable even without a location";

  // The file is absent but the item is not marked, so the re-import tries to read it and fails.
  // Its deferred status also shows that such items are eligible.
  const auto deleted = fileItem("deleted.jpg", "processingDeferred", false);
  const auto orphan = database.write([&](Connection& c) {
    c.execute("INSERT INTO importItems (importBatchId, contentType, status) VALUES (?, 'public.jpeg', 'processed')",
              batch);
    return c.lastInsertedRowID();
  });
  // The third number counts items that could not be read. The status must survive the failure, or
  // an item whose file is gone would go back to the queue.
  EXPECT_EQ(reImport({deleted, orphan}), (ReImportOutcome{0, 0, 2}));
  EXPECT_EQ(columns(deleted), "processingDeferred|NULL|old.jpg|NULL");
  auto lines = logs.messages("PhotoEditor", "Importing");
  // Only the start of the line is compared, because the text after the colon is the error's own
  // description.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) {
                            return line.starts_with("Re-import could not read item " + std::to_string(deleted) + ": ");
                          }),
            1);
  // The capture has run since the fixture was built, so a single line also proves that the two
  // unavailable items above logged nothing.
  EXPECT_EQ(lines.size(), 1u) << "an item without a file URL logs nothing";
}

TEST_F(ItemReImporterTest, AnItemClaimedBetweenTheReadAndTheUpdateIsNotTouched) {
  const auto file = fileItem("a.jpg", "processed");
  // Runs the fetch on its own so that the status can be changed between the two halves of a
  // re-import, at the moment when the queue might claim the item.
  auto items = inContext([&] { return ItemReImporter{}.fetchItems({file}); });
  ASSERT_EQ(items.size(), 1u);
  database.write([&](Connection& c) { c.execute("UPDATE importItems SET status = 'processing' WHERE id = ?", file); });
  // `items[0]` still carries the status fetched earlier. The update has to go by the status in the
  // database now and report false, otherwise it would reset an item that is being processed.
  EXPECT_FALSE(inContext([&] { return ItemReImporter{}.rewrite(items[0], ImportItem::Updates::resetStatus()); }));
  EXPECT_EQ(columns(file), "processing|NULL|old.jpg|NULL");
}

// --- HEIF photos whose information was read turned twice

TEST(TurnedHEIFItems, TheOfferedSizeIsTheShownOneWithItsSidesExchanged) {
  const auto display = PipelineInputType::displayDomainInput();
  // The same in every case: a landscape image as stored. Whether the shown size equals it
  // separates the two kinds of error.
  const PixelSize stored(4032, 3024);
  struct Case {
    const char* what;
    std::optional<PixelSize> shown;
    std::vector<PipelineOption> options;
    bool turnedTwice, decodedSideways;
  };
  // In the first case the offered 4032 × 3024 is the shown 3024 × 4032 with its sides exchanged,
  // and the shown size differs from the stored one, so the decode was sideways. In the second the
  // shown size equals the stored one, so the metadata missed the turn. A square equals its own
  // exchange and must not match. The cropped 4000 × 3000 exchanges to 3000 × 4000, which is not
  // 3024 × 4032, so near sizes do not match either.
  const Case cases[] = {
      {"sideways decode of a portrait", PixelSize(3024, 4032), {{PixelSize(4032, 3024), display}}, true, true},
      {"metadata that missed the turn", PixelSize(4032, 3024), {{PixelSize(3024, 4032), display}}, true, false},
      {"read as it is now", PixelSize(3024, 4032), {{PixelSize(3024, 4032), display}}, false, false},
      {"a square", PixelSize(3000, 3000), {{PixelSize(3000, 3000), display}}, false, false},
      {"cropped by its container", PixelSize(3024, 4032), {{PixelSize(4000, 3000), display}}, false, false},
      {"no shown size", std::nullopt, {{PixelSize(4032, 3024), display}}, false, false},
      {"no display-domain option", PixelSize(3024, 4032), {{PixelSize(4032, 3024), PipelineInputType::usingLibRAW()}},
       false, false},
      {"no options", PixelSize(3024, 4032), {}, false, false},
  };
  for (const Case& c : cases) {
    ImageMetadata metadata;
    metadata.pixelSize = stored;
    metadata.orientedPixelSize = c.shown;
    PipelineDocument document;
    document.options = c.options;
    EXPECT_EQ(wasReadTurnedTwice(metadata, document), c.turnedTwice) << c.what;
    EXPECT_EQ(wasDecodedSideways(metadata, document), c.decodedSideways) << c.what;
  }
}

// Only processed HEIF items whose stored information tells of the turn are
// read again; their metadata is read now and the processing queue reads
// the rest. Every other item is left as it is.
TEST_F(ItemReImporterTest, ProcessedHEIFItemsReadTurnedTwiceAreReadAgain) {
  // Takes the two JSON columns as optional text, so that a case can store NULL or text that does
  // not parse.
  const auto item = [&](const std::string& name, const std::string& type, const std::string& status,
                        std::optional<std::string> extracted, std::optional<std::string> document) {
    std::ofstream(scratch.path() / name) << "image";
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType, status, "
                "originalFileName, extractedMetadata, pipelineDocument) VALUES (?, ?, ?, ?, ?, 'old.jpg', ?, ?)",
                batch, folder, name, type, status, extracted, document);
      return c.lastInsertedRowID();
    });
  };
  const auto asset = [&](const std::string& identifier, std::string extracted, std::string document) {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, assetLocalIdentifier, contentType, status, "
                "originalFileName, extractedMetadata, pipelineDocument) VALUES (?, ?, 'public.heic', 'processed', "
                "'IMG_1.HEIC', ?, ?)",
                batch, identifier, extracted, document);
      return c.lastInsertedRowID();
    });
  };
  // Stored pixels of 64 × 48.
  const auto shown = [](std::int64_t width, std::int64_t height) {
    return encodeColumnJSON(ExtractedMetadata{
        ImageMetadata{.orientedPixelSize = PixelSize(width, height), .pixelSize = PixelSize(64, 48)}});
  };
  const auto offered = [](std::int64_t width, std::int64_t height) {
    return encodeColumnJSON(PipelineDocument({PipelineOption{PixelSize(width, height),
                                                             PipelineInputType::displayDomainInput()}}));
  };
  // The first and third are sideways decodes, the second a missed turn. For files both kinds are
  // read again, because a re-import reads their metadata anew.
  const std::set<std::int64_t> turned = {
      item("a.heic", "public.heic", "processed", shown(48, 64), offered(64, 48)),
      item("b.heif", "public.heif", "processed", shown(64, 48), offered(48, 64)),
      item("c.avif", "public.avif", "processed", shown(48, 64), offered(64, 48)),
  };
  // Of the photo library's, only those whose processing mends them: a
  // re-import does not read an asset's metadata.
  const auto sidewaysAsset = asset("ABC/L0/001", shown(48, 64), offered(64, 48));
  // Shown 64 × 48 equals the stored size, so the metadata itself is wrong and would stay wrong
  // after a re-import. The item is therefore not selected.
  const auto missedAsset = asset("ABC/L0/002", shown(64, 48), offered(48, 64));
  // Each of these fails one condition: sizes that agree, a status other than processed, a type
  // that is not HEIF, metadata that does not parse, and no document. The unparsable one must be
  // skipped without ending the search for the rest.
  const std::set<std::int64_t> others = {
      item("d.heic", "public.heic", "processed", shown(48, 64), offered(48, 64)),
      item("e.heic", "public.heic", "processingFailed", shown(48, 64), offered(64, 48)),
      item("f.jpg", "public.jpeg", "processed", shown(48, 64), offered(64, 48)),
      item("g.heic", "public.heic", "processed", std::string("{not json"), offered(64, 48)),
      item("h.heic", "public.heic", "processed", shown(48, 64), std::nullopt),
  };
  std::set<std::int64_t> found = turned;
  found.insert(sidewaysAsset);
  // The query is checked before the pass runs, since the pass changes the very statuses the query
  // selects by.
  EXPECT_EQ(database.read([](Connection& c) { return itemsReadTurnedTwice(c); }), found);

  inContext([&] { readTurnedHEIFItemsAgain(ItemReImporter{}); });
  for (const auto id : turned) EXPECT_EQ(columns(id), "notStarted|NULL|fresh.jpg|2024-05-06 07:08:09.000") << id;
  EXPECT_EQ(columns(sidewaysAsset), "notStarted|NULL|IMG_1.HEIC|NULL");
  EXPECT_EQ(columns(missedAsset), "processed|NULL|IMG_1.HEIC|NULL");
  // Brace initialisers run left to right and the row ids grow, so the smallest id is d.heic.
  EXPECT_EQ(columns(*others.begin()), "processed|NULL|old.jpg|NULL");
  // "notStarted" has ten letters. The statuses differ here, "processingFailed" being cut to
  // "processing", so the test only asks that none was reset.
  for (const auto id : others) EXPECT_NE(columns(id).substr(0, 10), "notStarted") << id;
  // One read for each of the three files. The asset went back without one, which is why the log
  // line says 4 and this says 3.
  EXPECT_EQ(*reads, 3);
  const auto lines = logs.messages("PhotoEditor", "Importing");
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "4 HEIF photos whose information was read turned twice are read again");

  // Waiting for the queue, they are not read a second time.
  inContext([&] { readTurnedHEIFItemsAgain(ItemReImporter{}); });
  // The items now have the status notStarted, so the query no longer finds them. The log stays at
  // one line, so a pass that finds nothing is silent.
  EXPECT_EQ(*reads, 3);
  EXPECT_EQ(logs.messages("PhotoEditor", "Importing").size(), 1u);
}

}  // namespace
}  // namespace pelora
