// The exports of a project window: its running export sessions, started
// with export presets over the photos of the window's working-set scope.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/IdentifiedArray.h"
#include "Coding/UUID.h"
#include "ExportClient/ExportClient.h"
#include "FeatureStore/Effect.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "ProjectStorage/ProjectLayout.h"
#include "SharedState/Shared.h"

namespace pelora {

// One running export batch.
struct ExportSessionFeature {
  struct State {
    UUID id;
    ExportBatchRequest batch;
    // None until the batch reports progress.
    std::optional<double> progress;
    PELORA_RECORD(State, id, batch, progress)
  };

  struct Delegate {
    struct didComplete {
      std::int64_t count = 0;  // photos written
      PELORA_CASE(didComplete, "didComplete", count)
    };
    struct didCancel {
      PELORA_EMPTY_CASE(didCancel, "didCancel")
    };
    std::variant<didComplete, didCancel> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };
  struct cancelButtonTapped {
    PELORA_EMPTY_CASE(cancelButtonTapped, "cancelButtonTapped")
  };
  struct delegate {
    Delegate message;
    PELORA_CASE(delegate, "delegate", message)
  };
  using Action = std::variant<cancelButtonTapped, delegate>;
};

// The sessions of a window, in the order they started.
struct ExportSessionsFeature {
  struct State {
    IdentifiedArray<ExportSessionFeature::State> sessions;
    PELORA_RECORD(State, sessions)
  };
  struct sessions {
    UUID id;
    ExportSessionFeature::Action action;
    PELORA_CASE(sessions, "sessions", id, action)
  };
  using Action = std::variant<sessions>;
};

struct ExportFeature {
  struct State {
    std::int64_t projectId = 0;
    SharedReader<std::optional<ProjectLocation>> openedProject =
        SharedReader<std::optional<ProjectLocation>>::constant(std::nullopt);
    SharedReader<WorkingSetScope> workingSetScope = SharedReader<WorkingSetScope>::constant(WorkingSetScope::selected);
    ExportSessionsFeature::State sessions;

    State() = default;
    // No export sessions yet.
    State(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject,
          SharedReader<WorkingSetScope> workingSetScope)
        : projectId(projectId), openedProject(std::move(openedProject)), workingSetScope(std::move(workingSetScope)) {}

    PELORA_RECORD(State, projectId, openedProject, workingSetScope, sessions)
  };

  struct Delegate {
    struct didRequestOpenExportSettings {
      PELORA_EMPTY_CASE(didRequestOpenExportSettings, "didRequestOpenExportSettings")
    };
    std::variant<didRequestOpenExportSettings> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };
  // Starts one export per preset.
  struct startExports {
    std::vector<UUID> presetIds;
    PELORA_CASE(startExports, "startExports", presetIds)
  };
  struct sessions {
    ExportSessionsFeature::Action action;
    PELORA_CASE(sessions, "sessions", action)
  };
  struct delegate {
    Delegate message;
    PELORA_CASE(delegate, "delegate", message)
  };
  using Action = std::variant<startExports, sessions, delegate>;

  // Exporting is not built yet: every action is taken and changes nothing.
  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora
