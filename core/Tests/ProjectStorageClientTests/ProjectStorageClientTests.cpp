// Creating, locating, renaming and backing up projects on disk, and the
// sessions through which an open project's database is reached.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <functional>
#include <latch>
#include <mutex>
#include <regex>
#include <thread>
#include <atomic>

#include "ApplicationDirectories/ApplicationDirectoryAccessors.h"
#include "Database/Observation.h"
#include "Dependencies/BuiltinDependencies.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "ProjectModel/Schema/ProjectDatabase.h"
#include "ProjectModel/Schema/ProjectInstallation.h"
#include "ProjectStorageClient/Client.h"
#include "ProjectStorageClient/Service.h"
#include "SQLiteUndo/UndoStack.h"
#include "ScratchVolumes/ScratchVolume.h"
#include "SQLiteUndo/Undoable.h"
#include "TestSupport/TestSupport.h"
#include "UndoManager/UndoManager.h"
#include "URL/FileError.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Code = ProjectStorageError::Code;

// Fixture over one temporary directory and one live client. GoogleTest builds a new fixture object
// for each test, so a test can reuse names such as Trip.peloraproject. The helpers take paths
// relative to that directory and turn them into the client's own URL types.
class ProjectStorage : public ::testing::Test {
 protected:
  // The argument has to be relative: the path operator / drops its left side when the right one is
  // absolute, and the result would then lie outside the test directory.
  RootURL root(const fs::path& relative) const {
    return RootURL::fromFileSystemPath((directory.path() / relative).string());
  }
  ProjectPackage package(const fs::path& relative) const { return {root(relative)}; }
  ProjectDatabaseReference reference(const fs::path& relativePackage) const {
    return ProjectDatabaseReference(package(relativePackage));
  }
  // A new project database with its schema and a project row.
  void makeProject(const fs::path& relativePackage, const std::string& name = "Trip") {
    // nullopt stands for "no source to copy". The rows come from the direct opening below, and the
    // schema has to be in place before the insert.
    client.createProjectPackage({package(relativePackage), std::nullopt});
    client.withDirectProjectDatabase(reference(relativePackage), [&](const Database& database) {
      prepareProjectDatabase(database);
      // The id is fixed at 1 because tests insert rows that refer to the project by projectId 1.
      database.write([&](Connection& c) { c.execute("INSERT INTO projects (id, name) VALUES (1, ?)", name); });
    });
  }
  // Needs a row in projects, since the result is dereferenced unchecked. The table name is
  // unqualified so that the same query serves a project file opened directly and a session that
  // has the project attached.
  std::string projectName(const Database& database) {
    return *database.read([](Connection& c) { return c.fetchOne<std::string>("SELECT name FROM projects"); });
  }
  // Runs the body and answers the storage error by value, so that a test can check both its code
  // and its URL. An exception of another type passes through and fails the test by itself.
  template <class F>
  ProjectStorageError storageErrorOf(F&& body) {
    try {
      body();
    } catch (const ProjectStorageError& error) {
      return error;
    }
    // ADD_FAILURE rather than FAIL, because FAIL returns without a value and cannot be used in a
    // function that has to return one. The code answered below is one no test here expects, so a
    // caller's comparison of codes fails as well.
    ADD_FAILURE() << "no ProjectStorageError was thrown";
    return ProjectStorageError(Code::databaseNotFound, std::nullopt);
  }

  // Declared before the client, so it is destroyed after it: members go in reverse order.
  testing::TemporaryDirectory directory;
  ProjectStorageClient client = ProjectStorageClient::liveValue();
};

TEST_F(ProjectStorage, CreatingAFolderMakesItsExportsAndItsPackage) {
  // With only a folder in the request, the package takes the folder's name: Shoot gives
  // Shoot/Shoot.peloraproject.
  client.createProjectFolder(CreateProjectFolderRequest(ProjectFolder{root("Shoot")}));
  EXPECT_TRUE(fs::is_directory(directory.path() / "Shoot/Exports"));
  EXPECT_FALSE(fs::exists(directory.path() / "Shoot/Originals"));
  EXPECT_TRUE(fs::is_regular_file(directory.path() / "Shoot/Shoot.peloraproject/Project.sqlite"));
  EXPECT_TRUE(client.isProjectFolder(root("Shoot").url()));
  EXPECT_TRUE(client.isProjectPackage(root("Shoot/Shoot.peloraproject").url()));
  auto location = client.locateProjectFolder(root("Shoot").url());
  EXPECT_EQ(location, ProjectLocation::folder(ProjectFolder{root("Shoot")}, package("Shoot/Shoot.peloraproject")));
  // For a package inside a project folder the root is that folder, not the package itself.
  EXPECT_EQ(client.projectRootURL(root("Shoot/Shoot.peloraproject").url()), root("Shoot").url());

  // A file where the folder should go.
  std::ofstream(directory.path() / "Blocked") << "x";
  // The reported URL is that of the requested folder, not of the package or database that would
  // have gone into it.
  auto error = storageErrorOf([&] { client.createProjectFolder(CreateProjectFolderRequest(ProjectFolder{root("Blocked")})); });
  EXPECT_EQ(error.code, Code::failedToCreateProjectFiles);
  EXPECT_EQ(error.url, root("Blocked").url());
}

