/*
 * Drives the file-open panel as a user would and checks what the feature behind it is told. The
 * Fixture binds a panel to a Store: sending setPresented opens it, closing it sends setPresented
 * back, and a choice follows as picked. The reducer writes these into one list of strings, so a
 * single comparison covers both content and order. The folder last used is remembered per request
 * identifier outside the Fixture, so tests that depend on it set it first.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QAbstractItemView>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <set>
#include <fstream>

#include "DialogHelpers/FileOpenPanel.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

QApplication& application() {
  static int argc = 1;
  static char name[] = "DialogHelpersTests";
  static char* argv[] = {name, nullptr};
  // The platform plugin is chosen when the QApplication is constructed, so the variable must be
  // set before that. A value from outside is kept, which allows a run on a real display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt allows one application object per process, so one that already exists is reused.
  static QApplication* app = QApplication::instance() ? static_cast<QApplication*>(QApplication::instance())
                                                      : new QApplication(argc, argv);
  return *app;
}

// A feature that asks for files and notes every action it gets.
struct Picking {
  struct State {
    bool isPresented = false;
    std::vector<std::string> received;
    bool operator==(const State&) const = default;
  };
  struct setPresented {
    bool value = false;
    static constexpr std::string_view caseName = "setPresented";
    bool operator==(const setPresented&) const = default;
  };
  struct picked {
    std::vector<URL> urls;
    static constexpr std::string_view caseName = "picked";
    bool operator==(const picked&) const = default;
  };
  using Action = std::variant<setPresented, picked>;
  // Logs "shown" or "closed" for a presentation change and one entry per file for a choice.
  // Opening the panel and picking Warm.cube gives shown, closed, Warm.cube.
  Effect<Action> reduce(State& state, const Action& action) const {
    if (const auto* p = std::get_if<setPresented>(&action)) {
      state.isPresented = p->value;
      state.received.push_back(p->value ? "shown" : "closed");
    } else {
      for (const URL& url : std::get<picked>(action).urls) state.received.push_back(url.lastPathComponent());
    }
    return Effect<Action>::none();
  }
};

// A request for files of the given extensions, or for folders.
FileOpenPanelRequest request(std::string identifier, std::vector<std::string> extensions = {},
                             bool folders = false, std::optional<URL> directory = std::nullopt) {
  FileOpenPanelRequest request;
  request.identifier = std::move(identifier);
  request.allowedExtensions = std::move(extensions);
  request.choosesDirectories = folders;
  request.directory = std::move(directory);
  return request;
}

// Members are built in the order they are declared: the application comes first because a QWidget
// needs one, and the window last, so that it and its panel are destroyed while the store and the
// folder still exist.
struct Fixture {
  explicit Fixture(FileOpenPanelRequest request) {
    window.resize(400, 300);
    fileOpenPanel(
        &window, store.view(), [](const Picking::State& s) { return s.isPresented; },
        [](bool shown) { return Picking::Action{Picking::setPresented{shown}}; }, std::move(request),
        [](std::vector<URL> urls) { return Picking::Action{Picking::picked{std::move(urls)}}; });
    window.show();
  }
  // Sends the action that presents the panel and lets Qt handle the events it causes, then finds
  // the panel by its object name among the window's children. Returns null if none was opened, so
  // callers check the result before using it.
  QFileDialog* show() {
    store.send(Picking::setPresented{true});
    QCoreApplication::processEvents();
    return window.findChild<QFileDialog*>("fileOpenPanel");
  }
  // The closing of the last panel is handed over, and its deletion done.
  std::vector<std::string> received() {
    // Deferred deletions normally wait for a running event loop, which these tests lack, so they
    // are asked for explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return store.state().received;
  }
  std::string file(const char* name) {
    // The temporary stream closes at the end of the statement, so the file is on disk before its
    // path is returned.
    std::ofstream(folder.path() / name) << "x";
    return (folder.path() / name).string();
  }

  QApplication& app = application();
  testing::TemporaryDirectory folder;
  Store<Picking> store{Picking::State{}};
  QWidget window;
};

TEST(FileOpenPanelTests, ChoosingAFileClosesThePanelThenAnswersItAndRemembersItsFolder) {
  // The remembered folder is kept under the identifier, and other tests use the same one, so it is
  // cleared to make the check for the home folder hold.
  lastRootDirectory("test:files").set(std::nullopt);
  Fixture f(request("test:files", {"cube"}));
  const std::string path = f.file("Warm.cube");
  QFileDialog* panel = f.show();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->parentWidget(), &f.window);
  EXPECT_EQ(panel->windowModality(), Qt::WindowModal);
  EXPECT_TRUE(panel->testOption(QFileDialog::DontUseNativeDialog));
  EXPECT_EQ(panel->fileMode(), QFileDialog::ExistingFile);
  EXPECT_EQ(panel->nameFilters(), QStringList{"*.cube"});
  // Nothing remembered yet: home.
  EXPECT_EQ(panel->directory().absolutePath(), QDir::homePath());

  // The user goes to the file's folder and picks it.
  panel->setDirectory(QString::fromStdString(f.folder.path().string()));
  panel->findChild<QLineEdit*>("fileNameEdit")->setText(QFileInfo(QString::fromStdString(path)).fileName());
  // QFileDialog::accept is protected, so it is called by name through the meta object, as the
  // dialog's button would reach it.
  QMetaObject::invokeMethod(panel, "accept");
  // The closing must come before the answer, so that the feature no longer counts the panel as
  // presented when it handles the files.
  EXPECT_EQ(f.received(), (std::vector<std::string>{"shown", "closed", "Warm.cube"}));
  EXPECT_EQ(lastRootDirectoryKey("test:files"), "test:files - NSOSPLastRootDirectory");
  const auto remembered = lastRootDirectory("test:files").get();
  ASSERT_TRUE(remembered);
  EXPECT_EQ(std::string(remembered->view()), f.folder.path().string());

  // The next panel opens there; one asked to open elsewhere does so.
  panel = f.show();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->directory().absolutePath().toStdString(), f.folder.path().string());
  panel->reject();
  // Uses the same identifier, which has a remembered folder by now, to show that a directory given
  // in the request goes first.
  Fixture elsewhere(request("test:files", {}, false, URL::fileURL("/tmp", true)));
  panel = elsewhere.show();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->directory().absolutePath(), "/tmp");
  panel->reject();
}

TEST(FileOpenPanelTests, CancelOrAFileOfAnotherKindAnswersOnlyTheClosing) {
  Fixture f(request("test:files", {"cube"}));
  QFileDialog* panel = f.show();
  ASSERT_TRUE(panel);
  panel->reject();
  // Typed past the filter: not offered, so nothing is chosen.
  panel = f.show();
  ASSERT_TRUE(panel);
  panel->setDirectory(QString::fromStdString(f.folder.path().string()));
  f.file("notes.txt");
  auto* name = panel->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_TRUE(name);
  name->setText("notes.txt");
  QMetaObject::invokeMethod(panel, "accept");
  // Two rounds of shown and closed with no file name between them: the refused file ends its panel
  // in the same way as a cancel.
  EXPECT_EQ(f.received(), (std::vector<std::string>{"shown", "closed", "shown", "closed"}));
}

// A panel that offers other files too lists them under a second filter and
// hands on the file of another kind, so that its caller can say why it is
// not taken.
TEST(FileOpenPanelTests, APanelOfferingOtherFilesHandsOnAFileOfAnotherKind) {
  auto asked = request("test:looks", {"peloralook"});
  asked.offersOtherFiles = true;
  Fixture f(std::move(asked));
  QFileDialog* panel = f.show();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->nameFilters(), (QStringList{"*.peloralook", "All Files (*)"}));
  panel->setDirectory(QString::fromStdString(f.folder.path().string()));
  f.file("Film.cube");
  // The second filter has to be selected, as the first would still leave the .cube file out.
  panel->selectNameFilter(QStringLiteral("All Files (*)"));
  panel->findChild<QLineEdit*>("fileNameEdit")->setText("Film.cube");
  QMetaObject::invokeMethod(panel, "accept");
  EXPECT_EQ(f.received(), (std::vector<std::string>{"shown", "closed", "Film.cube"}));
}

TEST(FileOpenPanelTests, AFolderRememberedThatIsGoneOpensAtHome) {
  // A remembered path is not proof that the folder still exists; the panel must fall back to home
  // instead of opening at a missing place.
  lastRootDirectory("test:gone").set(Data(std::string_view("/nonexistent/folder")));
  Fixture f(request("test:gone", {}, true));
  QFileDialog* panel = f.show();
  ASSERT_TRUE(panel);
  EXPECT_EQ(panel->fileMode(), QFileDialog::Directory);
  EXPECT_EQ(panel->directory().absolutePath(), QDir::homePath());
  EXPECT_EQ(panel->windowTitle(), "Choose Folder") << "a folder panel without a message of its own";
  panel->reject();
}

// Every file of a large folder can be chosen at once: the answer is the
// selection itself, not the names the panel's name field can hold (some two
// thousand of a camera's, its text being bounded).
TEST(FileOpenPanelTests, AllFilesOfALargeFolderChosenAtOnceAreAnswered) {
  auto asked = request("test:many");
  asked.choosesFilesAndDirectories = true;
  asked.allowsMultipleSelection = true;
  Fixture f(std::move(asked));
  constexpr int kCount = 3000;
  char name[32];
  for (int i = 1; i <= kCount; ++i) {
    std::snprintf(name, sizeof name, "IMG_%05d.JPG", i);
    std::ofstream(f.folder.path() / name);
  }
  QFileDialog* panel = f.show();
  ASSERT_TRUE(panel);
  panel->setDirectory(QString::fromStdString(f.folder.path().string()));
  auto* files = panel->findChild<QAbstractItemView*>("treeView");
  ASSERT_TRUE(files);
  const auto listed = [&] { return files->model()->rowCount(files->rootIndex()); };
  // The dialog's file model fills in the background, so the row count is polled, for at least 30
  // seconds (3000 waits of 10 ms) before giving up.
  for (int i = 0; i < 3000 && listed() < kCount; ++i) QTest::qWait(10);
  ASSERT_EQ(listed(), kCount);
  panel->activateWindow();
  // Keyboard focus needs an active window; without it the select-all and Return keys below might
  // not reach the list.
  ASSERT_TRUE(QTest::qWaitForWindowActive(panel));
  // The photographer clicks the first file and selects them all.
  QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, files->visualRect(files->model()->index(0, 0, files->rootIndex())).center());
  ASSERT_EQ(QApplication::focusWidget(), files);
  QTest::keyClick(files, Qt::Key_A, Qt::ControlModifier);
  auto* nameField = panel->findChild<QLineEdit*>("fileNameEdit");
  ASSERT_TRUE(nameField);
  // Each name in the field is enclosed in two quotation marks, so half their number is the number
  // of names. Fewer than 3000 here proves that the answer cannot have come from this text.
  EXPECT_LT(nameField->text().count(QLatin1Char('"')) / 2, kCount) << "the name field holds only some of the names";
  QTest::keyClick(files, Qt::Key_Return);
  auto received = f.received();
  // 3000 files plus the entries for opening and closing make 3002.
  ASSERT_EQ(received.size(), std::size_t(kCount + 2));
  EXPECT_EQ(std::vector<std::string>(received.begin(), received.begin() + 2), (std::vector<std::string>{"shown", "closed"}));
  // A set, because the order of the files is not promised. Its size also shows that no file is
  // answered twice in place of another.
  const std::set<std::string> chosen(received.begin() + 2, received.end());
  EXPECT_EQ(chosen.size(), std::size_t(kCount));
  EXPECT_TRUE(chosen.contains("IMG_00001.JPG"));
  EXPECT_TRUE(chosen.contains("IMG_03000.JPG"));
}

TEST(FileOpenPanelTests, WithdrawingThePresentationClosesThePanelWithoutAnAnswer) {
  Fixture f(request("test:files"));
  // A QPointer turns null when its object is deleted, which lets the last check see that the panel
  // is gone and not just hidden.
  QPointer<QFileDialog> panel = f.show();
  ASSERT_TRUE(panel);
  f.store.send(Picking::setPresented{false});
  // The one "closed" is the action sent by the test; the panel must not report its closing a
  // second time. Calling received also completes the deletion checked next.
  EXPECT_EQ(f.received(), (std::vector<std::string>{"shown", "closed"}));
  EXPECT_FALSE(panel);
}

}  // namespace
}  // namespace pelora
