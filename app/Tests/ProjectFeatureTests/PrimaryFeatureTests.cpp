// The primary area of a project window on a test store, where it reaches
// into its children: its state as the window builds it, zoom and the mode
// keys, and the children's requests to the parent. Its work on the photos
// is PrimaryPhotoTests.cpp's; the fixture both use is PrimaryAreaFixture.h.
#include <gtest/gtest.h>

#include <chrono>

#include "ExportFeature/ExportSelectorFeature.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"
#include "PrimaryAreaFixture.h"
#include "ProjectFeature/Primary/ManyFeature.h"
#include "ProjectFeature/Primary/ModeFeatures.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using F = PrimaryFeature;
using testing::PrimaryArea;

const LightboxState::Placement inWindow{LightboxState::ProjectWindow{}};
const LightboxState::Placement onDisplay{LightboxState::Display{2}};

// --- State

TEST_F(PrimaryArea, ANewAreaStartsEmptyWithTheStoredDefaults) {
  auto state = project.run([&] {
    return F::State(1, SharedReader<std::optional<ProjectLocation>>::constant(std::nullopt), appWindow, navSession,
                    navConfig.reader(), zoomSettings, Shared<CanvasColor>(CanvasColor::middleGray), gridColumns,
                    Shared<PhotoGridMode>(PhotoGridMode::extended), currentItemId, nextItem,
                    Shared<std::optional<TargetedDropAction>>(std::nullopt),
                    SharedReader<std::vector<CatalogPickerSource>>::constant({}));
  });
  // Before any query has answered.
  EXPECT_EQ(state.workingSet.get(), WorkingSet::Value::empty);
  EXPECT_TRUE(state.sourceImages.get().empty());
  EXPECT_EQ(state.projectItemsCount.get(), 0);
  EXPECT_EQ(state.primaryPhoto.get(), std::nullopt);
  EXPECT_TRUE(state.isLoadingWorkingSet.get());
  EXPECT_EQ(state.manyPhoto->items.items.get(), WorkingSetRequest::Value::empty);
  // The grid holds the area's loading flag and count.
  state.isLoadingWorkingSet.withLock([](bool& loading) { loading = false; });
  EXPECT_FALSE(state.manyPhoto->items.isLoadingWorkingSet.get());
  EXPECT_FALSE(state.photoEditors->isLoadingWorkingSet.get());
  EXPECT_FALSE(state.copiedEditingComponents);
  EXPECT_FALSE(state.destination);
  // Nothing stored: every scope but the input type, ratings on the number
  // row, no toggling.
  EXPECT_EQ(state.pasteConfig.get().scope, EditingScope::defaultScopes());
  EXPECT_EQ(state.pasteConfig.get().scope.count(EditingScope::inputType()), 0u);
  EXPECT_EQ(state.numberRowMode.get(), NumberRowMode::preferRatings);
  EXPECT_FALSE(state.toggleRatingOnRepeat.get());
  EXPECT_EQ(state.audition.get(), std::nullopt);
  // The children hold the window's boxes and the one scopes model.
  EXPECT_EQ(state.photoEditors->scopesModel, state.scopesModel);
  ASSERT_NE(state.scopesModel, nullptr);
  currentItemId.withLock([](auto& id) { id = 9; });
  EXPECT_EQ(state.lightboxEditors->currentItemId.get(), 9);
  EXPECT_EQ(state.photoEditors->currentItemId.get(), 9);
  zoomSettings.withLock([](ZoomSettings& z) { z.zoomToFill(); });
  EXPECT_EQ(state.photoEditors->zoomSettings.get().mode, ZoomSettings::Mode::fill);
  EXPECT_EQ(state.lightboxEditors->zoomSettings.get().mode, ZoomSettings::Mode::inset);
}

