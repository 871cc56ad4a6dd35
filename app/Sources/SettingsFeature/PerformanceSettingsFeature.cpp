#include "SettingsFeature/PerformanceSettingsFeature.h"

#include <chrono>
#include <string>

#include "CacheBudgetClient/CacheBudgetClient.h"
#include "CacheBudgetClient/CacheBudgets.h"
#include "Clocks/Clock.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {

using F = PerformanceSettingsFeature;
using Action = F::Action;

Shared<std::optional<std::int64_t>> budgetPreference(std::string_view key) {
  return Shared<std::optional<std::int64_t>>(SharedKey::preference(std::string(key)), std::nullopt);
}

std::int64_t physicalMemory() { return dependency<CacheBudgetClient>().physicalMemoryBytes(); }

// The four reads of a sample, in this order.
F::Sample takeSample(const CacheBudgetClient& client) {
  F::Sample sample;
  sample.memoryCaches = client.getMemoryUsage();
  sample.footprint = client.getProcessFootprint();
  sample.peakFootprint = client.getPeakProcessFootprint();
  sample.processing = client.getProcessingUsage();
  return sample;
}

Effect<Action> cancelPolls() {
  return Effect<Action>::merge(Effect<Action>::cancel(F::CancelID::pollMemory),
                               Effect<Action>::cancel(F::CancelID::pollDisk));
}

// Both polls while the pane and the window are shown, each replacing a
// running one of its kind; otherwise none. The first reading is sent at
// once; a cancelled sleep ends the loop, and what a cancelled effect sends
// is dropped.
Effect<Action> startOrStopPolling(const F::State& state) {
  if (!(state.isVisible && state.isWindowVisible)) return cancelPolls();
  auto memory = Effect<Action>::run([](Send<Action> send, std::stop_token stop) {
    const auto client = dependency<CacheBudgetClient>();
    const auto clock = dependency<ContinuousClockKey>();
    while (!stop.stop_requested()) {
      send(F::sampleUpdated{takeSample(client)});
      clock->sleep(std::chrono::seconds(1));
    }
  });
  auto disk = Effect<Action>::run([](Send<Action> send, std::stop_token stop) {
    const auto client = dependency<CacheBudgetClient>();
    const auto clock = dependency<ContinuousClockKey>();
    while (!stop.stop_requested()) {
      send(F::diskUsageUpdated{client.getDiskUsage()});
      clock->sleep(std::chrono::seconds(10));
    }
  });
  return Effect<Action>::merge(std::move(memory).cancellable(F::CancelID::pollMemory, true),
                               std::move(disk).cancellable(F::CancelID::pollDisk, true));
}

Effect<Action> refreshDiskUsage() {
  return Effect<Action>::run(
      [](Send<Action> send, std::stop_token) { send(F::diskUsageUpdated{dependency<CacheBudgetClient>().getDiskUsage()}); });
}

Effect<Action> commit(F::State& state) {
  const auto memory = state.draggingMemorySize;
  const auto disk = state.draggingDiskSize;
  const auto concurrency = state.draggingConcurrency;
  state.draggingMemorySize.reset();
  state.draggingDiskSize.reset();
  state.draggingConcurrency.reset();
  if (memory) state.memorySize.set(*memory);
  if (disk) state.diskSize.set(*disk);
  if (concurrency) state.concurrency.set(*concurrency);
  return disk ? refreshDiskUsage() : Effect<Action>::none();
}

}  // namespace

F::State::State()
    : memoryBudgeter{physicalMemory()},
      concurrencyBudgeter{memoryBudgeter.physicalMemoryBytes},
      memorySize(budgetPreference(memoryCacheSizeBytesKey)),
      diskSize(budgetPreference(diskCacheSizeBytesKey)),
      concurrency(budgetPreference(imageProcessingConcurrencyKey)) {}

MemoryCacheBudget F::State::memoryBudget() const {
  return memoryBudgeter.budget(draggingMemorySize ? draggingMemorySize : memorySize.get());
}

