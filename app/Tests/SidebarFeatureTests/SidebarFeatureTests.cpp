/*
 * Drives the sidebar's store over a real project database and checks what each action leaves
 * behind: the stored item, the undo steps, the shared window and navigation values, and the
 * delegate actions. A selection is written to the database first and reaches the store's state
 * only when deliver() runs the observed fetches, so tests that read state call it after sending.
 * Hover announcements and focus live in shared values that the fixture hands to the store, and are
 * read there directly. The last test checks the undo names alone, without a store.
 */
#include <gtest/gtest.h>

#include "IssueReporting/IssueReporting.h"
#include "SidebarFixture.h"

namespace pelora {
namespace {

using F = SidebarFeature;
using D = F::Delegate;
using I = SidebarItemID;

// Adds one shared check to the fixture, for the mode that navigation must end in.
class SidebarTest : public testing::SidebarFixture {
 protected:
  // The fixture starts in single mode, so finding the grid here shows that the action changed it.
  // A remembered crop mode must be gone too.
  void expectGridShown() {
    EXPECT_EQ(navSession.get().mode(), ProjectMode::grid);
    EXPECT_EQ(navSession.get().previousModeForCrop(), std::nullopt);
  }
};

TEST_F(SidebarTest, SelectingARowStoresItAsOneNamedStepUnlessItIsStoredAlready) {
  // stored and storedAfter are the raw column values, with an empty optional for NULL. steps holds
  // the undo names that the selection adds, which is none or one.
  struct Case {
    const char* name;
    std::optional<std::string> stored;
    I item;
    std::optional<std::string> storedAfter;
    std::vector<std::string> steps;
  };
  // NULL reads as All, so choosing All on a NULL column writes nothing and leaves it NULL. Coming
  // from Rejected, All is a real change and is stored explicitly as {"allPhotos":{}}.
  const std::vector<Case> cases = {
      {"the stored item again", R"({"starred":{}})", I{I::Starred{}}, R"({"starred":{}})", {}},
      {"nothing stored counts as All", std::nullopt, I::allPhotos(), std::nullopt, {}},
      {"Starred", std::nullopt, I{I::Starred{}}, R"({"starred":{}})", {"Navigate to Starred"}},
      {"three stars", std::nullopt, I::rating(Rating::three), R"({"rating":{"_0":3}})",
       {"Navigate to \u2605\u2605\u2605"}},
      {"All from Rejected", R"({"rejected":{}})", I::allPhotos(), R"({"allPhotos":{}})",
       {"Navigate to All Photos"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The row is prepared before makeStore(), whose first delivery loads it; the store then
    // compares the selection with this value. The filter is set to a known text so that the count
    // below can tell whether it was touched.
    project.database.write([&](Connection& conn) {
      conn.execute("UPDATE projects SET sidebarItemId = ?, ratingFilter = '{\"all\":{}}' WHERE id = 1", c.stored);
    });
    auto store = makeStore();
    // Starting from crop makes expectGridShown() cover the remembered mode as well as the current
    // one.
    navSession.withLock([](NavSession& s) { s.enterCrop(); });
    // The cases share one database and undo stack, so steps of earlier cases may still be there.
    // Only the difference in size belongs to this case.
    const auto before = undoNames();
    store->send(F::listSelectionChanged{c.item});
    deliver();
    EXPECT_EQ(storedItem(), c.storedAfter);
    auto after = undoNames();
    // This has to stop the test on a mismatch, because front() below needs a non-empty list. The
    // newest step comes first in undoNames().
    ASSERT_EQ(after.size(), before.size() + c.steps.size());
    if (!c.steps.empty()) {
      EXPECT_EQ(after.front(), c.steps.front());
    }
    // Only the item changes: the filters stay as stored.
    EXPECT_EQ(project.count(R"(SELECT count(*) FROM projects WHERE ratingFilter = '{"all":{}}')"), 1);
    // The grid is expected in each case, including those where the item was already stored and
    // nothing was written.
    expectGridShown();
    store->finish();
  }
}

// Both steps have the same name, so the list of two shows that equal names are not merged into one
// step.
TEST_F(SidebarTest, TwoGroupsAreTwoStepsAndUndoingTheSecondReturnsToTheFirst) {
  auto store = makeStore();
  store->send(F::listSelectionChanged{I::group(4)});
  deliver();
  store->send(F::listSelectionChanged{I::group(5)});
  // Delivered before anything is undone, so the state already follows group 5 when the undo
  // begins.
  deliver();
  EXPECT_EQ(undoNames(), (std::vector<std::string>{"Navigate to Group", "Navigate to Group"}));
  EXPECT_EQ(storedItem(), R"({"group":{"_0":5}})");
  undo();
  EXPECT_EQ(storedItem(), R"({"group":{"_0":4}})");
  // Reads the store's state rather than the database: the fixture's undo() delivers afterwards, so
  // the observed fetch must have brought group 4 back.
  EXPECT_EQ(store->state().navConfig.get().sidebarItemId, I::group(4));
  store->finish();
}

TEST_F(SidebarTest, ACommandNavigatesLikeASelectionAndFocusesTheSidebar) {
  project.sql(R"(UPDATE projects SET sidebarItemId = '{"rejected":{}}')");
  auto store = makeStore();
  // The item is the stored one, so no undo step is added, yet the grid and the focus must change
  // all the same.
  store->send(F::selectSidebarItemCommand{I{I::Rejected{}}});
  EXPECT_EQ(undoNames(), std::vector<std::string>{});
  expectGridShown();
  EXPECT_EQ(appWindow.get().focus, AppWindowFocus::sidebar);

  // Moves the focus away again; otherwise the second focus check would pass on the result of the
  // first command.
  appWindow.withLock([](AppWindow& w) { w.focus = AppWindowFocus::stage; });
  store->send(F::selectSidebarItemCommand{I::lastImport()});
  EXPECT_EQ(undoNames(), std::vector<std::string>{"Navigate to Last Added"});
  EXPECT_EQ(appWindow.get().focus, AppWindowFocus::sidebar);
  store->finish();
}

TEST_F(SidebarTest, AFailingWriteIsOneIssueAndTheGridIsShownAllTheSame) {
  // The trigger fires only for updates that name sidebarItemId. ABORT undoes the statement and
  // raises the message that the expected issue is matched against.
  project.sql("CREATE TRIGGER refuse BEFORE UPDATE OF sidebarItemId ON projects "
              "BEGIN SELECT RAISE(ABORT, 'navigation refused'); END");
  auto store = makeStore();
  {
    // The expectation has to be alive while the write fails, so the block spans the send and the
    // wait.
    ExpectedIssues issues("navigation refused");
    store->send(F::listSelectionChanged{I{I::Starred{}}});
    // The write may still be running when send() returns, so the issue can be counted only after
    // this wait.
    project.waitForWrites();
    EXPECT_EQ(issues.matched(), 1);
  }
  deliver();
  EXPECT_EQ(storedItem(), std::nullopt);
  EXPECT_EQ(undoNames(), std::vector<std::string>{});
  // After delivery the state still equals a default NavConfig, so the refused item was not kept in
  // memory either.
  EXPECT_EQ(store->state().navConfig.get(), NavConfig());
  expectGridShown();
  store->finish();
}

TEST_F(SidebarTest, AHoveringDropAnnouncesAnImportIntoTheProjectUntilItLeaves) {
  auto store = makeStore();
  // Only the hover flag is sent, without any URLs, so the announcement rests on the destination
  // and not on the files.
  store->send(F::dropDestination{{F::DropDestination::urls{URLsDropAction::isTargeted(true)}}});
  EXPECT_EQ(targetedDropAction.get(), TargetedDropAction::urls(URLDropAction::importToProject()));
  store->send(F::dropDestination{{F::DropDestination::urls{URLsDropAction::isTargeted(false)}}});
  EXPECT_EQ(targetedDropAction.get(), std::nullopt);
  store->finish();
}

TEST_F(SidebarTest, RequestsOfTheSectionsLeaveAsDelegateActions) {
  using G = GroupsFeature;
  const std::vector<URL> files = {URL::fileURL("/tmp/a.jpg"), URL::fileURL("/tmp/b.jpg")};
  const RootURL folder = RootURL::fromFileSystemPath("/photos/Trip/");
  const auto album = PhotosCollectionLocalIdentifier{"album-1"};
  // delegate is the action expected to leave the feature, if there is one. announced is the hover
  // target left at the end and defaults to none, so the drop cases also check that nothing stays
  // announced.
  struct Case {
    const char* name;
    F::Action action;
    std::optional<D> delegate;
    std::optional<TargetedDropAction> announced = std::nullopt;
  };
  // The target id has to survive the way from section to delegate: files dropped on row 7 come out
  // as importToGroup(7), and the new group row gives importToNewGroup(). Hovering the same rows
  // sets only the shared announcement. Cases without a delegate, such as photos on a group or
  // locating a folder, are handled inside their section.
  const std::vector<Case> cases = {
      {"files on the sidebar", F::dropDestination{{F::DropDestination::urls{URLsDropAction::drop(files)}}},
       D{D::didDropURLs{files, URLDropAction::importToProject()}}},
      {"files on group 7",
       F::groups{G::groupDropDestination{{G::RowDropDestination::urls{7, URLsDropAction::drop(files)}}}},
       D{D::didDropURLs{files, URLDropAction::importToGroup(7)}}},
      {"files on the new group",
       F::groups{G::newGroupDropDestination{{G::NewGroupDropDestination::urls{URLsDropAction::drop(files)}}}},
       D{D::didDropURLs{files, URLDropAction::importToNewGroup()}}},
      {"hovering group 7",
       F::groups{G::groupDropDestination{{G::RowDropDestination::urls{7, URLsDropAction::isTargeted(true)}}}},
       std::nullopt, TargetedDropAction::urls(URLDropAction::importToGroup(7))},
      {"hovering the new group",
       F::groups{G::newGroupDropDestination{{G::NewGroupDropDestination::urls{URLsDropAction::isTargeted(true)}}}},
       std::nullopt, TargetedDropAction::urls(URLDropAction::importToNewGroup())},
      {"photos on group 7",
       F::groups{G::groupDropDestination{{G::RowDropDestination::projectItems{7, ProjectItemsDropAction::drop({})}}}},
       std::nullopt},
      {"folder removal", F::folders{FoldersFeature::removeFromProjectButtonTapped{folder}},
       D{D::didRequestRemoveFromProject{folder}}},
      {"import from a folder", F::folders{FoldersFeature::importFromFolderButtonTapped{folder}},
       D{D::didRequestImportFromFolder{folder}}},
      {"import files", F::folders{FoldersFeature::importFilesButtonTapped{}}, D{D::didRequestImportFiles{}}},
      {"folder locate", F::folders{FoldersFeature::locateButtonTapped{folder}}, std::nullopt},
      {"collection import", F::lightroom{LightroomFeature::importAllFromCollectionButtonTapped{3}},
       D{D::didRequestImportAllFromLightroomCollection{3}}},
      {"collection removal", F::lightroom{LightroomFeature::removeFromProjectButtonTapped{3}},
       D{D::didRequestRemoveLightroomCollectionFromProject{3}}},
      {"album import", F::photosLibrary{PhotosLibraryFeature::importAllFromPhotosCollectionButtonTapped{album}},
       D{D::didRequestImportAllFromPhotosCollection{album}}},
      {"album removal", F::photosLibrary{PhotosLibraryFeature::removeFromProjectButtonTapped{album}},
       D{D::didRequestRemovePhotosCollectionFromProject{album}}},
      {"show in Photos", F::photosLibrary{PhotosLibraryFeature::showInPhotosButtonTapped{album}}, std::nullopt},
      {"library import", F::photosLibrary{PhotosLibraryFeature::importFromPhotosLibraryButtonTapped{}},
       D{D::didRequestImportFromPhotosLibrary{}}},
      {"import", F::importButtonTapped{}, D{D::didRequestImport{}}},
      {"manage sources", F::manageSourcesButtonTapped{}, D{D::didRequestManageImportSources{}}},
  };
  // "Show in Photos" is the section's own work, not a request.
  auto photosLibrary = PhotosLibraryClient::testValue();
  // The "show in Photos" case calls this function, so it gets a body that does nothing. The client
  // is registered before the loop, ahead of the stores that use it.
  photosLibrary.showCollectionInPhotosApp = [](const PhotosCollectionLocalIdentifier&) {};
  project.values.set<PhotosLibraryClient>(photosLibrary);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // makeStore() also replaces the shared values, so a hover announced by one case can't show up
    // in the next.
    auto store = makeStore();
    store->send(c.action);
    if (c.delegate) store->receive(F::Action{F::delegate{*c.delegate}});
    store->finish();
    EXPECT_EQ(targetedDropAction.get(), c.announced);
    // The undo stack is shared by the whole table, so this also fails if an earlier case had added
    // a step.
    EXPECT_EQ(undoNames(), std::vector<std::string>{});
  }
}

TEST(NavigationUndoName, NamesTheKindOfItemNeverItsPayload) {
  // Singular names stand for one item and plural names for the root row of that kind, as with
  // Camera and Cameras. Ids, paths and model names are left out: group 9 is just "Group". Ratings
  // are spelled out as stars, so Rating::five gives five of them.
  const std::vector<std::pair<I, std::string>> cases = {
      {I::camera("Fuji", "X-T5"), "Navigate to Camera"},
      {I::captureDate(CaptureDatePeriod::year(2024)), "Navigate to Date"},
      {I{I::FileType{ContentType("public.jpeg")}}, "Navigate to File Type"},
      {I::folder(RootURL::fromFileSystemPath("/a/")), "Navigate to Folder"},
      {I::group(9), "Navigate to Group"},
      {I{I::Lens{"35mm"}}, "Navigate to Lens"},
      {I::lightroomCatalog(AbsoluteURL::fromFileSystemPath("/c.lrcat")), "Navigate to Lightroom Classic Catalog"},
      {I::lightroomCollection(2), "Navigate to Lightroom Classic Collection"},
      {I::photosCollection(PhotosCollectionLocalIdentifier{"x"}), "Navigate to Album"},
      {I::rating(Rating::one), "Navigate to \u2605"},
      {I::rating(Rating::five), "Navigate to \u2605\u2605\u2605\u2605\u2605"},
      {I::allPhotos(), "Navigate to All Photos"},
      {I{I::Cameras{}}, "Navigate to Cameras"},
      {I{I::CaptureDates{}}, "Navigate to Dates"},
      {I{I::FileTypes{}}, "Navigate to File Types"},
      {I{I::Folders{}}, "Navigate to Folders"},
      {I::lastImport(), "Navigate to Last Added"},
      {I{I::Lenses{}}, "Navigate to Lenses"},
      {I{I::PhotosLibrary{}}, "Navigate to Photo Library"},
      {I{I::Rejected{}}, "Navigate to Rejected"},
      {I{I::Starred{}}, "Navigate to Starred"},
  };
  for (const auto& [item, name] : cases) EXPECT_EQ(navigationUndoName(item), name);
}

}  // namespace
}  // namespace pelora
