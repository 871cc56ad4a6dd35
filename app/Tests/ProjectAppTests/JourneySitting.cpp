// The steps the photographer's sittings share (JourneySitting.h), save the
// second sitting's run of the application: homes, menus and keys, the
// stored truth read back. A unit of its own that sees no project document,
// so neither sitting's unit compiles them.
#include "JourneySitting.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QKeySequence>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "EndToEndBasics.h"
#include "ImportingFeature/TemporaryDirectories/TemporaryDirectories.h"
#include "JourneySupport.h"
#include "LensfunDatabaseUpdater/LensfunDatabaseUpdater.h"
#include "TestSupport/TestSupport.h"
#include "URL/URL.h"

namespace pelora::journey {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace endtoend;

fs::path packageOf(const fs::path& folder) { return folder / (folder.filename().string() + ".peloraproject"); }

PhotographerHome::PhotographerHome() {
  std::random_device device;
  // In the run's own folder, never the checkout: a sitting the watchdog
  // ends leaves its home there for the run's cleanup.
  const fs::path& run = testing::testRunDirectory();
  path_ = (run.empty() ? fs::temp_directory_path() : run) / ("journey-" + std::to_string(device()));
  fs::create_directories(path_ / "tmp");
}
PhotographerHome::~PhotographerHome() {
  std::error_code error;
  fs::remove_all(path_, error);
}

namespace {

constexpr const char* kOpenTransferOnCards = "openTransferWhenCameraCardDetected";

// The home lies below the system's temporary folder, whose files the
// application refuses to import; the sitting's machine has its temporary
// folder inside the home instead, as a photographer's home lies outside
// theirs. So the sitting runs the same wherever the checkout sits.
void keepTemporaryFolderInHome(const fs::path& home) {
  registerLiveValue<TemporaryDirectoriesKey>(
      [folder = URL::fileURL(temporaryFolderOf(home).string(), true)] { return std::vector<URL>{folder}; });
}

}  // namespace

fs::path temporaryFolderOf(const fs::path& home) { return home / "tmp"; }

void setNewInstallationHome(const fs::path& home, const std::string& lensRepository) {
  setHome(home);
  keepTemporaryFolderInHome(home);
  std::ofstream(home / "config" / "Pelora" / "preferences.json")
      << nlohmann::json{{LensfunDatabaseUpdater::kRepositoryPreferenceKey, lensRepository},
                        {kOpenTransferOnCards, false}}
             .dump();
}

void setSittingHome(const fs::path& home) {
  setHome(home);
  keepTemporaryFolderInHome(home);
  std::ofstream(home / "config" / "Pelora" / "preferences.json")
      << nlohmann::json{{"onboardingPending", false}, {kOpenTransferOnCards, false}}.dump();
}

bool chooseMenuItem(QMenuBar* bar, const QString& title) {
  QAction* action = nullptr;
  if (!eventually([&] {
        action = findMenuAction(bar, title);
        return action && action->isEnabled();
      }, 30s))
    return false;
  action->trigger();
  return true;
}

void press(QWidget* window, int key, Qt::KeyboardModifiers modifiers) {
  QWidget* target = QApplication::focusWidget() && QApplication::focusWidget()->window() == window
                        ? QApplication::focusWidget()
                        : window;
  QTest::keyClick(target, Qt::Key(key), modifiers);
}

QAbstractButton* visibleButton(QWidget* root, const char* name) {
  for (auto* button : root->findChildren<QAbstractButton*>(name))
    if (button->isVisible()) return button;
  return nullptr;
}
bool clickWhenEnabled(QWidget* root, const char* name, std::chrono::milliseconds limit) {
  QAbstractButton* button = nullptr;
  if (!eventually([&] {
        button = visibleButton(root, name);
        return button && button->isEnabled();
      }, limit))
    return false;
  QTest::mouseClick(button, Qt::LeftButton);
  return true;
}

QMessageBox* messageBox(const QString& text, std::chrono::milliseconds limit) {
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
std::set<std::int64_t> selectedPhotos(const Database& project) {
  return project.read([](Connection& c) {
    const auto ids = c.fetchAll<std::int64_t>("SELECT projectItemId FROM itemSelection");
    return std::set<std::int64_t>(ids.begin(), ids.end());
  });
}
Groups groupsOf(const Database& project) {
  Groups groups;
  project.read([&](Connection& c) {
    for (auto [name, item] : c.fetchAll<std::tuple<std::string, std::optional<std::int64_t>>>(
             "SELECT projectGroups.name, projectGroupsItems.projectItemId FROM projectGroups "
             "LEFT JOIN projectGroupsItems ON projectGroupsItems.projectGroupId = projectGroups.id"))
      if (item) groups[name].insert(*item); else groups[name];
  });
  return groups;
}
std::set<std::int64_t> shownPhotos(const Database& project) {
  return project.read([](Connection& c) {
    const auto ids = c.fetchAll<std::int64_t>("SELECT projectItemId FROM itemSet");
    return std::set<std::int64_t>(ids.begin(), ids.end());
  });
}
std::string storedText(const Database& project, const std::string& sql) {
  return project.read([&](Connection& c) { return c.fetchOne<std::optional<std::string>>(sql).value_or(std::nullopt).value_or("NULL"); });
}
std::vector<std::string> filesIn(const fs::path& folder) {
  std::vector<std::string> files;
  std::error_code error;
  if (!fs::exists(folder, error)) return files;
  // Files of a writer at work come and go while this looks.
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    if (it->is_regular_file(error)) files.push_back(it->path().lexically_relative(folder).string());
  std::sort(files.begin(), files.end());
  return files;
}
QAction* menuPath(QMenuBar* bar, const QStringList& titles) {
  QList<QAction*> actions = bar->actions();
  QAction* found = nullptr;
  for (const QString& title : titles) {
    found = nullptr;
    for (QAction* action : actions)
      if (action->text() == title && !action->isSeparator()) found = action;
    if (!found) return nullptr;
    if (QMenu* menu = found->menu()) {
      Q_EMIT menu->aboutToShow();
      actions = menu->actions();
    }
  }
  return found;
}
QString undoTitle(QMenuBar* bar) {
  for (QAction* menu : bar->actions())
    if (menu->text() == "Edit" && menu->menu()) {
      Q_EMIT menu->menu()->aboutToShow();
      for (QAction* item : menu->menu()->actions())
        if (item->text().startsWith("Undo")) return item->isEnabled() ? item->text() : QString();
    }
  return {};
}
QAction* editMenuItem(QMenuBar* bar, const QString& prefix) {
  for (QAction* menu : bar->actions())
    if (menu->text() == "Edit" && menu->menu()) {
      Q_EMIT menu->menu()->aboutToShow();
      for (QAction* item : menu->menu()->actions())
        if (item->text().startsWith(prefix)) return item;
    }
  return nullptr;
}
void pressShortcut(QWidget* window, QAction* action) {
  const QKeySequence sequence = action->shortcut();
  ASSERT_FALSE(sequence.isEmpty()) << action->text().toStdString();
  const QKeyCombination combination = sequence[0];
  press(window, combination.key(), combination.keyboardModifiers());
}

void exportSelectionWithWebPreset(QMainWindow* window) {
  QAction* web = menuPath(window->menuBar(), {"File", "Change Export Preset", "Web"});
  ASSERT_NE(web, nullptr);
  EXPECT_TRUE(eventually([&] { return web->isEnabled(); }, 20s));
  web->trigger();
  QAction* exportSelected = nullptr;
  ASSERT_TRUE(eventually([&] {
    exportSelected = menuPath(window->menuBar(), {"File", "Export Selected with \u201cWeb\u201d"});
    return exportSelected && exportSelected->isEnabled();
  }, 30s));
  window->activateWindow();
  ASSERT_TRUE(eventually([&] { return QApplication::activeWindow() == window; }, 20s));
  pressShortcut(window, exportSelected);
}

LiveByDefault::LiveByDefault() { setDefaultDependencyContext(DependencyContext::live); }
LiveByDefault::~LiveByDefault() { setDefaultDependencyContext(previous); }

std::string nameOf(const std::map<std::string, std::int64_t>& photos, std::int64_t id) {
  for (const auto& [name, photo] : photos)
    if (photo == id) return name;
  return {};
}

void PrintTo(const StoredEdit& e, std::ostream* out) {
  *out << "{exposure " << (e.exposure ? std::to_string(*e.exposure) : "NULL") << ", look '" << e.look << "', ratio "
       << e.cropRatio << ", rotation " << (e.cropRotation ? std::to_string(*e.cropRotation) : "NULL") << "}";
}
StoredEdit storedEdit(const Database& project, std::int64_t photo) {
  return project.read([&](Connection& c) {
    StoredEdit edit;
    const auto row = c.fetchOne<std::tuple<std::optional<double>, std::optional<std::string>, std::optional<std::string>,
                                           std::optional<double>>>(
        "SELECT balanceExposure, projectLooks.name, cropRatio, cropRotation FROM projectEdits "
        "JOIN projectItems ON projectItems.primaryImageId = projectEdits.projectImageId "
        "LEFT JOIN projectLooks ON projectLooks.id = projectEdits.lookId "
        "WHERE projectItems.id = ? AND projectEdits.status = 'current'",
        photo);
    if (row) {
      edit.exposure = std::get<0>(*row);
      edit.look = std::get<1>(*row).value_or("");
      edit.cropRatio = std::get<2>(*row).value_or("NULL");
      edit.cropRotation = std::get<3>(*row);
    }
    return edit;
  });
}

void PrintTo(const ProjectTruth& t, std::ostream* out) {
  *out << "{photos " << t.photos << ", images " << t.images << ", ratings " << ::testing::PrintToString(t.ratings)
       << ", rejected " << ::testing::PrintToString(t.rejected) << ", groups " << ::testing::PrintToString(t.groups)
       << ", edits " << ::testing::PrintToString(t.edits) << ", integrity " << t.integrity << "}";
}

namespace {

// The name of each photo's primary image's file.
constexpr const char* kPhotoNames = R"(
  SELECT projectItems.id, importItems.relativeUrl FROM projectItems
  JOIN projectImages ON projectImages.id = projectItems.primaryImageId
  JOIN importItems ON importItems.id = projectImages.importItemId)";

}  // namespace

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
  const auto names = photosByName(project);
  project.read([&](Connection& c) {
    truth.photos = c.fetchOne<std::int64_t>("SELECT count(*) FROM projectItems").value_or(-1);
    truth.images = c.fetchOne<std::int64_t>("SELECT count(*) FROM projectImages").value_or(-1);
    for (auto [id, rating] : c.fetchAll<std::tuple<std::int64_t, std::int64_t>>("SELECT id, rating FROM projectItems")) {
      if (rating > 0) truth.ratings[nameOf(names, id)] = rating;
      if (rating < 0) truth.rejected.insert(nameOf(names, id));
    }
  });
  for (const auto& [group, members] : groupsOf(project))
    for (auto id : members) truth.groups[group].insert(nameOf(names, id));
  for (const auto& [name, id] : names)
    if (const StoredEdit edit = storedEdit(project, id); edit.exposure || edit.cropRotation || edit.cropRatio != "NULL")
      truth.edits[name] = edit;
  truth.integrity = integrity(project);
  return truth;
}

namespace {

std::string currentTestName() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(info->test_suite_name()) + "." + info->name();
}

}  // namespace

void expectReopenedAsLeft(const fs::path& home, const fs::path& projectFolder, const ProjectTruth& truth,
                          const std::set<std::int64_t>& shown) {
  std::ofstream(home / "expected-truth.txt") << ::testing::PrintToString(truth) << "\n"
                                              << ::testing::PrintToString(shown);
  expectSecondSittingPasses(home, projectFolder);
}

void expectSecondSittingPasses(const fs::path& home, const fs::path& projectFolder) {
  const std::string second = commandOutput(
      std::string(kSecondSittingHome) + "='" + home.string() + "' PELORA_JOURNEY_PROJECT='" + projectFolder.string() +
      "' '" + fs::read_symlink("/proc/self/exe").string() + "' --gtest_filter=" + currentTestName() +
      " 2>&1; echo \"exit status $?\"");
  EXPECT_NE(second.find("[       OK ] "), std::string::npos) << second;
  EXPECT_NE(second.find("exit status 0"), std::string::npos) << second;
}

}  // namespace pelora::journey
