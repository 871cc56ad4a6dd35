/*
 * Turns the lens data step's actions into state changes and effects. `task` looks up the
 * installation in use and can switch the step to update mode, while `installButtonTapped` runs the
 * installation and gets its outcome back as `installResponse`. Success sends `didFinish` at once;
 * failure raises an alert and sends it when that alert is dismissed. The effects capture no state:
 * they answer through `send`, and the reducer does the writing.
 */
#include "OnboardingFeature/LensfunSetupFeature.h"

#include <exception>
#include <stop_token>

#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/IssueReporting.h"
#include "LensCorrectionsClient/LensCorrectionsClient.h"

namespace pelora {

namespace {

using LensfunSetupAction = LensfunSetupFeature::Action;

// The text follows `usesSystemData`, so it must be settled before an installation fails;
// `installationRead` is what sets it.
AlertState<LensfunSetupFeature::AlertAction> failureAlert(const LensfunSetupFeature::State& state) {
  if (state.usesSystemData)
    return {LensfunSetupFeature::updateAlertTitle, LensfunSetupFeature::updateAlertMessage, {}};
  return {LensfunSetupFeature::alertTitle, LensfunSetupFeature::alertMessage, {}};
}

Effect<LensfunSetupAction> lensfunSetupFinished() {
  return Effect<LensfunSetupAction>::send(
      LensfunSetupFeature::delegate{LensfunSetupFeature::Delegate{LensfunSetupFeature::Delegate::didFinish{}}});
}

Effect<LensfunSetupAction> reduceLensfunSetupOwn(LensfunSetupFeature::State& state, const LensfunSetupAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<LensfunSetupAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, LensfunSetupFeature::installButtonTapped>) {
          // Set before the effect starts: the parent's `canContinue` is false while installing, so
          // a second tap on Continue cannot start a second installation.
          state.status = LensfunSetupFeature::Status::installing;
          return Effect<LensfunSetupAction>::run([](Send<LensfunSetupAction> send, std::stop_token token) {
            TaskResult<LensfunInstallationResponse> result;
            // Whatever is thrown becomes a failure value, so an action follows either way. An
            // escaped exception would leave the status at `installing` and Continue blocked.
            try {
              result = TaskResult<LensfunInstallationResponse>::success(
                  dependency<LensCorrectionsClient>().updateLensfunInstallation());
            } catch (...) {
              result = TaskResult<LensfunInstallationResponse>::failure(std::current_exception());
            }
            // The installation itself is not interrupted here; a stop requested meanwhile only
            // drops its result.
            if (token.stop_requested()) return;
            send(LensfunSetupFeature::installResponse{std::move(result)});
          });
        } else if constexpr (std::is_same_v<A, LensfunSetupFeature::installResponse>) {
          // What the response says is not read: a finished installation is a success.
          if (a.result.isSuccess()) {
            state.status = LensfunSetupFeature::Status::success;
            return lensfunSetupFinished();
          }
          state.alert = failureAlert(state);
          reportIssue("install lensfun: " + describeError(a.result.error));
          // `needsInstall` asks for `missing`, so after an error a further Continue moves on
          // instead of installing again.
          state.status = LensfunSetupFeature::Status::error;
        } else if constexpr (std::is_same_v<A, LensfunSetupFeature::task>) {
          // A step that is shown again keeps its first answer, and with it a toggle the user has
          // changed since.
          if (state.hasReadInstallation) return {};
          return Effect<LensfunSetupAction>::run([](Send<LensfunSetupAction> send, std::stop_token token) {
            auto response = dependency<LensCorrectionsClient>().lensfunInstallation();
            if (token.stop_requested()) return;
            send(LensfunSetupFeature::installationRead{std::move(response)});
          });
        } else if constexpr (std::is_same_v<A, LensfunSetupFeature::installationRead>) {
          state.hasReadInstallation = true;
          const auto& response = a.response;
          // Both conditions count: data that is installed but comes from another source leaves the
          // toggle on and the first-install texts in place.
          const bool system = response.status == LensfunInstallationResponse::Status::installed &&
                              response.source == LensfunInstallationResponse::Source::system;
          // Only before anything was attempted: the download is then an
          // update, asked for by the user.
          if (system && state.status == LensfunSetupFeature::Status::missing) {
            state.usesSystemData = true;
            // With the toggle off `needsInstall` is false, so Continue finishes without a download
            // unless the user turns it on again.
            state.isInstallEnabled = false;
          }
        } else if constexpr (std::is_same_v<A, LensfunSetupFeature::isInstallToggled>) {
          state.isInstallEnabled = a.isOn;
        } else if constexpr (std::is_same_v<A, LensfunSetupFeature::alert>) {
          // The failed installation ends the step here, not when the error arrives, so the user
          // sees the alert before the flow moves.
          if (a.action.isDismiss()) return lensfunSetupFinished();
        }
        return {};
      },
      action);
}

}  // namespace

Effect<LensfunSetupAction> LensfunSetupFeature::reduce(State& state, const LensfunSetupAction& action) const {
  // Built on the first call and shared by later ones; what differs between runs lives in `state`.
  static const auto body = reducer<LensfunSetupFeature>(&reduceLensfunSetupOwn).ifLet(&State::alert, &alert::action);
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(LensfunSetupFeature)
PELORA_STATE_DEFINITION(LensfunSetupFeature)

}  // namespace pelora
