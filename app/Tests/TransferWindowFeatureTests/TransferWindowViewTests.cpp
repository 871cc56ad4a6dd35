// The transfer window drawn offscreen over a live store: the controller's
// close protocol, visibility, floating and frame; the window view's busy
// indicator and transfer screen; the hand-off menu and "Start Transfer".
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>
#include <atomic>
#include <filesystem>
#include <mutex>

#include "FeatureStore/Store.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "Fixtures.h"
#include "HeldPaintingPool/HeldPaintingPool.h"
#include "PaintingThreads/PaintingThreads.h"
#include "SettingsModel/SettingsDatabase.h"
#include "SettingsModel/TransferConfiguration.h"
#include "TransferFeatureViews/Internal/ThumbnailView.h"
#include "TransferFeatureViews/TransferFormView.h"
#include "TransferModel/DestinationVolumeClient.h"
#include "TransferModel/SourceCameraClient.h"
#include "TransferModel/SourceVolumeClient.h"
#include "TransferModel/TransferClient.h"
#include "TransferWindowFeature/HandoffPicker.h"
#include "TransferWindowFeature/TransferButton.h"
#include "TransferWindowFeature/TransferToProjectView.h"
#include "TransferWindowFeature/TransferWindowController.h"
#include "TransferWindowFeature/TransferWindowView.h"

namespace pelora {
namespace {

using namespace testing_transfer_window;
using F = TransferWindowFeature;
using Child = TransferToProjectFeature;
using Form = TransferFeature;
using Runner = TransferRunnerFeature;

// Built on the first call and kept for the whole process. QApplication holds on to references to
// argc and argv, so all three are static and outlive it.
QApplication& application() {
  static int argc = 1;
  static char name[] = "TransferWindowFeatureTests";
  static char* argv[] = {name, nullptr};
  // An existing setting wins, so the tests can be run on a real screen. This has to come before
  // the QApplication is constructed, which is when the platform plugin is picked.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt allows one application object per process, so an instance that is already there is reused.
  // The one made here is not deleted.
  static auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())
                         ? qobject_cast<QApplication*>(QCoreApplication::instance())
                         : new QApplication(argc, argv);
  return *app;
}

// Pumps events until `done` holds, at most five seconds.
template <class Done>
bool settle(Done done) {
  // `done` runs many times, so it should read state and not change it. It is asked before the
  // first pump, so a condition that already holds costs a single extra pass. The timeout does not
  // fail by itself: the caller has to check the result.
  QElapsedTimer timer;
  timer.start();
  while (!done() && timer.elapsed() < 5000) QApplication::processEvents(QEventLoop::AllEvents, 20);
  // One more pass lets events queued by the last step take effect. The condition is then read
  // again, so one that held for a moment and was undone gives false.
  QApplication::processEvents();
  return done();
}

// The widget is rendered whether or not PELORA_TEST_IMAGES is set, so the paint code runs in
// either case. The variable decides only whether the picture is also written to that folder.
void save(QWidget& widget, const char* name) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::white);
  widget.render(&image);
  if (const char* folder = std::getenv("PELORA_TEST_IMAGES")) image.save(QString(folder) + "/" + name);
}

// The window feature, counting the actions it is sent.
struct CountingFeature {
  using State = F::State;
  using Action = F::Action;
  // The store gets its own copy of the feature. The counters are shared pointers so that the
  // test's copy and the store's copy add to and read the same numbers, even from the const
  // `reduce`.
  std::shared_ptr<std::atomic<int>> closeTaps = std::make_shared<std::atomic<int>>(0);
  std::shared_ptr<std::atomic<int>> shown = std::make_shared<std::atomic<int>>(0);
  // Counts first and then hands the action to the real feature, so an action is counted even if
  // the feature does nothing with it.
  Effect<Action> reduce(State& state, const Action& action) const {
    if (std::holds_alternative<F::closeWindowButtonTapped>(action)) ++*closeTaps;
    // Hiding sends the same action with `isVisible` false, which is left out of this count.
    if (const auto* v = std::get_if<F::windowVisibilityChanged>(&action); v && v->isVisible) ++*shown;
    return F{}.reduce(state, action);
  }
};

