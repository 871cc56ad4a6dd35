/*
 * Keeps the app's picture of import folders in step with the disk and writes what it finds to the
 * database. Folder snapshots and directory notices arrive through `inbox_`, guarded by its mutex,
 * and volume changes come straight from a task; all are handled on `actor_`, which guards the
 * other state. Each path updates the folder table and its watches, mends bookmarks, and then ends
 * in `refreshAvailability`. That pass looks up the files in a detached task, records offline
 * folders and missing items, and restarts items whose files came back or changed.
 */
#include "ImportClient/Observer/ImportsObserver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <exception>
#include <utility>

#include "Coding/Coding.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Executor.h"
#include "Database/Connection.h"
#include "Database/JSONColumn.h"
#include "Database/Observation.h"
#include "Dependencies/Dependencies.h"
#include "ImportClient/Internal/ReadFootprints.h"
#include "ImportClient/Observer/ImportsDirectoryObserver.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/DataMigrations/DataMigrations.h"
#include "ProjectModel/FolderRelocation.h"
#include "ProjectModel/ImportItem.h"
#include "ProjectModel/StoredValues.h"
#include "IssueReporting/ErrorDescription.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

const Logger& observerLogger() {
  static const Logger instance("ImportsObserver");
  return instance;
}

std::string observerErrorText(const std::exception_ptr& error) {
  return describeError(error, "An unknown error occurred.");
}

// Runs `body`; a cancellation is dropped, any other error reported.
template <class F>
void observerReportingIssues(F&& body) {
  try {
    body();
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue(observerErrorText(std::current_exception()));
  }
}

// `stat` follows symbolic links, so a dangling link counts as absent, as does a path whose lookup
// fails for any other reason.
bool exists(const std::string& path) {
  struct stat info;
  return ::stat(path.c_str(), &info) == 0;
}

// The folders of one pass, each opened at most once.
struct FolderHandles {
  // Must hold a folder's path before `isThere` is asked about it, since `paths.at` throws for an
  // unknown id.
  std::map<std::int64_t, std::string> paths;
  std::map<std::int64_t, int> descriptors;  // -1: could not be opened
  FolderHandles() = default;
  FolderHandles(const FolderHandles&) = delete;
  FolderHandles& operator=(const FolderHandles&) = delete;
  ~FolderHandles() {
    for (auto& [id, fd] : descriptors)
      if (fd >= 0) ::close(fd);
  }
  // Whether anything stands at `relative` below the folder, links
  // followed. What stands there but is no file that may be read (a folder,
  // a FIFO, a loop of links, a file of another user's) is no missing file:
  // its renders say what it is. A lookup that fails for any other cause
  // (a card pulled out while mounted, a network volume gone: an
  // input/output error, a stale handle) found nothing there.
  // `footprint`: the file's, when a regular file stands there.
  bool isThere(std::int64_t folderId, const std::string& relative, std::optional<FileFootprint>& footprint) {
    footprint.reset();
    // Entered as -1 before the open, so a folder that cannot be opened is remembered and not tried
    // again for its next item; all its items then count as not there.
    auto [entry, inserted] = descriptors.try_emplace(folderId, -1);
    // `O_PATH` gives a descriptor that serves only as a starting point for lookups, so the folder
    // itself need not be readable.
    if (inserted) entry->second = ::open(paths.at(folderId).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (entry->second < 0) return false;
    struct stat info;
    // For these two errors the answer is true while `footprint` stays empty, so the item is
    // neither missing nor judged for a change.
    if (::fstatat(entry->second, relative.c_str(), &info, 0) != 0) return errno == ELOOP || errno == EACCES;
    footprint = fileFootprintOfStatus(info);
    return true;
  }
};

// The path with symbolic links resolved, or as it is when it cannot be.
std::string resolvedPath(const std::string& path) {
  char buffer[PATH_MAX];
  if (::realpath(path.c_str(), buffer) == nullptr) return path;
  return buffer;
}

URL urlOf(const RootURL& root) { return URL::fromString(root.rawValue()).value_or(root.url()); }

// Repeats `one` with commas between: a count of 3 with "(?, ?)" gives "(?, ?), (?, ?), (?, ?)". A
// count of 0 gives an empty text, which would make the statements below invalid; their loops pass
// at least 1.
std::string observerPlaceholders(std::size_t count, const char* one) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    if (i) text += ", ";
    text += one;
  }
  return text;
}

}  // namespace

// Decides which snapshots `removingDuplicates` drops in `observeFolders`. Only the fields compared
// here count, so an edit to another column, such as an item's status, brings no new pass. Folders
// and item ids are compared in order, so the same ids in another order count as a change.
bool operator==(const ImportsObserver::Snapshot& a, const ImportsObserver::Snapshot& b) {
  if (a.folders.size() != b.folders.size()) return false;
  for (std::size_t i = 0; i < a.folders.size(); ++i) {
    const auto& [folderA, itemsA] = a.folders[i];
    const auto& [folderB, itemsB] = b.folders[i];
    if (folderA.id != folderB.id || folderA.rootUrl.rawValue() != folderB.rootUrl.rawValue() ||
        folderA.bookmark != folderB.bookmark || itemsA != itemsB)
      return false;
  }
  return true;
}

