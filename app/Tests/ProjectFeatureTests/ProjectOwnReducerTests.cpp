// The reduce of a project window on a test store, in its own commands:
// selection commands as undo steps, the confirmation alert and its answers,
// Trash results and undo events, the arrow keys, the window's work
// following the sidebar and the focus, the lightbox and the projects
// sidebar's requests. What it routes from the children and from outside is
// ProjectReducerTests.cpp's; the fixture both use is ProjectReducerFixture.h.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include <algorithm>
#include <atomic>

#include "AppWindowFeature/AppWindowFeature.h"
#include "FirstResponderClient/FirstResponderClient.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "ProjectFeature/RemovalFlows.h"
#include "ProjectFeature/Primary/PrimaryFeature.h"
#include "ProjectReducerFixture.h"
#include "Database/DatabaseError.h"
#include "SQLiteUndo/UndoEngine.h"

namespace pelora {
namespace {

using F = ProjectFeature;
using testing::ProjectReducer;

TEST_F(ProjectReducer, SelectAllIsOneUndoStep) {
  auto root = project.folder("file:///media/Disk/");
  auto a = project.photo({project.file(root, "a.jpg")});
  auto b = project.photo({project.file(root, "b.jpg")});
  project.show({a, b}, {a}, a);
  auto store = makeStore();
  store->send(F::selectAllCommand{});
  EXPECT_EQ(project.workingSet().selectedIds, (WorkingSetIds{a, b}));
  EXPECT_EQ(project.manager->undoActionName(), "Select All");
  EXPECT_TRUE(project.takeToasts().empty());
}

TEST_F(ProjectReducer, AFailingSelectionWriteIsReportedAndChangesNothing) {
  auto [a, b] = twoSelectedPhotos();
  project.sql("CREATE TRIGGER refuse BEFORE DELETE ON itemSelection BEGIN SELECT RAISE(ABORT, 'refused'); END");
  auto store = makeStore();
  {
    ExpectedIssues issues("\"Deselect All\" failed");
    store->send(F::selectNoneCommand{});
    project.waitForWrites();
  }
  EXPECT_EQ(project.workingSet().selectedIds, (WorkingSetIds{a, b}));
  EXPECT_TRUE(project.takeToasts().empty());
}

TEST_F(ProjectReducer, ConfirmedRemovalRemovesThePhotosOnceAndClosesTheAlert) {
  auto [a, b] = twoSelectedPhotos();
  auto store = makeStore();
  const std::set<std::int64_t> ids{a, b};
  store->send(F::removeFromProjectCommand{}, [&](F::State& s) {
    s.pendingOperation = F::PendingOperation{F::PendingOperation::removeFromProject{ids, std::nullopt}};
    s.alert = projectFlows::removeFromProjectAlert(2, 0, projectFlows::ApplePhotosShare::none);
  });
  store->send(F::alert{PresentationAction<F::AlertAction>::presented(F::AlertAction::confirmRemoveFromProjectButtonTapped)},
              [](F::State& s) {
                s.pendingOperation.reset();
                s.alert = std::nullopt;
              });
  EXPECT_EQ(project.count("SELECT COUNT(*) FROM projectItems"), 0);
  EXPECT_EQ(project.manager->undoActionName(), "Remove from Project");
  EXPECT_EQ(project.takeToasts(), (std::vector<ToastEvent>{ToastEvent::projectItem(
                                      ids, {ToastEvent::ProjectItemEvent::RemoveFromProject{}})}));
}

TEST_F(ProjectReducer, AnAnswerForAnotherPendingOperationOnlyClosesTheAlert) {
  auto [a, b] = twoSelectedPhotos();
  auto store = makeStore();
  store->send(F::moveToTrashCommand{}, [&](F::State& s) {
    s.pendingOperation = F::PendingOperation{F::PendingOperation::moveToTrash{{a, b}}};
    s.alert = projectFlows::moveToTrashAlert(2, 2);
  });
  store->send(F::alert{PresentationAction<F::AlertAction>::presented(F::AlertAction::confirmRemoveFromProjectButtonTapped)},
              [](F::State& s) { s.alert = std::nullopt; });
  EXPECT_EQ(project.count("SELECT COUNT(*) FROM projectItems"), 2);
  // A dismissal keeps the pending operation for the next request to replace.
  store->send(F::moveToTrashCommand{}, [&](F::State& s) { s.alert = projectFlows::moveToTrashAlert(2, 2); });
  store->send(F::alert{PresentationAction<F::AlertAction>::dismiss()}, [](F::State& s) { s.alert = std::nullopt; });
  EXPECT_TRUE(project.takeToasts().empty());
}

TEST_F(ProjectReducer, ATrashResultShowsOneToastForEveryPhotoTouched) {
  struct Case {
    std::set<std::int64_t> trashed, failed;
    std::vector<ToastEvent> toasts;
  };
  const std::vector<Case> cases{
      {{1, 2, 3}, {4}, {ToastEvent::projectItem({1, 2, 3, 4}, {ToastEvent::ProjectItemEvent::MoveToTrash{1}})}},
      {{}, {5}, {ToastEvent::projectItem({5}, {ToastEvent::ProjectItemEvent::MoveToTrash{1}})}},
      {{}, {}, {}},
  };
  auto store = makeStore();
  for (const auto& c : cases) {
    store->send(F::moveToTrashResult{{c.trashed, c.failed}});
    EXPECT_EQ(project.takeToasts(), c.toasts);
  }
}

// A file that stayed is named in an alert, besides the toast.
TEST_F(ProjectReducer, AFileThatStayedIsNamedInAnAlert) {
  auto store = makeStore();
  const std::string message = "\u201ca.jpg\u201d could not be moved to the Trash: no trash can take it";
  store->send(F::moveToTrashResult{{{}, {5}, message}});
  ASSERT_TRUE(store->state().alert.has_value());
  EXPECT_EQ(store->state().alert->title, message);
  ASSERT_EQ(store->state().alert->buttons.size(), 1u);
  EXPECT_EQ(store->state().alert->buttons[0].label, "OK");
  EXPECT_EQ(project.takeToasts(),
            (std::vector<ToastEvent>{ToastEvent::projectItem({5}, {ToastEvent::ProjectItemEvent::MoveToTrash{1}})}));
}

TEST_F(ProjectReducer, TrashRecordsAreReplacedAndForgotten) {
  auto store = makeStore();
  TrashedItem first{URL::fileURL("/media/Disk/a.jpg"), URL::fileURL("/home/u/.local/share/Trash/files/a.jpg")};
  TrashedItem second{URL::fileURL("/media/Disk/a.jpg"), URL::fileURL("/home/u/.local/share/Trash/files/a.2.jpg")};
  store->send(F::trashedItemsRecorded{{{10, first}, {11, first}}}, [&](F::State& s) {
    s.trashedItems = {{10, first}, {11, first}};
  });
  store->send(F::trashedItemsRecorded{{{10, second}}}, [&](F::State& s) { s.trashedItems.insert_or_assign(10, second); });
  store->send(F::trashedItemsForgotten{{11, 12}}, [&](F::State& s) { s.trashedItems.erase(11); });
}

// Checked exhaustively: a press too many would be an action never received.
TEST_F(ProjectReducer, RapidStageArrowsSendOneMovePerWindow) {
  auto store = makeStore();
  auto right = F::keyAction{{ProjectKeyAction::fixed{FixedKeyAction::primarySingleRightArrowPressed}}};
  // The window's observed rows arrive with the first press; from then on
  // every received action must be asserted, so an extra move would fail.
  // Each move tells the area once it is stored; the writer is waited for.
  const auto stored = [](std::uint64_t move) {
    return F::Action(F::primary{PrimaryFeature::Action(PrimaryFeature::selectionMoveStored{.move = move})});
  };
  const auto written = [&] { project.database.write([](Connection&) {}); };
  store->send(right);
  store->receive(F::selectNextCommand{});
  written();
  store->receive(stored(1));
  store->setExhaustivity(Exhaustivity::on);
  for (int press = 0; press < 4; ++press) store->send(right);
  store->advance(std::chrono::milliseconds(50));
  store->receive(F::selectNextCommand{}, [](F::State& s) {
    ++s.primary->unstoredSelectionMoves;
    ++s.primary->lastSelectionMove;
  });
  written();
  store->receive(stored(2), [](F::State& s) { --s.primary->unstoredSelectionMoves; });
  store->advance(std::chrono::milliseconds(200));
  store->finish();
}

// Right and Left show their photo before the move is stored: with the
// writer busy, the area's photo is the one each move gives at once, a move
// steps on from the one shown, a primary observed meanwhile (an earlier
// move's) is not followed, and the stored primary is once every move is
// stored. In the grid nothing is shown ahead.
TEST_F(ProjectReducer, ArrowsShowTheirPhotoBeforeTheMoveIsStored) {
  auto root = project.folder("file:///media/Disk/");
  std::vector<std::int64_t> ids;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) ids.push_back(project.photo({project.file(root, name)}));
  project.show(ids, {ids[0]}, ids[0]);
  navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::develop); });
  auto store = makeStore();
  Shared<std::optional<std::int64_t>> shown = store->state().primary->currentItemId;
  shown.withLock([&](std::optional<std::int64_t>& id) { id = ids[0]; });

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  project.database.asyncWrite([released](Connection&) { released.wait(); });
  // Frees the writer after a while if a send waits for it.
  std::promise<void> sent;
  std::thread guard([&, done = sent.get_future()]() mutable {
    done.wait_for(std::chrono::seconds(20));
    release.set_value();
  });
  store->send(F::selectNextCommand{});
  EXPECT_EQ(shown.get(), ids[1]);
  store->send(F::selectNextCommand{});
  EXPECT_EQ(shown.get(), ids[2]);
  store->send(F::primary{PrimaryFeature::Action(PrimaryFeature::primarySelectionChanged{ids[1]})});
  EXPECT_EQ(shown.get(), ids[2]);
  sent.set_value();
  guard.join();
  project.database.write([](Connection&) {});
  const std::function<bool(const F::Action&)> moveStored = [](const F::Action& a) {
    const auto* primary = std::get_if<F::primary>(&a);
    return primary && std::holds_alternative<PrimaryFeature::selectionMoveStored>(*primary->action);
  };
  for (int move = 0; move < 2; ++move) store->receive(moveStored);
  EXPECT_EQ(store->state().primary->unstoredSelectionMoves, 0);
  EXPECT_FALSE(store->state().primary->selectionAhead);
  EXPECT_EQ(shown.get(), ids[2]);
  store->send(F::primary{PrimaryFeature::Action(PrimaryFeature::primarySelectionChanged{ids[0]})});
  EXPECT_EQ(shown.get(), ids[0]);

  navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::grid); });
  store->send(F::selectPreviousCommand{});
  EXPECT_EQ(shown.get(), ids[0]);
  EXPECT_FALSE(store->state().primary->selectionAhead);
  store->skipReceivedActions();
}

