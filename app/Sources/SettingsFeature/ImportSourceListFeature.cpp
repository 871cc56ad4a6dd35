/*
 * Reduces the actions of the import source list and runs the background tracking that feeds it.
 * Additions, renames, moves and removals go to the settings database through settingsWrite, and
 * the rows come back through the shared fetch in State, so no branch edits the list itself. The
 * task action starts trackSources, which watches that same fetch and keeps one tracking task per
 * distinct list. Its children report statuses and missing-folder counts as actions, and warning
 * turns those into a row's text. Removal takes two steps: a source is first parked in
 * pendingDeletion beside an alert, and the alert's answer then deletes or forgets it.
 */
#include "SettingsFeature/ImportSourceListFeature.h"

#include <cstdlib>
#include <utility>

#include "CatalogPicker/Lightroom/LightroomCatalogClient.h"
#include "Concurrency/TaskGroup.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStore/Reducer.h"
#include "LocalizedText/CountedNoun.h"
#include "SettingsFeature/Import/SourceEditing.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {

Effect<ImportSourceListPath::Action> ImportSourceListPath::reduce(State& state, const Action& action) const {
  // Composed once, on the first call, and shared by later ones; what changes lives in the state
  // passed to reduce.
  static const auto body = oneOf<ImportSourceListPath>(enumCase(&folder::action, FolderSourceFeature{}),
                                                       enumCase(&lightroomCatalog::action,
                                                                LightroomCatalogSourceFeature{}));
  return body.reduce(state, action);
}

// Keyed by id, so dragging a row or renaming it gives an equal map, while a new location or
// binding gives a different one. Should an id occur twice, emplace keeps the first entry.
std::map<ImportSource::ID, ObservedImportSource> observedImportSources(const std::vector<LocatedImportSource>& sources) {
  std::map<ImportSource::ID, ObservedImportSource> observed;
  for (const auto& source : sources) observed.emplace(source.id, ObservedImportSource{source.id, source.location, source.pathBindingId});
  return observed;
}

std::optional<URL> importSourceURL(const LocatedImportSource& source) {
  using Location = LocatedImportSource::Location;
  if (const auto* folder = std::get_if<Location::Folder>(&source.location.value)) return folder->url.url();
  if (const auto* catalog = std::get_if<Location::LightroomCatalogFile>(&source.location.value))
    return catalog->url.fileURL();
  return std::nullopt;
}

std::optional<std::string> importSourceDisplayPath(const LocatedImportSource& source) {
  using Location = LocatedImportSource::Location;
  std::string path;
  if (const auto* folder = std::get_if<Location::Folder>(&source.location.value)) path = folder->url.path();
  else if (const auto* catalog = std::get_if<Location::LightroomCatalogFile>(&source.location.value))
    path = catalog->url.path();
  else return std::nullopt;
  // getenv returns null when the variable is unset, and a std::string must not be built from null.
  // An empty home then fails the size test below and the path stays whole.
  const char* homeVariable = std::getenv("HOME");
  const std::string home = homeVariable ? homeVariable : "";
  // The character after the prefix must be a slash, or the path must end there, so that only whole
  // folder names match. With home "/Users/me", "/Users/me/Pictures" becomes "~/Pictures" and
  // "/Users/me" becomes "~", but "/Users/media" has a "d" at index 9 and is left alone. The size
  // test also keeps a home of "/" from shortening every path.
  if (home.size() > 1 && path.compare(0, home.size(), home) == 0 &&
      (path.size() == home.size() || path[home.size()] == '/'))
    return "~" + path.substr(home.size());
  return path;
}

