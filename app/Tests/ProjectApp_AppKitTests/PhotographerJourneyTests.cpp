// The photographer's first sitting, end to end on the real application: a
// new installation's first run (a projects folder chosen, the lens data
// download refused by a local server), a new project, a shoot's folder
// imported, photos rated, rejected, grouped and filtered, the selection
// exported with a preset, the application quit; then a second process
// opens the project again and finds everything as it was left. Keys and
// clicks go to the windows as events; each step checks what was stored.
// Every wait is on a condition with a deadline.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "AppWindowFeature/AppWindowController.h"
#include "AppWindowFeature/AppWindowView.h"
#include "EndToEndSupport.h"
#include "JourneyFixtures/JourneyFixtures.h"
#include "IssueReporting/IssueReporting.h"
#include "JourneySupport.h"
#include "LensfunDatabaseUpdater/LensfunDatabaseUpdater.h"
#include "OnboardingFeatureViews/OnboardingWindowController.h"
#include "ProjectApp_AppKit/AppDelegate.h"
#include "ProjectApp_AppKit/AppDocumentController.h"
#include "ProjectFeatureViews/ProjectView.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;
using namespace journey;

// The child process of the second sitting finds its home here.
constexpr const char* kSecondSittingHome = "PELORA_JOURNEY_SECOND_SITTING_HOME";

fs::path packageOf(const fs::path& folder) { return folder / (folder.filename().string() + ".peloraproject"); }

