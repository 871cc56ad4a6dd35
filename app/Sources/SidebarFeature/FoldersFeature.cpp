/*
 * Carries out the folder commands and answers questions about single folders. `reduce` sets the
 * panel state and makes its database writes before it returns; only revealing a folder is left to
 * an effect. Locating spans two actions: the tap stores the folder in `locating`, and the panel's
 * response takes it out again and relocates the folder's files. Writes go through `folderWrite`,
 * whose empty result tells the caller that nothing was changed.
 */
#include "SidebarFeature/FoldersFeature.h"

#include <exception>
#include <source_location>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/FolderRelocation.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "ToastClient/ToastClient.h"

namespace pelora {

namespace {

std::string lastDirectoryKey() {
  return std::string(FoldersFeature::locatePanelIdentifier) + " - NSOSPLastRootDirectory";
}

// One write transaction of the default database, run now and not recorded
// for undo. A cancellation is dropped; any other failure is reported as a
// runtime issue and leaves the database as it was. No value when it failed.
template <class Body>
auto folderWrite(Body body, std::source_location location = std::source_location::current())
    -> std::optional<decltype(body(std::declval<Connection&>()))> {
  // The cancellation handler must stand before the general one, or a cancellation would be
  // reported as an issue. `location` is a default argument, so the report names the line that
  // called `folderWrite`.
  try {
    return dependency<DefaultDatabaseKey>().write([&](Connection& connection) { return body(connection); });
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue(describeError(std::current_exception()), location);
  }
  return std::nullopt;
}

// The first chosen location as a folder root; none when nothing was chosen
// or it is not a file URL.
std::optional<RootURL> chosenRoot(const FoldersFeature::PickedURLs& picked) {
  if (picked.urls.empty()) return std::nullopt;
  return RootURL::fromRawValue(picked.urls.front().absoluteString());
}

void setWatch(const FoldersFeature::State& state, const RootURL& folder, std::optional<FolderWatch> watch) {
  // The body returns `true` only because `folderWrite` wraps its result in an optional, which
  // cannot hold void. A `watch` without a value is passed on as it is.
  folderWrite([&](Connection& connection) {
    ImportFolder::setWatch(connection, watch, folder, state.projectId);
    return true;
  });
}

// The nearest folder at or above `folder` that can be read; none when no
// folder up to the file-system root can.
std::optional<RootURL> nearestReadableFolder(RootURL folder) {
  const auto isFileReadable = dependency<IsFileReadableKey>();
  // The folder itself is tried first. If /a/b/c and /a/b cannot be read but /a can, the answer is
  // /a; above the root, `parent()` gives none and ends the loop.
  std::optional<RootURL> directory = std::move(folder);
  while (directory && !isFileReadable(directory->url())) directory = directory->parent();
  return directory;
}

// The empty case is tested first, so a relocation that moves nothing is not announced as a partial
// one, even with unmatched folders.
ToastEvent::LocateOutcome outcome(const FolderRelocation& relocation) {
  if (relocation.isEmpty()) return ToastEvent::LocateOutcome::nothingFound();
  if (relocation.unmatchedFolderCount > 0)
    return ToastEvent::LocateOutcome::locatedPartly(relocation.movedFileCount(), relocation.unmatchedFolderCount);
  return ToastEvent::LocateOutcome::located(relocation.movedFileCount());
}

// The response says only where the folder is now; which folder was meant comes from
// `state.locating`.
void relocate(FoldersFeature::State& state, const FoldersFeature::PickerResult& result) {
  // Whatever the answer, the panel's life ends first.
  const auto folder = std::exchange(state.locating, std::nullopt);
  state.locatePickerDirectory = std::nullopt;
  state.isLocatePickerPresented = false;

  if (const auto* failure = std::get_if<FoldersFeature::PickerFailure>(&result)) {
    reportIssue(failure->localizedDescription);
    return;
  }
  // Nothing is being located any more, for example when a cancel came before this response.
  if (!folder) return;
  const auto newFolder = chosenRoot(std::get<FoldersFeature::PickedURLs>(result));
  if (!newFolder) return;

  // Moving the files and updating the navigation settings share one transaction, so a failure in
  // either leaves both as they were.
  const auto relocation = folderWrite([&](Connection& connection) {
    auto made = FolderRelocation::make(connection, state.projectId, *folder, *newFolder);
    made.apply(connection);
    NavConfig::followFolderRelocation(connection, made);
    return made;
  });
  // A failed write has been reported already and gets no toast.
  if (relocation) dependency<ToastClient>().send(ToastEvent::locating(outcome(*relocation)));
}

}  // namespace

FoldersFeature::State::State(std::int64_t projectId)
    : projectId(projectId),
      folderFiles(FolderFiles(), FolderTreeRequest{projectId}, dependency<DefaultDatabaseKey>()),
      lastDirectory(SharedKey::preference(lastDirectoryKey()), std::nullopt) {}

// Returns a copy, because the tree is local to this call and a pointer into it would dangle.
std::optional<FolderTree::Node> FoldersFeature::State::node(const RootURL& folder) const {
  const FolderTree tree = folderFiles.get().tree(folder);
  if (const FolderTree::Node* found = tree.node(folder)) return *found;
  return std::nullopt;
}

// False for a folder without a node, and for one that merely misses files.
bool FoldersFeature::State::isOffline(const RootURL& folder) const {
  const auto found = node(folder);
  return found && found->status && found->status->isVolumeOffline();
}

bool FoldersFeature::State::liesInsideWatchedFolder(const RootURL& folder) const {
  // A folder's string is a prefix of itself, hence the test for inequality: with /a/ watched,
  // /a/b/ lies inside it but /a/ does not.
  for (const auto& other : folderFiles.get().folders)
    if (other.watch && other.rootUrl != folder && folder.rawValue().starts_with(other.rootUrl.rawValue()))
      return true;
  return false;
}

Effect<FoldersFeature::Action> FoldersFeature::reduce(State& state, const Action& action) const {
  // Every branch except the one that reveals a folder falls through to the empty effect at the
  // end.
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, locateButtonTapped>) {
          // Kept until the panel answers or is cancelled, since `relocate` has no other source for
          // it.
          state.locating = a.folder;
          state.locatePickerDirectory = nearestReadableFolder(a.folder);
          state.isLocatePickerPresented = true;
          // The panel would otherwise open where it was last left, not at the
          // folder's nearest remaining ancestor.
          state.lastDirectory.withLock([](std::optional<Data>& directory) { directory = std::nullopt; });
        } else if constexpr (std::is_same_v<A, locatePickerIsPresented>) {
          // Changes the flag alone. `locating` stays, so a response that arrives after the panel
          // has closed still finds its folder.
          state.isLocatePickerPresented = a.isPresented;
        } else if constexpr (std::is_same_v<A, locatePickerCancelled>) {
          state.locating = std::nullopt;
          state.locatePickerDirectory = std::nullopt;
          state.isLocatePickerPresented = false;
        } else if constexpr (std::is_same_v<A, locatePickerResponse>) {
          relocate(state, a.result);
        } else if constexpr (std::is_same_v<A, revealInFileManagerButtonTapped>) {
          // The dependency and the URL are captured by value here, so the effect needs neither the
          // state nor the action when it runs.
          return Effect<Action>::run([revealInFileManager = dependency<RevealInFileManagerKey>(), url = a.folder.url()](
                                         Send<Action>) { revealInFileManager(url); });
        } else if constexpr (std::is_same_v<A, watchButtonTapped>) {
          setWatch(state, a.folder, a.watch);
        } else if constexpr (std::is_same_v<A, watchPickerIsPresented>) {
          state.isWatchPickerPresented = a.isPresented;
        } else if constexpr (std::is_same_v<A, addWatchedFolderButtonTapped>) {
          state.isWatchPickerPresented = true;
        } else if constexpr (std::is_same_v<A, watchPickerResponse>) {
          state.isWatchPickerPresented = false;
          // Neither a failure nor an empty choice writes anything; a chosen folder starts out
          // actively watched.
          if (const auto* failure = std::get_if<PickerFailure>(&a.result)) {
            reportIssue(failure->localizedDescription);
          } else if (auto root = chosenRoot(std::get<PickedURLs>(a.result))) {
            setWatch(state, *root, FolderWatch::active);
          }
        } else {
          // importFromFolderButtonTapped, removeFromProjectButtonTapped,
          // importFilesButtonTapped: the sidebar hands them to its parent.
          static_assert(std::is_same_v<A, importFromFolderButtonTapped> ||
                        std::is_same_v<A, removeFromProjectButtonTapped> ||
                        std::is_same_v<A, importFilesButtonTapped>);
        }
        return Effect<Action>::none();
      },
      action);
}

FoldersFeature::State::State() = default;
FoldersFeature::State::State(const State&) = default;
FoldersFeature::State::State(State&&) noexcept = default;
FoldersFeature::State& FoldersFeature::State::operator=(const State&) = default;
FoldersFeature::State& FoldersFeature::State::operator=(State&&) noexcept = default;
FoldersFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(FoldersFeature)
PELORA_STATE_DEFINITION(FoldersFeature)

}  // namespace pelora