// The callbacks below rely on `weak_from_this()`, which stays empty unless a `shared_ptr` owns the
// observer.
std::shared_ptr<ImportsObserver> ImportsObserver::make(Database database) {
  return std::shared_ptr<ImportsObserver>(new ImportsObserver(std::move(database)));
}

ImportsObserver::ImportsObserver(Database database)
    : database_(std::move(database)), volumeClient_(dependency<VolumeClient>()) {}

ImportsObserver::~ImportsObserver() {
  if (volumeTask_) volumeTask_->cancel();
}

// ---------------------------------------------------------------------------
// Lifecycle and observation

void ImportsObserver::start() {
  actor_.run([&] {
    observerLogger().info("start");
    // Read before the folders are observed, because the first snapshot already judges each
    // folder's volume against this set.
    mountedVolumePaths_ = volumeClient_.mountedVolumePaths();
    observeVolumes();
    observeFolders();
  });
}

void ImportsObserver::stop() {
  actor_.run([&] {
    observerLogger().info("stop");
    foldersObservation_.reset();
    if (volumeTask_) volumeTask_->cancel();
    volumeTask_.reset();
    for (auto& [id, presenter] : directoryPresenters_) presenter->stop();
    directoryPresenters_.clear();
    folders_.clear();
    itemIds_.clear();
    mountedVolumePaths_.clear();
    offlineFolders_.clear();
    missingItems_.clear();
    foldersWithResolvedBookmark_.clear();
    changedFolderIds_.clear();
  });
  // The inbox is guarded by its own mutex and not by the actor. `carryingChanges` is left as it
  // is: a delivery still running finds the set empty and lowers the flag itself.
  std::lock_guard lock(inbox_.mutex);
  inbox_.changedFolderIds.clear();
}

void ImportsObserver::observeVolumes() {
  auto changes = volumeClient_.changes();
  // Held weakly, so the task does not keep the observer alive; a change that arrives after its end
  // does nothing.
  std::weak_ptr<ImportsObserver> weak = weak_from_this();
  // Holds no thread between the changes, which are rare.
  volumeTask_.emplace(forEachValue(std::move(changes), [weak](const auto&) {
    if (auto self = weak.lock()) self->volumesChanged();
  }));
}

ImportsObserver::Snapshot ImportsObserver::fetchSnapshot(Connection& connection) {
  Snapshot snapshot;
  // The left join keeps folders without items, and the filter leaves out the NULL id such a
  // folder's row brings. A folder with items 3 and 5 yields "[3,5]", one without items "[]".
  connection.forEachRow(
      R"(SELECT "importFolders".*, json_group_array("importItems"."id") FILTER (WHERE "importItems"."id" IS NOT NULL) )"
      R"(FROM "importFolders" LEFT JOIN "importItems" ON "importItems"."importFolderId" = "importFolders"."id" )"
      R"(GROUP BY "importFolders"."id")",
      [&](RowReader& row) {
        // The reader goes through the columns in order: the folder's own come first and the array
        // of ids after them, so these two reads cannot change places.
        auto folder = row.decodeRow<ImportFolder>();
        auto ids = decodeJSON<std::vector<std::optional<std::int64_t>>>(row.readColumn<std::string>().value_or("[]"));
        std::vector<std::int64_t> items;
        for (const auto& id : ids)
          if (id) items.push_back(*id);
        snapshot.folders.emplace_back(std::move(folder), std::move(items));
      });
  return snapshot;
}

void ImportsObserver::observeFolders() {
  std::weak_ptr<ImportsObserver> weak = weak_from_this();
  foldersObservation_.reset();
  // Each delivery only puts the snapshot into the inbox, so the observation's queue is not held up
  // while a snapshot is applied.
  foldersObservation_.emplace(
      ValueObservation<Snapshot>([](Connection& c) { return fetchSnapshot(c); })
          .removingDuplicates()
          .start(
              database_, deliveryQueue(SerialExecutor::make()),
              [weak](const Snapshot& snapshot) {
                if (auto self = weak.lock()) self->noteSnapshot(snapshot);
              },
              [](std::exception_ptr error) {
                observerLogger().error("folders observation error: %s", observerErrorText(error).c_str());
              }));
}

