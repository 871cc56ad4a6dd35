// The primary area of a project window: the grid, the single-photo and
// develop editors and the lightbox, with the inspector beside them. It holds
// the window's shared values, keeps the photo the displays show in step with
// the working set, runs the commands on the targeted photos (the selection in
// the grid, the shown photo elsewhere) and asks its parent, through its
// delegate, for everything beyond its own state.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "AppWindowFeature/AppWindow.h"
#include "AuditionModel/Audition.h"
#include "CanvasColor/CanvasColor.h"
#include "CatalogPickerModel/CatalogPickerSource.h"
#include "CatalogPickerModel/CatalogSelection.h"
#include "DisplayControlsFeature/CanvasColorPickerFeature.h"
#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "EditingComponents/EditingComponents.h"
#include "EmptyStateFeature/EmptyStateFeatureFwd.h"
#include "ExportFeature/ExportSelectorFeatureFwd.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "FeatureStore/Indirect.h"
#include "FeatureStore/Presentation.h"
#include "PasteConfigFeature/PasteConfig.h"
#include "PasteConfigFeature/PasteConfigEditorFeature.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeatureFwd.h"
#include "PhotoInfoFeature/SourceImages.h"
#include "ProjectDragAndDrop/DropActions.h"
#include "ProjectFeature/Primary/ManyFeatureFwd.h"
#include "ProjectFeature/Primary/ModeFeaturesFwd.h"
#include "ProjectFeature/PhotoSelection.h"
#include "ProjectFeature/Primary/PrimaryFeatureFwd.h"
#include "ProjectModel/Browsing/NavConfig.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/Browsing/ResolvedPhoto.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "ProjectStorage/ProjectLayout.h"
#include "SettingsModel/BrowsingSettings.h"
#include "SettingsModel/ImportSources.h"
#include "SettingsModel/PreferenceKeys.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"
#include "URL/URL.h"

