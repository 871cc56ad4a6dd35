#include <gtest/gtest.h>

#include <QListWidget>
#include <QTest>

#include "SettingsFeatureViews/ImportSourceListView.h"
#include "SettingsFeatureViews/KeyboardSettingsView.h"
#include "SettingsFeatureViews/ProjectTemplatesView.h"
#include "Concurrency/TaskPool.h"
#include "Database/Connection.h"
#include "SettingsFeatureViews/SettingsView.h"
#include "SettingsStoreTesting.h"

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

TEST_F(SettingsViewTest, ResizingNeverChangesTheSidebarWidth) {
  for (int width : {720, 1400, 900}) {
    view->resize(width, 500);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->sidebar()->width(), SettingsView::sidebarWidth);
  }
}

}  // namespace
}  // namespace pelora