TEST_F(PrimaryArea, TheQueriesFollowTheDatabaseAndTheCountLeavesRejectedPhotosOut) {
  auto root = project.folder("file:///media/Disk/");
  auto a = project.photo({project.file(root, "a.jpg")}, 3);
  project.photo({project.file(root, "b.jpg")}, -1);
  project.photo({project.file(root, "c.jpg")}, 0);
  project.show({a}, {a}, a);
  auto state = makeState();
  EXPECT_EQ(state.projectItemsCount.get(), 2);
  EXPECT_EQ(state.workingSet.get().primaryId, a);
  ASSERT_TRUE(state.primaryPhoto.get());
  EXPECT_EQ(state.primaryPhoto.get()->projectItemId, a);
  // No row at all counts 0, and no primary gives no photo.
  project.sql("DELETE FROM itemSelection; DELETE FROM projectItems");
  deliver();
  EXPECT_EQ(state.projectItemsCount.get(), 0);
  EXPECT_EQ(state.primaryPhoto.get(), std::nullopt);
}

TEST_F(PrimaryArea, WindowsShareTheKeyedValuesButNoWindowBox) {
  auto first = makeState();
  auto second = makeState();
  auto other = project.run([&] {
    return F::State(2, SharedReader<std::optional<ProjectLocation>>::constant(std::nullopt),
                    Shared<AppWindow>(AppWindow::newWindow()), Shared<NavSession>(NavSession()), navConfig.reader(),
                    Shared<ZoomSettings>(ZoomSettings()), Shared<CanvasColor>(CanvasColor::middleGray),
                    Shared<PhotoGridColumns>(PhotoGridColumns()), Shared<PhotoGridMode>(PhotoGridMode::extended),
                    Shared<std::optional<std::int64_t>>(std::nullopt),
                    Shared<std::optional<ResolvedPhoto>>(std::nullopt),
                    Shared<std::optional<TargetedDropAction>>(std::nullopt),
                    SharedReader<std::vector<CatalogPickerSource>>::constant({}));
  });
  first.pasteConfig.withLock([](PasteConfig& c) { c.scope = {EditingScope::crop()}; });
  first.numberRowMode.withLock([](NumberRowMode& m) { m = NumberRowMode::split; });
  first.toggleRatingOnRepeat.withLock([](bool& on) { on = true; });
  first.audition.withLock([](auto& a) { a = Audition{AuditionTrigger::hold}; });
  EXPECT_EQ(other.pasteConfig.get().scope, EditingScopes{EditingScope::crop()});
  EXPECT_EQ(other.numberRowMode.get(), NumberRowMode::split);
  EXPECT_TRUE(other.toggleRatingOnRepeat.get());
  EXPECT_EQ(other.audition.get(), Audition{AuditionTrigger::hold});
  first.currentItemId.withLock([](auto& id) { id = 4; });
  first.navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::single); });
  first.isLoadingWorkingSet.withLock([](bool& loading) { loading = false; });
  EXPECT_EQ(other.currentItemId.get(), std::nullopt);
  EXPECT_EQ(other.navSession.get().mode(), ProjectMode::grid);
  EXPECT_TRUE(other.isLoadingWorkingSet.get());
  EXPECT_TRUE(second.isLoadingWorkingSet.get());

  // Two areas of one window differ by their scopes models alone.
  EXPECT_NE(first, second);
  auto copy = first;
  EXPECT_EQ(copy, first);
  copy.scopesModel = second.scopesModel;
  EXPECT_NE(copy, first);
}

TEST_F(PrimaryArea, TheScopeTheChildrenSeeFollowsTheModeAtOnce) {
  auto state = makeState();
  EXPECT_EQ(state.workingSetScope.get(), WorkingSetScope::selected);
  for (auto [mode, scope] : {std::pair{ProjectMode::single, WorkingSetScope::primary},
                             {ProjectMode::crop, WorkingSetScope::primary},
                             {ProjectMode::develop, WorkingSetScope::primary},
                             {ProjectMode::grid, WorkingSetScope::selected}}) {
    setMode(mode);
    EXPECT_EQ(state.workingSetScope.get(), scope) << enumText(mode);
    EXPECT_EQ(state.exports->workingSetScope.get(), scope) << enumText(mode);
    EXPECT_EQ(state.photoEditorPanel->workingSetScope.get(), scope) << enumText(mode);
  }
}

// --- Zoom and mode keys

