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

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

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
  // The folder that holds the scratch files.
  static URL directoryURL();

  const URL& url() const { return url_; }
  // The project file that new connections of the session attach.
  std::string trackedProjectPath() const;
  void setTrackedProjectPath(std::string path);

 private:
  URL url_;
  mutable std::mutex mutex_;
  std::string trackedProjectPath_;
};

class ProjectStorageService {
 public:
  struct SessionState {
    Database database;
    std::shared_ptr<HostScratch> scratch;
  };

  explicit ProjectStorageService(ProjectDatabaseEntryPoints database) : database_(std::move(database)) {}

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
  void closeProjectDatabase(const ProjectDatabaseReference& reference);
  static void purgeHostScratch();

  const ProjectLocator& projectLocator() const { return locator_; }
  const ProjectDatabaseEntryPoints& databaseEntryPoints() const { return database_; }

  // The URI by which a session attaches a project file: read-write, never
  // created.
  static std::string attachmentURI(const std::string& path);
  // A pool on a project file that must already be there, opened through
  // attachmentURI so that a file gone since it was located is never created
  // empty in its place. A missing file throws ProjectStorageError
  // (missingProjectDatabase); other failures throw DatabaseError.
  static Database openExistingProjectFile(const ProjectDatabaseReference& reference,
                                          DatabaseConfiguration configuration);

 private:
  Database openDirect(const ProjectDatabaseReference& reference) const;
  void withDirectPool(const ProjectDatabaseReference& reference, const ProjectDatabaseBody& steps) const;
  Database openSession(const ProjectDatabaseReference& reference, std::shared_ptr<HostScratch>& scratch) const;
  std::unordered_map<ProjectDatabaseReference, SessionState> copySessions() const;

  mutable std::mutex mutex_;
  std::unordered_map<ProjectDatabaseReference, SessionState> sessions_;
  // One re-attachment at a time, and none during a rename: a move is told
  // more than once, and one telling must not detach the project under
  // another's write.
  std::mutex attachmentMutex_;
  ProjectLocator locator_;
  ProjectDatabaseEntryPoints database_;
};

}  // namespace pelora
