/*
 * Updates the targeted edits of the database as named undo steps and picks the look to go to next.
 * Each write builds a body that runs later on the writer's thread and hands it to queueEditWrite,
 * whose completion sends the toast, if the write has one, and then calls `written`. Body and
 * completion share only the result slot made for that write. The look navigation writes nothing:
 * lookCycle lays out the looks, and stepLook finds the current one, from `queued` or the database,
 * and returns its neighbour.
 */
#include "PhotoEditorFeature/PhotoEditorPanelWrites.h"

#include <algorithm>
#include <exception>
#include <memory>
#include <source_location>
#include <tuple>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "DatabaseTables/SQLFragment.h"
#include "DatabaseTables/TableStatements.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ImageItems.h"
#include "ProjectModel/ProjectEdit.h"
#include "SQLiteUndo/Undoable.h"
#include "ToastClient/ToastClient.h"

namespace pelora::photoEditorPanelWrites {

namespace {

using Event = ToastEvent::ProjectItemEvent;

// The current edits of the primary images of the photos in `scope`.
SQLFragment targetedEdits(WorkingSetScope scope) {
  // The read in firstTargetedLook and the three updates share this condition, so stepping starts
  // from a row that a "Set Look" in the same scope would also change.
  return ProjectEdit::isCurrent() + " AND " + SQLFragment(projectEditInWorkingSetScope(scope));
}

// Queues `body` as the undo step `name`, in one write transaction of the
// undo engine's database: `written` gets the body's result on the writer's
// thread once it is stored, or none after a failure. A cancellation is
// silent; any other failure is reported.
template <class Result>
void queueEditWrite(const std::string& name, std::function<Result(Connection&)> body,
                    std::function<void(std::optional<Result>)> written,
                    std::source_location location = std::source_location::current()) {
  // The body fills this slot and the completion empties it. It is shared because the two closures
  // run after this function may have returned.
  auto result = std::make_shared<std::optional<Result>>();
  try {
    queueUndoableWrite(
        name, [body = std::move(body), result](Connection& c) { *result = body(c); },
        [name, result, written = std::move(written), location](std::exception_ptr error) {
          if (error) {
            try {
              // Rethrowing is the way to learn the type behind an exception_ptr, which tells a
              // cancellation from a real failure.
              std::rethrow_exception(error);
            } catch (const CancellationError&) {
            } catch (...) {
              reportIssue(name + " failed: " + describeError(std::current_exception()), location);
            }
            // The body may have filled the slot before the step failed, so it is emptied here.
            // Otherwise `written` would be told of a change that was not stored.
            result->reset();
          }
          if (written) written(std::move(*result));
        });
  } catch (const CancellationError&) {
    // Here the queueing itself threw, so `written` is called at once, on the caller's thread and
    // before this function returns.
    if (written) written(std::nullopt);
  } catch (...) {
    reportIssue(name + " failed: " + describeError(std::current_exception()), location);
    if (written) written(std::nullopt);
  }
}

// With no photo changed nothing is sent, so a write whose condition matched no row stays quiet.
void toast(const ToastClient& toasts, const std::set<std::int64_t>& ids, Event event) {
  if (ids.empty()) return;
  toasts.send(ToastEvent::projectItem(ids, std::move(event)));
}

// The look of the first targeted edit: none without one, and inside it none
// for the base look. Throws what the read throws.
std::optional<std::optional<std::int64_t>> firstTargetedLook(const Database& database, WorkingSetScope scope) {
  return database.read([&](Connection& c) -> std::optional<std::optional<std::int64_t>> {
    const SQLFragment statement =
        SQLFragment("SELECT \"lookId\" FROM \"projectEdits\" WHERE ") + targetedEdits(scope) + " LIMIT 1";
    // Reading a list keeps two cases apart: no row gives an empty list, while a row whose lookId
    // is NULL gives one entry with none inside, which is the base look.
    const auto looks = fetchAll<std::optional<std::int64_t>>(c, statement);
    if (looks.empty()) return std::nullopt;
    return looks.front();
  });
}

// None means the current look could not be read, so there is nothing to step from. A LookStep with
// none inside is a real answer: go to the base look.
std::optional<LookStep> stepLook(const Database& database, WorkingSetScope scope,
                                 const std::vector<std::optional<std::int64_t>>& cycle, bool forward,
                                 const std::optional<std::optional<std::int64_t>>& queued,
                                 std::source_location location = std::source_location::current()) {
  std::optional<std::optional<std::int64_t>> current = queued;
  try {
    // A queued look wins over the database, which still holds the look from before that write.
    // Reading it would make quick presses of "Next Look" land on the same look again.
    if (!queued) current = firstTargetedLook(database, scope);
  } catch (const CancellationError&) {
    return std::nullopt;
  } catch (...) {
    reportIssue("Reading the current look failed: " + describeError(std::current_exception()), location);
    return std::nullopt;
  }
  if (cycle.empty()) return LookStep{};
  // The entries are compared as optionals, so a current base look (none) matches the cycle's none
  // entry and is stepped from like the others.
  const auto found = current ? std::find(cycle.begin(), cycle.end(), *current) : cycle.end();
  if (found == cycle.end()) return LookStep{forward ? cycle.front() : cycle.back()};
  const std::size_t i = static_cast<std::size_t>(found - cycle.begin());
  const std::size_t n = cycle.size();
  // With four entries, forward from 3 gives (3 + 1) % 4 = 0, and backward from 0 gives (0 + 4 - 1)
  // % 4 = 3. `n` is added before 1 is taken away because the index is unsigned and must not fall
  // below zero.
  return LookStep{cycle[forward ? (i + 1) % n : (i + n - 1) % n]};
}

}  // namespace

void setLook(const ToastClient& toasts, WorkingSetScope scope, std::optional<std::int64_t> lookId, bool toggle,
             std::function<void(const std::optional<SetLookResult>&)> written) {
  // Scope, look and toggle are copied in, as the body runs after the press has been handled.
  std::function<SetLookResult(Connection&)> body = [scope, lookId, toggle](Connection& c) {
    SQLAssignments assignments{toggle ? ProjectEdit::Updates::toggleLookIdAcrossScope(lookId, scope)
                                      : ProjectEdit::Updates::setLookId(lookId)};
    assignments = assignments + ProjectEdit::Updates::setFormationComponent(std::nullopt);
    assignments.push_back(ProjectEdit::stampNewEditVersion());
    // RETURNING gives the values after the update. With `toggle` this is how the completion learns
    // which way it went: the look asked for, or none when it was taken away.
    const auto rows = fetchAll<std::tuple<std::int64_t, std::optional<std::int64_t>>>(
        c, updateStatement<ProjectEdit>(assignments, targetedEdits(scope)) + " RETURNING \"projectImageId\", \"lookId\"");
    SetLookResult changed;
    // No targeted edit is a success without changes: `written` still gets a result, with no photos
    // in it.
    if (rows.empty()) return changed;
    std::vector<std::int64_t> imageIds;
    imageIds.reserve(rows.size());
    for (const auto& row : rows) imageIds.push_back(std::get<0>(row));
    changed.itemIds = fetchProjectItemIds(c, imageIds);
    changed.lookId = std::get<1>(rows.front());
    // A look without a row and a look with a NULL name both end as no name, and the toast then
    // says "Look".
    if (changed.lookId)
      changed.lookName = c.fetchOne<std::optional<std::string>>(
                              "SELECT \"name\" FROM \"projectLooks\" WHERE \"id\" = ?", *changed.lookId)
                             .value_or(std::nullopt);
    return changed;
  };
  queueEditWrite<SetLookResult>("Set Look", std::move(body),
                                [toasts, written = std::move(written)](std::optional<SetLookResult> result) {
                                  if (result) {
                                    if (result->lookId)
                                      toast(toasts, result->itemIds,
                                            Event{Event::SetLook{*result->lookId, result->lookName.value_or("Look")}});
                                    else
                                      toast(toasts, result->itemIds, Event{Event::SetDefaultLook{}});
                                  }
                                  if (written) written(result);
                                });
}

void stepBalance(WorkingSetScope scope, BalanceID id, const BalanceConfigs& configs, BalanceDirection direction,
                 BalanceModifier modifier, std::function<void(bool)> written) {
  // The copy takes in `configs` too, though it arrives by reference, so a queued step keeps the
  // configs it was pressed with.
  std::function<bool(Connection&)> body = [=](Connection& c) {
    execute(c, updateStatement<ProjectEdit>(ProjectEdit::Updates::stepBalance(id, configs, direction, modifier),
                                            targetedEdits(scope)));
    // Reached once the update has run without throwing. It does not say that a row matched.
    return true;
  };
  queueEditWrite<bool>("Step Balance", std::move(body), [written = std::move(written)](std::optional<bool> stored) {
    if (written) written(stored.has_value());
  });
}

void resetAdjustments(const ToastClient& toasts, const EditingScopes& scopes, WorkingSetScope scope,
                      std::function<void(const std::optional<std::set<std::int64_t>>&)> written) {
  // One update resets all the scopes together, and the returned image ids are turned into photo
  // ids inside the same transaction.
  std::function<std::set<std::int64_t>(Connection&)> body = [scopes, scope](Connection& c) {
    const auto imageIds = fetchAll<std::int64_t>(
        c, updateStatement<ProjectEdit>(ProjectEdit::Updates::resetComponents(scopes), targetedEdits(scope)) +
               " RETURNING \"projectImageId\"");
    return fetchProjectItemIds(c, imageIds);
  };
  queueEditWrite<std::set<std::int64_t>>(
      "Reset Adjustments", std::move(body),
      [toasts, scopes, written = std::move(written)](std::optional<std::set<std::int64_t>> ids) {
        if (ids) toast(toasts, *ids, Event{Event::ResetAdjustments{scopes}});
        if (written) written(ids);
      });
}

// Shortcut looks 7 and 3 with one other look 9 give {7, 3, none, 9}: next from 3 is the base look,
// and next from 9 wraps to 7. The none entry is added in any case, so the cycle holds at least the
// base look.
std::vector<std::optional<std::int64_t>> lookCycle(const LooksList::Value& looks) {
  std::vector<std::optional<std::int64_t>> cycle;
  cycle.reserve(looks.shortcuts.size() + 1 + looks.items.size());
  for (const auto& look : looks.shortcuts) cycle.emplace_back(look.lookId);
  cycle.emplace_back(std::nullopt);
  for (const auto& look : looks.items) cycle.emplace_back(look.lookId);
  return cycle;
}

std::optional<LookStep> nextLook(const Database& database, WorkingSetScope scope,
                                 const std::vector<std::optional<std::int64_t>>& cycle,
                                 const std::optional<std::optional<std::int64_t>>& queued) {
  return stepLook(database, scope, cycle, true, queued);
}

std::optional<LookStep> previousLook(const Database& database, WorkingSetScope scope,
                                     const std::vector<std::optional<std::int64_t>>& cycle,
                                     const std::optional<std::optional<std::int64_t>>& queued) {
  return stepLook(database, scope, cycle, false, queued);
}

}  // namespace pelora::photoEditorPanelWrites
