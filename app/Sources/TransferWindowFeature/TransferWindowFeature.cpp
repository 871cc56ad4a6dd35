/*
 * Decides when the window has a transfer form, carries project answers down to it and turns its
 * delegate messages into messages for the application. The effect started by `task` compares every
 * new listing of cards and cameras with the one before and sends actions for the differences. A
 * detected device opens nothing by itself: the reducer asks the application, and the form is made
 * when an open or visibility action arrives. Closing during a run is a round trip in which
 * `windowRequest` remembers that the window waits for the child's answer.
 */
#include "TransferWindowFeature/TransferWindowFeature.h"

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>

#include "Concurrency/Cancellation.h"
#include "Concurrency/AsyncStream.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/EachValue.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "SettingsModel/PreferenceKeys.h"
#include "TransferCore/FileKind.h"

namespace pelora {

namespace {

using Child = TransferToProjectFeature;

Effect<TransferWindowFeature::Action> tellTransferWindowDelegate(TransferWindowFeature::Delegate::Case message) { return Effect<TransferWindowFeature::Action>::send(TransferWindowFeature::delegate{std::move(message)}); }
// Wraps the action as a presented one, the same form in which the child's actions arrive, so it
// goes through the child's reducer instead of the child's state being changed from here.
Effect<TransferWindowFeature::Action> toChild(Child::Action action) {
  return Effect<TransferWindowFeature::Action>::send(TransferWindowFeature::transfer{PresentationAction<Child::Action>::presented(std::move(action))});
}

// Leaves a form that already exists untouched, so opening the window again keeps what was set up
// in it. A new form takes the remembered hand-off, or a new project when none is remembered; the
// preset may be none.
void presentTransferIfNeeded(TransferWindowFeature::State& state) {
  if (state.transfer) return;
  const Handoff handoff = state.lastUsedTransferHandoff.get().value_or(Handoff::toNewProject());
  const auto preset = state.lastUsedTransferPresetId.get();
  FileKindFilter kinds = FileKindFilter::defaultFilter();
  TransferFeature::State form(std::move(kinds), SharedReader<std::vector<SettingsOption>>::constant({}));
  state.transfer = Child::State(handoff, preset, std::move(form));
}

// The mounted camera cards; none when the listing fails.
std::vector<SourceVolume> cameraCardVolumes(const SourceVolumeClient& client) {
  std::vector<SourceVolume> cards;
  try {
    for (auto& volume : client.mountedVolumes())
      if (volume.isCameraCard) cards.push_back(std::move(volume));
  } catch (const CancellationError&) {
    // Being cancelled is no failure, so it yields no cards without a report.
    return {};
  } catch (...) {
    reportIssue("Listing the mounted volumes for camera cards failed: " + describeError(std::current_exception()));
    return {};
  }
  return cards;
}

// What the watch knows of the cards and cameras between their changes.
struct DeviceWatch {
  SourceVolumeClient volumes;
  SourceCameraClient cameras;
  DateGenerator now;
  // Until this moment a newly listed camera is recorded but not reported.
  Date graceDeadline;
  // Both sets hold exactly the last listing, cards by the text of their URL and cameras by their
  // identifier. A device that goes away leaves its set, so it counts as new when it returns.
  std::unordered_set<std::string> knownCards;
  std::unordered_set<std::string> knownCameras;
};

// A change of the mounted volumes: a new camera card is reported.
void cardsChanged(DeviceWatch& watch, const Send<TransferWindowFeature::Action>& send) {
  auto current = cameraCardVolumes(watch.volumes);
  // Sent only when the listing turns from empty to filled or back: going from card A to A and B
  // sends nothing here, going from A to none sends false.
  if (current.empty() != watch.knownCards.empty())
    send(TransferWindowFeature::cameraCardMountedChanged{!current.empty()});
  std::optional<SourceVolume> first;
  std::unordered_set<std::string> now;
  for (const auto& card : current) {
    const std::string key = card.url.absoluteString();
    // At most one card is reported for a change. With A known and A, B, C listed, B is reported,
    // and C merely becomes known and is not reported on the next change either.
    if (!first && !watch.knownCards.contains(key)) first = card;
    now.insert(key);
  }
  watch.knownCards = std::move(now);
  // Sent last, after the mounted flag and once the known set is up to date.
  if (first) send(TransferWindowFeature::cameraCardDetected{std::move(*first)});
}

// A change of the connected cameras: a new camera is reported once the
// grace period is over.
void camerasChanged(DeviceWatch& watch, const Send<TransferWindowFeature::Action>& send) {
  // The time is read before the listing, and the deadline itself already counts as past.
  const bool pastGrace = watch.now() >= watch.graceDeadline;
  auto current = watch.cameras.connectedCameras();
  // This flag does not wait for the grace period; only the report of a new camera does.
  if (current.empty() != watch.knownCameras.empty())
    send(TransferWindowFeature::cameraConnectedChanged{!current.empty()});
  std::optional<ConnectedCamera> first;
  std::unordered_set<std::string> ids;
  for (const auto& camera : current) {
    if (!first && !watch.knownCameras.contains(camera.id)) first = camera;
    ids.insert(camera.id);
  }
  // Updated during the grace period too; otherwise a camera first listed then would be reported as
  // new by the first change after it.
  watch.knownCameras = std::move(ids);
  // Cameras listed during the grace period were there already.
  if (pastGrace && first) send(TransferWindowFeature::cameraDetected{std::move(*first)});
}

// The cards and cameras there now, then each change of either, handled one
// at a time; no thread is held while nothing changes.
Effect<TransferWindowFeature::Action> watch() {
  using Action = TransferWindowFeature::Action;
  // Shared by the two effects below: the first fills it, the second works on it. It stays empty
  // until the first has run to its end.
  auto shared = std::make_shared<std::optional<DeviceWatch>>();
  auto start = Effect<Action>::run([shared](Send<Action> send) {
    DeviceWatch watch{dependency<SourceVolumeClient>(), dependency<SourceCameraClient>(), dependency<DateGenerator>(),
                      Date(), {}, {}};
    watch.graceDeadline = Date(watch.now().secondsSinceReferenceDate + TransferWindowFeature::cameraGraceSeconds);
    // What is present at the start goes straight into the known sets, so a card inserted before
    // launch sets the mounted flag but is not reported as detected.
    const auto cards = cameraCardVolumes(watch.volumes);
    const auto connected = watch.cameras.connectedCameras();
    for (const auto& card : cards) watch.knownCards.insert(card.url.absoluteString());
    for (const auto& camera : connected) watch.knownCameras.insert(camera.id);
    // Both flags are sent whatever their value, because later changes send them only when they
    // flip and need a correct starting point.
    send(TransferWindowFeature::cameraCardMountedChanged{!cards.empty()});
    send(TransferWindowFeature::cameraConnectedChanged{!connected.empty()});
    *shared = std::move(watch);
  });
  // The merged stream says only which kind of device changed; the handler then lists that kind
  // afresh and finds the difference itself.
  enum class Device { cards, cameras };
  auto changes = eachValueEffect<Action>(
      [shared] {
        if (!*shared) return AsyncStream<Device>::finished();  // the start was cancelled
        return AsyncStream<Device>::merge(
            {(*shared)->volumes.changes().map([](SourceVolumeClient::Change) { return Device::cards; }),
             (*shared)->cameras.changes().map([](SourceCameraClient::Change) { return Device::cameras; })});
      },
      [shared](Device device, const Send<Action>& send) {
        if (device == Device::cards) cardsChanged(**shared, send);
        else camerasChanged(**shared, send);
      });
  // The order is essential: the stream of changes is built from the clients and known sets that
  // the start leaves in `shared`.
  return Effect<Action>::concatenate(std::move(start), std::move(changes));
}

Effect<TransferWindowFeature::Action> childSaid(TransferWindowFeature::State& state, const Child::Delegate::Case& message) {
  using D = Child::Delegate;
  using P = TransferWindowFeature::Delegate;
  return std::visit(
      [&](const auto& m) -> Effect<TransferWindowFeature::Action> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, D::didBeginTransfer>) {
          return tellTransferWindowDelegate(P::didBeginTransfer{m.start});
        } else if constexpr (std::is_same_v<M, D::didRequestProjectForHandoff>) {
          return tellTransferWindowDelegate(P::didRequestProjectForHandoff{m.transferId, m.handoff});
        } else if constexpr (std::is_same_v<M, D::didCancelTransfer>) {
          // Only a cancellation that answers a close request closes the window; one begun in the
          // form leaves it open. The controller observes `closeConfirmed` and does the closing.
          if (state.windowRequest == TransferWindowFeature::WindowRequest::awaitingCloseConfirmation)
            state.windowRequest = TransferWindowFeature::WindowRequest::closeConfirmed;
          // Without a reference no project took part, so there is no project whose transfer could
          // be reported as ended.
          if (m.reference) return tellTransferWindowDelegate(P::didEndTransfer{*m.reference});
          return {};
        } else if constexpr (std::is_same_v<M, D::didFinishTransfer>) {
          if (m.reference) return tellTransferWindowDelegate(P::didEndTransfer{*m.reference});
          return {};
        } else if constexpr (std::is_same_v<M, D::didFailToRecordTransfer>) {
          return tellTransferWindowDelegate(P::didFailToRecordTransfer{m.start, m.message});
        } else if constexpr (std::is_same_v<M, D::didRequestEditPreset>) {
          return tellTransferWindowDelegate(P::didRequestEditPreset{m.id});
        } else if constexpr (std::is_same_v<M, D::didDeclineCancelTransfer>) {
          // Forgets the close request, so that cancelling the run later does not also close the
          // window.
          state.windowRequest.reset();
          return {};
        } else {
          // Stands for `didRequestNewPreset`, the one case left. A case added to the child's
          // delegate would land here unless it gets its own branch above.
          return tellTransferWindowDelegate(P::didRequestNewPreset{});
        }
      },
      message);
}

