// The image files behind photos that may go to the Trash: which rows the
// query yields, how an offline volume reads, and how a Trash plan treats them.
#include <gtest/gtest.h>

#include <algorithm>
#include <unordered_set>

#include "ProjectFeature/WindowServices.h"
#include "ProjectFixture.h"
#include "TrashClient/TrashPlan.h"

namespace pelora {
namespace {

class TrashableFiles : public ::testing::Test, protected testing::ProjectFixture {
 protected:
  // Sorting by import item id makes rows[i] predictable: the tests create their images in the
  // order in which they expect the rows.
  std::vector<TrashableFile> files(const std::set<std::int64_t>& ids) const {
    auto rows = database.read([&](Connection& c) { return TrashableFile::forProjectItems(c, ids); });
    // The query promises no order.
    std::sort(rows.begin(), rows.end(),
              [](const auto& a, const auto& b) { return a.importItemId < b.importItemId; });
    return rows;
  }
  // Marks a whole folder as offline, which affects each image in it. The volume name is the same
  // for any folder.
  void offline(std::int64_t folderId) const {
    sql("INSERT INTO offlineImportFolders (importFolderId, volumeName) VALUES (" + std::to_string(folderId) +
        ", 'Card')");
  }
  // Marks one image as missing and leaves its folder online, the case that must not be mistaken
  // for an offline volume.
  void missing(std::int64_t importItemId) const {
    sql("INSERT INTO missingImportItems (importItemId) VALUES (" + std::to_string(importItemId) + ")");
  }
};

// Four photos give five rows, since the pair has one row for each of its two files. Rows 0 and 1
// are the pair, 2 is on the offline card, 3 is missing and 4 is a library asset.
TEST_F(TrashableFiles, RowsPerImageWithTheirFileAndVolumeState) {
  auto online = folder("file:///media/Disk/Trip/");
  auto card = folder("file:///media/Card/DCIM/");
  auto raw = file(online, "a.CR3");
  auto jpeg = file(online, "a.jpg");
  auto pair = photo({raw, jpeg});
  auto onCard = file(card, "b.jpg");
  auto cardPhoto = photo({onCard});
  offline(card);
  auto gone = file(online, "c.jpg");
  auto goneFile = photo({gone});
  missing(gone);
  auto library = photo({asset("A1")});

  auto rows = files({pair, cardPhoto, goneFile, library});
  // Asserts instead of expecting, because the indexing below would run past the end with fewer
  // rows.
  ASSERT_EQ(rows.size(), 5u);

  EXPECT_EQ(rows[0].projectItemId, pair);
  EXPECT_EQ(rows[1].projectItemId, pair);
  EXPECT_EQ(rows[0].importItemId, raw);
  EXPECT_EQ(rows[1].importItemId, jpeg);
  EXPECT_EQ(rows[0].url(), URL::fromString("file:///media/Disk/Trip/a.CR3"));
  EXPECT_EQ(rows[1].url(), URL::fromString("file:///media/Disk/Trip/a.jpg"));
  EXPECT_FALSE(rows[0].isVolumeOffline);
  EXPECT_FALSE(rows[1].isVolumeOffline);
  EXPECT_TRUE(rows[0].trashItem().isDisposable);

  EXPECT_EQ(rows[2].projectItemId, cardPhoto);
  EXPECT_TRUE(rows[2].isVolumeOffline);
  // An offline file can't be moved to the Trash now, so it is not disposable, although its URL is
  // still known.
  EXPECT_FALSE(rows[2].trashItem().isDisposable);
  EXPECT_TRUE(rows[2].url());

  // Missing while its volume is online: the view has a row, but not an
  // offline one.
  EXPECT_EQ(rows[3].projectItemId, goneFile);
  EXPECT_FALSE(rows[3].isVolumeOffline);
  EXPECT_TRUE(rows[3].trashItem().isDisposable);

  EXPECT_EQ(rows[4].projectItemId, library);
  // A library asset has no folder and so no file URL; its location holds the asset instead.
  EXPECT_FALSE(rows[4].rootUrl);
  ASSERT_TRUE(rows[4].location);
  EXPECT_TRUE(std::holds_alternative<ImportItemPhotosAsset>(*rows[4].location));
  EXPECT_FALSE(rows[4].url());
  EXPECT_EQ(rows[4].contentType, ContentType("public.heic"));
}

// A project item without images and an id that was never created both yield nothing, and an empty
// set must not be read as "every photo".
TEST_F(TrashableFiles, PhotosWithoutImagesAndAnEmptySetGiveNoRows) {
  auto empty = database.write([](Connection& c) {
    c.execute("INSERT INTO projectItems (projectId) VALUES (1)");
    return c.lastInsertedRowID();
  });
  EXPECT_TRUE(files({empty, 999}).empty());
  EXPECT_TRUE(files({}).empty());
}

TEST_F(TrashableFiles, ATrashPlanKeepsThePhotoOnAnOfflineVolume) {
  auto online = folder("file:///media/Disk/Trip/");
  auto card = folder("file:///media/Card/DCIM/");
  // Braced arguments are evaluated from left to right, so a.CR3 gets the lower id and comes first
  // in the plan's URLs.
  auto pair = photo({file(online, "a.CR3"), file(online, "a.jpg")});
  auto cardPhoto = photo({file(card, "b.jpg")});
  offline(card);

  std::vector<TrashableFile::TrashItem> items;
  for (const auto& row : files({pair, cardPhoto})) items.push_back(row.trashItem());
  TrashPlan<TrashableFile::TrashItem> plan({pair, cardPhoto}, items);
  // The plan reports the photo by its project item id, because its only file is not disposable.
  // Its URL must then be absent from the list to trash.
  EXPECT_EQ(plan.keptParentIds, (std::unordered_set<std::int64_t>{cardPhoto}));
  EXPECT_EQ(plan.urlsToTrash, (std::vector<URL>{*URL::fromString("file:///media/Disk/Trip/a.CR3"),
                                                *URL::fromString("file:///media/Disk/Trip/a.jpg")}));
}

}  // namespace
}  // namespace pelora