TEST_F(PrimaryArea, TheSurroundPickerStepsTheWindowsCanvasColour) {
  auto store = makeStore();
  const Shared<CanvasColor> window = store->state().canvasColor;
  EXPECT_EQ(store->state().canvasColorPicker.currentColor.get(), CanvasColor::middleGray);
  store->send(F::canvasColorPicker{CanvasColorPickerFeature::nextColorCommand{}});
  EXPECT_EQ(window.get(), CanvasColor::white) << "the picker writes the area's own colour";
  EXPECT_FALSE(store->state().canvasColorPicker.hasNextColor());
  window.set(CanvasColor::black);
  EXPECT_FALSE(store->state().canvasColorPicker.hasPreviousColor()) << "and reads it back";
  EXPECT_EQ(store->state().canvasColorPicker.colorSchemeThreshold.get(), CanvasColor::middleGray);
}

TEST_F(PrimaryArea, ZoomStepsStopAtTheirEndsAndFillStepsOutOfItself) {
  auto store = makeStore();
  setMode(ProjectMode::single);
  struct Case {
    ZoomSettings before;
    bool in;
    ZoomSettings after;
  };
  ZoomSettings pct400{ZoomSettings::Mode::pixels, ZoomSettings::Inset::small, ZoomSettings::Pixels::pct400};
  ZoomSettings pct25{ZoomSettings::Mode::pixels, ZoomSettings::Inset::small, ZoomSettings::Pixels::pct25};
  ZoomSettings large{ZoomSettings::Mode::inset, ZoomSettings::Inset::large, ZoomSettings::Pixels::pct50};
  ZoomSettings fill{ZoomSettings::Mode::fill, ZoomSettings::Inset::medium, ZoomSettings::Pixels::pct50};
  for (const Case& c : std::initializer_list<Case>{
           {pct400, true, pct400},
           {pct25, false, pct25},
           {large, false, large},
           {fill, true, {ZoomSettings::Mode::pixels, ZoomSettings::Inset::medium, ZoomSettings::Pixels::actual}},
           {fill, false, {ZoomSettings::Mode::inset, ZoomSettings::Inset::small, ZoomSettings::Pixels::pct50}},
       }) {
    zoomSettings.withLock([&](ZoomSettings& z) { z = c.before; });
    if (c.in)
      store->send(F::zoomInCommand{});
    else
      store->send(F::zoomOutCommand{});
    EXPECT_EQ(zoomSettings.get(), c.after) << (c.in ? "in from " : "out from ") << dumpValue(c.before);
  }
}

TEST_F(PrimaryArea, GridZoomKeepsTheColumnsWithinTheirRange) {
  auto store = makeStore();
  struct Case {
    PhotoGridColumns before;
    bool in;
    std::int64_t after;
  };
  for (const Case& c : std::initializer_list<Case>{{PhotoGridColumns(2), true, 2},
                                                   {PhotoGridColumns(5, 5), false, 5},
                                                   {PhotoGridColumns(11), false, 12},
                                                   {PhotoGridColumns(12), false, 12},
                                                   {PhotoGridColumns(4), true, 3}}) {
    gridColumns.withLock([&](PhotoGridColumns& g) { g = c.before; });
    if (c.in)
      store->send(F::zoomInCommand{});
    else
      store->send(F::zoomOutCommand{});
    EXPECT_EQ(gridColumns.get().count(), c.after) << c.before.count() << (c.in ? " in" : " out");
  }
}

TEST_F(PrimaryArea, CropZoomsOnlyTheLightboxInTheWindow) {
  auto store = makeStore();
  setMode(ProjectMode::crop);
  zoomSettings.withLock([](ZoomSettings& z) { z.inset = ZoomSettings::Inset::medium; });
  store->send(F::zoomInCommand{});
  store->send(F::zoomOutCommand{});
  EXPECT_EQ(zoomSettings.get().inset, ZoomSettings::Inset::medium);
  // On another display the lightbox does not count.
  showLightbox(onDisplay);
  store->send(F::zoomInCommand{});
  EXPECT_EQ(zoomSettings.get().inset, ZoomSettings::Inset::medium);
  auto state = store->state();
  showLightbox(inWindow);
  store->send(F::zoomOutCommand{});
  EXPECT_EQ(zoomSettings.get().inset, ZoomSettings::Inset::medium);
  EXPECT_EQ(state.lightboxEditors->zoomSettings.get().inset, ZoomSettings::Inset::medium);
  // The absolute commands change the photo's zoom in crop mode too.
  appWindow.withLock([](AppWindow& w) { w.lightbox.isVisible = false; });
  store->send(F::zoomToContentNativeCommand{});
  EXPECT_EQ(zoomSettings.get().mode, ZoomSettings::Mode::pixels);
  EXPECT_EQ(zoomSettings.get().pixels, ZoomSettings::Pixels::actual);
}

