/*
 * Checks how the folder request turns a project's photos into files with a folder, an anchor and
 * an availability, and how the tree is built from them. Each test fills a fixture database with
 * import folders, import items and photos, runs fetch() and compares the value. The helpers return
 * row ids, which build on each other: a folder id goes into file(), and file ids go into photo().
 * All rows belong to project 1, the one that fetch() asks for.
 */
#include "SidebarFeature/FolderFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Database/Connection.h"
#include "Database/Database.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"

namespace pelora {
namespace {

using Unavailability = FolderTree::Unavailability;

class FolderFilesTest : public ::testing::Test {
 protected:
  FolderFilesTest() : database(testing::openProjectFixtureDatabase()) {
    // The helpers below write these two ids as constants, so both rows must exist before any of
    // them runs.
    sql("INSERT INTO projects (id, name) VALUES (1, 'Trip');"
        "INSERT INTO imports (id, projectId, status, request) VALUES (1, 1, 'completed', '{}')");
  }

  void sql(const std::string& script) {
    database.write([&](Connection& c) { c.executeScript(script); });
  }
  std::int64_t folder(const std::string& root) {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO importFolders (projectId, rootUrl) VALUES (1, ?)", root);
      return c.lastInsertedRowID();
    });
  }
  std::int64_t file(std::int64_t folderId, const std::string& relativeUrl) {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType) "
                "VALUES (1, ?, ?, 'public.jpeg')",
                folderId, relativeUrl);
      return c.lastInsertedRowID();
    });
  }
  // A photo of these import items, the first its primary image.
  std::int64_t photo(const std::vector<std::int64_t>& items, std::int64_t rating = 0) {
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO projectItems (projectId, rating) VALUES (1, ?)", rating);
      // Taken before the loop, because each image inserted there replaces the connection's last
      // row id.
      auto id = c.lastInsertedRowID();
      for (std::size_t i = 0; i < items.size(); ++i) {
        c.execute("INSERT INTO projectImages (importItemId, projectItemId) VALUES (?, ?)", items[i], id);
        // The primary image is a projectImages row, so this uses the id of the image just inserted
        // and not items[0]. With an empty list the loop does not run and the photo has no primary
        // image.
        if (i == 0) c.execute("UPDATE projectItems SET primaryImageId = ? WHERE id = ?", c.lastInsertedRowID(), id);
      }
      return id;
    });
  }
  FolderFiles fetch() {
    return database.read([](Connection& c) { return FolderTreeRequest{1}.fetch(c); });
  }
  // Keeps the order in which the files were fetched, which the request does not fix, so the tests
  // compare this list only where one file is expected.
  static std::vector<std::string> folders(const FolderFiles& value) {
    std::vector<std::string> texts;
    for (const auto& f : value.files) texts.push_back(f.folder.rawValue());
    return texts;
  }

  Database database;
};

TEST_F(FolderFilesTest, RejectingLeavesOutAndRestoringBringsBack) {
  auto root = folder("file:///data/P/");
  auto kept = photo({file(root, "a/1.jpg")});
  auto rejected = photo({file(root, "b/2.jpg")}, -1);
  EXPECT_EQ(folders(fetch()), (std::vector<std::string>{"file:///data/P/a/"}));
  sql("UPDATE projectItems SET rating = 0 WHERE id = " + std::to_string(rejected));
  EXPECT_EQ(fetch().files.size(), 2u);
  sql("UPDATE projectItems SET rating = -1 WHERE id = " + std::to_string(kept));
  EXPECT_EQ(folders(fetch()), (std::vector<std::string>{"file:///data/P/b/"}));
}

TEST_F(FolderFilesTest, PrimaryImageDecidesTheFolder) {
  auto root = folder("file:///data/P/");
  auto raw = file(root, "raw/1.nef");
  auto jpeg = file(root, "jpeg/1.jpg");
  auto id = photo({raw, jpeg});
  EXPECT_EQ(folders(fetch()), (std::vector<std::string>{"file:///data/P/raw/"}));
  // The inner query goes from the import item to its projectImages row, since that is what
  // primaryImageId refers to.
  sql("UPDATE projectItems SET primaryImageId = (SELECT id FROM projectImages WHERE importItemId = " +
      std::to_string(jpeg) + ") WHERE id = " + std::to_string(id));
  auto moved = fetch();
  EXPECT_EQ(folders(moved), (std::vector<std::string>{"file:///data/P/jpeg/"}));
  ASSERT_NE(moved.tree().node(*RootURL::fromRawValue("file:///data/P/jpeg/")), nullptr);
  // The raw image still belongs to the photo, but only the primary image places it, so its old
  // folder has left the tree.
  EXPECT_EQ(moved.tree().node(*RootURL::fromRawValue("file:///data/P/raw/")), nullptr);
}

TEST_F(FolderFilesTest, NestedImportFoldersAnchorAtTheOuter) {
  // The inner folder is inserted first, so the anchor cannot simply be the earliest row. The photo
  // in 2024/ must still be anchored at P/.
  auto inner = folder("file:///data/P/2024/");
  auto outer = folder("file:///data/P/");
  folder("file:///data/Q/");
  photo({file(inner, "x.jpg")});
  photo({file(outer, "y.jpg")});
  auto value = fetch();
  ASSERT_EQ(value.files.size(), 2u);
  for (const auto& f : value.files) EXPECT_EQ(f.anchor.rawValue(), "file:///data/P/");
  // Q/ holds no photo and is still listed, so the folders do not depend on the files.
  EXPECT_EQ(value.folders.size(), 3u);
}

