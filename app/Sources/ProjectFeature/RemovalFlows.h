// Taking photos out of a project window's project: removing them from the
// project (their files stay), or moving their files to the Trash (the photos
// go too), each behind a confirmation and each one undo step; undoing or
// redoing a Trash step also puts the files back or trashes them again.
//
// The window's reduce calls these; each reads its services from the
// dependencies in force (`toastClient`, `trashClient`,
// `importsObserverClient`, the undo engine) and is given the database.
#pragma once

#include <cstdint>
#include <exception>
#include <string_view>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "Database/Database.h"
#include "PhotosLibraryClient/PhotosLibraryClient.h"
#include "ProjectFeature/FailureReports.h"
#include "ProjectFeature/ProjectFeature.h"
#include "ProjectFeature/WindowServices.h"
#include "RootedPaths/RootedPaths.h"
#include "TrashClient/TrashClient.h"

namespace pelora::projectFlows {

using Action = ProjectFeature::Action;
// Delivers an action to the window (dropped once the effect is cancelled).
using SendAction = std::function<void(Action)>;

// How many of the photos come from the photo library (their primary image
// is a library asset).
std::int64_t applePhotosCount(const Database& database, const std::set<std::int64_t>& ids);

// Whether none, all or some of the photos to remove come from the library.
enum class ApplePhotosShare { none, all, some };
// None below 1 library photo, all when no photo is left beside them.
ApplePhotosShare applePhotosShare(std::int64_t photoCount, std::int64_t applePhotosCount);

// "Remove Photo(s) from Project?" for `photoCount` photos of which
// `rejectedCount` are rejected.
ProjectFeature::Alert removeFromProjectAlert(std::int64_t photoCount, std::int64_t rejectedCount,
                                             ApplePhotosShare share);

// The photos a sidebar item's removal asks about, with the number of them
// that are rejected and the folder the removal was asked for.
struct RemovalRequest {
  std::set<std::int64_t> ids;
  std::int64_t rejectedCount = 0;
  std::optional<RootURL> folder;
  bool operator==(const RemovalRequest&) const = default;
};

// The photos of a folder and its subfolders. A folder without photos loses
// its rows at once (no confirmation, toast or undo step) and gives none. A
// failed read is reported and gives none, removing nothing.
std::optional<RemovalRequest> requestFolderRemoval(const Database& database, std::int64_t projectId,
                                                   const RootURL& folder);
// The photos of a Lightroom collection, or of a photo-library collection;
// none when it has none (a failed read is reported).
std::optional<RemovalRequest> requestLightroomCollectionRemoval(const Database& database, std::int64_t collectionId);
std::optional<RemovalRequest> requestPhotosCollectionRemoval(const Database& database,
                                                             const PhotosCollectionLocalIdentifier& collection);

// The removal write, inside the caller's write: the primary mark goes, the
// photos go, then the folder's rows (when given; part of the undo step, so
// that undoing it gives the photos their folder back), the selection becomes
// `select` (when given) and the stored navigation is checked again.
void removeItemsFromProject(Connection& connection, const std::set<std::int64_t>& ids,
                            const std::optional<RootURL>& folder, std::int64_t projectId,
                            std::optional<std::int64_t> select);

// The confirmed removal: `removeItemsFromProject` as the undo step "Remove
// from Project", then the removal toast. A failing write changes nothing,
// is reported (a cancellation silently) and sends no toast. Answers whether
// the write succeeded.
bool performRemoveFromProject(const Database& database, const std::set<std::int64_t>& ids,
                              const std::optional<RootURL>& folder, std::int64_t projectId,
                              std::optional<std::int64_t> select);

// The number of distinct files (import items) behind the photos.
std::int64_t trashableFileCount(const Database& database, const std::set<std::int64_t>& ids);

// "Move File to Trash?" or "Move N Files to Trash?" for `photoCount` photos
// with `fileCount` files.
ProjectFeature::Alert moveToTrashAlert(std::int64_t photoCount, std::int64_t fileCount);
// The alert for files a move to the Trash left where they were.
ProjectFeature::Alert trashFailureAlert(const std::string& message);
// What the user is told when a requested file stayed on disk: the first such
// file by name and the cause; absent when every file went (or was gone).
std::optional<std::string> trashFailureMessage(const std::vector<URL>& requested, const TrashResult& result);

// Moves the photos' files to the Trash in one request; photos whose files
// all went leave the project with their import items in one undo step (the
// moved files of photos that stay come back at once). Sends
// `trashedItemsRecorded` before that step and `moveToTrashResult` at the end.
Effect<Action> performMoveToTrash(std::set<std::int64_t> ids, std::vector<TrashableFile> files);
// The effect's body.
void moveToTrash(const std::set<std::int64_t>& ids, const std::vector<TrashableFile>& files, const SendAction& send);

// The undo step "Move File(s) to Trash" deleting the import items of
// `parents`, after recording `locations`. When the step fails, every
// recorded file is put back once and nothing counts as removed. Answers the
// photos removed.
std::set<std::int64_t> removeImportItems(const std::set<std::int64_t>& parents,
                                         const std::map<std::int64_t, TrashedItem>& locations,
                                         const SendAction& send);

// The file side of an undone or redone Trash step, for the records of the
// import items it touched: an undo puts each file back once (then the
// imports are checked again); a redo trashes the files again in one request
// and records where they went. No effect without records.
std::optional<Effect<Action>> performUndoMoveToTrash(std::map<std::int64_t, TrashedItem> items, bool isRedo);
// The effect's body. An undo that cannot put a file back (its place is
// taken again) sends `trashedItemsForgotten` with its import items.
void undoMoveToTrash(const std::map<std::int64_t, TrashedItem>& items, bool isRedo, const SendAction& send);

}  // namespace pelora::projectFlows