// Keeps just the newest snapshot: of three that arrive while another is being applied, the first
// two are overwritten and the third is applied next. That loses nothing, as each snapshot
// describes all folders. `carryingSnapshots` makes sure that a single task delivers at a time.
void ImportsObserver::noteSnapshot(Snapshot snapshot) {
  {
    std::lock_guard lock(inbox_.mutex);
    inbox_.snapshot = std::move(snapshot);
    if (inbox_.carryingSnapshots) return;
    inbox_.carryingSnapshots = true;
  }
  std::weak_ptr<ImportsObserver> weak = weak_from_this();
  Task<void>([weak] {
    if (auto self = weak.lock()) self->deliverSnapshots();
  });
}

void ImportsObserver::deliverSnapshots() {
  for (;;) {
    std::optional<Snapshot> next;
    {
      std::lock_guard lock(inbox_.mutex);
      if (!inbox_.snapshot) {
        // Lowered under the same lock that found the inbox empty. A snapshot put in before is
        // taken by this loop, and one put in after starts a new task; with two separate locks, one
        // could be left lying between them.
        inbox_.carryingSnapshots = false;
        return;
      }
      next = std::exchange(inbox_.snapshot, std::nullopt);
    }
    receiveSnapshot(std::move(*next));
  }
}

// Works like `noteSnapshot`, except that ids are gathered and not replaced, since each names
// another folder to look at. Notices for folders 4, 4 and 9 that arrive during a delivery lead to
// one call for 4 and one for 9.
void ImportsObserver::noteDirectoryChange(std::int64_t folderId) {
  {
    std::lock_guard lock(inbox_.mutex);
    inbox_.changedFolderIds.insert(folderId);
    if (inbox_.carryingChanges) return;
    inbox_.carryingChanges = true;
  }
  std::weak_ptr<ImportsObserver> weak = weak_from_this();
  Task<void>([weak] {
    if (auto self = weak.lock()) self->deliverDirectoryChanges();
  });
}

void ImportsObserver::deliverDirectoryChanges() {
  for (;;) {
    std::set<std::int64_t> ids;
    {
      std::lock_guard lock(inbox_.mutex);
      if (inbox_.changedFolderIds.empty()) {
        inbox_.carryingChanges = false;
        return;
      }
      ids = std::exchange(inbox_.changedFolderIds, {});
    }
    for (auto id : ids) directoryChanged(id);
  }
}

void ImportsObserver::receiveSnapshot(Snapshot snapshot) {
  actor_.run([&] {
    pendingSnapshot_ = std::move(snapshot);
    // A call that finds another one applying leaves its snapshot in `pendingSnapshot_` and
    // returns; the loop of the first call takes it up. Snapshots are thus applied one at a time,
    // and one overtaken while it waits is skipped.
    if (isApplyingSnapshot_) return;
    isApplyingSnapshot_ = true;
    while (pendingSnapshot_) {
      auto next = std::move(*pendingSnapshot_);
      // Emptied before the snapshot is applied. Doing it afterwards would throw away a newer one
      // that came in meanwhile.
      pendingSnapshot_.reset();
      applySnapshot(next);
    }
    isApplyingSnapshot_ = false;
  });
}

void ImportsObserver::applySnapshot(const Snapshot& snapshot) {
  std::map<std::int64_t, FolderInfo> folders;
  std::set<std::int64_t> items;
  for (const auto& [folder, ids] : snapshot.folders) {
    items.insert(ids.begin(), ids.end());
    // Resolving may relink the folder in the database, which can hand back another id than the
    // row's. When two rows end at the same id, the later one's entry stays. The results go into
    // locals, so the members keep the old picture until all folders are resolved.
    auto [id, root] = resolveFolder(folder);
    folders.insert_or_assign(id, FolderInfo{folder.projectId, root, urlOf(root), folder.bookmark});
  }
  // No wait from here to the presenter updates: folders and presenters
  // change together.
  for (auto it = directoryPresenters_.begin(); it != directoryPresenters_.end();) {
    if (folders.contains(it->first)) {
      ++it;
      continue;
    }
    it->second->stop();
    it = directoryPresenters_.erase(it);
  }
  folders_ = std::move(folders);
  itemIds_ = std::move(items);
  for (const auto& [id, info] : folders_) updatePresenter(id, info);
  // Comes after the new table is in place, since it reads and updates the entries of `folders_`;
  // the availability pass then copies that table.
  repairBookmarks();
  refreshAvailability();
}

void ImportsObserver::removePresenter(std::int64_t folderId) {
  auto found = directoryPresenters_.find(folderId);
  if (found == directoryPresenters_.end()) return;
  found->second->stop();
  directoryPresenters_.erase(found);
}