TEST_F(ProjectStorage, CopiesGoOnlyIntoEmptyDatabases) {
  makeProject("Source.peloraproject", "Source");
  // The first member is the package to make, the second the project whose database is copied into
  // it.
  client.createProjectPackage({package("Copy.peloraproject"), reference("Source.peloraproject")});
  client.withDirectProjectDatabase(reference("Copy.peloraproject"),
                                   [&](const Database& database) { EXPECT_EQ(projectName(database), "Source"); });

  // An existing project is neither replaced by a copy nor touched.
  makeProject("Existing.peloraproject", "Existing");
  auto error = storageErrorOf(
      [&] { client.createProjectPackage({package("Existing.peloraproject"), reference("Source.peloraproject")}); });
  EXPECT_EQ(error.code, Code::projectAlreadyExists);
  // The error names the database that is in the way, in the target, and not the source of the
  // copy.
  EXPECT_EQ(error.url, package("Existing.peloraproject").databaseURL());
  // Opened again after the refusal, because an error alone would not show that the rows survived:
  // a copy that wrote first and checked later would read "Source" here.
  client.withDirectProjectDatabase(reference("Existing.peloraproject"),
                                   [&](const Database& database) { EXPECT_EQ(projectName(database), "Existing"); });
  // Without a copy, an existing database is just opened.
  client.createProjectPackage({package("Existing.peloraproject"), std::nullopt});

  // A missing source fails and leaves no database where it was looked for.
  error = storageErrorOf(
      [&] { client.createProjectPackage({package("Other.peloraproject"), reference("Gone.peloraproject")}); });
  EXPECT_EQ(error.code, Code::failedToCreateProjectDatabase);
  // SQLite can create a missing file when it opens one, so looking for the source must not leave a
  // package or a database behind.
  EXPECT_FALSE(fs::exists(directory.path() / "Gone.peloraproject"));
}

TEST_F(ProjectStorage, ABackupHoldsEveryRowUnderAStampedName) {
  makeProject("Trip.peloraproject");
  // The clock is pinned for this one call, which makes the stamp in the file name predictable.
  URL backup = withDependencies(
      [](DependencyValues& values) {
        values.set<DateGenerator>(DateGenerator::constant(*parseISO8601("2025-03-01T09:30:05Z")));
      },
      [&] { return client.backupProjectDatabase(reference("Trip.peloraproject")); });
  auto version = DistibutionClient::testValue().currentDistributionEnvironment().version.rawValue;
  // The stamp is the UTC time as bare digits: 2025-03-01T09:30:05Z becomes 20250301093005. The
  // version is read from the distribution client's test value, so a changed version does not break
  // the test.
  EXPECT_EQ(backup, package("Trip.peloraproject").fileURL().appending("Backups/Project-20250301093005-dev-" + version +
                                                                       ".sqlite"));
  // The backup is opened by itself. Rows can still sit in the source's -wal file, where a plain
  // copy of Project.sqlite would miss them.
  auto copy = Database::openSingle(backup.fileSystemPath());
  EXPECT_EQ(projectName(copy), "Trip");
}

