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

using F = ProjectSetupFeature;
using Action = F::Action;

std::optional<PathBinding::ID> bindingId(const std::optional<ProjectConfiguration>& configuration) {
  if (!configuration || !configuration->pathBinding) return std::nullopt;
  return configuration->pathBinding->id;
}

// Records the folder the user chose as the default template's root: the
// first URL, when it is a file URL and a configuration exists. The new
// folder reaches the screen through the configuration's observation.
void recordChoice(const std::vector<URL>& urls, F::State& state) {
  if (urls.empty()) return;
  const auto folder = RootURL::fromRawValue(urls.front().absoluteString());
  if (!folder) return;
  const auto configuration = state.configuration.get();
  if (!configuration) return;
  try {
    dependency<SettingsDatabaseKey>().write(
        [&](Connection& c) { setProjectsFolder(c, configuration->projectTemplate, *folder); });
    state.fileImporterError.reset();
  } catch (...) {
    // The write was rolled back: the earlier folder stays.
    state.fileImporterError = F::couldNotAccessFolder;
  }
}

Effect<Action> reduceOwn(F::State& state, const Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, F::locationButtonTapped>) {
          state.isDirectoryPickerPresented = true;
        } else if constexpr (std::is_same_v<A, F::fileImporterCancelled>) {
          state.isDirectoryPickerPresented = false;
        } else if constexpr (std::is_same_v<A, F::fileImporterResult>) {
          state.isDirectoryPickerPresented = false;
          if (!a.result.isSuccess()) {
            reportIssue("onboarding file importer: " + describeError(a.result.error));
            state.fileImporterError = F::couldNotAccessFolder;
          } else {
            recordChoice(*a.result.value, state);
          }
        } else if constexpr (std::is_same_v<A, F::onAppear>) {
          try {
            dependency<SettingsDatabaseKey>().write([](Connection& c) { createDefaultProjectTemplateIfNeeded(c); });
          } catch (const CancellationError&) {
          } catch (...) {
            reportIssue(describeError(std::current_exception()));
          }
        } else if constexpr (std::is_same_v<A, F::task>) {
          return Effect<Action>::run([configuration = state.configuration](Send<Action> send) {
            std::optional<std::optional<PathBinding::ID>> last;
            auto changes = configuration.changes();
            while (auto value = changes.next()) {
              auto id = bindingId(*value);
              if (last && *last == id) continue;
              last = id;
              send(F::observeBinding{id});
            }
          });
        } else if constexpr (std::is_same_v<A, F::observeBinding>) {
          return Effect<Action>::run([id = a.id](Send<Action> send, std::stop_token token) {
                   auto stream = dependency<PathBindingsObserverClient>().statusStream(id);
                   while (auto status = stream.next()) {
                     if (token.stop_requested()) return;
                     send(F::pathBindingStatus{std::move(*status)});
                   }
                 })
              .cancellable(F::CancelId::observeBinding, true);
        } else if constexpr (std::is_same_v<A, F::pathBindingStatus>) {
          state.pathBindingStatus = a.status;
        }
        return {};
      },
      action);
}

}  // namespace

F::State::State() {
  configuration.load(DefaultProjectConfiguration{}, dependency<SettingsDatabaseKey>());
}

bool F::State::isReady() const {
  return !fileImporterError && pathBindingStatus == PathBindingStatus(PathBindingStatus::Open{});
}

std::optional<std::string> F::State::message() const {
  if (fileImporterError) return fileImporterError;
  return pathBindingStatus.projectsFolderMessage();
}

Effect<Action> F::reduce(State& state, const Action& action) const {
  static const auto body = combine(bindingReducer<F>(&binding::action), reducer<F>(&reduceOwn));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(ProjectSetupFeature)
PELORA_STATE_DEFINITION(ProjectSetupFeature)

}  // namespace pelora
