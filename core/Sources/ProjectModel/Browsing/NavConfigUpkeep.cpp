/*
 * Keeps the stored sidebar selection and group filter valid when photos, groups or folders go away
 * or move. The operations read the project's row, decide in memory and update just the column
 * concerned, or write nothing when the stored value is not affected. The climb out of an empty
 * item alternates a photo count with one step to a broader item.
 */
#include <unordered_set>

#include "Database/JSONColumn.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/PhotosLibraryObserver.h"
#include "ProjectModel/Browsing/ProjectFilterQuery.h"
#include "ProjectModel/FolderRelocation.h"
#include "ProjectModel/LightroomCollection.h"
#include "ProjectModel/Project.h"

namespace pelora {

// Gives a single step up, whether or not that item has photos; the caller counts and asks again.
// No value means there is nothing broader, which ends the climb.
std::optional<SidebarItemID> SidebarItemID::fallbackItem(Connection& connection, std::int64_t projectId) const {
  if (const auto* camera = as<Camera>()) {
    if (camera->model) return SidebarItemID::camera(camera->make);
    return SidebarItemID{Cameras{}};
  }
  if (const auto* date = as<CaptureDate>()) {
    // Day 17 of month 5 climbs to month 5 of the same year, then to the year, then to
    // CaptureDates.
    if (const auto* day = std::get_if<CaptureDatePeriod::InDay>(&date->period.value))
      return captureDate(CaptureDatePeriod::month(day->year, day->month));
    if (const auto* month = std::get_if<CaptureDatePeriod::InMonth>(&date->period.value))
      return captureDate(CaptureDatePeriod::year(month->year));
    return SidebarItemID{CaptureDates{}};
  }
  if (is<FileType>()) return SidebarItemID{FileTypes{}};
  if (is<Lens>()) return SidebarItemID{Lenses{}};
  if (const auto* folder = as<Folder>()) {
    auto parent = folder->root.parent();
    if (!parent) return std::nullopt;
    // A prefix test: the parent counts when it begins with the root of one of the project's import
    // folders. Comparing with substr rather than LIKE keeps % and _ in a path literal. Without
    // this stop the climb would go on to folders above the imported ones.
    auto insideImportFolder = connection.fetchOne<std::int64_t>(
        "SELECT 1 FROM importFolders WHERE projectId = ? AND substr(?, 1, length(rootUrl)) = rootUrl LIMIT 1",
        projectId, parent->rawValue());
    if (!insideImportFolder) return std::nullopt;
    return SidebarItemID::folder(*parent);
  }
  if (const auto* collection = as<LightroomCollection>()) {
    auto row = findByKey<pelora::LightroomCollection>(connection, collection->id);
    if (!row) return std::nullopt;
    if (row->parentId) return lightroomCollection(*row->parentId);
    return lightroomCatalog(row->catalogUrl);
  }
  if (const auto* album = as<PhotosCollection>()) {
    auto parent = connection.fetchOne<std::optional<PhotosCollectionLocalIdentifier>>(
        "SELECT parentLocalIdentifier FROM photosCollections WHERE localIdentifier = ?", album->localIdentifier);
    // The outer optional is empty when the album has no row, the inner one when its parent is
    // NULL; both cases lead to the library item.
    if (parent && *parent) return photosCollection(**parent);
    return SidebarItemID{PhotosLibrary{}};
  }
  return std::nullopt;
}

namespace {
// An absent item leaves the text empty, which is bound as NULL and so clears the selection.
void storeSidebarItem(Connection& connection, const std::optional<SidebarItemID>& item) {
  std::optional<std::string> text;
  if (item) text = encodeColumnJSON(*item);
  connection.execute("UPDATE projects SET sidebarItemId = ? WHERE id = 1", text);
}
}  // namespace

void NavConfig::fallBackFromEmptySidebarItem(Connection& connection, std::int64_t projectId) {
  auto stored = projectQuery().fetchOne(connection);
  if (!stored || !stored->sidebarItemId) return;
  std::optional<SidebarItemID> candidate = stored->sidebarItemId;
  // A damaged catalog or mirror can make a parent chain loop; a candidate
  // seen before ends the climb with no item.
  std::unordered_set<SidebarItemID> visited;
  while (candidate) {
    if (!visited.insert(*candidate).second) {
      candidate.reset();
      break;
    }
    // The empty filter matters: an item whose photos are merely hidden by the user's filters must
    // keep its selection.
    ProjectFilterQuery query{projectId, *candidate, {}, WorkingSetSort::originalDateTime, false, std::nullopt};
    if (*fetchOne<std::int64_t>(connection, query.filteredCountQuery()) > 0) break;
    candidate = candidate->fallbackItem(connection, projectId);
  }
  // When the first candidate already has photos the row is left untouched. A climb that ran out
  // differs from the stored item and is stored as NULL.
  if (candidate == stored->sidebarItemId) return;
  storeSidebarItem(connection, candidate);
}

void NavConfig::removeGroup(Connection& connection, std::int64_t groupId) {
  auto stored = projectQuery().fetchOne(connection);
  if (!stored) return;
  if (stored->sidebarItemId && stored->sidebarItemId->groupId() == groupId) storeSidebarItem(connection, std::nullopt);
  // The erase works on the decoded copy and reports how many entries went, so a filter without
  // this group causes no update.
  if (stored->groupFilter && stored->groupFilter->erase(groupId) > 0)
    connection.execute("UPDATE projects SET groupFilter = ? WHERE id = 1", encodeColumnJSON(*stored->groupFilter));
}

std::optional<RootURL> NavConfig::selectedFolder(Connection& connection) {
  auto stored = projectQuery().fetchOne(connection);
  if (!stored || !stored->sidebarItemId) return std::nullopt;
  if (const auto* folder = stored->sidebarItemId->as<SidebarItemID::Folder>()) return folder->root;
  return std::nullopt;
}

void NavConfig::followFolderRelocation(Connection& connection, const FolderRelocation& relocation) {
  auto folder = selectedFolder(connection);
  if (!folder) return;
  // No value means the relocation does not concern the selected folder, and the selection stays.
  auto moved = relocation.relocatedURL(folder->rawValue());
  if (!moved) return;
  storeSidebarItem(connection, SidebarItemID::folder(*moved));
}

}  // namespace pelora