TEST_F(ProjectStorage, ADatabaseGoneFromItsPackageFailsEveryDirectOpeningAndIsNotCreated) {
  // One way of opening a database directly. The counter lets the loop prove that no body ran; the
  // backup takes no body and leaves it at 0.
  struct Case {
    const char* name;
    std::function<void(ProjectStorageClient&, const ProjectDatabaseReference&, int& bodies)> open;
  };
  const std::vector<Case> cases = {
      {"prepare",
       [](auto& client, const auto& trip, int& bodies) {
         client.prepareProject(trip, [&](const Database&) { ++bodies; });
       }},
      {"inspect",
       [](auto& client, const auto& trip, int& bodies) {
         client.withDirectProjectDatabase(trip, [&](const Database&) { ++bodies; });
       }},
      {"backup", [](auto& client, const auto& trip, int&) { client.backupProjectDatabase(trip); }},
  };
  for (const auto& testCase : cases) {
    SCOPED_TRACE(testCase.name);
    // A package of its own for each case, so that no case sees files left by another.
    const fs::path packagePath = std::string(testCase.name) + ".peloraproject";
    makeProject(packagePath);
    // The empty suffix is the database itself, the others are SQLite's side files. fs::remove
    // answers false for a file that is not there instead of throwing, so it does not matter which
    // of them exist.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      fs::remove(directory.path() / packagePath / (std::string("Project.sqlite") + suffix));
    }
    auto trip = reference(packagePath);
    int bodies = 0;
    auto error = storageErrorOf([&] { testCase.open(client, trip, bodies); });
    EXPECT_EQ(error.code, Code::missingProjectDatabase);
    EXPECT_EQ(error.url, package(packagePath).databaseURL());
    EXPECT_EQ(bodies, 0);
    // For the prepare case this shows that a failed opening registers no session.
    EXPECT_FALSE(client.getProjectDatabase(trip));
    // The package folder must outlive the failure while nothing new appears in it: no empty
    // Project.sqlite from an opening that creates, and no Backups folder from a backup that got
    // halfway.
    EXPECT_TRUE(fs::is_directory(directory.path() / packagePath));
    EXPECT_FALSE(fs::exists(directory.path() / packagePath / "Project.sqlite"));
    EXPECT_FALSE(fs::exists(directory.path() / packagePath / "Backups"));
  }
}

TEST_F(ProjectStorage, RenamingMovesFoldersAndPackagesAndRefusesBadNames) {
  // Plain is an ordinary directory and not a project folder, which makes the package a standalone
  // project.
  makeProject("Plain/Trip.peloraproject");
  auto standalone = ProjectLocation::standalone(package("Plain/Trip.peloraproject"));
  // Renaming to the current name counts as a taken name, because the package itself is what lies
  // at the target.
  EXPECT_EQ(storageErrorOf([&] { client.renameProjectLocation(standalone, "Trip"); }).code, Code::projectAlreadyExists);
  // Empty, the directory itself, its parent, a path leading out of the folder, and a path with a
  // separator: none of these is a single file name. "../Escaped" would otherwise move the package
  // out of Plain.
  for (const char* name : {"", ".", "..", "../Escaped", "a/b"}) {
    auto error = storageErrorOf([&] { client.renameProjectLocation(standalone, name); });
    EXPECT_EQ(error.code, Code::invalidProjectName) << name;
  }
  EXPECT_TRUE(fs::exists(directory.path() / "Plain/Trip.peloraproject/Project.sqlite"));
  EXPECT_EQ(client.renameProjectLocation(standalone, "Journey"),
            ProjectLocation::standalone(package("Plain/Journey.peloraproject")));

  client.createProjectFolder(CreateProjectFolderRequest(ProjectFolder{root("Shoot")}));
  auto folder = client.locateProjectFolder(root("Shoot").url());
  // Two moves make up this rename: the folder from Shoot to Wedding, then the package in it from
  // Shoot.peloraproject to Wedding.peloraproject.
  EXPECT_EQ(client.renameProjectLocation(folder, "Wedding"),
            ProjectLocation::folder(ProjectFolder{root("Wedding")}, package("Wedding/Wedding.peloraproject")));

  // The package cannot follow: the folder goes back to where it was.
  fs::create_directory(directory.path() / "Wedding/Party.peloraproject");
  auto wedding = client.locateProjectFolder(root("Wedding").url());
  // The name Party is free for the folder, so the first move succeeds and only the second meets
  // the directory made above. That directory is empty, and a POSIX rename may replace an empty
  // directory, so the move has to refuse a taken target by itself.
  EXPECT_THROW(client.renameProjectLocation(wedding, "Party"), FileError);
  EXPECT_TRUE(fs::exists(directory.path() / "Wedding/Wedding.peloraproject/Project.sqlite"));
  EXPECT_FALSE(fs::exists(directory.path() / "Party"));

  // A package already named as the folder will be moves with it.
  fs::remove(directory.path() / "Wedding/Party.peloraproject");
  // The second argument names the package explicitly, so folder and package start out with
  // different names, Gala and Ball.
  client.createProjectFolder(CreateProjectFolderRequest(ProjectFolder{root("Gala")}, package("Gala/Ball.peloraproject")));
  // Once the folder is moved, the package already lies at Ball/Ball.peloraproject. It must not be
  // taken for another project that blocks the name.
  EXPECT_EQ(client.renameProjectLocation(client.locateProjectFolder(root("Gala").url()), "Ball"),
            ProjectLocation::folder(ProjectFolder{root("Ball")}, package("Ball/Ball.peloraproject")));
}

TEST_F(ProjectStorage, LocatingTellsMissingDatabasesFromNothing) {
  fs::create_directories(directory.path() / "Empty.peloraproject");
  // The extension marks this directory as a package, so the complaint is about the database it
  // lacks. The path tried next has neither extension nor directory and gets a different exception
  // type.
  auto error = storageErrorOf([&] { client.locateProjectPackage(root("Empty.peloraproject").url()); });
  EXPECT_EQ(error.code, Code::missingProjectDatabase);
  EXPECT_EQ(error.url, package("Empty.peloraproject").databaseURL());
  try {
    client.locateProjectPackage(root("Trip").url());
    FAIL() << "no error";
  } catch (const UnrecognizedProjectType& unrecognized) {
    EXPECT_EQ(unrecognized.errorDescription(), "There is no project at “Trip”.");
  }
  // A web address ending in the package extension: the name alone must not make a project of
  // something that is no file.
  auto web = *URL::fromString("https://example.com/Trip.peloraproject/");
  EXPECT_FALSE(client.isProjectPackage(web));
  EXPECT_FALSE(client.isProjectPackage(root("Empty.peloraproject").url()));
  // The general lookup answers empty for what it does not recognize, whereas the folder lookup
  // throws a storage error for the same URL.
  EXPECT_FALSE(client.locateProject(web));
  EXPECT_EQ(storageErrorOf([&] { client.locateProjectFolder(web); }).code, Code::notAProjectFolder);
  EXPECT_THROW(client.projectRootURL(root("Empty.peloraproject").url()), UnrecognizedProjectType);
}

TEST_F(ProjectStorage, TheTestValueReportsEveryOperation) {
  // A default-constructed client has no operations filled in. Those called below without
  // EXPECT_THROW report an issue and return, with false or an empty result where there is one; the
  // last two report and also throw.
  ProjectStorageClient unimplemented;
  // Has to exist before the first call, so that the reports are matched here instead of failing
  // the test.
  ExpectedIssues issues("Unimplemented: 'ProjectStorageClient.");
  auto url = root("x").url();
  EXPECT_FALSE(unimplemented.isProjectFolder(url));
  EXPECT_FALSE(unimplemented.getProjectDatabase(reference("x")));
  unimplemented.purgeHostScratch();
  EXPECT_THROW(unimplemented.backupProjectDatabase(reference("x")), UnimplementedError);
  EXPECT_THROW(unimplemented.closeProjectDatabase(reference("x")), UnimplementedError);
  // One report for each of the five calls above, the throwing ones included.
  EXPECT_EQ(issues.matched(), 5);
}

// Sessions -------------------------------------------------------------------

class ProjectSessions : public ProjectStorage {
 protected:
  // The base fixture is complete by the time this body runs, so the client and the directory can
  // already be used.
  ProjectSessions() { makeProject("Trip.peloraproject"); }

  // Opens every reader the session's pool may hold, with the project where
  // it is now: later reads are served by connections that have to follow
  // the project wherever it moves (one opened after a move and before its
  // following cannot find the project, and fails).
  static void openEveryReader(const Database& session) {
    // Each thread keeps its connection until all five have one, which forces five different
    // connections instead of one reused five times. The number must not exceed what the pool
    // serves at once, or the latch would never open.
    std::latch opened(5);
    std::vector<std::thread> openers;
    for (int i = 0; i < 5; ++i)
      openers.emplace_back([&] { session.read([&](Connection&) { opened.arrive_and_wait(); }); });
    for (auto& opener : openers) opener.join();
  }

  // Reads the project on `count` threads until stopped, keeping what failed.
  class Readers {
   public:
    // The threads capture the session by value, so each works on its own handle and does not
    // depend on the caller's variable staying alive.
    Readers(const Database& session, int count) {
      for (int i = 0; i < count; ++i)
        threads_.emplace_back([this, session] {
          while (!done_.load()) {
            try {
              // projectItems is a table of the project, so the query fails whenever the connection
              // has no project attached.
              session.read([](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM projectItems"); });
            } catch (...) {
              std::lock_guard lock(mutex_);
              // Caught and kept as text because an exception leaving a thread's function would end
              // the whole process.
              failures_.push_back(describeError(std::current_exception()));
            }
          }
        });
    }
    // Joins the threads even when an ASSERT leaves the test early; destroying a joinable
    // std::thread terminates the program.
    ~Readers() { stop(); }
    // Stops and answers the failures.
    std::vector<std::string> stop() {
      // Stopping twice is fine, as happens when the destructor follows an explicit call: threads
      // already joined are no longer joinable and are skipped.
      done_ = true;
      for (auto& thread : threads_)
        if (thread.joinable()) thread.join();
      std::lock_guard lock(mutex_);
      return failures_;
    }

   private:
    std::atomic<bool> done_{false};
    std::mutex mutex_;
    // Guarded by mutex_, since the reading threads append to it at the same time.
    std::vector<std::string> failures_;
    std::vector<std::thread> threads_;
  };

  std::vector<fs::path> scratchFiles() const {
    std::vector<fs::path> files;
    std::error_code error;
    // With the error_code overload a missing directory yields an end iterator instead of an
    // exception, so "no folder" and "empty folder" both answer an empty list.
    for (const auto& entry : fs::directory_iterator(HostScratch::directoryURL().fileSystemPath(), error))
      files.push_back(entry.path());
    return files;
  }
};

TEST_F(ProjectSessions, ASessionAttachesTheProjectOverAScratchFileThatGoesWithIt) {
  // Files left by an earlier session would spoil the counts below.
  ProjectStorageService::purgeHostScratch();
  ProjectStorageService::purgeHostScratch();  // twice: a missing folder is no error
  auto trip = reference("Trip.peloraproject");
  EXPECT_FALSE(client.getProjectDatabase(trip));
  int bodies = 0;
  client.prepareProject(trip, [&](const Database& database) {
    ++bodies;
    EXPECT_EQ(projectName(database), "Trip");
  });
  EXPECT_EQ(bodies, 1);
  {
    // The inner scope matters: this handle keeps the database open past closeProjectDatabase, and
    // the scratch files go only when the scope ends.
    auto session = client.getProjectDatabase(trip);
    ASSERT_TRUE(session);
    EXPECT_EQ(projectName(*session), "Trip");
    // The project is attached under the schema name "project". The unqualified query before it
    // finds the same table.
    EXPECT_EQ(*session->read([](Connection& c) { return c.fetchOne<std::string>("SELECT name FROM project.projects"); }),
              "Trip");
    session->write([](Connection& c) { c.execute("UPDATE projects SET name = 'Written'"); });
    // ASSERT rather than EXPECT, because the next line takes the first element.
    ASSERT_EQ(scratchFiles().size(), 3u);  // the scratch database, its -wal and -shm
    EXPECT_EQ(scratchFiles()[0].parent_path().filename(), "project-hosts");
    client.closeProjectDatabase(trip);
    EXPECT_FALSE(client.getProjectDatabase(trip));
    EXPECT_FALSE(scratchFiles().empty());  // still held here
  }
  EXPECT_TRUE(scratchFiles().empty());
  // Read from the project file itself, which shows that the session's write landed there and not
  // in the scratch database that has just disappeared.
  client.withDirectProjectDatabase(trip, [&](const Database& database) { EXPECT_EQ(projectName(database), "Written"); });

  client.closeProjectDatabase(trip);  // nothing to close
  client.updateAttachedProjectPath(trip, trip.fileUrl);
}

// The session's host is a scratch among the caches: a full disk there
// must not keep the project from opening, nor from being written.
TEST_F(ProjectSessions, AProjectOpensAndIsWrittenWhileTheCachesDiskIsFull) {
  if (const auto why = testing::ScratchVolume::unavailable()) GTEST_SKIP() << *why;
  // A volume of 1,048,576 bytes, small enough to fill quickly.
  testing::ScratchVolume disk(1 << 20);
  {
    std::ofstream ballast(disk.path() / "ballast", std::ios::binary);
    // Flushing after each block of 4096 bytes brings a full disk to light at once instead of
    // leaving data in the stream's buffer. The failed flush marks the stream bad, and the next
    // write ends the loop.
    const std::string block(4096, 'x');
    while (ballast.write(block.data(), block.size())) ballast.flush();
  }
  // A copy of the current directories with only the caches replaced, so that everything else
  // resolves as usual.
  ApplicationDirectories directories = dependency<ApplicationDirectories>();
  directories.cachesDirectory = [&] { return URL::fileURL((disk.path() / "Caches").string(), true); };
  auto trip = reference("Trip.peloraproject");
  // The override holds only while the project is being prepared, which is when the place of the
  // scratch is chosen. The calls after it run with the ordinary directories.
  withDependencies([&](DependencyValues& values) { values.set<ApplicationDirectories>(directories); },
                   [&] { client.prepareProject(trip, [](const Database&) {}); });
  auto session = client.getProjectDatabase(trip);
  ASSERT_TRUE(session);
  session->write([](Connection& c) { c.execute("UPDATE projects SET name = 'Written'"); });
  EXPECT_EQ(projectName(*session), "Written");
  const fs::path fallback = HostScratch::fallbackDirectoryURL().fileSystemPath();
  std::error_code error;
  EXPECT_FALSE(fs::is_empty(fallback, error)) << "the host lies in the temporary folder";
  // Both holders have to let go, this handle and the client's session, before the scratch can
  // disappear.
  session.reset();
  client.closeProjectDatabase(trip);
  // is_empty answers false on an error, so this also requires the fallback folder itself to be
  // still there.
  EXPECT_TRUE(fs::is_empty(fallback, error)) << "and goes with the session";
  client.withDirectProjectDatabase(trip, [&](const Database& database) { EXPECT_EQ(projectName(database), "Written"); });
}

TEST_F(ProjectSessions, AFailingBodyLeavesNoSession) {
  // A type local to the test, so what arrives must be the body's own exception, passed on
  // unwrapped.
  struct BodyError : std::exception {};
  auto trip = reference("Trip.peloraproject");
  EXPECT_THROW(client.prepareProject(trip, [](const Database&) { throw BodyError(); }), BodyError);
  EXPECT_FALSE(client.getProjectDatabase(trip));
  // The scratch has to go on the failure path too, not only when a session is closed.
  EXPECT_TRUE(scratchFiles().empty());
}

TEST_F(ProjectSessions, AMovedProjectIsFollowedWithItsTriggersAndUndo) {
  auto trip = reference("Trip.peloraproject");
  client.prepareProject(trip, [](const Database&) {});
  auto session = *client.getProjectDatabase(trip);
  // Holds the database and undo stack set up below; the undoable call further down runs under
  // these values.
  auto values = DependencyValues::current();
  auto manager = std::make_shared<UndoManager>();
  bootstrapDefaultProjectDatabase(values, session);
  installDefaultUndoStack(values, manager);
  // Run once before the move and once after it, always for image 1, so that the second edit has an
  // earlier one to demote.
  auto edit = [&](Connection& c) {
    c.execute("INSERT INTO projectEdits (dataVersion, projectImageId, status) VALUES (4, 1, 'current')");
  };
  // Parents go in before children: each row refers to the earlier ones by id 1, the first id in a
  // fresh table.
  session.write([&](Connection& c) {
    c.execute("INSERT INTO imports (projectId, status, request) VALUES (1, 'completed', '{}')");
    c.execute("INSERT INTO importItems (importBatchId) VALUES (1)");
    c.execute("INSERT INTO projectItems (projectId) VALUES (1)");
    c.execute("INSERT INTO projectImages (id, importItemId, projectItemId) VALUES (1, 1, 1)");
    edit(c);
  });

  fs::rename(directory.path() / "Trip.peloraproject", directory.path() / "Moved.peloraproject");
  // The session is still addressed by the reference it was opened with, although that path no
  // longer exists. Only the second argument tells the new place.
  client.updateAttachedProjectPath(trip, package("Moved.peloraproject").databaseURL());

  // The writer follows the move: its new edit demotes the old one.
  session.write(edit);
  auto statuses = session.read([](Connection& c) {
    return c.fetchAll<std::optional<std::string>>("SELECT status FROM projectEdits ORDER BY id");
  });
  // The older edit, inserted as 'current', has become NULL and the newer one is 'current', so the
  // triggers still act on the session's writer after the move.
  EXPECT_EQ(statuses, (std::vector<std::optional<std::string>>{std::nullopt, "current"}));
  // Undo records and undoes there.
  withDependencies(values, [&] {
    undoable("Rename", [&] { session.write([](Connection& c) { c.execute("UPDATE projects SET name = 'B'"); }); });
  });
  ASSERT_TRUE(manager->canUndo());
  manager->undo();
  EXPECT_EQ(projectName(session), "Trip");
  // What was written reached the moved file.
  client.withDirectProjectDatabase(ProjectDatabaseReference(package("Moved.peloraproject")), [&](const Database& d) {
    // One edit from before the move and one from after it: both are in the same file.
    EXPECT_EQ(*d.read([](Connection& c) { return c.fetchOne<std::int64_t>("SELECT count(*) FROM projectEdits"); }), 2);
  });
  EXPECT_FALSE(fs::exists(directory.path() / "Trip.peloraproject"));

  // A path that holds nothing is not created: the failure is logged.
  LogCapture log;
  client.updateAttachedProjectPath(trip, package("Nowhere.peloraproject").databaseURL());
  auto messages = log.messages("PhotoEditor", "ProjectStorageService");
  ASSERT_EQ(messages.size(), 1u);
  // rfind with start position 0 can match only at the beginning, which makes this a test for a
  // prefix. The text after it depends on the error.
  EXPECT_EQ(messages[0].rfind("Failed to refresh project attachment after rename: ", 0), 0u);
  EXPECT_FALSE(fs::exists(directory.path() / "Nowhere.peloraproject"));
  client.closeProjectDatabase(trip);
}

TEST_F(ProjectSessions, AFailedReattachLeavesASessionThatALaterOneStillRepoints) {
  // Targets that hold no database the session could attach.
  std::ofstream(directory.path() / "NotADatabase.sqlite") << "This is no database file, not even close to one.";
  // Two ways to fail: a path with no file behind it, and a file that exists but is not in SQLite's
  // format.
  const std::vector<std::pair<std::string, URL>> wrongTargets = {
      {"nothing there", package("Nowhere.peloraproject").databaseURL()},
      {"a file that is no database", URL::fileURL((directory.path() / "NotADatabase.sqlite").string(), false)},
  };
  for (const auto& [label, wrong] : wrongTargets) {
    SCOPED_TRACE(label);
    auto trip = reference("Trip.peloraproject");
    client.prepareProject(trip, [](const Database&) {});
    auto session = *client.getProjectDatabase(trip);
    fs::rename(directory.path() / "Trip.peloraproject", directory.path() / "Moved.peloraproject");

    LogCapture log;
    // Does not throw on a wrong target; the failure shows only as one log message.
    client.updateAttachedProjectPath(trip, wrong);
    EXPECT_EQ(log.messages("PhotoEditor", "ProjectStorageService").size(), 1u);
    // The right place, told next, is followed: reads and writes reach it.
    client.updateAttachedProjectPath(trip, package("Moved.peloraproject").databaseURL());
    session.write([](Connection& c) { c.execute("UPDATE projects SET name = 'Found'"); });
    EXPECT_EQ(projectName(session), "Found");
    // Still one message: the second call, with the right place, logged nothing.
    EXPECT_EQ(log.messages("PhotoEditor", "ProjectStorageService").size(), 1u);

    // Close first, then move back, so the next target starts with a fresh session on a package at
    // its original place.
    client.closeProjectDatabase(trip);
    fs::rename(directory.path() / "Moved.peloraproject", directory.path() / "Trip.peloraproject");
  }
}

// A rename is told twice, by the rename itself and by the package's
// presenter, at about the same time: each follows with a write of its own,
// and neither may find the project detached by the other.
TEST_F(ProjectSessions, AMoveToldTwiceAtOnceKeepsTheProjectAttached) {
  auto trip = reference("Trip.peloraproject");
  client.prepareProject(trip, [](const Database&) {});
  auto session = *client.getProjectDatabase(trip);
  LogCapture log;
  std::atomic<int> failures{0};
  const fs::path places[] = {directory.path() / "Trip.peloraproject", directory.path() / "Moved.peloraproject"};
  for (int round = 0; round < 40; ++round) {
    // Even rounds move from Trip to Moved, odd ones back: round 0 goes from places[0] to
    // places[1], round 1 the other way.
    const fs::path& from = places[round % 2];
    const fs::path& to = places[(round + 1) % 2];
    fs::rename(from, to);
    const URL target = package(to.filename()).databaseURL();
    // Captures this round's locals by reference, which holds because the other thread is joined
    // before the round ends. Both threads write the same name, so their order does not matter.
    auto follow = [&] {
      client.updateAttachedProjectPath(trip, target);
      try {
        session.write([&](Connection& c) { c.execute("UPDATE projects SET name = ?", to.stem().string()); });
      } catch (const std::exception&) {
        // Counted instead of thrown on, since an exception must not leave the second thread.
        ++failures;
      }
    };
    std::thread other(follow);
    follow();
    other.join();
  }
  EXPECT_EQ(failures.load(), 0);
  EXPECT_TRUE(log.messages("PhotoEditor", "ProjectStorageService").empty());
  // The last round, 39, is odd and moves the project back to Trip.
  EXPECT_EQ(projectName(session), "Trip");
  client.closeProjectDatabase(trip);
}

// A project renamed while its window reads and observes it: every reader
// of the session reads on through each move and its following, none finds
// the project missing for a moment, the observation delivers each new name,
// and nothing is made where the project was.
TEST_F(ProjectSessions, ReadsAndObservationsGoOnThroughRenamesAndNothingIsMadeWhereTheProjectWas) {
  auto trip = reference("Trip.peloraproject");
  client.prepareProject(trip, [](const Database&) {});
  auto session = *client.getProjectDatabase(trip);
  // Guards both lists and serves the condition variable: deliveries and errors can arrive on
  // another thread than the test's.
  std::mutex mutex;
  std::condition_variable delivered;
  std::vector<std::string> failures;
  std::vector<std::string> observed;
  auto failed = [&](std::exception_ptr error) {
    std::lock_guard lock(mutex);
    failures.push_back(describeError(error));
  };
  // Has to come before the first rename, while the package is still where the session was opened.
  openEveryReader(session);
  auto token = ValueObservation<std::string>([](Connection& c) {
                 return *c.fetchOne<std::string>("SELECT name FROM projects");
               })
                   .removingDuplicates()
                   .start(
                       session, [](std::function<void()> deliver) { deliver(); },
                       [&](const std::string& name) {
                         std::lock_guard lock(mutex);
                         observed.push_back(name);
                         delivered.notify_all();
                       },
                       failed);
  // Four threads against the five readers opened above, so one connection stays free of them.
  Readers readers(session, 4);
  const fs::path places[] = {directory.path() / "Trip.peloraproject", directory.path() / "Moved.peloraproject"};
  std::vector<std::string> written;
  for (int round = 0; round < 30; ++round) {
    const fs::path& from = places[round % 2];
    const fs::path& to = places[(round + 1) % 2];
    fs::rename(from, to);
    client.updateAttachedProjectPath(trip, package(to.filename()).databaseURL());
    // The round number makes each name new ("Moved 0", "Trip 1", "Moved 2"), so removingDuplicates
    // has no reason to drop one.
    const std::string name = to.stem().string() + " " + std::to_string(round);
    session.write([&](Connection& c) { c.execute("UPDATE projects SET name = ?", name); });
    written.push_back(name);
    // Checked after the write, so that neither following the move nor writing has brought the old
    // place back.
    EXPECT_FALSE(fs::exists(from)) << "round " << round;
  }
  for (auto& failure : readers.stop()) failures.push_back(failure);
  {
    std::unique_lock lock(mutex);
    // Delivery may lag behind the write, hence the wait. Only the last name is waited for; the
    // earlier ones are not compared.
    EXPECT_TRUE(delivered.wait_for(lock, std::chrono::seconds(20),
                                   [&] { return !observed.empty() && observed.back() == written.back(); }))
        << (observed.empty() ? "nothing observed" : observed.back());
  }
  token.cancel();
  // GoogleTest evaluates the streamed message only when the check fails, so front() is not called
  // on an empty list.
  EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first: " << failures.front();
  EXPECT_EQ(projectName(session), written.back());
  client.closeProjectDatabase(trip);
}

// A project folder renamed (the folder, then the package in it) while a
// watcher of the folder tells the session of the package the moment it
// shows under the folder's new name, a place the rename only passes
// through, and the rename then tells it of the end: the project stays
// attached all along, and every read finds it.
TEST_F(ProjectSessions, ARenameToldOfAPlaceItPassesThroughKeepsTheProjectAttached) {
  client.createProjectFolder(CreateProjectFolderRequest(ProjectFolder{root("Shoot")}));
  const auto shoot = reference("Shoot/Shoot.peloraproject");
  // The folder was created through the client and not by makeProject, so the schema and the
  // project row are put in here.
  client.withDirectProjectDatabase(shoot, [](const Database& database) {
    prepareProjectDatabase(database);
    database.write([](Connection& c) { c.execute("INSERT INTO projects (id, name) VALUES (1, 'Shoot')"); });
  });
  client.prepareProject(shoot, [](const Database&) {});
  auto session = *client.getProjectDatabase(shoot);
  openEveryReader(session);
  Readers readers(session, 4);
  auto location = ProjectLocation::folder(ProjectFolder{root("Shoot")}, package("Shoot/Shoot.peloraproject"));
  for (int round = 0; round < 20; ++round) {
    const std::string name = round % 2 == 0 ? "Wedding" : "Shoot";
    const std::string leaving = location.package().url.url().lastPathComponent();
    // In round 0 this is Wedding/Shoot.peloraproject/Project.sqlite: the folder already has its
    // new name, the package still its old one.
    const URL passedThrough = package(fs::path(name) / leaving).databaseURL();
    // Lets the watcher end in rounds where the rename is over before it ever sees the passing
    // place.
    std::atomic<bool> renamed{false};
    std::thread watcher([&] {
      // Polls without a pause because the place exists only between the two moves of the rename.
      // It tells the session at most once.
      while (!renamed.load()) {
        if (fs::exists(passedThrough.fileSystemPath())) {
          client.updateAttachedProjectPath(shoot, passedThrough);
          return;
        }
      }
    });
    location = client.renameProjectLocation(location, name);
    renamed = true;
    // Joined before the final place is told. A late call from the watcher would otherwise point
    // the session back at a path that is already gone.
    watcher.join();
    client.updateAttachedProjectPath(shoot, location.package().databaseURL());
    session.write([&](Connection& c) { c.execute("UPDATE projects SET name = ?", name); });
    // On a failure ASSERT leaves the test at once, and the destructor of the readers still joins
    // their threads.
    ASSERT_EQ(projectName(session), name) << "round " << round;
  }
  const auto failures = readers.stop();
  EXPECT_TRUE(failures.empty()) << failures.size() << " failed, first: " << failures.front();
  // Opened directly at the final location. Round 19, the last, is odd, so both the package and the
  // name written to it are Shoot.
  client.withDirectProjectDatabase(ProjectDatabaseReference(location.package()),
                                   [&](const Database& database) { EXPECT_EQ(projectName(database), "Shoot"); });
  client.closeProjectDatabase(shoot);
}

}  // namespace
}  // namespace pelora