Effect<TransferWindowFeature::Action> reduceTransferWindowOwn(TransferWindowFeature::State& state, const TransferWindowFeature::Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<TransferWindowFeature::Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, TransferWindowFeature::cameraCardDetected> || std::is_same_v<A, TransferWindowFeature::cameraDetected>) {
          // Cards and cameras share this path. A device never interrupts a run, and nothing opens
          // when the setting is off.
          if (state.isTransferRunning() || !state.openTransferWhenCameraCardDetected.get()) return {};
          return tellTransferWindowDelegate(TransferWindowFeature::Delegate::didRequestOpenForCameraCard{});
        } else if constexpr (std::is_same_v<A, TransferWindowFeature::cameraCardMountedChanged>) {
          state.isCameraCardMounted.withLock([&](bool& value) { value = a.isMounted; });
        } else if constexpr (std::is_same_v<A, TransferWindowFeature::cameraConnectedChanged>) {
          state.isCameraConnected.withLock([&](bool& value) { value = a.isConnected; });
        } else if constexpr (std::is_same_v<A, TransferWindowFeature::openRequestedByUser>) {
          // A run keeps its form and hand-off: even a request naming another project changes
          // nothing until it is over.
          if (state.isTransferRunning()) return {};
          presentTransferIfNeeded(state);
          // A project the user named wins over the form's current choice, also in a form that was
          // open before. The call above guarantees that `transfer` holds a value.
          if (a.projectId) state.transfer->handoff = Handoff::toProject(*a.projectId);
        } else if constexpr (std::is_same_v<A, TransferWindowFeature::openRequestedByCameraCard>) {
          if (state.isTransferRunning()) return {};
          // Noted before the form is made, since afterwards it always exists. A card may set the
          // project only in a form made for it, so it does not replace a choice in a form already
          // open.
          const bool wasAbsent = !state.transfer;
          presentTransferIfNeeded(state);
          if (wasAbsent && a.projectId) state.transfer->handoff = Handoff::toProject(*a.projectId);
        } else if constexpr (std::is_same_v<A, TransferWindowFeature::transfer>) {
          // Null when the action carries none of the child's, such as a dismissal; the child's
          // other actions need nothing from the window.
          const auto* child = a.action.presentedAction();
          if (const auto* d = child ? std::get_if<Child::delegate>(child) : nullptr) return childSaid(state, d->message);
        } else if constexpr (std::is_same_v<A, TransferWindowFeature::projectReadyForHandoff>) {
          // No transfer shown: nobody waits for the answer.
          if (state.transfer) return toChild(Child::projectReadyForHandoff{a.transferId, a.result});
        } else if constexpr (std::is_same_v<A, TransferWindowFeature::windowVisibilityChanged>) {
          if (a.isVisible) {
            presentTransferIfNeeded(state);
          } else {
            // Hiding discards the form and any close request, so the next showing starts from the
            // remembered choices and no old confirmation can close it.
            state.windowRequest.reset();
            state.transfer = std::nullopt;
          }
        } else if constexpr (std::is_same_v<A, TransferWindowFeature::closeWindowButtonTapped>) {
          if (!state.isTransferRunning()) return {};
          // Set before the child is asked, because `childSaid` judges the child's answer by this
          // value.
          state.windowRequest = TransferWindowFeature::WindowRequest::awaitingCloseConfirmation;
          return toChild(Child::cancelRunningTransfer{});
        } else if constexpr (std::is_same_v<A, TransferWindowFeature::task>) {
          return watch();
        }
        // Reached by the branches that only change state, and by a project answer that finds no
        // form.
        return {};
      },
      static_cast<const TransferWindowFeature::Action::variant&>(action));
}

}  // namespace