namespace {

using ImportSourceListAction = ImportSourceListFeature::Action;
using ImportSourceListState = ImportSourceListFeature::State;
using ImportSourceListPathAction = StackAction<ImportSourceListPath::State, ImportSourceListPath::Action>;
using importsources::settingsWrite;

// Returns a reference into the page, so it is good only while that page stays on the stack. The
// lambda's spelled-out return type matters: with a deduced one, visit would hand back a copy and
// the reference would dangle.
const ImportSource::ID& editedId(const ImportSourceListPath::State& page) {
  return std::visit([](const auto& editor) -> const ImportSource::ID& { return editor.id; }, page);
}

// The one editor page of `source`; none for the photo library.
void showEditor(ImportSourceListState& state, const LocatedImportSource& source) {
  using Location = LocatedImportSource::Location;
  // Cleared before the location is looked at, so a page for another source never remains
  // underneath, and a photo library source leaves the stack empty.
  state.path.removeAll();
  if (const auto* folder = std::get_if<Location::Folder>(&source.location.value)) {
    state.path.append(ImportSourceListPath::State(
        FolderSourceFeature::State::make(source.id, source.name, folder->url, source.pathBindingId)));
  } else if (const auto* catalog = std::get_if<Location::LightroomCatalogFile>(&source.location.value)) {
    state.path.append(ImportSourceListPath::State(LightroomCatalogSourceFeature::State(
        source.id, source.name, LightroomCatalog::Mapping{catalog->url, catalog->rootLocations}, source.pathBindingId)));
  }
}

void askToDeleteImportSource(ImportSourceListState& state, const LocatedImportSource& source) {
  // The alert's action carries no source, so the whole source is kept here until the answer
  // arrives. Both fields are set together; a confirmation without a pending source does nothing.
  state.pendingDeletion = source;
  state.deleteConfirmation = ImportSourceListFeature::deleteConfirmationFor(source);
}

void confirmImportSourceDeletion(ImportSourceListState& state) {
  if (!state.pendingDeletion) return;
  // Takes the source and empties the field in one step, so a second confirmation finds nothing to
  // delete.
  const LocatedImportSource source = *std::exchange(state.pendingDeletion, std::nullopt);
  if (state.selection == source.id) state.selection.reset();
  // Closes the editor page of the source about to go, so that no page is left editing a deleted
  // row. The loop stops right after the pop, because the stack whose ids it walks has just
  // changed.
  for (const StackElementID& id : state.path.ids()) {
    if (editedId(*state.path.find(id)) == source.id) {
      state.path.popFrom(id);
      break;
    }
  }
  // The result is not used: a failure is reported inside settingsWrite, and the row then stays in
  // the list because the list follows the table.
  settingsWrite("Removing the import source failed", [&](Connection& c) { deleteImportSource(c, source.id); });
}

// Follows one source's binding status until its stream ends.
void followStatus(const PathBindingsObserverClient& observer, const LocatedImportSource& source,
                  const Send<ImportSourceListAction>& send) {
  auto statuses = observer.statusStream(source.pathBindingId);
  while (auto status = statuses.next()) {
    // Checked after next returns, since cancellation may come during the wait; a status that
    // arrives then is dropped.
    if (isCancelled()) return;
    send(ImportSourceListFeature::sourceStatusChanged{source.id, std::move(*status)});
  }
}

// Counts a catalog's root folders that cannot be found; the catalog is
// closed after its roots were asked for, whatever came of it.
void countUnavailableRoots(const LightroomCatalogClient& client, const LocatedImportSource& source,
                           const LocatedImportSource::Location::LightroomCatalogFile& catalog,
                           const Send<ImportSourceListAction>& send) {
  // Opening has its own try block because a catalog that failed to open must not reach the close
  // below. Cancellation ends quietly, while other errors are reported.
  try {
    client.open(catalog.url);
  } catch (const CancellationError&) {
    return;
  } catch (...) {
    reportIssue("Opening the catalog " + catalog.url.path() + " failed: " + describeError(std::current_exception()));
    return;
  }
  try {
    const auto roots = client.roots(LightroomCatalog::Mapping{catalog.url, catalog.rootLocations});
    std::int64_t missing = 0;
    for (const auto& root : roots) missing += root.isAvailable ? 0 : 1;
    // Zero is sent too, since it replaces an earlier count and so removes the warning. With five
    // roots of which two are unavailable, the count sent is 2.
    if (!isCancelled()) send(ImportSourceListFeature::unavailableRootsCounted{source.id, missing});
  } catch (...) {
    // A catalog whose roots cannot be read keeps its last count.
  }
  // Reached on success and failure alike, because the handler above swallows every exception,
  // cancellation included. A return or rethrow up there would skip it.
  client.close(catalog.url);
}

// One list's followers and counters, each a child of one task.
Task<void> track(std::vector<LocatedImportSource> sources, Send<ImportSourceListAction> send) {
  // Both clients are looked up here, when track is called, and stored in the task's closure. The
  // children refer to those stored copies.
  return Task<void>([sources = std::move(sources), send, observer = dependency<PathBindingsObserverClient>(),
                     client = dependency<LightroomCatalogClient>()] {
    TaskGroup<void> group;
    for (const auto& source : sources) {
      using Location = LocatedImportSource::Location;
      // Photo library sources get no child, so they never receive a status or a count. A list of
      // one folder, one catalog and the photo library starts three children: two status followers
      // and one root counter.
      if (std::holds_alternative<Location::PhotosLibrary>(source.location.value)) continue;
      group.addTask([&observer, &send, source] { followStatus(observer, source, send); });
      if (const auto* catalog = std::get_if<Location::LightroomCatalogFile>(&source.location.value))
        group.addTask([&client, &send, source, catalog = *catalog] { countUnavailableRoots(client, source, catalog, send); });
    }
    // Keeps the closure alive until the last child is done, which the children's references to
    // observer, client and send depend on.
    group.waitForAll();
  });
}

// The tracking: a new list of sources (as `ObservedImportSource`s compare)
// replaces the whole tracking task; renames and moves restart nothing.
Effect<ImportSourceListAction> trackSources(const ImportSourceListState& state) {
  // Captures the shared fetch rather than the state, because the state reference belongs to the
  // reducer call and the effect goes on running after it.
  return Effect<ImportSourceListAction>::run([sources = state.sources](Send<ImportSourceListAction> send) {
    // Empty until the first delivery, which is therefore always handled, even when it is an empty
    // list.
    std::optional<std::map<ImportSource::ID, ObservedImportSource>> last;
    std::optional<Task<void>> tracking;
    // Cancels and then waits, so the old task can send nothing more once this returns. The reset
    // makes a repeated call harmless.
    auto stop = [&] {
      if (!tracking) return;
      tracking->cancel();
      tracking->wait();
      tracking.reset();
    };
    auto values = sources.changes();
    try {
      while (auto list = values.next()) {
        auto observed = observedImportSources(*list);
        if (last && *last == observed) continue;
        last = std::move(observed);
        // The order matters: the old followers end first, then sourcesChanged drops the entries of
        // removed sources, then the new followers start. If the old task were still running, a
        // late status could bring back an entry just dropped.
        stop();
        send(ImportSourceListFeature::sourcesChanged{*list});
        tracking = track(*list, send);
      }
    } catch (...) {
      // Ends the tracking before the exception leaves, so that no follower goes on sending after
      // its effect is over.
      stop();
      throw;
    }
    stop();
  });
}

// Of all the pages' actions only the delete button concerns the list. It opens the same
// confirmation as a delete from the list, and the page stays open until that is confirmed.
Effect<ImportSourceListAction> reducePath(ImportSourceListState& state, const ImportSourceListPathAction& action) {
  const auto* element = std::get_if<ImportSourceListPathAction::element>(&action.value);
  if (!element) return {};
  bool deletes = false;
  if (const auto* folder = std::get_if<ImportSourceListPath::folder>(&element->action.action))
    deletes = std::holds_alternative<FolderSourceFeature::deleteButtonTapped>(folder->action);
  else if (const auto* catalog = std::get_if<ImportSourceListPath::lightroomCatalog>(&element->action.action))
    deletes = std::holds_alternative<LightroomCatalogSourceFeature::deleteButtonTapped>(catalog->action);
  if (!deletes) return {};
  const auto* page = state.path.find(element->action.id);
  if (!page) return {};
  // The source is looked up again by id, so a page whose source has left the list raises no alert.
  if (auto source = state.source(editedId(*page))) askToDeleteImportSource(state, *source);
  return {};
}

// Handles the list's own part of each action. Branches that only change state or write to the
// database fall through to the empty effect at the end; the long-running tracking and the reveal
// return a real one.
Effect<ImportSourceListAction> reduceImportSourceListOwn(ImportSourceListState& state,
                                                         const ImportSourceListAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<ImportSourceListAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, ImportSourceListFeature::addFolderButtonTapped>) {
          state.importing = ImportSourceListFeature::Importing::folder;
          state.isImporting = true;
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::addLightroomCatalogButtonTapped>) {
          state.importing = ImportSourceListFeature::Importing::lightroomCatalog;
          state.isImporting = true;
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::importerPresentationChanged>) {
          // Leaves importing alone, because the chosen file may be delivered after the chooser has
          // closed and fileImported still has to know which kind was asked for.
          state.isImporting = a.isPresented;
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::fileImported>) {
          const auto* url = std::get_if<URL>(&a.result);
          // A result holding an error text, or one that comes before any kind was chosen, adds
          // nothing.
          if (!url || !state.importing) return {};
          const auto root = RootURL::fromRawValue(url->absoluteString());
          if (!root) return {};
          const bool isCatalog = *state.importing == ImportSourceListFeature::Importing::lightroomCatalog;
          settingsWrite("Adding the import source failed", [&](Connection& c) {
            if (isCatalog) insertLightroomCatalogSource(c, *root);
            else insertFolderSource(c, *root);
          });
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::addPhotosLibraryButtonTapped>) {
          settingsWrite("Adding the photo library failed", [](Connection& c) { insertPhotosLibrarySource(c); });
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::searchMyMacButtonTapped>) {
          // The search gets a snapshot of the present sources; later changes to the list do not
          // reach it through this vector.
          std::vector<CatalogSource> existing;
          for (const auto& source : state.sources.get()) existing.push_back(source.catalogSource());
          state.discovery = CatalogDiscoveryFeature::State(std::move(existing));
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::discovery>) {
          // A dismissal carries no child action and ends here, as do the search's own actions;
          // only its delegate messages matter to the list.
          const auto* child = a.action.presentedAction();
          if (!child) return {};
          const auto* message = std::get_if<CatalogDiscoveryFeature::delegate>(child);
          if (!message) return {};
          if (const auto* added = std::get_if<CatalogDiscoveryFeature::Delegate::didAdd>(&message->message.value)) {
            // Closing the search first is fine, as the added sources are read from the action and
            // not from the state being cleared.
            state.discovery = std::nullopt;
            // One transaction: a failing insert adds none of them.
            settingsWrite("Adding the discovered sources failed", [&](Connection& c) {
              for (const auto& discovered : added->sources) insertImportSource(c, discovered.source);
            });
          } else {
            state.discovery = std::nullopt;
          }
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::selectionChanged>) {
          state.selection = a.id;
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::editSourceButtonTapped>) {
          if (auto source = state.source(a.id)) showEditor(state, *source);
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::editSourceDeepLinkRequested>) {
          // Runs before the id is checked, so a link without an id simply leads back to the list.
          state.path.removeAll();
          if (!a.id) return {};
          std::optional<LocatedImportSource> found;
          try {
            // Reads the table directly instead of the fetched list, so the link also works when
            // the list has not yet delivered that row. If the read fails or finds nothing, the
            // stack stays empty.
            found = dependency<DefaultDatabaseKey>().read(
                [&](Connection& c) { return LocatedImportSourceRequest(*a.id).fetch(c); });
          } catch (const CancellationError&) {
          } catch (...) {
            reportIssue("Reading the import source failed: " + describeError(std::current_exception()));
          }
          if (found) showEditor(state, *found);
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::renameButtonTapped>) {
          state.renaming = a.id;
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::renameCancelled>) {
          state.renaming.reset();
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::renameSubmitted>) {
          // Only the row now being renamed may submit. After a cancel renaming is empty, which
          // differs from any id, so a submission that follows is ignored.
          if (state.renaming != a.id) return {};
          state.renaming.reset();
          // Typing "  Trips " gives "Trips". If that is already the name, or only blanks were
          // typed, renaming ends without a write and the old name stands.
          const std::string name = importsources::trimmedName(a.text);
          if (name.empty()) return {};
          if (auto source = state.source(a.id); source && source->name == name) return {};
          settingsWrite("Renaming the import source failed", [&](Connection& c) { renameImportSource(c, a.id, name); });
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::sourcesMoved>) {
          settingsWrite("Moving the import sources failed",
                        [&](Connection& c) { moveImportSources(c, a.offsets, a.destination); });
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::deleteSourceButtonTapped>) {
          askToDeleteImportSource(state, a.source);
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::path>) {
          return reducePath(state, a.action);
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::deleteConfirmation>) {
          // The alert has a single action value, so whatever is not a dismissal is the
          // confirmation.
          if (a.action.isDismiss())
            state.pendingDeletion.reset();
          else
            confirmImportSourceDeletion(state);
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::revealInFileManagerButtonTapped>) {
          const auto source = state.source(a.id);
          if (!source) return {};
          const auto url = importSourceURL(*source);
          if (!url) return {};
          return Effect<ImportSourceListAction>::run(
              [url = *url](Send<ImportSourceListAction>) { dependency<RevealInFileManagerKey>()(url); });
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::sourcesChanged>) {
          // Entries of sources still listed are kept, so their warnings stay in place until the
          // restarted followers report again. With A and B listed and entries for A and C, only
          // C's is erased.
          std::set<ImportSource::ID> ids;
          for (const auto& source : a.sources) ids.insert(source.id);
          std::erase_if(state.statuses, [&](const auto& entry) { return !ids.contains(entry.first); });
          std::erase_if(state.unavailableRootCounts, [&](const auto& entry) { return !ids.contains(entry.first); });
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::sourceStatusChanged>) {
          // Overwrites the earlier status; a plain insert would keep the first one for good.
          state.statuses.insert_or_assign(a.id, a.status);
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::unavailableRootsCounted>) {
          state.unavailableRootCounts.insert_or_assign(a.id, a.count);
        } else if constexpr (std::is_same_v<A, ImportSourceListFeature::task>) {
          return trackSources(state);
        }
        return {};
      },
      static_cast<const ImportSourceListAction::variant&>(action));
}

}  // namespace

