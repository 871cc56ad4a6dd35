/*
 * Drives the onboarding window through a working store and live Qt widgets, then checks what the
 * widgets show and which actions they send. Fixture builds its parts in a fixed order: the
 * application, the faked dependencies, a store over Recording, and last the window on that store's
 * view. Tests move the flow by sending step actions through the store or by simulated keys and
 * clicks, and read back the step view, the backdrop or the recorded actions. Work done by effects
 * finishes later on the event loop, so those tests wait with qWaitFor first. The final test needs
 * no fixture and checks how paths are shortened.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QVariantAnimation>
#include <QWindow>

#include <cstdlib>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "../OnboardingFeatureTests/OnboardingTesting.h"
#include "FeatureStore/Store.h"
#include "FeatureStoreQt/QtMainQueue.h"
#include "LensCorrectionsClient/LensCorrectionsClient.h"
#include "OnboardingFeatureViews/FinishedView.h"
#include "OnboardingFeatureViews/ImportSourcesSetupView.h"
#include "OnboardingFeatureViews/LensfunSetupView.h"
#include "OnboardingFeatureViews/OnboardingScreenModifier.h"
#include "OnboardingFeatureViews/OnboardingWindowController.h"
#include "OnboardingFeatureViews/ProjectSetupView.h"
#include "OnboardingFeatureViews/SettingsSetupView.h"
#include "PeloraStyles/Drawing.h"
#include "PeloraStyles/Palette.h"

namespace pelora {
namespace {

using F = OnboardingFeature;
using D = F::Destination;

// Creates the application on the first call and returns the same one afterwards. It is not
// deleted, so widgets cannot outlive it. argc and argv are static because QApplication keeps
// referring to them for as long as it exists.
QApplication& application() {
  static int argc = 1;
  static char name[] = "OnboardingFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  // The platform plugin is loaded by the QApplication constructor, so this has to come first. A
  // value already in the environment wins, which lets the tests run on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Does nothing unless PELORA_GRAB_DIR is set; then the widget is rendered to a PNG of the given
// name in that folder. The outcome of save is not checked, so a picture that cannot be written
// does not fail a test.
void grab(QWidget& widget, const std::string& name) {
  if (const char* out = std::getenv("PELORA_GRAB_DIR"))
    widget.grab().save(QString::fromStdString(std::string(out) + "/" + name + ".png"));
}

// The flow, recording what it is sent.
struct Recording {
  using State = F::State;
  using Action = F::Action;
  // Copies of Recording share this one list, so the fixture's own feature shows what the store's
  // reducer appended. The pointer also lets the const reduce write to it.
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    // Recorded before the flow's reducer runs, so an action that results from this one lands after
    // it in the list. Tests rely on that order.
    sent->push_back(action);
    return F{}.reduce(state, action);
  }
};

// The step action inside a flow action, if it is one of `Step`'s.
template <class StepCase>
const auto* stepAction(const F::Action& action) {
  // Unwraps two levels: the flow action must be a destination, and the action inside it must
  // belong to StepCase. A mismatch at either level gives null, so callers assert before
  // dereferencing. The result points into the action passed in, which must outlive it.
  const auto* destination = std::get_if<F::destination>(&action);
  const auto* step = destination ? std::get_if<StepCase>(&destination->action) : nullptr;
  return step ? &step->action : nullptr;
}

// Whether the flow reported its end, and with which answer.
std::optional<bool> reportedEnd(const F::Action& action) {
  // An action that is not a delegate report gives nullopt, which equals neither true nor false, so
  // comparing the result with a bool fails instead of taking a missing report for a "no".
  const auto* report = std::get_if<F::delegate>(&action);
  if (!report) return std::nullopt;
  return std::get<F::Delegate::didFinish>(report->message).createProject;
}

// One onboarding run with its faked surroundings. store and window stay empty until the
// constructor body runs, so dataInUse and updates, although declared after them, already exist
// when the dependency closure copies their pointers.
struct Fixture {
  testing::OnboardingEnvironment environment;
  Recording feature;
  std::vector<QUrl> opened;
  std::unique_ptr<Store<Recording>> store;
  std::unique_ptr<OnboardingWindowController> window;

  // The Lensfun data the computer has before the step: none by default.
  std::shared_ptr<LensfunInstallationResponse> dataInUse = std::make_shared<LensfunInstallationResponse>(
      LensfunInstallationResponse{URL::fileURL("/data/Lensfun", true), LensfunInstallationResponse::Status::missing});
  // Counts the calls to updateLensfunInstallation. It is shared with the closure that does the
  // counting, so a test reads the current number here.
  std::shared_ptr<int> updates = std::make_shared<int>(0);

  Fixture() {
    // Qt aborts when a widget is made without a QApplication, so this must precede the window.
    application();
    // The closure holds the shared pointers, not the values behind them. A test can therefore
    // replace *dataInUse after the fixture is built, and the next lensfunInstallation call answers
    // with the new data.
    environment.extra = [dataInUse = dataInUse, updates = updates](DependencyValues& values) {
      values.set<MainQueueKey>(QtMainQueue::make());
      auto lenses = LensCorrectionsClient::testValue();
      lenses.lensfunInstallation = [dataInUse] { return *dataInUse; };
      lenses.updateLensfunInstallation = [updates] {
        ++*updates;
        return LensfunInstallationResponse{URL::fileURL("/data/Lensfun", true),
                                           LensfunInstallationResponse::Status::installed};
      };
      values.set<LensCorrectionsClient>(lenses);
    };
    auto state = environment.run([] { return F::State(); });
    store = std::make_unique<Store<Recording>>(std::move(state), feature, environment.prepare(), QtMainQueue::make());
    // Link addresses land in opened instead of reaching a browser. The handler keeps this, so the
    // fixture must stay at its address while the window exists.
    window = std::make_unique<OnboardingWindowController>(store->view(),
                                                          [this](const QUrl& url) { opened.push_back(url); });
  }
  ~Fixture() {
    // The window was built on the store's view, so it is destroyed first; the other order could
    // leave it attached to a store that is gone.
    window.reset();
    store.reset();
  }
  void show() {
    window->show();
    // A failed ASSERT returns from this helper alone. The failure is recorded, but the calling
    // test carries on.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }
  OnboardingScreenModifier* backdrop() const { return window->rootView()->backdrop(); }
  template <class View>
  View* step() const {
    // Null when the current step is shown by another view class, so tests use it both to find out
    // which step is up and to reach its widgets.
    return dynamic_cast<View*>(window->rootView()->stepView());
  }
  // Wraps a step's action the way the flow receives it from a step view, which lets a test jump
  // ahead without operating the widgets.
  void send(D::Action action) { store->send(F::destination{std::move(action)}); }
  // Copies the actions recorded from index first onwards. Take sent->size() before the input under
  // test and pass it here; it must not exceed the present size.
  std::vector<F::Action> sentSince(std::size_t first) const {
    return {feature.sent->begin() + static_cast<std::ptrdiff_t>(first), feature.sent->end()};
  }
};

TEST(OnboardingWindow, IsAFixedDarkWindowThatTheWindowManagerCannotClose) {
  Fixture f;
  f.show();
  // Equal minimum and maximum sizes leave no room for resizing, which is what makes the window
  // fixed.
  EXPECT_EQ(f.window->size(), QSize(800, 600));
  EXPECT_EQ(f.window->minimumSize(), QSize(800, 600));
  EXPECT_EQ(f.window->maximumSize(), QSize(800, 600));
  const auto flags = f.window->windowFlags();
  EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
  EXPECT_FALSE(flags & Qt::WindowCloseButtonHint);
  ASSERT_NE(f.step<SettingsSetupView>(), nullptr);

  // The window manager's close is refused; the shell's own goes through.
  QCloseEvent fromWindowManager;
  // A close event made by close() is not spontaneous, while one from the window system is. Setting
  // this mark is what makes the window treat the event as the window manager's and refuse it.
  QSpontaneKeyEvent::setSpontaneous(&fromWindowManager);
  qApp->notify(f.window.get(), &fromWindowManager);  // as delivered, without clearing the mark
  EXPECT_FALSE(fromWindowManager.isAccepted());
  EXPECT_TRUE(f.window->isVisible());
  EXPECT_TRUE(f.window->close());
  EXPECT_FALSE(f.window->isVisible());

  // Shown again, it is the same window on the flow's current step.
  f.send(D::settings{SettingsSetupFeature::delegate{SettingsSetupFeature::Delegate{
      SettingsSetupFeature::Delegate::didFinish{false}}}});
  // The flow moved on while the window was hidden, so showing it has to present the import step
  // and not the settings step it was closed on.
  f.show();
  EXPECT_NE(f.step<ImportSourcesSetupView>(), nullptr);
  EXPECT_EQ(f.window->size(), QSize(800, 600));
}

TEST(OnboardingWindow, TheStepsShareTheirPictureAndTheFinishedStepCrossFades) {
  Fixture f;
  f.show();
  auto* settings = f.step<SettingsSetupView>();
  ASSERT_NE(settings, nullptr);
  // The first screen shows at once.
  EXPECT_EQ(f.backdrop()->screen(), OnboardingScreen::setup());
  EXPECT_FALSE(f.backdrop()->isTransitioning());
  // The setup screen is darkened by 0.8 and the finished one by 0.75, so the check near the end of
  // this test tells a completed change of screen from a backdrop left as it was.
  EXPECT_DOUBLE_EQ(f.backdrop()->blackOpacity(), 0.8);
  // The location button has no path until one has been delivered through the event loop. Waiting
  // for it puts the path into the picture taken next.
  ASSERT_TRUE(QTest::qWaitFor([&] { return settings->projectView()->locationButton()->path().has_value(); }));
  grab(*f.window, "onboarding-settings");

  f.send(D::settings{SettingsSetupFeature::delegate{SettingsSetupFeature::Delegate{
      SettingsSetupFeature::Delegate::didFinish{true}}}});
  ASSERT_NE(f.step<ImportSourcesSetupView>(), nullptr);
  // An equal screen: the picture stays still.
  EXPECT_FALSE(f.backdrop()->isTransitioning());
  EXPECT_FALSE(f.backdrop()->outgoingLayer());
  grab(*f.window, "onboarding-import-sources");

  f.send(D::importSources{ImportSourcesSetupFeature::delegate{
      ImportSourcesSetupFeature::Delegate{ImportSourcesSetupFeature::Delegate::didFinish{}}}});
  ASSERT_NE(f.step<FinishedView>(), nullptr);
  EXPECT_EQ(f.backdrop()->screen(), OnboardingScreen::finished());
  // Without animations the screen changes at once and there are no layers to look at. The checks
  // after this block hold in both cases.
  if (animationsEnabled()) {
    ASSERT_TRUE(f.backdrop()->isTransitioning());
    EXPECT_EQ(f.backdrop()->transition()->duration(), 1000);
    const auto incoming = f.backdrop()->incomingLayer();
    ASSERT_TRUE(incoming);
    EXPECT_EQ(incoming->image, OnboardingImage::moab);
    // The test has not returned to the event loop since the send, so the layers are seen at the
    // start of the fade. The tolerance accepts a scale from 1.019 to 1.021.
    EXPECT_NEAR(incoming->scale, 1.02, 1e-3);
    EXPECT_LE(std::abs(incoming->offset.x()), 3);
    EXPECT_LE(std::abs(incoming->offset.y()), 3);
    ASSERT_TRUE(f.backdrop()->outgoingLayer());
    EXPECT_EQ(f.backdrop()->outgoingLayer()->image, OnboardingImage::tree);
    // The limit is three times the 1000 ms duration, which leaves room for a slow machine.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !f.backdrop()->isTransitioning(); }, 3000));
  }
  EXPECT_FALSE(f.backdrop()->outgoingLayer());
  EXPECT_DOUBLE_EQ(f.backdrop()->blackOpacity(), 0.75);
  grab(*f.window, "onboarding-finished");
}

TEST(OnboardingWindow, TheFinishedStepOffersAProjectOnlyWhenOneCanBeMade) {
  for (bool canCreate : {true, false}) {
    Fixture f;
    // This answer decides the last step: didFinish{true} leads to the skip and create buttons,
    // didFinish{false} to Continue alone. Both sends come before show, so the window opens
    // directly on the finished step.
    f.send(D::settings{SettingsSetupFeature::delegate{SettingsSetupFeature::Delegate{
        SettingsSetupFeature::Delegate::didFinish{canCreate}}}});
    f.send(D::importSources{ImportSourcesSetupFeature::delegate{
        ImportSourcesSetupFeature::Delegate{ImportSourcesSetupFeature::Delegate::didFinish{}}}});
    f.show();
    auto* finished = f.step<FinishedView>();
    ASSERT_NE(finished, nullptr);
    // isVisible is false for a child of a hidden window, so these checks mean something only after
    // show.
    EXPECT_EQ(finished->skipButton()->isVisible(), canCreate);
    EXPECT_EQ(finished->createProjectButton()->isVisible(), canCreate);
    EXPECT_EQ(finished->continueButton()->isVisible(), !canCreate);
    if (canCreate) {
      EXPECT_LT(finished->skipButton()->x(), finished->createProjectButton()->x());
    } else {
      grab(*f.window, "onboarding-finished-continue");
    }

    // A link opens its address and sends nothing, from anywhere on its row.
    const std::size_t before = f.feature.sent->size();
    ASSERT_EQ(finished->links().size(), 3u);
    QTest::mouseClick(finished->links()[1], Qt::LeftButton, {}, QPoint(finished->links()[1]->width() - 30, 5));
    ASSERT_EQ(f.opened.size(), 1u);
    EXPECT_EQ(f.opened[0].toString(),
              "https://pelora.app/docs/keyboard-shortcuts/?utm_source=app&utm_content=onboarding");
    EXPECT_TRUE(f.sentSince(before).empty());

    QTest::keyClick(finished, Qt::Key_Return);
    auto sent = f.sentSince(before);
    // The tap comes first and the flow's own report second. With canCreate true that is
    // createProjectButtonTapped, then didFinish with createProject true; with false it is another
    // button's action, then didFinish with false. Both arrive during keyClick, so no wait is
    // needed.
    ASSERT_EQ(sent.size(), 2u);
    const auto* button = stepAction<D::finished>(sent[0]);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(std::holds_alternative<FinishedFeature::createProjectButtonTapped>(*button), canCreate);
    EXPECT_EQ(reportedEnd(sent[1]), canCreate);
  }
}

TEST(OnboardingWindow, ContinueWaitsForTheInstallationAndEscapeSkipsTheSources) {
  Fixture f;
  f.show();
  auto* settings = f.step<SettingsSetupView>();
  ASSERT_NE(settings, nullptr);
  EXPECT_TRUE(settings->lensfunView()->toggle()->isChecked());
  EXPECT_TRUE(settings->lensfunView()->paragraph()->text().endsWith("store them in the application's data folder."));
  // The link in the accent colour the settings use, readable on the dark
  // backdrop.
  EXPECT_TRUE(settings->lensfunView()->paragraph()->text().contains(
      "style=\"color:" + Color::accentGreen().qColor().name() + "\">Lensfun</a>"))
      << settings->lensfunView()->paragraph()->text().toStdString();
  // Return presses Continue, which installs first: disabled meanwhile,
  // with the progress beside the toggle.
  QTest::keyClick(settings, Qt::Key_Return);
  // Index 0 is the settings step. The faked update answers immediately, but its result comes back
  // through the event loop, so right after the key press the step is still seen installing.
  EXPECT_EQ(f.store->state().destination.index(), 0u);
  EXPECT_FALSE(settings->continueButton()->isEnabled());
  EXPECT_TRUE(settings->lensfunView()->progressIndicator()->isVisible());
  grab(*f.window, "onboarding-settings-installing");
  // The installation's end finishes the step on its own.
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.step<ImportSourcesSetupView>() != nullptr; }));

  auto* sources = f.step<ImportSourcesSetupView>();
  EXPECT_TRUE(sources->continueButton()->isEnabled());
  EXPECT_FALSE(sources->backgroundModifier()->solid());
  const std::size_t before = f.feature.sent->size();
  QTest::keyClick(sources, Qt::Key_Escape);
  const auto sent = f.sentSince(before);
  ASSERT_FALSE(sent.empty());
  // The key's own action comes first. What the flow sends in answer may follow it, so the number
  // of actions is not pinned down.
  const auto* skip = stepAction<D::importSources>(sent.front());
  ASSERT_NE(skip, nullptr);
  EXPECT_TRUE(std::holds_alternative<ImportSourcesSetupFeature::skipButtonTapped>(*skip));
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.step<FinishedView>() != nullptr; }));
  // The finished step was reached with no call counted under importSources.
  EXPECT_EQ(f.environment.count("importSources"), 0);
}

// With the system's Lensfun data in use the step says so, shows it
// installed, and offers the download as an update, off until asked for:
// Continue goes on without a download.
TEST(OnboardingWindow, TheSystemsLensDataInUseMakesTheDownloadAnUpdate) {
  Fixture f;
  *f.dataInUse = LensfunInstallationResponse{URL::fileURL("/data/Lensfun", true),
                                             LensfunInstallationResponse::Status::installed,
                                             LensfunInstallationResponse::Source::system,
                                             URL::fileURL("/usr/share/lensfun/version_1", true), 1700000000};
  f.show();
  auto* settings = f.step<SettingsSetupView>();
  ASSERT_NE(settings, nullptr);
  auto* lensfun = settings->lensfunView();
  // The toggle's text changes once the installation reply has arrived. Without this wait the
  // checks below could see the state from before the reply.
  ASSERT_TRUE(QTest::qWaitFor([&] { return lensfun->toggle()->text() == "Update Lensfun"; }));
  EXPECT_FALSE(lensfun->toggle()->isChecked());
  EXPECT_TRUE(lensfun->paragraph()->text().contains("The Lensfun data installed on this computer is in use."))
      << lensfun->paragraph()->text().toStdString();
  auto* icon = lensfun->findChild<QWidget*>("lensfunStatusIcon");
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(icon->accessibleName(), "Installed");
  grab(*f.window, "onboarding-settings-system-lensfun");
  QTest::keyClick(settings, Qt::Key_Return);
  ASSERT_TRUE(QTest::qWaitFor([&] { return f.step<ImportSourcesSetupView>() != nullptr; }));
  EXPECT_EQ(*f.updates, 0);
}

TEST(OnboardingViews, AHomePathShowsWithATilde) {
  struct Case {
    const char* path;
    const char* home;
    const char* shown;
  };
  // The home folder has to match whole path components: "/home/joanna/P" starts with the
  // characters of "/home/jo", but the next one is not a slash, so it stays as it is. The home
  // folder itself becomes a bare tilde. A home of "/" shortens nothing, or every absolute path
  // would gain a tilde.
  for (const Case& c : {Case{"/home/jo/Pictures/Pelora", "/home/jo", "~/Pictures/Pelora"},
                        Case{"/home/jo", "/home/jo", "~"}, Case{"/home/joanna/P", "/home/jo", "/home/joanna/P"},
                        Case{"/Volumes/Disk/P", "/home/jo", "/Volumes/Disk/P"}, Case{"/a/b", "/", "/a/b"}}) {
    EXPECT_EQ(abbreviatingHome(c.path, c.home), c.shown) << c.path;
  }
}

}  // namespace
}  // namespace pelora
