// The lightbox and the photo editors: the two modes that show one photo at a
// time. Both follow the primary area's current photo and the record of the
// photo expected next, keep a child ready for that photo, publish the
// current child's record to their displays and views, and put each photo
// back at the positions it was left at (the scale always follows the zoom
// settings). The lightbox follows only while it is visible and zooms on its
// own; the photo editors have a display in the content pane and one on the
// stage, and share the window's zoom.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "AppWindowFeature/AppWindow.h"
#include "BalanceModel/BalanceConfigs.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "ProjectFeature/Primary/ModeFeaturesFwd.h"
#include "FeatureStore/Presentation.h"
#include "PhotoDisplayFeature/ActivePhotoDisplayFeature.h"
#include "PhotoEditorFeature/PhotoEditorFeature.h"
#include "PhotoInfoFeature/PhotoContextMenuFeature.h"
#include "ProjectFeature/Primary/LightboxItemFeature.h"
#include "ProjectFeature/Primary/SinglePhotoMode.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ProjectModel/LooksList.h"
#include "SharedState/Shared.h"

namespace pelora {

// The window's view settings held in shared values by many features are
// compiled once, in the modules that own them (ProjectModel, SettingsModel,
// AppWindowFeature).
PELORA_SHARED_EXTERN(NavSession)
PELORA_SHARED_EXTERN(ZoomSettings)
PELORA_SHARED_EXTERN(AppWindow)

class ScopesModel;

struct LightboxEditorsFeature::State {
  std::int64_t projectId = 0;
  Presentation<LightboxItemFeature::State> current;
  // Prepared for the photo expected next; never started.
  Presentation<LightboxItemFeature::State> next;
  PhotoContextMenuFeature::State photoContextMenu;
  // The photo the lightbox shows, and the display of it.
  Shared<std::optional<ResolvedPhoto>> currentItem{std::optional<ResolvedPhoto>()};
  SharedReader<std::optional<std::int64_t>> currentItemId =
      SharedReader<std::optional<std::int64_t>>::constant(std::nullopt);
  SharedReader<std::optional<ResolvedPhoto>> nextItem =
      SharedReader<std::optional<ResolvedPhoto>>::constant(std::nullopt);
  SharedReader<AppWindow> appWindow = SharedReader<AppWindow>::constant(AppWindow::newWindow());
  InteractionStateCache interactionStateCache;
  // The lightbox's own zoom, apart from the window's, so that zooming the
  // lightbox leaves the photo editors as they are.
  Shared<ZoomSettings> zoomSettings{ZoomSettings()};
  ActivePhotoDisplayFeature::State lightboxDisplay;

  // A lightbox following nothing; for previews and tests.
  State();
  State(std::int64_t projectId, SharedReader<std::optional<std::int64_t>> currentItemId,
        SharedReader<std::optional<ResolvedPhoto>> nextItem, SharedReader<AppWindow> appWindow);
  // Copied, moved and destroyed in ModeFeatures.cpp: the current and next
  // items' subtrees compile there only.
  State(const State&);
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();

  PELORA_STATE(State, projectId, current, next, photoContextMenu, lightboxDisplay, currentItem, currentItemId,
                nextItem, appWindow, interactionStateCache, zoomSettings)
};

struct LightboxEditorsFeature::photoContextMenu {
  PhotoContextMenuFeature::Action action;
  PELORA_UNLABELLED_CASE(photoContextMenu, "photoContextMenu", action)
};

struct LightboxEditorsFeature::lightboxDisplay {
  ActivePhotoDisplayFeature::Action action;
  PELORA_UNLABELLED_CASE(lightboxDisplay, "lightboxDisplay", action)
};

struct LightboxEditorsFeature::current {
  PresentationAction<LightboxItemFeature::Action> action;
  PELORA_UNLABELLED_CASE(current, "current", action)
};

struct LightboxEditorsFeature::next {
  PresentationAction<LightboxItemFeature::Action> action;
  PELORA_UNLABELLED_CASE(next, "next", action)
};

struct LightboxEditorsFeature::currentItemIdChanged {
  std::optional<std::int64_t> id;
  PELORA_UNLABELLED_CASE(currentItemIdChanged, "currentItemIdChanged", id)
};

struct LightboxEditorsFeature::nextItemChanged {
  std::optional<ResolvedPhoto> item;
  PELORA_UNLABELLED_CASE(nextItemChanged, "nextItemChanged", item)
};

struct LightboxEditorsFeature::task {
  PELORA_EMPTY_CASE(task, "task")
};

struct LightboxEditorsFeature::Action : std::variant<photoContextMenu, lightboxDisplay, current, next, currentItemIdChanged, nextItemChanged, task> {
  PELORA_ACTION(Action)
};

struct PhotoEditorsFeature::State {
  std::int64_t projectId = 0;
  Presentation<PhotoEditorFeature::State> current;
  // Prepared for the photo expected next; never shown, never started.
  Presentation<PhotoEditorFeature::State> next;
  PhotoContextMenuFeature::State photoContextMenu;
  // The current editor's record, read by both displays and the views
  // (declared before the displays, which read it).
  Shared<std::optional<ResolvedPhoto>> currentItem{std::optional<ResolvedPhoto>()};
  // Active in the grid and single modes.
  ActivePhotoDisplayFeature::State contentDisplay;
  // Active in develop mode; the only one that shows the develop editor's
  // edits before they are written.
  ActivePhotoDisplayFeature::State stageDisplay;
  SharedReader<std::optional<std::int64_t>> currentItemId =
      SharedReader<std::optional<std::int64_t>>::constant(std::nullopt);
  SharedReader<std::optional<ResolvedPhoto>> nextItem =
      SharedReader<std::optional<ResolvedPhoto>>::constant(std::nullopt);
  InteractionStateCache interactionStateCache;
  Shared<ZoomSettings> zoomSettings{ZoomSettings()};
  Shared<NavSession> navSession{NavSession()};
  // Shared by every editor made here; kept nowhere.
  Shared<DetailEditorPreferences> detailEditorPreferences{DetailEditorPreferences()};
  SharedReader<bool> isLoadingWorkingSet = SharedReader<bool>::constant(true);
  std::shared_ptr<ScopesModel> scopesModel;
  // Balance steps and looks shown before they are stored: the record the
  // displays show meanwhile, and the writes queued and not yet stored. Left
  // out of the dumps (the record shown is `currentItem`).
  std::optional<ResolvedPhoto> steppedRecord;
  int unstoredWrites = 0;

