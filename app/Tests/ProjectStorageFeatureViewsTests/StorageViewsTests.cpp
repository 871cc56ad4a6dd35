/*
 * Drives the project window's widgets through a real store with a small test reducer and checks
 * what each state puts on screen. A test hands a closure to the fixture, which sends an action
 * that makes the reducer run it on the state, and then reads the widget tree. The reducer also
 * counts the upkeep effects that the window starts and cancels, under a mutex shared with the
 * effects' threads. Further tests cover the mapping from exceptions to error screens, the one-time
 * installation of the lightbox and the layout of a long path.
 */
#include <gtest/gtest.h>

#include <QPointer>

#include <QApplication>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QPushButton>
#include <QtTest/QTest>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "FeatureStore/Store.h"
#include "Logging/Logger.h"
#include "AppWindowFeature/AppWindowController.h"
#include "ProjectFeatureViews/ProjectView.h"
#include "ProjectStorageFeatureViews/ProgressCircle.h"
#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "ProjectModel/Schema/ProjectSchemaCheck.h"
#include "ProjectStorageFeatureViews/StorageViews.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using F = ProjectStorageFeature;

// Qt allows one application object per process and keeps referring to argc and argv, so all of
// them are static and the object is not deleted. The platform variable has to be set before
// construction; a value already in the environment wins.
QApplication& application() {
  static int argc = 1;
  static char name[] = "ProjectStorageFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

ProjectLocation standaloneAt(const std::string& path) {
  return ProjectLocation::standalone(ProjectPackage{*RootURL::fromRawValue("file://" + path)});
}

// Stands in for the opening feature: `pasteCommand` applies the test's next
// change of state, and each `writeProjectMetadata` starts an effect that
// runs until it is cancelled, counting starts and cancellations.
struct Recorder {
  using State = F::State;
  using Action = F::Action;
  // Both counters are guarded by the mutex. The _any variant of the condition variable is needed
  // for a wait that takes a stop token.
  struct Counts {
    std::mutex mutex;
    std::condition_variable_any changed;
    int started = 0;
    int cancelled = 0;
  };
  // The store gets its own copy of the recorder, so everything a test sets or reads sits behind
  // shared pointers that both copies refer to. It also lets the const reducer record things.
  std::shared_ptr<std::function<void(State&)>> change = std::make_shared<std::function<void(State&)>>();
  std::shared_ptr<Counts> counts = std::make_shared<Counts>();
  std::shared_ptr<int> sentOpenAnyway = std::make_shared<int>(0);

  Effect<Action> reduce(State& state, const Action& action) const {
    // The closure stays in place after it has run, so another pasteCommand would apply it again.
    if (std::holds_alternative<F::pasteCommand>(action) && *change) (*change)(state);
    if (const auto* d = std::get_if<F::destination>(&action)) {
      // Any action from inside the presented screen counts, whichever control sent it; a dismissal
      // carries no presented action and does not.
      if (d->action.presentedAction()) ++*sentOpenAnyway;
    }
    if (std::holds_alternative<F::writeProjectMetadata>(action)) {
      // The effect outlives this call, so it captures the shared pointer rather than the recorder
      // itself.
      auto counts = this->counts;
      {
        std::lock_guard lock(counts->mutex);
        // Counted in the reducer and not in the effect, so the number is already right when send
        // returns and tests can compare it without waiting.
        ++counts->started;
      }
      return Effect<Action>::run([counts](Send<Action>, std::stop_token token) {
        std::unique_lock lock(counts->mutex);
        // The predicate is never true, so the wait ends only when a stop is requested. It returns
        // with the lock held again, which is what makes the increment below correct.
        counts->changed.wait(lock, token, [] { return false; });
        ++counts->cancelled;
        // Wakes a test blocked in waitForCancellations, which uses the same condition variable.
        counts->changed.notify_all();
      });
    }
    return {};
  }
};

// The view is declared after the store it observes, so it is destroyed first. The application must
// exist before any widget, hence the call at the top of the constructor.
struct Fixture {
  Recorder recorder;
  std::unique_ptr<Store<Recorder>> store;
  std::unique_ptr<ProjectWindowView> view;
  Fixture() {
    application();
    store = std::make_unique<Store<Recorder>>(F::State(), recorder);
    view = std::make_unique<ProjectWindowView>(store->view());
    view->resize(640, 480);
    view->show();
  }
  void apply(std::function<void(F::State&)> change) {
    *recorder.change = std::move(change);
    store->send(F::pasteCommand{});
  }
  // The marker text tells a missing label from one that is present but empty.
  QString text(const char* name) const {
    auto* label = view->findChild<QLabel*>(name);
    return label ? label->text() : QString("<none>");
  }
  // Cancellations are counted when the effect wakes up, not when the window asks for them, so
  // tests wait for the number instead of reading it directly. The count is a total since the
  // fixture was made.
  void waitForCancellations(int count) {
    std::unique_lock lock(recorder.counts->mutex);
    recorder.counts->changed.wait(lock, [&] { return recorder.counts->cancelled >= count; });
  }
};

F::StorageError errorOf(F::StorageError::blocked blocked) { return F::StorageError{blocked}; }

TEST(ProjectWindowView, ShowsTheStatusTheConfirmScreenOrTheProject) {
  Fixture f;
  EXPECT_EQ(f.view->content()->objectName(), "idle");

  f.apply([](F::State& s) { s.status = F::Status{F::Status::loading{}}; });
  ASSERT_EQ(f.view->content()->objectName(), "loading");
  auto* faint = qobject_cast<QGraphicsOpacityEffect*>(f.view->content()->graphicsEffect());
  ASSERT_NE(faint, nullptr);
  EXPECT_DOUBLE_EQ(faint->opacity(), 0.25);
  // While loading, the content widget is itself the circle, which is why it can be cast; while
  // migrating the circle is a child of the content. An empty fraction means that no progress is
  // known.
  EXPECT_EQ(static_cast<ProgressCircle*>(f.view->content())->fraction(), std::nullopt);

  // Both ends of the range: 0.0 must show as a fraction of zero, not as an unknown one, and 1.0
  // must still show the migration.
  for (double progress : {0.0, 1.0}) {
    f.apply([=](F::State& s) { s.status = F::Status{F::Status::migrating{progress}}; });
    EXPECT_EQ(f.view->content()->objectName(), "migrating");
    EXPECT_EQ(f.text("migratingLabel"), "Migrating Project Database");
    EXPECT_EQ(f.view->content()->findChild<ProgressCircle*>()->fraction(), progress);
  }

  for (const char* version : {"1.0", "2.0-beta"}) {
    f.apply([=](F::State& s) {
      s.status = F::Status{F::Status::error{
          errorOf(F::StorageError::blocked{ProjectOpenPolicy::blockedByNewerVersion({version})})}};
    });
    EXPECT_EQ(f.text("title"), "Cannot Open Project");
    EXPECT_EQ(f.text("description"),
              "This project was last opened by a newer version of the app. Please update to open it.");
    // A project blocked by a newer version gives the user no button to get past the screen, and
    // the text is the same for either version string.
    EXPECT_TRUE(f.view->findChildren<QPushButton*>().isEmpty());
  }

  auto location = standaloneAt("/Shoots/Trip.peloraproject/");
  InspectedStorage storage{ProjectDatabaseReference(location.package()), location};
  f.apply([&](F::State& s) {
    s.status = F::Status{F::Status::idle{}};
    // The first channel is the one that last opened the project, the second the one now running;
    // the sentences below depend on that order.
    s.destination = F::Destination::State{ConfirmOpenFeature::State{
        storage, ProjectOpenPolicy::confirmChannelChange(ReleaseChannel::beta, ReleaseChannel::release)}};
  });
  ASSERT_EQ(f.view->content()->objectName(), "ConfirmOpenView");
  EXPECT_EQ(f.text("title"), "Pelora Channel Change");
  EXPECT_EQ(f.text("channelSentence"), "This project was last opened in a <b>beta build</b> but you are currently "
                                       "running a <b>release build</b>.");
  EXPECT_EQ(f.text("compatibilitySentence"),
            "If this release build updates the project's database, beta builds of Pelora may no longer be able to "
            "open it.");
  // A real click, so this covers the whole way from the button through the destination's action to
  // the reducer.
  QTest::mouseClick(f.view->findChild<QPushButton*>("openAnyway"), Qt::LeftButton);
  EXPECT_EQ(*f.recorder.sentOpenAnyway, 1);

  // The project wins over the confirm screen and an error.
  f.apply([&](F::State& s) {
    // The destination set above is still in the state, so the project, the confirm screen and the
    // error all compete here.
    s.status = F::Status{F::Status::error{F::StorageError{F::StorageError::notAProject{}}}};
    ProjectFeature::State project;
    project.openedProject.set(location);
    s.project.editor = project;
  });
  ASSERT_EQ(f.view->content()->objectName(), "ProjectView");
  EXPECT_NE(f.view->content()->findChild<QWidget*>("AppWindowView"), nullptr);
  // The project is the window's whole content, not a box in its middle.
  QApplication::processEvents();
  // The geometry is settled by the layout, which needs the events processed just before.
  EXPECT_EQ(f.view->content()->geometry(), f.view->rect());
  // Destroying the window cancels its upkeep effect, and the test waits until that has ended.
  f.view.reset();
  f.waitForCancellations(1);
}

// A migration of many steps: the display is built once, and its circle
// advances in place, at most once per interval; the last step shows at once.
TEST(ProjectWindowView, TheMigrationsProgressMovesTheCircleInPlace) {
  Fixture f;
  f.apply([](F::State& s) { s.status = F::Status{F::Status::migrating{0}}; });
  QWidget* display = f.view->content();
  ASSERT_EQ(display->objectName(), "migrating");
  auto* circle = display->findChild<ProgressCircle*>();
  ASSERT_NE(circle, nullptr);
  // A QPointer turns null when its object is deleted, so it notices a circle that was replaced
  // even if the new one landed at the same address.
  QPointer<ProgressCircle> alive(circle);

  constexpr int steps = 20000;
  // Stops one step short of the end, at 19999 / 20000 = 0.99995, so that the jump to 1.0 can be
  // tested on its own.
  for (int step = 1; step < steps; ++step) {
    const double fraction = double(step) / steps;
    f.apply([=](F::State& s) { s.status = F::Status{F::Status::migrating{fraction}}; });
  }
  EXPECT_EQ(f.view->content(), display) << "the display was rebuilt";
  EXPECT_TRUE(alive);
  // What shows lags the last step by at most one interval's worth.
  const double last = double(steps - 1) / steps;
  // qWaitFor keeps the event loop running, which a delayed update needs. Exact equality is fine,
  // since both sides come from the same division.
  EXPECT_TRUE(QTest::qWaitFor([&] { return circle->fraction() == last; }, 1000)) << *circle->fraction();

  f.apply([](F::State& s) { s.status = F::Status{F::Status::migrating{1.0}}; });
  // No events are processed between the change and this check, so the final step must not wait for
  // the interval to pass.
  EXPECT_EQ(circle->fraction(), 1.0);
  EXPECT_EQ(f.view->content(), display);
}

TEST(ProjectWindowView, TheUpkeepFollowsThePreparedStorage) {
  Fixture f;
  auto location = standaloneAt("/Shoots/Trip.peloraproject/");
  PreparedStorage first{ProjectDatabaseReference(location.package()), 1, UUID::fromInteger(1)};
  // The window starts one upkeep effect as soon as it exists, before any storage is prepared.
  EXPECT_EQ(f.recorder.counts->started, 1);

  f.apply([&](F::State& s) { s.preparedStorage = first; });
  // A change of storage swaps the effect: the first is cancelled and a second started, giving 1
  // cancelled and 2 started.
  f.waitForCancellations(1);
  EXPECT_EQ(f.recorder.counts->started, 2);
  // An unrelated change restarts nothing.
  f.apply([&](F::State& s) { s.catalogProjectId = CatalogProject::ID(UUID::fromInteger(9)); });
  EXPECT_EQ(f.recorder.counts->started, 2);

  auto second = first;
  // Everything but the project's UUID stays equal, so this shows that the UUID alone is enough to
  // restart the upkeep.
  second.projectUUID = UUID::fromInteger(2);
  f.apply([&](F::State& s) { s.preparedStorage = second; });
  f.waitForCancellations(2);
  EXPECT_EQ(f.recorder.counts->started, 3);

  // Closing the window cancels the running upkeep.
  f.view.reset();
  f.waitForCancellations(3);
  EXPECT_EQ(f.recorder.counts->started, 3);
}

// Several errors share one sentence on screen, so the log line is where the exact cause can still
// be read. Each case checks both.
TEST(StatusForError, MapsEachFailureToItsScreenAndLogsIt) {
  using Code = ProjectStorageError::Code;
  auto storageError = [](Code code) {
    return std::make_exception_ptr(ProjectStorageError(code, URL::fileURL("/Shoots/Trip", true)));
  };
  struct Case {
    std::exception_ptr error;
    std::string description;
  };
  // Three different errors say that there is no project here, and those without a screen of their
  // own fall back to the general sentence.
  const Case cases[] = {
      {storageError(Code::noProjectPackageInFolder), "There is no project at this location."},
      {storageError(Code::notAProjectFolder), "There is no project at this location."},
      {storageError(Code::missingProjectDatabase), "This project is missing its database."},
      {storageError(Code::multipleProjectPackagesInFolder),
       "This folder contains more than one project. Open one of the projects inside it."},
      {storageError(Code::noParentDirectory), "The project could not be loaded."},
      {storageError(Code::databaseNotFound), "The project could not be loaded."},
      {std::make_exception_ptr(UnrecognizedProjectType(URL::fileURL("/Shoots/Trip", true))),
       "There is no project at this location."},
      {std::make_exception_ptr(std::runtime_error("SQLite error 11: database disk image is malformed")),
       "The project could not be loaded."},
      // The screens that tell what they found.
      {std::make_exception_ptr(ProjectDatabaseDamagedError("the table \u201cprojects\u201d has no column \u201cname\u201d")),
       "The project's database is damaged: the table \u201cprojects\u201d has no column \u201cname\u201d"},
      {std::make_exception_ptr(UnusableDatabaseFile("/Shoots/Trip/Trip.peloraproject/Project.sqlite",
                                                    "Pelora may not read it, as it belongs to \u201calice\u201d")),
       "Pelora cannot open the project\u2019s database \u201c/Shoots/Trip/Trip.peloraproject/Project.sqlite\u201d: "
       "Pelora may not read it, as it belongs to \u201calice\u201d."},
  };
  for (const auto& c : cases) {
    // A fresh capture for each case, so the single line expected below can come only from this
    // call.
    LogCapture capture;
    auto status = statusForError(c.error);
    const auto* error = std::get_if<F::Status::error>(&status.value);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->storageError.description(), c.description);
    auto lines = capture.messages("PhotoEditor", "ProjectStorageFeature");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "statusForError: " + errorDescription(c.error));
  }
  EXPECT_EQ(F::StorageError{F::StorageError::failedToLoadProject{}}.title(), "Failed to Load Project");
  EXPECT_EQ(F::StorageError{F::StorageError::failedToSetupDatabase{}}.title(), "Failed to Load Project");
  EXPECT_EQ(F::StorageError{F::StorageError::notAProject{}}.title(), "Cannot Open Project");
  EXPECT_EQ(F::StorageError{F::StorageError::damagedDatabase{"the index \u201ci\u201d is missing"}}.title(),
            "Failed to Load Project");
  // The extra parentheses keep the macro from splitting its argument at the comma inside the
  // braces.
  EXPECT_EQ((F::StorageError{F::StorageError::unusableDatabase{"/p", "why"}}.title()), "Failed to Load Project");
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

