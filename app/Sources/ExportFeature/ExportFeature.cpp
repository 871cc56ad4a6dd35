#include "ExportFeature/ExportFeature.h"

#include <utility>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "ExportFeature/ExportItems.h"
#include "FeatureStore/Reducer.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"
#include "SettingsModel/SettingsDatabase.h"

namespace pelora {

namespace exportScope {

WorkingSetIds exportIds(WorkingSetScope scope, const WorkingSet::Value& workingSet) {
  // An export never takes the whole working set.
  if (scope == WorkingSetScope::all) return {};
  return workingSet.ids(scope);
}

std::optional<ExportConfiguration> currentConfiguration(const std::optional<Project>& project,
                                                        const std::vector<ExportConfiguration>& configurations) {
  if (!project || !project->currentExportPresetId) return std::nullopt;
  for (const auto& configuration : configurations)
    if (configuration.exportPreset.id.rawValue == *project->currentExportPresetId) return configuration;
  return std::nullopt;
}

std::optional<RootURL> defaultExportsRoot(const std::optional<ProjectLocation>& openedProject) {
  if (!openedProject) return std::nullopt;
  return openedProject->exportsURL();
}

std::optional<URL> exportDirectoryURL(const std::optional<ExportConfiguration>& configuration,
                                      const std::optional<ProjectLocation>& openedProject) {
  if (!configuration) return std::nullopt;
  return configuration->rootURL(defaultExportsRoot(openedProject));
}

std::optional<Project> fetchProject(Connection& connection, std::int64_t projectId) {
  return Select<Project>::all().where(R"("id" = ?)", projectId).limit(1).fetchOne(connection);
}

void writeCurrentPreset(std::int64_t projectId, const std::optional<UUID>& presetId) {
  try {
    dependency<DefaultDatabaseKey>().write([&](Connection& connection) {
      if (presetId) {
        connection.execute(R"(UPDATE "projects" SET "currentExportPresetId" = ? WHERE "id" = ?)",
                           presetId->lowercaseString(), projectId);
      } else {
        connection.execute(R"(UPDATE "projects" SET "currentExportPresetId" = NULL WHERE "id" = ?)", projectId);
      }
    });
  } catch (const CancellationError&) {
  } catch (...) {
    reportIssue("The current export preset could not be saved: " + describeError(std::current_exception()));
  }
}

}  // namespace exportScope

namespace {

using ExportFeatureAction = ExportFeature::Action;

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
  return Effect<ExportFeatureAction>::run([presetId, directory = std::move(directory), ids = std::move(ids),
                                           name = std::move(name)](Send<ExportFeatureAction> send) {
    const auto configuration = dependency<SettingsDatabaseKey>().read([&](Connection& connection) {
      return ExportConfigurationRequest(ExportPreset::ID(presetId)).fetch(connection);
    });
    const ExportInputs inputs =
        dependency<DefaultDatabaseKey>().read([&](Connection& connection) { return readExportInputs(connection, ids); });
    if (inputs.photos.empty() || !configuration) return;
    send(ExportFeature::addSession{ExportBatchRequest{.baseUrl = directory,
                                                      .settings = exportSettings(configuration->exportPreset),
                                                      .items = makeExportItems(ids, inputs.metadata, inputs.photos),
                                                      .projectName = name,
                                                      .date = dependency<DateGenerator>()()}});
  });
}

Effect<ExportFeatureAction> exportWith(const ExportFeature::State& state, const UUID& presetId, const URL& directory) {
  return runPresetExport(presetId, directory, state.exportIds(), exportProjectName(state));
}

// Loads the presets, then gives a project without a current preset the
// first one. A project whose preset was deleted keeps its stale id.
Effect<ExportFeatureAction> loadExportPresets(const ExportFeature::State& state) {
  return Effect<ExportFeatureAction>::run([projectId = state.projectId, field = state.configurations](
                                              Send<ExportFeatureAction> send, std::stop_token token) {
    // The row as the observed one holds it once loaded.
    const auto project = dependency<DefaultDatabaseKey>().read(
        [&](Connection& connection) { return exportScope::fetchProject(connection, projectId); });
    field.load(ExportConfigurations(), dependency<SettingsDatabaseKey>());
    if (!project || project->currentExportPresetId) return;
    const auto configurations = field.get();
    if (configurations.empty() || token.stop_requested()) return;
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
          if (!project) return {};
          exportScope::writeCurrentPreset(project->id, a.presetId);
          return {};
        } else if constexpr (std::is_same_v<A, ExportFeature::startExports>) {
          if (a.presetIds.empty()) return {};
          const auto directory = state.exportDirectoryURL();
          if (!directory) return {};
          std::vector<Effect<ExportFeatureAction>> effects;
          for (const auto& presetId : a.presetIds) effects.push_back(exportWith(state, presetId, *directory));
          return Effect<ExportFeatureAction>::merge(std::move(effects));
        } else if constexpr (std::is_same_v<A, ExportFeature::exportSelectedComand>) {
          const auto project = state.project.get();
          if (!project || !project->currentExportPresetId) return {};
          const auto directory = state.exportDirectoryURL();
          if (!directory) return {};
          return exportWith(state, *project->currentExportPresetId, *directory);
        } else if constexpr (std::is_same_v<A, ExportFeature::exportSettingsButtonTapped>) {
          return Effect<ExportFeatureAction>::send(
              ExportFeature::delegate{{ExportFeature::Delegate::didRequestOpenExportSettings{}}});
        } else if constexpr (std::is_same_v<A, ExportFeature::task>) {
          return loadExportPresets(state);
        } else {
          return {};
        }
      },
      static_cast<const ExportFeatureAction::variant&>(action));
}

}  // namespace

ExportFeature::State::State(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject,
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

std::vector<ExportPreset> ExportFeature::State::presets() const {
  std::vector<ExportPreset> presets;
  configurations.read([&](const std::vector<ExportConfiguration>& list) {
    presets.reserve(list.size());
    for (const auto& configuration : list) presets.push_back(configuration.exportPreset);
  });
  return presets;
}

std::optional<ExportConfiguration> ExportFeature::State::currentConfiguration() const {
  return exportScope::currentConfiguration(project.get(), configurations.get());
}

WorkingSetIds ExportFeature::State::exportIds() const {
  const WorkingSetScope scope = workingSetScope.get();
  return workingSet.read([&](const WorkingSet::Value& value) { return exportScope::exportIds(scope, value); });
}

std::optional<URL> ExportFeature::State::exportDirectoryURL() const {
  return exportScope::exportDirectoryURL(currentConfiguration(), openedProject.get());
}

bool ExportFeature::State::canExportSelected() const {
  return currentConfiguration() && exportDirectoryURL() && !exportIds().empty();
}

Effect<ExportFeature::Action> ExportFeature::reduce(State& state, const Action& action) const {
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
