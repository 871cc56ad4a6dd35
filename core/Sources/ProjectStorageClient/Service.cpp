#include "ProjectStorageClient/Service.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>
#include <filesystem>

#include "ApplicationDirectories/ApplicationDirectoryAccessors.h"
#include "Coding/UUID.h"
#include "DamagedDatabaseFiles/DamagedTrees.h"
#include "DamagedDatabaseFiles/RecentCopies.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Database/DatabaseError.h"
#include "Dependencies/Dependencies.h"
#include "FileEnumeration/FileOperations.h"
#include "Logging/Logger.h"
#include "ProjectModel/Schema/ProjectSchemaCheck.h"
#include "ProjectStorage/OpenProjectDatabases.h"
#include "URL/FileError.h"

namespace pelora {

namespace {

constexpr const char* kProjectSchema = "project";

std::string describeNoRoom(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "no room";
  }
}

const Logger& serviceLog() {
  static const Logger logger("ProjectStorageService");
  return logger;
}

}  // namespace

// HostScratch ----------------------------------------------------------------

HostScratch::HostScratch(URL url, std::string trackedProjectPath)
    : url_(std::move(url)), trackedProjectPath_(std::move(trackedProjectPath)) {}

HostScratch::~HostScratch() {
  std::string path = url_.fileSystemPath();
  for (const char* suffix : {"", "-wal", "-shm"}) ::unlink((path + suffix).c_str());
}

URL HostScratch::directoryURL() { return applicationCachesDirectory().appending("project-hosts", DirectoryHint::isDirectory); }

URL HostScratch::fallbackDirectoryURL() {
  std::error_code error;
  std::filesystem::path folder = std::filesystem::temp_directory_path(error);
  if (error) folder = "/tmp";
  return URL::fileURL((folder / "pelora-project-hosts").string(), true);
}

URL HostScratch::makeURL() { return makeURL(directoryURL()); }

URL HostScratch::makeURL(const URL& directory) {
  std::error_code error;
  std::filesystem::create_directories(directory.fileSystemPath(), error);
  if (error) throw FileError::fromErrno(error.value(), directory.fileSystemPath(), true);
  return directory.appending(UUID::random().uuidString() + ".sqlite", DirectoryHint::notDirectory);
}

std::string HostScratch::trackedProjectPath() const {
  std::lock_guard lock(mutex_);
  return trackedProjectPath_;
}

void HostScratch::setTrackedProjectPath(std::string path) {
  std::lock_guard lock(mutex_);
  trackedProjectPath_ = std::move(path);
}

// ProjectStorageService ---------------------------------------------------------

std::string ProjectStorageService::attachmentURI(const std::string& path) {
  return "file:" + percentEncodePath(path) + "?mode=rw";
}

Database ProjectStorageService::openExistingProjectFile(const ProjectDatabaseReference& reference,
                                                       DatabaseConfiguration configuration) {
  std::string path = reference.fileUrl.fileSystemPath();
  try {
    return Database::openPool(attachmentURI(path), std::move(configuration));
  } catch (const DatabaseError&) {
    std::error_code error;
    if (!std::filesystem::exists(path, error) && !error) {
      throw ProjectStorageError(ProjectStorageError::Code::missingProjectDatabase, reference.fileUrl);
    }
    throw;
  }
}

// A pool on the project file itself, with the project's connection set-up.
Database ProjectStorageService::openDirect(const ProjectDatabaseReference& reference) const {
  return openExistingProjectFile(reference, database_.configuration());
}

// Runs `steps` on a direct pool, then closes it (drops the last handle),
// whatever happened; the first error passes on.
void ProjectStorageService::runOnDirectPool(const ProjectDatabaseReference& reference,
                                            const ProjectDatabaseBody& steps) const {
  std::optional<Database> pool = openDirect(reference);
  std::exception_ptr failure;
  try {
    steps(*pool);
  } catch (...) {
    failure = std::current_exception();
  }
  pool.reset();
  if (failure) std::rethrow_exception(failure);
}

