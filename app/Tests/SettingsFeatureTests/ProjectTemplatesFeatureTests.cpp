/*
 * Runs the project templates pane against a real SQLite file per test, with the file system, the
 * file manager and, where needed, the binding states replaced by closures. The fixture migrates
 * the database, prepare() supplies the dependencies, and open() builds the state and store over
 * them. Edits go to the database when sent, but the state sees them only after deliver() has run
 * the main queue and taken in the resulting actions. Tests therefore read stored() for what was
 * written and call deliver() before looking at the state. SQL triggers provoke the failing writes.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "Clocks/Scheduler.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStoreTesting/TestStore.h"
#include "RootedPaths/RootedPaths.h"
#include "SettingsFeature/ProjectTemplatesFeature.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsModel/ProjectTemplates.h"
#include "SettingsTestDatabase.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {
namespace {

using TemplatesF = ProjectTemplatesFeature;

// The table name is joined into the SQL text because a name cannot be a bound parameter; callers
// pass literals. count(*) yields a row even for an empty table, so the result can be dereferenced.
std::int64_t countTemplateRows(Database& database, const std::string& table) {
  return *database.read([&](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM " + table); });
}

// Owns the database file, the store and the recorded reveal for one test. Anything a test wants to
// replace, such as states, must be set before open(), as the store is built there.
class ProjectTemplatesFeatureTest : public ::testing::Test {
 protected:
  ProjectTemplatesFeatureTest() {
    // The process id separates test processes running side by side, and the counter separates the
    // tests within one process.
    static int next = 0;
    file = std::filesystem::temp_directory_path() /
           ("project-templates-" + std::to_string(::getpid()) + "-" + std::to_string(next++) + ".sqlite");
    // A file left by an earlier process that had the same id would otherwise bring its rows into
    // this test.
    std::filesystem::remove(file);
    DatabaseConfiguration configuration = settingsDatabaseConfiguration();
    // Observation jobs run at once on the calling thread instead of a background one, which leaves
    // the main queue as the step the tests have to drive.
    configuration.observationExecutor = [](std::function<void()> job) { job(); };
    database = Database::openPool(file.string(), configuration);
    settingsDatabaseMigrator().migrate(*database);
  }
  ~ProjectTemplatesFeatureTest() override {
    // The store goes first because its state observes the database. The database is closed next,
    // and only then are the file and SQLite's write-ahead log and shared memory companions
    // deleted.
    store.reset();
    database.reset();
    for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(file.string() + suffix);
  }
  // The closure reads the fixture's members when it is run, not when it is made. It captures this,
  // so it must not outlive the fixture.
  std::function<void(DependencyValues&)> prepare() {
    return [this](DependencyValues& values) {
      testing::TestMachine{}.install(values);
      values.set<DefaultDatabaseKey>(*database);
      // No folder is created on the real disk, and each path asked about is reported as absent.
      values.set<ProjectTemplateClient>(ProjectTemplateClient{.createDirectory = [](const URL&) {},
                                                              .fileExists = [](const URL&) { return false; }});
      values.set<RevealInFileManagerKey>(RevealInFileManagerEffect{.handler = [this](std::vector<URL> urls) { revealed = urls; }});
      // An empty function leaves the client at its test value; only the test that follows bindings
      // supplies streams.
      if (states) {
        PathBindingsObserverClient paths;
        paths.pathBindingStates = states;
        values.set<PathBindingsObserverClient>(paths);
      }
    };
  }
  void open() {
    // State and store get the same dependencies, so the state's queries read this test's file and
    // not some other default database.
    auto state = withDependencies(prepare(), [] { return TemplatesF::State(); });
    store = std::make_unique<TestStore<TemplatesF>>(std::move(state), TemplatesF{}, prepare());
    store->setExhaustivity(Exhaustivity::off);
    // Takes in the first fetch, so a test begins with the rows that existed before open().
    deliver();
  }
  // The order matters: running the queue hands over the changes and sends the actions, and only
  // then is there something to skip. Actions skipped here can no longer be received by the test.
  void deliver() {
    runMainQueue();
    store->skipReceivedActions();
  }
  void runMainQueue() {
    // The queue is looked up through the dependencies, and run() belongs to the test scheduler,
    // hence the cast. It depends on prepare() having installed a scheduler of that type.
    withDependencies(prepare(), [] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->run(); });
  }
  // Takes the first row, so at least one binding must exist, and the answer is unambiguous only
  // while there is just one.
  PathBinding::ID storedBinding() {
    return database->read([](Connection& c) { return Select<PathBinding>::all().fetchAll(c).front().id; });
  }
  void createDefault() {
    // The dependencies are set up inside the write closure, so they are in force where the default
    // template is actually made.
    database->write([&](Connection& c) {
      withDependencies(prepare(), [&] { createDefaultProjectTemplateIfNeeded(c); });
    });
  }
  // Reads the row straight from the database, past the state, and requires that a template exists.
  ProjectTemplate stored() {
    return database->read([](Connection& c) { return Select<ProjectTemplate>::all().fetchAll(c).front(); });
  }
  // Builds a successful picker result. An empty list is still a success, just one without a
  // folder; a picker error is built by hand where it is needed.
  static TemplatesF::fileImporterResult chosen(std::vector<std::string> paths) {
    std::vector<URL> urls;
    for (const auto& path : paths) urls.push_back(URL::fileURL(path, true));
    return TemplatesF::fileImporterResult{{urls}};
  }

  std::filesystem::path file;
  std::optional<Database> database;
  std::unique_ptr<TestStore<TemplatesF>> store;
  // Unset means the handler was not called, which differs from a call with no URLs.
  std::optional<std::vector<URL>> revealed;
  // The binding states the status stream follows; the test value when unset.
  std::function<AsyncStream<PathBindingState>(const PathBinding::ID&)> states;
};

TEST_F(ProjectTemplatesFeatureTest, WithoutATemplateNothingIsWrittenUntilTheDefaultIsMade) {
  open();
  // Each edit below finds no template row to change. None of them may create one as a side effect,
  // and the location button must not open the picker.
  store->send(TemplatesF::askForNameEveryTimeChanged{true});
  store->send(TemplatesF::canvasColorChanged{CanvasColor::white});
  store->send(TemplatesF::gridColumnsChanged{7});
  store->send(TemplatesF::filePathChanged{"{name}"});
  store->send(TemplatesF::filterFieldToggled{FilterField::lens, true});
  store->send(TemplatesF::sortInvertChanged{true});
  store->send(TemplatesF::sortOrderChanged{WorkingSetSort::rating});
  store->send(TemplatesF::revealInFileManagerButtonTapped{});
  store->send(TemplatesF::locationButtonTapped{});
  // Even a folder that arrives without the picker having been opened adds no path registration.
  store->send(chosen({"/Projects"}));
  EXPECT_FALSE(store->state().isDirectoryPickerPresented);
  EXPECT_EQ(countTemplateRows(*database, "projectTemplates"), 0);
  EXPECT_EQ(countTemplateRows(*database, "pathRegistrations"), 0);
  EXPECT_FALSE(revealed);

  // Sent twice on purpose: the second request finds the template already there, and the count
  // stays at one.
  store->send(TemplatesF::createDefaultTemplate{});
  store->send(TemplatesF::createDefaultTemplate{});
  EXPECT_EQ(countTemplateRows(*database, "projectTemplates"), 1);
  // The row is already in the database, but the state's configuration is filled only by this
  // delivery.
  deliver();
  const TemplatesF::State& s = store->state();
  ASSERT_TRUE(s.configuration.get());
  EXPECT_EQ(s.configuration.get()->projectTemplate.name, "Default");
  EXPECT_EQ(s.filePath(), "{date} {name}");
  EXPECT_EQ(s.gridColumns(), 4);
  EXPECT_EQ(s.canvasColor(), CanvasColor::darkGray);
  EXPECT_EQ(s.sortOrder(), WorkingSetSort::originalDateTime);
  EXPECT_FALSE(s.sortInvert());
  EXPECT_FALSE(s.askForNameEveryTime());
  EXPECT_EQ(s.configuration.get()->pathRegistration.originalUrl, defaultProjectsFolder(ReleaseChannel::dev));
}

TEST_F(ProjectTemplatesFeatureTest, ANewStateReadsTheDefaultsAndEachStoredValueWinsOnItsOwn) {
  // Built without a store, so nothing has been delivered and the getters answer from their
  // fallbacks alone.
  const TemplatesF::State fresh = withDependencies(prepare(), [] { return TemplatesF::State(); });
  EXPECT_FALSE(fresh.configuration.get());
  EXPECT_FALSE(fresh.isDirectoryPickerPresented);
  EXPECT_FALSE(fresh.fileImporterError);
  EXPECT_EQ(fresh.pathBindingStatus, PathBindingStatus(PathBindingStatus::Pending{}));
  EXPECT_EQ(fresh.filePath(), "{date} {name}");
  EXPECT_FALSE(fresh.askForNameEveryTime());
  EXPECT_EQ(fresh.canvasColor(), CanvasColor::darkGray);
  EXPECT_EQ(fresh.gridColumns(), 4);
  EXPECT_EQ(fresh.sortOrder(), WorkingSetSort::originalDateTime);
  EXPECT_FALSE(fresh.sortInvert());

  createDefault();
  open();
  store->send(TemplatesF::canvasColorChanged{CanvasColor::black});
  store->send(TemplatesF::sortOrderChanged{WorkingSetSort::rating});
  store->send(TemplatesF::askForNameEveryTimeChanged{true});
  // Written behind the feature's back to leave one column absent while its neighbours hold values.
  // The fallback is thus chosen per field and not for the template as a whole.
  database->write([](Connection& c) { c.execute(R"(UPDATE "projectTemplates" SET "defaultGridColumns" = NULL)"); });
  deliver();
  const TemplatesF::State& s = store->state();
  ASSERT_TRUE(s.configuration.get());
  EXPECT_EQ(s.gridColumns(), 4) << "absent, while the other fields are set";
  EXPECT_EQ(s.canvasColor(), CanvasColor::black);
  EXPECT_EQ(s.sortOrder(), WorkingSetSort::rating);
  EXPECT_TRUE(s.askForNameEveryTime());
  EXPECT_FALSE(s.sortInvert());
}

TEST_F(ProjectTemplatesFeatureTest, EachEditIsOneColumnWrittenAsGiven) {
  createDefault();
  open();
  store->send(TemplatesF::filterFieldToggled{FilterField::lens, true});
  // Checked before any delivery: the write has happened by the time send returns.
  EXPECT_EQ(stored().defaultFilterFields, std::set<FilterField>{FilterField::lens});
  // Brings the stored set back into the state before the same field is switched off again.
  deliver();
  store->send(TemplatesF::filterFieldToggled{FilterField::lens, false});
  EXPECT_EQ(stored().defaultFilterFields, std::set<FilterField>{});  // empty, not NULL
  // An empty path is a value like any other. It is stored as given, and further down the getter
  // returns it instead of the default pattern.
  store->send(TemplatesF::filePathChanged{""});
  store->send(TemplatesF::gridColumnsChanged{7});
  store->send(TemplatesF::canvasColorChanged{CanvasColor::black});
  store->send(TemplatesF::sortOrderChanged{WorkingSetSort::rating});
  store->send(TemplatesF::sortInvertChanged{true});
  store->send(TemplatesF::askForNameEveryTimeChanged{true});
  const ProjectTemplate t = stored();
  EXPECT_EQ(t.relativePathTemplate, ProjectPathTemplate{""});
  EXPECT_EQ(t.defaultGridColumns, 7);
  EXPECT_EQ(t.defaultCanvasColor, CanvasColor::black);
  EXPECT_EQ(t.defaultSortOrder, WorkingSetSort::rating);
  EXPECT_EQ(t.defaultSortInvert, true);
  EXPECT_TRUE(t.askForNameEveryTime);
  deliver();
  EXPECT_EQ(store->state().filePath(), "");
  EXPECT_EQ(store->state().gridColumns(), 7);

  // A template row gone is no error; a failing write is a runtime issue.
  database->write([](Connection& c) { c.execute(R"(DELETE FROM "projectTemplates")"); });
  // The update matches no row and passes quietly; no issue is expected at this point.
  store->send(TemplatesF::gridColumnsChanged{3});
  database->write([](Connection& c) {
    c.execute(R"(CREATE TRIGGER refused BEFORE UPDATE ON "projectTemplates" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
  });
  // The trigger refuses updates only, so inserting a new template still works. The row is needed
  // because a row trigger does not fire when an update matches nothing.
  createDefault();
  deliver();
  ExpectedIssues expected("SettingsFeature/ProjectTemplatesFeature");
  store->send(TemplatesF::gridColumnsChanged{5});
  EXPECT_EQ(expected.matched(), 1);
}

TEST_F(ProjectTemplatesFeatureTest, AChosenFolderIsRegisteredAnewAndAFailureShownUntilASuccess) {
  createDefault();
  open();
  // Kept for comparison: choosing a folder must point the template at another registration, not
  // rewrite the current one.
  const auto before = stored().rootPathRegistrationId;
  store->send(TemplatesF::locationButtonTapped{});
  EXPECT_TRUE(store->state().isDirectoryPickerPresented);
  // Two folders are offered and the first is taken, as the original URL checked below shows.
  store->send(chosen({"/Projects/A", "/Projects/B"}));
  EXPECT_FALSE(store->state().isDirectoryPickerPresented);
  EXPECT_NE(stored().rootPathRegistrationId, before);
  EXPECT_EQ(countTemplateRows(*database, "pathRegistrations"), 1);  // the old one was unused
  deliver();
  EXPECT_EQ(store->state().configuration.get()->pathRegistration.originalUrl, RootURL::fromFileSystemPath("/Projects/A"));

  // A registration that cannot be written shows the error; a success clears it.
  database->write([](Connection& c) {
    c.execute(R"(CREATE TRIGGER refused BEFORE INSERT ON "pathRegistrations" BEGIN SELECT RAISE(ABORT, 'refused'); END)");
  });
  // The trigger aborts the insert, so the choice fails in the database although the picker
  // succeeded.
  store->send(chosen({"/Projects/C"}));
  EXPECT_EQ(store->state().fileImporterError, "Could not access folder");
  // With the trigger gone the same folder goes through, which shows that the message is cleared by
  // the success and not by a different choice.
  database->write([](Connection& c) { c.execute(R"(DROP TRIGGER refused)"); });
  store->send(chosen({"/Projects/C"}));
  EXPECT_EQ(store->state().fileImporterError, std::nullopt);

  // Nothing but closing for an empty choice or one that is no file.
  const auto current = stored().rootPathRegistrationId;
  store->send(chosen({}));
  store->send(TemplatesF::fileImporterResult{{std::vector<URL>{*URL::fromString("https://example.com/folder/")}}});
  EXPECT_EQ(stored().rootPathRegistrationId, current);

  ExpectedIssues expected("project template settings file picker");
  // Here the picker itself fails. The error is reported as an issue for developers and also shown
  // to the user with the same message as a failed registration.
  store->send(TemplatesF::fileImporterResult{{std::make_exception_ptr(std::runtime_error("no access"))}});
  EXPECT_EQ(expected.matched(), 1);
  EXPECT_EQ(store->state().fileImporterError, "Could not access folder");
}

TEST_F(ProjectTemplatesFeatureTest, WithoutABindingHereTheStatusIsMissingAndTheRegistrationIsRevealed) {
  createDefault();
  // Removes the bindings but leaves the registration, as on a machine that knows of the folder
  // without having access to it.
  database->write([](Connection& c) { c.execute(R"(DELETE FROM "pathBindings")"); });
  open();
  store->send(TemplatesF::task{});
  // The observation is requested even without a binding; the empty id is what leads to the missing
  // status.
  store->receive(TemplatesF::observeBinding{std::nullopt});
  store->receive(TemplatesF::pathBindingStatus{PathBindingStatus::Missing{}},
                 [](TemplatesF::State& s) { s.pathBindingStatus = PathBindingStatus::Missing{}; });
  EXPECT_EQ(store->state().pathBindingStatus.projectsFolderMessage(),
            "A projects folder isn't set up on this machine. Please choose a different location in Settings.");
  // A change that keeps the binding sends no new observation.
  store->send(TemplatesF::gridColumnsChanged{6});
  deliver();
  // No binding can supply a location, so the registration's original URL is what gets revealed.
  store->send(TemplatesF::revealInFileManagerButtonTapped{});
  // The task's observation may still be running; it is left aside so that it does not count
  // against the test.
  store->skipInFlightEffects();
  store->skipReceivedActions();
  ASSERT_TRUE(revealed);
  EXPECT_EQ(revealed->front().fileSystemPath(), defaultProjectsFolder(ReleaseChannel::dev).path());
}

TEST_F(ProjectTemplatesFeatureTest, AChosenFolderIsFollowedAndTheOldOneNoLongerHeard) {
  // Each binding's states stay open, the first telling which binding it is.
  auto held = std::make_shared<std::vector<AsyncStream<PathBindingState>::Continuation>>();
  // Assigned before open() so that the store's client already uses it. The vector is shared
  // because the lambda is copied into the client while the test goes on reading it.
  states = [held](const PathBinding::ID&) {
    auto [stream, continuation] = AsyncStream<PathBindingState>::makeStream();
    // Yielded before the stream is handed out, so each observer gets a state immediately. The
    // number is the count of earlier streams plus one: Card 1 for the first, Card 2 for the
    // second.
    continuation.yield(PathBindingState{PathBindingState::Offline{"Card " + std::to_string(held->size() + 1)}});
    // Holding the continuation lets the test send further states later, also to a stream that
    // nobody should be listening to any more.
    held->push_back(continuation);
    return stream;
  };
  createDefault();
  open();
  store->send(TemplatesF::task{});
  store->receive(TemplatesF::observeBinding{storedBinding()});
  store->receive(TemplatesF::pathBindingStatus{PathBindingStatus::Offline{"Card 1"}},
                 [](TemplatesF::State& s) { s.pathBindingStatus = PathBindingStatus::Offline{"Card 1"}; });

  store->send(chosen({"/Projects/B"}));
  // Only the queue is run here. deliver() would also skip the two actions that the next lines want
  // to receive.
  runMainQueue();
  // storedBinding() is evaluated again and now returns the new folder's binding.
  store->receive(TemplatesF::observeBinding{storedBinding()});
  store->receive(TemplatesF::pathBindingStatus{PathBindingStatus::Offline{"Card 2"}},
                 [](TemplatesF::State& s) { s.pathBindingStatus = PathBindingStatus::Offline{"Card 2"}; });
  // Two streams for two bindings: none was opened twice. The assertion also guards the indexing
  // below.
  ASSERT_EQ(held->size(), 2u);
  // The old binding's next state reaches nobody.
  (*held)[0].yield(PathBindingState{PathBindingState::Offline{"Late"}});
  store->skipReceivedActions();
  EXPECT_EQ(store->state().pathBindingStatus, PathBindingStatus{PathBindingStatus::Offline{"Card 2"}});

  // Leaving the pane ends the new one's observation too.
  store->send(TemplatesF::onDisappear{});
  (*held)[1].yield(PathBindingState{PathBindingState::Offline{"After"}});
  // If the observation were still alive, this would take in its action and the status would read
  // After.
  store->skipReceivedActions();
  EXPECT_EQ(store->state().pathBindingStatus, PathBindingStatus{PathBindingStatus::Offline{"Card 2"}});
  store->skipInFlightEffects();
}

}  // namespace
}  // namespace pelora