// Chooses what to watch for a folder. On a volume that is not mounted it watches nothing. Where
// the folder exists it watches the folder, and otherwise its parent: with /photos/trip gone,
// /photos is watched. When trip appears, the notice leads back here through `directoryChanged`,
// the wanted directory is now /photos/trip, and the watch is replaced.
void ImportsObserver::updatePresenter(std::int64_t folderId, const FolderInfo& info) {
  if (!VolumeClient::isOnMountedVolume(info.fileUrl, mountedVolumePaths_)) {
    removePresenter(folderId);
    return;
  }
  const bool present = exists(info.fileUrl.path());
  URL directory = present ? info.fileUrl : info.fileUrl.deletingLastPathComponent();
  // A watch already on the wanted directory is kept, so repeated calls do not restart it.
  if (auto found = directoryPresenters_.find(folderId);
      found != directoryPresenters_.end() && found->second->url() == directory)
    return;
  removePresenter(folderId);
  std::weak_ptr<ImportsObserver> weak = weak_from_this();
  auto presenter = std::make_shared<ImportsDirectoryObserver>(
      directory,
      [weak, folderId] {
        if (auto self = weak.lock()) self->noteDirectoryChange(folderId);
      },
      present ? ImportsDirectoryObserver::Presents::folder : ImportsDirectoryObserver::Presents::parentOfMissingFolder);
  presenter->start();
  directoryPresenters_[folderId] = std::move(presenter);
}

void ImportsObserver::directoryChanged(std::int64_t folderId) {
  actor_.run([&] {
    observerLogger().debug("directory change in folder %lld", static_cast<long long>(folderId));
    changedFolderIds_.insert(folderId);
    // The call that set the flag also handles ids added while it works, so a second call only
    // leaves its id in the set.
    if (isHandlingDirectoryChanges_) return;
    isHandlingDirectoryChanges_ = true;
    while (!changedFolderIds_.empty()) {
      auto ids = std::exchange(changedFolderIds_, {});
      for (auto id : ids) {
        liveRelink(id);
        // Looked up after `liveRelink`, which may have given the entry a new root or moved it to
        // another id.
        if (auto found = folders_.find(id); found != folders_.end()) updatePresenter(id, found->second);
      }
      // Done once for the whole batch, as both steps go over all folders.
      repairBookmarks();
      refreshAvailability();
    }
    isHandlingDirectoryChanges_ = false;
  });
}

void ImportsObserver::volumesChanged() {
  actor_.run([&] {
    auto mounted = volumeClient_.mountedVolumePaths();
    // A notice that leaves the set of mounted paths as it was needs no work.
    if (mounted == mountedVolumePaths_) return;
    std::string list;
    for (const auto& path : mounted) list += (list.empty() ? "" : ", ") + path;
    observerLogger().info("volumes changed: %s", list.c_str());
    mountedVolumePaths_ = std::move(mounted);
    // `updatePresenter` changes `directoryPresenters_` but not `folders_`, so the entry passed to
    // it and this loop's iterators stay valid.
    for (const auto& [id, info] : folders_) updatePresenter(id, info);
    repairBookmarks();
    refreshAvailability();
  });
}

// ---------------------------------------------------------------------------
// Bookmarks and relinking

std::pair<std::int64_t, RootURL> ImportsObserver::resolveFolder(const ImportFolder& folder) {
  // The stored path wins as long as something stands there: the bookmark is not asked, even if it
  // would lead elsewhere.
  if (exists(folder.rootUrl.path())) return {folder.id, folder.rootUrl};
  if (!folder.bookmark) return {folder.id, folder.rootUrl};
  // A copy is resolved, because resolving may alter the bookmark; the comparison below tells
  // whether it did.
  BookmarkedURL working = *folder.bookmark;
  std::optional<URL> resolved;
  try {
    resolved = working.resolveUrlWithoutMounting();
  } catch (const std::exception& error) {
    observerLogger().error("bookmark resolve failed for folder %lld: %s", static_cast<long long>(folder.id),
                           error.what());
    return {folder.id, folder.rootUrl};
  }
  auto newRoot = RootURL::fromURL(*resolved);
  if (!newRoot) return {folder.id, folder.rootUrl};
  // With the same path and an unaltered bookmark there is nothing to store. The same path with an
  // altered bookmark still goes on to `relink`, which passes the new bookmark on.
  if (newRoot->rawValue() == folder.rootUrl.rawValue() && working == *folder.bookmark)
    return {folder.id, folder.rootUrl};
  if (auto id = relink(folder.projectId, folder.rootUrl, *newRoot, working)) {
    observerLogger().notice("relink folder %lld: %s \u2192 %s", static_cast<long long>(folder.id),
                            folder.rootUrl.rawValue().c_str(), newRoot->rawValue().c_str());
    return {*id, *newRoot};
  }
  // When `relink` names no holder, the new root is still used in memory, under the old id.
  return {folder.id, *newRoot};
}

