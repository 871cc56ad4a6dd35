/*
 * Turns grid actions into database writes, changes of shared settings and the loading of cell
 * data. `reduce` passes collection actions to `reduceCollection`, which hands cell actions on to
 * `reduceCell`. Clicks, ratings and extending arrows go through the queue of `write`, while plain
 * arrow moves go through `arrowWrite`, where a newer press replaces an older one. No handler
 * changes the selection in the state: it comes back through the queries the state's constructor
 * sets up. `gridRows` and `verticalNeighbour` work out where up and down lead.
 */
#include "PhotoGridFeature/PhotoGridFeature.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <source_location>
#include <string>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/DefaultDatabase.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"
#include "FeatureStore/EachValue.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "ProjectModel/ProjectItem.h"
#include "SQLiteUndo/Undoable.h"

namespace pelora {

// The project's row is read by code compiled once in ProjectModel
// (ProjectModel/Tables/CompiledProjectRows.cpp).
extern template class Select<Project>;

namespace {

using Action = PhotoGridFeature::Action;
using State = PhotoGridFeature::State;
using Collection = PhotoGridFeature::CollectionAction;
using Cell = PhotoGridFeature::CellAction;

// Made on first use; the language guarantees that a local static is initialised once, even with
// several threads calling.
const Logger& logger() {
  static const Logger instance("PhotoGridFeature");
  return instance;
}

bool contains(const WorkingSetIds& ids, std::int64_t id) { return std::find(ids.begin(), ids.end(), id) != ids.end(); }

// One named undoable write asked for by the reducer, queued: the click or
// key that asked returns at once, and the writes land in the order asked
// (`body` holds copies of what it needs). A cancelled write is dropped; any
// other failure is reported, and the selection stays as it was.
void write(const std::string& name, std::function<void(Connection&)> body,
           std::source_location location = std::source_location::current()) {
  // The location is captured by value because the callback can run after this function has
  // returned. As a default argument it names the line that called `write`, so a report points to
  // the action and not to this helper.
  queueUndoableWrite(name, std::move(body), [location](std::exception_ptr error) {
    if (error) reportIssue(describeError(error), location);
  });
}

// An arrow-key write: it starts at once and cancels an earlier arrow write
// still running, so a held key never queues moves behind each other; the
// newest press wins.
Effect<Action> arrowWrite(std::function<void(Connection&)> body) {
  return Effect<Action>::run([body = std::move(body)](Send<Action>, std::stop_token stop) {
           const Database database = dependency<DefaultDatabaseKey>();
           // The write runs in tasks of its own, which the effect's
           // cancellation does not reach; so it asks the effect's token, on
           // the writer, before it changes anything. A later press that
           // comes before this write runs then always wins, whichever of the
           // two reaches the writer first.
           undoableAsync("Select", [database, body, stop] {
             return Task<void>([database, body, stop] {
               database.write([&](Connection& c) {
                 // Thrown before `body` runs, so a superseded press leaves the selection
                 // untouched.
                 if (stop.stop_requested()) throw CancellationError();
                 body(c);
               });
             });
           }).value();
         })
      .cancellable(PhotoGridFeature::CancelID::arrow, /*cancelInFlight=*/true)
      .throttle(PhotoGridFeature::CancelID::arrow, PhotoGridFeature::arrowInterval, /*latest=*/true);
}

// Only `right` goes forward and any other direction goes back, so callers must pass `left` or
// `right`, as `arrowKeyPressed` does. The step is worked out inside the write, from the selection
// the database holds then, not from the state at the key press.
Effect<Action> move(ArrowDirection direction) {
  const bool forward = direction == ArrowDirection::right;
  return arrowWrite([forward](Connection& c) {
    if (forward)
      WorkingSet::selectNext(c);
    else
      WorkingSet::selectPrevious(c);
  });
}

// Unlike `move`, the target is fixed at the key press. It becomes both the whole selection and the
// primary.
Effect<Action> jump(std::int64_t target) {
  return arrowWrite([target](Connection& c) { WorkingSet::setSelection(c, {target}, target); });
}

void itemClicked(const State& state, std::int64_t id, SelectionModifier modifier) {
  switch (modifier) {
    case SelectionModifier::select: {
      // The selection as the click found it: a click inside a multiple
      // selection only moves the primary.
      const bool selected = contains(state.workingSetSelection.get().selectedIds, id);
      // `selected` was decided at the click and is captured as a plain value, since the state must
      // not be read from the queued write.
      write("Select", [id, selected](Connection& c) {
        if (selected)
          WorkingSet::setPrimary(c, id);
        else
          WorkingSet::setSelection(c, {id}, id);
      });
      return;
    }
    case SelectionModifier::toggle:
      // Membership is tested inside the write, not from the state: of two quick toggles of one
      // photo, the second sees what the first did and reverses it, even if the observed selection
      // has not caught up.
      write("Select", [id](Connection& c) {
        if (WorkingSetSelectedItem::contains(c, id))
          WorkingSet::removeFromSelection(c, {id});
        else
          WorkingSet::addToSelection(c, {id});
      });
      return;
    case SelectionModifier::extend:
      write("Select", [id](Connection& c) { WorkingSet::extendSelection(c, {id}); });
      return;
  }
}

// Left and right follow the list order, up and down follow the rows on screen. Plain arrows move
// the selection or, for up and down in a multiple selection, only the primary; extending arrows
// add the neighbour and make it primary.
Effect<Action> arrowKeyPressed(const State& state, ArrowDirection direction, bool extending) {
  const bool horizontal = direction == ArrowDirection::left || direction == ArrowDirection::right;
  const WorkingSetSelectionValue selection = state.workingSetSelection.get();
  // Without a primary there is no photo to measure from, so only a plain left or right does
  // anything; the database picks where it lands.
  if (!selection.primaryId) {
    if (horizontal && !extending) return move(direction);
    return {};
  }
  const std::int64_t primary = *selection.primaryId;
  const WorkingSetItems::Value items = state.workingSetItems.get();
  // A lambda, so that the rows are built only for up and down; left and right never need them.
  auto verticalTarget = [&] { return verticalNeighbour(gridRows(items, state.gridColumns.get().count()), primary, direction); };

  if (extending) {
    std::optional<std::int64_t> target;
    if (horizontal) {
      // The primary can be absent from the observed items, as the two come from separate queries;
      // then there is no neighbour to add.
      const auto found = std::find(items.allIds.begin(), items.allIds.end(), primary);
      if (found == items.allIds.end()) return {};
      // With ids {4, 9, 2} and primary 9, right gives 2 and left gives 4. At either end the target
      // stays empty, and the checks keep the iterator inside the list.
      if (direction == ArrowDirection::right && found + 1 != items.allIds.end()) target = *(found + 1);
      if (direction == ArrowDirection::left && found != items.allIds.begin()) target = *(found - 1);
    } else {
      target = verticalTarget();
    }
    if (!target) return {};
    // Adding and making primary share one write, so they form one named step.
    write("Extend Selection", [id = *target](Connection& c) {
      WorkingSet::addToSelection(c, {id});
      // Without forgetting the displaced selections: the add just did.
      WorkingSetSelectedItem::makePrimary(c, id);
    });
    return {};
  }
  if (horizontal) return move(direction);
  const auto target = verticalTarget();
  if (!target) return {};
  // With fewer than two photos selected the target replaces the selection. With two or more only
  // the primary is set, through the queue and so without the throttling of `arrowWrite`.
  if (selection.selectedIds.size() < 2) return jump(*target);
  write("Select", [id = *target](Connection& c) { WorkingSet::setPrimary(c, id); });
  return {};
}

// Rates the photo whose button was tapped, which need not be the primary or even selected. The
// name of the write includes the stars, so different ratings carry different names.
void ratingButtonTapped(std::int64_t id, std::optional<Rating> rating) {
  write("Set " + ratingStars(rating), [id, rating](Connection& c) {
    execute(c, SQLFragment("UPDATE \"projectItems\" SET ") + ProjectItem::setRating(rating) +
                   " WHERE \"id\" = " + SQLFragment::value(id));
    // In the same write and after the update: if the update throws, the selection does not move
    // on.
    WorkingSet::selectNextUnselected(c);
  });
}

// Copies just this photo's images inside `read` and applies the choice after it has returned. If
// the photo's cell data is not loaded, `images` stays empty and is passed on like that.
void sourceFileSelected(const State& state, std::int64_t id, const SourceFileSelection& selection) {
  std::vector<SourceImage> images;
  state.itemsData.read([&](const CollectionItemsDataRequest::Value& data) {
    if (auto found = data.items.find(id); found != data.items.end()) images = found->second.sourceImages;
  });
  SourceFileSelection::apply(selection, images);
}

Effect<Action> reduceCell(State& state, const Cell& action) {
  if (const auto* click = std::get_if<Cell::cellDidDoubleClick>(&action.value)) {
    // Already primary, so no write is queued. An empty primary never equals an id, so a double
    // click then does write.
    if (state.workingSetSelection.get().primaryId == click->id) return {};
    write("Select", [id = click->id](Connection& c) { WorkingSet::setPrimary(c, id); });
  } else if (const auto* rate = std::get_if<Cell::ratingButtonTapped>(&action.value)) {
    ratingButtonTapped(rate->id, rate->rating);
  } else if (const auto* source = std::get_if<Cell::sourceFileSelected>(&action.value)) {
    sourceFileSelected(state, source->id, source->selection);
  }
  return {};
}

Effect<Action> reduceCollection(State& state, const Collection& action) {
  // The case is chosen at compile time by type. The last branch takes whatever is not named above
  // it, so a new alternative of the variant would compile and do nothing until it gets a branch
  // here.
  return std::visit(
      [&](const auto& value) -> Effect<Action> {
        using Case = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Case, Collection::arrowKeyPressed>) {
          return arrowKeyPressed(state, value.direction, value.extending);
        } else if constexpr (std::is_same_v<Case, Collection::cell>) {
          return reduceCell(state, value.action);
        } else if constexpr (std::is_same_v<Case, Collection::photoContextMenu>) {
          // The menu reduces its own part of the state. Its effect's actions are wrapped again in
          // the same layers, so they come back through this reducer to the same branch.
          return PhotoContextMenuFeature{}.reduce(state.photoContextMenu, value.action).map([](auto child) {
            return Action{PhotoGridFeature::collection{Collection{Collection::photoContextMenu{std::move(child)}}}};
          });
        } else if constexpr (std::is_same_v<Case, Collection::itemClicked>) {
          itemClicked(state, value.id, value.modifier);
          return {};
        } else if constexpr (std::is_same_v<Case, Collection::deselectAll>) {
          write("Deselect All", [](Connection& c) { WorkingSet::clearSelection(c); });
          return {};
        } else if constexpr (std::is_same_v<Case, Collection::selectAllItems>) {
          write("Select All", [](Connection& c) { WorkingSet::selectAll(c); });
          return {};
        } else {
          // Copy and drops are for the features that embed the grid.
          return {};
        }
      },
      action.value);
}

}  // namespace

