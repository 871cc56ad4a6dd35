/*
 * Reads and changes two tables: itemSet, the photos in their working order, and itemSelection, the
 * chosen ones with their own positions and a primary flag. The fetch methods turn them into
 * values, while the operations change the selection through WorkingSetSelectedItem or a single
 * flag update. Before such a change the displaced selections are forgotten. Moves and range
 * extensions come in two forms: over a list of candidates in memory, or, without one, by queries
 * on positions. When no row is marked primary, the first selected photo takes that role in both.
 */
#include "ProjectModel/WorkingSet/WorkingSet.h"

#include <algorithm>
#include <exception>
#include <string>
#include <tuple>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/WorkingSet/JSONIdArray.h"

namespace pelora {

namespace {

// A linear search, used only on the paths that work with lists in memory. Absence is a normal
// result that callers turn into a fallback.
std::optional<std::size_t> indexOf(const WorkingSetIds& ids, std::int64_t id) {
  auto found = std::find(ids.begin(), ids.end(), id);
  if (found == ids.end()) return std::nullopt;
  return static_cast<std::size_t>(found - ids.begin());
}

// The client is looked up on each call, so the one in effect at that moment is told.
void forgetDisplacedSelections() { dependency<WorkingSetClient::Key>()->forgetDisplacedSelections(); }

// Both ends are included: from 2 through 4 gives three ids. The caller must ensure that `from` is
// not above `through` and that `through` is a valid index.
WorkingSetIds slice(const WorkingSetIds& ids, std::size_t from, std::size_t through) {
  return WorkingSetIds(ids.begin() + static_cast<std::ptrdiff_t>(from),
                       ids.begin() + static_cast<std::ptrdiff_t>(through) + 1);
}

}  // namespace

// -- Values -----------------------------------------------------------------------

WorkingSet::Value::Value(Frozen<WorkingSetIds> allIds, Frozen<WorkingSetIds> selectedIds,
                         std::optional<std::int64_t> primaryId)
    : allIds(std::move(allIds)), selectedIds(std::move(selectedIds)), primaryId(primaryId) {
  // `this->` is essential, because the parameters have the same names and selectedIds has already
  // been moved from. With selection {8, 5} and no primary given, 8 becomes the primary.
  if (!this->primaryId && !this->selectedIds.empty()) this->primaryId = this->selectedIds.front();
}

// Has neither ids nor a primary, since the fallback finds no selected photo to take.
const WorkingSet::Value WorkingSet::Value::empty{};

// One id or none, in list form, so that the primary scope can be handled like the other two.
WorkingSetIds WorkingSet::Value::primaryIds() const {
  return primaryId ? WorkingSetIds{*primaryId} : WorkingSetIds{};
}

WorkingSetIds WorkingSet::Value::ids(WorkingSetScope scope) const {
  switch (scope) {
    case WorkingSetScope::all:
      return allIds;
    case WorkingSetScope::selected:
      return selectedIds;
    case WorkingSetScope::primary:
      return primaryIds();
  }
  // Reached only by a value outside the enumeration, as each named scope returns above.
  return {};
}

// The primary is already resolved here, so the narrower value agrees with this one.
WorkingSetSelectionValue WorkingSet::Value::selection() const { return WorkingSetSelectionValue(selectedIds, primaryId); }

WorkingSetSelectionValue::WorkingSetSelectionValue(Frozen<WorkingSetIds> selectedIds,
                                                   std::optional<std::int64_t> primaryId)
    : selectedIds(std::move(selectedIds)), primaryId(primaryId) {
  // Repeats the fallback of WorkingSet::Value, because this value is also built directly from the
  // table. The two must stay alike, or observers of the selection and of the working set would see
  // different primaries.
  if (!this->primaryId && !this->selectedIds.empty()) this->primaryId = this->selectedIds.front();
}

const WorkingSetSelectionValue WorkingSetSelectionValue::empty{};

WorkingSetIds WorkingSetSelectionValue::primaryIds() const {
  return primaryId ? WorkingSetIds{*primaryId} : WorkingSetIds{};
}

// -- Fetch keys ---------------------------------------------------------------------

WorkingSet::Value WorkingSet::fetch(Connection& connection) const {
  // Position order is what gives the ids their meaning: next, previous and ranges are all read
  // from it.
  auto allIds = connection.fetchAll<std::int64_t>("SELECT projectItemId FROM \"itemSet\" ORDER BY position ASC");
  const auto selection = connection.fetchAll<WorkingSetSelectedItem>(
      "SELECT projectItemId, isPrimary, position FROM \"itemSelection\" ORDER BY position ASC");
  WorkingSetIds selectedIds;
  std::optional<std::int64_t> primaryId;
  for (const auto& row : selection) {
    selectedIds.push_back(row.projectItemId);
    // If several rows are marked, the one with the lowest position wins. If none is, the
    // constructor falls back to the first selected photo.
    if (row.isPrimary && !primaryId) primaryId = row.projectItemId;
  }
  return Value(std::move(allIds), std::move(selectedIds), primaryId);
}

WorkingSetSelection::Value WorkingSetSelection::fetch(Connection& connection) const {
  // The selection alone: reading the working set's ids too would cost a pass
  // over every photo of it for a value that does not depend on them.
  const auto selection = connection.fetchAll<WorkingSetSelectedItem>(
      "SELECT projectItemId, isPrimary, position FROM \"itemSelection\" ORDER BY position ASC");
  WorkingSetIds selectedIds;
  selectedIds.reserve(selection.size());
  std::optional<std::int64_t> primaryId;
  for (const auto& row : selection) {
    selectedIds.push_back(row.projectItemId);
    if (row.isPrimary && !primaryId) primaryId = row.projectItemId;
  }
  return Value(std::move(selectedIds), primaryId);
}

WorkingSetIDs::Value WorkingSetIDs::fetch(Connection& connection) const {
  // Only the text of the condition is joined in and no arguments are passed on, so inScope must
  // give a condition without bound values.
  return connection.fetchAll<std::int64_t>("SELECT projectItemId FROM \"itemSet\" WHERE " +
                                           WorkingSetItem::inScope(scope).text + " ORDER BY position ASC");
}

WorkingSetCount::Value WorkingSetCount::fetch(Connection& connection) const {
  // Counts in the database instead of loading ids, under the same condition as WorkingSetIDs, so
  // the count matches the length of that list.
  const std::string sql = "SELECT COUNT(projectItemId) FROM \"itemSet\" WHERE " + WorkingSetItem::inScope(scope).text;
  return connection.fetchOne<std::int64_t>(sql).value_or(0);
}

// -- Operations ----------------------------------------------------------------------

void WorkingSet::setSelection(Connection& connection, const WorkingSetIds& ids, std::optional<std::int64_t> primary) {
  // The displaced selections are dropped before the table changes, and the other operations keep
  // this order.
  forgetDisplacedSelections();
  WorkingSetSelectedItem::replaceAll(connection, ids, primary);
}

void WorkingSet::selectFirst(Connection& connection) {
  forgetDisplacedSelections();
  WorkingSetSelectedItem::selectFirstItem(connection);
}

void WorkingSet::selectAll(Connection& connection) {
  forgetDisplacedSelections();
  WorkingSetSelectedItem::selectAllItems(connection);
}

// Hands the ids on as they are; addToSelection is the variant that treats a photo already selected
// differently.
void WorkingSet::appendToSelection(Connection& connection, const WorkingSetIds& ids) {
  forgetDisplacedSelections();
  WorkingSetSelectedItem::append(connection, ids);
}

void WorkingSet::removeFromSelection(Connection& connection, const WorkingSetIds& ids) {
  forgetDisplacedSelections();
  WorkingSetSelectedItem::remove(connection, ids);
}

void WorkingSet::setPrimary(Connection& connection, std::optional<std::int64_t> id) {
  forgetDisplacedSelections();
  WorkingSetSelectedItem::makePrimary(connection, id);
}

void WorkingSet::clearSelection(Connection& connection) {
  forgetDisplacedSelections();
  WorkingSetSelectedItem::clear(connection);
}

namespace {

// Reads of single rows by key or by position index, so that a selection
// move costs the same whatever the size of the working set or selection.
bool isSelected(Connection& connection, std::int64_t id) { return WorkingSetSelectedItem::contains(connection, id); }

// Empty when the photo is not in the working set. Callers rely on this to notice a selected photo
// that the set does not hold.
std::optional<std::int64_t> setPosition(Connection& connection, std::int64_t id) {
  return connection.fetchOne<std::int64_t>("SELECT position FROM \"itemSet\" WHERE projectItemId = ?", id);
}

// The primary photo as `WorkingSet::Value` has it: the marked row, else the
// first selected photo.
std::optional<std::int64_t> primaryOf(Connection& connection) {
  // The two steps mirror the fallback of the Value constructors without loading any list. An empty
  // selection gives no primary.
  if (auto marked = connection.fetchOne<std::int64_t>(
          "SELECT projectItemId FROM \"itemSelection\" WHERE isPrimary = 1 LIMIT 1"))
    return marked;
  return connection.fetchOne<std::int64_t>("SELECT projectItemId FROM \"itemSelection\" ORDER BY position LIMIT 1");
}

// 0, 1, or 2 for two or more.
std::int64_t selectionSize(Connection& connection) {
  // The inner LIMIT ends the scan at the second row, so a selection of thousands costs no more
  // than one of two.
  return connection.fetchOne<std::int64_t>("SELECT COUNT(*) FROM (SELECT 1 FROM \"itemSelection\" LIMIT 2)")
      .value_or(0);
}

// The working-set photo after (or before) `position`, wrapping to the first
// (or last) one.
std::optional<std::int64_t> stepInSet(Connection& connection, std::int64_t position, bool forward) {
  // Comparing positions instead of adding one tolerates gaps: with positions 0, 1 and 4, the photo
  // after 1 is the one at 4.
  auto next = connection.fetchOne<std::int64_t>(
      forward ? "SELECT projectItemId FROM \"itemSet\" WHERE position > ? ORDER BY position ASC LIMIT 1"
              : "SELECT projectItemId FROM \"itemSet\" WHERE position < ? ORDER BY position DESC LIMIT 1",
      position);
  if (next) return next;
  // Nothing lies beyond, so the search starts over at the other end. In a set of one photo this
  // returns that same photo.
  return connection.fetchOne<std::int64_t>(forward ? "SELECT projectItemId FROM \"itemSet\" ORDER BY position ASC LIMIT 1"
                                                   : "SELECT projectItemId FROM \"itemSet\" ORDER BY position DESC LIMIT 1");
}

}  // namespace

void WorkingSet::addToSelection(Connection& connection, const WorkingSetIds& ids) {
  forgetDisplacedSelections();
  // A single photo that is already selected is promoted to primary. Longer lists go to the append
  // even if all their photos are selected.
  if (ids.size() == 1 && isSelected(connection, ids.front())) {
    WorkingSetSelectedItem::makePrimary(connection, ids.front());
    return;
  }
  WorkingSetSelectedItem::append(connection, ids);
}

// Selects the photos between the given ones and the primary, as a range click does. Positions come
// from the candidates if there are some, else from the working set; the cases are the same in both
// halves.
void WorkingSet::extendSelection(Connection& connection, const WorkingSetIds& ids,
                                 const std::optional<WorkingSetIds>& candidates) {
  forgetDisplacedSelections();
  if (candidates) {
    const Value value = WorkingSet{}.fetch(connection);
    const WorkingSetIds& order = *candidates;
    std::optional<std::size_t> lo;
    std::optional<std::size_t> hi;
    for (auto id : ids) {
      // Ids that are not among the candidates are ignored; the others widen the range from lo to
      // hi. Both bounds are set together, so testing one of them is enough below.
      if (auto index = indexOf(order, id)) {
        lo = std::min(lo.value_or(*index), *index);
        hi = std::max(hi.value_or(*index), *index);
      }
    }
    // None of the ids has a place in this order, so there is no range and they are added as given.
    if (!lo) {
      WorkingSetSelectedItem::append(connection, ids);
      return;
    }
    const auto primary = value.primaryId ? indexOf(order, *value.primaryId) : std::nullopt;
    // Without an anchor in this order the span of the given ids alone is added, including the
    // photos between them.
    if (!primary) {
      WorkingSetSelectedItem::append(connection, slice(order, *lo, *hi));
      return;
    }
    // The primary is selected already and stays outside the slice. With {10, 20, 30, 40, 50},
    // primary 20 and id 50, lo and hi are 4 and the primary is at 1, so 30, 40 and 50 are added.
    // If ids lie on both sides, the lower side is the one taken.
    if (*lo < *primary) {
      // lo is below the primary here, so the primary's index is at least 1 and the unsigned
      // subtraction cannot wrap.
      WorkingSetSelectedItem::append(connection, slice(order, *lo, *primary - 1));
    } else if (*primary < *hi) {
      WorkingSetSelectedItem::append(connection, slice(order, *primary + 1, *hi));
    }
    // When neither branch applies, lo, hi and the primary are the same index and there is nothing
    // to add.
    return;
  }
  // In the working set's own order its positions are the indices: the range
  // is read by position, and only the photos it adds are touched.
  const auto bounds = connection.fetchOne<std::tuple<std::optional<std::int64_t>, std::optional<std::int64_t>>>(
      "SELECT MIN(position), MAX(position) FROM \"itemSet\" WHERE projectItemId IN (SELECT value FROM json_each(?))",
      jsonIdArray(ids));
  // MIN and MAX give one row even when no id matches, with NULL in both fields. That is why the
  // fields are optional and have to be tested separately from the row.
  const auto lo = bounds ? std::get<0>(*bounds) : std::nullopt;
  const auto hi = bounds ? std::get<1>(*bounds) : std::nullopt;
  if (!lo || !hi) {
    WorkingSetSelectedItem::append(connection, ids);
    return;
  }
  const auto primaryId = primaryOf(connection);
  // A primary that is not in the working set has no position and is handled like no primary at
  // all.
  const auto primary = primaryId ? setPosition(connection, *primaryId) : std::nullopt;
  if (!primary) {
    WorkingSetSelectedItem::appendRange(connection, *lo, *hi);
  } else if (*lo < *primary) {
    WorkingSetSelectedItem::appendRange(connection, *lo, *primary - 1);
  } else if (*primary < *hi) {
    // With the primary at position 3 and ids at 6 and 8, the range is 4 through 8, so the photos
    // at 4, 5 and 7 are added too.
    WorkingSetSelectedItem::appendRange(connection, *primary + 1, *hi);
  }
}

void WorkingSet::selectNext(Connection& connection, const std::optional<WorkingSetIds>& candidates) {
  moveSelection(connection, candidates, true);
}

void WorkingSet::selectPrevious(Connection& connection, const std::optional<WorkingSetIds>& candidates) {
  moveSelection(connection, candidates, false);
}

// The number of selected photos decides what moves: none picks an end of the set, one moves the
// selection itself, and several keep the selection and move only its primary.
void WorkingSet::moveSelection(Connection& connection, const std::optional<WorkingSetIds>& candidates, bool forward) {
  forgetDisplacedSelections();
  if (candidates) {
    moveSelectionWithin(connection, *candidates, forward);
    return;
  }
  const std::int64_t selected = selectionSize(connection);
  if (selected == 0) {
    // Going forward enters at the first photo, going backward at the last.
    const auto target = connection.fetchOne<std::int64_t>(
        forward ? "SELECT projectItemId FROM \"itemSet\" ORDER BY position ASC LIMIT 1"
                : "SELECT projectItemId FROM \"itemSet\" ORDER BY position DESC LIMIT 1");
    if (!target) {
      // The working set is empty, so the selection is written as empty as well.
      WorkingSetSelectedItem::replaceAll(connection, {}, std::nullopt);
      return;
    }
    WorkingSetSelectedItem::replaceAll(connection, {*target}, *target);
    return;
  }
  if (selected == 1) {
    // The count above was 1, so a row exists and the fallback value is not used.
    const std::int64_t only =
        connection.fetchOne<std::int64_t>("SELECT projectItemId FROM \"itemSelection\" LIMIT 1").value_or(0);
    // Nowhere to move: the selection stays as it is.
    const auto first = connection.fetchOne<std::int64_t>("SELECT projectItemId FROM \"itemSet\" ORDER BY position LIMIT 1");
    if (!first) return;
    // The default for a selected photo that has left the working set: without a position there is
    // no neighbour, and both directions go to the first photo. Since the set is known to hold a
    // photo, the target has a value when it is read below.
    std::optional<std::int64_t> target = first;
    if (auto position = setPosition(connection, only)) target = stepInSet(connection, *position, forward);
    WorkingSetSelectedItem::replaceAll(connection, {*target}, *target);
    return;
  }
  // Two or more: the membership and order stay; the primary (the marked
  // row, else the first selected) steps through the selection order,
  // wrapping. Only the primary flag is written: the positions keep the
  // order as they are.
  auto from = connection.fetchOne<std::int64_t>("SELECT position FROM \"itemSelection\" WHERE isPrimary = 1 LIMIT 1");
  if (!from) from = connection.fetchOne<std::int64_t>("SELECT MIN(position) FROM \"itemSelection\"");
  if (!from) return;
  auto target = connection.fetchOne<std::int64_t>(
      forward ? "SELECT projectItemId FROM \"itemSelection\" WHERE position > ? ORDER BY position ASC LIMIT 1"
              : "SELECT projectItemId FROM \"itemSelection\" WHERE position < ? ORDER BY position DESC LIMIT 1",
      *from);
  // The primary was at the end of the selection, so the search wraps. With positions 0, 1 and 2
  // and the primary at 2, forward finds nothing above and takes 0.
  if (!target) {
    target = connection.fetchOne<std::int64_t>(
        forward ? "SELECT projectItemId FROM \"itemSelection\" ORDER BY position ASC LIMIT 1"
                : "SELECT projectItemId FROM \"itemSelection\" ORDER BY position DESC LIMIT 1");
  }
  if (target) connection.execute("UPDATE \"itemSelection\" SET isPrimary = 1 WHERE projectItemId = ?", *target);
}

// The same three cases as moveSelection, worked out on lists in memory with the caller's order in
// place of the working set's.
void WorkingSet::moveSelectionWithin(Connection& connection, const WorkingSetIds& order, bool forward) {
  const Value value = WorkingSet{}.fetch(connection);
  const WorkingSetIds& selection = value.selectedIds;
  if (selection.empty()) {
    if (order.empty()) {
      WorkingSetSelectedItem::replaceAll(connection, {}, std::nullopt);
      return;
    }
    const auto target = forward ? order.front() : order.back();
    WorkingSetSelectedItem::replaceAll(connection, {target}, target);
    return;
  }
  if (selection.size() == 1) {
    // Nowhere to move: the selection stays as it is.
    if (order.empty()) return;
    // Kept when the selected photo is not among the candidates, whichever way the move goes.
    std::int64_t target = order.front();
    if (auto index = indexOf(order, selection.front())) {
      // Wraps at both ends: in {1, 2, 3}, forward from 3 gives 1 and backward from 1 gives 3. The
      // tests come before the arithmetic because the indices are unsigned.
      if (forward) {
        target = *index + 1 < order.size() ? order[*index + 1] : order.front();
      } else {
        target = *index > 0 ? order[*index - 1] : order.back();
      }
    }
    WorkingSetSelectedItem::replaceAll(connection, {target}, target);
    return;
  }
  // With several photos selected the step goes through the selection, and the candidates play no
  // part. In {5, 8, 9} with primary 9, forward makes 5 the primary. Index 0 remains if the primary
  // is not in the selection.
  std::size_t newIndex = 0;
  if (auto index = value.primaryId ? indexOf(selection, *value.primaryId) : std::nullopt) {
    if (forward) {
      newIndex = *index + 1 < selection.size() ? *index + 1 : 0;
    } else {
      newIndex = *index > 0 ? *index - 1 : selection.size() - 1;
    }
  }
  // Writes the same ids in the same order; only the primary differs.
  WorkingSetSelectedItem::replaceAll(connection, selection, selection[newIndex]);
}

// Works only while the working set has a context with a grouping. Each early return comes before
// the displaced selections are forgotten, so a call that moves nothing leaves them alone.
void WorkingSet::selectNextUnselected(Connection& connection) {
  const auto context = WorkingSetContext::fetch(connection);
  if (!context || !context->grouping) return;
  const auto primaryId = primaryOf(connection);
  if (!primaryId) return;
  const auto primary = setPosition(connection, *primaryId);
  if (!primary) return;
  // The first unselected photo after the primary, wrapping past the end:
  // read along the position index up to it.
  constexpr const char* unselected =
      " AND NOT EXISTS (SELECT 1 FROM \"itemSelection\" WHERE \"itemSelection\".projectItemId = \"itemSet\".projectItemId)";
  // With positions 0 to 4 and photos 2 (primary) and 3 selected, this finds 4. If 4 is selected
  // too, the query below starts again from the lowest position and finds 0.
  auto target = connection.fetchOne<std::int64_t>(
      std::string("SELECT projectItemId FROM \"itemSet\" WHERE position > ?") + unselected +
          " ORDER BY position ASC LIMIT 1",
      *primary);
  if (!target) {
    target = connection.fetchOne<std::int64_t>(std::string("SELECT projectItemId FROM \"itemSet\" WHERE position < ?") +
                                                   unselected + " ORDER BY position ASC LIMIT 1",
                                               *primary);
  }
  // Every other photo of the set is selected, so the selection stays as it is.
  if (!target) return;
  forgetDisplacedSelections();
  WorkingSetSelectedItem::replaceAll(connection, {*target}, *target);
}

// Selects the first photo if the observed value has no primary. An observed value with any
// selected photo has one through its constructor, so this goes on only for a selection seen as
// empty.
void WorkingSet::ensurePrimary(const Value& value) {
  if (value.primaryId) return;
  // Errors do not reach the caller: a cancellation is dropped silently, and its handler stands
  // first so that it is not reported as an issue.
  try {
    dependency<DefaultDatabaseKey>().write([](Connection& connection) {
      // `value` is an observation, which can be a write behind: a click
      // stored a selection, and a key pressed at once still sees none. The
      // first photo goes only to a selection that is empty as stored.
      if (connection.fetchOne<std::int64_t>("SELECT 1 FROM \"itemSelection\" LIMIT 1")) return;
      // The check above and this change run in the same write, so the decision rests on the stored
      // selection and not on the observed one.
      forgetDisplacedSelections();
      WorkingSetSelectedItem::selectFirstItem(connection);
    });
  } catch (const CancellationError&) {
  } catch (const std::exception& error) {
    reportIssue(std::string("Could not select a primary photo: ") + error.what());
  }
}

}  // namespace pelora
