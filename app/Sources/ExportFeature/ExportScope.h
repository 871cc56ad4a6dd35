// What an export from a project window takes, as the export feature and the
// export preset selector both see it: the project's row and its current
// preset, this machine's presets, the photos of the window's working-set
// scope and the folder an export goes into.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Coding/UUID.h"
#include "ProjectModel/Project.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "ProjectStorage/ProjectLayout.h"
#include "SettingsModel/ExportConfiguration.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"
#include "URL/URL.h"

namespace pelora {

class Connection;

// Compiled once, in ProjectModel's SharedViewSettings.cpp.
PELORA_SHARED_EXTERN(WorkingSetScope)

namespace exportScope {

// The photos an export takes: `selected` the selection in its order,
// `primary` the primary photo alone, `all` none.
WorkingSetIds exportIds(WorkingSetScope scope, const WorkingSet::Value& workingSet);
// The configuration whose preset is the project's current one; none without
// a project row, without a current preset or when it names no listed one.
std::optional<ExportConfiguration> currentConfiguration(const std::optional<Project>& project,
                                                        const std::vector<ExportConfiguration>& configurations);
// The project's default export folder, when it has one.
std::optional<RootURL> defaultExportsRoot(const std::optional<ProjectLocation>& openedProject);
// The binding of the preset's root, else its registered root, else the
// project's default export folder, else none.
std::optional<URL> exportDirectoryURL(const std::optional<ExportConfiguration>& configuration,
                                      const std::optional<ProjectLocation>& openedProject);

// The row of the project with that id, if any.
std::optional<Project> fetchProject(Connection& connection, std::int64_t projectId);
// Makes the preset (or none) the project's current one, in one write of the
// default database; a failed write is reported as a runtime issue (a
// cancelled one is ignored) and changes nothing.
void writeCurrentPreset(std::int64_t projectId, const std::optional<UUID>& presetId);

}  // namespace exportScope

// The observed values an export's scope is read from, held alike by the
// states of the export feature and of the selector, and what each derives
// from them, recomputed on every read.
struct ExportScopeState {
  std::int64_t projectId = 0;
  SharedReader<std::optional<ProjectLocation>> openedProject =
      SharedReader<std::optional<ProjectLocation>>::constant(std::nullopt);
  SharedReader<WorkingSetScope> workingSetScope = SharedReader<WorkingSetScope>::constant(WorkingSetScope::selected);
  // The project's row, observed from creation on.
  SharedFetch<std::optional<Project>> project{std::optional<Project>()};
  // This machine's presets; empty until a `task` loads them.
  SharedFetch<std::vector<ExportConfiguration>> configurations{std::vector<ExportConfiguration>()};
  SharedFetch<WorkingSet::Value> workingSet{WorkingSet::Value::empty};

  ExportScopeState() = default;
  // Observes the project row and the working set on the default database.
  ExportScopeState(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject,
                   SharedReader<WorkingSetScope> workingSetScope);

  std::optional<ExportConfiguration> currentConfiguration() const;
  WorkingSetIds exportIds() const;
  std::optional<URL> exportDirectoryURL() const;
  // A current preset with a folder, and photos to export.
  bool canExportSelected() const;
  bool operator==(const ExportScopeState&) const = default;
};

}  // namespace pelora
