// The lens data half of the first-run settings: a toggle "Install Lensfun"
// (on by default), the state of the installation beside it, and the failure
// alert. It installs only when its parent sends `installButtonTapped`, and
// reports `didFinish` once the installation succeeded or the user dismissed
// the alert of a failed one, so a failure never blocks the flow.
//
// Where the computer already has Lensfun's data (the system's package),
// that data is in use from the start: the step says so, and the download
// becomes an update the user may ask for ("Update Lensfun", off by
// default), whose failure leaves the installed data in use.
#pragma once

#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "LensCorrectionsClient/LensfunInstallationResponse.h"
#include "OnboardingFeature/TaskResult.h"

namespace pelora {

struct LensfunSetupFeature {
  enum class Status { missing, installing, success, error };

  // The failure alert offers no action of its own: only its default button,
  // which dismisses it.
  enum class AlertAction {};

  static constexpr const char* alertTitle = "Installing Lensfun Failed";
  static constexpr const char* alertMessage = "You can try again later in Settings";
  // A failed update while the system's data is in use.
  static constexpr const char* updateAlertTitle = "Updating Lensfun Failed";
  static constexpr const char* updateAlertMessage =
      "The Lensfun data installed on this computer stays in use. You can try again later in Settings";

  struct State {
    // Every new state starts `missing`: a run with the toggle on installs.
    Status status = Status::missing;
    bool isInstallEnabled = true;
    Presentation<AlertState<AlertAction>> alert;
    // Whether the computer's own Lensfun data was found in use when the step
    // appeared (then the download is an update).
    bool usesSystemData = false;
    // The data in use was looked for (once, when the step first appears).
    bool hasReadInstallation = false;

    // The toggle is on and nothing was attempted yet.
    bool needsInstall() const { return isInstallEnabled && status == Status::missing; }

    PELORA_STATE(State, status, isInstallEnabled, alert, usesSystemData, hasReadInstallation)
  };

  struct Delegate {
    struct didFinish {
      PELORA_EMPTY_CASE(didFinish, "didFinish")
    };
    std::variant<didFinish> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  struct alert {
    PresentationAction<AlertAction> action;
    PELORA_CASE(alert, "alert", action)
  };
  struct isInstallToggled {
    bool isOn = false;
    PELORA_CASE(isInstallToggled, "isInstallToggled", isOn)
  };
  struct installResponse {
    TaskResult<LensfunInstallationResponse> result;
    PELORA_CASE(installResponse, "installResponse", result)
  };
  struct delegate {
    Delegate message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  struct installButtonTapped {
    PELORA_EMPTY_CASE(installButtonTapped, "installButtonTapped")
  };
  // The step's work while it is shown: the data in use is looked for.
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  struct installationRead {
    LensfunInstallationResponse response;
    PELORA_CASE(installationRead, "installationRead", response)
  };
  struct Action : std::variant<alert, isInstallToggled, installResponse, delegate, installButtonTapped, task,
                               installationRead> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

PELORA_ENUM_TEXTS(LensfunSetupFeature::Status, {missing, "missing"}, {installing, "installing"},
                  {success, "success"}, {error, "error"})

}  // namespace pelora
