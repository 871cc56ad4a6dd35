// The owner of the open project databases behind the live storage client.
//
// An open project is a session: a database pool whose main database is a
// private scratch file in "project-hosts" of the caches folder, with the
// project's "Project.sqlite" attached as `project` on every connection.
// Project SQL names its tables without a schema, so it reaches the project
// through the attachment. The attachment goes through a "file:" URI with
// mode=rw: a project file that is gone makes the connection fail instead of
// leaving an empty database in its place.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "DamagedDatabaseFiles/DamagedDatabaseFiles.h"
#include "ProjectStorageClient/Client.h"

namespace pelora {

// What the service needs of the project database: the set-up of every
// connection, the schema migrations, the per-opening tables and the
// temporary triggers of a connection (each dropped and made anew). The live
// client gives the project model's.
struct ProjectDatabaseEntryPoints {
  std::function<DatabaseConfiguration()> configuration;
  std::function<void(const Database&)> migrate;
  // Inside a write: drops and re-creates the per-opening tables.
  std::function<void(Connection&)> recreateTransientTables;
  std::function<void(Connection&)> installTemporaryTriggers;
  // The project's file as one that is set aside when it cannot be used
  // (DamagedDatabaseFiles): its configuration and migrations, the check of
  // what they made, what a carry-over puts back and the words for its
  // tables. Unset, a file is opened as it is.
  std::function<ApplicationDatabaseFile(const ProjectDatabaseReference&)> salvageableFile;
};

// The scratch file of one session. Deleting the last reference deletes the
// file and its "-wal" and "-shm" companions, ignoring errors.
class HostScratch {
 public:
  explicit HostScratch(URL url, std::string trackedProjectPath);
  ~HostScratch();
  HostScratch(const HostScratch&) = delete;
  HostScratch& operator=(const HostScratch&) = delete;

  // A new scratch file URL: "<caches>/project-hosts/<UPPER-CASE UUID>.sqlite",
  // creating the folder. Throws FileError.
  static URL makeURL();
  // The same in `directory`.
  static URL makeURL(const URL& directory);
  // The folder that holds the scratch files.
  static URL directoryURL();
  // Where they go while the caches' disk has no room for one: the system's
  // temporary folder.
  static URL fallbackDirectoryURL();

  const URL& url() const { return url_; }
  // The project file that new connections of the session attach.
  std::string trackedProjectPath() const;
  void setTrackedProjectPath(std::string path);

 private:
  URL url_;
  mutable std::mutex mutex_;
  std::string trackedProjectPath_;
};

// The live client's project file (`salvageableFile`): never replaced by one
// that holds nothing of it; its own row put back from the sidecar when it
// was lost, so that the photos referring to it stay; the facts of its files
// made again; its first pages and its small tables (the project's row, its
// looks, its history) examined at each opening; its latest recent copy
// (RecentCopies.h) the one a salvage falls back on.
ApplicationDatabaseFile salvageableProjectFile(const ProjectDatabaseReference& reference);

class ProjectStorageService {
 public:
  struct SessionState {
    Database database;
    std::shared_ptr<HostScratch> scratch;
  };

  explicit ProjectStorageService(ProjectDatabaseEntryPoints database) : database_(std::move(database)) {}
  // Stops the recent copies still being taken (between two steps), and
  // waits for them: what they copied is removed.
  ~ProjectStorageService();
  ProjectStorageService(const ProjectStorageService&) = delete;
  ProjectStorageService& operator=(const ProjectStorageService&) = delete;

