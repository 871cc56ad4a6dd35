/*
 * Carries out the photo operations as SQL statements on the project database. The two that write
 * share a pattern: the write runs inside `undoable`, its RETURNING clause reports the affected
 * photos, and the toast is built from those rows. Because the toast comes last, an exception from
 * the database leaves the function before anything is announced. The re-import pair only prepares
 * a question: one function collects the files, the other words the alert for their number.
 */
#include "ProjectFeature/PhotoFlows.h"

#include <string>
#include <tuple>
#include <vector>

#include "DatabaseTables/SQLFragment.h"
#include "LocalizedText/CountedNoun.h"
#include "ProjectModel/Browsing/ProjectItemConditions.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "SQLiteUndo/Undoable.h"
#include "ToastClient/ToastClient.h"

namespace pelora::projectFlows {

namespace {

// "projectItems"."id" belongs to a photo of the scope.
SQLFragment inScope(WorkingSetScope scope, const char* idColumn) {
  // `idColumn` is spliced in as SQL text, so it must be a quoted, table-qualified column of the
  // statement around it, never a value. Callers pass either the photo's own id or the photo id of
  // a group membership.
  return SQLFragment(projectItemInWorkingSetScope(scope, idColumn));
}

}  // namespace

std::set<std::int64_t> reImportFiles(const Database& database, const std::set<std::int64_t>& ids) {
  std::vector<DatabaseValue> values(ids.begin(), ids.end());
  auto rows = database.read([&](Connection& c) {
    return fetchAll<std::int64_t>(c, SQLFragment("SELECT \"importItemId\" FROM \"projectImages\" WHERE ") +
                                         inList(SQLFragment::column("projectImages", "projectItemId"), values));
  });
  // The set merges repeats: if three images give import items 7, 7 and 9, the result is {7, 9}, so
  // a shared file counts once.
  return std::set<std::int64_t>(rows.begin(), rows.end());
}

ProjectFeature::Alert reImportAlert(std::int64_t fileCount) {
  using Button = ButtonState<ProjectFeature::AlertAction>;
  return ProjectFeature::Alert{
      fileCount == 1 ? "Update Metadata from File?" : "Update Metadata from Files?",
      countedNoun(fileCount, "file") +
          " will be read from disk, with new metadata stored in the project. Your edits are not affected.",
      {Button{"Update Metadata", ButtonRole::none, ProjectFeature::AlertAction::confirmReImportButtonTapped},
       Button{"Cancel", ButtonRole::cancel, std::nullopt}}};
}

void rejectPhotos(const Database& database, WorkingSetScope scope) {
  auto rows = undoable("Reject", [&] {
    return database.write([&](Connection& c) {
      // RETURNING yields each row as it stands after the update, so `rating` is the new one and
      // shows which way the toggle went.
      return fetchAll<std::tuple<std::int64_t, std::int64_t>>(
          c, SQLFragment("UPDATE \"projectItems\" SET ") + projectItemSQL::toggleRejectedInScope(scope) + " WHERE " +
                 inScope(scope, "\"projectItems\".\"id\"") + " RETURNING \"id\", \"rating\"");
    });
  });
  // No photo matched the scope, so there is nothing to announce; this also guards `rows.front()`
  // below.
  if (rows.empty()) return;
  std::set<std::int64_t> ids;
  for (const auto& [id, rating] : rows) ids.insert(id);
  // One row speaks for the rest, since the toggle takes the whole scope in the same direction.
  const bool rejected = std::get<1>(rows.front()) == rawValue(XMPRating::rejected);
  using Event = ToastEvent::ProjectItemEvent;
  dependency<ToastClient>().send(ToastEvent::projectItem(
      std::move(ids), rejected ? Event{Event::SetRejected{}} : Event{Event::SetRating{std::nullopt}}));
}

void removeScopeFromGroup(const Database& database, std::int64_t groupId, WorkingSetScope scope) {
  // Read before the deletion because the name goes into the undo title; the toast reuses it.
  auto name = database.read([&](Connection& c) {
                        return c.fetchOne<std::string>("SELECT \"name\" FROM \"projectGroups\" WHERE \"id\" = ?",
                                                       groupId);
                      }).value_or("Group");
  auto removed = undoable("Remove from " + name, [&] {
    return database.write([&](Connection& c) {
      // Deletes membership rows only; the photos themselves stay in the project. The returned ids
      // are those that really were in the group.
      return fetchAll<std::int64_t>(c, SQLFragment("DELETE FROM \"projectGroupsItems\" WHERE \"projectGroupId\" = ") +
                                           SQLFragment::value(groupId) + " AND " +
                                           inScope(scope, "\"projectGroupsItems\".\"projectItemId\"") +
                                           " RETURNING \"projectItemId\"");
    });
  });
  if (removed.empty()) return;
  dependency<ToastClient>().send(ToastEvent::projectItem(
      std::set<std::int64_t>(removed.begin(), removed.end()),
      ToastEvent::ProjectItemEvent{ToastEvent::ProjectItemEvent::RemoveFromGroup{name}}));
}

}  // namespace pelora::projectFlows