std::optional<std::int64_t> ImportsObserver::relink(std::int64_t projectId, const RootURL& from, const RootURL& to,
                                                    const BookmarkedURL& bookmark) {
  // Set only once the write has returned, so an error, which is reported and not thrown on, leaves
  // it empty. Callers read an empty result as "not relinked".
  std::optional<std::int64_t> holder;
  observerReportingIssues([&] {
    holder = database_.write([&](Connection& c) -> std::optional<std::int64_t> {
      auto relocation = FolderRelocation::planFolder(c, projectId, from, to, bookmark);
      auto holders = relocation.apply(c);
      // Belongs to the same write as the relocation and takes the same plan, so the stored
      // navigation follows the folder to its new place.
      NavConfig::followFolderRelocation(c, relocation);
      if (holders.empty()) return std::nullopt;
      return holders.begin()->second;
    });
  });
  return holder;
}

void ImportsObserver::liveRelink(std::int64_t folderId) {
  auto found = folders_.find(folderId);
  if (found == folders_.end() || !found->second.bookmark) return;
  // Copied, because the entry in `folders_` is overwritten below while the old root is still
  // needed for the relink and the log line.
  const FolderInfo entry = found->second;
  BookmarkedURL working = *entry.bookmark;
  std::optional<URL> resolved;
  try {
    resolved = working.resolveUrlWithoutMounting();
  } catch (const std::exception&) {
    // A bookmark that does not resolve now leaves the entry as it is; the next change notice tries
    // again.
    return;
  }
  auto newRoot = RootURL::fromURL(*resolved);
  if (!newRoot || newRoot->rawValue() == entry.rootUrl.rawValue()) return;
  // The new root and bookmark are entered before the database is asked, and they stay even when
  // `relink` finds no holder.
  folders_.insert_or_assign(folderId, FolderInfo{entry.projectId, *newRoot, urlOf(*newRoot), working});
  auto holder = relink(entry.projectId, entry.rootUrl, *newRoot, working);
  if (!holder) return;
  observerLogger().notice("live relink folder %lld: %s \u2192 %s", static_cast<long long>(folderId),
                          entry.rootUrl.rawValue().c_str(), newRoot->rawValue().c_str());
  // The database may name another folder row as the holder of the new place. If folder 4 moved and
  // the holder is 9, entry 4 and its watch are removed and the moved entry is put in under 9,
  // replacing what stood there.
  if (*holder != folderId) {
    auto moved = folders_.find(folderId);
    if (moved != folders_.end()) {
      auto info = moved->second;
      folders_.erase(moved);
      removePresenter(folderId);
      folders_.insert_or_assign(*holder, std::move(info));
    }
  }
}

// Makes sure that the folders found on disk have a bookmark that leads to them. A folder whose
// bookmark was seen to resolve to its path is noted in `foldersWithResolvedBookmark_` and skipped
// from then on, until `stop` clears the set. The others get a bookmark made from their present
// path.
void ImportsObserver::repairBookmarks() {
  std::map<std::int64_t, BookmarkedURL> repaired;
  for (auto& [id, info] : folders_) {
    if (foldersWithResolvedBookmark_.contains(id)) continue;
    const std::string path = info.fileUrl.path();
    if (!exists(path)) continue;
    if (info.bookmark) {
      BookmarkedURL working = *info.bookmark;
      try {
        auto resolved = working.resolveUrlWithoutMounting();
        // Both sides are compared with links resolved. If /photos is a link to /data/photos, a
        // bookmark that gives one and an entry that holds the other count as the same folder.
        if (resolvedPath(resolved.path()) == resolvedPath(path)) {
          foldersWithResolvedBookmark_.insert(id);
          continue;
        }
      } catch (const std::exception&) {
      }
    }
    // Reached when there is no bookmark, when it does not resolve, or when it leads to another
    // place. If a new one cannot be made, the folder is passed over and tried again in the next
    // pass.
    try {
      BookmarkedURL fresh(info.fileUrl);
      // The entry in memory gets the new bookmark at once, before the write. The folder is not
      // marked as resolved yet, so the next pass checks the new bookmark too.
      info.bookmark = fresh;
      repaired.insert_or_assign(id, std::move(fresh));
    } catch (const std::exception&) {
    }
  }
  if (repaired.empty()) return;
  std::string ids;
  for (const auto& [id, bookmark] : repaired) ids += (ids.empty() ? "" : ", ") + std::to_string(id);
  observerLogger().notice("repair bookmark for folders [%s]", ids.c_str());
  observerReportingIssues([&] {
    database_.write([&](Connection& c) {
      for (const auto& [id, bookmark] : repaired)
        c.execute(R"(UPDATE "importFolders" SET "bookmark" = ? WHERE "id" = ?)", JSONColumn<BookmarkedURL>{bookmark},
                  id);
    });
  });
}

// ---------------------------------------------------------------------------
// Availability

