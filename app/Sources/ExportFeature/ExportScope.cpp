/*
 * Answers what an export would take and where it would go. The free functions work on plain
 * values, and the methods of ExportScopeState feed them the current values of its observed fields,
 * so nothing derived is stored. The chain runs from the project row to its preset's configuration,
 * and from there to the folder; a missing link gives an empty result rather than an error. Reading
 * and writing the project row also live here, apart from the state.
 */
#include "ExportFeature/ExportScope.h"

#include <utility>

#include "Concurrency/Cancellation.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"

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
  // Compares the raw id, as the project row stores a plain UUID. If the row names B and the list
  // holds A and C, the loop finds nothing and the result is none.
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
  // Checked before the project's default folder is considered: without a current configuration
  // there is no folder, even when the opened project has one.
  if (!configuration) return std::nullopt;
  return configuration->rootURL(defaultExportsRoot(openedProject));
}

// A missing row is a normal result, returned as none; database errors are left to the caller.
std::optional<Project> fetchProject(Connection& connection, std::int64_t projectId) {
  return Select<Project>::all().where(R"("id" = ?)", projectId).limit(1).fetchOne(connection);
}

void writeCurrentPreset(std::int64_t projectId, const std::optional<UUID>& presetId) {
  // Failures of the write end in the handlers below, so a reducer can call this without handling
  // them itself.
  try {
    dependency<DefaultDatabaseKey>().write([&](Connection& connection) {
      if (presetId) {
        // The id is bound as lowercase text, so it is written in one form. A project id that
        // matches no row updates nothing and raises no error.
        connection.execute(R"(UPDATE "projects" SET "currentExportPresetId" = ? WHERE "id" = ?)",
                           presetId->lowercaseString(), projectId);
      } else {
        connection.execute(R"(UPDATE "projects" SET "currentExportPresetId" = NULL WHERE "id" = ?)", projectId);
      }
    });
  } catch (const CancellationError&) {
  } catch (...) {
    // Must be called inside the handler, where the current exception is still available to
    // describe.
    reportIssue("The current export preset could not be saved: " + describeError(std::current_exception()));
  }
}

}  // namespace exportScope

// The request's closure captures the `projectId` parameter by value, not the member, so it stays
// valid when this state is copied, moved or destroyed. `configurations` is not set here and starts
// empty.
ExportScopeState::ExportScopeState(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject,
                                   SharedReader<WorkingSetScope> workingSetScope)
    : projectId(projectId),
      openedProject(std::move(openedProject)),
      workingSetScope(std::move(workingSetScope)),
      project(std::nullopt, FetchRequest<std::optional<Project>>([projectId](Connection& connection) {
                return exportScope::fetchProject(connection, projectId);
              }),
              dependency<DefaultDatabaseKey>()),
      workingSet(WorkingSet::Value::empty, FetchRequest<WorkingSet::Value>(WorkingSet{}),
                 dependency<DefaultDatabaseKey>()) {}

std::optional<ExportConfiguration> ExportScopeState::currentConfiguration() const {
  return exportScope::currentConfiguration(project.get(), configurations.get());
}

WorkingSetIds ExportScopeState::exportIds() const {
  const WorkingSetScope scope = workingSetScope.get();
  // Computes the ids inside the read, so the whole working set need not be copied out to get them.
  return workingSet.read([&](const WorkingSet::Value& value) { return exportScope::exportIds(scope, value); });
}

std::optional<URL> ExportScopeState::exportDirectoryURL() const {
  return exportScope::exportDirectoryURL(currentConfiguration(), openedProject.get());
}

bool ExportScopeState::canExportSelected() const {
  // False until the presets are loaded, as no configuration can match before that. It is also
  // false for the scope `all`, whose ids are always empty, even with a preset and a folder in
  // place.
  return currentConfiguration() && exportDirectoryURL() && !exportIds().empty();
}

}  // namespace pelora