TEST_F(PrimaryArea, TheModeKeysMoveBetweenModesAndRememberWhereCropCameFrom) {
  auto ids = photos(2);
  project.show(ids, {}, std::nullopt);
  auto store = makeStore();
  struct Case {
    ProjectMode start;
    std::vector<F::Action> keys;
    ProjectMode expected;
  };
  for (const Case& c : std::vector<Case>{
           {ProjectMode::develop, {F::cropModeCommand{}, F::returnKeyCommand{}}, ProjectMode::develop},
           {ProjectMode::grid, {F::cropModeCommand{}, F::returnKeyCommand{}}, ProjectMode::single},
           {ProjectMode::develop, {F::cropModeCommand{}, F::cropModeCommand{}}, ProjectMode::develop},
           {ProjectMode::grid, {F::cropModeCommand{}, F::cropModeCommand{}}, ProjectMode::single},
           {ProjectMode::grid, {F::returnKeyCommand{}}, ProjectMode::develop},
           {ProjectMode::develop, {F::returnKeyCommand{}}, ProjectMode::single},
           {ProjectMode::single, {F::escapeKeyCommand{}}, ProjectMode::grid},
           {ProjectMode::crop, {F::spacebarCommand{}}, ProjectMode::single},
       }) {
    setMode(c.start);
    for (const auto& key : c.keys) store->send(key);
    EXPECT_EQ(navSession.get().mode(), c.expected) << enumText(c.start) << ", " << c.keys.size() << " keys";
    EXPECT_EQ(navSession.get().previousModeForCrop(), std::nullopt);
  }
  // The keys first made sure of a primary photo.
  EXPECT_EQ(project.workingSet().primaryId, ids[0]);
}

TEST_F(PrimaryArea, EscapeAndReturnActOnALightboxInTheWindowOnly) {
  photos(1);
  auto store = makeStore();
  showLightbox(inWindow);
  store->send(F::escapeKeyCommand{});
  EXPECT_FALSE(appWindow.get().lightbox.isVisible);
  EXPECT_EQ(navSession.get().mode(), ProjectMode::grid);
  showLightbox(inWindow);
  store->send(F::returnKeyCommand{});
  EXPECT_FALSE(appWindow.get().lightbox.isVisible);
  EXPECT_EQ(navSession.get().mode(), ProjectMode::develop);
  // On another display the keys act on the window.
  showLightbox(onDisplay);
  store->send(F::escapeKeyCommand{});
  EXPECT_TRUE(appWindow.get().lightbox.isVisible);
  EXPECT_EQ(navSession.get().mode(), ProjectMode::grid);
}

TEST_F(PrimaryArea, SpaceTogglesTheZoomOfTheShownPhoto) {
  photos(1);
  auto store = makeStore();
  setMode(ProjectMode::develop);
  zoomSettings.withLock([](ZoomSettings& z) { z.zoomToFill(); });
  store->send(F::spacebarCommand{});
  EXPECT_EQ(zoomSettings.get().mode, ZoomSettings::Mode::inset);
  store->send(F::spacebarCommand{});
  EXPECT_EQ(zoomSettings.get().mode, ZoomSettings::Mode::pixels);
  // The lightbox in the window toggles its own zoom.
  auto state = store->state();
  showLightbox(inWindow);
  store->send(F::spacebarCommand{});
  EXPECT_EQ(zoomSettings.get().mode, ZoomSettings::Mode::pixels);
  EXPECT_EQ(state.lightboxEditors->zoomSettings.get().mode, ZoomSettings::Mode::pixels);
}

