/*
 * Copies, pastes, clears and rotates edits and sets ratings for the photos a scope selects.
 * Copying reads at once and changes only the window's state. Each other command takes what it
 * needs from that state first, then queues a write that runs later on a database connection,
 * together with a completion that reports a failure or sends a toast. Write and completion share a
 * heap-held result, because the completion has to know which rows the write touched. Paste, apply
 * and reset all end in updateCurrentEdits.
 */
#include "ProjectFeature/Primary/AdjustmentCommands.h"

#include <algorithm>
#include <cstddef>
#include <exception>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "Database/DefaultDatabase.h"
#include "DatabaseTables/SQLFragment.h"
#include "ProjectFeature/FailureReports.h"
#include "ProjectFeature/PhotoSelection.h"
#include "ProjectModel/Browsing/ProjectItemConditions.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/ImageItems.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/ProjectItem.h"
#include "SQLiteUndo/Undoable.h"
#include "ToastClient/ToastClient.h"

namespace pelora::primaryAdjustments {

namespace {

using Event = ToastEvent::ProjectItemEvent;

// Each name serves both as the undo step's name and as the start of the failure message, for
// example "Paste Adjustments failed".
constexpr const char* pasteName = "Paste Adjustments";
constexpr const char* applyName = "Apply from Previous";
constexpr const char* resetName = "Reset Adjustments";

Database database() { return dependency<DefaultDatabaseKey>(); }

// UPDATE of the current edits of the primary images of the photos in
// `scope`, giving the photos whose edit changed.
std::set<std::int64_t> updateCurrentEdits(Connection& connection, const SQLAssignments& assignments,
                                          WorkingSetScope scope) {
  // Both halves must hold: without the first, edits that are no longer current would be
  // overwritten as well.
  const SQLFragment condition =
      ProjectEdit::isCurrent() + " AND " + SQLFragment(projectEditInWorkingSetScope(scope));
  // The update returns image ids, while toasts speak of photos, so the ids are translated on the
  // same connection. The result is a set, so a photo appears once however many rows led to it.
  const auto imageIds = fetchAll<std::int64_t>(
      connection, updateStatement<ProjectEdit>(assignments, condition) + " RETURNING \"projectImageId\"");
  return fetchProjectItemIds(connection, imageIds);
}

// An empty set means that no row changed, and then nothing is announced.
void toast(std::set<std::int64_t> ids, Event event) {
  if (ids.empty()) return;
  dependency<ToastClient>().send(ToastEvent::projectItem(std::move(ids), std::move(event)));
}

// Queues `write` (answering the photos whose edit changed) as the undo step
// `name`: the key returns at once, and an edit the database refuses for the
// moment (a full disk, another program's lock) waits and is written later
// instead of being lost. Once it is stored the toast of `event` follows,
// when given; a failure is reported instead.
template <class Write>
void queueEditWrite(const std::string& name, Write write, std::optional<Event> event) {
  // The write and the completion are separate closures, and this set carries the result from one
  // to the other. The shared pointer keeps it alive until both are gone. The write assigns the set
  // instead of adding to it, so a second run would replace the first result.
  auto ids = std::make_shared<std::set<std::int64_t>>();
  queueUndoableWrite(
      name, [ids, write = std::move(write)](Connection& c) { *ids = write(c); },
      [ids, name, event = std::move(event)](std::exception_ptr error) {
        // On failure the ids are left alone and no toast is sent, so the user sees either the
        // report or the toast, not both.
        if (error) {
          projectFlows::reportFailure(error, name + " failed");
          return;
        }
        if (event) toast(std::move(*ids), *event);
      });
}

}  // namespace

void copyAdjustments(PrimaryFeature::State& state) {
  std::optional<ResolvedPhoto> photo;
  try {
    photo = database().read([](Connection& c) {
      const SQLQuery primary = SQLQuery::from("projectItems")
                                   .where(SQLFragment(projectItemInWorkingSetScope(WorkingSetScope::primary)));
      return fetchOne<ResolvedPhoto>(c, ResolvedPhoto::query(primary));
    });
  } catch (...) {
    projectFlows::reportFailure(std::current_exception(), "Copy Adjustments failed");
    return;
  }
  if (!photo) return;
  // Assigned only after the read has succeeded and found a photo, so a failure or an empty result
  // cannot wipe the copy held before.
  state.copiedEditingComponents = photo->editingComponents();
  toast({photo->projectItemId}, Event{Event::CopyAdjustments{}});
}

void paste(const PrimaryFeature::State& state, const EditingScopes& scopes) {
  if (!state.copiedEditingComponents) return;
  // The components and the scope are copied into the closure, as is `scopes`. The write may run
  // after the user has copied another photo or changed the mode, and it must still do what was
  // asked when the key was pressed.
  const EditingComponents components = *state.copiedEditingComponents;
  const WorkingSetScope scope = state.navSession.get().workingSetScope();
  queueEditWrite(
      pasteName,
      [components, scopes, scope](Connection& c) {
        return updateCurrentEdits(c, ProjectEdit::Updates::setComponents(components, scopes), scope);
      },
      Event{Event::PasteAdjustments{scopes}});
}

void applyFromPrevious(const PrimaryFeature::State& state, const EditingScopes& scopes) {
  const WorkingSet::Value workingSet = state.workingSet.get();
  if (!workingSet.primaryId) return;
  // Which photo counts as the previous one is settled now, from the working set the user sees, and
  // not when the write runs.
  const std::optional<std::int64_t> previous = previousId(workingSet);
  if (!previous) return;
  queueEditWrite(
      applyName,
      [previous = *previous, scopes](Connection& c) -> std::set<std::int64_t> {
        // The edit itself is read inside the write, so it is the one stored at that moment. If the
        // photo no longer resolves, the empty set lets the step end without a toast.
        const auto photo = ResolvedPhotoRequest{previous}.fetch(c);
        if (!photo) return {};
        return updateCurrentEdits(c, ProjectEdit::Updates::setComponents(photo->editingComponents(), scopes),
                                  WorkingSetScope::primary);
      },
      Event{Event::PasteAdjustmentsFromPrevious{scopes}});
}

void reset(const PrimaryFeature::State& state, const EditingScopes& scopes) {
  const WorkingSetScope scope = state.navSession.get().workingSetScope();
  queueEditWrite(
      resetName,
      [scopes, scope](Connection& c) {
        return updateCurrentEdits(c, ProjectEdit::Updates::resetComponents(scopes), scope);
      },
      Event{Event::ResetAdjustments{scopes}});
}

EditingScopes contextualResetScopes(ProjectMode mode) {
  if (mode == ProjectMode::crop) return EditingScopes{EditingScope::crop()};
  return EditingScope::balanceScopes();
}

void setRating(const PrimaryFeature::State& state, std::optional<Rating> rating) {
  const WorkingSetScope scope = state.navSession.get().workingSetScope();
  // The setting is read at the key press; the SQL value built from it is evaluated against the
  // rows when the write runs.
  const bool toggles = state.toggleRatingOnRepeat.get();
  const SQLFragment value = toggles ? ProjectItem::toggleRatingInScope(rating, scope) : ProjectItem::setRating(rating);
  // Queued: the key returns at once (a rating of 100,000 photos takes the
  // writer a while); the toast follows once the step is stored.
  auto rows = std::make_shared<std::vector<std::tuple<std::int64_t, std::int64_t>>>();
  queueUndoableWrite(
      ratingStars(rating),
      [rows, value, scope](Connection& c) {
        *rows = fetchAll<std::tuple<std::int64_t, std::int64_t>>(
            c, SQLFragment("UPDATE \"projectItems\" SET ") + value + " WHERE " +
                   SQLFragment(projectItemInWorkingSetScope(scope)) + " RETURNING \"id\", \"rating\"");
        // The selection moves on only if a photo was rated, and on the write's own connection, so
        // it belongs to the same queued step as the rating.
        if (!rows->empty()) WorkingSet::selectNextUnselected(c);
      },
      [rows](std::exception_ptr error) {
        if (error) {
          projectFlows::reportFailure(error, "Setting the rating failed");
          return;
        }
        // This also protects front() below, which needs at least one row.
        if (rows->empty()) return;
        std::set<std::int64_t> ids;
        for (const auto& row : *rows) ids.insert(std::get<0>(row));
        // The toast shows the rating that was stored, not the one requested, because toggling can
        // make them differ. The first returned row speaks for all of them.
        const auto stored = xmpRatingFromRawValue(std::get<1>(rows->front()));
        using Event = ToastEvent::ProjectItemEvent;
        dependency<ToastClient>().send(ToastEvent::projectItem(
            std::move(ids), Event{Event::SetRating{stored ? starRating(*stored) : std::nullopt}}));
      });
}

void rotate(const PrimaryFeature::State& state, bool isClockwise) {
  const WorkingSetScope scope = state.navSession.get().workingSetScope();
  const std::string name = isClockwise ? "Rotate Right" : "Rotate Left";
  queueEditWrite(
      name,
      [isClockwise, scope](Connection& c) {
        // The update runs without returning ids, and the empty set below goes with the missing
        // event: a rotation sends no toast. The new edit version is stamped in the same statement
        // as the turn.
        execute(c, updateStatement<ProjectEdit>(
                       {ProjectEdit::Updates::rotateOrientation(isClockwise), ProjectEdit::stampNewEditVersion()},
                       ProjectEdit::isCurrent() + " AND " + SQLFragment(projectEditInWorkingSetScope(scope))));
        return std::set<std::int64_t>();
      },
      std::nullopt);
}

}  // namespace pelora::primaryAdjustments
