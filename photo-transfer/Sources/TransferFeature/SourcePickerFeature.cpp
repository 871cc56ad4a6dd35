/*
 * Keeps the offered cards, cameras and folders, and the one selection among them, in step with
 * what the clients report. Each of the two watching effects sends a change notice, the notice
 * starts a listing, and the listing comes back as an action that stores the result and reconciles
 * the selection. Effects only read clients and send actions; the state is written in the reducer's
 * helpers. Slots are loaded separately for newly arrived cameras. Cards and folders are matched to
 * the selection by the root that folderRoot makes of their URL, not by the URL itself.
 */
#include "TransferFeature/SourcePickerFeature.h"

#include <algorithm>
#include <exception>

#include "Dependencies/Dependencies.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "RevealInFileManager/RevealInFileManager.h"
#include "TransferFeature/TransferPreferenceKeys.h"
#include "TransferModel/SourceVolumeClient.h"

namespace pelora {

namespace {

using SourcePickerAction = SourcePickerFeature::Action;

// Empty when the URL gives no root. The lists leave such a URL out, and an action that carries one
// changes no selection.
std::optional<SourceRoot> folderRoot(const URL& url) {
  auto root = RootURL::fromURL(url);
  if (!root) return std::nullopt;
  return SourceRoot::folder(std::move(*root));
}

Effect<SourcePickerAction> tellSourceChanged(std::optional<SourceRoot> source) {
  return Effect<SourcePickerAction>::send(SourcePickerFeature::delegate{SourcePickerFeature::Delegate::didChangeSource{std::move(source)}});
}

// A notice now and after every change the stream reports, while it lasts.
template <class Change>
Effect<SourcePickerAction> follow(std::function<AsyncStream<Change>()> changes, SourcePickerAction notice) {
  // `changes` is a function, not a stream, so the client is looked up and its stream opened when
  // the effect runs, not while the reducer handles the action.
  return Effect<SourcePickerAction>::run([changes = std::move(changes), notice](Send<SourcePickerAction> send, std::stop_token stop) {
    send(notice);
    auto stream = changes();
    for (const auto& change : stream) {
      (void)change;
      if (stop.stop_requested()) return;
      send(notice);
    }
  });
}

Effect<SourcePickerAction> listVolumes() {
  return Effect<SourcePickerAction>::run([](Send<SourcePickerAction> send, std::stop_token stop) {
           std::vector<SourceVolume> cards;
           try {
             for (auto& volume : dependency<SourceVolumeClient>().mountedVolumes())
               if (volume.isCameraCard) cards.push_back(std::move(volume));
           } catch (...) {
             // A cancelled listing ends quietly here: its failure is neither reported nor sent as
             // an empty list over the result of the listing that replaced it.
             if (stop.stop_requested()) return;
             reportIssue("mounted volumes: " + describeError(std::current_exception()));
             // A failed listing still lands, as an empty one. `volumes` then holds an empty list
             // instead of none, and a selected card that is not also among the folders is given up
             // by reconcileSelection.
             cards.clear();
           }
           if (stop.stop_requested()) return;
           send(SourcePickerFeature::volumesLoaded{std::move(cards)});
         })
      .cancellable(SourcePickerFeature::CancelID::loadVolumes, /*cancelInFlight=*/true);
}

Effect<SourcePickerAction> listCameras() {
  return Effect<SourcePickerAction>::run([](Send<SourcePickerAction> send, std::stop_token stop) {
           auto cameras = dependency<SourceCameraClient>().connectedCameras();
           if (stop.stop_requested()) return;
           send(SourcePickerFeature::camerasLoaded{std::move(cameras)});
         })
      .cancellable(SourcePickerFeature::CancelID::loadCameras, /*cancelInFlight=*/true);
}

// Has no cancel id, unlike the two listings: cameras that arrive together load side by side, and a
// shared id with cancelInFlight would leave only the last one's slots.
Effect<SourcePickerAction> loadSlots(std::string cameraID) {
  return Effect<SourcePickerAction>::run([cameraID = std::move(cameraID)](Send<SourcePickerAction> send, std::stop_token stop) {
    std::vector<std::string> names;
    try {
      for (const auto& source : dependency<SourceCameraClient>().slots(cameraID))
        if (source.slotName) names.push_back(*source.slotName);
    } catch (...) {
      if (!stop.stop_requested()) reportIssue("camera slots: " + describeError(std::current_exception()));
      // Nothing is sent on failure, so the camera gets no entry in `slotNames` and is offered as a
      // whole only.
      return;
    }
    if (stop.stop_requested()) return;
    send(SourcePickerFeature::slotsLoaded{cameraID, std::move(names)});
  });
}

// Answers from `state.cameras` as it is at the call, so in camerasArrived the result depends on
// whether the new list has been stored yet.
bool isCameraConnected(const SourcePickerFeature::State& state, const std::string& id) {
  return std::any_of(state.cameras.begin(), state.cameras.end(), [&](const auto& c) { return c.id == id; });
}

// Tells a card's root from a folder the photographer added, since both are folder roots. Before
// the first listing no root counts as a card.
bool isListedCard(const SourcePickerFeature::State& state, const SourceRoot& root) {
  if (!state.volumes) return false;
  return std::any_of(state.volumes->begin(), state.volumes->end(),
                     [&](const SourceVolume& volume) { return folderRoot(volume.url) == root; });
}

// Run after a new card or camera list is stored. It first drops a selection that is gone, then
// fills an empty one, and sends at most one message for both steps. Example: slot "1" of camera A
// is chosen and A is unplugged while card X is mounted; the selection goes from A to X and the
// parent hears only of X.
Effect<SourcePickerAction> reconcileSelection(SourcePickerFeature::State& state) {
  const auto old = state.selection;
  const auto available = state.availableRoots();
  if (state.selection) {
    if (const auto* camera = state.selection->cameraSource()) {
      // Only the camera counts: a slot stays chosen while its camera is here.
      if (!isCameraConnected(state, camera->cameraID)) state.selection.reset();
    } else if (std::find(available.begin(), available.end(), *state.selection) == available.end()) {
      state.selection.reset();
    }
  }
  if (!state.selection) {
    for (const auto& root : available) {
      const auto* camera = root.cameraSource();
      // Slots and plain folders are passed over, so they are chosen only by the photographer. As
      // availableRoots puts cards before cameras, a card wins when both are present.
      if ((camera && !camera->slotName) || (!camera && isListedCard(state, root))) {
        state.selection = root;
        break;
      }
    }
  }
  // Compares with the selection at entry, so a listing that changes nothing stays silent, while a
  // loss without a replacement is told as an empty source.
  if (old == state.selection) return {};
  return tellSourceChanged(state.selection);
}

Effect<SourcePickerAction> camerasArrived(SourcePickerFeature::State& state, std::vector<ConnectedCamera> cameras) {
  std::vector<std::string> arrived;
  // Must come before the new list is stored: afterwards every camera in it would count as
  // connected and no slots would be loaded. With A known and A and B listed, only B is collected.
  for (const auto& camera : cameras)
    if (!isCameraConnected(state, camera.id)) arrived.push_back(camera.id);
  state.cameras = std::move(cameras);
  // Needs the new list already in place. A camera that left loses its slots here and, on its
  // return, counts as arrived and loads them afresh.
  std::erase_if(state.slotNames, [&](const auto& entry) { return !isCameraConnected(state, entry.first); });
  // Comes after both updates because availableRoots reads the cameras and their slots.
  std::vector<Effect<SourcePickerAction>> effects{reconcileSelection(state)};
  for (auto& id : arrived) effects.push_back(loadSlots(std::move(id)));
  return Effect<SourcePickerAction>::merge(std::move(effects));
}

Effect<SourcePickerAction> folderChosen(SourcePickerFeature::State& state, const SourcePickerFeature::ImporterResult& result) {
  // Cleared before any early return, so the dialog counts as closed whether it brought a folder,
  // an error or nothing.
  state.isChoosingFolder = false;
  if (result.error) {
    reportIssue("source importer: " + *result.error);
    return {};
  }
  // An answer without folders leaves the selection and the remembered folder as they were.
  if (result.urls.empty()) return {};
  const URL& url = result.urls.front();
  auto root = folderRoot(url);
  if (!root) return {};
  // A folder whose root is listed already is chosen, not listed twice.
  const bool listed = std::any_of(state.folders.begin(), state.folders.end(),
                                  [&](const URL& folder) { return folderRoot(folder) == root; });
  if (!listed) state.folders.push_back(url);
  state.selection = root;
  // Remembers the URL just picked, even when the list keeps another URL with the same root.
  state.lastUsedFolder.set(url);
  return tellSourceChanged(state.selection);
}

Effect<SourcePickerAction> reduceSourcePicker(SourcePickerFeature::State& state, const SourcePickerAction& action) {
  // Action derives from std::variant, so it is cast to that base for the visit, and `if constexpr`
  // picks the branch by the type of the case held.
  return std::visit(
      [&](const auto& a) -> Effect<SourcePickerAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, SourcePickerFeature::task>) {
          return follow<SourceVolumeClient::Change>([] { return dependency<SourceVolumeClient>().changes(); },
                                                    SourcePickerFeature::volumesDidChange{});
        } else if constexpr (std::is_same_v<A, SourcePickerFeature::camerasTask>) {
          return follow<SourceCameraClient::Change>([] { return dependency<SourceCameraClient>().changes(); },
                                                    SourcePickerFeature::camerasDidChange{});
        } else if constexpr (std::is_same_v<A, SourcePickerFeature::volumesDidChange>) {
          return listVolumes();
        } else if constexpr (std::is_same_v<A, SourcePickerFeature::camerasDidChange>) {
          return listCameras();
        } else if constexpr (std::is_same_v<A, SourcePickerFeature::volumesLoaded>) {
          // Stored before reconciling, which reads the cards from the state.
          state.volumes = a.volumes;
          return reconcileSelection(state);
        } else if constexpr (std::is_same_v<A, SourcePickerFeature::camerasLoaded>) {
          return camerasArrived(state, a.cameras);
        } else if constexpr (std::is_same_v<A, SourcePickerFeature::slotsLoaded>) {
          // The answer can arrive after its camera has left; storing it then would bring back an
          // entry that camerasArrived had already removed.
          if (isCameraConnected(state, a.cameraID)) state.slotNames[a.cameraID] = a.slotNames;
        } else if constexpr (std::is_same_v<A, SourcePickerFeature::sourceCameraButtonTapped>) {
          // Taken without checking that the camera is connected; the next reconciliation drops it
          // if it is not.
          state.selection = SourceRoot::camera({a.cameraID, a.slotName});
          return tellSourceChanged(state.selection);
        } else if constexpr (std::is_same_v<A, SourcePickerFeature::sourceFolderButtonTapped>) {
          auto root = folderRoot(a.url);
          if (!root) return {};
          state.selection = std::move(root);
          return tellSourceChanged(state.selection);
        } else if constexpr (std::is_same_v<A, SourcePickerFeature::chooseFolderButtonTapped>) {
          state.isChoosingFolder = true;
        } else if constexpr (std::is_same_v<A, SourcePickerFeature::isChoosingFolder>) {
          state.isChoosingFolder = a.value;
        } else if constexpr (std::is_same_v<A, SourcePickerFeature::sourceImporterCancelled>) {
          state.isChoosingFolder = false;
        } else if constexpr (std::is_same_v<A, SourcePickerFeature::sourceImporterResponse>) {
          return folderChosen(state, a.result);
        } else if constexpr (std::is_same_v<A, SourcePickerFeature::revealInFileManagerButtonTapped>) {
          // The effect gets its own copy of the URL, as it may run when the action no longer
          // exists.
          return Effect<SourcePickerAction>::run([url = a.url](Send<SourcePickerAction>) { dependency<RevealInFileManagerKey>()(url); });
        }
        // Reached by the branches that only store a value and by `delegate`, which is addressed to
        // the parent and changes nothing here.
        return {};
      },
      static_cast<const SourcePickerAction::variant&>(action));
}

}  // namespace

