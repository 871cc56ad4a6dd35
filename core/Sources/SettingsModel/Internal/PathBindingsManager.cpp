/*
 * Holds one entry per binding, with its last known row and state, and moves it between open,
 * offline and unresolvable. reconcile sets which bindings are tracked, while volume changes and
 * reported moves or deletions alter single entries. Opening runs through resolve, then stores the
 * entry, calls onOpened if it is open and publishes the state. Subscribers live in continuations_,
 * apart from entries_, so a stream can start before its binding is tracked and lasts through a
 * close and reopen.
 */
#include "SettingsModel/Internal/PathBindingsManager.h"

#include <filesystem>
#include <system_error>

#include "Concurrency/Cancellation.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "SettingsModel/PathBindingClient.h"
#include "SettingsModel/SettingsDatabase.h"
#include "VolumeClient/VolumeClient.h"

namespace pelora {

namespace {

const Logger& managerLog() {
  static const Logger logger("PathBindingsManager");
  return logger;
}

// Gives a missing folder the same form as a failed bookmark, since Unresolvable carries an
// exception.
std::exception_ptr noSuchFile(const URL& url) {
  return std::make_exception_ptr(FileError(FileError::Code::fileNoSuchFile, url.fileSystemPath(), ENOENT));
}

// The stored name wins; the volume is asked only when the binding has none.
std::optional<std::string> volumeNameOf(const PathBinding& binding) {
  return binding.volumeName ? binding.volumeName : VolumeClient::volumeName(binding.currentUrl.url());
}

}  // namespace

PathBindingsManager::PathBindingsManager(Hop hop) : hop_(std::move(hop)), dependencies_(DependencyValues::current()) {}

std::shared_ptr<PathBindingsManager> PathBindingsManager::make(Hop hop) {
  return std::make_shared<PathBindingsManager>(std::move(hop));
}

// The pointer stays valid until this id's entry is erased, which closing or reopening the binding
// does.
const PathBindingsManager::Entry* PathBindingsManager::entry(const PathBinding::ID& id) const {
  auto found = entries_.find(id);
  return found == entries_.end() ? nullptr : &found->second;
}

std::size_t PathBindingsManager::subscriptionCount(const PathBinding::ID& id) const {
  auto found = continuations_.find(id);
  return found == continuations_.end() ? 0 : found->second.size();
}

void PathBindingsManager::write(const std::function<void(Connection&)>& body) {
  try {
    // A cancelled write is dropped without a report.
    dependencies_.get<SettingsDatabaseKey>().write(body);
  } catch (const CancellationError&) {
  } catch (const std::exception& error) {
    // The in-memory state goes on as if the write had succeeded.
    reportIssue(std::string("A path binding could not be written: ") + error.what());
  }
}

// Checks the volume first, then the folder or bookmark, so a missing volume gives Offline rather
// than Unresolvable. It neither publishes nor calls onOpened; that is left to open.
PathBindingState PathBindingsManager::resolve(const PathBinding& binding) {
  managerLog().info("resolve %s", binding.currentUrl.rawValue().c_str());
  URL location = binding.currentUrl.url();
  const auto& volumes = dependencies_.get<VolumeClient>();
  auto offline = [&] {
    auto name = volumeNameOf(binding);
    managerLog().info("offline: %s", name.value_or("").c_str());
    return PathBindingState{PathBindingState::Offline{name}};
  };
  if (!binding.bookmark) {
    // Without a bookmark nothing proves the folder is there: an unmounted
    // volume is offline, and a folder that does not exist is unresolvable.
    if (!volumes.isOnMountedVolume(location)) return offline();
    std::error_code error;
    // A bound file (a catalog) is there as much as a bound folder.
    if (!std::filesystem::is_directory(binding.currentUrl.path(), error) &&
        !std::filesystem::is_regular_file(binding.currentUrl.path(), error))
      return PathBindingState{PathBindingState::Unresolvable{noSuchFile(location)}};
    return PathBindingState{PathBindingState::Open{ScopedURL::make(location)}};
  }
  if (!volumes.isOnMountedVolume(location)) return offline();

  // Resolving may change the copy, and the comparison with the stored bookmark further down
  // detects that.
  BookmarkedURL copy = *binding.bookmark;
  std::shared_ptr<ScopedURL> scoped;
  try {
    scoped = copy.resolveScopedUrl();
  } catch (const FileError& error) {
    // The bookmark knows its own volume: another card of the same name in
    // the reader is not it, and the folder is offline until that volume
    // returns (a mount then resolves it anew), not unresolvable for good.
    if (error.code == FileError::Code::fileVolumeNotMounted || !volumes.isOnMountedVolume(location)) return offline();
    managerLog().error("unresolvable: %s", error.what());
    return PathBindingState{PathBindingState::Unresolvable{std::current_exception()}};
  } catch (const std::exception& error) {
    // The volume was mounted a moment ago but may have gone while the bookmark was being resolved,
    // so it is checked again.
    if (!volumes.isOnMountedVolume(location)) return offline();
    managerLog().error("unresolvable: %s", error.what());
    return PathBindingState{PathBindingState::Unresolvable{std::current_exception()}};
  }
  auto canonical = RootURL::fromURL(copy.currentUrl());
  // When the resolved location has no canonical form, the stored one is kept.
  RootURL newRoot = canonical ? *canonical : binding.currentUrl;
  // The row is written only if something differs. A folder stored as /Volumes/Card/A whose
  // bookmark resolves to /Volumes/Card/B updates the row, and so does a changed bookmark at the
  // same location.
  if (newRoot == binding.currentUrl && copy == *binding.bookmark)
    return PathBindingState{PathBindingState::Open{std::move(scoped)}};

  managerLog().info("refresh %s \u2192 %s", binding.currentUrl.rawValue().c_str(), newRoot.rawValue().c_str());
  Date now = dependencies_.get<DateGenerator>().now();
  write([&](Connection& connection) {
    connection.execute(
        "UPDATE \"pathBindings\" SET \"bookmark\" = ?, \"currentUrl\" = ?, \"updatedAt\" = ? WHERE \"id\" = ?",
        JSONColumn<BookmarkedURL>{copy}, storedLocationText(newRoot), now, binding.id);
  });
  return PathBindingState{PathBindingState::Open{std::move(scoped)}};
}

// Does not call onClosed for an entry it replaces, so a caller must have ended the watching of an
// open one first.
void PathBindingsManager::open(const PathBinding& binding) {
  PathBindingState state = resolve(binding);
  // Stored before the callbacks, so onOpened already finds the new entry.
  entries_.insert_or_assign(binding.id, Entry{binding, state});
  if (std::holds_alternative<PathBindingState::Open>(state.value) && onOpened) onOpened(binding, binding.currentUrl.url());
  publish(state, binding.id);
}

// Leaves the streams alone, so subscribers get the next state when the binding is opened again. An
// id that is not tracked is ignored.
void PathBindingsManager::close(const PathBinding::ID& id) {
  if (entries_.contains(id) && onClosed) onClosed(id);
  entries_.erase(id);
}

void PathBindingsManager::publish(const PathBindingState& state, const PathBinding::ID& id) {
  auto found = continuations_.find(id);
  if (found == continuations_.end()) return;
  for (const auto& [subscription, continuation] : found->second) continuation.yield(state);
}

void PathBindingsManager::finishStreams(const PathBinding::ID& id) {
  auto found = continuations_.find(id);
  if (found == continuations_.end()) return;
  // Taken out of continuations_ before finishing, so the dropSubscription that the end of each
  // stream hops back finds nothing left and returns.
  auto continuations = std::move(found->second);
  continuations_.erase(found);
  for (const auto& [subscription, continuation] : continuations) continuation.finish();
}

// An untracked binding yields nothing until its first publish. No state can slip between the first
// yield and the registration, because both run in one operation on the owner's executor.
AsyncStream<PathBindingState> PathBindingsManager::stateStream(const PathBinding::ID& id) {
  UUID subscription = UUID::random();
  auto [stream, continuation] = AsyncStream<PathBindingState>::makeStream();
  if (auto found = entries_.find(id); found != entries_.end()) continuation.yield(found->second.state);
  continuations_[id].emplace(subscription, continuation);
  // The hop brings the removal onto the owner's executor, and the weak pointer keeps an open
  // stream from holding the manager alive.
  continuation.onTermination([weak = weak_from_this(), hop = hop_, subscription, id](auto) {
    hop([weak, subscription, id] {
      if (auto self = weak.lock()) self->dropSubscription(subscription, id);
    });
  });
  return std::move(stream);
}

void PathBindingsManager::dropSubscription(const UUID& subscription, const PathBinding::ID& id) {
  auto found = continuations_.find(id);
  if (found == continuations_.end()) return;
  found->second.erase(subscription);
  // Empty maps are removed, so ids without subscribers do not pile up.
  if (found->second.empty()) continuations_.erase(found);
}

// With A and B tracked and a list of B and C, A is closed and its streams end, B is compared by
// bookmark, and C is opened. An empty list releases every entry.
void PathBindingsManager::reconcile(const std::vector<PathBinding>& bindings) {
  // Collected first, because erasing from entries_ inside the loop would invalidate its iterator.
  std::vector<PathBinding::ID> released;
  for (const auto& [id, entry] : entries_) {
    bool listed = false;
    for (const auto& binding : bindings) listed = listed || binding.id == id;
    if (!listed) released.push_back(id);
  }
  for (const auto& id : released) {
    managerLog().info("release %s", entries_.at(id).binding.currentUrl.rawValue().c_str());
    if (onClosed) onClosed(id);
    entries_.erase(id);
    finishStreams(id);
  }
  for (const auto& binding : bindings) {
    auto found = entries_.find(binding.id);
    if (found == entries_.end()) {
      open(binding);
    } else if (found->second.binding.bookmark == binding.bookmark) {
      // State and watching stay as they are. The row that bindingMoved writes comes back this way,
      // since it changes the location but not the bookmark.
      found->second.binding = binding;
    } else {
      // A different bookmark, such as one that resolve has rewritten in the row, is resolved from
      // the start. The streams stay open and receive the new state.
      if (onClosed) onClosed(binding.id);
      entries_.erase(found);
      open(binding);
    }
  }
}

void PathBindingsManager::volumesDidChange() {
  const auto& volumes = dependencies_.get<VolumeClient>();
  // Read once, so all entries are judged against the same set of volumes. Unresolvable entries
  // match neither branch below and keep their state.
  auto mounted = volumes.mountedVolumePaths();
  std::vector<PathBinding> recovered;
  for (auto& [id, entry] : entries_) {
    bool isMounted = VolumeClient::isOnMountedVolume(entry.binding.currentUrl.url(), mounted);
    if (std::holds_alternative<PathBindingState::Open>(entry.state.value) && !isMounted) {
      managerLog().info("demote (volume offline): %s", entry.binding.currentUrl.rawValue().c_str());
      if (onClosed) onClosed(id);
      entry.state = PathBindingState{PathBindingState::Offline{volumeNameOf(entry.binding)}};
      publish(entry.state, id);
    } else if (std::holds_alternative<PathBindingState::Offline>(entry.state.value) && isMounted) {
      managerLog().info("recover (volume back): %s", entry.binding.currentUrl.rawValue().c_str());
      // A mounted path is not yet an open binding: resolve may answer Offline again if the
      // bookmark belongs to another volume.
      recovered.push_back(entry.binding);
    }
  }
  // Opened after the walk: opening replaces entries.
  for (const auto& binding : recovered) open(binding);
}

void PathBindingsManager::bindingDeleted(const PathBinding::ID& id) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return;
  managerLog().info("binding deleted: %s", found->second.binding.currentUrl.rawValue().c_str());
  if (onClosed) onClosed(id);
  // The entry stays tracked and its row is not touched. A volume change does not revive it, but a
  // reconcile with a different bookmark does.
  found->second.state = PathBindingState{PathBindingState::Unresolvable{noSuchFile(found->second.binding.currentUrl.url())}};
  publish(found->second.state, id);
}

