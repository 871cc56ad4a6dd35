/*
 * Turns export actions into effects, writes to the project row and new sessions. Starting an
 * export takes the photo ids, project name and folder from the state while the action is reduced,
 * then reads both databases in an effect. That effect sends a finished batch back as an action,
 * which appends the session. Preset loading takes the same route: the effect sends a selection,
 * and reducing it writes the row. The presets must be loaded before an export can start, as the
 * folder is found through the current preset's configuration.
 */
#include "ExportFeature/ExportFeature.h"

#include <utility>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ExportFeature/ExportItems.h"
#include "FeatureStore/Reducer.h"
#include "SettingsModel/SettingsDatabase.h"

namespace pelora {

namespace {

using ExportFeatureAction = ExportFeature::Action;

// Without an opened project location the batch carries no project name; the export still runs.
std::optional<std::string> exportProjectName(const ExportFeature::State& state) {
  const auto location = state.openedProject.get();
  if (!location) return std::nullopt;
  return location->displayName();
}

// Reads the preset's configuration and the photos, then adds the batch as a
// session. A preset without a configuration here, or no photo read, ends it
// silently; a failed read ends it with its error (a runtime issue).
Effect<ExportFeatureAction> runPresetExport(UUID presetId, URL directory, WorkingSetIds ids,
                                            std::optional<std::string> name) {
  // The closure owns everything it uses, since it runs after the reducer has returned and must not
  // hold on to the state or the caller's arguments.
  return Effect<ExportFeatureAction>::run([presetId, directory = std::move(directory), ids = std::move(ids),
                                           name = std::move(name)](Send<ExportFeatureAction> send) {
    // Presets live in the settings database and photos in the project database, so these are two
    // separate reads with no common transaction.
    const auto configuration = dependency<SettingsDatabaseKey>().read([&](Connection& connection) {
      return ExportConfigurationRequest(ExportPreset::ID(presetId)).fetch(connection);
    });
    // Photos and metadata are read inside one call on one connection, so that both describe the
    // same moment of the project.
    const ExportInputs inputs = dependency<DefaultDatabaseKey>().read(
        [&](Connection& connection) { return readExportInputs(connection, ids); });
    // The test is on the photos read, not on the items made from them: makeExportItems can still
    // leave out photos, so a batch may hold fewer items than there were photos.
    if (inputs.photos.empty() || !configuration) return;
    send(ExportFeature::addSession{ExportBatchRequest{.baseUrl = directory,
                                                      .settings = exportSettings(configuration->exportPreset),
                                                      .items = makeExportItems(ids, inputs.metadata, inputs.photos),
                                                      .projectName = name,
                                                      .date = dependency<DateGenerator>()()}});
  });
}

// Fixes the ids and the name at the moment the action is reduced: a selection changed afterwards
// does not alter an export already started.
Effect<ExportFeatureAction> exportWith(const ExportFeature::State& state, const UUID& presetId, const URL& directory) {
  return runPresetExport(presetId, directory, state.exportIds(), exportProjectName(state));
}

// Loads the presets, then gives a project without a current preset the
// first one. A project whose preset was deleted keeps its stale id.
Effect<ExportFeatureAction> loadExportPresets(const ExportFeature::State& state) {
  // Copies the id and the field out of the state, which is only lent to the reducer and may not be
  // referred to from the effect.
  return Effect<ExportFeatureAction>::run([projectId = state.projectId, field = state.configurations](
                                              Send<ExportFeatureAction> send, std::stop_token token) {
    // The row as the observed one holds it once loaded.
    const auto project = dependency<DefaultDatabaseKey>().read(
        [&](Connection& connection) { return exportScope::fetchProject(connection, projectId); });
    // Loads before the early return below, because a project that already has a current preset
    // needs the list as well.
    field.load(ExportConfigurations(), dependency<SettingsDatabaseKey>());
    if (!project || project->currentExportPresetId) return;
    const auto configurations = field.get();
    // The load may have taken a while, so a stop requested in the meantime is honoured here,
    // before a preset is picked for the project.
    if (configurations.empty() || token.stop_requested()) return;
    // The pick goes through the same action as a chosen preset, so the row has one write path.
    // With presets A and B and no current id, A is selected.
    send(ExportFeature::exportPresetSelected{configurations.front().exportPreset.id.rawValue});
  });
}

Effect<ExportFeatureAction> reduceExportFeature(ExportFeature::State& state, const ExportFeatureAction& action) {
  return std::visit(
      [&](const auto& a) -> Effect<ExportFeatureAction> {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, ExportFeature::addSession>) {
          state.sessions.appendSession(a.batch);
          return {};
        } else if constexpr (std::is_same_v<A, ExportFeature::exportPresetSelected>) {
          const auto project = state.project.get();
          // Nothing is written while the observed project row is absent.
          if (!project) return {};
          // Only the database row is changed here; the state's own project value is left to its
          // observation of that row.
          exportScope::writeCurrentPreset(project->id, a.presetId);
          return {};
        } else if constexpr (std::is_same_v<A, ExportFeature::startExports>) {
          if (a.presetIds.empty()) return {};
          // The folder comes from the project's current preset, not from the ids in the action.
          // With A current and ids A and B, both batches go into A's folder; without a current
          // preset nothing starts, whatever ids were given.
          const auto directory = state.exportDirectoryURL();
          if (!directory) return {};
          std::vector<Effect<ExportFeatureAction>> effects;
          // One effect per entry, each sending its own addSession, so an id listed twice gives two
          // sessions.
          for (const auto& presetId : a.presetIds) effects.push_back(exportWith(state, presetId, *directory));
          return Effect<ExportFeatureAction>::merge(std::move(effects));
        } else if constexpr (std::is_same_v<A, ExportFeature::exportSelectedComand>) {
          const auto project = state.project.get();
          if (!project || !project->currentExportPresetId) return {};
          // A stale preset id passes the check above but matches no configuration, so it yields no
          // folder and the command ends here.
          const auto directory = state.exportDirectoryURL();
          if (!directory) return {};
          return exportWith(state, *project->currentExportPresetId, *directory);
        } else if constexpr (std::is_same_v<A, ExportFeature::exportSettingsButtonTapped>) {
          return Effect<ExportFeatureAction>::send(
              ExportFeature::delegate{{ExportFeature::Delegate::didRequestOpenExportSettings{}}});
        } else if constexpr (std::is_same_v<A, ExportFeature::task>) {
          return loadExportPresets(state);
        } else {
          // Session actions are handled by the scoped reducer in reduce, and delegate messages are
          // meant for the parent, so neither has work here.
          return {};
        }
      },
      static_cast<const ExportFeatureAction::variant&>(action));
}

}  // namespace