const SourceSurvey kSurvey = surveyOf(card("CARD"), {"A.RAF", "B.JPG"});

// A live store of the window feature over its own preferences and catalog,
// with no cards or cameras, surveys that find `kSurvey`'s files, and
// destinations that resolve at once.
struct Window {
  Environment environment;
  // The process id and this object's address make the name distinct for test processes running
  // side by side and for two Windows alive in one test.
  std::filesystem::path frames = std::filesystem::temp_directory_path() /
                                 ("transfer-window-frames-" + std::to_string(::getpid()) + "-" +
                                  std::to_string(reinterpret_cast<std::uintptr_t>(this)));
  // Controllers are handed a pointer to this loader and a view of the store, so a Window must
  // outlive them. The tests get this by declaring the controller after the Window. Both lookups
  // find no thumbnail, so no image file is read.
  ThumbnailLoader loader{ThumbnailClient{[](const URL&, double) { return std::optional<Thumbnail>(); },
                                         [](const SourceFile&) { return std::optional<Thumbnail>(); }}};
  CountingFeature feature;
  // The one set of dependencies used for the preset, the first state, the store and the
  // controller. Using it throughout keeps them on the same settings database and clients.
  std::function<void(DependencyValues&)> prepare;
  std::unique_ptr<Store<CountingFeature>> store;

  // In memory and migrated afresh for each Window, so settings written by one test are not seen by
  // the next.
  Database settings = [] {
    Database database = Database::inMemory(settingsDatabaseConfiguration());
    settingsDatabaseMigrator().migrate(database);
    return database;
  }();

  // `transfer` is a function and not a finished state because the state has to be built under
  // `prepare`, which does not exist until the constructor has run this far. Left empty, the window
  // starts without a transfer.
  explicit Window(std::function<std::optional<Child::State>()> transfer = {},
                  std::vector<CatalogProject> projects = {}) {
    // Widgets can't be built before there is an application, so each Window makes sure of one.
    application();
    environment.catalog = catalogWith(projects);
    // A file left by an earlier process with the same id and address would be taken for a saved
    // frame.
    std::filesystem::remove(frames);
    // The base and the database are captured by value, so the closure does not point back into
    // this Window. The base runs first, which lets the settings below replace what it has set.
    prepare = [base = environment.prepare(), settings = settings](DependencyValues& values) {
      base(values);
      values.set<SettingsDatabaseKey>(settings);
      values.set<MainQueueKey>(QtMainQueue::make());
      values.set<DestinationVolumeClient>(
          DestinationVolumeClient{[](const std::vector<RootURL>& roots) { return volumesOf(roots); }});
      auto transfers = TransferClient::testValue();
      // No disk is read. Any source asked about gives the same two names as `kSurvey`, so reading
      // the card again leads to the files the ready form started with.
      transfers.survey = [](const SurveyRequest& request, const TransferClient::Ledger&) {
        return surveyOf(request.source, {"A.RAF", "B.JPG"});
      };
      // A run goes on until it is cancelled.
      transfers.copy = [](const CopyRequest&, const TransferClient::Ledger&) {
        // The continuations are kept for the life of the process and nothing is sent through them,
        // so a copy reports neither progress nor an end. The lock covers copies started from
        // different threads.
        static std::mutex mutex;
        static std::vector<AsyncStream<TransferEvent>::Continuation> open;
        auto [stream, continuation] = AsyncStream<TransferEvent>::makeStream();
        std::lock_guard lock(mutex);
        open.push_back(continuation);
        // Names from a structured binding are not moved implicitly on return, so the move is
        // spelled out.
        return std::move(stream);
      };
      values.set<TransferClient>(transfers);
      SourceVolumeClient volumes;
      // The card the ready form surveyed.
      volumes.mountedVolumes = [] {
        return std::vector<SourceVolume>{
            {URL::fileURL("/media/jo/CARD", true), std::string("CARD"), true, true, true, std::nullopt, std::nullopt}};
      };
      // A stream that has already finished leaves no watcher waiting, and no later mount or
      // removal can disturb a test. The cameras below do the same.
      volumes.changes = [] { return AsyncStream<SourceVolumeClient::Change>::finished(); };
      values.set<SourceVolumeClient>(volumes);
      // Starts from the test value and replaces just the two endpoints below, so other camera
      // calls keep their test behaviour.
      auto cameras = SourceCameraClient::testValue();
      cameras.connectedCameras = [] { return std::vector<ConnectedCamera>{}; };
      cameras.changes = [] { return AsyncStream<SourceCameraClient::Change>::finished(); };
      values.set<SourceCameraClient>(cameras);
      // A fixed clock, so nothing that asks for the date depends on when the test runs.
      values.set<DateGenerator>(DateGenerator::constant(Date(800'000'000)));
    };
    // One preset, whose destination the ready form has.
    withDependencies(prepare, [&] {
      // Written before the state and the store are made below, so the preset is already in the
      // database when they come to life.
      settings.write([](Connection& c) {
        auto preset = createTransferPreset(c, "Backup", TransferPathTemplate{"{path}/{original}"},
                                           CopiedFilePolicy::verifyDestination, ExistingFilePolicy::verifyBySize);
        saveTransferPresetSettings(c, preset.id, {rootAt("/media/jo/Backup/Photos"), rootAt("/media/jo/Backup/Second")},
                                   TransferPathTemplate{"{path}/{original}"}, CopiedFilePolicy::verifyDestination,
                                   ExistingFilePolicy::verifyBySize);
      });
    });
    // The initial state is created under the same dependencies the store will run with. Built
    // outside the call, anything it looks up on creation would come from elsewhere.
    auto state = withDependencies(prepare, [&] { return F::State(transfer ? transfer() : std::nullopt); });
    store = std::make_unique<Store<CountingFeature>>(std::move(state), feature, prepare);
  }
  ~Window() { std::filesystem::remove(frames); }
  const F::State& state() const { return store->state(); }
  void send(F::Action action) { store->send(std::move(action)); }
  // The frame path is read at this moment, so a test that wants another file must change `frames`
  // before the call.
  std::unique_ptr<TransferWindowController> controller() {
    return withDependencies(prepare, [&] {
      return std::make_unique<TransferWindowController>(store->view(), WindowFrameStore(frames), nullptr, &loader);
    });
  }
};

