#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include "ImportClient/Service/ImageProcessing.h"
#include "ImportTestSupport.h"
#include "Logging/Logger.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// Items of one batch in one folder of a scratch directory; the metadata read
// from any file is "fresh.jpg" taken on 2024-05-06.
class ItemReImporterTest : public testing::ImportDatabaseTest {
 protected:
  void setUpDependencies(DependencyValues& values) override {
    ImageInfoClient client;
    client.readMetadata = [reads = reads](const ImageSourceFile&) {
      ++*reads;
      return ImageMetadata{.captureDateTime = CaptureDateTime{2024, 5, 6, 7, 8, 9}, .originalFileName = "fresh.jpg"};
    };
    values.set<ImageInfoClient>(client);
  }

  std::int64_t fileItem(const std::string& name, const std::string& status, bool onDisk = true) {
    if (onDisk) std::ofstream(scratch.path() / name) << "image";
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType, status, "
                "originalFileName) VALUES (?, ?, ?, 'public.jpeg', ?, 'old.jpg')",
                batch, folder, name, status);
      return c.lastInsertedRowID();
    });
  }
  std::int64_t assetItem(const std::string& status) {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, assetLocalIdentifier, contentType, status, statusError, "
                "originalFileName) VALUES (?, 'ABC/L0/001', 'public.heic', ?, 'it failed', 'IMG_1.HEIC')",
                batch, status);
      return c.lastInsertedRowID();
    });
  }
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

  testing::TemporaryDirectory scratch;
  std::int64_t batch = insertBatch("completed");
  std::int64_t folder = database.write([&](Connection& c) {
    return insert(c, ImportFolder::Draft{.projectId = 1, .rootUrl = RootURL::fromFileSystemPath(scratch.path().string())});
  });
  std::shared_ptr<std::atomic<int>> reads = std::make_shared<std::atomic<int>>(0);
  LogCapture logs;
};

TEST_F(ItemReImporterTest, FinishedItemsAreReadAgainAndOthersCountNowhere) {
  EXPECT_EQ(reImport({}), (ReImportOutcome{0, 0, 0}));
  const auto file = fileItem("a.jpg", "processed");
  const auto waiting = fileItem("b.jpg", "notStarted");
  const auto claimed = fileItem("c.jpg", "processing");
  EXPECT_EQ(reImport({file, waiting, claimed, 999}), (ReImportOutcome{1, 0, 0}));
  EXPECT_EQ(columns(file), "notStarted|NULL|fresh.jpg|2024-05-06 07:08:09.000");
  EXPECT_EQ(columns(waiting), "notStarted|NULL|old.jpg|NULL");
  EXPECT_EQ(columns(claimed), "processing|NULL|old.jpg|NULL");
  EXPECT_EQ(*reads, 1);
}

TEST_F(ItemReImporterTest, AnAppleItemGoesBackWithoutARead) {
  const auto asset = assetItem("processingFailed");
  EXPECT_EQ(reImport({asset}), (ReImportOutcome{1, 0, 0}));
  EXPECT_EQ(columns(asset), "notStarted|NULL|IMG_1.HEIC|NULL") << "its metadata is left as it was";
  EXPECT_EQ(*reads, 0);
}

TEST_F(ItemReImporterTest, UnavailableAndUnreadableItemsAreCountedAndLeftAlone) {
  const auto missing = fileItem("gone.jpg", "processed", false);
  database.write([&](Connection& c) { c.execute("INSERT INTO missingImportItems (importItemId) VALUES (?)", missing); });
  const auto noLocation = database.write([&](Connection& c) {
    c.execute("INSERT INTO importItems (importBatchId, contentType, status) VALUES (?, 'public.jpeg', 'processed')",
              batch);
    return c.lastInsertedRowID();
  });
  database.write([&](Connection& c) { c.execute("INSERT INTO missingImportItems (importItemId) VALUES (?)", noLocation); });
  EXPECT_EQ(reImport({missing, noLocation}), (ReImportOutcome{0, 2, 0})) << "unavailable even without a location";

  const auto deleted = fileItem("deleted.jpg", "processingDeferred", false);
  const auto orphan = database.write([&](Connection& c) {
    c.execute("INSERT INTO importItems (importBatchId, contentType, status) VALUES (?, 'public.jpeg', 'processed')",
              batch);
    return c.lastInsertedRowID();
  });
  EXPECT_EQ(reImport({deleted, orphan}), (ReImportOutcome{0, 0, 2}));
  EXPECT_EQ(columns(deleted), "processingDeferred|NULL|old.jpg|NULL");
  auto lines = logs.messages("PhotoEditor", "Importing");
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [&](const std::string& line) {
                            return line.starts_with("Re-import could not read item " + std::to_string(deleted) + ": ");
                          }),
            1);
  EXPECT_EQ(lines.size(), 1u) << "an item without a file URL logs nothing";
}

TEST_F(ItemReImporterTest, AnItemClaimedBetweenTheReadAndTheUpdateIsNotTouched) {
  const auto file = fileItem("a.jpg", "processed");
  auto items = inContext([&] { return ItemReImporter{}.fetchItems({file}); });
  ASSERT_EQ(items.size(), 1u);
  database.write([&](Connection& c) { c.execute("UPDATE importItems SET status = 'processing' WHERE id = ?", file); });
  EXPECT_FALSE(inContext([&] { return ItemReImporter{}.rewrite(items[0], ImportItem::Updates::resetStatus()); }));
  EXPECT_EQ(columns(file), "processing|NULL|old.jpg|NULL");
}

}  // namespace
}  // namespace pelora
