#include <gtest/gtest.h>

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "CacheBudgetClient/CacheBudgetClient.h"
#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "LensCorrectionsClient/LensCorrectionsClient.h"
#include "SettingsFeatureViews/ExportPresetListView.h"
#include "SettingsFeatureViews/ImportSourceListView.h"
#include "SettingsFeatureViews/PerformanceSettingsView.h"
#include "SettingsFeatureViews/TransferPresetListView.h"
#include "SettingsModel/ExportConfiguration.h"
#include "SettingsModel/ImportSources.h"
#include "SettingsModel/TransferConfiguration.h"
#include "SharedState/SharedReferences.h"
#include "SharedState/UserPreferences.h"
#include "SettingsFeatureViews/KeyboardSettingsView.h"
#include "SettingsFeatureViews/ProjectTemplatesView.h"
#include "Concurrency/TaskPool.h"
#include "Database/Connection.h"
#include "SettingsFeatureViews/SettingsView.h"
#include "SettingsStoreTesting.h"
#include "TestSupport/Waiting.h"

namespace pelora {
namespace {

using Section = SettingsFeature::Section;

// The panes observe the shared settings database: a fetch a pane started can
// still be running on its writer thread when the last test ends, and the
// database (a static) must not go while it does. The process waits for it (a
// write queues behind it) and for the task pool before static objects go.
struct DrainTheSettingsDatabase : ::testing::Environment {
  void TearDown() override {
    withDependencies(&testing::settingsDependencies,
                     [] { dependency<DefaultDatabaseKey>().write([](Connection&) {}); });
    TaskPool::shared().waitUntilQuiet(std::chrono::seconds(10));
    withDependencies(&testing::settingsDependencies,
                     [] { dependency<DefaultDatabaseKey>().write([](Connection&) {}); });
  }
};
[[maybe_unused]] const auto* const drain = ::testing::AddGlobalTestEnvironment(new DrainTheSettingsDatabase);

class SettingsViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::application();
    store = testing::settingsStore(recording);
    view = std::make_unique<SettingsView>(store->view());
    view->resize(800, 500);
    view->show();
  }
  // What the root received, less what the new projects pane sends itself
  // while it is shown.
  std::vector<std::string> rootActions() const {
    std::vector<std::string> out;
    for (const std::string& action : *recording.actions)
      if (action != ".projects") out.push_back(action);
    return out;
  }
  QRect rowRect(int row) { return view->sidebar()->visualItemRect(view->sidebar()->item(row)); }

  testing::RecordingSettings recording;
  std::unique_ptr<Store<testing::RecordingSettings>> store;
  std::unique_ptr<SettingsView> view;
};

TEST_F(SettingsViewTest, TheSidebarListsTheSectionsInItsOwnOrder) {
  QStringList rows;
  for (int i = 0; i < view->sidebar()->count(); ++i) rows << view->sidebar()->item(i)->text();
  EXPECT_EQ(rows, (QStringList{"New Projects", "Sources", "Export", "Transfer", "Lens Corrections", "Keyboard",
                               "Performance"}));
  EXPECT_EQ(view->sidebar()->currentRow(), 0);
  EXPECT_NE(dynamic_cast<ProjectTemplatesView*>(view->pane()), nullptr);
  EXPECT_EQ(view->sidebar()->focusPolicy(), Qt::NoFocus);
  EXPECT_EQ(view->windowTitle(), "Settings \u2014 New Projects");
}

TEST_F(SettingsViewTest, SelectingARowSendsOneBindingAndRetitles) {
  QTest::mouseClick(view->sidebar()->viewport(), Qt::LeftButton, {}, rowRect(1).center());
  // The one binding, then the sources pane's list starting its tracking as it shows.
  EXPECT_EQ(rootActions(), (std::vector<std::string>{".binding", ".imports"}));
  EXPECT_EQ(store->state().selection, Section::imports);
  EXPECT_NE(dynamic_cast<ImportSourceListView*>(view->pane()), nullptr);
  EXPECT_EQ(view->windowTitle(), "Settings \u2014 Sources");
}

