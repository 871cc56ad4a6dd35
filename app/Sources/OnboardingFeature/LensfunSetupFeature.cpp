#include "OnboardingFeature/LensfunSetupFeature.h"

#include <exception>
#include <stop_token>

#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/IssueReporting.h"
#include "LensCorrectionsClient/LensCorrectionsClient.h"

namespace pelora {

namespace {

using F = LensfunSetupFeature;
using Action = F::Action;

AlertState<F::AlertAction> failureAlert() { return {F::alertTitle, F::alertMessage, {}}; }

Effect<Action> finished() { return Effect<Action>::send(F::delegate{F::Delegate{F::Delegate::didFinish{}}}); }

Effect<Action> reduceOwn(F::State& state, const Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, F::installButtonTapped>) {
          state.status = F::Status::installing;
          return Effect<Action>::run([](Send<Action> send, std::stop_token token) {
            TaskResult<LensfunInstallationResponse> result;
            try {
              result = TaskResult<LensfunInstallationResponse>::success(
                  dependency<LensCorrectionsClient>().updateLensfunInstallation());
            } catch (...) {
              result = TaskResult<LensfunInstallationResponse>::failure(std::current_exception());
            }
            if (token.stop_requested()) return;
            send(F::installResponse{std::move(result)});
          });
        } else if constexpr (std::is_same_v<A, F::installResponse>) {
          // What the response says is not read: a finished installation is a success.
          if (a.result.isSuccess()) {
            state.status = F::Status::success;
            return finished();
          }
          state.alert = failureAlert();
          reportIssue("install lensfun: " + describeError(a.result.error));
          state.status = F::Status::error;
        } else if constexpr (std::is_same_v<A, F::isInstallToggled>) {
          state.isInstallEnabled = a.isOn;
        } else if constexpr (std::is_same_v<A, F::alert>) {
          if (a.action.isDismiss()) return finished();
        }
        return {};
      },
      action);
}

}  // namespace

Effect<Action> F::reduce(State& state, const Action& action) const {
  static const auto body = reducer<F>(&reduceOwn).ifLet(&State::alert, &alert::action);
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(LensfunSetupFeature)
PELORA_STATE_DEFINITION(LensfunSetupFeature)

}  // namespace pelora