void ImportsObserver::refreshAvailability() {
  actor_.run([&] {
    // Numbers this pass. If another pass starts while this one waits for its classification, the
    // numbers differ afterwards and this one drops its result, so older findings cannot overwrite
    // newer ones.
    const std::int64_t generation = ++classifyGeneration_;
    const auto previousOffline = offlineFolders_;
    const auto previousMissing = missingItems_;
    auto result = classifyAvailability();
    // An empty result means that the item rows could not be read. The earlier findings then stay,
    // rather than every item being taken for present.
    if (classifyGeneration_ != generation || !result) return;
    offlineFolders_ = result->offlineFolders;
    missingItems_ = result->missingItems;
    // Written only on a difference, because `updateAvailability` rewrites both tables in full.
    if (offlineFolders_ != previousOffline || missingItems_ != previousMissing)
      updateAvailability(offlineFolders_, missingItems_);
    // Items seen going from missing to present, or whose folder came online.
    std::set<std::int64_t> available;
    // Needs both ranges sorted, which `std::set` gives. With 3, 5 and 8 missing before and only 5
    // now, 3 and 8 are available. The id of a deleted item falls in here too, but the update by id
    // then matches no row.
    std::set_difference(previousMissing.begin(), previousMissing.end(), result->missingItems.begin(),
                        result->missingItems.end(), std::inserter(available, available.end()));
    // Items of an offline folder are not listed as missing, so their return does not show in the
    // difference above; it is found here through their folder.
    for (auto id : itemIds_) {
      auto folder = result->folderByItem.find(id);
      if (folder == result->folderByItem.end()) continue;
      if (previousOffline.contains(folder->second) && !result->offlineFolders.contains(folder->second))
        available.insert(id);
    }
    // A deferred item whose file is there now starts again, whether or not
    // this observer saw it missing: the engine may defer an item before its
    // row reaches the observer, or while an overtaken pass was the one that
    // saw its file gone.
    std::set<std::int64_t> requeued = available;
    for (auto id : result->deferredItems) {
      const auto folder = result->folderByItem.find(id);
      if (folder == result->folderByItem.end() || result->offlineFolders.contains(folder->second) ||
          result->missingItems.contains(id))
        continue;
      requeued.insert(id);
    }
    // Counts the rows that really changed: an available item that was not deferred adds nothing.
    std::int64_t restarted = requeued.empty() ? 0 : resetDeferredItems(requeued);
    // A file changed after its photo's outcome was read from it (a copy
    // that paused long enough for a read to stand and then went on, a file
    // put back whole, a file changed while the project was closed): its
    // photo is read again, which waits for the file to keep still.
    if (!result->changedSinceRead.empty()) restarted += resetChangedItems(result->changedSinceRead);
    // The data migrations run again when they have something to do: a
    // restarted item, or one whose migration waited for its file.
    const bool awaitsMigration = std::any_of(available.begin(), available.end(), [&](std::int64_t id) {
      return result->itemsAwaitingMigration.contains(id);
    });
    if (restarted == 0 && !awaitsMigration) return;
    rerunMigrations();
  });
}