PELORA_ACTION_DEFINITION(ImportSourceListFeature)
ImportSourceListFeature::State::State(const State&) = default;
ImportSourceListFeature::State::State(State&&) noexcept = default;
ImportSourceListFeature::State& ImportSourceListFeature::State::operator=(const State&) = default;
ImportSourceListFeature::State& ImportSourceListFeature::State::operator=(State&&) noexcept = default;
ImportSourceListFeature::State::~State() = default;
PELORA_STATE_DEFINITION(ImportSourceListFeature)

ImportSourceListFeature::State::State()
    : sources(std::vector<LocatedImportSource>{}, LocatedImportSourcesRequest{}, dependency<DefaultDatabaseKey>()) {}

// Returns a copy, so the result stays valid after the read ends and whatever the list does next.
std::optional<LocatedImportSource> ImportSourceListFeature::State::source(const ImportSource::ID& id) const {
  return sources.read([&](const std::vector<LocatedImportSource>& list) -> std::optional<LocatedImportSource> {
    for (const auto& source : list)
      if (source.id == id) return source;
    return std::nullopt;
  });
}

// A status without a text does not end the search but falls through to the count. The status goes
// first because a catalog that cannot be opened keeps its last count, which may be out of date.
std::optional<std::string> ImportSourceListFeature::State::warning(const ImportSource::ID& id) const {
  if (auto status = statuses.find(id); status != statuses.end())
    if (auto message = status->second.locationMessage()) return message;
  if (auto count = unavailableRootCounts.find(id); count != unavailableRootCounts.end() && count->second > 0)
    return countedNoun(count->second, "folder") + " can't be found.";
  return std::nullopt;
}

