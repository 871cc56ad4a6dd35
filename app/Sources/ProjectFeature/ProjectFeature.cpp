#include "ProjectFeature/ProjectFeature.h"

#include <utility>

namespace pelora {

ProjectFeature::State::State(std::int64_t projectId, Shared<std::optional<ProjectLocation>> openedProject,
                             NavConfig navConfig, Shared<NavSession> navSession, Shared<CanvasColor> canvasColor,
                             Shared<PhotoGridColumns> gridColumns, Shared<PhotoGridMode> gridMode,
                             Shared<ZoomSettings> zoomSettings, Shared<AppWindow> appWindow,
                             Shared<std::optional<TargetedDropAction>> targetedDropAction)
    : projectId(projectId),
      openedProject(std::move(openedProject)),
      navConfig(std::move(navConfig)),
      navSession(std::move(navSession)),
      canvasColor(std::move(canvasColor)),
      gridColumns(std::move(gridColumns)),
      gridMode(std::move(gridMode)),
      zoomSettings(std::move(zoomSettings)),
      appWindow(std::move(appWindow)),
      targetedDropAction(std::move(targetedDropAction)) {}

// The window's children are not built yet: every action is taken and
// changes nothing.
Effect<ProjectFeature::Action> ProjectFeature::reduce(State&, const Action&) const { return {}; }

}  // namespace pelora