  // Before the migrations, the live client's project file has every page
  // of its tables and indexes checked (mendDamagedIndexes): a damaged index
  // is made again from its table, and damage to a table sets the file aside
  // as damage met on the direct pool does (openExistingProjectFile).
  void prepareProject(const ProjectDatabaseReference& reference, const ProjectDatabaseBody& body);
  void withDirectProjectDatabase(const ProjectDatabaseReference& reference, const ProjectDatabaseBody& body);
  std::optional<Database> getProjectDatabase(const ProjectDatabaseReference& reference) const;
  // Never fails: a failed re-attach is logged.
  void updateAttachedProjectPath(const ProjectDatabaseReference& reference, const URL& newURL);
  // Runs `move`, a rename of a project on disk in more than one step, with
  // no move followed meanwhile: one told of a place the rename passes
  // through (by a watcher of the folder) finds the project gone from it once
  // it runs, instead of re-attaching it there while it leaves.
  ProjectLocation whileNoMoveIsFollowed(const std::function<ProjectLocation()>& move);
  // Closes the session. A project the live client opened (one that is set
  // aside when it cannot be used) keeps a recent sound copy of its database
  // (RecentCopies.h), taken from the closed session on a thread of its own
  // at most once an hour, that a salvage falls back on: the close returns at
  // once, and a quit never waits for it (one stopped leaves a ".partial"
  // the next copy removes). The next opening of the project waits for it.
  void closeProjectDatabase(const ProjectDatabaseReference& reference);
  // Waits for the recent copies of `reference` being taken (all when none).
  void awaitRecentCopies(const std::optional<ProjectDatabaseReference>& reference = std::nullopt);
  static void purgeHostScratch();

  const ProjectLocator& projectLocator() const { return locator_; }
  const ProjectDatabaseEntryPoints& databaseEntryPoints() const { return database_; }

  // The URI by which a session attaches a project file: read-write, never
  // created.
  static std::string attachmentURI(const std::string& path);
  // A project file that cannot be used (this process may not read or write
  // it or its -wal and -shm, or something not a file stands in their place,
  // or opening it immutable finds it damaged: its header, its schema, the
  // record of its migrations) is set aside before a direct pool opens it,
  // and a fresh one holding what it yields takes its place (the photographer
  // is told through the SetAsideDatabasesKey board). So is one whose damage
  // the work on the direct pool meets (SQLite's "malformed", "not a
  // database", what the migrations made missing), once a full examination
  // of the file confirms it; the work then runs again on the fresh file. A
  // file that may not be read, or cannot be moved aside, is refused with
  // UnusableDatabaseFile, left as it was. A project open in this process is
  // never set aside.
  //
  // A pool on a project file that must already be there, opened through
  // attachmentURI so that a file gone since it was located is never created
  // empty in its place. A missing file throws ProjectStorageError
  // (missingProjectDatabase); other failures throw DatabaseError.
  static Database openExistingProjectFile(const ProjectDatabaseReference& reference,
                                          DatabaseConfiguration configuration);

 private:
  Database openDirect(const ProjectDatabaseReference& reference) const;
  void withDirectPool(const ProjectDatabaseReference& reference, const ProjectDatabaseBody& steps) const;
  void runOnDirectPool(const ProjectDatabaseReference& reference, const ProjectDatabaseBody& steps) const;
  // Sets the project file aside when it cannot be used (a look that reads
  // only its first pages, or the full examination); whether it did.
  bool replaceUnusableFile(const ProjectDatabaseReference& reference, bool fullExamination) const;
  Database openSession(const ProjectDatabaseReference& reference, std::shared_ptr<HostScratch>& scratch) const;
  Database openSession(const ProjectDatabaseReference& reference, std::shared_ptr<HostScratch>& scratch, URL url) const;
  std::unordered_map<ProjectDatabaseReference, SessionState> copySessions() const;

  mutable std::mutex mutex_;
  std::unordered_map<ProjectDatabaseReference, SessionState> sessions_;
  // One re-attachment at a time, and none during a rename: a move is told
  // more than once, and one telling must not detach the project under
  // another's write.
  std::mutex attachmentMutex_;
  ProjectLocator locator_;
  ProjectDatabaseEntryPoints database_;
  // One setting aside at a time: two openings of one project must not set
  // aside the fresh file the other made.
  mutable std::mutex salvageMutex_;
  struct RecentCopyTaking {
    ProjectDatabaseReference reference;
    std::thread thread;
  };
  std::mutex copiesMutex_;
  std::vector<RecentCopyTaking> copies_;
  std::shared_ptr<std::atomic<bool>> stopCopies_ = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace pelora