// Wraps a child action as one from the presented transfer, so it is meant for a window whose
// `transfer` is set.
F::Action toChild(Child::Action action) {
  return F::transfer{PresentationAction<Child::Action>::presented(std::move(action))};
}

// Returns a recipe that the Window constructor calls once its dependencies are ready. With `runs`,
// the state begins in the middle of a run, without the steps that would normally start one.
std::function<std::optional<Child::State>()> withTransfer(Handoff handoff, bool runs = false) {
  return [handoff, runs] {
    Child::State state(handoff, std::nullopt, readyForm(kSurvey));
    // The runner takes the form's own settings and the survey the form was built from, so the two
    // agree on what is being copied.
    if (runs) state.transfer.runner = Runner::State(TransferRunID{UUID::fromInteger(8)}, state.transfer.settings, {}, kSurvey);
    return std::optional(std::move(state));
  };
}

TEST(TransferWindowControllerTest, ShowingAndClosingTellTheFeatureAndAFrameComesBack) {
  Window window;
  auto controller = window.controller();
  EXPECT_EQ(controller->windowTitle(), "Transfer");
  // No saved frame: the screen decides between the large and the small size.
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // Both sides must fit. A screen of 1280 by 720 is wide enough but not high enough, so it gets
  // 500 by 600.
  const bool large = area.width() >= 700 && area.height() >= 800;
  EXPECT_EQ(controller->size(), large ? QSize(700, 800) : QSize(500, 600));
  // Hidden, the window shows only the busy indicator.
  EXPECT_EQ(controller->windowView()->transferView(), nullptr);

  controller->showWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.get()));
  // The transfer screen appears after the store has handled the visibility action, so events are
  // pumped until it exists.
  ASSERT_TRUE(settle([&] { return controller->windowView()->transferView() != nullptr; }));
  controller->showWindow();  // already on screen: told again
  // One for the first showing and one for the repeat, though the window's visibility did not
  // change the second time.
  EXPECT_EQ(*window.feature.shown, 2);
  save(*controller, "transfer-window.png");

  controller->move(40, 50);
  controller->resize(620, 720);
  // Read before closing, for comparison with the restored window. 620 by 720 is neither of the
  // default sizes, so a match can't come from the fallback.
  const QRect saved = controller->geometry();
  // With no run under way a single close is enough: the window is hidden and the transfer dropped
  // before the call returns. The view follows later, which is why its removal is waited for.
  controller->close();
  EXPECT_FALSE(controller->isVisible());
  EXPECT_FALSE(window.state().transfer);
  ASSERT_TRUE(settle([&] { return controller->windowView()->transferView() == nullptr; }));
  // The window is hidden by now, so `isVisible` would be false for any child. `isVisibleTo` asks
  // whether the indicator would show along with its parent.
  EXPECT_TRUE(controller->windowView()->busyIndicator()->isVisibleTo(controller->windowView()));

  // A new controller takes the saved frame as it is.
  Window other;
  // Has to precede `controller()`, which builds the frame store from this path.
  other.frames = window.frames;
  auto restored = other.controller();
  EXPECT_EQ(restored->geometry(), saved);
  // Both Windows name the same file. Clearing the path here leaves its removal to `window`, which
  // created it.
  other.frames.clear();
}

