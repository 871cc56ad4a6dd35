// The imports observer of one open project: watches the directory of every
// import folder, follows volume mounts, keeps the folders' bookmarks valid,
// relinks a folder whose bookmark leads to a new place, and after each such
// event classifies which folders are offline and which file items are
// missing (nothing stands at their path; what stands there but cannot be
// read is for its renders to say), publishing that to the availability
// tables of the project connection.
//
// Every operation is a step of the observer's actor, which is re-entrant at
// its waits (database writes, the classification): at most one loop applies
// folder snapshots (the newest pending one wins) and at most one loop works
// through the folders its presenters reported. Tasks made by observations,
// presenters and the volume stream hold the observer weakly.
//
// A burst of presenter reports (a copy of thousands of files into a folder)
// or of folder snapshots (an import committing photo after photo) never
// makes a task per report: reports wait in a small inbox outside the actor,
// and one task at a time carries them in, the folder ids gathered in a set
// and only the newest snapshot kept.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "BookmarkedURL/BookmarkedURL.h"
#include "Concurrency/Actor.h"
#include "Concurrency/ObservationToken.h"
#include "Concurrency/Task.h"
#include "Database/Database.h"
#include "ProjectModel/ImportFolder.h"
#include "RootedPaths/RootedPaths.h"
#include "URL/URL.h"
#include "VolumeClient/VolumeClient.h"

namespace pelora {

class ImportsDirectoryObserver;

class ImportsObserver : public std::enable_shared_from_this<ImportsObserver> {
 public:
  // What the observer knows of one folder: its root as it sees it now
  // (after a relink, the new one), that root's URL, and its bookmark.
  struct FolderInfo {
    std::int64_t projectId = 0;
    RootURL rootUrl;
    URL fileUrl = URL::fileURL("/", true);
    std::optional<BookmarkedURL> bookmark;
    bool operator==(const FolderInfo&) const = default;
  };

  // The folders with the ids of their items. Equal when the folders' ids,
  // root texts and bookmarks (compared by their current URLs with links
  // resolved) and the item lists are; a folder's watch state alone makes no
  // difference.
  struct Snapshot {
    std::vector<std::pair<ImportFolder, std::vector<std::int64_t>>> folders;
    friend bool operator==(const Snapshot& a, const Snapshot& b);
  };

  struct ClassificationSnapshot {
    std::map<std::int64_t, std::string> offlineFolders;  // folder id to volume name
    std::set<std::int64_t> missingItems;
    std::map<std::int64_t, std::int64_t> folderByItem;  // every file item read
    // File items the engine deferred (their source could not be read), and
    // file items whose data migration still has to read their file.
    std::set<std::int64_t> deferredItems;
    std::set<std::int64_t> itemsAwaitingMigration;
    // Failed file items whose file is another version now than the one
    // their outcome was read from, and processed ones whose file is of
    // another size now, with the footprint stored then.
    std::map<std::int64_t, std::string> changedSinceRead;
    bool operator==(const ClassificationSnapshot&) const = default;
  };

  // The volume client comes from the registry. Starts nothing.
  static std::shared_ptr<ImportsObserver> make(Database database);
  ~ImportsObserver();

  // Reads the mounted volumes, then observes volume changes and the folders.
  void start();
  // Ends the observations, stops every presenter and clears the state.
  void stop();
  // One availability pass; only the newest pass stores its result.
  void refreshAvailability();

  // A delivered folder snapshot; applied at once or after the one being
  // applied (a snapshot still pending is dropped).
  void receiveSnapshot(Snapshot snapshot);
  // A presenter reported a change of the folder.
  void directoryChanged(std::int64_t folderId);
  // What a presenter's report and a delivered snapshot do, from any thread:
  // put it in the inbox, and start the task that carries the inbox into the
  // actor unless one is on its way.
  void noteDirectoryChange(std::int64_t folderId);
  void noteSnapshot(Snapshot snapshot);
  // The volume stream reported a mount or an unmount.
  void volumesChanged();

  // The snapshot of the folders observation, as one query.
  static Snapshot fetchSnapshot(Connection& connection);

  // Looked at by tests.
  std::map<std::int64_t, FolderInfo> folders();
  std::map<std::int64_t, URL> presenterURLs();
  std::map<std::int64_t, std::string> offlineFolders();
  std::set<std::int64_t> missingItems();
  std::set<std::int64_t> foldersWithResolvedBookmark();

  // Item ids per read statement and rows per insert statement.
  static constexpr std::size_t sliceSize = 500;

 private:
  explicit ImportsObserver(Database database);

  void deliverDirectoryChanges();
  void deliverSnapshots();
  void observeVolumes();
  void observeFolders();
  void applySnapshot(const Snapshot& snapshot);
  void updatePresenter(std::int64_t folderId, const FolderInfo& info);
  void removePresenter(std::int64_t folderId);
  std::pair<std::int64_t, RootURL> resolveFolder(const ImportFolder& folder);
  std::optional<std::int64_t> relink(std::int64_t projectId, const RootURL& from, const RootURL& to,
                                     const BookmarkedURL& bookmark);
  void liveRelink(std::int64_t folderId);
  void repairBookmarks();
  std::optional<ClassificationSnapshot> classifyAvailability();
  void updateAvailability(const std::map<std::int64_t, std::string>& offline, const std::set<std::int64_t>& missing);
  // The number of deferred items among `ids` set to start again.
  std::int64_t resetDeferredItems(const std::set<std::int64_t>& ids);
  // The number of processed or failed items among `changed` set to start
  // again, each only while it still holds the footprint it was found with.
  std::int64_t resetChangedItems(const std::map<std::int64_t, std::string>& changed);
  void rerunMigrations();

  struct Inbox {
    std::mutex mutex;
    std::set<std::int64_t> changedFolderIds;
    bool carryingChanges = false;  // a task carries the ids in
    std::optional<Snapshot> snapshot;
    bool carryingSnapshots = false;
  };

  Actor actor_;
  Inbox inbox_;  // its own lock; not isolated to the actor
  const Database database_;
  const VolumeClient volumeClient_;
  // Isolated to `actor_`:
  std::optional<Task<void>> volumeTask_;
  std::optional<ObservationToken> foldersObservation_;
  std::map<std::int64_t, std::shared_ptr<ImportsDirectoryObserver>> directoryPresenters_;
  std::map<std::int64_t, FolderInfo> folders_;
  std::set<std::int64_t> itemIds_;
  std::set<std::string> mountedVolumePaths_;
  std::map<std::int64_t, std::string> offlineFolders_;
  std::set<std::int64_t> missingItems_;
  std::set<std::int64_t> foldersWithResolvedBookmark_;
  std::int64_t classifyGeneration_ = 0;
  std::optional<Snapshot> pendingSnapshot_;
  bool isApplyingSnapshot_ = false;
  std::set<std::int64_t> changedFolderIds_;
  bool isHandlingDirectoryChanges_ = false;
};

}  // namespace pelora
