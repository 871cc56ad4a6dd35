// The projects folder half of the first-run settings: it makes sure a
// project template exists, shows the folder of this machine's default
// project configuration, lets the user choose another in a folder panel,
// records the choice, and watches whether the folder is there on this
// machine. The settings step reads `isReady` when the user continues.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "OnboardingFeature/TaskResult.h"
#include "SettingsModel/PathBindingStatus.h"
#include "SettingsModel/ProjectConfiguration.h"
#include "SharedFetch/SharedFetch.h"
#include "URL/URL.h"

namespace pelora {

struct ProjectSetupFeature {
  // The text shown when the panel or the recording of a choice failed.
  static constexpr const char* couldNotAccessFolder = "Could not access folder";

  struct State {
    bool isDirectoryPickerPresented = false;
    // Set by a failed choice, cleared only by a successful one.
    std::optional<std::string> fileImporterError;
    PathBindingStatus pathBindingStatus;
    // This machine's default project configuration, re-read whenever the
    // settings tables change.
    SharedFetch<std::optional<ProjectConfiguration>> configuration{std::optional<ProjectConfiguration>()};

    // Reads the configuration from the `settingsDatabase` dependency.
    State();

    // No error shown and the folder open on this machine.
    bool isReady() const;
    // The message under the heading: the error, else the status's text.
    std::optional<std::string> message() const;

    PELORA_STATE(State, isDirectoryPickerPresented, fileImporterError, pathBindingStatus, configuration)
  };

  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  struct fileImporterResult {
    TaskResult<std::vector<URL>> result;
    PELORA_CASE(fileImporterResult, "fileImporterResult", result)
  };
  struct observeBinding {
    std::optional<PathBinding::ID> id;
    PELORA_CASE(observeBinding, "observeBinding", id)
  };
  struct pathBindingStatus {
    PathBindingStatus status;
    PELORA_CASE(pathBindingStatus, "pathBindingStatus", status)
  };
  struct fileImporterCancelled {
    PELORA_EMPTY_CASE(fileImporterCancelled, "fileImporterCancelled")
  };
  struct locationButtonTapped {
    PELORA_EMPTY_CASE(locationButtonTapped, "locationButtonTapped")
  };
  struct onAppear {
    PELORA_EMPTY_CASE(onAppear, "onAppear")
  };
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct Action : std::variant<binding, fileImporterResult, observeBinding, pathBindingStatus, fileImporterCancelled,
                               locationButtonTapped, onAppear, task> {
    PELORA_ACTION(Action)
  };

  enum class CancelId { observeBinding };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