// The writes of two moves land in the order asked, but their answers may
// reach the area the other way round: the photo followed is the newer
// move's all the same.
TEST_F(ProjectReducer, TheNewestMoveIsFollowedWhicheverAnswerComesLast) {
  auto root = project.folder("file:///media/Disk/");
  std::vector<std::int64_t> ids;
  for (const char* name : {"a.jpg", "b.jpg", "c.jpg"}) ids.push_back(project.photo({project.file(root, name)}));
  project.show(ids, {ids[0]}, ids[0]);
  navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::develop); });
  auto store = makeStore();
  Shared<std::optional<std::int64_t>> shown = store->state().primary->currentItemId;
  shown.withLock([&](std::optional<std::int64_t>& id) { id = ids[0]; });

  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  project.database.asyncWrite([released](Connection&) { released.wait(); });
  store->send(F::selectNextCommand{});
  store->send(F::selectNextCommand{});
  ASSERT_EQ(shown.get(), ids[2]);
  // The answers as they would come reversed: the newer move's first.
  const auto answer = [&](std::int64_t primary, std::uint64_t move) {
    store->send(F::primary{PrimaryFeature::Action(PrimaryFeature::selectionMoveStored{primary, false, move})});
  };
  answer(ids[2], 2);
  EXPECT_EQ(shown.get(), ids[2]);
  answer(ids[1], 1);
  EXPECT_EQ(store->state().primary->unstoredSelectionMoves, 0);
  EXPECT_FALSE(store->state().primary->selectionAhead);
  EXPECT_EQ(shown.get(), ids[2]);

  // The real answers, arriving after all, change nothing.
  release.set_value();
  project.database.write([](Connection&) {});
  const std::function<bool(const F::Action&)> moveStored = [](const F::Action& a) {
    const auto* primary = std::get_if<F::primary>(&a);
    return primary && std::holds_alternative<PrimaryFeature::selectionMoveStored>(*primary->action);
  };
  for (int move = 0; move < 2; ++move) store->receive(moveStored);
  EXPECT_EQ(shown.get(), ids[2]);
  EXPECT_FALSE(store->state().primary->newestStoredPrimary);
  store->skipReceivedActions();
}