std::optional<ImportsObserver::ClassificationSnapshot> ImportsObserver::classifyAvailability() {
  // With no items the result is an empty snapshot, not none, so earlier offline folders and
  // missing items are cleared and not kept.
  if (itemIds_.empty()) return ClassificationSnapshot{};
  Task<std::optional<ClassificationSnapshot>> classifying = Task<std::optional<ClassificationSnapshot>>::detached(
      [database = database_, itemIds = std::vector<std::int64_t>(itemIds_.begin(), itemIds_.end()), folders = folders_,
       mounted = mountedVolumePaths_]() -> std::optional<ClassificationSnapshot> {
        struct ItemRow {
          std::int64_t id;
          std::optional<std::int64_t> folderId;
          std::optional<std::string> relativeUrl;
          std::optional<std::string> asset;
          std::optional<std::string> status;
          std::int64_t dataVersion = 0;
          std::optional<std::string> readFootprint;
        };
        std::vector<ItemRow> rows;
        try {
          rows = database.read([&](Connection& c) {
            std::vector<ItemRow> read;
            // Ids are asked for in slices to bound the number of parameters in one statement; the
            // last slice takes what is left. An id whose row is gone by now brings no row and so
            // ends up in none of the sets.
            for (std::size_t start = 0; start < itemIds.size(); start += sliceSize) {
              const std::size_t count = std::min(sliceSize, itemIds.size() - start);
              // Full slices share one cached statement.
              auto statement = c.cachedStatement(
                  R"(SELECT "id", "importFolderId", "relativeUrl", "assetLocalIdentifier", "status", "dataVersion", "readFootprint" FROM "importItems" WHERE "id" IN ()" +
                  observerPlaceholders(count, "?") + ")");
              // SQLite numbers its parameters from 1, hence the `i + 1`.
              for (std::size_t i = 0; i < count; ++i) statement->bind(static_cast<int>(i + 1), itemIds[start + i]);
              RowReader row(*statement);
              while (statement->step()) {
                row.rewind();
                auto [id, folder, relative, asset, status, dataVersion, footprint] =
                    row.decodeRow<std::tuple<std::int64_t, std::optional<std::int64_t>, std::optional<std::string>,
                                             std::optional<std::string>, std::optional<std::string>, std::int64_t,
                                             std::optional<std::string>>>();
                read.push_back({id, folder, relative, asset, status, dataVersion, footprint});
              }
            }
            return read;
          });
        } catch (const std::exception& error) {
          observerLogger().error("classifyAvailability read failed: %s", error.what());
          return std::nullopt;
        }
        ClassificationSnapshot snapshot;
        // Each folder is opened once; its items are looked up relative to
        // it, so the folder's path is walked once per pass, not per file.
        FolderHandles handles;
        for (const auto& [id, info] : folders) handles.paths.emplace(id, info.rootUrl.path());
        // All offline folders must be known before the items are gone through, since the loop
        // below skips the lookup for their items. A volume without a name is entered with an empty
        // one.
        for (const auto& [id, info] : folders) {
          if (!VolumeClient::isOnMountedVolume(info.fileUrl, mounted)) {
            snapshot.offlineFolders[id] = VolumeClient::volumeName(info.fileUrl).value_or("");
          }
        }
        for (const auto& row : rows) {
          const bool isFile = row.folderId && row.relativeUrl;
          if (!isFile) {
            // An item without a file is missing only when it has no asset identifier either.
            if (!row.asset) snapshot.missingItems.insert(row.id);
            continue;
          }
          snapshot.folderByItem[row.id] = *row.folderId;
          if (row.status && enumFromText<ImportItemStatus>(*row.status) == ImportItemStatus::processingDeferred)
            snapshot.deferredItems.insert(row.id);
          if (row.dataVersion < *enumRawValue(ImportItemDataVersion::v2)) snapshot.itemsAwaitingMigration.insert(row.id);
          // Comes after the three entries above, so they are made for items of offline folders as
          // well, but before the lookup: such an item is covered by its folder's entry and not
          // called missing.
          if (snapshot.offlineFolders.contains(*row.folderId)) continue;
          auto folder = folders.find(*row.folderId);
          // The row names a folder that is not in the observer's table, so there is no root to
          // look below.
          if (folder == folders.end()) {
            snapshot.missingItems.insert(row.id);
            continue;
          }
          auto relative = RelativeURL::fromRawValue(*row.relativeUrl);
          std::optional<std::string> path;
          if (relative) path = relative->path();
          std::optional<FileFootprint> now;
          // A relative path that cannot be parsed is treated like a file that is gone.
          if (!path || !handles.isThere(*row.folderId, *path, now)) {
            snapshot.missingItems.insert(row.id);
            continue;
          }
          // Without a regular file there now, a stored footprint and a status, there is nothing to
          // compare. The item still counts as present.
          if (!now || !row.readFootprint || !row.status) continue;
          const auto status = enumFromText<ImportItemStatus>(*row.status);
          if (status != ImportItemStatus::processed && status != ImportItemStatus::processingFailed) continue;
          // A failed read is made again whatever changed. A photo read whole
          // is read again when its file grew or shrank since (a copy that
          // went on after a pause, another file put in its place); one
          // changed at its size (damaged or repaired in place, a tag
          // rewritten) is left to its renders, which say what is wrong with
          // it and draw it again once it changes back.
          const auto read = readFootprintFromText(*row.readFootprint);
          // A stored text that does not parse gives no footprint and counts as unchanged. A
          // processed photo read at 1000 bytes is reported at 1400 bytes, but not when only its
          // modification time is new; for a failed one that new time is enough.
          const bool changed = read && (status == ImportItemStatus::processed ? read->size != now->size
                                                                               : fileChangedSinceRead(*read, *now));
          // The stored text goes along as it was read, so that `resetChangedItems` can tell
          // whether the row still holds it.
          if (changed) snapshot.changedSinceRead.emplace(row.id, *row.readFootprint);
        }
        return snapshot;
      });
  // Waits for the detached task. `refreshAvailability` checks `classifyGeneration_` right after
  // this for a newer pass begun meanwhile.
  return classifying.value();
}

