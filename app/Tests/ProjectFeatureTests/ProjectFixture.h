// A project database with its undo engine, photos made of files (or
// photo-library assets), a working set and a selection, and a toast bus that
// records what it is sent. Its members are compiled once, in
// ProjectFixture.cpp (the ProjectFixture library), for the many tests
// that hold one.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Database/DefaultDatabase.h"
#include "ProjectModel/Schema/ProjectInstallation.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "ProjectSchemaFixture/ProjectSchemaFixture.h"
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
};

}  // namespace pelora::testing