TEST_F(ProjectReducer, OnlyATrashStepMovesRecordedFiles) {
  TrashedItem item{URL::fileURL("/media/Disk/a.jpg"), URL::fileURL("/home/u/.local/share/Trash/files/a.jpg")};
  auto eventFor = [](UndoEvent::Kind kind, std::string name, std::optional<std::int64_t> importItem) {
    UndoEvent event{kind, std::move(name), {}};
    if (importItem) event.affectedItems.insert(AffectedItem{"importItems", *importItem});
    return F::Action(F::undoManager{UndoManagingAction{UndoManagingAction::event{std::move(event)}}});
  };
  struct Case {
    F::Action event;
    bool movesFiles;
    ToastEvent toast;
  };
  const std::vector<Case> cases{
      {eventFor(UndoEvent::Kind::redo, "Remove from Project", 10), false, ToastEvent::redo("Remove from Project")},
      {eventFor(UndoEvent::Kind::undo, "Rename", std::nullopt), false, ToastEvent::undo("Rename")},
      {eventFor(UndoEvent::Kind::undo, "Move Files to Trash", 11), false, ToastEvent::undo("Move Files to Trash")},
      {eventFor(UndoEvent::Kind::undo, "Move File to Trash", 10), true, ToastEvent::undo("Move File to Trash")},
      {eventFor(UndoEvent::Kind::redo, "Move Files to Trash", 10), true, ToastEvent::redo("Move Files to Trash")},
  };
  project.run([&] {
    F::State state;
    state.trashedItems = {{10, item}};
    for (const auto& c : cases) {
      const bool movesFiles = !F{}.reduce(state, c.event).isNone();
      EXPECT_EQ(movesFiles, c.movesFiles) << dumpValue(c.toast);
      EXPECT_EQ(project.takeToasts(), std::vector<ToastEvent>{c.toast});
    }
  });
}