bool ProjectStorageService::replaceUnusableFile(const ProjectDatabaseReference& reference,
                                                bool fullExamination) const {
  if (!database_.salvageableFile) return false;
  std::lock_guard lock(salvageMutex_);
  const auto open = [&] {
    return dependency<OpenProjectDatabasesKey>()->isOpenDatabaseFile(reference.fileUrl.fileSystemPath());
  };
  // Damage met by an opening that follows a window's close for that damage:
  // the closed session's last holders (the window's reads and observers
  // winding down, which can take seconds) let go of it meanwhile.
  for (int wait = 0; fullExamination && wait < 1000 && open(); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // A session's connections hold the file: it is in use, and sound enough.
  if (open()) return false;
  DamageExamination examination;
  // Before each opening, only what opening the file reads: the header, the
  // schema, the record of the migrations and what they made. A full
  // examination reads every page, which an opening of a large project
  // should not wait for; it confirms the damage an opening met.
  examination.quickCheck = fullExamination;
  examination.copiesWaitingLog = fullExamination;
  const ApplicationDatabaseFile file = database_.salvageableFile(reference);
  return replaceUnusableDatabaseFile(file, examination).has_value();
}

void ProjectStorageService::withDirectPool(const ProjectDatabaseReference& reference,
                                           const ProjectDatabaseBody& steps) const {
  replaceUnusableFile(reference, false);
  std::string damage;
  std::exception_ptr failure;
  try {
    runOnDirectPool(reference, steps);
    return;
  } catch (const DatabaseError& error) {
    if (!isDamagedDatabaseError(error)) throw;
    damage = error.what();
    failure = std::current_exception();
  } catch (const ProjectDatabaseDamagedError& error) {
    damage = error.what();
    failure = std::current_exception();
  }
  // The pool is closed: the file is examined as it now lies. The failure
  // passes on when the file is sound (it came from elsewhere: the settings).
  if (!replaceUnusableFile(reference, true)) std::rethrow_exception(failure);
  serviceLog().notice("The project database %s was set aside after: %s", reference.fileUrl.fileSystemPath().c_str(),
                      damage.c_str());
  runOnDirectPool(reference, steps);
}

void ProjectStorageService::prepareProject(const ProjectDatabaseReference& reference, const ProjectDatabaseBody& body) {
  // The copy the last closing takes holds the project open meanwhile.
  awaitRecentCopies(reference);
  withDirectPool(reference, [&](const Database& pool) {
    // Every page of the file is read once before the opening writes or the
    // window reads: damage in a large table or an index that the look
    // before the opening does not read would otherwise show as a project
    // without photos, or a filter that keeps its last result. A damaged
    // index is made again from its table, and the file kept; damage to a
    // table's own pages sets the file aside (below, in withDirectPool) for
    // a fresh one with what it still holds.
    if (database_.salvageableFile) {
      if (auto damage = mendDamagedIndexes(pool, "ProjectStorageService"))
        throw DatabaseError(11 /* SQLITE_CORRUPT */, *damage);
    }
    database_.migrate(pool);
    pool.write([&](Connection& connection) {
      database_.recreateTransientTables(connection);
      database_.installTemporaryTriggers(connection);
    });
    body(pool);
  });
  std::shared_ptr<HostScratch> scratch;
  Database session = openSession(reference, scratch);
  std::lock_guard lock(mutex_);
  sessions_.insert_or_assign(reference, SessionState{std::move(session), std::move(scratch)});
}

void ProjectStorageService::withDirectProjectDatabase(const ProjectDatabaseReference& reference,
                                                      const ProjectDatabaseBody& body) {
  withDirectPool(reference, body);
}

Database ProjectStorageService::openSession(const ProjectDatabaseReference& reference,
                                            std::shared_ptr<HostScratch>& scratch) const {
  // The host is a scratch of the caches: a full disk there (or one that
  // refuses its folder) must not keep the project from opening. It opens
  // in the system's temporary folder then, which lies on another disk most
  // often; a project whose own disk is full fails there the same way, and
  // that failure passes on.
  try {
    return openSession(reference, scratch, HostScratch::makeURL());
  } catch (...) {
    const auto error = std::current_exception();
    if (!isNoRoomError(error)) throw;
    serviceLog().notice("The project's host could not be made among the caches (%s); it is made in the temporary "
                        "folder instead",
                        describeNoRoom(error).c_str());
  }
  return openSession(reference, scratch, HostScratch::makeURL(HostScratch::fallbackDirectoryURL()));
}

Database ProjectStorageService::openSession(const ProjectDatabaseReference& reference,
                                            std::shared_ptr<HostScratch>& scratch, URL url) const {
  scratch = std::make_shared<HostScratch>(std::move(url), reference.fileUrl.fileSystemPath());
  auto configuration = database_.configuration();
  // The pool's set-up holds the scratch: its files go when the pool goes.
  // It holds the noting of the project's database as open in this process
  // too, which ends with the pool as well.
  configuration.prepareConnection = [prepare = configuration.prepareConnection, scratch,
                                     opened = dependency<OpenProjectDatabasesKey>()->noteOpen(reference.fileUrl),
                                     installTriggers = database_.installTemporaryTriggers](Connection& connection) {
    if (prepare) prepare(connection);
    if (!connection.isAttached(kProjectSchema)) {
      connection.attach(attachmentURI(scratch->trackedProjectPath()), kProjectSchema);
    }
    // Dropped and made anew each time, so none stays bound to a detached table.
    installTriggers(connection);
  };
  return Database::openPool(scratch->url().fileSystemPath(), std::move(configuration));
}

std::unordered_map<ProjectDatabaseReference, ProjectStorageService::SessionState>
ProjectStorageService::copySessions() const {
  std::lock_guard lock(mutex_);
  return sessions_;
}

std::optional<Database> ProjectStorageService::getProjectDatabase(const ProjectDatabaseReference& reference) const {
  auto sessions = copySessions();
  auto found = sessions.find(reference);
  if (found == sessions.end()) return std::nullopt;
  return found->second.database;
}

void ProjectStorageService::updateAttachedProjectPath(const ProjectDatabaseReference& reference, const URL& newURL) {
  auto sessions = copySessions();
  auto found = sessions.find(reference);
  if (found == sessions.end()) return;
  const auto& session = found->second;
  std::string path = newURL.fileSystemPath();
  std::lock_guard attaching(attachmentMutex_);
  const bool alreadyFollowed = session.scratch->trackedProjectPath() == path;
  try {
    // Nothing there to attach: the project stays attached as it is (its open
    // files follow a move) rather than being detached with nothing to put
    // back in its place.
    if (!fileExists(path)) throw FileError(FileError::Code::fileNoSuchFile, path, ENOENT);
    // A session whose project an earlier attempt could not attach again has
    // it no longer, and must still follow the next path it is told.
    bool attached = session.database.writeWithoutTransaction(
        [](Connection& connection) { return connection.isAttached(kProjectSchema); });
    // Told again of a move already followed: the project is where it should be.
    if (attached && alreadyFollowed) return;
    // Each connection lets go of the old file for the new one in one step,
    // while the project's windows read on: none finds the project missing.
    // Attaching prepares each connection again, which recreates the
    // project's temporary triggers; the writer's set-ups bring back those of
    // other components (the undo engine's) in the same step.
    session.database.reattach(attachmentURI(path), kProjectSchema);
    // Connections opened from now on attach it there. A path that could not
    // be followed is not taken: told again, it is tried again.
    session.scratch->setTrackedProjectPath(path);
  } catch (const std::exception& error) {
    serviceLog().error("Failed to refresh project attachment after rename: %s", error.what());
  }
}

ProjectLocation ProjectStorageService::whileNoMoveIsFollowed(const std::function<ProjectLocation()>& move) {
  std::lock_guard attaching(attachmentMutex_);
  return move();
}

ProjectStorageService::~ProjectStorageService() {
  stopCopies_->store(true);
  awaitRecentCopies();
}

void ProjectStorageService::awaitRecentCopies(const std::optional<ProjectDatabaseReference>& reference) {
  std::vector<std::thread> waited;
  {
    std::lock_guard lock(copiesMutex_);
    for (auto it = copies_.begin(); it != copies_.end();) {
      if (reference && it->reference != *reference) {
        ++it;
        continue;
      }
      waited.push_back(std::move(it->thread));
      it = copies_.erase(it);
    }
  }
  for (auto& thread : waited)
    if (thread.joinable()) thread.join();
}

void ProjectStorageService::closeProjectDatabase(const ProjectDatabaseReference& reference) {
  std::optional<SessionState> session;
  {
    std::lock_guard lock(mutex_);
    auto found = sessions_.find(reference);
    if (found == sessions_.end()) return;
    session = std::move(found->second);
    sessions_.erase(found);
  }
  if (!database_.salvageableFile) return;
  const std::string path = session->scratch->trackedProjectPath();
  // The session goes at once, with its scratch files; the copy reads the
  // project file on a connection of its own, in one read transaction (the
  // project as the session left it, whatever another opening writes).
  session.reset();
  const Date now = Date::now();
  std::thread thread([path, now, stop = stopCopies_] {
    try {
      ConnectionOptions options;
      options.readonly = true;
      options.create = false;
      options.busyTimeout = std::chrono::milliseconds(5000);
      auto connection = Connection::open("file:" + percentEncodePath(path) + "?mode=ro", options);
      connection->beginTransaction();
      connection->fetchOne<std::int64_t>("SELECT count(*) FROM sqlite_master");
      const auto outcome = keepRecentCopy(*connection, "main", path, now, [&] { return stop->load(); });
      connection->rollback();
      if (outcome == RecentCopyOutcome::unsound)
        serviceLog().error("The recent copy of %s read back damaged and was not kept", path.c_str());
    } catch (const std::exception& error) {
      serviceLog().error("No recent copy of %s could be taken: %s", path.c_str(), error.what());
    }
  });
  std::lock_guard lock(copiesMutex_);
  copies_.push_back({reference, std::move(thread)});
}

void ProjectStorageService::purgeHostScratch() {
  std::error_code error;
  std::filesystem::remove_all(HostScratch::directoryURL().fileSystemPath(), error);
  std::filesystem::remove_all(HostScratch::fallbackDirectoryURL().fileSystemPath(), error);
}

}  // namespace pelora
