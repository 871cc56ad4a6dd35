// The lightbox and the photo editors, as the primary area builds them: the
// shared values they read and hold and the context menu of the shown photo.
// Their own behaviour (displays, editors) comes with their views; until then
// they take every action and change nothing; their context menu's requests
// go to the primary area.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "AppWindowFeature/AppWindow.h"
#include "Coding/Coding.h"
#include "FeatureStore/Effect.h"
#include "PhotoInfoFeature/PhotoContextMenuFeature.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "SharedState/Shared.h"

namespace pelora {

class ScopesModel;

// The lightbox. Its zoom is its own, apart from the window's, so that
// zooming the lightbox leaves the photo editors as they are.
struct LightboxEditorsFeature {
  struct State {
    std::int64_t projectId = 0;
    PhotoContextMenuFeature::State photoContextMenu;
    // The photo it shows, loaded from `currentItemId`.
    Shared<std::optional<ResolvedPhoto>> currentItem{std::optional<ResolvedPhoto>()};
    SharedReader<std::optional<std::int64_t>> currentItemId =
        SharedReader<std::optional<std::int64_t>>::constant(std::nullopt);
    SharedReader<std::optional<ResolvedPhoto>> nextItem =
        SharedReader<std::optional<ResolvedPhoto>>::constant(std::nullopt);
    SharedReader<AppWindow> appWindow = SharedReader<AppWindow>::constant(AppWindow::newWindow());
    Shared<ZoomSettings> zoomSettings{ZoomSettings()};

    State() = default;
    State(std::int64_t projectId, SharedReader<std::optional<std::int64_t>> currentItemId,
          SharedReader<std::optional<ResolvedPhoto>> nextItem, SharedReader<AppWindow> appWindow)
        : projectId(projectId),
          photoContextMenu(projectId, WorkingSetScope::primary),
          currentItemId(std::move(currentItemId)),
          nextItem(std::move(nextItem)),
          appWindow(std::move(appWindow)) {}

    PELORA_RECORD(State, projectId, photoContextMenu, currentItem, currentItemId, nextItem, appWindow, zoomSettings)
  };

  struct photoContextMenu {
    PhotoContextMenuFeature::Action action;
    PELORA_UNLABELLED_CASE(photoContextMenu, "photoContextMenu", action)
  };
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  using Action = std::variant<photoContextMenu, task>;

  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

// The single-photo, crop and develop editors. They zoom with the window's
// `zoomSettings` and share the primary area's scopes model.
struct PhotoEditorsFeature {
  struct State {
    std::int64_t projectId = 0;
    PhotoContextMenuFeature::State photoContextMenu;
    Shared<std::optional<ResolvedPhoto>> currentItem{std::optional<ResolvedPhoto>()};
    SharedReader<std::optional<std::int64_t>> currentItemId =
        SharedReader<std::optional<std::int64_t>>::constant(std::nullopt);
    SharedReader<std::optional<ResolvedPhoto>> nextItem =
        SharedReader<std::optional<ResolvedPhoto>>::constant(std::nullopt);
    Shared<ZoomSettings> zoomSettings{ZoomSettings()};
    Shared<NavSession> navSession{NavSession()};
    SharedReader<bool> isLoadingWorkingSet = SharedReader<bool>::constant(true);
    std::shared_ptr<ScopesModel> scopesModel;

    State() = default;
    State(std::int64_t projectId, SharedReader<std::optional<std::int64_t>> currentItemId,
          SharedReader<std::optional<ResolvedPhoto>> nextItem, Shared<ZoomSettings> zoomSettings,
          Shared<NavSession> navSession, SharedReader<bool> isLoadingWorkingSet,
          std::shared_ptr<ScopesModel> scopesModel)
        : projectId(projectId),
          photoContextMenu(projectId, WorkingSetScope::primary),
          currentItemId(std::move(currentItemId)),
          nextItem(std::move(nextItem)),
          zoomSettings(std::move(zoomSettings)),
          navSession(std::move(navSession)),
          isLoadingWorkingSet(std::move(isLoadingWorkingSet)),
          scopesModel(std::move(scopesModel)) {}

    PELORA_RECORD(State, projectId, photoContextMenu, currentItem, currentItemId, nextItem, zoomSettings, navSession,
                  isLoadingWorkingSet, scopesModel)
  };

  struct photoContextMenu {
    PhotoContextMenuFeature::Action action;
    PELORA_UNLABELLED_CASE(photoContextMenu, "photoContextMenu", action)
  };
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  using Action = std::variant<photoContextMenu, task>;

  Effect<Action> reduce(State&, const Action&) const { return Effect<Action>::none(); }
};

}  // namespace pelora
