/*
 * Turns the selector's actions into a preset write, a preset load, a folder reveal or a message to
 * the parent. Requests to export, edit or create a preset run nothing here: the reducer returns an
 * effect that sends a delegate action, which then passes through the same reducer without effect
 * and is left for the parent. The reducer assigns no field of the state itself; it reads the
 * project row and the configurations through their shared readers. Creating a folder and loading
 * the presets happen inside effects, after the reduce call.
 */
#include "ExportFeature/ExportSelectorFeature.h"

#include <utility>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ExportClient/ExportClient.h"
#include "FeatureStore/Reducer.h"
#include "SettingsModel/SettingsDatabase.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {

namespace {

using ExportSelectorAction = ExportSelectorFeature::Action;

// An effect of this reducer can only send the selector's own action type, so the message travels
// wrapped in `delegate`.
Effect<ExportSelectorAction> tellExportSelectorParent(ExportSelectorFeature::Delegate message) {
  return Effect<ExportSelectorAction>::send(ExportSelectorFeature::delegate{std::move(message)});
}

// The part of an export's destination that an export started now shares
// with every photo: the preset's folder with the template's leading
// directories that the batch alone decides.
std::optional<URL> revealedFolder(const ExportSelectorFeature::State& state) {
  const auto configuration = state.currentConfiguration();
  // No current configuration means no folder, and the reveal button then does nothing.
  if (!configuration) return std::nullopt;
  const auto project = state.project.get();
  // A missing project row leaves the name null instead of failing. The date comes from the
  // injected generator, so whoever supplies the dependencies controls which dated folder results.
  ExportBatchContext context{.presetName = configuration->exportPreset.name,
                             .projectName = project ? std::optional<std::string>(project->name) : std::nullopt,
                             .date = dependency<DateGenerator>()()};
  return configuration->exportFolderURL(exportScope::defaultExportsRoot(state.openedProject.get()), context);
}

Effect<ExportSelectorAction> reduceExportSelector(ExportSelectorFeature::State& state,
                                                  const ExportSelectorAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<ExportSelectorAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, ExportSelectorFeature::exportPresetSelected>) {
          // The chosen id, null included, is handed on as it is. No effect follows, because the
          // state reads the current preset from the observed project row.
          exportScope::writeCurrentPreset(state.projectId, a.presetId);
          return {};
        } else if constexpr (std::is_same_v<A, ExportSelectorFeature::exportButtonTapped>) {
          // The button is disabled without presets or photos; only the
          // chosen preset is checked here.
          const auto presetId = state.currentExportPresetId();
          // Null covers both a missing project row and a row without a choice. A stale id passes
          // this check and goes to the parent unchanged.
          if (!presetId) return {};
          return tellExportSelectorParent({ExportSelectorFeature::Delegate::didRequestExport{*presetId}});
        } else if constexpr (std::is_same_v<A, ExportSelectorFeature::exportSettingsButtonTapped>) {
          // The order decides the outcome: a current id P asks to edit P; no id but two
          // configurations asks to edit with a null id; no id and no configurations asks for a new
          // preset.
          if (const auto presetId = state.currentExportPresetId())
            return tellExportSelectorParent({ExportSelectorFeature::Delegate::didRequestEditPreset{presetId}});
          if (!state.configurations.get().empty())
            return tellExportSelectorParent({ExportSelectorFeature::Delegate::didRequestEditPreset{std::nullopt}});
          return tellExportSelectorParent({ExportSelectorFeature::Delegate::didRequestNewPreset{}});
        } else if constexpr (std::is_same_v<A, ExportSelectorFeature::newPresetButtonTapped>) {
          return tellExportSelectorParent({ExportSelectorFeature::Delegate::didRequestNewPreset{}});
        } else if constexpr (std::is_same_v<A, ExportSelectorFeature::revealInFileManagerButtonTapped>) {
          // Resolved while the state is at hand. The effect owns the moved URL and so needs no
          // reference to the state, which is only lent for this call.
          auto folder = revealedFolder(state);
          if (!folder) return {};
          // Created first: the file manager cannot open a folder an export
          // has not made yet. A failure is reported and opens nothing.
          return Effect<ExportSelectorAction>::run([folder = std::move(*folder)](Send<ExportSelectorAction>) {
            dependency<ExportClient>().createExportDirectory(folder);
            dependency<RevealInFileManagerKey>()(std::vector<URL>{folder});
          });
        } else if constexpr (std::is_same_v<A, ExportSelectorFeature::task>) {
          // The reader is captured by copy for the same reason. The settings database is named
          // explicitly because the project row and working set are observed on the default one.
          return Effect<ExportSelectorAction>::run([configurations = state.configurations](Send<ExportSelectorAction>) {
            configurations.load(ExportConfigurations(), dependency<SettingsDatabaseKey>());
          });
        } else {
          // Only `delegate` is left for this branch. An action added to the variant without a
          // branch of its own would also end here silently.
          return {};
        }
      },
      static_cast<const ExportSelectorAction::variant&>(action));
}

}  // namespace

ExportSelectorFeature::State::State(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject,
                                    SharedReader<WorkingSetScope> workingSetScope)
    : ExportScopeState(projectId, std::move(openedProject), std::move(workingSetScope)) {}

std::int64_t ExportSelectorFeature::State::exportCount() const { return static_cast<std::int64_t>(exportIds().size()); }

// May be null while currentExportPresetId still gives an id, so the two are not interchangeable as
// a test for a chosen preset.
std::optional<ExportPreset> ExportSelectorFeature::State::currentPreset() const {
  auto configuration = currentConfiguration();
  if (!configuration) return std::nullopt;
  return std::move(configuration->exportPreset);
}

std::optional<UUID> ExportSelectorFeature::State::currentExportPresetId() const {
  // Picks one field out of the row in place, where get() would hand over the whole optional row.
  return project.read([](const std::optional<Project>& row) -> std::optional<UUID> {
    if (!row) return std::nullopt;
    return row->currentExportPresetId;
  });
}

Effect<ExportSelectorFeature::Action> ExportSelectorFeature::reduce(State& state, const Action& action) const {
  return reduceExportSelector(state, action);
}

ExportSelectorFeature::State::State() = default;
ExportSelectorFeature::State::State(const State&) = default;
ExportSelectorFeature::State::State(State&&) noexcept = default;
ExportSelectorFeature::State& ExportSelectorFeature::State::operator=(const State&) = default;
ExportSelectorFeature::State& ExportSelectorFeature::State::operator=(State&&) noexcept = default;
ExportSelectorFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(ExportSelectorFeature)
PELORA_STATE_DEFINITION(ExportSelectorFeature)
PELORA_BOXED_FEATURE_DEFINITION(ExportSelectorFeature)

}  // namespace pelora
