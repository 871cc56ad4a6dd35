/*
 * Handles a batch in two passes: every image is first looked up and, if asked, given the
 * adjustments of its predecessor; then the selection is moved once for the whole batch. The first
 * pass gathers the candidates that the second one needs. Both use the same condition to decide
 * which photos of the folder count, so the source of a paste and the photo that blocks an advance
 * are judged alike. Photo ids stand for the order of arrival throughout.
 */
#include "ProjectModel/WatchedArrival.h"

#include <algorithm>
#include <tuple>

#include "Database/Connection.h"
#include "DatabaseTables/SQLFragment.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/ProjectFilterQuery.h"
#include "ProjectModel/Browsing/ProjectItemConditions.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Editing/ComponentColumns.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/ProjectEdit.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"

namespace pelora {

namespace {

// A photo whose primary image is among the arrivals, with the project that the filter query needs
// later.
struct Candidate {
  std::int64_t projectItemId = 0;
  std::int64_t projectId = 0;
};

SQLFragment arrivalItemColumn(std::string_view column) { return SQLFragment::column("projectItems", column); }

// The photos of the project in the folder (at any depth) that are not
// rejected and whose primary image has a current edit: the photos whose
// adjustments an arrival may take and that count as lying between.
SQLFragment editedPhotosOfFolder(std::int64_t projectId, const RootURL& folder) {
  // Each part refers to projectItems by its own name, so the condition belongs in a statement that
  // selects from that table.
  return arrivalItemColumn("projectId") + " = " + SQLFragment::value(projectId) + " AND " + projectItemSQL::isNotRejected() +
         " AND " + projectItemSQL::folderCondition(folder) + " AND EXISTS (SELECT 1 FROM " +
         SQLFragment::table("projectEdits") + " WHERE " + SQLFragment::column("projectEdits", "projectImageId") +
         " IS " + arrivalItemColumn("primaryImageId") + " AND " + ProjectEdit::isCurrent() + ")";
}

std::vector<DatabaseValue> idValues(const std::vector<Candidate>& candidates) {
  std::vector<DatabaseValue> values;
  for (const auto& candidate : candidates) values.emplace_back(candidate.projectItemId);
  return values;
}

void pasteFromPrevious(Connection& connection, std::int64_t imageId, std::int64_t projectItemId,
                       std::int64_t projectId, const RootURL& folder, const EditingScopes& scopes) {
  // Takes the highest id below the arrival's: with edited photos 4, 7 and 9, arrival 9 takes from
  // 7. The strict comparison also keeps a second image of a photo from copying from its own photo.
  const auto previous = fetchOne<std::int64_t>(
      connection, "SELECT " + arrivalItemColumn("id") + " FROM " + SQLFragment::table("projectItems") + " WHERE " +
                      editedPhotosOfFolder(projectId, folder) + " AND " + arrivalItemColumn("id") + " < " +
                      SQLFragment::value(projectItemId) + " ORDER BY " + arrivalItemColumn("id") + " DESC LIMIT 1");
  if (!previous) return;
  const auto photo = ResolvedPhotoRequest{*previous}.fetch(connection);
  if (!photo) return;
  // Addresses the arriving image itself, which need not be the primary image of its photo, and
  // only its current edit; its other edits keep their adjustments.
  execute(connection,
          updateStatement<ProjectEdit>(ProjectEdit::Updates::setComponents(photo->editingComponents(), scopes),
                                       SQLFragment::column("projectEdits", "projectImageId") + " = " +
                                           SQLFragment::value(imageId) + " AND " + ProjectEdit::isCurrent()));
}

// The photo to select, if any.
std::optional<std::int64_t> advanceTarget(Connection& connection, const std::vector<Candidate>& candidates,
                                          const RootURL& folder) {
  // A project without a stored configuration is treated like one with the default configuration.
  const NavConfig navConfig = NavConfig::projectQuery().fetchOne(connection).value_or(NavConfig{});
  if (!navConfig.sidebarItemId) return std::nullopt;
  const auto* shown = navConfig.sidebarItemId->as<SidebarItemID::Folder>();
  // The paths must be equal as text, so viewing a parent or a subfolder does not count as viewing
  // this folder.
  if (!shown || shown->root.rawValue() != folder.rawValue()) return std::nullopt;

  // The first candidate's project stands for the whole batch; the caller has made sure that there
  // is one.
  const std::int64_t projectId = candidates.front().projectId;
  const auto query = ProjectFilterQuery::fromNavConfig(navConfig, projectId);
  // Only the candidates are run through the filters, so the query's result is at most as long as
  // the batch.
  const auto visible = fetchAll<std::int64_t>(
      connection, query.filteredQuery().where(inList(arrivalItemColumn("id"), idValues(candidates))).select({arrivalItemColumn("id")}));
  if (visible.empty()) return std::nullopt;
  // The highest id is the newest photo, whatever order the view sorts by.
  const std::int64_t target = *std::max_element(visible.begin(), visible.end());

  // Reads the stored flag itself, so a selection in which no row is marked counts as having no
  // primary.
  const auto primary = connection.fetchOne<std::int64_t>(
      R"(SELECT "projectItemId" FROM "itemSelection" WHERE "isPrimary" LIMIT 1)");
  if (!primary) return target;
  // Covers a primary that is already the target as well as one that is newer, so the selection
  // never moves back.
  if (*primary >= target) return std::nullopt;
  // The candidates are left out because a batch must not block itself. With primary 5 and
  // candidates 8 and 9, the selection moves to 9; if 7 is an edited photo that is no candidate, it
  // stays at 5.
  const auto between = fetchOne<std::int64_t>(
      connection, "SELECT " + arrivalItemColumn("id") + " FROM " + SQLFragment::table("projectItems") + " WHERE " +
                      editedPhotosOfFolder(projectId, folder) + " AND " + arrivalItemColumn("id") + " > " +
                      SQLFragment::value(*primary) + " AND NOT (" + inList(arrivalItemColumn("id"), idValues(candidates)) +
                      ") LIMIT 1");
  if (between) return std::nullopt;
  return target;
}

}  // namespace

void WatchedArrival::handleArrivals(Connection& connection, const std::vector<std::int64_t>& imageIds,
                                    const RootURL& folder, const std::optional<EditingScopes>& pasteScope,
                                    bool advance) {
  std::vector<Candidate> candidates;
  for (std::int64_t imageId : imageIds) {
    const auto photo = connection.fetchOne<std::tuple<std::int64_t, std::int64_t, std::optional<std::int64_t>>>(
        R"(SELECT "projectItems"."id", "projectItems"."projectId", "projectItems"."primaryImageId" )"
        R"(FROM "projectImages" JOIN "projectItems" ON "projectImages"."projectItemId" = "projectItems"."id" )"
        R"(WHERE "projectImages"."id" = ? LIMIT 1)",
        imageId);
    // The image or its photo can be gone by now; the rest of the batch still goes on.
    if (!photo) continue;
    const auto& [projectItemId, projectId, primaryImageId] = *photo;
    // Runs in the order of the list, so adjustments can travel along a batch: if 10 takes from 9
    // and 11 follows, 11 takes what 10 has just received. That needs the earlier photo to come
    // first in the list.
    if (pasteScope) pasteFromPrevious(connection, imageId, projectItemId, projectId, folder, *pasteScope);
    // Other images of a photo can take adjustments but never lead to a selection. A photo without
    // a primary image compares as unequal too.
    if (primaryImageId == imageId) candidates.push_back({projectItemId, projectId});
  }
  // The empty check is also what allows advanceTarget to read the first candidate.
  if (!advance || candidates.empty()) return;
  if (auto target = advanceTarget(connection, candidates, folder)) WorkingSet::setSelection(connection, {*target}, *target);
}

}  // namespace pelora