TEST_F(ProjectReducer, ProjectsSidebarRequestsGoToTheOwnerAndARenameIsIgnored) {
  auto store = makeStore();
  const F::State before = store->state();
  store->send(F::projects{ProjectsSidebarFeature::delegate{{ProjectsSidebarFeature::Delegate::didRequestRenameProject{"New"}}}});
  EXPECT_EQ(store->state(), before);
  store->send(F::projects{ProjectsSidebarFeature::delegate{{ProjectsSidebarFeature::Delegate::didRequestNewProject{}}}});
  store->receive(F::delegate{{F::Delegate::didRequestNewProject{}}});
}

TEST_F(ProjectReducer, SidebarArrowsAreNotThrottledButStageArrowsKeepTheLatest) {
  auto store = makeStore();
  auto key = [](FixedKeyAction k) { return F::keyAction{{ProjectKeyAction::fixed{k}}}; };
  store->send(key(FixedKeyAction::sidebarRightArrowPressed));
  store->receive(F::selectNextCommand{});
  store->send(key(FixedKeyAction::sidebarRightArrowPressed));
  store->receive(F::selectNextCommand{});

  store->send(key(FixedKeyAction::primarySingleRightArrowPressed));
  store->receive(F::selectNextCommand{});
  store->send(key(FixedKeyAction::primarySingleRightArrowPressed));
  store->send(key(FixedKeyAction::primarySingleRightArrowPressed));
  store->advance(std::chrono::milliseconds(50));
  store->receive(F::selectNextCommand{});
  store->finish();
}

TEST_F(ProjectReducer, TheWindowsWorkFollowsTheSidebarItemAndFocusUntilCancelled) {
  // The focus log stands in as work that lasts until cancelled.
  auto logEnded = std::make_shared<std::atomic<bool>>(false);
  project.values.set<FirstResponderClient>(FirstResponderClient{[logEnded](std::stop_token) {
    struct Ended {
      std::shared_ptr<std::atomic<bool>> flag;
      ~Ended() { *flag = true; }
    } ended{logEnded};
    dependency<ContinuousClockKey>()->sleep(Clock::Duration::max());
  }});
  NavSession crop(ProjectMode::single);
  crop.enterCrop();
  navSession.set(crop);
  LogCapture log;
  auto store = makeStore();
  Shared<AppWindow> appWindow = store->state().appWindow;
  StoreTask task = store->send(F::task{});
  store->advance(std::chrono::milliseconds(0));
  EXPECT_EQ(navSession.get(), crop);  // the values current at the start change nothing
  const auto logged = log.messages("PhotoEditor", "ProxyRegenerator");
  EXPECT_NE(std::find(logged.begin(), logged.end(), "Starting proxy regeneration for project 1"), logged.end());

  // The same sidebar item stored again: nothing; another one: the grid, even from crop.
  project.sql("UPDATE projects SET sidebarItemId = NULL WHERE id = 1");
  deliver();
  store->advance(std::chrono::milliseconds(0));
  project.sql("UPDATE projects SET sidebarItemId = '" + encodeJSON(SidebarItemID::group(3)) + "' WHERE id = 1");
  deliver();
  store->advance(std::chrono::milliseconds(0));
  store->receive(F::navConfigSidebarItemChanged{SidebarItemID::group(3)});
  EXPECT_EQ(navSession.get(), NavSession(ProjectMode::grid));

  // Focus moving to the stage: nothing; to the sidebar: the grid.
  navSession.set(NavSession(ProjectMode::single));
  appWindow.withLock([](AppWindow& w) { w.focus = AppWindowFocus::stage; });
  store->advance(std::chrono::milliseconds(0));
  EXPECT_EQ(navSession.get(), NavSession(ProjectMode::single));
  appWindow.withLock([](AppWindow& w) { w.focus = AppWindowFocus::sidebar; });
  store->advance(std::chrono::milliseconds(0));
  EXPECT_EQ(navSession.get(), NavSession(ProjectMode::grid));

  task.cancel();
  store->advance(std::chrono::milliseconds(0));
  // The cancelled log ends on its own worker, soon after the cancel.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (!*logEnded && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_TRUE(*logEnded);
  store->finish();  // fails if any of the work still runs
}

