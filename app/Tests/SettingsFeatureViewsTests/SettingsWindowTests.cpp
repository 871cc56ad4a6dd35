/*
 * Drives the settings window controller against a recording store and checks its geometry, the
 * frame it saves and the visibility actions it sends. The fixture prepares the application, a
 * temporary folder and the store before each test, and each test then builds its own window. All
 * frame stores made by the fixture point at the same path in that folder, so a frame written
 * through one can be read back through another.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include "SettingsFeatureViews/SettingsView.h"
#include "SettingsFeatureViews/SettingsWindowController.h"
#include "SettingsStoreTesting.h"

namespace pelora {
namespace {

class SettingsWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::application();
    ASSERT_TRUE(folder.isValid());
    store = testing::settingsStore(recording);
  }
  WindowFrameStore frames() const { return WindowFrameStore(folder.filePath("frames").toStdString()); }
  int visibilityMessages() const {
    // Counts over the whole recording, so a test compares running totals or the difference from an
    // earlier count.
    return int(std::count(recording.actions->begin(), recording.actions->end(), ".windowVisibilityChanged"));
  }

  QTemporaryDir folder;
  testing::RecordingSettings recording;
  std::unique_ptr<Store<testing::RecordingSettings>> store;
};

TEST_F(SettingsWindowTest, AFirstShowIsCentredWithTheWholeContentArea) {
  SettingsWindowController window(store->view(), frames());
  window.showWindow();
  EXPECT_GE(window.settingsView()->width(), 700);
  EXPECT_GE(window.settingsView()->height(), 450);
  EXPECT_EQ(window.objectName(), "Settings");
  const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
  // QRect::center() works in whole pixels, so a window and a screen whose sizes differ in parity
  // can be centred and still be one pixel apart.
  EXPECT_LE(std::abs(window.geometry().center().x() - area.center().x()), 1);
  EXPECT_LE(std::abs(window.geometry().center().y() - area.center().y()), 1);
  testing::grab(&window, "settings-window");
}

TEST_F(SettingsWindowTest, ASavedFrameIsRestored) {
  ASSERT_TRUE(frames().save("Settings", WindowFrame{40, 60, 900, 600}));
  SettingsWindowController window(store->view(), frames());
  window.showWindow();
  EXPECT_EQ(window.geometry(), QRect(40, 60, 900, 600));
  window.setGeometry(70, 80, 900, 600);
  // The window is still open here, so the move alone must have stored the frame: x has gone from
  // 40 to 70 without a close.
  EXPECT_EQ(frames().frame("Settings")->x, 70);
}

TEST_F(SettingsWindowTest, EveryShowSendsVisibleAndACloseSendsHiddenOnce) {
  SettingsWindowController window(store->view(), frames());
  window.showWindow();
  window.showWindow();
  // Showing a window that is already visible sends again, so two shows give 2 and the close below
  // makes it 3.
  EXPECT_EQ(visibilityMessages(), 2);
  EXPECT_TRUE(store->state().performance.isWindowVisible);
  window.close();
  EXPECT_EQ(visibilityMessages(), 3);
  EXPECT_FALSE(store->state().performance.isWindowVisible);
  EXPECT_FALSE(window.isVisible());

  // Minimising and restoring tell nothing.
  window.showWindow();
  const int before = visibilityMessages();
  window.showMinimized();
  QCoreApplication::processEvents();
  window.showNormal();
  QCoreApplication::processEvents();
  EXPECT_EQ(visibilityMessages(), before);
}

TEST_F(SettingsWindowTest, AWindowWithItsOwnStoreOpensOnNewProjects) {
  // This constructor is given no store view, so the window has to be built while the test
  // dependencies are in force.
  auto window = withDependencies(&testing::settingsDependencies,
                                 [&] { return std::make_unique<SettingsWindowController>(frames()); });
  window->showWindow();
  EXPECT_EQ(window->settingsView()->sidebar()->currentRow(), 0);
}

}  // namespace
}  // namespace pelora