// A home outside the temporary folders, as a photographer's is: the
// application refuses to import from those (their files may vanish).
class PhotographerHome {
 public:
  PhotographerHome() {
    std::random_device device;
    path_ = fs::current_path() / ("journey-" + std::to_string(device()));
    fs::create_directories(path_);
  }
  ~PhotographerHome() {
    std::error_code error;
    fs::remove_all(path_, error);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A home like a new installation's: nothing recorded yet, so the launch owes
// the first-run flow; the lens data comes from `lensRepository`.
void setNewInstallationHome(const fs::path& home, const std::string& lensRepository) {
  setHome(home);
  std::ofstream(home / "config" / "Pelora" / "preferences.json")
      << nlohmann::json{{LensfunDatabaseUpdater::kRepositoryPreferenceKey, lensRepository}}.dump();
}

QAction* findMenuAction(const QList<QAction*>& actions, const QString& title) {
  for (QAction* action : actions) {
    if (action->menu()) {
      if (QAction* found = findMenuAction(action->menu()->actions(), title)) return found;
    } else if (action->text() == title) {
      return action;
    }
  }
  return nullptr;
}
QAction* findMenuAction(QMenuBar* bar, const QString& title) { return findMenuAction(bar->actions(), title); }
// Triggers the menu item once it is enabled, as a person would wait for it.
bool chooseMenuItem(QMenuBar* bar, const QString& title) {
  QAction* action = nullptr;
  if (!eventually([&] {
        action = findMenuAction(bar, title);
        return action && action->isEnabled();
      }, 10s))
    return false;
  action->trigger();
  return true;
}

void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers = {}) {
  QWidget* target = QApplication::focusWidget() && QApplication::focusWidget()->window() == window
                        ? QApplication::focusWidget()
                        : window;
  QTest::keyClick(target, Qt::Key(key), modifiers);
}

// The visible button of `root`'s widgets named `name`.
QAbstractButton* visibleButton(QWidget* root, const char* name) {
  for (auto* button : root->findChildren<QAbstractButton*>(name))
    if (button->isVisible()) return button;
  return nullptr;
}
bool clickWhenEnabled(QWidget* root, const char* name, std::chrono::milliseconds limit = 10s) {
  QAbstractButton* button = nullptr;
  if (!eventually([&] {
        button = visibleButton(root, name);
        return button && button->isEnabled();
      }, limit))
    return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

// The visible message box whose text is `text`.
QMessageBox* messageBox(const QString& text, std::chrono::milliseconds limit = 20s) {
  QMessageBox* found = nullptr;
  eventually([&] {
    for (QWidget* widget : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->text() == text) found = box;
    if (!found)
      for (QWidget* widget : QApplication::allWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible() && box->text() == text) found = box;
    return found != nullptr;
  }, limit);
  return found;
}

std::optional<std::int64_t> primaryPhoto(const Database& project) {
  return project.read(
      [](Connection& c) { return c.fetchOne<std::int64_t>("SELECT projectItemId FROM itemSelection WHERE isPrimary"); });
}
std::int64_t ratingOf(const Database& project, std::int64_t id) {
  return project.read(
      [&](Connection& c) { return c.fetchOne<std::int64_t>("SELECT rating FROM projectItems WHERE id = ?", id).value_or(-9); });
}
// The Edit menu's undo item, as it names the step it would undo when the
// menu opens.
QString undoTitle(QMenuBar* bar) {
  for (QAction* menu : bar->actions())
    if (menu->text() == "Edit" && menu->menu()) {
      Q_EMIT menu->menu()->aboutToShow();
      for (QAction* item : menu->menu()->actions())
        if (item->text().startsWith("Undo")) return item->isEnabled() ? item->text() : QString();
    }
  return {};
}
// The Edit menu's item whose title starts with `prefix`, once the menu
// has opened.
QAction* editMenuItem(QMenuBar* bar, const QString& prefix) {
  for (QAction* menu : bar->actions())
    if (menu->text() == "Edit" && menu->menu()) {
      Q_EMIT menu->menu()->aboutToShow();
      for (QAction* item : menu->menu()->actions())
        if (item->text().startsWith(prefix)) return item;
    }
  return nullptr;
}
// Presses the key of a menu item's shortcut, as a person does.
void pressShortcut(QWidget* window, QAction* action) {
  const QKeySequence sequence = action->shortcut();
  ASSERT_FALSE(sequence.isEmpty()) << action->text().toStdString();
  const QKeyCombination combination = sequence[0];
  press(window, combination.key(), combination.keyboardModifiers());
}

struct ProjectTruth {
  std::int64_t photos = 0, images = 0;
  std::map<std::string, std::int64_t> ratings;  // by original file name of the primary image
  std::set<std::string> rejected;
  std::map<std::string, std::set<std::string>> groups;  // group name: file names
  std::string integrity;
  friend bool operator==(const ProjectTruth&, const ProjectTruth&) = default;
};
void PrintTo(const ProjectTruth& t, std::ostream* out) {
  *out << "{photos " << t.photos << ", images " << t.images << ", ratings " << ::testing::PrintToString(t.ratings)
       << ", rejected " << ::testing::PrintToString(t.rejected) << ", groups " << ::testing::PrintToString(t.groups)
       << ", integrity " << t.integrity << "}";
}

// The name of each photo's primary image's file.
constexpr const char* kPhotoNames = R"(
  SELECT projectItems.id, importItems.relativeUrl FROM projectItems
  JOIN projectImages ON projectImages.id = projectItems.primaryImageId
  JOIN importItems ON importItems.id = projectImages.importItemId)";

std::string fileName(const std::string& relativeURL) {
  return fs::path(relativeURL).filename().string();
}

std::map<std::string, std::int64_t> photosByName(const Database& project) {
  std::map<std::string, std::int64_t> result;
  project.read([&](Connection& c) {
    for (auto [id, url] : c.fetchAll<std::tuple<std::int64_t, std::string>>(kPhotoNames)) result[fileName(url)] = id;
  });
  return result;
}

ProjectTruth projectTruth(const Database& project) {
  ProjectTruth truth;
  project.read([&](Connection& c) {
    truth.photos = c.fetchOne<std::int64_t>("SELECT count(*) FROM projectItems").value_or(-1);
    truth.images = c.fetchOne<std::int64_t>("SELECT count(*) FROM projectImages").value_or(-1);
    for (auto [name, rating, rejected] : c.fetchAll<std::tuple<std::string, std::int64_t, std::int64_t>>(
             std::string("SELECT importItems.relativeUrl, projectItems.rating, projectItems.isRejected ") +
             "FROM projectItems JOIN projectImages ON projectImages.id = projectItems.primaryImageId "
             "JOIN importItems ON importItems.id = projectImages.importItemId")) {
      if (rating != 0) truth.ratings[fileName(name)] = rating;
      if (rejected != 0) truth.rejected.insert(fileName(name));
    }
  });
  truth.integrity = integrity(project);
  return truth;
}

TEST(PhotographerJourney, FirstRunImportCullExportQuitAndReopen) {
  if (const char* home = std::getenv(kSecondSittingHome)) {
    GTEST_SKIP() << "the second sitting runs in its own process: " << home;
  }
  const auto fixtures = testing::sharedFixturesDirectory();
  if (!fixtures) GTEST_SKIP() << "The shared fixtures folder is absent";
  Watchdog watchdog(110s);
  // As in the application's own process: code on threads that carry no
  // dependency scope reads the live values.
  struct LiveByDefault {
    DependencyContext previous = defaultDependencyContext();
    LiveByDefault() { setDefaultDependencyContext(DependencyContext::live); }
    ~LiveByDefault() { setDefaultDependencyContext(previous); }
  } liveByDefault;
  PhotographerHome temporary;
  const fs::path home = temporary.path();
  RefusingServer lensServer;
  setNewInstallationHome(home, lensServer.address() + "/lensfun");
  const fs::path projectsFolder = home / "Photography" / "Projects";
  fs::create_directories(projectsFolder);
  const testing::ShootFolder shoot = testing::writeShootFolder(home / "Shoots" / "Harbour", *fixtures);
  fs::path projectFolder;
  bool driven = false;

  static char name[] = "Pelora";
  static char* argv[] = {name, nullptr};
  const int status = withDependencies([](DependencyValues& v) { v.setContext(DependencyContext::live); }, [&] {
    return runPeloraApplication(1, argv, [&](AppDelegate& appDelegate) {
      struct QuitAtEnd {
        ~QuitAtEnd() { QApplication::quit(); }
      } quitAtEnd;
      ModalDriver modals;
      QStringList handled{"Installing Lensfun Failed"};
      modals.expect([&](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        return (box && handled.contains(box->text())) || modal->objectName() == "textFieldAlert";
      });
      auto* controller = dynamic_cast<AppDocumentController*>(DocumentController::shared());
      ASSERT_NE(controller, nullptr);

      // 1. The first run: the flow shows instead of the projects window.
      QWidget* onboarding = appDelegate.windows->onboarding();
      ASSERT_TRUE(eventually([&] { return onboarding->isVisible(); })) << "the first-run flow did not show";
      ASSERT_TRUE(controller->documents().empty());

      // The projects folder, chosen in its panel.
      modals.choose(projectsFolder);
      ASSERT_TRUE(clickWhenEnabled(onboarding, "locationButton"));
      auto* location = visibleButton(onboarding, "locationButton");
      const QString shown = "~/" + QString::fromStdString(fs::relative(projectsFolder, home).string());
      EXPECT_TRUE(eventually([&] { return location->text().contains(shown) || location->toolTip().contains(shown) ||
                                          location->accessibleName().contains(shown); }, 10s))
          << location->text().toStdString() << " / " << shown.toStdString();

      // The lens data: installing stays on; the download is refused, the
      // flow says so and goes on.
      auto* install = onboarding->findChild<QCheckBox*>("installLensfunToggle");
      ASSERT_NE(install, nullptr);
      EXPECT_TRUE(install->isChecked());
      ExpectedIssues refusedDownload("install lensfun: Failed to download Lensfun database");
      ASSERT_TRUE(clickWhenEnabled(onboarding, "continueButton"));
      QMessageBox* failed = messageBox("Installing Lensfun Failed");
      ASSERT_NE(failed, nullptr) << "no alert for the refused download";
      EXPECT_EQ(failed->informativeText().isEmpty() ? failed->text() : failed->informativeText(),
                "You can try again later in Settings");
      const auto requests = lensServer.requests();
      ASSERT_EQ(requests.size(), 1u) << ::testing::PrintToString(requests);
      EXPECT_EQ(requests[0], "GET /lensfun/archive/" + LensfunDatabaseUpdater::Ref::pinned().value + ".tar.gz HTTP/1.1");
      failed->buttons().front()->click();
      EXPECT_EQ(refusedDownload.matched(), 1);
      EXPECT_FALSE(LensfunDatabaseUpdater::isInstalled(
          LensfunDatabaseUpdater::databaseDirectory(LensfunDatabaseUpdater::Ref::pinned())));

      // No import sources to add; then a project.
      ASSERT_TRUE(clickWhenEnabled(onboarding, "skipButton"));
      ASSERT_TRUE(clickWhenEnabled(onboarding, "createProjectButton"));
      ASSERT_TRUE(eventually([&] { return controller->documents().size() == 1; })) << "no project after the first run";
      EXPECT_TRUE(eventually([&] { return !onboarding->isVisible(); }));
      auto document = onlyDocument(*controller);
      ASSERT_TRUE(document && document->fileURL());
      projectFolder = document->fileURL()->fileSystemPath();
      EXPECT_EQ(projectFolder.parent_path(), projectsFolder);
      ASSERT_TRUE(eventually([&] { return document->store().state().preparedStorage.has_value(); }));
      {
        std::ifstream file(home / "config" / "Pelora" / "preferences.json");
        const auto preferences = nlohmann::json::parse(file, nullptr, false);
        EXPECT_EQ(preferences.value("onboardingPending", true), false) << preferences.dump();
      }
      auto* window = qobject_cast<QMainWindow*>(document->windowControllers().front()->window());
      ASSERT_NE(window, nullptr);
      ASSERT_TRUE(eventually([&] { return window->isVisible() && window->findChild<ProjectView*>(); }));
      window->activateWindow();
      ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 5s));
      const Database project = Database::openSingle((packageOf(projectFolder) / "Project.sqlite").string());

      // 2. The shoot's folder, through "Add Images from Finder…".
      modals.choose(shoot.root);
      ASSERT_TRUE(chooseMenuItem(window->menuBar(), "Add Images from Finder\u2026"));
      EXPECT_TRUE(eventually([&] {
        return count(project, "SELECT count(*) FROM imports WHERE status IN ('completed', 'failed')") == 1;
      }, 60s)) << count(project, "SELECT count(*) FROM imports");
      // A photo per RAW and JPEG pair, per lone file the engine can read,
      // and one for the cut-off JPEG (its headers say it is a JPEG); the
      // text file is no photo.
      const auto photos = photosByName(project);
      EXPECT_EQ(photos.size(), 5u) << ::testing::PrintToString(photos);
      for (const auto& name : {shoot.pairRaw, shoot.moreRaws[0], shoot.moreRaws[1], shoot.gpsJpeg, shoot.truncatedJpeg})
        EXPECT_TRUE(photos.contains(name)) << name << " " << ::testing::PrintToString(photos);
      EXPECT_FALSE(photos.contains(shoot.textFile));
      EXPECT_EQ(count(project, "SELECT count(*) FROM projectImages"), 6) << "the pair is one photo of two images";
      EXPECT_EQ(count(project, "SELECT count(*) FROM importItems WHERE relativeUrl LIKE '%notes.txt'"), 0);
      EXPECT_EQ(integrity(project), "ok");

      // 3. Culling by keys in the grid: two photos rated, one rejected.
      auto* projectView = window->findChild<ProjectView*>();
      AppWindowRootView* root = projectView->frame()->root();
      // The offscreen platform activates no window when a modal panel
      // closes (a window manager would give its window back).
      window->activateWindow();
      ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 5s));
      std::vector<std::int64_t> visited;
      auto step = [&](int key, Qt::KeyboardModifiers modifiers = {}) {
        const auto before = primaryPhoto(project);
        press(window, key, modifiers);
        EXPECT_TRUE(eventually([&] { return primaryPhoto(project) && primaryPhoto(project) != before; }, 5s));
        return primaryPhoto(project).value_or(-1);
      };
      QAction* twoStars = findMenuAction(window->menuBar(), QString(2, QChar(0x2605)));
      ASSERT_NE(twoStars, nullptr);
      const std::int64_t first = step(Qt::Key_Right);
      EXPECT_TRUE(eventually([&] { return twoStars->isEnabled(); }, 5s));
      press(window, Qt::Key_2);
      EXPECT_TRUE(eventually([&] { return ratingOf(project, first) == 2; }, 5s)) << ratingOf(project, first);
      EXPECT_TRUE(eventually([&] { return undoTitle(window->menuBar()).startsWith("Undo "); }, 5s));
      const QString ratingUndo = undoTitle(window->menuBar());
      const std::int64_t second = step(Qt::Key_Right);
      press(window, Qt::Key_4);
      EXPECT_TRUE(eventually([&] { return ratingOf(project, second) == 4; }, 5s)) << ratingOf(project, second);
      const std::int64_t third = step(Qt::Key_Right);
      QAction* reject = findMenuAction(window->menuBar(), "Reject");
      ASSERT_NE(reject, nullptr);
      EXPECT_TRUE(eventually([&] { return reject->isEnabled(); }, 5s));
      pressShortcut(window, reject);
      EXPECT_TRUE(eventually([&] { return ratingOf(project, third) == -1; }, 5s)) << ratingOf(project, third);
      EXPECT_EQ(ratingUndo.toStdString(), "Undo \u2605\u2605");
      EXPECT_TRUE(eventually([&] { return undoTitle(window->menuBar()) == "Undo Reject"; }, 5s))
          << undoTitle(window->menuBar()).toStdString();
      // The reject undone and redone, by the Edit menu's keys.
      QAction* undo = editMenuItem(window->menuBar(), "Undo");
      ASSERT_NE(undo, nullptr);
      pressShortcut(window, undo);
      EXPECT_TRUE(eventually([&] { return ratingOf(project, third) == 0; }, 5s)) << ratingOf(project, third);
      EXPECT_TRUE(eventually([&] { return undoTitle(window->menuBar()) == "Undo Select Next"; }, 5s))
          << undoTitle(window->menuBar()).toStdString();
      QAction* redo = editMenuItem(window->menuBar(), "Redo");
      ASSERT_NE(redo, nullptr);
      EXPECT_EQ(redo->text().toStdString(), "Redo Reject");
      pressShortcut(window, redo);
      EXPECT_TRUE(eventually([&] { return ratingOf(project, third) == -1; }, 5s)) << ratingOf(project, third);
      EXPECT_TRUE(eventually([&] { return undoTitle(window->menuBar()) == "Undo Reject"; }, 5s));
      EXPECT_EQ(integrity(project), "ok");

      EXPECT_TRUE(modals.unexpected.empty()) << ::testing::PrintToString(modals.unexpected);
      driven = true;
    });
  });
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(driven);
}

}  // namespace
}  // namespace pelora