std::optional<DiskCacheBudget> F::State::diskBudget() const {
  if (!diskUsage || !diskUsage->volumeCapacityBytes) return std::nullopt;
  return DiskCacheBudgeter{*diskUsage->volumeCapacityBytes}.budget(draggingDiskSize ? draggingDiskSize
                                                                                    : diskSize.get());
}

ConcurrencyBudget F::State::concurrencyBudget() const {
  return concurrencyBudgeter.budget(draggingConcurrency ? draggingConcurrency : concurrency.get());
}

const AlertState<F::ConfirmClearDiskAction>& F::confirmClearDiskAlert() {
  static const AlertState<ConfirmClearDiskAction> alert{
      "Empty the disk cache?",
      "Pelora will re-create proxy files as needed. This can slow down browsing and editing.",
      {ButtonState<ConfirmClearDiskAction>{"Empty Cache", ButtonRole::destructive,
                                           ConfirmClearDiskAction{ConfirmClearDiskAction::confirmed{}}},
       ButtonState<ConfirmClearDiskAction>{"Cancel", ButtonRole::cancel, std::nullopt}}};
  return alert;
}

Effect<Action> F::reduce(State& state, const Action& action) const {
  static const auto body = reducer<F>(&F::reduceOwn).ifLet(&State::confirmClearDisk, &confirmClearDisk::action);
  return body.reduce(state, action);
}

Effect<Action> F::reduceOwn(State& state, const Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, task>) {
          state.isVisible = true;
          return startOrStopPolling(state);
        } else if constexpr (std::is_same_v<A, onDisappear>) {
          state.isVisible = false;
          return cancelPolls();
        } else if constexpr (std::is_same_v<A, windowVisibilityChanged>) {
          state.isWindowVisible = a.isVisible;
          return a.isVisible ? startOrStopPolling(state) : cancelPolls();
        } else if constexpr (std::is_same_v<A, memorySizeDragged>) {
          state.draggingMemorySize = a.bytes;
        } else if constexpr (std::is_same_v<A, diskSizeDragged>) {
          state.draggingDiskSize = a.bytes;
        } else if constexpr (std::is_same_v<A, concurrencyDragged>) {
          state.draggingConcurrency = a.count;
        } else if constexpr (std::is_same_v<A, memorySizeCommitted> || std::is_same_v<A, diskSizeCommitted> ||
                             std::is_same_v<A, concurrencyCommitted>) {
          return commit(state);
        } else if constexpr (std::is_same_v<A, clearMemoryButtonTapped>) {
          return Effect<Action>::run([](Send<Action> send, std::stop_token) {
            const auto client = dependency<CacheBudgetClient>();
            client.clearMemoryCaches();
            send(sampleUpdated{takeSample(client)});
          });
        } else if constexpr (std::is_same_v<A, clearDiskButtonTapped>) {
          state.confirmClearDisk = confirmClearDiskAlert();
        } else if constexpr (std::is_same_v<A, confirmClearDisk>) {
          if (a.action.presentedAction()) {
            // A failure is no reason to leave the read-out stale: the usage
            // is measured either way.
            return Effect<Action>::run([](Send<Action> send, std::stop_token) {
              const auto client = dependency<CacheBudgetClient>();
              try {
                client.clearDiskCache();
              } catch (...) {
                reportIssue("Emptying the disk cache failed: " + describeError(std::current_exception()));
              }
              send(diskUsageUpdated{client.getDiskUsage()});
            });
          }
        } else if constexpr (std::is_same_v<A, diskUsageUpdated>) {
          state.diskUsage = a.usage;
        } else if constexpr (std::is_same_v<A, sampleUpdated>) {
          state.sample = a.sample;
        } else if constexpr (std::is_same_v<A, resetToDefaultsButtonTapped>) {
          // Removed, never a sentinel: no value means the computed default.
          state.concurrency.set(std::nullopt);
          state.diskSize.set(std::nullopt);
          state.memorySize.set(std::nullopt);
        }
        return Effect<Action>::none();
      },
      action);
}

PELORA_ACTION_DEFINITION(PerformanceSettingsFeature)
PELORA_STATE_DEFINITION(PerformanceSettingsFeature)

}  // namespace pelora