// The parameters have the names of the members and are moved from in the initialiser list, so in
// the body `canvasColor`, `gridColumns` and `gridMode` mean the emptied parameters; use `this->`
// to reach the members.
PhotoGridFeature::State::State(std::int64_t projectId, Shared<CanvasColor> canvasColor,
                               Shared<PhotoGridColumns> gridColumns, Shared<PhotoGridMode> gridMode)
    : dependencies{DependencyValues::current()},
      photoContextMenu(projectId, WorkingSetScope::selected),
      canvasColor(std::move(canvasColor)),
      gridColumns(std::move(gridColumns)),
      gridMode(std::move(gridMode)) {
  // One database serves all three queries, so the items, the selection and the project are read
  // from the same place. Each holds its empty value until a first result arrives.
  const Database database = dependency<DefaultDatabaseKey>();
  workingSetItems = SharedFetch<WorkingSetItems::Value>(WorkingSetItems::Value::empty, WorkingSetItems{}, database);
  workingSetSelection =
      SharedFetch<WorkingSetSelectionValue>(WorkingSetSelectionValue::empty, WorkingSetSelection{}, database);
  // `projectId` is captured by value because the request outlives this constructor. The value is
  // optional, so readers must expect no project.
  project = SharedFetch<std::optional<Project>>(
      std::optional<Project>(),
      FetchRequest<std::optional<Project>>([projectId](Connection& c) {
        return Select<Project>::all().where("\"id\" = ?", projectId).fetchOne(c);
      }),
      database);
}

