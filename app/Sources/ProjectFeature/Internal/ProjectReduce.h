// The parts of a project window's reduce, in units of their own so that no
// unit compiles the whole window's handling at once: the root's own actions
// (ProjectOwnReducer.cpp), the routing of the children's delegate messages
// and the effects they start (ProjectDelegates.cpp), composed with the
// children in ProjectReducer.cpp.
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "AppWindowFeature/AppWindowFeatureFwd.h"
#include "Database/Database.h"
#include "ExportFeature/ExportFeatureFwd.h"
#include "FeatureStore/Effect.h"
#include "ImportingFeature/ImportingFeatureFwd.h"
#include "ProjectFeature/Primary/PrimaryFeatureFwd.h"
#include "ProjectFeature/ProjectFeature.h"
#include "ProjectFeature/RemovalFlows.h"
#include "SidebarFeature/SidebarFeatureFwd.h"
#include "ToolbarPanelFeature/ToolbarPanelFeatureFwd.h"
#include "URL/URL.h"

namespace pelora::projectReduce {

using Action = ProjectFeature::Action;
using State = ProjectFeature::State;

// --- Shared helpers (ProjectOwnReducer.cpp)

Database database();
Effect<Action> send(Action action);
Effect<Action> sendDelegate(ProjectFeature::Delegate message);
// Grid, with no mode to come back to from crop, in one locked write.
void showGrid(const Shared<NavSession>& navSession);

// --- The three confirmed requests (ProjectOwnReducer.cpp): each shows the
// alert that asks for confirmation, or nothing for no photos.

void requestMoveToTrash(State& state, const std::set<std::int64_t>& ids);
void requestRemoveFromProject(State& state, const std::set<std::int64_t>& ids, std::int64_t count,
                              const std::optional<RootURL>& folder);
void requestRemoval(State& state, const std::optional<projectFlows::RemovalRequest>& request);
void requestReImport(State& state, const std::set<std::int64_t>& ids);

// The root's own actions: its commands, the alert's answers, undo events,
// keys, outside requests, and the children's delegate messages.
Effect<Action> reduceOwn(State& state, const Action& action);

// --- The children's delegate messages (ProjectDelegates.cpp)

// A child's action: its delegate's message routed, nothing otherwise.
// Together with the helpers below, all that the root's own actions need of
// its children's complete types, so that ProjectOwnReducer.cpp compiles
// without their headers.
Effect<Action> childAction(State& state, const Action& action);
// Asks the import dialog to import dropped or pasted files.
Effect<Action> importDroppedFiles(const std::vector<URL>& urls, const URLDropAction& drop);
// Reads the files of the import items again.
Effect<Action> sendReImport(std::set<std::int64_t> importItemIds);
// The primary area's paste.
Effect<Action> sendPrimaryPaste();

Effect<Action> primaryDelegate(State& state, const PrimaryFeature::Delegate& message);
Effect<Action> sidebarDelegate(State& state, const SidebarFeature::Delegate& message);
Effect<Action> projectsDelegate(const ProjectsSidebarFeature::Delegate& message);
Effect<Action> importingDelegate(State& state, const ImportingFeature::Delegate& message);
Effect<Action> toolbarDelegate(State& state, const ToolbarPanelFeature::Delegate& message);
// A completed export's toast; the export settings its delegate asks for.
Effect<Action> exportAction(const ExportFeature::Action& action);
Effect<Action> externalRequest(const ProjectFeature::External& request);

}  // namespace pelora::projectReduce
