// The exports of a project window: the project's current export preset
// (remembered in its row), the presets of this machine, and the running
// export sessions, each started with a preset over the photos of the
// window's working-set scope.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/IdentifiedArray.h"
#include "Coding/UUID.h"
#include "ExportClient/ExportClient.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ExportFeature/ExportFeatureFwd.h"
#include "ExportFeature/ExportScope.h"
#include "FeatureStore/Presentation.h"
#include "FeatureStore/Reducer.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "ProjectStorage/ProjectLayout.h"
#include "SettingsModel/ExportConfiguration.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"
#include "URL/URL.h"

namespace pelora {

// One status of a batch's stream, or the error that ended the run. Two
// failures are equal when their descriptions are.
struct ExportResponse {
  std::optional<ExportBatchStatus> status;
  std::exception_ptr error;

  static ExportResponse success(ExportBatchStatus status) { return {status, nullptr}; }
  static ExportResponse failure(std::exception_ptr error) { return {std::nullopt, std::move(error)}; }
  friend bool operator==(const ExportResponse& a, const ExportResponse& b);
};

template <>
struct Dumper<ExportResponse> {
  static void dump(std::string& out, const ExportResponse& response);
};

// One running export batch: started once when its row first appears, its
// statuses folded into one progress value, cancelled by the user, a failure
// shown in an alert; it tells its parent when it completed or ended without.
struct ExportSessionFeature {
  // The failure alert offers no action of its own.
  enum class AlertAction {};
  // The run's cancellation identifier, scoped to its session.
  enum class Cancel { export_ };

  static constexpr const char* alertTitle = "Sorry, the export failed";
  static constexpr const char* alertMessage = "There was a problem while writing the file to disk.";
  // A preset's file name template that names no file: nothing was written.
  static constexpr const char* templateAlertMessage = "The preset\u2019s file name template could not be used.";

  struct State {
    UUID id;
    ExportBatchRequest batch;
    // None while the batch is prepared and after a failure (indeterminate);
    // else the fraction written.
    std::optional<double> progress;
    Presentation<AlertState<AlertAction>> alert;
    // Whether the run was started: a row shown again starts nothing.
    bool isStarted = false;
    PELORA_STATE(State, id, batch, progress, alert, isStarted)
  };

  struct Delegate {
    struct didComplete {
      std::int64_t count = 0;  // the items requested, not the files written
      PELORA_CASE(didComplete, "didComplete", count)
    };
    struct didCancel {
      PELORA_EMPTY_CASE(didCancel, "didCancel")
    };
    std::variant<didComplete, didCancel> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };
  struct alert {
    PresentationAction<AlertAction> action;
    PELORA_CASE(alert, "alert", action)
  };
  struct delegate {
    Delegate message;
    PELORA_CASE(delegate, "delegate", message)
  };
  struct exportResponse {
    ExportResponse result;
    PELORA_CASE(exportResponse, "exportResponse", result)
  };
  struct cancelButtonTapped {
    PELORA_EMPTY_CASE(cancelButtonTapped, "cancelButtonTapped")
  };
  struct start {
    PELORA_EMPTY_CASE(start, "start")
  };
  struct Action : std::variant<alert, delegate, exportResponse, cancelButtonTapped, start> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

// The sessions of a window, in the order they were added; a session leaves
// when it reports its end, and its work ends with it.
struct ExportSessionsFeature {
  struct State {
    IdentifiedArray<ExportSessionFeature::State> sessions;
    // A new session for `batch` at the end, its id from the UUID generator;
    // it starts when its row appears.
    void appendSession(ExportBatchRequest batch);
    PELORA_STATE(State, sessions)
  };
  // An action of the session with that id.
  struct sessions {
    IdentifiedAction<UUID, ExportSessionFeature::Action> element;
    PELORA_CASE(sessions, "sessions", element)
  };
  struct Action : std::variant<sessions> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

struct ExportFeature::State : ExportScopeState {
  ExportSessionsFeature::State sessions;

  State();
  // No export sessions yet; observes the project row and the working set
  // on the default database.
  State(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject,
        SharedReader<WorkingSetScope> workingSetScope);
  // Made, copied, moved and destroyed in ExportFeature.cpp: the sessions'
  // requests and the presets compile there only, not in the window's units.
  State(const State&);
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();

  // Recomputed on every read.
  std::vector<ExportPreset> presets() const;

  PELORA_STATE(State, projectId, sessions, openedProject, workingSetScope, project, configurations, workingSet)
};

struct ExportFeature::Delegate {
  struct didRequestOpenExportSettings {
    PELORA_EMPTY_CASE(didRequestOpenExportSettings, "didRequestOpenExportSettings")
  };
  std::variant<didRequestOpenExportSettings> value;
  PELORA_SINGLE_VALUE(Delegate, value)
};

// Adds a session for a batch the feature's export effect built.
struct ExportFeature::addSession {
  ExportBatchRequest batch;
  PELORA_CASE(addSession, "addSession", batch)
};

// Makes the preset the project's current one.
struct ExportFeature::exportPresetSelected {
  UUID presetId;
  PELORA_UNLABELLED_CASE(exportPresetSelected, "exportPresetSelected", presetId)
};

struct ExportFeature::sessions {
  ExportSessionsFeature::Action action;
  PELORA_CASE(sessions, "sessions", action)
};

// Starts one export per preset, all into the current preset's folder.
struct ExportFeature::startExports {
  std::vector<UUID> presetIds;
  PELORA_CASE(startExports, "startExports", presetIds)
};

struct ExportFeature::delegate {
  Delegate message;
  PELORA_CASE(delegate, "delegate", message)
};

struct ExportFeature::exportSelectedComand {
  PELORA_EMPTY_CASE(exportSelectedComand, "exportSelectedComand")
};

struct ExportFeature::exportSettingsButtonTapped {
  PELORA_EMPTY_CASE(exportSettingsButtonTapped, "exportSettingsButtonTapped")
};

// The window content appeared: loads the presets and gives a project
// without a current preset the first one.
struct ExportFeature::task {
  PELORA_EMPTY_CASE(task, "task")
};

struct ExportFeature::Action : std::variant<addSession, exportPresetSelected, sessions, startExports, delegate,
                                            exportSelectedComand, exportSettingsButtonTapped, task> {
  PELORA_ACTION(Action)
};

}  // namespace pelora
