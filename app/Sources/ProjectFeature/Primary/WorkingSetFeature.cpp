/*
 * Loads the grid's value for a project, writes it into the working-set tables, then repeats the
 * write for later values of the same field. The `task` action runs two effects in sequence:
 * `loadFirst` leaves the value it rebuilt from in a shared slot, and the follower reads that slot
 * to decide where to begin. Later values pass through `valuesAfter`, a throttle and the retry
 * wrapper before they reach `rebuild`. Both phases wait out a full disk; other errors are thrown
 * by the first phase and reported by the second.
 */
#include "ProjectFeature/Primary/WorkingSetFeature.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <utility>

#include "Clocks/StreamTiming.h"
#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/DatabaseError.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/EachValue.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "URL/DiskRoom.h"

namespace pelora {

namespace {

using Value = WorkingSetRequest::Value;

// The dimensions a filter restricts, as "rating=… dates=2 …", or "none".
std::string describeFilter(const WorkingSetFilter& filter) {
  std::string text;
  auto add = [&](const char* name, std::size_t count) {
    if (count == 0) return;
    if (!text.empty()) text += ' ';
    text += std::string(name) + "=" + std::to_string(count);
  };
  // The rating is logged by value, the others by size. With every rating allowed, two cameras and
  // one lens, the text is "cameras=2 lenses=1".
  if (!filter.rating.isAll()) text = "rating=" + encodeJSON(filter.rating);
  add("captureDates", filter.captureDates.size());
  add("fileTypes", filter.fileTypes.size());
  add("cameras", filter.cameras.size());
  add("lenses", filter.lenses.size());
  add("groups", filter.groups.size());
  return text.empty() ? std::string("none") : text;
}

// Needs `value.query` to be set; the follower checks that before calling.
void logObserved(const Value& value) {
  const ProjectFilterQuery& query = *value.query;
  const std::string sidebar = encodeJSON(query.sidebarItemId);
  const std::string filter = describeFilter(query.filter);
  const std::string grouping = query.grouping ? encodeJSON(*query.grouping) : std::string("none");
  WorkingSetRequest::logger().debug("Observer: sidebar=%s filter=%s grouping=%s items=%ld of %ld ratings=%ld",
                                    sidebar.c_str(), filter.c_str(), grouping.c_str(),
                                    static_cast<long>(value.filteredCount()), static_cast<long>(value.unfilteredCount),
                                    static_cast<long>(value.ratings->size()));
}

void noteNoRoom() {
  WorkingSetRequest::logger().notice("The disk has no room for the working set: it is rebuilt once there is room");
}
void noteRoomAgain() { WorkingSetRequest::logger().notice("The working set is rebuilt again"); }

}  // namespace

// Dereferences `value.query`, so both callers turn away a value without one first.
void WorkingSetFeature::rebuild(const Database& database, const WorkingSetRequest::Value& value) {
  database.write([&](Connection& connection) { WorkingSetItem::populate(connection, *value.query, *value.filteredIds); });
}

AsyncStream<WorkingSetRequest::Value> WorkingSetFeature::valuesAfter(AsyncStream<WorkingSetRequest::Value> changes,
                                                                      WorkingSetRequest::Value rebuilt) {
  // Shared, because the predicate's own captures are const when it is called and copies of it must
  // agree on whether the first value has gone by.
  auto isFirst = std::make_shared<bool>(true);
  return changes.filter([rebuilt = std::move(rebuilt), isFirst](const Value& value) {
    // With A rebuilt, the changes A, B, A give B, A: only the first value is ever compared. The
    // changes B, A pass whole.
    const bool passOver = *isFirst && value == rebuilt;
    *isFirst = false;
    return !passOver;
  });
}

Effect<WorkingSetFeature::Action> WorkingSetFeature::reduce(State& state, const Action& action) const {
  if (std::holds_alternative<didCompleteFirstLoad>(action)) {
    state.isLoadingWorkingSet.set(false);
    return {};
  }
  if (std::holds_alternative<didUpdateWorkingSet>(action)) return {};

  // task: load, rebuild once, then follow the request's values. The state's
  // fields are shared references: the copy the effect holds is the store's.
  // A rebuild the disk has no room for is no fault: the value it was for is
  // rebuilt once there is room again, unless a later one comes first.
  auto loaded = std::make_shared<std::optional<Value>>();
  // Filled when the stream is built; the handler may dereference it because its values come out of
  // that stream.
  auto retried = std::make_shared<std::optional<RetriedValues<Value>>>();
  auto waitsForRoom = std::make_shared<bool>(false);
  auto follow = eachValueEffect<Action>(
      [state, loaded, retried]() -> AsyncStream<Value> {
        // The first phase stopped or had no query to rebuild from, so following ends at once.
        if (!*loaded) return AsyncStream<Value>::finished();
        retried->emplace(dependency<ContinuousClockKey>(), roomPauses,
                         [database = dependency<DefaultDatabaseKey>()] { return hasRoomToGoOn(database.path()); });
        // The value already rebuilt is dropped before the throttle, so it takes no place in an
        // interval.
        return (*retried)->values(throttle(valuesAfter(state.items.changes(), **loaded),
                                           dependency<ContinuousClockKey>(), rebuildInterval, /*latest=*/true));
      },
      [retried, waitsForRoom](Value value, const Send<Action>& send) {
        if (isCancelled() || !value.query) return;
        logObserved(value);
        try {
          rebuild(dependency<DefaultDatabaseKey>(), value);
        } catch (const CancellationError&) {
          return;
        } catch (...) {
          // Once cancelled, a failure of any kind is dropped without a report.
          if (isCancelled()) return;
          const std::exception_ptr error = std::current_exception();
          if (isNoRoomError(error)) {
            // The flag spans a run of refusals: three in a row and then a success log one notice
            // of no room and one of room again.
            if (!std::exchange(*waitsForRoom, true)) noteNoRoom();
            (*retried)->refused(std::move(value));
            return;
          }
          // Only this value's rebuild is given up; the effect keeps following later ones.
          reportIssue(describeError(error));
          return;
        }
        (*retried)->succeeded();
        if (std::exchange(*waitsForRoom, false)) noteRoomAgain();
        if (currentDependencyContext() == DependencyContext::test && !isCancelled()) send(didUpdateWorkingSet{});
      });
  // The order matters: the follower's stream is built from `loaded`, which the first effect fills.
  return Effect<Action>::concatenate(
      Effect<Action>::run([state, loaded](Send<Action> send, std::stop_token token) {
        *loaded = loadFirst(state, send, token);
      }),
      std::move(follow));
}

std::optional<WorkingSetRequest::Value> WorkingSetFeature::loadFirst(const State& state, const Send<Action>& send,
                                                                     const std::stop_token& token) {
  const Database database = dependency<DefaultDatabaseKey>();

  // A failed load has already been reported by the field; without a value
  // there is nothing to rebuild from, and the flag stays set.
  state.items.load(WorkingSetRequest{.projectId = state.projectId}, database);
  Value loaded = state.items.get();
  // A project opened on a full disk: the window shows its loading until the
  // disk has room, and the rebuild is then made with the value of that
  // moment, the pauses as those of the later rebuilds.
  auto pause = roomPauses.first;
  // Each new attempt reads `items` again, so after a wait the rebuild uses the value held by then.
  for (bool waited = false;; loaded = state.items.get()) {
    if (!loaded.query) return std::nullopt;
    try {
      rebuild(database, loaded);
      if (waited) noteRoomAgain();
      break;
    } catch (...) {
      // Everything but a lack of room, cancellation included, leaves through here.
      if (!isNoRoomError(std::current_exception())) throw;
    }
    if (!std::exchange(waited, true)) noteNoRoom();
    const auto clock = dependency<ContinuousClockKey>();
    // Pauses at least once after a refusal, even if the disk already reports room. The pause
    // doubles up to the longest, 5, 10, 20, 30, 30 s, and is not reset when a further attempt is
    // refused.
    do {
      if (token.stop_requested()) return std::nullopt;
      clock->sleep(pause);
      pause = std::min(pause * 2, roomPauses.longest);
    } while (!hasRoomToGoOn(database.path()));
  }
  // Both loads come before the action, so the loading flag is cleared only after they have been
  // made.
  state.workingSetIds.load(WorkingSetIDs{.scope = WorkingSetScope::all}, database);
  state.workingSetSelection.load(WorkingSetSelection{}, database);
  if (token.stop_requested()) return std::nullopt;
  send(didCompleteFirstLoad{});
  const Value current = state.items.get();
  WorkingSetRequest::logger().debug("Initial load: items: %ld of %ld", static_cast<long>(current.filteredCount()),
                                    static_cast<long>(current.unfilteredCount));
  // Answers the value rebuilt from, not `current`. If `items` went from A to B meanwhile,
  // answering B would make `valuesAfter` pass over B and leave the tables on A.
  return loaded;
}

PELORA_ACTION_DEFINITION(WorkingSetFeature)
PELORA_STATE_DEFINITION(WorkingSetFeature)

}  // namespace pelora
