// The export preset selector at the foot of a project window's inspector:
// it picks the project's current export preset, asks its parent to export
// the photos of the window's working-set scope with it, reveals the folder
// that preset exports into, and asks to edit or create a preset.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ExportFeature/ExportScope.h"
#include "ExportFeature/ExportSelectorFeatureFwd.h"

namespace pelora {

struct ExportSelectorFeature::State : ExportScopeState {
  State();
  // Observes the project row and the working set on the default database.
  State(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject,
        SharedReader<WorkingSetScope> workingSetScope);
  // Made, copied, moved and destroyed in ExportSelectorFeature.cpp: the
  // project row's and presets' values compile there only, not in the units
  // of the window that hold the selector.
  State(const State&);
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();

  // Recomputed on every read.
  std::int64_t exportCount() const;
  std::optional<ExportPreset> currentPreset() const;
  // The project row's current preset id, stale or not.
  std::optional<UUID> currentExportPresetId() const;

  PELORA_STATE(State, projectId, openedProject, workingSetScope, project, configurations, workingSet)
};

struct ExportSelectorFeature::Delegate {
  struct didRequestExport {
    UUID presetId;
    PELORA_UNLABELLED_CASE(didRequestExport, "didRequestExport", presetId)
  };
  struct didRequestEditPreset {
    std::optional<UUID> presetId;
    PELORA_UNLABELLED_CASE(didRequestEditPreset, "didRequestEditPreset", presetId)
  };
  struct didRequestNewPreset {
    PELORA_EMPTY_CASE(didRequestNewPreset, "didRequestNewPreset")
  };
  std::variant<didRequestExport, didRequestEditPreset, didRequestNewPreset> value;
  PELORA_SINGLE_VALUE(Delegate, value)
};

struct ExportSelectorFeature::delegate {
  Delegate message;
  PELORA_CASE(delegate, "delegate", message)
};

struct ExportSelectorFeature::exportPresetSelected {
  std::optional<UUID> presetId;
  PELORA_UNLABELLED_CASE(exportPresetSelected, "exportPresetSelected", presetId)
};

struct ExportSelectorFeature::exportButtonTapped {
  PELORA_EMPTY_CASE(exportButtonTapped, "exportButtonTapped")
};

struct ExportSelectorFeature::exportSettingsButtonTapped {
  PELORA_EMPTY_CASE(exportSettingsButtonTapped, "exportSettingsButtonTapped")
};

struct ExportSelectorFeature::newPresetButtonTapped {
  PELORA_EMPTY_CASE(newPresetButtonTapped, "newPresetButtonTapped")
};

struct ExportSelectorFeature::revealInFileManagerButtonTapped {
  PELORA_EMPTY_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped")
};

// The view came on screen: loads the presets.
struct ExportSelectorFeature::task {
  PELORA_EMPTY_CASE(task, "task")
};

struct ExportSelectorFeature::Action
    : std::variant<delegate, exportPresetSelected, exportButtonTapped, exportSettingsButtonTapped,
                   newPresetButtonTapped, revealInFileManagerButtonTapped, task> {
  PELORA_ACTION(Action)
};

}  // namespace pelora
