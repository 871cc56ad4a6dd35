/*
 * Runs the project templates pane as a real, shown widget over a temporary SQLite database and
 * compares what the controls show, which actions the store reduced and what the row holds. A
 * control's change goes through the store into a database write, and the re-fetched value comes
 * back by way of the main queue's test scheduler, so the pane shows it only after `deliver()` or
 * `deliverUntil()`. The fixture sets up the database and an outer window, and `open()` then builds
 * the store and the pane. A test that wants the template row in place beforehand calls
 * `createDefault()` before `open()`.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <filesystem>
#include <future>
#include <mutex>

#include "Clocks/Scheduler.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "RootedPaths/RootedPaths.h"
#include "SettingsFeatureViews/Export/FileSettingsView.h"
#include "SettingsFeatureViews/ProjectTemplatesView.h"
#include "SettingsFeatureViews/SettingsStyles.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsModel/ProjectTemplates.h"
#include "SettingsTestDatabase.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TokenTemplateField/TokenTemplateEditor.h"
#include "TokenTemplateField/TokenTemplateField.h"
#include "TemplateTyping.h"
#include "TestSupport/Waiting.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using TemplatesF = ProjectTemplatesFeature;
using Pane = ProjectTemplatesView;

// Stands in for the feature in the store: it notes the case name of an action, such as
// ".filePathChanged", and then lets the real feature reduce it. Actions sent back by effects are
// reduced here too, so they land in the same log as the view's.
struct RecordingPane {
  using State = TemplatesF::State;
  using Action = TemplatesF::Action;
  // Shared, because `reduce` is const and because a copy of this reducer must append to the log
  // that the fixture reads.
  std::shared_ptr<std::vector<std::string>> actions = std::make_shared<std::vector<std::string>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    actions->push_back(describeCase(action));
    return TemplatesF{}.reduce(state, action);
  }
};

// The binding states the status stream follows: each subscription is held
// open, starts with `initial` when set, and notes when it ends.
struct HeldStates {
  // Guards the lists below, so that `subscribe` can run on another thread while a test polls
  // `count()`.
  std::mutex mutex;
  // Read at the moment of subscribing, so set it before the pane opens. Left empty, a subscription
  // stays open without reporting anything.
  std::optional<PathBindingState> initial;
  std::vector<PathBinding::ID> subscribed;
  // Grows in step with `subscribed` and `open` under one lock: index i means the same subscription
  // in all three.
  std::vector<std::shared_ptr<std::promise<void>>> ended;
  std::vector<AsyncStream<PathBindingState>::Continuation> open;

  AsyncStream<PathBindingState> subscribe(const PathBinding::ID& id) {
    std::lock_guard lock(mutex);
    subscribed.push_back(id);
    auto [stream, continuation] = AsyncStream<PathBindingState>::makeStream();
    // A promise can't be copied, so it is held by a shared pointer, which the termination handler
    // and the test's list both own.
    auto end = std::make_shared<std::promise<void>>();
    continuation.onTermination([end](AsyncStreamTermination) { end->set_value(); });
    if (initial) continuation.yield(*initial);
    ended.push_back(end);
    open.push_back(continuation);
    return stream;
  }
  std::size_t count() {
    std::lock_guard lock(mutex);
    return subscribed.size();
  }
};

class ProjectTemplatesViewTest : public ::testing::Test {
 protected:
  ProjectTemplatesViewTest() {
    testing::application();
    // The process id separates test processes running side by side, and the counter separates the
    // tests within one: "...-4242-0.sqlite", then "...-4242-1.sqlite".
    static int next = 0;
    file = std::filesystem::temp_directory_path() /
           ("project-templates-view-" + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".sqlite");
    std::filesystem::remove(file);
    DatabaseConfiguration configuration = settingsDatabaseConfiguration();
    // Re-fetches run within the write, or, while `heldFetches` is set, when
    // the test runs them (as the database's own threads do, some time
    // after the write).
    configuration.observationExecutor = [held = heldFetches](std::function<void()> job) {
      if (held->holding)
        held->jobs.push_back(std::move(job));
      else
        job();
    };
    database = Database::openPool(file.string(), configuration);
    settingsDatabaseMigrator().migrate(*database);
    window = std::make_unique<QWidget>();
    applySettingsStyle(window.get());
    window->resize(640, 620);
    // A child widget counts as visible only while its ancestors are shown, so the `isVisible()`
    // checks on the pane depend on this.
    window->show();
  }
  ~ProjectTemplatesViewTest() override {
    // The order matters. The pane is a child of the window, which would delete it a second time if
    // it went first; the store outlives the view built on it; and effects still winding down are
    // waited for before the database they may use is closed.
    view.reset();
    window.reset();
    store.reset();
    waitForCancelledEffects(std::chrono::seconds(5));
    database.reset();
    // Removes the database and the two files SQLite keeps beside it in write-ahead mode, once
    // nothing has them open.
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  }

  // The dependencies for the store and for the test's own lookups. The closure uses the fixture
  // and dereferences `database`, so it must run after the database is opened and not outlive the
  // fixture.
  std::function<void(DependencyValues&)> prepare() {
    return [this](DependencyValues& values) {
      testing::TestMachine{}.install(values);
      values.set<DefaultDatabaseKey>(*database);
      // Creates nothing on disk and reports no file as existing, so the made-up folders in these
      // tests need not be there.
      values.set<ProjectTemplateClient>(ProjectTemplateClient{.createDirectory = [](const URL&) {},
                                                              .fileExists = [](const URL&) { return false; }});
      values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{.handler = [](std::vector<URL>) {}});
      PathBindingsObserverClient paths;
      paths.pathBindingStates = [states = states](const PathBinding::ID& id) { return states->subscribe(id); };
      values.set<PathBindingsObserverClient>(paths);
    };
  }
  void createDefault() {
    // The dependencies are set inside the write's closure, so they are in force wherever the
    // database runs it.
    database->write([&](Connection& c) { withDependencies(prepare(), [&] { createDefaultProjectTemplateIfNeeded(c); }); });
  }
  // `deliverAll` false: shown before the query has delivered anything.
  void open(bool deliverAll = true) {
    store = withDependencies(prepare(), [&] {
      return std::make_unique<Store<RecordingPane>>(TemplatesF::State(), recording, prepare());
    });
    view = std::make_unique<Pane>(store->view(), window.get());
    view->resize(640, 620);
    // Delivered before showing, so the pane appears with its row already loaded, and again
    // afterwards for what showing it set off (it sends `.task`).
    if (deliverAll) deliver();
    view->show();
    if (deliverAll) deliver();
  }
  TestScheduler& mainQueue() {
    // Looked up afresh on each call, which works because every `prepare()` yields the same
    // scheduler. The cast result is dereferenced, so the main queue has to be a test scheduler.
    return *withDependencies(prepare(), [] { return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>()); });
  }
  // Hands what the queries and effects sent so far to the store.
  void deliver() {
    // The scheduler goes first, so that the Qt events handled next include those the view posted
    // in response to the new values.
    mainQueue().run();
    QCoreApplication::processEvents();
  }
  // Delivers until `done` holds, waiting for the effects to send.
  template <class Done>
  bool deliverUntil(Done done) {
    if (done()) return true;
    // Takes turns delivering and waiting, for effects that finish on other threads. The result
    // says whether `done` came true, so callers assert on it.
    return testing::turnUntil(done, [&] { deliver(); },
                              withDependencies(prepare(), [] {
                                return std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
                              }));
  }
  void sql(const std::string& statement) {
    // Goes around the feature, so the pane can learn of the change only by observing the database.
    // With fetches not held, the re-fetch runs within the write and one delivery is enough.
    database->write([&](Connection& c) { c.execute(statement); });
    deliver();
  }
  ProjectTemplate stored() {
    // Reads the database itself, not the store's state. A template row must exist, since `front()`
    // on an empty result is undefined.
    return database->read([](Connection& c) { return Select<ProjectTemplate>::all().fetchAll(c).front(); });
  }
  void choose(const std::string& path) {
    // Sends the outcome of a successful folder choice directly, without opening a dialog.
    store->send(TemplatesF::fileImporterResult{{std::vector<URL>{URL::fileURL(path, true)}}});
    deliver();
  }
  std::vector<std::string>& actions() { return *recording.actions; }
  std::ptrdiff_t sent(const std::string& name) { return std::count(actions().begin(), actions().end(), name); }
  Pane::NamingSection& naming() { return *view->naming(); }
  Pane::DisplaySection& display() { return *view->display(); }
  static QStringList titles(QComboBox* picker) {
    QStringList out;
    for (int i = 0; i < picker->count(); ++i) out << picker->itemText(i);
    return out;
  }
  static void pick(QComboBox* picker, const QString& title) {
    const int index = picker->findText(title);
    // A failed assertion here leaves only this helper; the calling test carries on without the
    // pick.
    ASSERT_GE(index, 0) << title.toStdString();
    picker->setCurrentIndex(index);
    // Qt emits `activated` for a user's choice but not for `setCurrentIndex`, so it is emitted by
    // hand to act as the user would.
    emit picker->activated(index);
  }

  struct HeldFetches {
    bool holding = false;
    std::vector<std::function<void()>> jobs;
    void run() {
      // The list is swapped out before the jobs run, so a job queued meanwhile goes into the fresh
      // list and waits for the next `run()` instead of disturbing this loop.
      for (auto jobs = std::exchange(this->jobs, {}); auto& job : jobs) job();
    }
  };
  std::shared_ptr<HeldFetches> heldFetches = std::make_shared<HeldFetches>();
  std::filesystem::path file;
  std::optional<Database> database;
  std::shared_ptr<HeldStates> states = std::make_shared<HeldStates>();
  RecordingPane recording;
  std::unique_ptr<Store<RecordingPane>> store;
  std::unique_ptr<QWidget> window;
  std::unique_ptr<Pane> view;
};

TEST_F(ProjectTemplatesViewTest, WithoutATemplateOnlyTheBusyIndicatorShowsAndAsksForTheDefaultOnce) {
  open(false);
  // Before the query has delivered: the indicator alone, the form disabled.
  EXPECT_TRUE(view->busyIndicator()->isVisible());
  EXPECT_FALSE(view->namingSection()->isVisible());
  EXPECT_FALSE(view->displaySection()->isVisible());
  EXPECT_FALSE(view->form()->isEnabled());
  // Sent by building and showing the pane, before any delivery. The second count below shows that
  // the row's arrival doesn't prompt another request.
  EXPECT_EQ(sent(".createDefaultTemplate"), 1);
  ASSERT_TRUE(deliverUntil([&] { return view->namingSection()->isVisible(); }));
  EXPECT_FALSE(view->busyIndicator()->isVisible());
  EXPECT_TRUE(view->form()->isEnabled());
  EXPECT_EQ(sent(".createDefaultTemplate"), 1);
  EXPECT_EQ(sent(".task"), 1);

  // The sections with the fallbacks of a template that stores none.
  EXPECT_EQ(view->namingSection()->header()->text(), "Name and Location");
  EXPECT_EQ(view->displaySection()->header()->text(), "Display");
  EXPECT_EQ(view->displayFooter()->text(), "Your preferred starting values. Each project maintains its own memory.");
  EXPECT_EQ(naming().chooseButton()->text(), QString::fromUtf8("Choose\u2026"));
  EXPECT_EQ(naming().namingField()->text(), "{date} {name}");
  // The default pattern "{date} {name}" filled in: the date must come from a fixed test clock for
  // this text to hold, and "Untitled" takes the place of the name.
  EXPECT_EQ(naming().namingField()->resolvedView()->sample(), "2025-06-14 Untitled");
  EXPECT_EQ(naming().namingField()->fieldStyle(), settingsTokenTemplateFieldStyle());
  EXPECT_TRUE(naming().askForNameSwitch()->isEnabled());
  EXPECT_FALSE(naming().askForNameSwitch()->isChecked());
  EXPECT_EQ(naming().askForNameSwitch()->accessibleName(), "Ask me for a name");
  EXPECT_EQ(titles(display().gridPicker()),
            (QStringList{"2 Across", "3 Across", "4 Across", "5 Across", "6 Across", "7 Across", "8 Across",
                         "9 Across", "10 Across", "11 Across", "12 Across"}));
  EXPECT_EQ(display().gridPicker()->currentText(), "4 Across");
  EXPECT_EQ(titles(display().canvasColorPicker()), (QStringList{"Black", "Dark Gray", "Middle Gray", "White"}));
  EXPECT_EQ(display().canvasColorPicker()->currentText(), "Dark Gray");
  EXPECT_EQ(titles(display().sortOrderPicker()), (QStringList{"Capture Time", "Date Added", "File Name", "Rating"}));
  EXPECT_EQ(display().sortOrderPicker()->currentText(), "Capture Time");
  EXPECT_FALSE(display().sortInvertSwitch()->isChecked());
  QStringList boxes;
  for (QCheckBox* box : display().filterBoxes()) {
    boxes << box->text();
    EXPECT_FALSE(box->isChecked());
  }
  EXPECT_EQ(boxes, (QStringList{"Date", "Camera", "Lens", "File Type", "Group"}));
  testing::grab(view.get(), "project-templates-view");
}

TEST_F(ProjectTemplatesViewTest, APatternWithoutTheNameDisablesThePromptAndDimsItsLabel) {
  createDefault();
  open();
  EXPECT_EQ(naming().askForNameLabelOpacity(), 1.0);
  sql(R"(UPDATE "projectTemplates" SET "relativePathTemplate" = '{date}')");
  EXPECT_EQ(naming().namingField()->text(), "{date}");
  EXPECT_FALSE(naming().askForNameSwitch()->isEnabled());
  // 0.4 has no exact binary form, hence the tolerant comparison; the full opacity of 1.0 can be
  // compared exactly.
  EXPECT_DOUBLE_EQ(naming().askForNameLabelOpacity(), 0.4);
  testing::grab(view.get(), "project-templates-view-no-name");
  sql(R"(UPDATE "projectTemplates" SET "relativePathTemplate" = '{name} {date}')");
  EXPECT_TRUE(naming().askForNameSwitch()->isEnabled());
  EXPECT_EQ(naming().askForNameLabelOpacity(), 1.0);
  // No stored pattern: the default one.
  sql(R"(UPDATE "projectTemplates" SET "relativePathTemplate" = NULL)");
  EXPECT_EQ(naming().namingField()->text(), "{date} {name}");
}

TEST_F(ProjectTemplatesViewTest, EachControlSendsItsChangeAndShowsWhatIsStored) {
  createDefault();
  open();
  // Drops what opening the pane sent, so that the whole log can be compared with the controls used
  // below.
  actions().clear();
  display().filterBoxes()[2]->click();  // Lens
  pick(display().gridPicker(), "7 Across");
  pick(display().canvasColorPicker(), "White");
  pick(display().sortOrderPicker(), "Rating");
  display().sortInvertSwitch()->click();
  naming().askForNameSwitch()->click();
  EXPECT_EQ(actions(), (std::vector<std::string>{".filterFieldToggled", ".gridColumnsChanged", ".canvasColorChanged",
                                                 ".sortOrderChanged", ".sortInvertChanged",
                                                 ".askForNameEveryTimeChanged"}));
  // Read before any delivery: each write is complete by the time the control's signal returns. The
  // delivery further down then checks that the returning values leave the controls as they were
  // set.
  const ProjectTemplate t = stored();
  EXPECT_EQ(t.defaultFilterFields, std::set<FilterField>{FilterField::lens});
  EXPECT_EQ(t.defaultGridColumns, 7);
  EXPECT_EQ(t.defaultCanvasColor, CanvasColor::white);
  EXPECT_EQ(t.defaultSortOrder, WorkingSetSort::rating);
  EXPECT_EQ(t.defaultSortInvert, true);
  EXPECT_TRUE(t.askForNameEveryTime);
  deliver();
  EXPECT_TRUE(display().filterBoxes()[2]->isChecked());
  EXPECT_EQ(display().gridPicker()->currentText(), "7 Across");
  EXPECT_EQ(display().canvasColorPicker()->currentText(), "White");
  EXPECT_EQ(display().sortOrderPicker()->currentText(), "Rating");
  EXPECT_TRUE(display().sortInvertSwitch()->isChecked());
  EXPECT_TRUE(naming().askForNameSwitch()->isChecked());

  // The pattern is sent whole at each edit.
  actions().clear();
  auto* editor = naming().namingField()->editor();
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, "!");
  EXPECT_EQ(actions(), (std::vector<std::string>{".filePathChanged"}));
  EXPECT_EQ(stored().relativePathTemplate, ProjectPathTemplate{"{date} {name}!"});

  // A refused write leaves the control on the stored value.
  database->write([](Connection& c) {
    // From here on SQLite itself aborts every update of the table, so the feature's writes fail
    // while reads still work.
    c.execute(R"(CREATE TRIGGER refused BEFORE UPDATE ON "projectTemplates" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
  });
  {
    // Covers just the two refused changes, the picker and the checkbox, and each must report one
    // issue.
    ExpectedIssues expected("SettingsFeature/ProjectTemplatesFeature");
    pick(display().gridPicker(), "9 Across");
    display().filterBoxes()[0]->click();
    EXPECT_EQ(expected.matched(), 2);
  }
  deliver();
  // The pick had already moved the control to "9 Across"; it has to return to the 7 that is still
  // stored.
  EXPECT_EQ(display().gridPicker()->currentText(), "7 Across");
  EXPECT_FALSE(display().filterBoxes()[0]->isChecked());
}

// The pattern typed key by key is kept as typed, with the stored values of
// earlier keys coming back between keys or not at all until the end.
TEST_F(ProjectTemplatesViewTest, APatternTypedKeyByKeyIsKeptAsTyped) {
  const std::string typed = "{name} {date} {name}";
  struct Case {
    const char* name;
    // "\r" is the Return key, which accepts the suggestion in the list: "{na\r" becomes "{name}",
    // so the three short pieces add up to the full `typed` text.
    std::string keys;
    // Deliver after every so many keys; 0 means not until the typing is done. With 2, values
    // arrive after the second key, the fourth and so on.
    int deliverEvery;
    bool lateFetches = false;
  };
  const Case cases[] = {
      {"typed out, nothing between keys", typed, 0},
      {"typed out, values back two keys late", typed, 2},
      {"typed out, values back three keys late", typed, 3},
      {"typed out, fetched one key late", typed, 0, true},
      {"from the list, fetched one key late", "{na\r {da\r {na\r", 0, true},
      {"from the list, values back two keys late", "{na\r {da\r {na\r", 2},
      {"from the list, nothing between keys", "{na\r {da\r {na\r", 0},
  };
  createDefault();
  open();
  auto* editor = naming().namingField()->editor();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::clearByKeys(editor);
    // Lets the emptied pattern make its round trip before typing starts, so that its late return
    // isn't mistaken for part of this case.
    deliver();
    ASSERT_EQ(editor->text(), "");
    bool listShown = false;
    heldFetches->holding = c.lateFetches;
    testing::typeKeys(
        editor, c.keys,
        [&](std::size_t i) {
          if (c.lateFetches) {
            // Deliver first, then fetch. After key 2 this hands over the value fetched after key
            // 1, and only then fetches key 2's, which stays queued until key 3. Swapping the two
            // calls would remove the delay being tested.
            deliver();
            heldFetches->run();
          }
          if (c.deliverEvery > 0 && (i + 1) % std::size_t(c.deliverEvery) == 0) deliver();
        },
        &listShown);
    // Holding ends before the held jobs run, so any fetch they lead to runs at once instead of
    // being queued again.
    heldFetches->holding = false;
    heldFetches->run();
    EXPECT_TRUE(listShown);
    EXPECT_EQ(editor->text().toStdString(), typed);
    deliver();
    // Checked a second time because the last stored values have only now come back, and they must
    // not overwrite or reorder the text.
    EXPECT_EQ(editor->text().toStdString(), typed);
    EXPECT_EQ(stored().relativePathTemplate, ProjectPathTemplate{typed});
  }
}

TEST_F(ProjectTemplatesViewTest, TheFolderShowsItsPathAndTheWarningThatApplies) {
  createDefault();
  open();
  // Bound here and not yet reported: no warning.
  EXPECT_FALSE(naming().warning()->isVisible());

  const QString home = QDir::homePath();
  // A folder under the home directory is shown with "~"; the next one lies outside it and is shown
  // in full.
  choose(home.toStdString() + "/Photo Projects");
  EXPECT_EQ(naming().folderPath()->text(), "~/Photo Projects");
  choose("/media/Archive/Projects");
  EXPECT_EQ(naming().folderPath()->text(), "/media/Archive/Projects");

  // Not bound on this machine: the registration's folder, and "missing".
  sql(R"(DELETE FROM "pathBindings")");
  ASSERT_TRUE(deliverUntil([&] { return naming().warning()->isVisible(); }));
  EXPECT_EQ(naming().folderPath()->text(), "/media/Archive/Projects");
  EXPECT_EQ(naming().warningText()->text(),
            "A projects folder isn't set up on this machine. Please choose a different location in Settings.");
  testing::grab(view.get(), "project-templates-view-missing");

  // A failed choice wins over the folder's status.
  store->send(TemplatesF::pathBindingStatus{PathBindingStatus::Offline{"Card"}});
  deliver();
  EXPECT_EQ(naming().warningText()->text(),
            "\"Card\" isn't connected. Reconnect it, or choose a different location in Settings.");
  database->write([](Connection& c) {
    // Makes registering a new folder fail, so the choice below ends in an error and the folder
    // shown stays the earlier one.
    c.execute(R"(CREATE TRIGGER refused BEFORE INSERT ON "pathRegistrations" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
  });
  choose("/media/Other");
  EXPECT_EQ(naming().warningText()->text(), "Could not access folder");
  EXPECT_EQ(naming().folderPath()->text(), "/media/Archive/Projects");
}

TEST_F(ProjectTemplatesViewTest, RevealInFileManagerInTheLocationMenuSendsOnlyItsAction) {
  createDefault();
  open();
  actions().clear();
  const QList<QAction*> items = naming().locationMenu()->actions();
  ASSERT_EQ(items.size(), 1);
  EXPECT_EQ(items[0]->text(), "Show in File Manager");
  items[0]->trigger();
  // Comparing the whole log, not just looking for the action, shows that the menu item sends
  // nothing else.
  EXPECT_EQ(actions(), (std::vector<std::string>{".revealInFileManagerButtonTapped"}));
}

TEST_F(ProjectTemplatesViewTest, TheChooserOpensAtTheProjectsFolderAndReportsItsOutcome) {
  createDefault();
  const auto folder = std::filesystem::temp_directory_path() / ("projects-" + std::to_string(::getpid()));
  // A real directory, because the file dialog is expected to open in it.
  std::filesystem::create_directories(folder);
  open();
  choose(folder.string());
  actions().clear();
  naming().chooseButton()->click();
  EXPECT_EQ(actions(), (std::vector<std::string>{".locationButtonTapped"}));
  QFileDialog* dialog = view->folderDialog();
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
  EXPECT_EQ(dialog->labelText(QFileDialog::Accept), "Choose");
  EXPECT_EQ(dialog->windowTitle(), "Choose Projects Folder");
  EXPECT_EQ(std::filesystem::path(dialog->directory().absolutePath().toStdString()), folder);
  dialog->reject();
  QCoreApplication::processEvents();
  // Closing the dialog first clears the presented flag through a binding, and only then is the
  // outcome reported. Accepting follows the same order below.
  EXPECT_EQ(actions(), (std::vector<std::string>{".locationButtonTapped", ".binding", ".fileImporterCancelled"}));
  EXPECT_FALSE(store->state().isDirectoryPickerPresented);

  const auto chosen = folder / "Chosen";
  std::filesystem::create_directories(chosen);
  actions().clear();
  naming().chooseButton()->click();
  // Asked for again, since the second click presents the chooser anew and the earlier pointer may
  // no longer be valid.
  dialog = view->folderDialog();
  ASSERT_NE(dialog, nullptr);
  dialog->setDirectory(QString::fromStdString(chosen.string()));
  // `accept()` is protected in QFileDialog but public in QDialog. The call is virtual, so the file
  // dialog's own version still runs.
  static_cast<QDialog*>(dialog)->accept();
  QCoreApplication::processEvents();
  EXPECT_EQ(actions(), (std::vector<std::string>{".locationButtonTapped", ".binding", ".fileImporterResult"}));
  deliver();
  // The expected text goes through the same path formatting, so the test holds whether or not the
  // temporary directory lies under the home folder.
  EXPECT_EQ(naming().folderPath()->text(), FileSettingsView::displayedPath(RootURL::fromFileSystemPath(chosen.string())));
  std::filesystem::remove_all(folder);
}

TEST_F(ProjectTemplatesViewTest, TheFolderIsFollowedWhileThePaneIsShown) {
  // Set before `open()`, since the pane's subscription picks it up as it starts.
  states->initial = PathBindingState{PathBindingState::Offline{"Card"}};
  createDefault();
  open();
  ASSERT_TRUE(deliverUntil([&] { return naming().warning()->isVisible(); }));
  EXPECT_EQ(naming().warningText()->text(),
            "\"Card\" isn't connected. Reconnect it, or choose a different location in Settings.");
  testing::grab(view.get(), "project-templates-view-offline");
  ASSERT_EQ(states->count(), 1u);

  // Leaving the pane ends the folder's subscription; coming back starts one.
  view->hide();
  EXPECT_EQ(sent(".onDisappear"), 1);
  // The subscription is cancelled asynchronously, hence the wait. A promise gives out its future
  // only once, so this can't be asked again for the same entry.
  EXPECT_EQ(states->ended[0]->get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
  view->show();
  ASSERT_TRUE(deliverUntil([&] { return states->count() == 2; }));
  // Coming back follows the same folder under a new subscription; the first one isn't revived.
  EXPECT_EQ(states->subscribed[1], states->subscribed[0]);
  EXPECT_EQ(sent(".task"), 2);
}

}  // namespace
}  // namespace pelora