  // Editors following nothing; for previews and tests.
  State();
  State(std::int64_t projectId, SharedReader<std::optional<std::int64_t>> currentItemId,
        SharedReader<std::optional<ResolvedPhoto>> nextItem, Shared<ZoomSettings> zoomSettings,
        Shared<NavSession> navSession, SharedReader<bool> isLoadingWorkingSet,
        std::shared_ptr<ScopesModel> scopesModel);
  // Copied, moved and destroyed in ModeFeatures.cpp: the photo editors'
  // subtrees compile there only.
  State(const State&);
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();

  // While a control of the develop editor is being dragged, the render
  // request of the edits it holds; none otherwise, and none without a
  // current editor or develop editor.
  std::optional<RenderConfig> currentRenderConfig() const;
  bool hasUncommittedEdits() const;
  // The display whose positions are kept when the photo changes: the
  // content display in the grid and single modes, else the stage display.
  const ActivePhotoDisplayFeature::State& activeDisplay() const;
  // A balance step of the photo on show has just been queued for the
  // writer: the displays show its picture at once, from the record shown
  // (with the steps before it that are not stored yet) and the step, not
  // after the writer and the record's observation. Until every queued step
  // is stored, a record of the photo that does not hold the stepped balance
  // (one of an earlier step) is kept from the displays. Nothing is shown
  // ahead without a photo (the step's targets are not just the photo on
  // show), without a current editor showing `photoId`, or without a balance
  // context and values in the record.
  void showBalanceStepAhead(std::optional<std::int64_t> photoId, BalanceID id, const BalanceConfigs& configs,
                            BalanceDirection direction, BalanceModifier modifier);
  // "Set Look" of `lookId` (none: the base look) has just been queued for
  // the photo on show: shown at once as a balance step is, the record
  // taking the look from `looks` in place of its own formation or look;
  // with `toggle`, a photo that carries the look already takes the base
  // look, as the write decides for a single photo. Counted as a queued
  // write whatever is shown; nothing is shown ahead for a look `looks` does
  // not hold.
  void showLookAhead(std::optional<std::int64_t> photoId, std::optional<std::int64_t> lookId,
                     const LooksList::Value& looks, bool toggle);
  // A write shown ahead (a balance step or a look) was stored, or failed.
  // After the last one the displays follow the stored record again, read
  // once more if the one observed does not hold what was shown yet, so that
  // the picture never steps back to an earlier one on the way.
  void writeShownAheadStored();

  // A new editor sharing this state's session, zoom, widths and scopes.
  PhotoEditorFeature::State makeEditorState(std::int64_t projectItemId,
                                            std::optional<ResolvedPhoto> editableItem) const;

  PELORA_STATE(State, projectId, current, next, photoContextMenu, contentDisplay, stageDisplay, currentItemId,
                nextItem, currentItem, interactionStateCache, zoomSettings, navSession, detailEditorPreferences,
                isLoadingWorkingSet, scopesModel)
};

struct PhotoEditorsFeature::photoContextMenu {
  PhotoContextMenuFeature::Action action;
  PELORA_UNLABELLED_CASE(photoContextMenu, "photoContextMenu", action)
};

struct PhotoEditorsFeature::contentDisplay {
  ActivePhotoDisplayFeature::Action action;
  PELORA_UNLABELLED_CASE(contentDisplay, "contentDisplay", action)
};

struct PhotoEditorsFeature::stageDisplay {
  ActivePhotoDisplayFeature::Action action;
  PELORA_UNLABELLED_CASE(stageDisplay, "stageDisplay", action)
};

struct PhotoEditorsFeature::current {
  PresentationAction<PhotoEditorFeature::Action> action;
  PELORA_UNLABELLED_CASE(current, "current", action)
};

struct PhotoEditorsFeature::next {
  PresentationAction<PhotoEditorFeature::Action> action;
  PELORA_UNLABELLED_CASE(next, "next", action)
};

struct PhotoEditorsFeature::currentItemIdChanged {
  std::optional<std::int64_t> id;
  PELORA_UNLABELLED_CASE(currentItemIdChanged, "currentItemIdChanged", id)
};

struct PhotoEditorsFeature::nextItemChanged {
  std::optional<ResolvedPhoto> item;
  PELORA_UNLABELLED_CASE(nextItemChanged, "nextItemChanged", item)
};

struct PhotoEditorsFeature::task {
  PELORA_EMPTY_CASE(task, "task")
};

struct PhotoEditorsFeature::Action : std::variant<photoContextMenu, contentDisplay, stageDisplay, current, next, currentItemIdChanged,
                            nextItemChanged, task> {
  PELORA_ACTION(Action)
};

}  // namespace pelora