// Every case but `task` returns above the last line, so a new action needs its own branch before
// it or it would start following the visible ids.
Effect<Action> PhotoGridFeature::reduce(State& state, const Action& action) const {
  if (const auto* value = std::get_if<collection>(&action)) return reduceCollection(state, value->action);
  if (std::holds_alternative<columnsMinusButtonTapped>(action)) {
    state.gridColumns.withLock([](PhotoGridColumns& columns) { columns.increment(); });
    return {};
  }
  if (std::holds_alternative<columnsPlusButtonTapped>(action)) {
    state.gridColumns.withLock([](PhotoGridColumns& columns) { columns.decrement(); });
    return {};
  }
  if (std::holds_alternative<toggleModeButtonTapped>(action)) {
    // Reads and flips the mode under one lock, so a change made through another holder of the
    // shared value cannot fall in between.
    state.gridMode.withLock([](PhotoGridMode& mode) {
      mode = mode == PhotoGridMode::extended ? PhotoGridMode::regular : PhotoGridMode::extended;
    });
    return {};
  }
  // task: the fields are shared references, so the effect's copy of the
  // state is the store's.
  return followVisibleItems(state);
}

Effect<PhotoGridFeature::Action> PhotoGridFeature::followVisibleItems(const State& state) {
  // Held by pointer because the handler's captures are const and the handler may be copied; all
  // copies must see the same last value. It starts as none, which differs from an empty set, so
  // the first value is loaded even when no photo is visible.
  auto last = std::make_shared<std::optional<std::set<std::int64_t>>>();  // one value at a time
  return eachValueEffect<Action>([visible = state.visibleItemIds] { return visible.changes(); },
                                 [state, last](std::set<std::int64_t> ids, const Send<Action>&) {
                                   // Skips a value that arrives after cancellation, and one equal
                                   // to the last: {3, 5} followed by {3, 5} loads once.
                                   if (isCancelled() || *last == ids) return;
                                   *last = ids;
                                   const Database database = dependency<DefaultDatabaseKey>();
                                   const auto start = std::chrono::steady_clock::now();
                                   // A set iterates in ascending order, so equal sets make equal
                                   // requests; the request compares its ids in order.
                                   state.itemsData.load(
                                       CollectionItemsDataRequest{std::vector<std::int64_t>(ids.begin(), ids.end())},
                                       database);
                                   const std::chrono::duration<double> elapsed =
                                       std::chrono::steady_clock::now() - start;
                                   logger().debug("Collection data request %fs for %ld items", elapsed.count(),
                                                  static_cast<long>(state.itemsData.get().items.size()));
                                 });
}

