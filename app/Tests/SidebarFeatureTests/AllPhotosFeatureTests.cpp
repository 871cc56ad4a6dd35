/*
 * Checks the sidebar's all photos entry: its count of photos that are not rejected, and the drop
 * that takes rejections back. Tests insert photos with a rating, send actions through the store
 * and read the ratings straight from the database. Changes made by SQL reach the count only after
 * deliver(). One separate test checks that the module's symbol files can be opened.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "SidebarFeature/SidebarResources.h"
#include "SidebarFixture.h"

namespace pelora {
namespace {

using F = SidebarFeature;
using A = AllPhotosFeature;

class AllPhotosTest : public testing::SidebarFixture {
 protected:
  std::int64_t photo(std::int64_t rating) {
    // Counts up before use, so the first asset is "asset-1" and each photo gets an asset of its
    // own.
    return project.photo({project.asset("asset-" + std::to_string(++assets))}, rating);
  }
  int assets = 0;
  std::int64_t count(const TestStore<F>& store) { return store.state().allPhotos.count.get(); }
  // Ordered by id, which is the order of creation in these tests, so the expected lists can be
  // read against the photos as they were made.
  std::vector<std::int64_t> ratings() { return project.ids("SELECT rating FROM projectItems ORDER BY id"); }
  static F::Action drop(std::vector<std::vector<std::int64_t>> payloads) {
    std::vector<DraggedProjectItems> dropped;
    // Each inner list becomes one dragged payload under a fresh identifier, so a single drop can
    // carry several selections.
    for (auto& ids : payloads) dropped.push_back({UUID::random(), std::move(ids)});
    return F::allPhotos{A::dropDestination{{A::DropDestination::projectItems{ProjectItemsDropAction::drop(dropped)}}}};
  }
};

TEST_F(AllPhotosTest, TheCountLeavesOutRejectedPhotosAndFollowsRatingChanges) {
  auto store = makeStore();
  EXPECT_EQ(count(*store), 0);
  const auto rejected = photo(-1);
  deliver();
  EXPECT_EQ(count(*store), 0);
  photo(0);
  photo(3);
  deliver();
  EXPECT_EQ(count(*store), 2);
  project.sql("UPDATE projectItems SET rating = 0 WHERE id = " + std::to_string(rejected));
  deliver();
  EXPECT_EQ(count(*store), 3);
  project.sql("UPDATE projectItems SET rating = -1 WHERE id = " + std::to_string(rejected));
  deliver();
  EXPECT_EQ(count(*store), 2);
  // Another project's photos are not counted.
  EXPECT_EQ(project.database.read([](Connection& c) { return A::Counts{2}.fetch(c); }), 0);
  store->finish();
}

TEST_F(AllPhotosTest, KeepClearsOnlyTheRejectionsAsOneStepUndoneAsOne) {
  const auto a = photo(-1), b = photo(0), c = photo(4), d = photo(-1), untouched = photo(-1);
  auto store = makeStore();
  // The photo a is listed twice and the payloads overlap in nothing else. Ratings -1, 0, 4, -1, -1
  // become 0, 0, 4, 0, -1: the 4 stays, and so does the last rejection, which was not dropped.
  store->send(drop({{a, b, a}, {c, d}}));
  EXPECT_EQ(ratings(), (std::vector<std::int64_t>{0, 0, 4, 0, -1}));
  // Two payloads in one drop still make a single undo step, so the one undo() below restores both
  // rejections.
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Keep"});
  undo();
  EXPECT_EQ(ratings(), (std::vector<std::int64_t>{-1, 0, 4, -1, -1}));
  project.run([&] { project.manager->redo(); });
  EXPECT_EQ(ratings(), (std::vector<std::int64_t>{0, 0, 4, 0, -1}));
  (void)untouched;
  store->finish();
}

TEST_F(AllPhotosTest, NothingRejectedAndOtherDropsWriteNothing) {
  // The rejected photo is in none of the drops, so its -1 shows that nothing beyond the payload
  // was touched.
  const auto a = photo(0), b = photo(5), rejected = photo(-1);
  auto store = makeStore();
  const std::vector<URL> files = {URL::fileURL("/tmp/x.jpg")};
  const std::vector<F::Action> actions = {
      drop({{a, b}}),
      F::allPhotos{A::dropDestination{{A::DropDestination::projectItems{ProjectItemsDropAction::isTargeted(true)}}}},
      F::allPhotos{A::dropDestination{{A::DropDestination::urls{URLsDropAction::drop(files)}}}},
      F::allPhotos{A::dropDestination{{A::DropDestination::urls{URLsDropAction::isTargeted(true)}}}},
  };
  for (const auto& action : actions) store->send(action);
  EXPECT_EQ(ratings(), (std::vector<std::int64_t>{0, 5, -1}));
  EXPECT_EQ(undoNames(), std::vector<std::string>{});
  // Hovering over the entry must not leave a targeted drop behind either.
  EXPECT_EQ(targetedDropAction.get(), std::nullopt);
  (void)rejected;
  store->finish();
}

TEST(SidebarResources, TheCustomSymbolsAreInTheModulesResourceFolder) {
  for (const char* name : {"custom.folder.fill.badge.eye", "custom.square.stack.3d.down.forward.badge"}) {
    SCOPED_TRACE(name);
    std::ifstream file(sidebarResources::symbolImage(name));
    ASSERT_TRUE(file.good());
    std::stringstream text;
    text << file.rdbuf();
    EXPECT_NE(text.str().find("<svg"), std::string::npos);
  }
}

}  // namespace
}  // namespace pelora