void PathBindingsManager::bindingMoved(const PathBinding::ID& id, const URL& newURL) {
  auto found = entries_.find(id);
  if (found == entries_.end()) return;
  if (isInTrash(newURL)) {
    managerLog().info("moved into Trash; marking unresolvable: %s", newURL.fileSystemPath().c_str());
    // onClosed is not called and the row keeps its old location, so a later move out of the Trash
    // can still arrive here and reopen the binding.
    found->second.state = PathBindingState{PathBindingState::Unresolvable{noSuchFile(newURL)}};
    publish(found->second.state, id);
    return;
  }
  auto canonical = RootURL::fromURL(newURL);
  if (!canonical) {
    managerLog().error("move: couldn't canonicalize %s", newURL.fileSystemPath().c_str());
    return;
  }
  managerLog().info("propagate move %s \u2192 %s", found->second.binding.currentUrl.rawValue().c_str(),
                    canonical->rawValue().c_str());
  // Stays empty when the lookup throws, which clears the stored name rather than keeping that of
  // the old volume.
  std::optional<std::string> volumeName;
  try {
    volumeName = dependencies_.get<PathBindingClient>().getVolumeName(newURL);
  } catch (const std::exception&) {
  }
  Date now = dependencies_.get<DateGenerator>().now();
  // A copy, because close erases the entry that found points to. It keeps the old bookmark.
  PathBinding moved = found->second.binding;
  moved.currentUrl = *canonical;
  moved.volumeName = volumeName;
  moved.updatedAt = now;
  // Written before open, whose resolve may store a newer location that this UPDATE would otherwise
  // overwrite.
  write([&](Connection& connection) {
    connection.execute(
        "UPDATE \"pathBindings\" SET \"currentUrl\" = ?, \"volumeName\" = ?, \"updatedAt\" = ? WHERE \"id\" = ?",
        storedLocationText(moved.currentUrl), moved.volumeName, now, id);
  });
  // Closing first ends the watching at the old location before open starts it at the new one.
  close(id);
  open(moved);
}

}  // namespace pelora