TEST(TransferWindowControllerTest, ARunKeepsTheWindowOpenUntilItsCancellationIsConfirmed) {
  Window window(withTransfer(Handoff::toNothing(), true));
  auto controller = window.controller();
  controller->showWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.get()));
  // The second click arrives while the first one's question is still open. It must reach the
  // feature as well, without counting as the answer that closes the window.
  for (int click = 1; click <= 2; ++click) {
    controller->close();
    EXPECT_TRUE(controller->isVisible());
    EXPECT_EQ(*window.feature.closeTaps, click);
  }
  EXPECT_EQ(window.state().windowRequest, F::WindowRequest::awaitingCloseConfirmation);
  // The run reports its cancellation: the window closes by itself.
  window.send(toChild(Child::transfer{Form::runner{PresentationAction<Runner::Action>::presented(
      Runner::delegate{Runner::Delegate::didCancel{}})}}));
  // No further click is made here. The controller has to notice the change in the store and hide
  // the window itself.
  ASSERT_TRUE(settle([&] { return !controller->isVisible(); }));
  EXPECT_FALSE(window.state().transfer);
  EXPECT_FALSE(window.state().windowRequest);
  // Still the two clicks of the loop: closing on the feature's behalf must not be reported back as
  // a third tap.
  EXPECT_EQ(*window.feature.closeTaps, 2);
}

