// The editor of one photo. It follows the photo's record in the project
// database and the window's mode, and presents the sub-editor the mode asks
// for: the develop editor in develop mode, the geometry editor in crop mode;
// the grid and single modes add none and take none away. The photo's
// information read-out is always there. The editors of one window share the
// mode, the zoom, the panel widths and the scopes model, and hand the
// develop editor the scopes preferences.
//
// The feature's name and nested types are declared in
// PhotoEditorFeatureFwd.h, for views that only name the editor's store.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <variant>

#include "Coding/Coding.h"
#include "CropEditorFeature/GeometryEditorFeature.h"
#include "DetailEditorFeature/DetailEditorFeature.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Presentation.h"
#include "PhotoEditorFeature/PhotoEditorFeatureFwd.h"
#include "PhotoInfoFeature/PhotoInfoFeature.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ScopesFeature/ScopesFeature.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"

namespace pelora {

// The window's view settings held in shared values by many features are
// compiled once, in the modules that own them (ProjectModel, SettingsModel,
// AppWindowFeature).
PELORA_SHARED_EXTERN(NavSession)
PELORA_SHARED_EXTERN(ZoomSettings)

class ScopesModel;

// The widths of the develop editor's side panels, in points; one in-memory
// value per window, never stored.
struct DetailEditorPreferences {
  double sidebarWidth = 300;
  double inspectorWidth = 300;
  PELORA_RECORD(DetailEditorPreferences, sidebarWidth, inspectorWidth)
};

struct PhotoEditorFeature::State {
  std::int64_t projectId = 0;
  std::int64_t projectItemId = 0;
  PhotoInfoFeature::State info;
  // Made in crop mode once the photo's record is known.
  Presentation<GeometryEditorFeature::State> geometryEditor;
  // Made in develop mode.
  Presentation<DetailEditorFeature::State> detailEditor;
  Shared<NavSession> navSession{NavSession()};
  // Whether the editor was made with the photo's record, which its owner
  // publishes. Made without one, the owner is told the first record however
  // it came (the first fetch may land before the task starts). Not
  // compared: it says how the state began, not what it holds. Declared
  // before `editableItem`, which takes the record over.
  bool madeWithRecord = false;
  // How many times an editor has stored something its record did not hold
  // yet; the record's read once the write has run answers the latest one
  // alone. Not compared: it counts steps, it shows nothing.
  std::uint64_t storesByEditors = 0;
  // The photo as the database resolves it now; none when it does not.
  SharedFetch<std::optional<ResolvedPhoto>> editableItem{std::optional<ResolvedPhoto>()};
  Shared<DetailEditorPreferences> detailEditorPreferences{DetailEditorPreferences()};
  Shared<ZoomSettings> zoomSettings{ZoomSettings()};
  // "scopeSelection" and "scopeIsExpanded", handed to the develop editor;
  // the photo editor panel binds the same preferences.
  Shared<ScopeKind> scopeSelection{ScopeKind::histogram};
  Shared<bool> scopeIsExpandedInDetail{true};
  // Compared by identity.
  std::shared_ptr<ScopesModel> scopesModel;

  State();
  // Observes the photo from `editableItem` on (on the default database) and
  // presents the sub-editor of the current mode.
  State(std::int64_t projectId, std::int64_t projectItemId, std::optional<ResolvedPhoto> editableItem,
        Shared<NavSession> navSession, Shared<DetailEditorPreferences> detailEditorPreferences,
        Shared<ZoomSettings> zoomSettings, std::shared_ptr<ScopesModel> scopesModel);
  // Made, copied, moved and destroyed in PhotoEditorFeature.cpp: the
  // develop and geometry editors' subtrees compile there only, not in
  // every unit of the window that holds an editor.
  State(const State&);
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();

  std::int64_t id() const { return projectItemId; }

  // Presents the develop editor in develop mode and the geometry editor
  // in crop mode, each unless present already. No mode removes an editor:
  // one made earlier keeps its state (and edits not yet committed) while
  // the window shows another mode, and a later photo reaches it through
  // `editableItem`. The develop editor gets the photo's reader, the panel
  // widths (its handles write them here) and the scopes. The geometry
  // editor needs the photo's record: without one it waits for it. Both go
  // when the photo does. Harmless to call again.
  void presentEditorForMode();

  PELORA_STATE(State, projectId, projectItemId, info, geometryEditor, detailEditor, navSession, editableItem,
               detailEditorPreferences, zoomSettings, scopeSelection, scopeIsExpandedInDetail, scopesModel)
};

struct PhotoEditorFeature::info {
  PhotoInfoFeature::Action action;
  PELORA_UNLABELLED_CASE(info, "info", action)
};
struct PhotoEditorFeature::geometryEditor {
  PresentationAction<GeometryEditorFeature::Action> action;
  PELORA_UNLABELLED_CASE(geometryEditor, "geometryEditor", action)
};
struct PhotoEditorFeature::detailEditor {
  PresentationAction<DetailEditorFeature::Action> action;
  PELORA_UNLABELLED_CASE(detailEditor, "detailEditor", action)
};
// The observed record changed; none: the photo is gone (or not read yet),
// and both sub-editors with it.
struct PhotoEditorFeature::editableItemChanged {
  std::optional<ResolvedPhoto> item;
  PELORA_UNLABELLED_CASE(editableItemChanged, "editableItemChanged", item)
};
// The window's mode changed.
struct PhotoEditorFeature::modeChanged {
  ProjectMode mode = ProjectMode::grid;
  PELORA_UNLABELLED_CASE(modeChanged, "modeChanged", mode)
};
// Crop this photo: the window enters crop mode, remembering where from.
struct PhotoEditorFeature::cropButtonTapped {
  PELORA_EMPTY_CASE(cropButtonTapped, "cropButtonTapped")
};
// The view showing the editor appeared: follows the record and the mode,
// and reads the record if the editor was made without one.
struct PhotoEditorFeature::task {
  PELORA_EMPTY_CASE(task, "task")
};
// The write of an editor's change (the `store`th) has run, and the record
// held the change then: the record is read again.
struct PhotoEditorFeature::recordStored {
  std::uint64_t store = 0;
  PELORA_UNLABELLED_CASE(recordStored, "recordStored", store)
};
struct PhotoEditorFeature::Action
    : std::variant<info, geometryEditor, detailEditor, editableItemChanged, modeChanged, cropButtonTapped, task,
                   recordStored> {
  PELORA_ACTION(Action)
};

}  // namespace pelora
