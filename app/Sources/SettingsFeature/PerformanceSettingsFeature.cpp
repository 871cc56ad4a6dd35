/*
 * Runs the performance pane: it polls usage, turns slider drags into preference writes and empties
 * caches on request. The visibility actions start or cancel two loops, whose readings come back as
 * `sampleUpdated` and `diskUsageUpdated`. A drag lives in the state's dragging fields until
 * `commit` moves it to the shared preference, and the budget getters prefer the drag over the
 * stored value. Emptying the disk cache takes two actions, one that raises the alert and one that
 * confirms it.
 */
#include "SettingsFeature/PerformanceSettingsFeature.h"

#include "DisplayColorChoice/DisplayColorChoice.h"

#include <chrono>
#include <string>

#include "CacheBudgetClient/CacheBudgetClient.h"
#include "CacheBudgetClient/CacheBudgets.h"
#include "Clocks/Clock.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {

using PerformanceSettingsAction = PerformanceSettingsFeature::Action;

// The default is `nullopt`, so a preference that was never written reads as absent and not as a
// budget of 0 bytes.
Shared<std::optional<std::int64_t>> budgetPreference(std::string_view key) {
  return Shared<std::optional<std::int64_t>>(SharedKey::preference(std::string(key)), std::nullopt);
}

std::int64_t physicalMemory() { return dependency<CacheBudgetClient>().physicalMemoryBytes(); }

// The four reads of a sample, in this order.
PerformanceSettingsFeature::Sample takeSample(const CacheBudgetClient& client) {
  // The values are read one after another, not as one snapshot. Taking the peak after the current
  // footprint matters: the other way round, growth from 900 to 950 MB between the two reads could
  // give a footprint of 950 above a peak of 900.
  PerformanceSettingsFeature::Sample sample;
  sample.memoryCaches = client.getMemoryUsage();
  sample.footprint = client.getProcessFootprint();
  sample.peakFootprint = client.getPeakProcessFootprint();
  sample.processing = client.getProcessingUsage();
  return sample;
}

// Works by id alone, so callers need not know whether a poll is running.
Effect<PerformanceSettingsAction> cancelPolls() {
  return Effect<PerformanceSettingsAction>::merge(
      Effect<PerformanceSettingsAction>::cancel(PerformanceSettingsFeature::CancelID::pollMemory),
      Effect<PerformanceSettingsAction>::cancel(PerformanceSettingsFeature::CancelID::pollDisk));
}

// Both polls while the pane and the window are shown, each replacing a
// running one of its kind; otherwise none. The first reading is sent at
// once; a cancelled sleep ends the loop, and what a cancelled effect sends
// is dropped.
Effect<PerformanceSettingsAction> startOrStopPolling(const PerformanceSettingsFeature::State& state) {
  // Both flags must hold. The window flag starts true and the pane flag false, so `task` alone
  // starts the polls, while a window shown with the pane closed ends up here and cancels.
  if (!(state.isVisible && state.isWindowVisible)) return cancelPolls();
  auto memory = Effect<PerformanceSettingsAction>::run([](Send<PerformanceSettingsAction> send, std::stop_token stop) {
    // Client and clock are resolved once per loop, so a running poll keeps the same ones until it
    // is cancelled or replaced.
    const auto client = dependency<CacheBudgetClient>();
    const auto clock = dependency<ContinuousClockKey>();
    while (!stop.stop_requested()) {
      send(PerformanceSettingsFeature::sampleUpdated{takeSample(client)});
      // The wait comes on top of the time the sample takes, so there are at most about 60 samples
      // a minute.
      clock->sleep(std::chrono::seconds(1));
    }
  });
  auto disk = Effect<PerformanceSettingsAction>::run([](Send<PerformanceSettingsAction> send, std::stop_token stop) {
    const auto client = dependency<CacheBudgetClient>();
    const auto clock = dependency<ContinuousClockKey>();
    while (!stop.stop_requested()) {
      send(PerformanceSettingsFeature::diskUsageUpdated{client.getDiskUsage()});
      // The disk is measured far less often, at most about six times a minute.
      clock->sleep(std::chrono::seconds(10));
    }
  });
  return Effect<PerformanceSettingsAction>::merge(
      std::move(memory).cancellable(PerformanceSettingsFeature::CancelID::pollMemory, true),
      std::move(disk).cancellable(PerformanceSettingsFeature::CancelID::pollDisk, true));
}

// One measurement outside the poll. It has no cancel id, so it neither replaces the running disk
// poll nor ends when the pane is hidden.
Effect<PerformanceSettingsAction> refreshDiskUsage() {
  return Effect<PerformanceSettingsAction>::run([](Send<PerformanceSettingsAction> send, std::stop_token) {
    send(PerformanceSettingsFeature::diskUsageUpdated{dependency<CacheBudgetClient>().getDiskUsage()});
  });
}

Effect<PerformanceSettingsAction> commit(PerformanceSettingsFeature::State& state) {
  // Commits whatever drags are pending, whichever slider was released. The values are copied first
  // because the resets below clear them; with the drags gone, the budget getters read the stored
  // settings again. Example: with only a memory drag of 4294967296 bytes pending, `memorySize`
  // becomes 4294967296 and the other two preferences are not touched.
  const auto memory = state.draggingMemorySize;
  const auto disk = state.draggingDiskSize;
  const auto concurrency = state.draggingConcurrency;
  state.draggingMemorySize.reset();
  state.draggingDiskSize.reset();
  state.draggingConcurrency.reset();
  // Without a drag nothing is written, so a bare commit does not turn an absent preference, which
  // means the default, into a fixed number.
  if (memory) state.memorySize.set(*memory);
  if (disk) state.diskSize.set(*disk);
  if (concurrency) state.concurrency.set(*concurrency);
  // Only a new disk size asks for a fresh measurement; otherwise the next one could be up to ten
  // seconds away.
  return disk ? refreshDiskUsage() : Effect<PerformanceSettingsAction>::none();
}

}  // namespace