TEST(TransferWindowControllerTest, TheWindowFloatsWhileAProjectIsPrepared) {
  Window window(withTransfer(Handoff::toNewProject()));
  auto controller = window.controller();
  controller->showWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.get()));
  auto* view = controller->windowView()->transferView();
  ASSERT_NE(view, nullptr);
  // The form has work to finish before a transfer can start, so the tap below waits for the
  // button.
  ASSERT_TRUE(settle([&] { return view->transferButton()->isEnabled(); }));
  // The level changes on the shown window: hiding it would cancel the form's
  // work (the card read again), and the run could not start once the project
  // is ready.
  int hides = 0;
  // A local struct can't use the test's variables directly, so it gets a pointer to the count.
  // Returning false passes the event on, and the window behaves as it would without the filter.
  struct Counter : QObject {
    int* hides;
    explicit Counter(int* h) : hides(h) {}
    bool eventFilter(QObject*, QEvent* event) override {
      if (event->type() == QEvent::Hide) ++*hides;
      return false;
    }
  } counter(&hides);
  controller->installEventFilter(&counter);

  window.send(toChild(Child::transferButtonTapped{}));
  // The handoff asks for a new project, so the tap starts preparing one and no copying yet. That
  // is the stage in which the window floats.
  ASSERT_TRUE(settle([&] { return controller->isFloatingWhilePreparingProject(); }));
  EXPECT_TRUE(controller->windowFlags() & Qt::WindowStaysOnTopHint);
  // The widget and its native window each keep their own flags, and QWidget::setWindowFlags hides
  // a visible widget. Reading both shows that the level was really changed, and the hide count
  // shows that it was done without that side effect.
  EXPECT_TRUE(controller->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(controller->isVisible());
  EXPECT_FALSE(view->form()->isEnabled());
  EXPECT_FALSE(view->transferButton()->isEnabled());
  EXPECT_FALSE(view->handoffPicker()->menuButton()->isEnabled());
  save(*controller, "transfer-window-preparing.png");
  // Return does nothing while preparing.
  QTest::keyClick(controller.get(), Qt::Key_Return);
  QApplication::processEvents();
  EXPECT_FALSE(window.state().transfer->transfer.isTransferring());
  // The id is still the first one handed out, so Return did not begin a second attempt.
  EXPECT_EQ(window.state().transfer->transferId, UUID::fromInteger(0));
  // Other changes that leave it preparing leave the level alone.
  window.send(toChild(Child::handoffChanged{Handoff::toNothing()}));
  QApplication::processEvents();
  EXPECT_EQ(hides, 0);
  // The survey is still there, so the card was not dropped and would not have to be read again.
  EXPECT_TRUE(window.state().transfer->transfer.currentSurvey());

  // The reply carries the id of the transfer being prepared, taken from the state. A cancelled
  // result ends the preparation, which lowers the window and unlocks the form.
  window.send(F::projectReadyForHandoff{*window.state().transfer->transferId,
                                        HandoffResult::cancelledByUser("The operation was cancelled.")});
  ASSERT_TRUE(settle([&] { return !controller->isFloatingWhilePreparingProject(); }));
  EXPECT_FALSE(controller->windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_FALSE(controller->windowHandle()->flags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(controller->isVisible());
  // Covers both changes of level, up and down again.
  EXPECT_EQ(hides, 0);
  EXPECT_TRUE(view->form()->isEnabled());
  // A cancelled prompt shows nothing.
  EXPECT_EQ(view->alert(), nullptr);
  // The counter and `hides` are destroyed before the controller, and taking the window down may
  // send another Hide.
  controller->removeEventFilter(&counter);
}

// With every thread of the toolkit's painting pool held, as on a machine
// whose cores another window's work holds, the window still paints as a card
// opens it and while its run goes on: no part of it waits for another thread.
TEST(TransferWindowControllerTest, TheWindowPaintsWithoutThePaintingPool) {
  // The application's style, which draws scroll bars in bands.
  QApplication::setStyle(bandedStyle(QStyleFactory::create(QStringLiteral("Fusion"))));
  // The style belongs to the whole application. A destructor puts a plain one back even when an
  // ASSERT leaves the test early, so later tests do not inherit the banded style.
  struct PlainStyleAfterwards {
    ~PlainStyleAfterwards() { QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion"))); }
  } plainAfterwards;
  for (const bool runs : {false, true}) {
    SCOPED_TRACE(runs ? "a run under way" : "a card surveyed");
    Window window(withTransfer(Handoff::toNewProject(), runs));
    auto controller = window.controller();
    controller->showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.get()));
    auto* view = controller->windowView()->transferView();
    ASSERT_NE(view, nullptr);
    // The button shows that the card's form is ready. A run already under way is not waited for in
    // this way.
    if (!runs) {
      ASSERT_TRUE(settle([&] { return view->transferButton()->isEnabled(); }));
    }
    // Layout and paints still pending are dealt with before the pool is held, leaving the grab
    // below as the work under test.
    QApplication::processEvents();
    QImage painted;
    {
      testing::HeldPaintingPool held;
      // With even one thread free, a paint that hands work to the pool could still finish and the
      // test would pass for the wrong reason.
      ASSERT_TRUE(held.holdsEveryThread());
      painted = controller->grab().toImage();
      EXPECT_TRUE(held.release()) << "a paint waited for the painting pool";
    }
    // What was painted is the window, not nothing.
    const QImage again = controller->grab().toImage();
    // The second picture is taken with the pool free again. Equal images mean that nothing was
    // left out while it was held.
    EXPECT_EQ(painted, again);
    // Two blank pictures would also be equal, so the centre must differ from a point near the top
    // left corner.
    EXPECT_NE(painted.pixel(painted.width() / 2, painted.height() / 2), painted.pixel(20, 40));
  }
}

TEST(TransferToProjectViewTest, TheMenuOffersANewProjectTheRecentProjectsAndNothing) {
  std::vector<CatalogProject> projects = {project(1, "Harbour", 3000), project(2, "Gone", 2000, false),
                                          project(3, "Harbour", 1000), project(4, "Never")};
  Window window(withTransfer(Handoff::toProject(projectID(9))), projects);
  auto controller = window.controller();
  controller->showWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.get()));
  auto* picker = controller->windowView()->transferView()->handoffPicker();
  // Project 9 is not among the four, so the button has no name to show.
  EXPECT_EQ(picker->menuButton()->text(), "Unknown Project");
  ASSERT_TRUE(settle([&] { return window.state().transfer->projects.get().size() == 4u; }));
  QStringList entries;
  for (QAction* action : picker->menu()->actions()) {
    // A separator may carry a text, as QMenu::addSection makes them, and then counts as a heading.
    // Just the bare line becomes "-".
    if (action->isSeparator() && action->text().isEmpty()) {
      entries << "-";
    } else {
      entries << action->text() + (action->isChecked() ? "*" : "");
    }
  }
  // "Harbour" of 3000 comes before the one of 1000, and "Never", which has no such number, comes
  // last. "Gone" is left out as unavailable. No entry has a star, since project 9 has none to
  // mark.
  EXPECT_EQ(entries.join("|").toStdString(),
            "New Project|Recent Projects|Harbour|Harbour|Never|-|Nothing \u2013 Transfer Only");
  save(*controller, "transfer-window-menu.png");

  // The second "Harbour" is project 3; choosing it names it.
  QAction* second = picker->menu()->actions()[3];
  // Counting from 0: "New Project", the "Recent Projects" heading, then the two Harbours at 2 and
  // 3.
  second->trigger();
  ASSERT_TRUE(settle([&] { return window.state().transfer->handoff == Handoff::toProject(projectID(3)); }));
  EXPECT_EQ(picker->menuButton()->text(), "Harbour");
  // Both projects have the same name, so the button's text can't tell them apart and the marks
  // have to. The actions are fetched anew, which holds even if the menu was rebuilt after the
  // choice.
  EXPECT_TRUE(picker->menu()->actions()[3]->isChecked());
  EXPECT_FALSE(picker->menu()->actions()[2]->isChecked());
  // An unavailable project keeps its name, with no entry to mark.
  window.send(toChild(Child::handoffChanged{Handoff::toProject(projectID(2))}));
  ASSERT_TRUE(settle([&] { return picker->menuButton()->text() == "Gone"; }));
  // The last entry is the one that transfers without a project. The button shows a shorter text
  // than the menu does.
  picker->menu()->actions().back()->trigger();
  ASSERT_TRUE(settle([&] { return picker->menuButton()->text() == "Nothing"; }));
}

TEST(TransferToProjectViewTest, AProjectTheCatalogLacksIsTold) {
  Window window(withTransfer(Handoff::toProject(projectID(9))));
  auto controller = window.controller();
  controller->showWindow();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.get()));
  auto* view = controller->windowView()->transferView();
  // The catalog is empty here, yet the button becomes enabled: the missing project is found out
  // only when the transfer is started.
  ASSERT_TRUE(settle([&] { return view->transferButton()->isEnabled(); }));
  QTest::mouseClick(view->transferButton(), Qt::LeftButton);
  ASSERT_TRUE(settle([&] { return view->alert() != nullptr; }));
  auto* box = qobject_cast<QMessageBox*>(view->alert());
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->text(), "Project Not Found");
  EXPECT_FALSE(window.state().transfer->transfer.isTransferring());
  // The refusal leaves the form usable, so another project can be chosen and the button pressed
  // again.
  EXPECT_TRUE(view->transferButton()->isEnabled());
  box->buttons().front()->click();
  // Dismissing the box must also clear the alert in the state, not just close the widget.
  ASSERT_TRUE(settle([&] { return !window.state().transfer->alert; }));
}

}  // namespace
}  // namespace pelora
