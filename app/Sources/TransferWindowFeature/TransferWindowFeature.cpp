#include "TransferWindowFeature/TransferWindowFeature.h"

#include <exception>
#include <unordered_set>

#include "Concurrency/Cancellation.h"
#include "Concurrency/TaskGroup.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "SettingsModel/PreferenceKeys.h"
#include "TransferCore/FileKind.h"

namespace pelora {

namespace {

using F = TransferWindowFeature;
using Action = F::Action;
using Child = TransferToProjectFeature;

Effect<Action> tell(F::Delegate::Case message) { return Effect<Action>::send(F::delegate{std::move(message)}); }
Effect<Action> toChild(Child::Action action) {
  return Effect<Action>::send(F::transfer{PresentationAction<Child::Action>::presented(std::move(action))});
}

void presentTransferIfNeeded(F::State& state) {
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
    return {};
  } catch (...) {
    reportIssue("Listing the mounted volumes for camera cards failed: " + describeError(std::current_exception()));
    return {};
  }
  return cards;
}

void watchCards(const SourceVolumeClient& client, std::vector<SourceVolume> initial, const Send<Action>& send) {
  std::unordered_set<std::string> known;
  for (const auto& card : initial) known.insert(card.url.absoluteString());
  auto changes = client.changes();
  while (changes.next()) {
    auto current = cameraCardVolumes(client);
    if (current.empty() != known.empty()) send(F::cameraCardMountedChanged{!current.empty()});
    std::optional<SourceVolume> first;
    std::unordered_set<std::string> now;
    for (const auto& card : current) {
      const std::string key = card.url.absoluteString();
      if (!first && !known.contains(key)) first = card;
      now.insert(key);
    }
    known = std::move(now);
    if (first) send(F::cameraCardDetected{std::move(*first)});
  }
}

void watchCameras(const SourceCameraClient& client, std::vector<ConnectedCamera> initial, Date graceDeadline,
                  const DateGenerator& now, const Send<Action>& send) {
  std::unordered_set<std::string> known;
  for (const auto& camera : initial) known.insert(camera.id);
  auto changes = client.changes();
  while (changes.next()) {
    const bool pastGrace = now() >= graceDeadline;
    auto current = client.connectedCameras();
    if (current.empty() != known.empty()) send(F::cameraConnectedChanged{!current.empty()});
    std::optional<ConnectedCamera> first;
    std::unordered_set<std::string> ids;
    for (const auto& camera : current) {
      if (!first && !known.contains(camera.id)) first = camera;
      ids.insert(camera.id);
    }
    known = std::move(ids);
    // Cameras listed during the grace period were there already.
    if (pastGrace && first) send(F::cameraDetected{std::move(*first)});
  }
}

Effect<Action> watch() {
  return Effect<Action>::run([](Send<Action> send) {
    const auto volumes = dependency<SourceVolumeClient>();
    const auto cameras = dependency<SourceCameraClient>();
    const auto now = dependency<DateGenerator>();
    const Date graceDeadline(now().secondsSinceReferenceDate + F::cameraGraceSeconds);
    auto cards = cameraCardVolumes(volumes);
    auto connected = cameras.connectedCameras();
    send(F::cameraCardMountedChanged{!cards.empty()});
    send(F::cameraConnectedChanged{!connected.empty()});
    withTaskGroup<void>([&](TaskGroup<void>& group) {
      group.addTask([&] { watchCards(volumes, std::move(cards), send); });
      group.addTask([&] { watchCameras(cameras, std::move(connected), graceDeadline, now, send); });
      while (group.next()) {
      }
    });
  });
}

Effect<Action> childSaid(F::State& state, const Child::Delegate::Case& message) {
  using D = Child::Delegate;
  using P = F::Delegate;
  return std::visit(
      [&](const auto& m) -> Effect<Action> {
        using M = std::decay_t<decltype(m)>;
        if constexpr (std::is_same_v<M, D::didBeginTransfer>) {
          return tell(P::didBeginTransfer{m.start});
        } else if constexpr (std::is_same_v<M, D::didRequestProjectForHandoff>) {
          return tell(P::didRequestProjectForHandoff{m.transferId, m.handoff});
        } else if constexpr (std::is_same_v<M, D::didCancelTransfer>) {
          if (state.windowRequest == F::WindowRequest::awaitingCloseConfirmation)
            state.windowRequest = F::WindowRequest::closeConfirmed;
          if (m.reference) return tell(P::didEndTransfer{*m.reference});
          return {};
        } else if constexpr (std::is_same_v<M, D::didFinishTransfer>) {
          if (m.reference) return tell(P::didEndTransfer{*m.reference});
          return {};
        } else if constexpr (std::is_same_v<M, D::didFailToRecordTransfer>) {
          return tell(P::didFailToRecordTransfer{m.start, m.message});
        } else if constexpr (std::is_same_v<M, D::didRequestEditPreset>) {
          return tell(P::didRequestEditPreset{m.id});
        } else if constexpr (std::is_same_v<M, D::didDeclineCancelTransfer>) {
          state.windowRequest.reset();
          return {};
        } else {
          return tell(P::didRequestNewPreset{});
        }
      },
      message);
}

Effect<Action> reduceOwn(F::State& state, const Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, F::cameraCardDetected> || std::is_same_v<A, F::cameraDetected>) {
          if (state.isTransferRunning() || !state.openTransferWhenCameraCardDetected.get()) return {};
          return tell(F::Delegate::didRequestOpenForCameraCard{});
        } else if constexpr (std::is_same_v<A, F::cameraCardMountedChanged>) {
          state.isCameraCardMounted.withLock([&](bool& value) { value = a.isMounted; });
        } else if constexpr (std::is_same_v<A, F::cameraConnectedChanged>) {
          state.isCameraConnected.withLock([&](bool& value) { value = a.isConnected; });
        } else if constexpr (std::is_same_v<A, F::openRequestedByUser>) {
          if (state.isTransferRunning()) return {};
          presentTransferIfNeeded(state);
          if (a.projectId) state.transfer->handoff = Handoff::toProject(*a.projectId);
        } else if constexpr (std::is_same_v<A, F::openRequestedByCameraCard>) {
          if (state.isTransferRunning()) return {};
          const bool wasAbsent = !state.transfer;
          presentTransferIfNeeded(state);
          if (wasAbsent && a.projectId) state.transfer->handoff = Handoff::toProject(*a.projectId);
        } else if constexpr (std::is_same_v<A, F::transfer>) {
          const auto* child = a.action.presentedAction();
          if (const auto* d = child ? std::get_if<Child::delegate>(child) : nullptr) return childSaid(state, d->message);
        } else if constexpr (std::is_same_v<A, F::projectReadyForHandoff>) {
          // No transfer shown: nobody waits for the answer.
          if (state.transfer) return toChild(Child::projectReadyForHandoff{a.transferId, a.result});
        } else if constexpr (std::is_same_v<A, F::windowVisibilityChanged>) {
          if (a.isVisible) {
            presentTransferIfNeeded(state);
          } else {
            state.windowRequest.reset();
            state.transfer = std::nullopt;
          }
        } else if constexpr (std::is_same_v<A, F::closeWindowButtonTapped>) {
          if (!state.isTransferRunning()) return {};
          state.windowRequest = F::WindowRequest::awaitingCloseConfirmation;
          return toChild(Child::cancelRunningTransfer{});
        } else if constexpr (std::is_same_v<A, F::task>) {
          return watch();
        }
        return {};
      },
      static_cast<const Action::variant&>(action));
}

}  // namespace