ExportFeature::State::State(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject,
                            SharedReader<WorkingSetScope> workingSetScope)
    : ExportScopeState(projectId, std::move(openedProject), std::move(workingSetScope)) {}

std::vector<ExportPreset> ExportFeature::State::presets() const {
  std::vector<ExportPreset> presets;
  // Reads the list in place and copies out just the presets, not the whole configurations.
  configurations.read([&](const std::vector<ExportConfiguration>& list) {
    presets.reserve(list.size());
    for (const auto& configuration : list) presets.push_back(configuration.exportPreset);
  });
  return presets;
}

Effect<ExportFeature::Action> ExportFeature::reduce(State& state, const Action& action) const {
  // Built on the first call and reused afterwards, so the composed reducer must hold no state of
  // any one window; all of that comes in through the arguments.
  static const auto body = combine(scope<ExportFeature>(&State::sessions, &sessions::action, ExportSessionsFeature{}),
                                   reducer<ExportFeature>(&reduceExportFeature));
  return body.reduce(state, action);
}

ExportFeature::State::State() = default;
ExportFeature::State::State(const State&) = default;
ExportFeature::State::State(State&&) noexcept = default;
ExportFeature::State& ExportFeature::State::operator=(const State&) = default;
ExportFeature::State& ExportFeature::State::operator=(State&&) noexcept = default;
ExportFeature::State::~State() = default;

PELORA_ACTION_DEFINITION(ExportFeature)
PELORA_STATE_DEFINITION(ExportFeature)
PELORA_BOXED_FEATURE_DEFINITION(ExportFeature)

}  // namespace pelora