SourcePickerFeature::State::State(std::optional<SourceRoot> selection, std::vector<URL> folders)
    : folders(std::move(folders)), selection(std::move(selection)), lastUsedFolder(lastUsedTransferSourceFolder()) {
  // `this->` matters in this body: the plain name `folders` is the parameter, which has already
  // been moved from.
  if (auto remembered = lastUsedFolder.get();
      remembered && std::find(this->folders.begin(), this->folders.end(), *remembered) == this->folders.end())
    this->folders.push_back(*remembered);
}

// The order is relied on by reconcileSelection, which takes the first suitable root. One card,
// camera A with slots "1" and "2" and one folder give five roots: the card, A, A with "1", A with
// "2", the folder. Roots are not made unique, so a folder that is also a card's root appears
// twice.
std::vector<SourceRoot> SourcePickerFeature::State::availableRoots() const {
  std::vector<SourceRoot> roots;
  if (volumes)
    for (const auto& volume : *volumes)
      if (auto root = folderRoot(volume.url)) roots.push_back(std::move(*root));
  for (const auto& camera : cameras) {
    roots.push_back(SourceRoot::camera({camera.id, std::nullopt}));
    // A camera whose slots have not loaded has no entry yet and contributes only itself.
    if (auto slots = slotNames.find(camera.id); slots != slotNames.end())
      for (const auto& name : slots->second) roots.push_back(SourceRoot::camera({camera.id, name}));
  }
  for (const auto& folder : folders)
    if (auto root = folderRoot(folder)) roots.push_back(std::move(*root));
  return roots;
}