TEST(ProjectWindowView, TheLightboxContentIsInstalledOnceWhenTheProjectFirstOpens) {
  Fixture f;
  AppWindowController controller;
  // The token is held to the end of the test, so that the observation is still there when the
  // project opens, closes and opens again.
  ObservationToken install = installLightboxWhenProjectOpens(f.store->view(), controller);
  f.apply([](F::State& s) { s.status = F::Status{F::Status::idle{}}; });
  EXPECT_EQ(controller.lightboxContent(), nullptr);  // no project yet

  f.apply([](F::State& s) { s.project.editor = ProjectFeature::State(); });
  QWidget* lightbox = controller.lightboxWindow();
  ASSERT_NE(lightbox, nullptr);
  // Installing builds the window but does not show it; it is a separate top-level window on a
  // black background.
  EXPECT_FALSE(lightbox->isVisible());
  EXPECT_TRUE(lightbox->isWindow());
  EXPECT_EQ(lightbox->palette().color(QPalette::Window), QColor(Qt::black));
  const auto contents = lightbox->findChildren<QWidget*>("ProjectLightboxView");
  ASSERT_EQ(contents.size(), 1);

  // Seen again, closed and opened again: still the one content.
  f.apply([](F::State& s) { s.status = F::Status{F::Status::idle{}}; });
  f.apply([](F::State& s) { s.project.editor = std::nullopt; });
  f.apply([](F::State& s) { s.project.editor = ProjectFeature::State(); });
  EXPECT_EQ(controller.lightboxWindow(), lightbox);
  // Comparing the lists of pointers also catches a content that was torn down and rebuilt, which a
  // count of one would miss.
  EXPECT_EQ(lightbox->findChildren<QWidget*>("ProjectLightboxView"), contents);
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// The screen of a project that cannot be opened names its file whole, long
// as its path may be, within the panel's width.
TEST(StorageErrorView, TheWholePathOfAnUnusableDatabaseShowsWithinThePanel) {
  // This test builds the view without the fixture, so it has to create the application itself.
  application();
  const std::string path = "/home/photographer/Pictures/Pelora Projects/2025-06 Iceland Ring Road/"
                           "2025-06 Iceland Ring Road.peloraproject/Project.sqlite";
  StorageErrorView view(F::StorageError{F::StorageError::unusableDatabase{path, "Pelora may not read it, as it belongs to \u201croot\u201d"}});
  view.adjustSize();
  view.show();
  QApplication::processEvents();
  // The picture is saved only when a directory for such grabs is available; nothing below depends
  // on it.
  if (auto grabs = testing::testGrabsDirectory()) view.grab().save(QString::fromStdString((*grabs / "unusable-database.png").string()));
  QLabel* description = view.descriptionLabel();
  const int width = description->contentsRect().width();
  // Every line of the laid-out text fits the label.
  const QFontMetrics metrics(description->font());
  // The width is the label's own and the height so large that it sets no limit, so the result is
  // the room the text really needs. Wrapping anywhere lets a long path break inside a segment that
  // has no spaces.
  const QRect needed = metrics.boundingRect(QRect(0, 0, width, 100000), Qt::TextWordWrap | Qt::TextWrapAnywhere,
                                            description->text());
  EXPECT_LE(needed.width(), width);
  EXPECT_LE(needed.height(), description->contentsRect().height());
}

}  // namespace
}  // namespace pelora