TEST_F(ProjectReducer, EnteringTheLightboxGivesTheSelectionAPrimaryPhoto) {
  auto root = project.folder("file:///media/Disk/");
  auto a = project.photo({project.file(root, "a.jpg")});
  auto b = project.photo({project.file(root, "b.jpg")});
  project.show({a, b}, {b}, std::nullopt);
  auto store = makeStore();
  store->send(F::appWindowFeature{AppWindowFeature::delegate{{AppWindowFeature::Delegate::didEnterLightbox{}}}});
  EXPECT_EQ(project.workingSet().primaryId, b);
}

}  // namespace
}  // namespace pelora

namespace pelora::testing {
namespace {

// A window whose edit the database refused for the moment says in its
// toolbar that the edit waits and why, and stops saying so once it is
// written.
TEST_F(ProjectReducer, AnEditTheDatabaseRefusesIsSaidToWaitUntilItIsWritten) {
  project.values.set<FirstResponderClient>(
      FirstResponderClient{[](std::stop_token) { dependency<ContinuousClockKey>()->sleep(Clock::Duration::max()); }});
  // The engine tells its observer just after the waiting steps change, on
  // the writer's thread: the test waits for the telling, not the state.
  auto told = std::make_shared<std::atomic<int>>(-1);  // -1 untold, 0 nothing waits, 1 waits
  UndoEngine engine = project.run([] { return dependency<UndoEngine>(); });
  engine.observeWaitingSteps = [observe = engine.observeWaitingSteps,
                                told](std::function<void(const std::optional<WaitingSteps>&)> changed) {
    if (!changed) return observe({});
    observe([changed, told](const std::optional<WaitingSteps>& waiting) {
      changed(waiting);
      told->store(waiting ? 1 : 0);
    });
  };
  project.values.set<UndoEngine>(engine);
  auto root = project.folder("file:///media/Disk/");
  project.photo({project.file(root, "a.jpg")});
  auto store = makeStore();
  StoreTask task = store->send(F::task{});
  store->advance(std::chrono::milliseconds(0));
  auto refusals = std::make_shared<std::atomic<int>>(1);
  project.run([&] {
    dependency<UndoEngine>().queue(
        "\u2605\u2605\u2605\u2605\u2605",
        [refusals](Connection& c) {
          c.execute("UPDATE projectItems SET rating = 5");
          if (refusals->fetch_sub(1) > 0) throw DatabaseError(13, "database or disk is full");
        },
        {});
  });
  for (int i = 0; i < 5000 && *told != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(*told, 1);
  store->advance(std::chrono::milliseconds(0));
  store->receive(F::editsWaitingChanged{
      "\u201c\u2605\u2605\u2605\u2605\u2605\u201d waits to be saved: the disk holding this project is full. It is "
      "saved once there is room on it.",
      true});
  EXPECT_EQ(project.count("SELECT count(*) FROM projectItems WHERE rating = 5"), 0);
  project.run([] { dependency<UndoEngine>().retryWaitingSteps(); });
  for (int i = 0; i < 5000 && *told != 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ASSERT_EQ(*told, 0);
  store->advance(std::chrono::milliseconds(0));
  store->receive(F::editsWaitingChanged{});
  EXPECT_EQ(project.count("SELECT count(*) FROM projectItems WHERE rating = 5"), 1);
  task.cancel();
  store->advance(std::chrono::milliseconds(0));
  store->finish();
}

}  // namespace
}  // namespace pelora::testing