std::optional<SourcePickerFeature::SelectedSource> SourcePickerFeature::State::selectedSource() const {
  if (!selection) return std::nullopt;
  if (const auto* camera = selection->cameraSource()) {
    // Only the camera id is matched; the slot name is passed on from the selection without a look
    // at `slotNames`.
    for (const auto& connected : cameras)
      if (connected.id == camera->cameraID) return SelectedSource{SelectedSource::Camera{connected, camera->slotName}};
    return std::nullopt;
  }
  // Cards are searched before folders, so a root found in both is shown as a card.
  if (volumes)
    for (const auto& volume : *volumes)
      if (folderRoot(volume.url) == selection) return SelectedSource{SelectedSource::Volume{volume}};
  for (const auto& folder : folders)
    if (folderRoot(folder) == selection) return SelectedSource{SelectedSource::Folder{folder}};
  return std::nullopt;
}

Effect<SourcePickerAction> SourcePickerFeature::reduce(State& state, const SourcePickerAction& action) const {
  return reduceSourcePicker(state, action);
}

PELORA_ACTION_DEFINITION(SourcePickerFeature)
PELORA_STATE_DEFINITION(SourcePickerFeature)
SourcePickerFeature::State::State(const State&) = default;
// A move that threw in spite of `noexcept` would end the program, so a new member of the state
// needs a move that cannot throw.
SourcePickerFeature::State::State(State&&) noexcept = default;
SourcePickerFeature::State& SourcePickerFeature::State::operator=(const State&) = default;
SourcePickerFeature::State& SourcePickerFeature::State::operator=(State&&) noexcept = default;
SourcePickerFeature::State::~State() = default;

}  // namespace pelora
