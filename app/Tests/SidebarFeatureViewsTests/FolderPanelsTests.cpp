/*
 * Opens the locate and watch panels as real Qt file dialogs and checks the actions they send to
 * the store. The fixture joins a store, a window with both modifiers and a temporary folder. A
 * button action sent to the store brings up a panel, which the test finds under the window and
 * then accepts or cancels. A recording reducer notes the actions on their way, and closed dialogs
 * have to be flushed before the next one is looked up.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLineEdit>
#include <filesystem>
#include <memory>
#include <vector>

#include "DialogHelpers/FileOpenPanel.h"
#include "ProjectModel/FolderRelocation.h"
#include "SidebarFeatureViews/FolderPanels.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using FoldersF = FoldersFeature;

QApplication& panelsApplication() {
  // Qt allows one application object per process, so one that already exists is reused.
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  // Has to happen before the application is constructed, which is when Qt picks its platform. A
  // value that is already set is respected.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // QApplication keeps a reference to argc and uses argv for as long as it lives, so these must
  // outlive this call.
  static int argc = 1;
  static char name[] = "SidebarFeatureViewsTests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// The Folders section's reducer for everything but the two panel answers,
// which are only noted: what the panels send is what is checked.
struct Recording {
  using State = FoldersF::State;
  using Action = FoldersF::Action;
  // Shared, so that copies of this reducer write to the one list the fixture reads, and so that
  // the const reduce can add to it.
  std::shared_ptr<std::vector<Action>> sent = std::make_shared<std::vector<Action>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    // Noted before reducing, so the list holds the actions in the order they arrive.
    sent->push_back(action);
    // Only the two answers stop here. Cancelling the locate panel still reaches the real reducer,
    // which a test below relies on.
    if (std::holds_alternative<FoldersF::locatePickerResponse>(action) ||
        std::holds_alternative<FoldersF::watchPickerResponse>(action))
      return Effect<Action>::none();
    return FoldersF{}.reduce(state, action);
  }
};

FoldersF::State initialState() {
  FoldersF::State state;
  state.lastDirectory =
      Shared<std::optional<Data>>(SharedKey::preference(lastRootDirectoryKey(FoldersF::locatePanelIdentifier)), std::nullopt);
  return state;
}

struct Fixture {
  Fixture()
      : store(initialState(), recording,
              [](DependencyValues& values) { values.set<IsFileReadableKey>(IsFileReadableKey::liveValue()); }) {
    window.resize(500, 400);
    new LocateFolderModifier(store.view(), &window);
    new WatchFolderModifier(store.view(), &window);
    window.show();
    // Made before a test opens a panel, so there is an existing folder to pick.
    std::filesystem::create_directory(folder.path() / "Trip");
  }
  // Handles pending events first, then returns null if no panel is under the window. Tests use
  // that null to see that a panel is gone.
  QFileDialog* panel() {
    QCoreApplication::processEvents();
    return window.findChild<QFileDialog*>("fileOpenPanel");
  }
  // The user picks `name` in the panel's folder.
  void choose(QFileDialog* dialog, const char* name) {
    // This child name belongs to the dialog Qt draws itself; a native dialog has no such field to
    // fill in.
    dialog->findChild<QLineEdit*>("fileNameEdit")->setText(name);
    // accept() is protected in QFileDialog, so it is called by name through the meta-object.
    QMetaObject::invokeMethod(dialog, "accept");
    settle();
  }
  void cancel(QFileDialog* dialog) {
    dialog->reject();
    settle();
  }
  // Objects passed to deleteLater wait for an event loop, and no loop runs here. Without this
  // flush a closed panel could still be found by name.
  void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }
  // Empties the list as it returns it, so the next check sees only later actions.
  std::vector<FoldersF::Action> take() { return std::exchange(*recording.sent, {}); }
  RootURL at(const std::string& name) const { return RootURL::fromFileSystemPath((folder.path() / name).string()); }

  // Members are built in this order and destroyed in reverse. The application must exist before
  // the window, recording before the store that is built from it, and the window goes first, while
  // the store it shows is still there.
  QApplication& app = panelsApplication();
  testing::TemporaryDirectory folder;
  Recording recording;
  Store<Recording> store;
  QWidget window;
};

TEST(FolderPanels, TheLocatePanelOpensAtTheNearestFolderLeftAndAnswersTheChoice) {
  Fixture f;
  // Remembered from an earlier use, and forgotten when locating begins.
  lastRootDirectory(FoldersF::locatePanelIdentifier).set(Data(std::string_view("/tmp")));
  // Neither Gone nor Day 1 exists, so the panel should climb to the temporary folder, and not open
  // at the remembered /tmp.
  const RootURL gone = f.at("Gone/Day 1");
  f.store.send(FoldersF::locateButtonTapped{gone});
  QFileDialog* panel = f.panel();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->windowTitle(), "Choose where this folder is now");
  EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Update Location");
  EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
  EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
  EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(panel->directory().absolutePath().toStdString(), f.folder.path().string());
  // Saves a picture of the panel only when this variable is set; the checks do not depend on it.
  if (const char* out = std::getenv("PELORA_GRAB_DIR")) panel->grab().save(QString(out) + "/locate-panel.png");

  f.choose(panel, "Trip");
  // The panel is reported as dismissed before its answer arrives, and this order is part of what
  // is checked.
  EXPECT_EQ(f.take(), (std::vector<FoldersF::Action>{
                          FoldersF::locateButtonTapped{gone}, FoldersF::locatePickerIsPresented{false},
                          FoldersF::locatePickerResponse{FoldersF::PickedURLs{{f.at("Trip").url()}}}}));
  // The panel remembers where it was for its next use.
  const auto remembered = lastRootDirectory(FoldersF::locatePanelIdentifier).get();
  ASSERT_TRUE(remembered);
  // What is remembered is the folder the panel was showing, not Trip, which was picked in it.
  EXPECT_EQ(std::string(remembered->view()), f.folder.path().string());
  EXPECT_FALSE(f.store.state().isLocatePickerPresented);
}

TEST(FolderPanels, CancellingTheLocatePanelSendsTheCancellation) {
  Fixture f;
  f.store.send(FoldersF::locateButtonTapped{f.at("Trip")});
  QFileDialog* panel = f.panel();
  ASSERT_TRUE(panel);
  // Trip exists, so the panel opens in that very folder instead of a parent.
  EXPECT_EQ(panel->directory().absolutePath().toStdString(), (f.folder.path() / "Trip").string());
  f.cancel(panel);
  EXPECT_EQ(f.take(), (std::vector<FoldersF::Action>{FoldersF::locateButtonTapped{f.at("Trip")}, FoldersF::locatePickerIsPresented{false},
                                              FoldersF::locatePickerCancelled{}}));
  // The cancellation went through the real reducer, which cleared the folder being located.
  EXPECT_EQ(f.store.state().locating, std::nullopt);
  EXPECT_FALSE(f.panel());
}

TEST(FolderPanels, TheWatchPanelAnswersOnlyAChoice) {
  Fixture f;
  f.store.send(FoldersF::addWatchedFolderButtonTapped{});
  QFileDialog* panel = f.panel();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->windowTitle(), "Choose a folder to add images from as they arrive");
  EXPECT_EQ(panel->labelText(QFileDialog::Accept), "Watch Folder");
  EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
  f.cancel(panel);
  // Cancelling here sends the dismissal alone, whereas the locate panel adds a cancelled action.
  EXPECT_EQ(f.take(), (std::vector<FoldersF::Action>{FoldersF::addWatchedFolderButtonTapped{}, FoldersF::watchPickerIsPresented{false}}));

  f.store.send(FoldersF::addWatchedFolderButtonTapped{});
  panel = f.panel();
  ASSERT_TRUE(panel);
  // The name typed by choose() is resolved against the panel's folder, so it is pointed at the one
  // that contains Trip.
  panel->setDirectory(QString::fromStdString(f.folder.path().string()));
  f.choose(panel, "Trip");
  EXPECT_EQ(f.take(), (std::vector<FoldersF::Action>{FoldersF::addWatchedFolderButtonTapped{}, FoldersF::watchPickerIsPresented{false},
                                              FoldersF::watchPickerResponse{FoldersF::PickedURLs{{f.at("Trip").url()}}}}));
  EXPECT_FALSE(f.store.state().isWatchPickerPresented);
  // Its folder is remembered under its own identifier, not the locate panel's.
  EXPECT_TRUE(lastRootDirectory(FoldersF::watchPanelIdentifier).get());
}

}  // namespace
}  // namespace pelora
