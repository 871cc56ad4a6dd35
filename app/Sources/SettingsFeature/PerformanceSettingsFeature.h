// The performance pane: the budgets of the in-memory image caches, the disk
// proxy cache and the images processed at once, and the live usage that the
// pane samples while it and the settings window are on screen.
//
// The three settings are the user preferences the budgets observer of the
// cache budget client watches; the pane only writes them (at the end of a
// slider drag) or removes them (reset), and the observer applies them. The
// budgets shown come from the same budgeters the observer uses, so what the
// pane shows is what is in force.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "CacheBudgetClient/CacheBudgetsObserver.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Presentation.h"
#include "FeatureStore/Reducer.h"
#include "SharedState/Shared.h"

namespace pelora {

struct PerformanceSettingsFeature {
  // One reading of the caches, the process and the decodes.
  struct Sample {
    MemoryCachesUsage memoryCaches;
    std::int64_t footprint = 0;      // bytes charged to the process now
    std::int64_t peakFootprint = 0;  // the highest footprint since launch
    ProcessingUsage processing;
    PELORA_RECORD(Sample, memoryCaches, footprint, peakFootprint, processing)
  };

  struct ConfirmClearDiskAction {
    struct confirmed {
      PELORA_EMPTY_CASE(confirmed, "confirmed")
    };
    std::variant<confirmed> value;
    PELORA_SINGLE_VALUE(ConfirmClearDiskAction, value)
  };

  enum class CancelID { pollMemory, pollDisk };

  struct State {
    // A slider's value while it is dragged; the stored setting changes only
    // when a drag is committed.
    std::optional<std::int64_t> draggingConcurrency;
    std::optional<std::int64_t> draggingDiskSize;
    std::optional<std::int64_t> draggingMemorySize;
    // Absent until the first measurement.
    std::optional<DiskCacheUsage> diskUsage;
    Sample sample;
    // The pane is on screen (between `task` and `onDisappear`).
    bool isVisible = false;
    // The settings window is on screen.
    bool isWindowVisible = true;
    // Over the machine's physical memory, read once when the state is made.
    MemoryCacheBudgeter memoryBudgeter;
    ConcurrencyBudgeter concurrencyBudgeter;
    Presentation<AlertState<ConfirmClearDiskAction>> confirmClearDisk;
    // The preferences "memoryCacheSizeBytes", "diskCacheSizeBytes" and
    // "imageProcessingConcurrency"; absent means the computed default.
    Shared<std::optional<std::int64_t>> memorySize;
    Shared<std::optional<std::int64_t>> diskSize;
    Shared<std::optional<std::int64_t>> concurrency;
    // The preference "displayColorProfile": the profile the photo views are
    // matched to (DisplayColorChoice).
    Shared<std::string> displayColorProfile;

    // Bound to the three keys of the current reference cache; the budgeters
    // over the cache budget client's physical memory.
    State();

    // The budgets of the value in force: the drag value while there is one,
    // else the stored one. No disk budget until the disk usage, with the
    // capacity of its volume, has been measured.
    MemoryCacheBudget memoryBudget() const;
    std::optional<DiskCacheBudget> diskBudget() const;
    ConcurrencyBudget concurrencyBudget() const;

    PELORA_STATE(State, draggingConcurrency, draggingDiskSize, draggingMemorySize, diskUsage, sample, isVisible,
                 isWindowVisible, memoryBudgeter, concurrencyBudgeter, confirmClearDisk, memorySize, diskSize,
                 concurrency, displayColorProfile)
  };

  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct onDisappear {
    PELORA_EMPTY_CASE(onDisappear, "onDisappear")
  };
  struct windowVisibilityChanged {
    bool isVisible = false;
    PELORA_CASE(windowVisibilityChanged, "windowVisibilityChanged", isVisible)
  };
  struct memorySizeDragged {
    std::int64_t bytes = 0;
    PELORA_CASE(memorySizeDragged, "memorySizeDragged", bytes)
  };
  struct memorySizeCommitted {
    PELORA_EMPTY_CASE(memorySizeCommitted, "memorySizeCommitted")
  };
  struct diskSizeDragged {
    std::int64_t bytes = 0;
    PELORA_CASE(diskSizeDragged, "diskSizeDragged", bytes)
  };
  struct diskSizeCommitted {
    PELORA_EMPTY_CASE(diskSizeCommitted, "diskSizeCommitted")
  };
  struct concurrencyDragged {
    std::int64_t count = 0;
    PELORA_CASE(concurrencyDragged, "concurrencyDragged", count)
  };
  struct concurrencyCommitted {
    PELORA_EMPTY_CASE(concurrencyCommitted, "concurrencyCommitted")
  };
  struct clearMemoryButtonTapped {
    PELORA_EMPTY_CASE(clearMemoryButtonTapped, "clearMemoryButtonTapped")
  };
  struct clearDiskButtonTapped {
    PELORA_EMPTY_CASE(clearDiskButtonTapped, "clearDiskButtonTapped")
  };
  struct confirmClearDisk {
    PresentationAction<ConfirmClearDiskAction> action;
    PELORA_CASE(confirmClearDisk, "confirmClearDisk", action)
  };
  struct diskUsageUpdated {
    DiskCacheUsage usage;
    PELORA_CASE(diskUsageUpdated, "diskUsageUpdated", usage)
  };
  struct sampleUpdated {
    Sample sample;
    PELORA_CASE(sampleUpdated, "sampleUpdated", sample)
  };
  // The display profile chosen: the monitor's, no management, or a file.
  struct displayColorProfileChosen {
    std::string choice;
    PELORA_CASE(displayColorProfileChosen, "displayColorProfileChosen", choice)
  };
  struct resetToDefaultsButtonTapped {
    PELORA_EMPTY_CASE(resetToDefaultsButtonTapped, "resetToDefaultsButtonTapped")
  };
  struct Action : std::variant<task, onDisappear, windowVisibilityChanged, memorySizeDragged, memorySizeCommitted,
                               diskSizeDragged, diskSizeCommitted, concurrencyDragged, concurrencyCommitted,
                               clearMemoryButtonTapped, clearDiskButtonTapped, confirmClearDisk, diskUsageUpdated,
                               sampleUpdated, resetToDefaultsButtonTapped, displayColorProfileChosen> {
    PELORA_ACTION(Action)
  };

  // The alert before the disk cache is emptied; one value for the process.
  static const AlertState<ConfirmClearDiskAction>& confirmClearDiskAlert();

  Effect<Action> reduce(State& state, const Action& action) const;

 private:
  static Effect<Action> reduceOwn(State& state, const Action& action);
};

PELORA_ENUM_TEXTS(PerformanceSettingsFeature::CancelID, {pollMemory, "pollMemory"}, {pollDisk, "pollDisk"})

}  // namespace pelora