TEST_F(SettingsViewTest, ADeepLinkMovesTheHighlightWithoutAnActionFromTheView) {
  store->send(SettingsFeature::requestDeepLink{{SettingsFeature::DeepLink::section{Section::keyboard}}});
  EXPECT_EQ(rootActions(), (std::vector<std::string>{".requestDeepLink"}));
  EXPECT_EQ(view->sidebar()->currentRow(), 5);
  EXPECT_NE(dynamic_cast<KeyboardSettingsView*>(view->pane()), nullptr);
  EXPECT_EQ(view->windowTitle(), "Settings \u2014 Keyboard");
}

// What the settings keep: every row of the settings database and the
// preferences file, as text.
std::string storedSettings(const Database& database, const std::filesystem::path& preferences) {
  dependency<SharedReferencesKey>()->flush();
  std::string text = database.read([](Connection& c) {
    std::string rows;
    for (const std::string& table :
         c.fetchAll<std::string>("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
      std::string columns;
      for (const std::string& column : c.fetchAll<std::string>("SELECT name FROM pragma_table_info(?)", table))
        columns += (columns.empty() ? "" : " || ',' || ") + std::string("quote(\"") + column + "\")";
      for (const std::string& row :
           c.fetchAll<std::string>("SELECT " + columns + " FROM \"" + table + "\" ORDER BY 1"))
        rows += table + ": " + row + "\n";
    }
    return rows;
  });
  std::ifstream file(preferences);
  return text + "preferences: " + std::string(std::istreambuf_iterator<char>(file), {});
}

// Whether the wheel can change `widget`'s value, and that value as text.
std::optional<std::string> wheelValue(QWidget* widget) {
  if (qobject_cast<QScrollBar*>(widget)) return std::nullopt;
  if (auto* box = qobject_cast<QComboBox*>(widget)) return box->currentText().toStdString();
  if (auto* spin = qobject_cast<QAbstractSpinBox*>(widget)) return spin->text().toStdString();
  if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) return std::to_string(slider->value());
  return std::nullopt;
}

