// Keeps a project window's working-set tables in step with the project: it
// observes the grid's working-set request and rebuilds the tables once after
// the first load, then for each later value, at most once every 0.25 s with
// the latest value. Until the first rebuild has finished the window's shared
// loading flag stays set. A rebuild that a full disk refuses is tried again
// with its value (or a later one) once the disk has room: a pause after the
// refusal, 5 s growing to 30 s while it stays full (see
// Clocks/RefusalRetry.h and URL/DiskRoom.h); the first one holds its thread
// meanwhile, the later ones none.
#pragma once

#include <optional>
#include <chrono>
#include <cstdint>
#include <stop_token>
#include <variant>

#include "Clocks/RefusalRetry.h"
#include "Coding/Coding.h"
#include "Concurrency/AsyncStream.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ProjectFeature/Primary/WorkingSetRequest.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"

namespace pelora {

// The fetched fields' observations are compiled once, in WindowFetches.cpp.
extern template class SharedFetch<WorkingSetRequest::Value>;
extern template class SharedFetch<WorkingSetIds>;
extern template class SharedFetch<WorkingSetSelectionValue>;
// Compiled once, in ProjectModel's SharedViewSettings.cpp.
PELORA_SHARED_EXTERN(WorkingSetSelectionValue)
PELORA_SHARED_EXTERN(ProjectMode)
PELORA_SHARED_EXTERN(WorkingSetScope)

class Database;

struct WorkingSetFeature {
  // The longest a burst of changes waits for its rebuild.
  static constexpr std::chrono::milliseconds rebuildInterval{250};
  // The pauses after a rebuild the disk had no room for.
  static constexpr RefusalRetry::Pauses roomPauses = kPausesForRoom;

  struct State {
    std::int64_t projectId = 0;
    // The window's flag, shared with the primary area and the photo editors.
    Shared<bool> isLoadingWorkingSet{true};
    // The window's mode; read by views, not by this feature.
    SharedReader<ProjectMode> projectMode = SharedReader<ProjectMode>::constant(ProjectMode::grid);
    // Hold their empty values with no request until `task` loads them.
    SharedFetch<WorkingSetRequest::Value> items{WorkingSetRequest::Value::empty};
    SharedFetch<WorkingSetIds> workingSetIds{WorkingSetIds()};
    SharedFetch<WorkingSetSelectionValue> workingSetSelection{WorkingSetSelectionValue::empty};

    State() = default;
    State(std::int64_t projectId, Shared<bool> isLoadingWorkingSet, SharedReader<ProjectMode> projectMode)
        : projectId(projectId),
          isLoadingWorkingSet(std::move(isLoadingWorkingSet)),
          projectMode(std::move(projectMode)) {}

    PELORA_STATE(State, projectId, isLoadingWorkingSet, projectMode, items, workingSetIds, workingSetSelection)
  };

  struct didCompleteFirstLoad {
    PELORA_EMPTY_CASE(didCompleteFirstLoad, "didCompleteFirstLoad")
  };
  // Sent after each later rebuild, in tests only: there it is the one sign
  // that a rebuild happened.
  struct didUpdateWorkingSet {
    PELORA_EMPTY_CASE(didUpdateWorkingSet, "didUpdateWorkingSet")
  };
  // Sent by the view when it comes on screen; its effect lives until the
  // view leaves.
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct Action : std::variant<didCompleteFirstLoad, didUpdateWorkingSet, task> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;

  // The first part of `task`: loads `items` for the project, rebuilds the
  // tables, loads the other two fields and sends `didCompleteFirstLoad`;
  // answers the value rebuilt from, after which `task` rebuilds for each
  // later value until `items` ends or the work is cancelled (without a
  // thread while it waits). Nothing is sent once `token` asks to stop, and
  // nothing is answered then. A first rebuild the disk has no room for waits
  // for room, then rebuilds from the value of that moment, which it answers.
  // Throws what the loads and the first rebuild throw otherwise.
  static std::optional<WorkingSetRequest::Value> loadFirst(const State& state, const Send<Action>& send,
                                                           const std::stop_token& token);

  // One rebuild of the working-set tables with `value` (its ids, in its
  // query's order), in one write of `database`: the tables hold the value
  // followed, never a later state of the project that the stream of values
  // may not tell apart from it. Throws the database's errors.
  static void rebuild(const Database& database, const WorkingSetRequest::Value& value);

  // What follows the first rebuild, made from `rebuilt`: the values of
  // `changes` (the value held when it started, then each different one),
  // of which the first is passed over only when it equals `rebuilt`. A change
  // that landed between the first load and the start of `changes` (another
  // sidebar item chosen during the first rebuild) is therefore rebuilt, not
  // lost.
  static AsyncStream<WorkingSetRequest::Value> valuesAfter(AsyncStream<WorkingSetRequest::Value> changes,
                                                           WorkingSetRequest::Value rebuilt);
};

}  // namespace pelora