// Groups {1, 2, 3, 4, 5} and {6, 7} in 3 columns give the rows {1, 2, 3}, {4, 5} and {6, 7}. An
// empty group gives no row, so no row is ever empty.
std::vector<std::vector<std::int64_t>> gridRows(const WorkingSetItems::Value& items, std::int64_t columns) {
  // At least 1: a step of 0 would never end the inner loop, and a negative count would turn into a
  // huge unsigned one.
  const auto n = static_cast<std::size_t>(std::max<std::int64_t>(columns, 1));
  std::vector<std::vector<std::int64_t>> rows;
  for (const auto& group : items.groupedIds) {
    for (std::size_t start = 0; start < group.ids.size(); start += n) {
      const std::size_t end = std::min(start + n, group.ids.size());
      rows.emplace_back(group.ids.begin() + static_cast<std::ptrdiff_t>(start),
                        group.ids.begin() + static_cast<std::ptrdiff_t>(end));
    }
  }
  return rows;
}

// In the rows {1, 2, 3}, {4, 5}, {6, 7}, down from 3 gives 5, as the next row has no third column;
// down from 5 gives 7, crossing into the next group, and up from 6 gives 4.
std::optional<std::int64_t> verticalNeighbour(const std::vector<std::vector<std::int64_t>>& rows, std::int64_t id,
                                              ArrowDirection direction) {
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const auto found = std::find(rows[r].begin(), rows[r].end(), id);
    if (found == rows[r].end()) continue;
    const auto column = static_cast<std::size_t>(found - rows[r].begin());
    // Tested before the subtraction below, because `r` is unsigned and 0 - 1 would wrap around.
    if (direction == ArrowDirection::up && r == 0) return std::nullopt;
    const std::size_t target = direction == ArrowDirection::up ? r - 1 : r + 1;
    if (target >= rows.size()) return std::nullopt;
    const auto& row = rows[target];
    // `back()` needs a row with at least one photo, which rows made by `gridRows` always have;
    // other callers must keep to that.
    return column < row.size() ? row[column] : row.back();
  }
  return std::nullopt;
}

PELORA_ACTION_VALUE_DEFINITION(PhotoGridFeature)

}  // namespace pelora