TransferWindowFeature::State::State() : State(std::nullopt) {}

// The `pelora::` prefix is needed because the members have the same names as the functions that
// supply them; `this->transfer` likewise tells the member from the parameter.
TransferWindowFeature::State::State(std::optional<TransferToProjectFeature::State> transfer)
    : lastUsedTransferHandoff(pelora::lastUsedTransferHandoff()),
      lastUsedTransferPresetId(pelora::lastUsedTransferPresetId()),
      openTransferWhenCameraCardDetected(SharedReaderKey::openTransferWhenCameraCardDetected()),
      isCameraCardMounted(SharedReaderKey::isCameraCardMounted()),
      isCameraConnected(SharedReaderKey::isCameraConnected()) {
  if (transfer) this->transfer = std::move(*transfer);
}

// Needs a form, a runner in it and that runner still at work; a runner that has finished no longer
// blocks closing or opening.
bool TransferWindowFeature::State::isTransferRunning() const {
  return transfer && transfer->transfer.runner && transfer->transfer.runner->isRunning();
}

// Holds one identifier at most. It goes by the identifier alone, not by whether a run is going, so
// it can be filled while `isTransferRunning` is still false.
std::set<UUID> TransferWindowFeature::State::activeTransferIds() const {
  if (transfer && transfer->transferId) return {*transfer->transferId};
  return {};
}

Effect<TransferWindowFeature::Action> TransferWindowFeature::reduce(State& state, const TransferWindowFeature::Action& action) const {
  // Composed once and used for every call, so the reducers in it must keep no state of their own;
  // whatever has to last belongs in `State`.
  static const auto body = reducer<TransferWindowFeature>(&reduceTransferWindowOwn).ifLet(&State::transfer, &transfer::action, Child{});
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(TransferWindowFeature)
PELORA_STATE_DEFINITION(TransferWindowFeature)

}  // namespace pelora