namespace pelora {

// Compiled once, in ProjectModel's SharedViewSettings.cpp.
PELORA_SHARED_EXTERN(WorkingSetScope)

// The window's view settings held in shared values by many features are
// compiled once, in the modules that own them (ProjectModel, SettingsModel,
// AppWindowFeature).
PELORA_SHARED_EXTERN(NavSession)
PELORA_SHARED_EXTERN(ZoomSettings)
PELORA_SHARED_EXTERN(CanvasColor)
PELORA_SHARED_EXTERN(PhotoGridMode)
PELORA_SHARED_EXTERN(PhotoGridColumns)
PELORA_SHARED_EXTERN(AppWindow)

// The fetched fields' observations are compiled once, in WindowFetches.cpp
// and WindowPhotoFetches.cpp.
extern template class SharedFetch<std::optional<ResolvedPhoto>>;
extern template class SharedFetch<WorkingSet::Value>;
extern template class SharedFetch<std::vector<SourceImage>>;
extern template class SharedFetch<std::int64_t>;
PELORA_SHARED_EXTERN(std::optional<ResolvedPhoto>)
PELORA_SHARED_EXTERN(WorkingSet::Value)
PELORA_SHARED_EXTERN(std::optional<ProjectLocation>)

class ScopesModel;

// The area's name, its effects' identities and timings and its reduce are
// declared in PrimaryFeatureFwd.h; its nested types are defined here.

// The number of the project's photos that are not rejected; 0 when the
// count yields no row. (The toolbar's count of every row is another.)
struct PrimaryFeature::ProjectItemCount {
  using Value = std::int64_t;
  std::int64_t projectId = 0;
  Value fetch(Connection& connection) const;
  bool operator==(const ProjectItemCount&) const = default;
};

// The sheet the area presents over itself.
struct PrimaryFeature::Destination {
  using State = std::variant<PasteConfigEditorFeature::State>;
  struct pasteConfigEditor {
    PasteConfigEditorFeature::Action action;
    PELORA_CASE(pasteConfigEditor, "pasteConfigEditor", action)
  };
  struct Action : std::variant<pasteConfigEditor> {
    PELORA_ACTION(Action)
  };
  Effect<Action> reduce(State& state, const Action& action) const;
};

struct PrimaryFeature::State {
  Presentation<Destination::State> destination;
  std::int64_t projectId = 0;
  // The edit last copied by "Copy Adjustments"; this window's alone.
  std::optional<EditingComponents> copiedEditingComponents;
  // Steps the window's surround colour; its current colour is `canvasColor`.
  CanvasColorPickerFeature::State canvasColorPicker;
  // The empty state and the inspector's export preset selector. They, the
  // modes and the panel are boxed, as their actions are: their subtrees
  // compile only where they are used.
  Indirect<EmptyStateFeature::State> emptyState;
  Indirect<ExportSelectorFeature::State> exports;
  Indirect<ManyFeature::State> manyPhoto;
  Indirect<LightboxEditorsFeature::State> lightboxEditors;
  Indirect<PhotoEditorsFeature::State> photoEditors;
  // The inspector's editor panel; the window's balance and look keys go to it.
  Indirect<PhotoEditorPanelFeature::State> photoEditorPanel;
  // One object shared with the photo editors (and the editor panel);
  // states compare it by identity.
  std::shared_ptr<ScopesModel> scopesModel;
  // The resolved photo of the working set's primary item; none without one.
  SharedFetch<std::optional<ResolvedPhoto>> primaryPhoto{std::optional<ResolvedPhoto>()};
  Shared<AppWindow> appWindow{AppWindow::newWindow()};
  Shared<NavSession> navSession{NavSession()};
  SharedReader<NavConfig> navConfig = SharedReader<NavConfig>::constant(NavConfig());
  Shared<CanvasColor> canvasColor{CanvasColor::middleGray};
  Shared<PhotoGridColumns> gridColumns{PhotoGridColumns()};
  Shared<PhotoGridMode> gridMode{PhotoGridMode::extended};
  Shared<ZoomSettings> zoomSettings{ZoomSettings()};
  Shared<std::optional<TargetedDropAction>> targetedDropAction{std::optional<TargetedDropAction>()};
  // Keyed values, the same in every window.
  Shared<PasteConfig> pasteConfig{PasteConfig::defaultValue()};
  Shared<NumberRowMode> numberRowMode{NumberRowMode::preferRatings};
  Shared<bool> toggleRatingOnRepeat{false};
  // The photo the displays show, and the one they prepare next.
  Shared<std::optional<std::int64_t>> currentItemId{std::optional<std::int64_t>()};
  Shared<std::optional<ResolvedPhoto>> nextItem{std::optional<ResolvedPhoto>()};
  Shared<std::optional<Audition>> audition{std::optional<Audition>()};
  SharedFetch<WorkingSet::Value> workingSet{WorkingSet::Value::empty};
  // The images of the selected photos; empty until loaded.
  SharedFetch<std::vector<SourceImage>> sourceImages{std::vector<SourceImage>()};
  SharedFetch<std::int64_t> projectItemsCount{std::int64_t{0}};
  Shared<bool> isLoadingWorkingSet{true};
  // Selection moves shown before they are stored: the selection the
  // displays show meanwhile (none when nothing was shown ahead), and the
  // moves queued and not yet stored. Left out of the dumps.
  std::optional<MultiSelection<std::int64_t>> selectionAhead;
  int unstoredSelectionMoves = 0;
  // The number of the newest move queued, and what its write stored once
  // it is told: the writes land in the order asked, but their answers may
  // reach the area in another, and the photo followed at the end is the
  // newest move's, whichever answer comes last.
  std::uint64_t lastSelectionMove = 0;
  std::optional<std::optional<std::int64_t>> newestStoredPrimary;
  // Follows `navSession`: `selected` in the grid, `primary` elsewhere.
  SharedReader<WorkingSetScope> workingSetScope = SharedReader<WorkingSetScope>::constant(WorkingSetScope::selected);
  // Kept for the export selector, which reads it.
  SharedReader<std::optional<ProjectLocation>> openedProject =
      SharedReader<std::optional<ProjectLocation>>::constant(std::nullopt);

  // An area that observes nothing and holds boxes of its own; for
  // previews and tests.
  State();
  // The area of a project window. The boxes are held as given, so the
  // root, this state and its children see one value each; the queries
  // start at their empty values and follow the window's database.
  State(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject,
        Shared<AppWindow> appWindow, Shared<NavSession> navSession, SharedReader<NavConfig> navConfig,
        Shared<ZoomSettings> zoomSettings, Shared<CanvasColor> canvasColor, Shared<PhotoGridColumns> gridColumns,
        Shared<PhotoGridMode> gridMode, Shared<std::optional<std::int64_t>> currentItemId,
        Shared<std::optional<ResolvedPhoto>> nextItem,
        Shared<std::optional<TargetedDropAction>> targetedDropAction,
        SharedReader<std::vector<CatalogPickerSource>> sources);
  // Defined where the boxed children are complete.
  State(const State&);
  State(State&&) noexcept;
  State& operator=(const State&);
  State& operator=(State&&) noexcept;
  ~State();