// Six notches of the wheel each way over every control of each pane (the
// sources pane with a source listed), and of the pages the export and
// transfer panes open for a preset, none of them
// focused (as when the pane is scrolled): no control changes, nothing
// stored changes, no file chooser opens.
TEST_F(SettingsViewTest, TheWheelOverAnUnfocusedControlOfAnyPaneChangesNothing) {
  testing::TemporaryDirectory temporary;
  const auto preferencesFile = temporary.path() / "preferences.json";
  auto preferences = UserPreferences::file(preferencesFile);
  view.reset();
  store.reset();
  const Database database = withDependencies(&testing::settingsDependencies, [] { return dependency<DefaultDatabaseKey>(); });
  const auto prepare = [preferences](DependencyValues& values) {
    testing::settingsDependencies(values);
    values.set<UserPreferencesKey>(preferences);
    // What the panes ask as they show: the time, the caches' use, the
    // Lensfun data.
    values.set<DateGenerator>(DateGenerator::constant(Date(800'000'000)));
    CacheBudgetClient budgets = CacheBudgetClient::testValue();
    budgets.getMemoryUsage = [] { return MemoryCachesUsage{}; };
    budgets.getProcessFootprint = [] { return std::int64_t{0}; };
    budgets.getPeakProcessFootprint = [] { return std::int64_t{0}; };
    budgets.getProcessingUsage = [] { return ProcessingUsage{}; };
    budgets.getDiskUsage = [] { return DiskCacheUsage{.bytesUsed = 0, .fileCount = 0, .volumeCapacityBytes = std::int64_t{500} << 30}; };
    values.set<CacheBudgetClient>(budgets);
    LensCorrectionsClient lenses = LensCorrectionsClient::testValue();
    lenses.lensfunInstallation = [] { return LensfunInstallationResponse{.url = URL::fileURL("/nowhere/lensfun", true)}; };
    values.set<LensCorrectionsClient>(lenses);
  };
  withDependencies(prepare, [&] {
    database.write([](Connection& c) {
      insertReturning(c, ExportPreset::Draft{.name = "Wheel Web"});
      createTransferPreset(c, "Wheel Cards", TransferPathTemplate{"{original}"}, CopiedFilePolicy::verifyDestination,
                           ExistingFilePolicy::verifyBySize);
      insertFolderSource(c, RootURL::fromFileSystemPath("/Wheel/Photos"));
    });
  });
  store = withDependencies(prepare, [&] {
    return std::make_unique<Store<testing::RecordingSettings>>(SettingsFeature::State{}, recording, prepare);
  });
  view = std::make_unique<SettingsView>(store->view());
  // Low, so that the panes scroll under the wheel.
  view->resize(800, 360);
  view->show();
  int chosenFiles = 0;
  const auto queue =
      withDependencies(prepare, [] { return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>()); });
  const auto turn = [&] {
    withDependencies(prepare, [] {
      if (auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())) queue->run();
    });
    database.write([](Connection&) {});
    QCoreApplication::processEvents();
  };
  const auto wheelControls = [&] {
    std::vector<QWidget*> controls;
    for (QWidget* control : view->findChildren<QWidget*>())
      if (wheelValue(control) && control->isVisible() && control->isEnabled()) controls.push_back(control);
    return controls;
  };
  const auto mustHoldControls = [](const std::string& where) {
    return where == "New Projects" || where == "Performance" || where.ends_with("page");
  };
  // The pane shown with what it loads: its controls, or its list's rows.
  const auto paneIsReady = [&](const std::string& where) {
    QWidget* pane = view->pane();
    if (!pane || !pane->isVisible()) return false;
    if (mustHoldControls(where)) return !wheelControls().empty();
    if (auto* exports = dynamic_cast<ExportPresetListView*>(pane)) return !exports->rows().empty();
    if (auto* transfer = dynamic_cast<TransferPresetListView*>(pane)) return !transfer->rows().empty();
    if (auto* sources = dynamic_cast<ImportSourceListView*>(pane))
      return sources->list()->model() && sources->list()->model()->rowCount() > 0;
    return true;
  };
  // A few turns more for what follows (a write the wheel set off would land
  // in them); readiness itself is waited for above them.
  const auto settle = [&] {
    for (int round = 0; round < 5; ++round) turn();
    if (auto* performance = dynamic_cast<PerformanceSettingsView*>(view->pane()))
      performance->chooseProfileFile = [&](QWidget*) {
        ++chosenFiles;
        return QString();
      };
  };
  const auto wheelOverEveryControl = [&](const std::string& where) {
    EXPECT_TRUE(testing::turnUntil([&] { return paneIsReady(where); }, turn, queue)) << where << " did not load";
    settle();
    const std::string before = storedSettings(database, preferencesFile);
    int controls = 0;
    for (QWidget* control : wheelControls()) {
      const auto value = wheelValue(control);
      ++controls;
      ASSERT_FALSE(control->hasFocus()) << where;
      for (const int delta : {-120, 120})
        for (int notch = 0; notch < 6; ++notch) testing::wheelNotch(control, delta);
      EXPECT_FALSE(control->hasFocus()) << where << ": " << control->metaObject()->className();
      EXPECT_EQ(wheelValue(control), value) << where << ": " << control->metaObject()->className();
    }
    if (mustHoldControls(where)) {
      EXPECT_GT(controls, 0) << where << " holds no control the wheel could change";
    }
    settle();
    EXPECT_EQ(storedSettings(database, preferencesFile), before) << where;
  };
  for (int row = 0; row < view->sidebar()->count(); ++row) {
    const std::string section = view->sidebar()->item(row)->text().toStdString();
    QTest::mouseClick(view->sidebar()->viewport(), Qt::LeftButton, {}, rowRect(row).center());
    wheelOverEveryControl(section);
    if (auto* exports = dynamic_cast<ExportPresetListView*>(view->pane())) {
      ASSERT_FALSE(exports->rows().empty());
      QTest::mouseClick(exports->rows()[0], Qt::LeftButton);
      wheelOverEveryControl(section + ", a preset's page");
    } else if (auto* transfer = dynamic_cast<TransferPresetListView*>(view->pane())) {
      ASSERT_FALSE(transfer->rows().empty());
      QTest::mouseClick(transfer->rows()[0], Qt::LeftButton);
      wheelOverEveryControl(section + ", a preset's page");
    }
  }
  EXPECT_EQ(chosenFiles, 0);
  testing::grab(view.get(), "settings-after-the-wheel");
}

TEST_F(SettingsViewTest, ResizingNeverChangesTheSidebarWidth) {
  for (int width : {720, 1400, 900}) {
    view->resize(width, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->sidebar()->width(), SettingsView::sidebarWidth);
  }
}

}  // namespace
}  // namespace pelora
