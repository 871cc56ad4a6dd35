// The lens data pane: installs the Lensfun lens-calibration data, loads it
// again from disk and reveals its folder. The pane does no work on the data
// and keeps nothing: each time it is shown it asks the lens-corrections
// client what is installed.
#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Reducer.h"
#include "LensCorrectionsClient/LensCorrectionsClient.h"

namespace pelora {

struct LensCorrectionsFeature {
  enum class InstallationStatus { installError, installed, installing, missing, reloadError };

  // What an install or a reload answered: the client's response, or the
  // description of what it threw.
  struct Outcome {
    std::optional<LensfunInstallationResponse> response;
    std::string error;
    static Outcome success(LensfunInstallationResponse response) { return {std::move(response), {}}; }
    static Outcome failure(std::string error) { return {std::nullopt, std::move(error)}; }
    bool operator==(const Outcome&) const = default;
  };

  struct State {
    // Absent until the first answer arrives.
    std::optional<InstallationStatus> status;
    // The client's last successful answer; never cleared.
    std::optional<LensfunInstallationResponse> response;

    // The install button's title, after the last answer: with lens data in
    // use (the system's or a download) a download updates it, "Update
    // Lensfun Data"; without, "Install Lensfun Data".
    std::string installButtonTitle() const;
    PELORA_STATE(State, status, response)
  };

  struct installResponse {
    Outcome outcome;
    bool operator==(const installResponse&) const = default;
  };
  struct reloadResponse {
    Outcome outcome;
    bool operator==(const reloadResponse&) const = default;
  };
  struct lensfunResponse {
    LensfunInstallationResponse response;
    bool operator==(const lensfunResponse&) const = default;
  };
  struct installButtonTapped {
    PELORA_EMPTY_CASE(installButtonTapped, "installButtonTapped")
  };
  struct reloadButtonTapped {
    PELORA_EMPTY_CASE(reloadButtonTapped, "reloadButtonTapped")
  };
  struct revealInFileManagerButtonTapped {
    PELORA_EMPTY_CASE(revealInFileManagerButtonTapped, "revealInFileManagerButtonTapped")
  };
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct Action : std::variant<installResponse, reloadResponse, lensfunResponse, installButtonTapped,
                               reloadButtonTapped, revealInFileManagerButtonTapped, task> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

PELORA_ENUM_TEXTS(LensCorrectionsFeature::InstallationStatus, {installError, "installError"},
                  {installed, "installed"}, {installing, "installing"}, {missing, "missing"},
                  {reloadError, "reloadError"})


}  // namespace pelora