ImportSourceListFeature::DeleteConfirmation ImportSourceListFeature::deleteConfirmationFor(
    const LocatedImportSource& source) {
  // Only the Remove button carries an action value, which is what lets the reducer take any
  // presented action as consent.
  return DeleteConfirmation{
      .title = "Remove " + source.name + "?",
      .message = "It will no longer be a choice when adding images. Nothing on disk is changed.",
      .buttons = {ButtonState<DeleteConfirmationAction>{.label = "Remove",
                                                        .role = ButtonRole::destructive,
                                                        .action = DeleteConfirmationAction::confirmDeleteButtonTapped},
                  ButtonState<DeleteConfirmationAction>{.label = "Cancel", .role = ButtonRole::cancel}}};
}

Effect<ImportSourceListAction> ImportSourceListFeature::reduce(ImportSourceListState& state,
                                                               const ImportSourceListAction& action) const {
  // Joins the list's own reducer with those of the editor pages and the catalog search, each
  // working on its part of the state. The alert is given no reducer, since it has no logic beyond
  // its buttons.
  static const auto body = forEachStackElement(reducer<ImportSourceListFeature>(&reduceImportSourceListOwn),
                                               &ImportSourceListState::path, &path::action, ImportSourceListPath{})
                               .ifLet(&ImportSourceListState::deleteConfirmation, &deleteConfirmation::action)
                               .ifLet(&ImportSourceListState::discovery, &discovery::action, CatalogDiscoveryFeature{});
  return body.reduce(state, action);
}

}  // namespace pelora