TEST_F(PrimaryArea, AuditionsHoldAndToggle) {
  auto store = makeStore();
  auto audition = store->state().audition;
  store->send(F::auditionToggleCommand{});
  EXPECT_EQ(audition.get(), Audition{AuditionTrigger::toggle});
  // Releasing the hold key ends any audition.
  store->send(F::auditionHoldCommand{false});
  EXPECT_EQ(audition.get(), std::nullopt);
  store->send(F::auditionHoldCommand{true});
  EXPECT_EQ(audition.get(), Audition{AuditionTrigger::hold});
  store->send(F::auditionToggleCommand{});
  EXPECT_EQ(audition.get(), std::nullopt);
}

// --- The children's requests

F::Action gridAction(PhotoGridFeature::CollectionAction action) {
  return F::manyPhoto{ManyFeature::grid{PhotoGridFeature::collection{std::move(action)}}};
}
F::Action gridDrop(URLsDropAction drop) {
  using C = PhotoGridFeature::CollectionAction;
  using D = PhotoGridFeature::DropDestination;
  return gridAction(C{C::dropDestination{D{D::urls{std::move(drop)}}}});
}

TEST_F(PrimaryArea, TheChildrensRequestsReachTheParent) {
  auto store = makeStore();
  auto targeted = store->state().targetedDropAction;
  navConfig.withLock([](NavConfig& config) { config.sidebarItemId = SidebarItemID::group(7); });
  const std::vector<URL> urls{URL::fileURL("/media/a.jpg", false)};
  store->send(gridDrop(URLsDropAction::isTargeted(true)));
  EXPECT_EQ(targeted.get(), TargetedDropAction::urls(URLDropAction::importToGroup(7)));
  store->send(gridDrop(URLsDropAction::isTargeted(false)));
  EXPECT_EQ(targeted.get(), std::nullopt);
  store->send(gridDrop(URLsDropAction::drop(urls)));
  store->receive(F::delegate{{F::Delegate::didDropURLs{urls, URLDropAction::importToGroup(7)}}});

  using C = PhotoGridFeature::CollectionAction;
  using Menu = PhotoContextMenuFeature::Delegate;
  store->send(gridAction(C{C::copyCommand{}}));
  store->receive(F::delegate{{F::Delegate::didRequestCopyPhotos{}}});
  store->send(F::photoEditors{PhotoEditorsFeature::photoContextMenu{
      PhotoContextMenuFeature::delegate{{Menu::didRequestAddToNewGroup{{3, 1}}}}}});
  store->receive(F::delegate{{F::Delegate::didRequestAddToNewGroup{{3, 1}}}});
  store->send(F::lightboxEditors{LightboxEditorsFeature::photoContextMenu{
      PhotoContextMenuFeature::delegate{{Menu::didRequestMoveFileToTrash{{2}}}}}});
  store->receive(F::delegate{{F::Delegate::didRequestMoveFileToTrash{{2}}}});
  store->send(F::emptyState{EmptyStateFeature::delegate{{EmptyStateFeature::Delegate::didRequestManageImports{}}}});
  store->receive(F::delegate{{F::Delegate::didRequestManageImportSources{}}});

  using Export = ExportSelectorFeature::Delegate;
  const UUID preset = UUID::random();
  store->send(F::exports{ExportSelectorFeature::delegate{{Export::didRequestExport{preset}}}});
  store->receive(F::delegate{{F::Delegate::didRequestExport{preset}}});
  store->send(F::exports{ExportSelectorFeature::delegate{{Export::didRequestEditPreset{std::nullopt}}}});
  store->receive(F::delegate{{F::Delegate::didRequestEditExportPreset{std::nullopt}}});
  store->send(F::exports{ExportSelectorFeature::delegate{{Export::didRequestNewPreset{}}}});
  store->receive(F::delegate{{F::Delegate::didRequestNewExportPreset{}}});
  store->send(F::photoEditorPanel{PhotoEditorPanelFeature::delegate{
      {PhotoEditorPanelFeature::Delegate::didRequestOpenKeyboardSettings{}}}});
  store->receive(F::delegate{{F::Delegate::didRequestOpenKeyboardSettings{}}});
}

}  // namespace
}  // namespace pelora
