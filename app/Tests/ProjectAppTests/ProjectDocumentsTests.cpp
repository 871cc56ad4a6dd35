/*
 * Exercises the project documents, their document controller and the URL router against a real
 * QApplication, a settings database and, where the disk matters, files in a temporary directory. A
 * test starts with a Fixture, which yields a set of dependency values, and makes its stores,
 * documents and controllers inside withDependencies, so that they are built while those values are
 * in force. Alerts go to AnsweringController, which records the text and answers at once, so no
 * test waits for a user. Deliveries that go through the event loop are seen only after the test
 * calls processEvents itself.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "Concurrency/TaskPool.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "Logging/Logger.h"
#include "ProjectApp/AppClient.h"
#include "ProjectApp/AppDocumentController.h"
#include "ProjectApp/ProjectDocument.h"
#include "ProjectApp/ProjectDocumentFeature.h"
#include "SettingsModel/ProjectTemplates.h"
#include "SettingsModel/SettingsDatabase.h"
#include "TestSupport/SpecialFiles.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;

// The application's state observes the settings database from the moment it
// is made: a fetch it started can still be running on the task pool when
// the last test ends, and must be done before static objects go.
struct WaitForTheLastFetches : ::testing::Environment {
  // googletest tears environments down after the last test but before main returns, so the static
  // objects still exist here. The wait is given a limit of ten seconds.
  void TearDown() override { TaskPool::shared().waitUntilQuiet(std::chrono::seconds(10)); }
};
// The initialiser is what matters: it registers the environment during static initialisation,
// before the tests run. googletest takes ownership of the pointer, so it must not be deleted here.
[[maybe_unused]] const auto* const lastFetches = ::testing::AddGlobalTestEnvironment(new WaitForTheLastFetches);

// Makes the one QApplication on the first call and returns the same one afterwards. QApplication
// keeps references to argc and argv, so these are static and outlive the call. The object is never
// deleted, which keeps its destructor out of static destruction.
QApplication& application() {
  static int argc = 1;
  static char name[] = "ProjectDocumentsTests";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Lays out a package as a folder holding a zero-byte Project.sqlite. The stream is a temporary, so
// the file is closed before the function returns.
void makePackage(const fs::path& package) {
  fs::create_directories(package);
  std::ofstream(package / "Project.sqlite") << "";
}

// A document controller whose alerts are answered by the test.
class AnsweringController : public AppDocumentController {
 public:
  using AppDocumentController::AppDocumentController;
  std::vector<std::string> alerts;
  std::vector<std::string> presented;
  // Records the text, then answers with the cancelling choice; callers that ask the user something
  // therefore take their cancelled path.
  int runAlert(const Alert& alert) override {
    alerts.push_back(alert.messageText);
    return 1;  // "Cancel"
  }
  void presentError(const std::exception& error) override { presented.push_back(error.what()); }
};

// Member initialisers run before the constructor's body, so in the first test the settings
// database is opened before the QApplication is made. An override that needs the application
// belongs in the test body, after the fixture is complete.
struct Fixture {
  Fixture() { application(); }
  DependencyValues values = [] {
    // A copy is changed, not the current values; the overrides take effect only where a test
    // passes them to withDependencies.
    auto v = DependencyValues::current();
    v.set<SettingsDatabaseKey>(openSettingsDatabase());
    v.set<ProjectStorageClient>(ProjectStorageClient::liveValue());
    return v;
  }();
};

TEST(ProjectDocuments, ReadingMapsTheFourProjectTypesAndRefusesOthers) {
  Fixture fixture;
  withDependencies(fixture.values, [] {
    Store<AppFeature> app{AppFeature::State()};
    ProjectDocument document(app);
    try {
      document.readFromURL(URL::fileURL("/photos/a.jpg", false), "public.jpeg");
      // Reached only if the read did not throw. It records a failure without ending the test, so
      // the table below is still checked.
      ADD_FAILURE() << "read a JPEG";
    } catch (const ProjectDocument::InvalidWritableType& error) {
      EXPECT_EQ(error.errorDescription, "public.jpeg is not a readable type");
    }
    // The flag tells packages from plain folders: isPackageType must answer false for the last two
    // types.
    const std::vector<std::pair<const char*, bool>> cases{{"co.sorvanel.pelora.project-package", true},
                                                          {"us.sorvanel.ProjectPackage", true},
                                                          {"co.sorvanel.pelora.project-folder", false},
                                                          {"public.folder", false}};
    for (const auto& [type, isPackage] : cases) EXPECT_EQ(ProjectDocument::isPackageType(type), isPackage) << type;
  });
}

TEST(ProjectDocuments, ThePanelRefusesPlainFoldersAndPhotos) {
  Fixture fixture;
  testing::TemporaryDirectory temporary;
  const fs::path root = temporary.path();
  makePackage(root / "Trip.peloraproject");
  // The project folder holds a package and another subfolder beside it, so acceptance cannot
  // depend on the package being the only entry. "Photos" below stays empty and must be refused.
  fs::create_directories(root / "Shoot" / "Exports");
  makePackage(root / "Shoot" / "Shoot.peloraproject");
  fs::create_directories(root / "Photos");
  std::ofstream(root / "a.jpg") << "x";
  withDependencies(fixture.values, [&] {
    Store<AppFeature> app{AppFeature::State()};
    AnsweringController controller(app);
    // Turns the validation into one comparable string: a normal return gives "accepted", an
    // exception gives its message.
    auto refusal = [&](const char* name) -> std::string {
      try {
        controller.validateOpenPanelURL(URL::fileURL((root / name).string()));
        return "accepted";
      } catch (const std::exception& error) {
        return error.what();
      }
    };
    EXPECT_EQ(refusal("Trip.peloraproject"), "accepted");
    EXPECT_EQ(refusal("Shoot"), "accepted");
    EXPECT_EQ(refusal("Photos"), "Could not open folder");
    EXPECT_EQ(refusal("a.jpg"), "Could not open file");
    // A path that does not exist gets the folder wording, the same as a folder without a project;
    // of these cases only the existing plain file gets the file wording.
    EXPECT_EQ(refusal("missing"), "Could not open folder");
  });
}

// What is neither file nor folder, handed over by the desktop or a second
// start, is named with what it is, not refused for its content type; one
// named as a look goes to the looks, which say what is wrong with it.
TEST(ProjectDocuments, AnItemThatIsNoFileIsNamedWithWhatItIs) {
  Fixture fixture;
  testing::TemporaryDirectory temporary;
  testing::placeSpecialFile(temporary.path() / "pipe", testing::SpecialFile::fifo);
  testing::placeSpecialFile(temporary.path() / "Pipe.peloralook", testing::SpecialFile::fifo);
  withDependencies(fixture.values, [&] {
    Store<AppFeature> app{AppFeature::State()};
    AnsweringController controller(app);
    // Only PresentableError is caught; an exception of another type leaves the lambda and fails
    // the test.
    auto refusal = [&](const std::string& path) -> std::pair<std::string, std::string> {
      try {
        controller.openDocumentWithContentsOfURL(documentURL(path), false);
        return {"opened", ""};
      } catch (const PresentableError& error) {
        return {error.what(), error.recoverySuggestion()};
      }
    };
    using Refusal = std::pair<std::string, std::string>;
    // The kind has to be found without reading the contents: /dev/zero never ends, and opening a
    // FIFO for reading normally blocks until a writer appears.
    EXPECT_EQ(refusal("/dev/zero"), Refusal("\u201czero\u201d can\u2019t be opened", "It is a device, not a file."));
    EXPECT_EQ(refusal((temporary.path() / "pipe").string()),
              Refusal("\u201cpipe\u201d can\u2019t be opened", "It is a named pipe (FIFO), not a file."));
    EXPECT_EQ(refusal((temporary.path() / "Pipe.peloralook").string()).first, "Could not import the look")
        << "a look, for the project in front, of which there is none";
  });
}

TEST(ProjectDocuments, WithoutAProjectsFolderNewProjectAsksForOneAndCreatesNothing) {
  Fixture fixture;
  testing::TemporaryDirectory temporary;
  withDependencies(fixture.values, [&] {
    Store<AppFeature> app{AppFeature::State()};
    // The precondition of the test: with a folder already configured there would be nothing to
    // ask. ASSERT returns from the lambda only, not from the test function.
    ASSERT_FALSE(app.state().defaultProjectConfiguration.value());
    AnsweringController controller(app);
    // The controller asks through runAlert, gets the cancelling answer and reports it as
    // UserCancelledError.
    EXPECT_THROW(controller.openUntitledProject(std::nullopt, true), UserCancelledError);
    EXPECT_EQ(controller.alerts, (std::vector<std::string>{"Choose a Projects Folder"}));
    EXPECT_TRUE(controller.documents().empty());
    // The user-cancelled error is presented by no one.
    DocumentController& base = controller;
    // The qualified name bypasses virtual dispatch, so the base's own handling runs instead of the
    // override that merely records.
    base.DocumentController::presentError(UserCancelledError());
  });
}

// A folder handed to the first launch is opened while the launch's own
// set-up of the default projects folder may not have been written, nor its
// fetch followed into the application's state: the open makes the set-up
// itself (once: the launch's write then finds it made) rather than asking
// for a projects folder. Without a launch nothing sets it up.
TEST(ProjectDocuments, AnOpenBeforeTheLaunchsSetUpArrivesFindsTheDefaultProjectsFolder) {
  Fixture fixture;
  // Shared, because the createDirectory closure is copied into the dependency values and must keep
  // the list alive wherever it is held.
  auto created = std::make_shared<std::vector<std::string>>();
  fixture.values.set<DistibutionClient>(DistibutionClient::testValue());
  fixture.values.set<DateGenerator>(DateGenerator::constant(Date::fromSecondsSince1970(1.7e9)));
  // Directories are recorded instead of made and every path is reported as existing, so the length
  // of the list counts the set-ups.
  fixture.values.set<ProjectTemplateClient>(ProjectTemplateClient{
      .createDirectory = [created](const URL& url) { created->push_back(url.fileSystemPath()); },
      .fileExists = [](const URL&) { return true; }});
  withDependencies(fixture.values, [&] {
    {
      // The counter-case: with the flag left at its default, asking for the directory gives none
      // and creates nothing. The scope ends this store and controller before the launching ones
      // are made.
      Store<AppFeature> app{AppFeature::State()};
      AnsweringController controller(app);
      EXPECT_FALSE(controller.currentDirectory());
      EXPECT_TRUE(created->empty());
    }
    AppFeature::State launching;
    launching.launchSetsUpSettingsDefaults = true;
    Store<AppFeature> app{launching};
    // The state still has no configuration, so the folder found below cannot have come from it.
    ASSERT_FALSE(app.state().defaultProjectConfiguration.value());
    AnsweringController controller(app);
    const auto expected =
        defaultProjectsFolder(dependency<DistibutionClient>().currentDistributionEnvironment().channel).path();
    EXPECT_EQ(controller.currentDirectory(), expected);
    // Asking again must give the same path without a second createDirectory, which the count of
    // one then confirms.
    EXPECT_EQ(controller.currentDirectory(), expected);
    EXPECT_EQ(created->size(), 1u) << "the set-up is made once";
    // Stands in for the launch's own write, on the same database that the controller has just set
    // up.
    createSettingsDefaults(dependency<SettingsDatabaseKey>());
    EXPECT_EQ(created->size(), 1u) << "the launch's write finds it made";
    EXPECT_TRUE(controller.alerts.empty());
  });
}

TEST(ProjectDocuments, URLsQueuedInOneTurnReachTheFirstTargetAsOneImport) {
  Fixture fixture;
  withDependencies(fixture.values, [&] {
    Store<AppFeature> app{AppFeature::State()};
    auto first = std::make_shared<ProjectDocument>(app);
    auto second = std::make_shared<ProjectDocument>(app);
    OpenURLRouter router;
    const std::vector<URL> urls{URL::fileURL("/p/a.jpg", false), URL::fileURL("/p/b.jpg", false),
                                URL::fileURL("/p/c", true)};
    // The targets are first, second, first, yet the whole batch goes to the target of its first
    // URL: a, b and c arrive in that order as one action on the first document, and the second
    // gets none.
    router.enqueue(urls[0], first);
    router.enqueue(urls[1], second);
    router.enqueue(urls[2], first);
    // Nothing is delivered inside enqueue; delivery waits for the event loop, which is what lets
    // the three calls become one import.
    EXPECT_TRUE(first->store().state().pendingExternalActions.empty());
    QCoreApplication::processEvents();
    FilesDragAndDropImportRequest expected;
    expected.urls = urls;
    EXPECT_EQ(first->store().state().pendingExternalActions,
              (std::vector<ProjectFeature::External>{
                  ProjectFeature::External{ProjectFeature::External::importFiles{ImportRequest{expected}}}}));
    EXPECT_TRUE(second->store().state().pendingExternalActions.empty());
    // A URL queued after the delivery starts a new batch.
    router.enqueue(urls[0], second);
    QCoreApplication::processEvents();
    EXPECT_EQ(second->store().state().pendingExternalActions.size(), 1u);
  });
}

// The project window's requests reach the application's store through its
// document; its other actions do not.
TEST(ProjectDocuments, AProjectWindowsRequestReachesTheApplication) {
  Fixture fixture;
  withDependencies(fixture.values, [&] {
    // Atomic, so the count stays valid even if the client's closure runs on another thread than
    // the loop that polls it.
    auto opened = std::make_shared<std::atomic<int>>(0);
    Store<AppFeature> app{AppFeature::State(), AppFeature{}, [opened](DependencyValues& values) {
                            AppClient client;
                            client.openProjectsWindow = [opened] { ++*opened; };
                            values.set<AppClient>(client);
                          }};
    ProjectDocument document(app);
    // Wraps a window action in the layers it has when it comes from a presented editor, so it
    // takes the document's usual route.
    auto windowAction = [](ProjectFeature::Action action) -> ProjectStorageFeature::Action {
      return ProjectStorageFeature::project{
          ConfiguredProject::editor{PresentationAction<ProjectFeature::Action>::presented(std::move(action))}};
    };
    // Neither this command nor the dismissal after it may open the window; only the delegate
    // request sent last may.
    document.store().send(windowAction(ProjectFeature::selectAllCommand{}));
    document.store().send(ProjectStorageFeature::project{
        ConfiguredProject::editor{PresentationAction<ProjectFeature::Action>::dismiss()}});
    document.store().send(windowAction(ProjectFeature::delegate{
        ProjectFeature::Delegate{ProjectFeature::Delegate::didRequestOpenProjectsWindow{}}}));
    // The request may arrive later, so events are pumped until the count changes. The deadline
    // turns a lost request into a failed expectation instead of an endless loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (*opened == 0 && std::chrono::steady_clock::now() < deadline) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    EXPECT_EQ(*opened, 1);
  });
}

TEST(ProjectDocuments, RenamingRefusesNamesThatLeaveTheFolder) {
  Fixture fixture;
  testing::TemporaryDirectory temporary;
  fs::create_directories(temporary.path() / "Trip");
  fs::create_directories(temporary.path() / "Other");
  withDependencies(fixture.values, [&] {
    Store<AppFeature> app{AppFeature::State()};
    ProjectDocument document(app);
    document.setFileURL(URL::fileURL((temporary.path() / "Trip").string(), true));
    // renameProject returns a message when it refuses and nothing otherwise. With value_or, an
    // unexpected acceptance becomes an empty string and fails the comparison.
    EXPECT_EQ(document.renameProject("../x").value_or(""), "“../x” can’t be used as a project name.");
    EXPECT_EQ(document.renameProject("Other").value_or(""), "A project named “Other” already exists.");
    // The surrounding spaces are ignored, leaving "Trip", the current name; this must not be
    // reported as a clash with the project's own folder. A name of spaces alone is likewise passed
    // over without a message.
    EXPECT_FALSE(document.renameProject("  Trip  "));  // unchanged
    EXPECT_FALSE(document.renameProject("   "));
    // After all four calls the folder must still have its old name on disk.
    EXPECT_TRUE(fs::is_directory(temporary.path() / "Trip"));
    EXPECT_FALSE(fs::exists(temporary.path() / "x"));
  });
}

}  // namespace
}  // namespace pelora
