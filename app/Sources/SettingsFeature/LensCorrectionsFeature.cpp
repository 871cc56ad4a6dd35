/*
 * Turns the pane's taps into calls of the lens-corrections client and their answers into a status.
 * `task` and the two buttons start effects; the effects send response actions, and `take` or the
 * failure branch stores the result. The last good response is kept apart from the status, so the
 * button title and the folder to reveal outlast a failed attempt.
 */
#include "SettingsFeature/LensCorrectionsFeature.h"

#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {

namespace {

using LensCorrectionsAction = LensCorrectionsFeature::Action;

// Stores a good answer and replaces whatever status stood before, `installing` or an error
// included. Any response status other than `missing` counts as installed.
void take(LensCorrectionsFeature::State& state, const LensfunInstallationResponse& response) {
  state.response = response;
  state.status = response.status == LensfunInstallationResponse::Status::missing
                     ? LensCorrectionsFeature::InstallationStatus::missing
                     : LensCorrectionsFeature::InstallationStatus::installed;
}

// Runs `operation` of the client and sends its outcome as `Case`; a thrown
// error becomes a failure (cancellation ends the effect quietly).
template <class Case>
Effect<LensCorrectionsAction> attempt(LensfunInstallationResponse (*operation)(const LensCorrectionsClient&)) {
  // `operation` is a plain function pointer, so callers can pass only lambdas without captures.
  // The client is looked up when the effect runs, not when it is built.
  return Effect<LensCorrectionsAction>::run(
      [operation](Send<LensCorrectionsAction> send, std::stop_token) {
        send(Case{LensCorrectionsFeature::Outcome::success(operation(dependency<LensCorrectionsClient>()))});
      },
      [](std::exception_ptr error, Send<LensCorrectionsAction> send) {
        send(Case{LensCorrectionsFeature::Outcome::failure(describeError(error))});
      });
}

}  // namespace

std::string LensCorrectionsFeature::State::installButtonTitle() const {
  // Depends on the last response, not on `status`: while an update runs or after it failed, the
  // title stays "Update Lensfun Data". Before the first answer it offers an install.
  const bool inUse = response && response->status == LensfunInstallationResponse::Status::installed;
  return inUse ? "Update Lensfun Data" : "Install Lensfun Data";
}

Effect<LensCorrectionsAction> LensCorrectionsFeature::reduce(State& state, const LensCorrectionsAction& action) const {
  return std::visit(
      [&](const auto& a) -> Effect<LensCorrectionsAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, task>) {
          return Effect<LensCorrectionsAction>::run([](Send<LensCorrectionsAction> send, std::stop_token) {
            // Leaves the status as it is until the answer arrives, so showing the pane again does
            // not flash `installing`.
            send(lensfunResponse{dependency<LensCorrectionsClient>().lensfunInstallation()});
          });
        } else if constexpr (std::is_same_v<A, lensfunResponse>) {
          take(state, a.response);
        } else if constexpr (std::is_same_v<A, installButtonTapped>) {
          // Set before the effect starts; the `installResponse` that follows replaces it on
          // success and on failure.
          state.status = InstallationStatus::installing;
          return attempt<installResponse>(
              [](const LensCorrectionsClient& client) { return client.updateLensfunInstallation(); });
        } else if constexpr (std::is_same_v<A, reloadButtonTapped>) {
          state.status = InstallationStatus::installing;
          return attempt<reloadResponse>(
              [](const LensCorrectionsClient& client) { return client.reloadLensfunInstallation(); });
        } else if constexpr (std::is_same_v<A, installResponse> || std::is_same_v<A, reloadResponse>) {
          constexpr bool isInstall = std::is_same_v<A, installResponse>;
          // A present response is what marks success; `error` is read only without one. On failure
          // `state.response` keeps the previous answer.
          if (a.outcome.response) {
            take(state, *a.outcome.response);
          } else {
            // The user sees only the status; the error goes to the log.
            reportIssue(std::string(isInstall ? "lensfun install" : "lensfun reload") + ": " + a.outcome.error);
            state.status = isInstall ? InstallationStatus::installError : InstallationStatus::reloadError;
          }
        } else if constexpr (std::is_same_v<A, revealInFileManagerButtonTapped>) {
          // Before the first answer there is no folder to show.
          if (!state.response) return Effect<LensCorrectionsAction>::none();
          // The URL is copied into the effect, which has no access to the state when it runs.
          return Effect<LensCorrectionsAction>::run(
              [url = state.response->url](Send<LensCorrectionsAction>, std::stop_token) {
                dependency<RevealInFileManagerKey>()(url);
              });
        }
        return Effect<LensCorrectionsAction>::none();
      },
      action);
}

PELORA_ACTION_DEFINITION(LensCorrectionsFeature)
PELORA_STATE_DEFINITION(LensCorrectionsFeature)

}  // namespace pelora
