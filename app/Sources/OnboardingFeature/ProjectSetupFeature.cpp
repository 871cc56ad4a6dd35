/*
 * Keeps the projects folder's state in step with the settings database and with the folder itself.
 * `task` follows the configuration and sends `observeBinding` whenever the binding's id changes;
 * that starts a status watch, whose values return as `pathBindingStatus`. A choice in the folder
 * panel is only written to the database, and comes back along the same path. `isReady` and
 * `message` combine the last status with any error from the panel or the write.
 */
#include "OnboardingFeature/ProjectSetupFeature.h"

#include <stop_token>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Dependencies/Dependencies.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/IssueReporting.h"
#include "RootedPaths/RootedPaths.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsModel/ProjectTemplates.h"
#include "SettingsModel/SettingsDatabase.h"

namespace pelora {

namespace {

using ProjectSetupAction = ProjectSetupFeature::Action;

// A missing configuration and one without a folder both give no id, so a change from one to the
// other does not restart the watch.
std::optional<PathBinding::ID> bindingId(const std::optional<ProjectConfiguration>& configuration) {
  if (!configuration || !configuration->pathBinding) return std::nullopt;
  return configuration->pathBinding->id;
}

// Records the folder the user chose as the default template's root: the
// first URL, when it is a file URL and a configuration exists. The new
// folder reaches the screen through the configuration's observation.
void recordChoice(const std::vector<URL>& urls, ProjectSetupFeature::State& state) {
  // The early returns leave `fileImporterError` as it was, so an error from an earlier choice
  // still keeps `isReady` false.
  if (urls.empty()) return;
  const auto folder = RootURL::fromRawValue(urls.front().absoluteString());
  if (!folder) return;
  const auto configuration = state.configuration.get();
  if (!configuration) return;
  try {
    dependency<SettingsDatabaseKey>().write(
        [&](Connection& c) { setProjectsFolder(c, configuration->projectTemplate, *folder); });
    // Cleared only after the write has returned; clearing it earlier would lose the old error when
    // the write throws.
    state.fileImporterError.reset();
  } catch (...) {
    // The write was rolled back: the earlier folder stays.
    state.fileImporterError = ProjectSetupFeature::couldNotAccessFolder;
  }
}

Effect<ProjectSetupAction> reduceProjectSetupOwn(ProjectSetupFeature::State& state, const ProjectSetupAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<ProjectSetupAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, ProjectSetupFeature::locationButtonTapped>) {
          state.isDirectoryPickerPresented = true;
        } else if constexpr (std::is_same_v<A, ProjectSetupFeature::fileImporterCancelled>) {
          state.isDirectoryPickerPresented = false;
        } else if constexpr (std::is_same_v<A, ProjectSetupFeature::fileImporterResult>) {
          // The panel closes on success and failure alike, before the result is examined.
          state.isDirectoryPickerPresented = false;
          if (!a.result.isSuccess()) {
            reportIssue("onboarding file importer: " + describeError(a.result.error));
            state.fileImporterError = ProjectSetupFeature::couldNotAccessFolder;
          } else {
            recordChoice(*a.result.value, state);
          }
        } else if constexpr (std::is_same_v<A, ProjectSetupFeature::onAppear>) {
          try {
            dependency<SettingsDatabaseKey>().write([](Connection& c) { createDefaultProjectTemplateIfNeeded(c); });
          } catch (const CancellationError&) {
          } catch (...) {
            reportIssue(describeError(std::current_exception()));
          }
        } else if constexpr (std::is_same_v<A, ProjectSetupFeature::task>) {
          // The effect outlives this call, so it captures its own copy of the fetch rather than a
          // reference into `state`.
          return Effect<ProjectSetupAction>::run([configuration = state.configuration](Send<ProjectSetupAction> send) {
            // The outer optional says whether anything was sent, the inner one whether there is a
            // folder. If the first value has no folder, `last` is still empty and `observeBinding`
            // goes out without an id; a second such value is skipped. A single optional would take
            // that first value for a repeat and never send it.
            std::optional<std::optional<PathBinding::ID>> last;
            auto changes = configuration.changes();
            while (auto value = changes.next()) {
              auto id = bindingId(*value);
              // A configuration can change in other fields while its binding stays. Sending the
              // same id again would set the status back to pending and start a new watch for
              // nothing.
              if (last && *last == id) continue;
              last = id;
              send(ProjectSetupFeature::observeBinding{id});
            }
          });
        } else if constexpr (std::is_same_v<A, ProjectSetupFeature::observeBinding>) {
          // The earlier folder's status says nothing of this one: it is
          // unknown until this binding's first status arrives, so a step
          // that ends meanwhile waits for it instead of reading the old one.
          state.pathBindingStatus = PathBindingStatus::Pending{};
          // The watch runs under `CancelId::observeBinding`, the id by which the onboarding flow
          // ends it when the settings step is done.
          return Effect<ProjectSetupAction>::run([id = a.id](Send<ProjectSetupAction> send, std::stop_token token) {
                   auto stream = dependency<PathBindingsObserverClient>().statusStream(id);
                   while (auto status = stream.next()) {
                     // Checked after each wait, so a status that arrives once the watch is stopped
                     // is not taken for the status of a newer folder.
                     if (token.stop_requested()) return;
                     send(ProjectSetupFeature::pathBindingStatus{std::move(*status)});
                   }
                 })
              .cancellable(ProjectSetupFeature::CancelId::observeBinding, true);
        } else if constexpr (std::is_same_v<A, ProjectSetupFeature::pathBindingStatus>) {
          state.pathBindingStatus = a.status;
        }
        return {};
      },
      action);
}

}  // namespace

// Needs the settings database dependency at construction, even for a state that is never shown.
ProjectSetupFeature::State::State() {
  configuration.load(DefaultProjectConfiguration{}, dependency<SettingsDatabaseKey>());
}

// An error outweighs the status: after a failed choice the earlier folder may still be open, yet
// the step is not ready. Pending is not ready either.
bool ProjectSetupFeature::State::isReady() const {
  return !fileImporterError && pathBindingStatus == PathBindingStatus(PathBindingStatus::Open{});
}

std::optional<std::string> ProjectSetupFeature::State::message() const {
  if (fileImporterError) return fileImporterError;
  return pathBindingStatus.projectsFolderMessage();
}

Effect<ProjectSetupAction> ProjectSetupFeature::reduce(State& state, const ProjectSetupAction& action) const {
  // The binding reducer handles `binding` actions, the direct edits of state fields; the step's
  // own reducer has no branch for them and returns no effect.
  static const auto body = combine(bindingReducer<ProjectSetupFeature>(&binding::action),
                                   reducer<ProjectSetupFeature>(&reduceProjectSetupOwn));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(ProjectSetupFeature)
PELORA_STATE_DEFINITION(ProjectSetupFeature)

}  // namespace pelora