TEST_F(FolderFilesTest, OfflineFolderAndMissingFile) {
  auto offline = folder("file:///media/u/Card/");
  auto present = folder("file:///data/P/");
  photo({file(offline, "1.jpg")});
  auto gone = file(present, "2.jpg");
  photo({gone});
  photo({file(present, "3.jpg")});
  // Sets up three cases in one script: a watched folder, a folder whose volume is offline, and one
  // missing file inside the watched folder.
  sql("UPDATE importFolders SET watch = 'active' WHERE id = " + std::to_string(present) + ";" +
      "INSERT INTO offlineImportFolders (importFolderId, volumeName) VALUES (" + std::to_string(offline) +
      ", 'Card');" + "INSERT INTO missingImportItems (importItemId) VALUES (" + std::to_string(gone) + ")");
  auto value = fetch();
  // No order is imposed on either statement.
  auto byRoot = [](const FolderTree::Folder& a, const FolderTree::Folder& b) { return a.rootUrl < b.rootUrl; };
  std::sort(value.folders.begin(), value.folders.end(), byRoot);
  EXPECT_EQ(value.folders, (std::vector<FolderTree::Folder>{
                               {*RootURL::fromRawValue("file:///data/P/"), FolderWatch::active, false},
                               {*RootURL::fromRawValue("file:///media/u/Card/"), std::nullopt, true}}));
  // Two files share the folder P/ and differ only in availability, so folder and availability are
  // compared as pairs. A multiset ignores their order but would still notice a file that came
  // twice.
  std::multiset<std::pair<std::string, std::optional<Unavailability>>> seen;
  for (const auto& f : value.files) seen.emplace(f.folder.rawValue(), f.unavailability);
  EXPECT_EQ(seen, (std::multiset<std::pair<std::string, std::optional<Unavailability>>>{
                      {"file:///media/u/Card/", Unavailability::volumeOffline},
                      {"file:///data/P/", Unavailability::fileMissing},
                      {"file:///data/P/", std::nullopt}}));
}

TEST_F(FolderFilesTest, FilesWithoutALocationAreSkipped) {
  auto root = folder("file:///data/P/");
  photo({file(root, "1.jpg")});
  // This item has an asset identifier and neither an import folder nor a relative path, so no
  // folder can be worked out for it.
  auto asset = database.write([](Connection& c) {
    c.execute("INSERT INTO importItems (importBatchId, assetLocalIdentifier, contentType) "
              "VALUES (1, 'A1', 'public.heic')");
    return c.lastInsertedRowID();
  });
  photo({asset});
  sql("INSERT INTO projectItems (projectId, rating) VALUES (1, 0)");  // no image at all
  // Three photos exist, but only the one with a file path counts. The other two are passed over
  // without failing the fetch.
  EXPECT_EQ(fetch().files.size(), 1u);
}

TEST_F(FolderFilesTest, UndecodableRootFailsTheRun) {
  auto root = folder("https://example.com/P/");
  photo({file(root, "1.jpg")});
  // A root that is not a file URL makes the whole fetch throw, unlike a photo without a location,
  // which is merely skipped.
  EXPECT_ANY_THROW(fetch());
}

TEST_F(FolderFilesTest, IncludingASelectedFolderWithoutPhotos) {
  auto root = folder("file:///data/P/");
  photo({file(root, "a/1.jpg")});
  auto emptied = photo({file(root, "b/2.jpg")});
  sql("UPDATE projectItems SET rating = -1 WHERE id = " + std::to_string(emptied));
  auto value = fetch();
  auto selected = *RootURL::fromRawValue("file:///data/P/b/");
  EXPECT_EQ(value.tree().node(selected), nullptr);
  auto tree = value.tree(selected);
  // Passing the selected folder keeps a node for it after its last photo was rejected, with a
  // total of 0.
  ASSERT_NE(tree.node(selected), nullptr);
  EXPECT_EQ(tree.node(selected)->totalCount(), 0);
  // With no selection, or with a folder that the photos already place in the tree, the result
  // equals the plain tree.
  EXPECT_EQ(value.tree(std::nullopt), value.tree());
  EXPECT_EQ(value.tree(*RootURL::fromRawValue("file:///data/P/a/")), value.tree());
}

TEST_F(FolderFilesTest, RunsOverAnUnchangedDatabaseAreEqual) {
  auto root = folder("file:///data/P/");
  // The remainder spreads the five photos over two folders: 0, 2 and 4 go to d0/, and 1 and 3 to
  // d1/.
  for (int i = 0; i < 5; ++i) photo({file(root, "d" + std::to_string(i % 2) + "/" + std::to_string(i) + ".jpg")});
  auto first = fetch();
  auto second = fetch();
  EXPECT_EQ(first, second);
  EXPECT_EQ(first.tree(), second.tree());
  // Rules out that the two runs are equal merely because both came back empty.
  EXPECT_NE(first, FolderFiles());
}

}  // namespace
}  // namespace pelora
