/*
 * Builds the primary area's state for a project window and answers small questions about it. The
 * long constructor stores the shared boxes and starts the database-backed values, then hands those
 * same boxes, or readers of them, to the child features, so parent and children see one value
 * each. The source-image helpers read one of those fetched values, and the destination reducer
 * runs the sheet's feature. The state's special members and the boxed cases are defined here
 * because the child features' full headers are included here.
 */
#include "ProjectFeature/Primary/PrimaryFeature.h"

#include <algorithm>
#include <utility>

#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "DatabaseTables/SQLFragment.h"
#include "EmptyStateFeature/EmptyStateFeature.h"
#include "ExportFeature/ExportSelectorFeature.h"
#include "FeatureStore/Reducer.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"
#include "ProjectFeature/Primary/ManyFeature.h"
#include "ProjectFeature/Primary/ModeFeatures.h"
#include "ProjectModel/Browsing/PrimaryPhoto.h"
#include "ProjectModel/ProjectItem.h"
#include "ScopesFeature/ScopesModel.h"

namespace pelora {

// Unrated photos are counted too: `IS NOT` treats NULL as an ordinary value, where `<>` would
// yield NULL and drop those rows. With ratings NULL, 3 and rejected, the result is 2.
PrimaryFeature::ProjectItemCount::Value PrimaryFeature::ProjectItemCount::fetch(Connection& connection) const {
  return connection
      .fetchOne<std::int64_t>(
          "SELECT count(*) FROM \"projectItems\" WHERE \"projectId\" = ? AND \"rating\" IS NOT ?", projectId,
          rawValue(XMPRating::rejected))
      .value_or(0);
}

// Members are initialised in the order the header declares them, which puts the child states
// before the boxes they need; so the children start at their defaults and are assigned in the
// body. Most parameters have been moved from by then, hence `this->` wherever a parameter hides
// the member of the same name. `workingSetScope` likewise maps the member `navSession`, which is
// declared before it.
PrimaryFeature::State::State(std::int64_t projectId, SharedReader<std::optional<ProjectLocation>> openedProject,
                             Shared<AppWindow> appWindow, Shared<NavSession> navSession,
                             SharedReader<NavConfig> navConfig, Shared<ZoomSettings> zoomSettings,
                             Shared<CanvasColor> canvasColor, Shared<PhotoGridColumns> gridColumns,
                             Shared<PhotoGridMode> gridMode, Shared<std::optional<std::int64_t>> currentItemId,
                             Shared<std::optional<ResolvedPhoto>> nextItem,
                             Shared<std::optional<TargetedDropAction>> targetedDropAction,
                             SharedReader<std::vector<CatalogPickerSource>> sources)
    : projectId(projectId),
      primaryPhoto(std::nullopt, FetchRequest<std::optional<ResolvedPhoto>>(fetchPrimaryPhoto),
                   dependency<DefaultDatabaseKey>()),
      appWindow(std::move(appWindow)),
      navSession(std::move(navSession)),
      navConfig(std::move(navConfig)),
      canvasColor(std::move(canvasColor)),
      gridColumns(std::move(gridColumns)),
      gridMode(std::move(gridMode)),
      zoomSettings(std::move(zoomSettings)),
      targetedDropAction(std::move(targetedDropAction)),
      pasteConfig(sharedPasteConfig()),
      numberRowMode(SharedReaderKey::numberRowMode()),
      toggleRatingOnRepeat(SharedReaderKey::toggleRatingOnRepeat()),
      currentItemId(std::move(currentItemId)),
      nextItem(std::move(nextItem)),
      audition(sharedAudition()),
      workingSet(WorkingSet::Value::empty, FetchRequest<WorkingSet::Value>(WorkingSet{}),
                 dependency<DefaultDatabaseKey>()),
      sourceImages(std::vector<SourceImage>(),
                   FetchRequest<std::vector<SourceImage>>(SourceImagesRequest::scope(WorkingSetScope::selected)),
                   dependency<DefaultDatabaseKey>()),
      projectItemsCount(std::int64_t{0}, FetchRequest<std::int64_t>(ProjectItemCount{projectId}),
                        dependency<DefaultDatabaseKey>()),
      isLoadingWorkingSet(true),
      workingSetScope(this->navSession.map([](const NavSession& session) { return session.workingSetScope(); })),
      openedProject(std::move(openedProject)) {
  // Must come before the photo editors and the panel are built: both copy this pointer, and would
  // otherwise hold null.
  scopesModel = ScopesModel::make();
  canvasColorPicker = CanvasColorPickerFeature::State(this->canvasColor, Shared<CanvasColor>(CanvasColor::middleGray));
  // `sources` is moved straight into the child, as this state keeps no copy. The count's reader is
  // the one the grid gets below.
  emptyState = EmptyStateFeature::State(projectItemsCount.reader(), std::move(sources));
  exports = ExportSelectorFeature::State(projectId, this->openedProject, workingSetScope);
  // The grid receives the loading flag itself, while the photo editors below get only a reader of
  // it.
  manyPhoto = ManyFeature::State(projectId, this->navConfig, this->canvasColor, this->gridColumns, this->gridMode,
                                 projectItemsCount.reader(), this->navSession, isLoadingWorkingSet);
  lightboxEditors = LightboxEditorsFeature::State(projectId, this->currentItemId.reader(), this->nextItem.reader(),
                                                  this->appWindow.reader());
  photoEditors = PhotoEditorsFeature::State(projectId, this->currentItemId.reader(), this->nextItem.reader(),
                                            this->zoomSettings, this->navSession, isLoadingWorkingSet.reader(),
                                            scopesModel);
  photoEditorPanel = PhotoEditorPanelFeature::State(projectId, this->navSession, workingSet.reader(), workingSetScope,
                                                    scopesModel);
}

Effect<PrimaryFeature::Destination::Action> PrimaryFeature::Destination::reduce(State& state,
                                                                               const Action& action) const {
  // Built on the first call and reused after that, so the reducer it holds must keep no per-window
  // data; that belongs in `state`.
  static const auto body = oneOf<Destination>(enumCase(&pasteConfigEditor::action, PasteConfigEditorFeature{}));
  return body.reduce(state, action);
}

// Returns a copy of the list; the two functions below read it in place instead.
std::vector<SourceImage> PrimaryFeature::selectedSourceImages(const State& state) { return state.sourceImages.get(); }
std::size_t PrimaryFeature::selectedSourceImageCount(const State& state) {
  return state.sourceImages.read([](const std::vector<SourceImage>& images) { return images.size(); });
}
// The empty check matters because `all_of` is true for an empty range: without it, no selection,
// or images not loaded yet, would count as files. Two file images give true; one file and one of
// another location give false.
bool PrimaryFeature::selectedSourceImagesAreFiles(const State& state) {
  return state.sourceImages.read([](const std::vector<SourceImage>& images) {
    return !images.empty() && std::all_of(images.begin(), images.end(), [](const SourceImage& image) {
      return image.location == SourceImage::Location::file;
    });
  });
}

PrimaryFeature::State::State() = default;
PrimaryFeature::State::State(const State&) = default;
// Copying or moving a state carries the `scopesModel` pointer along, so a copy shares the model
// with its source.
PrimaryFeature::State::State(State&&) noexcept = default;
PrimaryFeature::State& PrimaryFeature::State::operator=(const State&) = default;
PrimaryFeature::State& PrimaryFeature::State::operator=(State&&) noexcept = default;
PrimaryFeature::State::~State() = default;
// One line for each case the header declares with `PELORA_BOXED_CASE`; a new boxed case needs its
// line here and its feature's full header above.
PELORA_BOXED_CASE_DEFINITION(PrimaryFeature, emptyState)
PELORA_BOXED_CASE_DEFINITION(PrimaryFeature, exports)
PELORA_BOXED_CASE_DEFINITION(PrimaryFeature, lightboxEditors)
PELORA_BOXED_CASE_DEFINITION(PrimaryFeature, manyPhoto)
PELORA_BOXED_CASE_DEFINITION(PrimaryFeature, photoEditors)
PELORA_BOXED_CASE_DEFINITION(PrimaryFeature, photoEditorPanel)

}  // namespace pelora