// `concurrencyBudgeter` reads `memoryBudgeter`, which works because members are initialized in the
// order of their declaration and `memoryBudgeter` is declared first. Swapping the two declarations
// would read it uninitialized.
PerformanceSettingsFeature::State::State()
    : memoryBudgeter{physicalMemory()},
      concurrencyBudgeter{memoryBudgeter.physicalMemoryBytes},
      memorySize(budgetPreference(memoryCacheSizeBytesKey)),
      diskSize(budgetPreference(diskCacheSizeBytesKey)),
      concurrency(budgetPreference(imageProcessingConcurrencyKey)),
      displayColorProfile(SharedKey::preference(kDisplayColorProfilePreferenceKey), kDisplayColorProfileMonitor) {}

MemoryCacheBudget PerformanceSettingsFeature::State::memoryBudget() const {
  // The test is whether a drag exists, not its number, so a drag to 0 still wins over the stored
  // value. With neither a drag nor a stored value the budgeter receives `nullopt`.
  return memoryBudgeter.budget(draggingMemorySize ? draggingMemorySize : memorySize.get());
}

std::optional<DiskCacheBudget> PerformanceSettingsFeature::State::diskBudget() const {
  // Two things can be absent: the measurement itself, and the volume capacity within it.
  if (!diskUsage || !diskUsage->volumeCapacityBytes) return std::nullopt;
  // Built anew on each call, since every measurement may bring another capacity; the memory
  // budgeter is fixed when the state is made.
  return DiskCacheBudgeter{*diskUsage->volumeCapacityBytes}.budget(draggingDiskSize ? draggingDiskSize
                                                                                    : diskSize.get());
}

ConcurrencyBudget PerformanceSettingsFeature::State::concurrencyBudget() const {
  return concurrencyBudgeter.budget(draggingConcurrency ? draggingConcurrency : concurrency.get());
}

const AlertState<PerformanceSettingsFeature::ConfirmClearDiskAction>&
PerformanceSettingsFeature::confirmClearDiskAlert() {
  // Built on first use and then shared. The cancel button carries no action, so choosing it cannot
  // reach the code that empties the cache.
  static const AlertState<ConfirmClearDiskAction> alert{
      "Empty the disk cache?",
      "Pelora will re-create proxy files as needed. This can slow down browsing and editing.",
      {ButtonState<ConfirmClearDiskAction>{"Empty Cache", ButtonRole::destructive,
                                           ConfirmClearDiskAction{ConfirmClearDiskAction::confirmed{}}},
       ButtonState<ConfirmClearDiskAction>{"Cancel", ButtonRole::cancel, std::nullopt}}};
  return alert;
}

Effect<PerformanceSettingsAction> PerformanceSettingsFeature::reduce(State& state,
                                                                     const PerformanceSettingsAction& action) const {
  // Composed once, on the first call. `ifLet` ties the optional alert state to the
  // `confirmClearDisk` actions; the pane's own handling of a confirmation is in `reduceOwn`.
  static const auto body = reducer<PerformanceSettingsFeature>(&PerformanceSettingsFeature::reduceOwn)
                               .ifLet(&State::confirmClearDisk, &confirmClearDisk::action);
  return body.reduce(state, action);
}

Effect<PerformanceSettingsAction> PerformanceSettingsFeature::reduceOwn(State& state,
                                                                        const PerformanceSettingsAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<PerformanceSettingsAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, task>) {
          // Must be set before the call below, which decides by the flags in the state.
          state.isVisible = true;
          return startOrStopPolling(state);
        } else if constexpr (std::is_same_v<A, onDisappear>) {
          state.isVisible = false;
          return cancelPolls();
        } else if constexpr (std::is_same_v<A, windowVisibilityChanged>) {
          state.isWindowVisible = a.isVisible;
          return a.isVisible ? startOrStopPolling(state) : cancelPolls();
        } else if constexpr (std::is_same_v<A, displayColorProfileChosen>) {
          state.displayColorProfile.set(a.choice);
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
          // Clears and then samples in the same effect, so the read-out shows the result without
          // waiting for the next poll.
          return Effect<PerformanceSettingsAction>::run([](Send<PerformanceSettingsAction> send, std::stop_token) {
            const auto client = dependency<CacheBudgetClient>();
            client.clearMemoryCaches();
            send(sampleUpdated{takeSample(client)});
          });
        } else if constexpr (std::is_same_v<A, clearDiskButtonTapped>) {
          // Only raises the alert; nothing is deleted until the confirmation arrives.
          state.confirmClearDisk = confirmClearDiskAlert();
        } else if constexpr (std::is_same_v<A, confirmClearDisk>) {
          // Empty when the alert is merely dismissed. `confirmed` is the only presented action, so
          // its presence is enough; a second case in `ConfirmClearDiskAction` would also empty the
          // cache unless it were told apart here.
          if (a.action.presentedAction()) {
            // A failure is no reason to leave the read-out stale: the usage
            // is measured either way.
            return Effect<PerformanceSettingsAction>::run([](Send<PerformanceSettingsAction> send, std::stop_token) {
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
          // The reset covers the three budgets; `displayColorProfile` keeps its value.
          state.diskSize.set(std::nullopt);
          state.memorySize.set(std::nullopt);
        }
        return Effect<PerformanceSettingsAction>::none();
      },
      action);
}

PELORA_ACTION_DEFINITION(PerformanceSettingsFeature)
PELORA_STATE_DEFINITION(PerformanceSettingsFeature)

}  // namespace pelora
