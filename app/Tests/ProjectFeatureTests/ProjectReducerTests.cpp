// The reduce of a project window on a test store, where it routes what
// others ask: the primary area's copy and paste, outside requests and drops
// becoming imports, the toolbar's mode, an import starting and an export's
// end. The window's own commands are ProjectOwnReducerTests.cpp's; the
// fixture both use is ProjectReducerFixture.h.
#include <gtest/gtest.h>

#include <algorithm>

#include "ExportFeature/ExportFeature.h"
#include "ImportingFeature/ImportDialogFeature/ImportDialogFeature.h"
#include "ImportingFeature/ImportingFeature.h"
#include "PhotoClipboardClient/PhotoClipboardClient.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectReducerFixture.h"
#include "ToolbarPanelFeature/ToolbarPanelFeature.h"

namespace pelora {
namespace {

using F = ProjectFeature;
using testing::ProjectReducer;

// The replaced copyFiles fails the test as soon as it is called, so each send passes only if the
// reducer ends the request before the clipboard. The first round has a photo in the grid but none
// selected. The second selects it, but the photo is made from a library asset and has no file to
// copy.
TEST_F(ProjectReducer, CopyingNothingOrOnlyLibraryPhotosTouchesNoClipboard) {
  project.values.set<PhotoClipboardClient>(PhotoClipboardClient{
      .copyFiles = [](const std::vector<CopyFileRequest>&) { ADD_FAILURE() << "nothing to copy"; }});
  auto library = project.photo({project.asset("A1")});
  const F::Action copy = F::primary{PrimaryFeature::delegate{{PrimaryFeature::Delegate::didRequestCopyPhotos{}}}};
  project.show({library}, {}, std::nullopt);
  makeStore()->send(copy);
  // A second store is made after this change because makeStore() is what reads the working set
  // into the window's state.
  project.show({library}, {library}, library);
  makeStore()->send(copy);
}

// An outside request is passed to the import dialog as it stands, with the project as its
// destination. Dropped files are first wrapped in a drag-and-drop request, and the drop's own
// action decides the destination.
TEST_F(ProjectReducer, OutsideRequestsAndDropsBecomeImportRequests) {
  auto store = makeStore();
  auto dialog = [](ImportDialogFeature::Action a) { return F::Action(F::importing{ImportingFeature::dialog{std::move(a)}}); };
  ImportRequest request(FilesImportRequest{});
  store->send(F::externalActionRequested{{F::External::importFiles{request}}});
  store->receive(dialog(ImportDialogFeature::requestImport{request, CreateImportOption::addToProject()}));

  const std::vector<URL> urls{URL::fileURL("/media/Disk/x.jpg")};
  const ImportRequest dropped(FilesDragAndDropImportRequest{urls, std::nullopt});
  // Pairs each drop action with the import option it must become. The group's id has to survive
  // the change: a drop on group 7 must ask for addToGroup(7), not for a new group or the project.
  const std::vector<std::pair<URLDropAction, CreateImportOption>> drops{
      {URLDropAction::importToGroup(7), CreateImportOption::addToGroup(7)},
      {URLDropAction::importToNewGroup(), CreateImportOption::addToNewGroup()},
      {URLDropAction::importToProject(), CreateImportOption::addToProject()},
  };
  for (const auto& [drop, option] : drops) {
    store->send(F::pastedFiles{urls, drop});
    store->receive(dialog(ImportDialogFeature::requestImport{dropped, option}));
  }
}

// A paste takes two steps: the primary area's request makes the reducer read the clipboard and
// send itself pastedFiles, which then becomes an import request just as a drop does.
TEST_F(ProjectReducer, APasteReadsTheClipboardAndAnEmptyOneSendsNothing) {
  std::vector<URL> onClipboard{URL::fileURL("/media/Disk/p.jpg")};
  // The client captures the list by reference, so clearing it further down changes what the second
  // paste reads without a new client or store.
  project.values.set<PhotoClipboardClient>(PhotoClipboardClient{.readFiles = [&] { return onClipboard; }});
  auto store = makeStore();
  auto paste = F::primary{PrimaryFeature::delegate{{PrimaryFeature::Delegate::didRequestPastePhotos{
      URLDropAction::importToGroup(7)}}}};
  store->send(paste);
  store->receive(F::pastedFiles{onClipboard, URLDropAction::importToGroup(7)});
  // Only the kind of action is matched here; the exact request built from pasted files is compared
  // in the test of drops above.
  store->receive([](const F::Action& a) { return std::holds_alternative<F::importing>(a); });
  onClipboard.clear();
  store->send(paste);
}

TEST_F(ProjectReducer, ChoosingCropRemembersWhereItCameFrom) {
  struct Case {
    ProjectMode from;
    int times;
    std::optional<ProjectMode> remembered;
  };
  // Single is chosen from twice: the first choice goes from single to crop and remembers single,
  // and the second arrives when the mode is already crop and must not replace single with crop.
  // Grid is not remembered, so its case expects no previous mode.
  for (const auto& c : {Case{ProjectMode::single, 2, ProjectMode::single}, Case{ProjectMode::grid, 1, std::nullopt},
                        Case{ProjectMode::develop, 1, ProjectMode::develop}}) {
    // The window's state holds this same shared session, so the reducer's change can be read from
    // the fixture afterwards. It is set before the store is made so that the window starts in the
    // case's mode.
    navSession.set(NavSession(c.from));
    auto store = makeStore();
    for (int i = 0; i < c.times; ++i)
      store->send(F::toolbarPanel{ToolbarPanelFeature::delegate{{ToolbarPanelFeature::Delegate::didSelectMode{ProjectMode::crop}}}});
    EXPECT_EQ(navSession.get().mode(), ProjectMode::crop);
    EXPECT_EQ(navSession.get().previousModeForCrop(), c.remembered) << static_cast<int>(c.from);
  }
}

// "Try Again" on an import that waits after the system's refusal reaches the
// import engine of the window's project.
TEST_F(ProjectReducer, TryingAWaitingImportAgainAsksTheImportEngine) {
  // Declared before the store, and so destroyed after it, because the client's closure writes to
  // this list by reference.
  std::vector<std::int64_t> retried;
  ImportClient client;
  client.retry = [&](std::int64_t id) { retried.push_back(id); };
  project.values.set<ImportClient>(client);
  auto store = makeStore();
  // The id 7 passes from the toolbar's delegate to the import processor's retry action and from
  // there to the client, unchanged at each step.
  store->send(F::toolbarPanel{ToolbarPanelFeature::delegate{{ToolbarPanelFeature::Delegate::didRetryImport{7}}}});
  store->receive(F::importing{ImportingFeature::processor{ImportProcessorFeature::retryButtonTapped{7}}});
  // No time needs to pass, but the call to the client is made by an effect, which gets its turn
  // here before the list is checked.
  store->advance(std::chrono::milliseconds(0));
  EXPECT_EQ(retried, std::vector<std::int64_t>{7});
}

// The grid shows a, withoutFile, c while the selection is given as c, withoutFile, a. The expected
// requests are c and then a, so the order is the selection's, and a photo without a file is left
// out without stopping the others.
TEST_F(ProjectReducer, CopyingPutsTheSelectedPhotosFilesOnTheClipboardInOrder) {
  auto root = project.folder("file:///media/Disk/");
  auto a = project.photo({project.file(root, "a.jpg")});
  auto withoutFile = project.photo({project.asset("library-1")});
  auto c = project.photo({project.file(root, "c.jpg")});
  project.show({a, withoutFile, c}, {c, withoutFile, a}, c);
  std::vector<CopyFileRequest> copied;
  project.values.set<PhotoClipboardClient>(
      PhotoClipboardClient{.copyFiles = [&](const std::vector<CopyFileRequest>& r) { copied = r; }});
  auto store = makeStore();
  store->send(F::primary{PrimaryFeature::delegate{{PrimaryFeature::Delegate::didRequestCopyPhotos{}}}});
  store->advance(std::chrono::milliseconds(0));
  EXPECT_EQ(copied, (std::vector<CopyFileRequest>{{c, URL::fileURL("/media/Disk/c.jpg")},
                                                  {a, URL::fileURL("/media/Disk/a.jpg")}}));
}

// The window starts where new photos could go unseen: in crop, entered from develop, with a filter
// for unstarred photos. The import's start must undo all of it and select the item that receives
// the photos.
TEST_F(ProjectReducer, AnImportStartingShowsItsItemInTheGrid) {
  NavSession crop(ProjectMode::develop);
  crop.enterCrop();
  navSession.set(crop);
  project.sql("UPDATE projects SET ratingFilter = '" + encodeJSON(RatingFilter::unstarred()) + "' WHERE id = 1");
  auto store = makeStore();
  store->send(F::importing{ImportingFeature::delegate{
      {ImportingFeature::Delegate::didBeginImporting{SidebarItemID::group(4), std::nullopt}}}});
  store->advance(std::chrono::milliseconds(0));
  // The whole session is compared with a fresh grid session, not just its mode.
  EXPECT_EQ(navSession.get(), NavSession(ProjectMode::grid));
  // The item and the filter are checked in the database, in the row of the project the store was
  // opened on. The count is 1 only if that one row holds both new values, encoded as JSON in the
  // same way as here.
  EXPECT_EQ(project.count("SELECT COUNT(*) FROM projects WHERE id = 1 AND sidebarItemId = '" +
                          encodeJSON(SidebarItemID::group(4)) + "' AND ratingFilter = '" +
                          encodeJSON(RatingFilter::all()) + "'"),
            1);
}

// An export that completes with 0 photos and one that is cancelled both end without a toast.
// Completing with 3 yields exactly one, which carries the number 3.
TEST_F(ProjectReducer, OnlyAnExportThatWrotePhotosShowsAToast) {
  auto store = makeStore();
  using Session = ExportSessionFeature;
  auto ended = [](Session::Delegate message) {
    return F::export_{ExportFeature::sessions{
        ExportSessionsFeature::sessions{UUID::fromInteger(1), Session::delegate{std::move(message)}}}};
  };
  store->send(ended({Session::Delegate::didComplete{0}}));
  store->send(ended({Session::Delegate::didCancel{}}));
  EXPECT_TRUE(project.takeToasts().empty());
  store->send(ended({Session::Delegate::didComplete{3}}));
  EXPECT_EQ(project.takeToasts(), std::vector<ToastEvent>{ToastEvent::exportCompleted(3)});
}

// A folder of 1,000 photos being added: its first photo is written at once,
// the others as their metadata is read, while the scan has found them all
// long before. The toolbar counts what the scan has found, not 1, and the
// items once the adding has ended.
TEST_F(ProjectReducer, TheToolbarCountsTheFilesABatchBeingAddedHasFound) {
  using Row = ImportProcessorFeature::Row;
  // One item is counted and none is finished, which is the moment after the first photo was
  // written and before the scan has told its total.
  const Row adding{.id = 7, .request = ImportRequest(FilesImportRequest{}), .status = ImportBatchStatus::importing,
                   .importItemsCount = 1};
  // The rows are put in place by hand, so the toolbar's sessions have to be worked out from them
  // by an explicit call before the store takes the state.
  auto store = makeStore([&](F::State& state) {
    state.importing->processor.rows = SharedFetch<std::vector<Row>>(std::vector<Row>{adding});
    state.updateToolbarImporting();
  });
  using Sessions = std::vector<ImportingInfo::Session>;
  EXPECT_EQ(store->state().toolbarPanel->importing.sessions, (Sessions{{7, 0.0, 1}}));
  // Sends the scan's total as an engine event and reads the toolbar only after the importing
  // feature has told that its progress changed.
  auto found = [&](std::int64_t files) {
    store->send(F::importing{ImportingFeature::processor{
        ImportProcessorFeature::importEvent{ImportEvent::foundFiles(7, files)}}});
    store->receive(F::importing{ImportingFeature::delegate{{ImportingFeature::Delegate::didChangeProgress{}}}});
    return store->state().toolbarPanel->importing.sessions;
  };
  // Each event carries the total found so far, not an increase: after 240 and then 1000 the
  // toolbar shows 1000, not 1240. The row itself still counts 1 item, so the scan's number takes
  // precedence over it.
  EXPECT_EQ(found(240), (Sessions{{7, 0.0, 240}}));
  EXPECT_EQ(found(1000), (Sessions{{7, 0.0, 1000}}));
  EXPECT_EQ(store->state().toolbarPanel->status().importing.overallCount(), 1000) << "Adding 1000";
}

// A batch being processed when the project's disk fills up: the toolbar
// shows the reason the engine told (the database could not store it), and
// the batch's progress again once the engine tells it goes on.
TEST_F(ProjectReducer, TheToolbarShowsWhyABatchWaitsForRoomUntilItGoesOn) {
  using Row = ImportProcessorFeature::Row;
  // With 150 of 300 items finished, the progress is 0.5 in every step below.
  const Row processing{.id = 7, .request = ImportRequest(FilesImportRequest{}), .status = ImportBatchStatus::processing,
                       .importItemsCount = 300, .finishedImportItemsCount = 150};
  auto store = makeStore([&](F::State& state) {
    state.importing->processor.rows = SharedFetch<std::vector<Row>>(std::vector<Row>{processing});
    state.updateToolbarImporting();
  });
  using Sessions = std::vector<ImportingInfo::Session>;
  const std::string reason = "The disk holding “Trip” is full.";
  auto told = [&](ImportEvent event) {
    store->send(F::importing{ImportingFeature::processor{ImportProcessorFeature::importEvent{std::move(event)}}});
    store->receive(F::importing{ImportingFeature::delegate{{ImportingFeature::Delegate::didChangeProgress{}}}});
    return store->state().toolbarPanel->importing.sessions;
  };
  // The refusal adds the reason and the waiting mark but keeps the batch's progress and count, so
  // the toolbar can still say how many photos wait.
  EXPECT_EQ(told(ImportEvent::refused(7, reason)), (Sessions{{7, 0.5, 300, reason, /*waitsForRoom*/ true}}));
  EXPECT_TRUE(store->state().toolbarPanel->status().importing.isWaiting()) << "Waiting to add 300";
  // The expected session names no reason and no waiting, so going on must clear both, not only one
  // of them.
  EXPECT_EQ(told(ImportEvent::resumed(7)), (Sessions{{7, 0.5, 300}}));
}

}  // namespace
}  // namespace pelora
