#include "ExportFeature/ExportSelectorFeature.h"

#include <utility>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ExportClient/ExportClient.h"
#include "ExportFeature/ExportFeature.h"
#include "FeatureStore/Reducer.h"
#include "SettingsModel/SettingsDatabase.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {

namespace {

using F = ExportSelectorFeature;
using Action = F::Action;
using State = F::State;

Effect<Action> tell(F::Delegate message) { return Effect<Action>::send(F::delegate{std::move(message)}); }

// The part of an export's destination that an export started now shares
// with every photo: the preset's folder with the template's leading
// directories that the batch alone decides.
std::optional<URL> revealedFolder(const State& state) {
  const auto configuration = state.currentConfiguration();
  if (!configuration) return std::nullopt;
  const auto project = state.project.get();
  ExportBatchContext context{.presetName = configuration->exportPreset.name,
                             .projectName = project ? std::optional<std::string>(project->name) : std::nullopt,
                             .date = dependency<DateGenerator>()()};
  return configuration->exportFolderURL(exportScope::defaultExportsRoot(state.openedProject.get()), context);
}

Effect<Action> reduceOwn(State& state, const Action& action) {
  return std::visit(
      [&](const auto& a) -> Effect<Action> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, F::exportPresetSelected>) {
          exportScope::writeCurrentPreset(state.projectId, a.presetId);
          return {};
        } else if constexpr (std::is_same_v<A, F::exportButtonTapped>) {
          // The button is disabled without presets or photos; only the
          // chosen preset is checked here.
          const auto presetId = state.currentExportPresetId();
          if (!presetId) return {};
          return tell({F::Delegate::didRequestExport{*presetId}});
        } else if constexpr (std::is_same_v<A, F::exportSettingsButtonTapped>) {
          if (const auto presetId = state.currentExportPresetId()) return tell({F::Delegate::didRequestEditPreset{presetId}});
          if (!state.configurations.get().empty()) return tell({F::Delegate::didRequestEditPreset{std::nullopt}});
          return tell({F::Delegate::didRequestNewPreset{}});
        } else if constexpr (std::is_same_v<A, F::newPresetButtonTapped>) {
          return tell({F::Delegate::didRequestNewPreset{}});
        } else if constexpr (std::is_same_v<A, F::revealInFileManagerButtonTapped>) {
          auto folder = revealedFolder(state);
          if (!folder) return {};
          // Created first: the file manager cannot open a folder an export
          // has not made yet. A failure is reported and opens nothing.
          return Effect<Action>::run([folder = std::move(*folder)](Send<Action>) {
            dependency<ExportClient>().createExportDirectory(folder);
            dependency<RevealInFileManagerKey>()(std::vector<URL>{folder});
          });
        } else if constexpr (std::is_same_v<A, F::task>) {
          return Effect<Action>::run([configurations = state.configurations](Send<Action>) {
            configurations.load(ExportConfigurations(), dependency<SettingsDatabaseKey>());
          });
        } else {
          return {};
        }
      },
      static_cast<const Action::variant&>(action));
}

}  // namespace

ExportSelectorFeature::State::State(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject,
                                    SharedReader<WorkingSetScope> workingSetScope)
    : projectId(projectId),
      openedProject(std::move(openedProject)),
      workingSetScope(std::move(workingSetScope)),
      project(std::nullopt,
              FetchRequest<std::optional<Project>>(
                  [projectId](Connection& connection) { return exportScope::fetchProject(connection, projectId); }),
              dependency<DefaultDatabaseKey>()),
      workingSet(WorkingSet::Value::empty, FetchRequest<WorkingSet::Value>(WorkingSet{}),
                 dependency<DefaultDatabaseKey>()) {}

std::int64_t ExportSelectorFeature::State::exportCount() const {
  const WorkingSetScope scope = workingSetScope.get();
  return workingSet.read([&](const WorkingSet::Value& value) {
    return static_cast<std::int64_t>(exportScope::exportIds(scope, value).size());
  });
}

std::optional<ExportConfiguration> ExportSelectorFeature::State::currentConfiguration() const {
  return exportScope::currentConfiguration(project.get(), configurations.get());
}

std::optional<ExportPreset> ExportSelectorFeature::State::currentPreset() const {
  auto configuration = currentConfiguration();
  if (!configuration) return std::nullopt;
  return std::move(configuration->exportPreset);
}

std::optional<URL> ExportSelectorFeature::State::exportDirectoryURL() const {
  return exportScope::exportDirectoryURL(currentConfiguration(), openedProject.get());
}

bool ExportSelectorFeature::State::canExportSelected() const {
  return currentPreset() && exportDirectoryURL() && exportCount() != 0;
}

std::optional<UUID> ExportSelectorFeature::State::currentExportPresetId() const {
  return project.read([](const std::optional<Project>& row) -> std::optional<UUID> {
    if (!row) return std::nullopt;
    return row->currentExportPresetId;
  });
}

Effect<Action> ExportSelectorFeature::reduce(State& state, const Action& action) const {
  return reduceOwn(state, action);
}

F::State::State() = default;
F::State::State(const State&) = default;
F::State::State(State&&) noexcept = default;
F::State& F::State::operator=(const State&) = default;
F::State& F::State::operator=(State&&) noexcept = default;
F::State::~State() = default;

PELORA_ACTION_DEFINITION(ExportSelectorFeature)
PELORA_STATE_DEFINITION(ExportSelectorFeature)
PELORA_BOXED_FEATURE_DEFINITION(ExportSelectorFeature)

}  // namespace pelora
