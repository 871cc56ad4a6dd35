// The export preset selector at the foot of a project window's inspector.
// It exports the photos of the window's working-set scope with a preset and
// asks its parent, through its delegate, to export or to edit or create a
// preset; its list of presets and its controls are not built yet.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "ProjectStorage/ProjectLayout.h"
#include "SharedState/Shared.h"

namespace pelora {

struct ExportSelectorFeature {
  struct State {
    std::int64_t projectId = 0;
    SharedReader<std::optional<ProjectLocation>> openedProject =
        SharedReader<std::optional<ProjectLocation>>::constant(std::nullopt);
    SharedReader<WorkingSetScope> workingSetScope = SharedReader<WorkingSetScope>::constant(WorkingSetScope::selected);

    State() = default;
    State(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject,
          SharedReader<WorkingSetScope> workingSetScope)
        : projectId(projectId), openedProject(std::move(openedProject)), workingSetScope(std::move(workingSetScope)) {}

    PELORA_RECORD(State, projectId, openedProject, workingSetScope)
  };

  struct Delegate {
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
  struct delegate {
    Delegate message;
    PELORA_CASE(delegate, "delegate", message)
  };
  using Action = std::variant<delegate>;

  // The delegate is for the parent; the selector keeps nothing of its own yet.
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora
