// A project database with its undo engine, photos made of files (or
// photo-library assets), a working set and a selection, and a toast bus that
// records what it is sent. Its members are compiled once, in
// ProjectFixture.cpp (the ProjectFixture library), for the many tests
// that hold one.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Database/DefaultDatabase.h"
#include "ProjectModel/Schema/ProjectInstallation.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
#include "ScratchVolumes/ScratchVolume.h"
#include "SQLiteUndo/RefusedSteps.h"
#include "TestSupport/TestSupport.h"
// The undo stack has a member named `emit`, which Qt defines as a macro.
#pragma push_macro("emit")
#undef emit
#include "SQLiteUndo/UndoStack.h"
#pragma pop_macro("emit")
#include "ToastClient/ToastClient.h"
#include "UndoManager/UndoManager.h"

namespace pelora::testing {

class ProjectFixture {
 public:
  // Observed queries re-fetch through `observationExecutor` when one is
  // given.
  explicit ProjectFixture(std::function<void(std::function<void()>)> observationExecutor = {});
  // The same over the project's database file at `path`, opened as a
  // window opens it (a pool of connections), whose writes wait no more than
  // `busyTimeout` for another connection's lock, and whose undo engine
  // pauses `pauses` between the tries of a step the database refused.
  ProjectFixture(const std::filesystem::path& path, std::chrono::milliseconds busyTimeout,
                 RefusedSteps::Pauses pauses, std::function<void(std::function<void()>)> observationExecutor = {});

  void sql(const std::string& script) const;
  // Waits until the writes queued so far have run, with what follows each
  // (a queued undo step's report of its failure among it).
  void waitForWrites() const;
  template <class F>
  decltype(auto) run(F&& body) {
    return withDependencies(values, std::forward<F>(body));
  }

  // An import folder at `root` (a file URL text ending in "/").
  std::int64_t folder(const std::string& root) const;
  std::int64_t file(std::int64_t folderId, const std::string& relativeUrl) const;
  std::int64_t asset(const std::string& identifier) const;
  // A photo of these import items; the first is its primary image.
  std::int64_t photo(const std::vector<std::int64_t>& importItems, std::int64_t rating = 0) const;
  // The working set shows `ids`, of which `selected` are selected.
  void show(const WorkingSetIds& ids, const WorkingSetIds& selected, std::optional<std::int64_t> primary) const;
  WorkingSet::Value workingSet() const;
  std::int64_t count(const std::string& sql) const;
  std::vector<std::int64_t> ids(const std::string& sql) const;
  std::vector<ToastEvent> takeToasts();

  struct Toasts {
    std::mutex mutex;
    std::vector<ToastEvent> events;
  };
  // Made by the constructor (ProjectFixture.cpp), in this order: every
  // includer would otherwise compile the shared blocks of both pointers.
  Database database;
  std::shared_ptr<UndoManager> manager;
  std::shared_ptr<Toasts> toasts;
  DependencyValues values;

 private:
  void setUp();
};

// The project database's writes refused for the moment, on a real file
// system: its disk full (a small tmpfs, filled up) or its write lock held
// by another connection. The project is made in `folder()` and the refusal
// begun on it; `end` ends it.
class RefusedProjectWrites {
 public:
  enum class Kind { fullDisk, anotherConnectionsLock };
  // Why this kind cannot be made here, or none when it can.
  static std::optional<std::string> unavailable(Kind kind);

  explicit RefusedProjectWrites(Kind kind);
  ~RefusedProjectWrites();
  RefusedProjectWrites(const RefusedProjectWrites&) = delete;
  RefusedProjectWrites& operator=(const RefusedProjectWrites&) = delete;

  // Where the project's database goes, on a disk of its own for a full one.
  std::filesystem::path databasePath() const;
  // The disk filled to its last byte (the database's write-ahead log
  // emptied first, so the next write needs room), or the lock taken.
  void begin(const Database& database);
  void end();
  Kind kind() const { return kind_; }

 private:
  Kind kind_;
  TemporaryDirectory folder_;
  std::optional<ScratchVolume> disk_;
  std::unique_ptr<Connection> other_;
  bool begun_ = false;
};

// Steps the undo engine of `values` keeps after refusals: none once all are
// written (waited for at most `bound`). Asks for a try now while any waits.
bool waitUntilNoStepWaits(DependencyValues& values, std::chrono::milliseconds bound = std::chrono::seconds(60));

}  // namespace pelora::testing