  PELORA_STATE(State, destination, projectId, copiedEditingComponents, canvasColorPicker, emptyState, exports, manyPhoto, lightboxEditors,
                photoEditors, photoEditorPanel, scopesModel,
                primaryPhoto, appWindow, navSession, navConfig, canvasColor, gridColumns, gridMode, zoomSettings,
                targetedDropAction, pasteConfig, numberRowMode, toggleRatingOnRepeat, currentItemId, nextItem,
                audition, workingSet, sourceImages, projectItemsCount, isLoadingWorkingSet, workingSetScope,
                openedProject)
};

// What the area asks of its parent. Sets of photos compare by content,
// lists by order.
struct PrimaryFeature::Delegate {
  struct didDropURLs {
    std::vector<URL> urls;
    URLDropAction action;
    PELORA_CASE(didDropURLs, "didDropURLs", urls, action)
  };
  struct didRequestAddToGroup {
    std::int64_t groupId = 0;
    std::vector<std::int64_t> itemIds;
    PELORA_CASE(didRequestAddToGroup, "didRequestAddToGroup", groupId, itemIds)
  };
  struct didRequestAddToNewGroup {
    std::vector<std::int64_t> itemIds;
    PELORA_UNLABELLED_CASE(didRequestAddToNewGroup, "didRequestAddToNewGroup", itemIds)
  };
  struct didRequestCopyPhotos {
    PELORA_EMPTY_CASE(didRequestCopyPhotos, "didRequestCopyPhotos")
  };
  struct didRequestPastePhotos {
    URLDropAction action;
    PELORA_UNLABELLED_CASE(didRequestPastePhotos, "didRequestPastePhotos", action)
  };
  struct didRequestEditExportPreset {
    std::optional<UUID> presetId;
    PELORA_UNLABELLED_CASE(didRequestEditExportPreset, "didRequestEditExportPreset", presetId)
  };
  struct didRequestExport {
    UUID presetId;
    PELORA_UNLABELLED_CASE(didRequestExport, "didRequestExport", presetId)
  };
  struct didRequestMoveFileToTrash {
    std::set<std::int64_t> itemIds;
    PELORA_UNLABELLED_CASE(didRequestMoveFileToTrash, "didRequestMoveFileToTrash", itemIds)
  };
  struct didRequestNewExportPreset {
    PELORA_EMPTY_CASE(didRequestNewExportPreset, "didRequestNewExportPreset")
  };
  struct didRequestOpenKeyboardSettings {
    PELORA_EMPTY_CASE(didRequestOpenKeyboardSettings, "didRequestOpenKeyboardSettings")
  };
  struct didRequestReImport {
    std::set<std::int64_t> itemIds;
    PELORA_UNLABELLED_CASE(didRequestReImport, "didRequestReImport", itemIds)
  };
  struct didRequestRemoveFromProject {
    std::set<std::int64_t> itemIds;
    PELORA_UNLABELLED_CASE(didRequestRemoveFromProject, "didRequestRemoveFromProject", itemIds)
  };
  // A selection of the catalog picker, imported from the source `from`.
  struct didImportCatalogSelection {
    CatalogSelection selection;
    UUID from;
    PELORA_CASE(didImportCatalogSelection, "didImportCatalogSelection", selection, from)
  };
  struct didRequestEditImportSource {
    std::optional<UUID> sourceId;
    PELORA_UNLABELLED_CASE(didRequestEditImportSource, "didRequestEditImportSource", sourceId)
  };
  struct didRequestImportFiles {
    PELORA_EMPTY_CASE(didRequestImportFiles, "didRequestImportFiles")
  };
  struct didRequestManageImportSources {
    PELORA_EMPTY_CASE(didRequestManageImportSources, "didRequestManageImportSources")
  };
  struct didRequestTransfer {
    PELORA_EMPTY_CASE(didRequestTransfer, "didRequestTransfer")
  };
  std::variant<didDropURLs, didRequestAddToGroup, didRequestAddToNewGroup, didRequestCopyPhotos,
               didRequestPastePhotos, didRequestEditExportPreset, didRequestExport, didRequestMoveFileToTrash,
               didRequestNewExportPreset, didRequestOpenKeyboardSettings, didRequestReImport,
               didRequestRemoveFromProject, didImportCatalogSelection, didRequestEditImportSource,
               didRequestImportFiles, didRequestManageImportSources, didRequestTransfer>
      value;
  PELORA_SINGLE_VALUE(Delegate, value)
};

struct PrimaryFeature::binding {
  BindingAction<State> action;
  PELORA_CASE(binding, "binding", action)
};
struct PrimaryFeature::delegate {
  Delegate message;
  PELORA_CASE(delegate, "delegate", message)
};
// True while the key is held.
struct PrimaryFeature::auditionHoldCommand {
  bool isHeld = false;
  PELORA_UNLABELLED_CASE(auditionHoldCommand, "auditionHoldCommand", isHeld)
};
struct PrimaryFeature::auditionToggleCommand {
  PELORA_EMPTY_CASE(auditionToggleCommand, "auditionToggleCommand")
};
struct PrimaryFeature::applyBalanceFromPreviousPhotoCommand {
  PELORA_EMPTY_CASE(applyBalanceFromPreviousPhotoCommand, "applyBalanceFromPreviousPhotoCommand")
};
struct PrimaryFeature::applySelectedAdjustmentsFromPreviousPhotoCommand {
  PELORA_EMPTY_CASE(applySelectedAdjustmentsFromPreviousPhotoCommand,
                    "applySelectedAdjustmentsFromPreviousPhotoCommand")
};
struct PrimaryFeature::copyAdjustmentsCommand {
  PELORA_EMPTY_CASE(copyAdjustmentsCommand, "copyAdjustmentsCommand")
};
struct PrimaryFeature::pasteBalanceCommand {
  PELORA_EMPTY_CASE(pasteBalanceCommand, "pasteBalanceCommand")
};
struct PrimaryFeature::pasteCommand {
  PELORA_EMPTY_CASE(pasteCommand, "pasteCommand")
};
struct PrimaryFeature::pasteSelectedAdjustmentsCommand {
  PELORA_EMPTY_CASE(pasteSelectedAdjustmentsCommand, "pasteSelectedAdjustmentsCommand")
};
struct PrimaryFeature::resetAllEditsCommand {
  PELORA_EMPTY_CASE(resetAllEditsCommand, "resetAllEditsCommand")
};
struct PrimaryFeature::resetContextualEditsCommand {
  PELORA_EMPTY_CASE(resetContextualEditsCommand, "resetContextualEditsCommand")
};
struct PrimaryFeature::selectAdjustmentsCommand {
  PELORA_EMPTY_CASE(selectAdjustmentsCommand, "selectAdjustmentsCommand")
};
struct PrimaryFeature::cropModeCommand {
  PELORA_EMPTY_CASE(cropModeCommand, "cropModeCommand")
};
struct PrimaryFeature::cropOrientationCommand {
  bool isClockwise = true;
  PELORA_CASE(cropOrientationCommand, "cropOrientationCommand", isClockwise)
};
struct PrimaryFeature::escapeKeyCommand {
  PELORA_EMPTY_CASE(escapeKeyCommand, "escapeKeyCommand")
};
struct PrimaryFeature::returnKeyCommand {
  PELORA_EMPTY_CASE(returnKeyCommand, "returnKeyCommand")
};
struct PrimaryFeature::spacebarCommand {
  PELORA_EMPTY_CASE(spacebarCommand, "spacebarCommand")
};
// No rating clears the stars.
struct PrimaryFeature::setRatingCommand {
  std::optional<Rating> rating;
  PELORA_UNLABELLED_CASE(setRatingCommand, "setRatingCommand", rating)
};
// The file the selected photos are shown from; one undo step.
struct PrimaryFeature::setSourceFile {
  SourceFileSelection selection;
  PELORA_UNLABELLED_CASE(setSourceFile, "setSourceFile", selection)
};
struct PrimaryFeature::toggleGridModeCommand {
  PELORA_EMPTY_CASE(toggleGridModeCommand, "toggleGridModeCommand")
};
struct PrimaryFeature::zoomInCommand {
  PELORA_EMPTY_CASE(zoomInCommand, "zoomInCommand")
};
struct PrimaryFeature::zoomOutCommand {
  PELORA_EMPTY_CASE(zoomOutCommand, "zoomOutCommand")
};
struct PrimaryFeature::zoomToContentNativeCommand {
  PELORA_EMPTY_CASE(zoomToContentNativeCommand, "zoomToContentNativeCommand")
};
struct PrimaryFeature::zoomToFillCommand {
  PELORA_EMPTY_CASE(zoomToFillCommand, "zoomToFillCommand")
};
struct PrimaryFeature::zoomToFitCommand {
  PELORA_EMPTY_CASE(zoomToFitCommand, "zoomToFitCommand")
};
struct PrimaryFeature::canvasColorPicker {
  CanvasColorPickerFeature::Action action;
  PELORA_CASE(canvasColorPicker, "canvasColorPicker", action)
};
struct PrimaryFeature::emptyState {
  Indirect<EmptyStateFeature::Action> action;
  PELORA_BOXED_CASE(emptyState, EmptyStateFeature::Action)
  PELORA_CASE(emptyState, "emptyState", action)
};
struct PrimaryFeature::destination {
  PresentationAction<Destination::Action> action;
  PELORA_CASE(destination, "destination", action)
};
struct PrimaryFeature::exports {
  Indirect<ExportSelectorFeature::Action> action;
  PELORA_BOXED_CASE(exports, ExportSelectorFeature::Action)
  PELORA_CASE(exports, "exports", action)
};
struct PrimaryFeature::lightboxEditors {
  Indirect<LightboxEditorsFeature::Action> action;
  PELORA_BOXED_CASE(lightboxEditors, LightboxEditorsFeature::Action)
  PELORA_CASE(lightboxEditors, "lightboxEditors", action)
};
struct PrimaryFeature::modeChanged {
  ProjectMode mode = ProjectMode::grid;
  PELORA_UNLABELLED_CASE(modeChanged, "modeChanged", mode)
};
struct PrimaryFeature::prefetchNext {
  std::optional<ResolvedPhoto> photo;
  PELORA_UNLABELLED_CASE(prefetchNext, "prefetchNext", photo)
};
struct PrimaryFeature::primarySelectionChanged {
  std::optional<std::int64_t> id;
  PELORA_UNLABELLED_CASE(primarySelectionChanged, "primarySelectionChanged", id)
};
// A selection move shown ahead was stored, with the primary it left, or
// failed (the stored primary is then the observed one).
struct PrimaryFeature::selectionMoveStored {
  std::optional<std::int64_t> primaryId;
  bool failed = false;
  // The move's number (`State::lastSelectionMove` when it was queued).
  std::uint64_t move = 0;
  PELORA_CASE(selectionMoveStored, "selectionMoveStored", primaryId, failed, move)
};
struct PrimaryFeature::primarySelectionChangedDebounce {
  std::int64_t id = 0;
  PELORA_UNLABELLED_CASE(primarySelectionChangedDebounce, "primarySelectionChangedDebounce", id)
};
struct PrimaryFeature::manyPhoto {
  Indirect<ManyFeature::Action> action;
  PELORA_BOXED_CASE(manyPhoto, ManyFeature::Action)
  bool operator==(const manyPhoto&) const = default;
};
struct PrimaryFeature::photoEditors {
  Indirect<PhotoEditorsFeature::Action> action;
  PELORA_BOXED_CASE(photoEditors, PhotoEditorsFeature::Action)
  PELORA_CASE(photoEditors, "photoEditors", action)
};
struct PrimaryFeature::photoEditorPanel {
  Indirect<PhotoEditorPanelFeature::Action> action;
  PELORA_BOXED_CASE(photoEditorPanel, PhotoEditorPanelFeature::Action)
  PELORA_CASE(photoEditorPanel, "photoEditorPanel", action)
};
struct PrimaryFeature::task {
  PELORA_EMPTY_CASE(task, "task")
};
struct PrimaryFeature::Action : std::variant<binding, delegate, auditionHoldCommand, auditionToggleCommand, applyBalanceFromPreviousPhotoCommand,
                 applySelectedAdjustmentsFromPreviousPhotoCommand, copyAdjustmentsCommand, pasteBalanceCommand,
                 pasteCommand, pasteSelectedAdjustmentsCommand, resetAllEditsCommand, resetContextualEditsCommand,
                 selectAdjustmentsCommand, cropModeCommand, cropOrientationCommand, escapeKeyCommand,
                 returnKeyCommand, spacebarCommand, setRatingCommand, setSourceFile, toggleGridModeCommand, zoomInCommand,
                 zoomOutCommand, zoomToContentNativeCommand, zoomToFillCommand, zoomToFitCommand, canvasColorPicker,
                 emptyState, destination, exports, lightboxEditors, modeChanged, prefetchNext, primarySelectionChanged,
                 primarySelectionChangedDebounce, selectionMoveStored, manyPhoto, photoEditors, photoEditorPanel, task> {
  PELORA_ACTION(Action)
};

}  // namespace pelora

template <>
struct std::hash<pelora::PrimaryFeature::ProjectItemCount> {
  std::size_t operator()(const pelora::PrimaryFeature::ProjectItemCount& request) const noexcept {
    return std::hash<std::int64_t>{}(request.projectId);
  }
};