void ImportsObserver::updateAvailability(const std::map<std::int64_t, std::string>& offline,
                                         const std::set<std::int64_t>& missing) {
  observerLogger().info("update availability (%lld offline folders, %lld missing items)",
                        static_cast<long long>(offline.size()), static_cast<long long>(missing.size()));
  observerReportingIssues([&] {
    database_.write([&](Connection& c) {
      // Both tables are emptied and filled anew in one write, so folders and items that are
      // available again need no deletion of their own. With nothing offline or missing, the loops
      // do not run and the tables stay empty.
      c.execute(R"(DELETE FROM "offlineImportFolders")");
      std::vector<std::pair<std::int64_t, std::string>> folders(offline.begin(), offline.end());
      for (std::size_t start = 0; start < folders.size(); start += sliceSize) {
        const std::size_t count = std::min(sliceSize, folders.size() - start);
        auto statement = c.prepare(R"(INSERT INTO "offlineImportFolders" ("importFolderId", "volumeName") VALUES )" +
                                   observerPlaceholders(count, "(?, ?)"));
        for (std::size_t i = 0; i < count; ++i) {
          // Each folder takes two parameters: the first of a slice binds 1 and 2, the second 3 and
          // 4.
          statement.bind(static_cast<int>(2 * i + 1), folders[start + i].first);
          statement.bind(static_cast<int>(2 * i + 2), folders[start + i].second);
        }
        statement.execute();
      }
      c.execute(R"(DELETE FROM "missingImportItems")");
      std::vector<std::int64_t> items(missing.begin(), missing.end());
      for (std::size_t start = 0; start < items.size(); start += sliceSize) {
        const std::size_t count = std::min(sliceSize, items.size() - start);
        auto statement = c.prepare(R"(INSERT INTO "missingImportItems" ("importItemId") VALUES )" +
                                   observerPlaceholders(count, "(?)"));
        for (std::size_t i = 0; i < count; ++i) statement.bind(static_cast<int>(i + 1), items[start + i]);
        statement.execute();
      }
    });
  });
}

std::int64_t ImportsObserver::resetDeferredItems(const std::set<std::int64_t>& ids) {
  std::int64_t restarted = 0;
  observerReportingIssues([&] {
    database_.write([&](Connection& c) {
      std::vector<std::int64_t> list(ids.begin(), ids.end());
      for (std::size_t start = 0; start < list.size(); start += sliceSize) {
        const std::size_t count = std::min(sliceSize, list.size() - start);
        // The status is tested again in the update, so an item that is no longer deferred since it
        // was classified keeps its state and is not counted.
        auto statement = c.prepare(
            R"(UPDATE "importItems" SET "status" = 'notStarted', "statusError" = NULL WHERE "status" = 'processingDeferred' AND "id" IN ()" +
            observerPlaceholders(count, "?") + ")");
        for (std::size_t i = 0; i < count; ++i) statement.bind(static_cast<int>(i + 1), list[start + i]);
        statement.execute();
        // Counts the statement just run, so it has to be added up slice by slice.
        restarted += c.changesCount();
      }
    });
  });
  return restarted;
}

std::int64_t ImportsObserver::resetChangedItems(const std::map<std::int64_t, std::string>& changed) {
  std::int64_t restarted = 0;
  observerReportingIssues([&] {
    database_.write([&](Connection& c) {
      for (const auto& [id, footprint] : changed) {
        // The footprint must still be the one the file was compared with. If the item was read
        // again after the classification, its row holds a newer footprint, and neither that
        // outcome nor a status outside these two is undone.
        c.execute(R"(UPDATE "importItems" SET "status" = 'notStarted', "statusError" = NULL WHERE "id" = ? AND )"
                  R"("readFootprint" = ? AND "status" IN ('processed', 'processingFailed'))",
                  id, footprint);
        restarted += c.changesCount();
      }
    });
  });
  if (restarted > 0)
    observerLogger().notice("%lld photos whose files changed since they were read are read again",
                            static_cast<long long>(restarted));
  return restarted;
}

void ImportsObserver::rerunMigrations() {
  observerLogger().info("rerunMigrations");
  observerReportingIssues([&] {
    auto updates = runDataMigrations(database_);
    // Draws the updates until there are no more and drops their values; an error on the way ends
    // the loop and is reported.
    while (updates.next()) {
    }
  });
}

// ---------------------------------------------------------------------------
// For tests

std::map<std::int64_t, ImportsObserver::FolderInfo> ImportsObserver::folders() {
  // Read on the actor and returned as a copy, so the caller holds a consistent picture that later
  // passes do not change.
  return actor_.run([&] { return folders_; });
}

std::map<std::int64_t, URL> ImportsObserver::presenterURLs() {
  return actor_.run([&] {
    std::map<std::int64_t, URL> urls;
    // Shows what is really watched: for a missing folder this is its parent, and a folder on an
    // unmounted volume has no entry.
    for (const auto& [id, presenter] : directoryPresenters_) urls.emplace(id, presenter->url());
    return urls;
  });
}

std::map<std::int64_t, std::string> ImportsObserver::offlineFolders() {
  return actor_.run([&] { return offlineFolders_; });
}

std::set<std::int64_t> ImportsObserver::missingItems() {
  return actor_.run([&] { return missingItems_; });
}

std::set<std::int64_t> ImportsObserver::foldersWithResolvedBookmark() {
  return actor_.run([&] { return foldersWithResolvedBookmark_; });
}

}  // namespace pelora