TransferWindowFeature::State::State() : State(std::nullopt) {}

TransferWindowFeature::State::State(std::optional<TransferToProjectFeature::State> transfer)
    : lastUsedTransferHandoff(pelora::lastUsedTransferHandoff()),
      lastUsedTransferPresetId(pelora::lastUsedTransferPresetId()),
      openTransferWhenCameraCardDetected(SharedReaderKey::openTransferWhenCameraCardDetected()),
      isCameraCardMounted(SharedReaderKey::isCameraCardMounted()),
      isCameraConnected(SharedReaderKey::isCameraConnected()) {
  if (transfer) this->transfer = std::move(*transfer);
}

bool TransferWindowFeature::State::isTransferRunning() const {
  return transfer && transfer->transfer.runner && transfer->transfer.runner->isRunning();
}

std::set<UUID> TransferWindowFeature::State::activeTransferIds() const {
  if (transfer && transfer->transferId) return {*transfer->transferId};
  return {};
}

Effect<Action> TransferWindowFeature::reduce(State& state, const Action& action) const {
  static const auto body = reducer<F>(&reduceOwn).ifLet(&State::transfer, &transfer::action, Child{});
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(TransferWindowFeature)
PELORA_STATE_DEFINITION(TransferWindowFeature)

}  // namespace pelora
