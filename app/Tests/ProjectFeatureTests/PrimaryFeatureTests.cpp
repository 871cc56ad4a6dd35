// The primary area of a project window on a test store, where it looks into
// its children: its state as the window builds it for them, the scope they
// see, the lightbox's zoom, and their requests to the parent. Its other
// cases, which need no child's feature, are PrimaryAreaTests.cpp's; the
// fixture both use is PrimaryAreaFixture.h.
#include <gtest/gtest.h>

#include <chrono>

#include "EmptyStateFeature/EmptyStateFeature.h"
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

// Where the lightbox is decides which zoom the commands act on. Inside the project window it takes
// them itself; on a display, here number 2, it leaves them to the window's photo.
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
  // Nothing between building the state and these checks lets a query answer, so they see the bare
  // defaults. The loading flag is already true, which tells "no answer yet" from "the answer is
  // empty".
  EXPECT_TRUE(state.sourceImages.get().empty());
  EXPECT_EQ(state.projectItemsCount.get(), 0);
  EXPECT_EQ(state.primaryPhoto.get(), std::nullopt);
  EXPECT_TRUE(state.isLoadingWorkingSet.get());
  EXPECT_EQ(state.manyPhoto->items.items.get(), WorkingSetRequest::Value::empty);
  // The grid holds the area's loading flag and count.
  state.isLoadingWorkingSet.withLock([](bool& loading) { loading = false; });
  // The flag was written through the area's own box and is read here through the children's. A
  // child that had copied the value when it was built would still say true.
  EXPECT_FALSE(state.manyPhoto->items.isLoadingWorkingSet.get());
  EXPECT_FALSE(state.photoEditors->isLoadingWorkingSet.get());
  EXPECT_FALSE(state.copiedEditingComponents);
  EXPECT_FALSE(state.destination);
  // Nothing stored: every scope but the input type, ratings on the number
  // row, no toggling.
  EXPECT_EQ(state.pasteConfig.get().scope, EditingScope::defaultScopes());
  // Checked on its own because the line above compares two values that would change together: if
  // the default scopes came to include the input type, that line would still pass.
  EXPECT_EQ(state.pasteConfig.get().scope.count(EditingScope::inputType()), 0u);
  EXPECT_EQ(state.numberRowMode.get(), NumberRowMode::preferRatings);
  EXPECT_FALSE(state.toggleRatingOnRepeat.get());
  EXPECT_EQ(state.audition.get(), std::nullopt);
  // The children hold the window's boxes and the one scopes model.
  EXPECT_EQ(state.photoEditors->scopesModel, state.scopesModel);
  // Two null pointers are equal too, so the comparison above means something only once the model
  // is known to exist.
  ASSERT_NE(state.scopesModel, nullptr);
  // Written through the window's own box, not through the state, so the children see 9 only if
  // they were handed that same box.
  currentItemId.withLock([](auto& id) { id = 9; });
  EXPECT_EQ(state.lightboxEditors->currentItemId.get(), 9);
  EXPECT_EQ(state.photoEditors->currentItemId.get(), 9);
  // The photo editors share the window's zoom and follow it to fill. The lightbox editors keep a
  // zoom of their own, which stays at inset.
  zoomSettings.withLock([](ZoomSettings& z) { z.zoomToFill(); });
  EXPECT_EQ(state.photoEditors->zoomSettings.get().mode, ZoomSettings::Mode::fill);
  EXPECT_EQ(state.lightboxEditors->zoomSettings.get().mode, ZoomSettings::Mode::inset);
}

// No store is made and no action is sent here: a change of mode alone must move the scope, and the
// readers that the children already hold must show it at the next read.
TEST_F(PrimaryArea, TheScopeTheChildrenSeeFollowsTheModeAtOnce) {
  auto state = makeState();
  EXPECT_EQ(state.workingSetScope.get(), WorkingSetScope::selected);
  // Only the first entry names std::pair; the braced ones after it have no type of their own and
  // take that one. Grid comes last so that the scope is also seen going back from primary to
  // selected.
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

TEST_F(PrimaryArea, CropZoomsOnlyTheLightboxInTheWindow) {
  // In crop mode the relative steps leave the photo's zoom alone, with no lightbox or with one on
  // another display. They act once the lightbox is in the window, and then on its zoom, not on the
  // photo's.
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
  // Taken before the step and read after it. That works because the lightbox's zoom sits in a
  // shared box, which shows later changes.
  auto state = store->state();
  showLightbox(inWindow);
  store->send(F::zoomOutCommand{});
  // The two mediums have different sources: the photo's is the one set at the top of the test, the
  // lightbox's is its own zoom after one step out.
  EXPECT_EQ(zoomSettings.get().inset, ZoomSettings::Inset::medium);
  EXPECT_EQ(state.lightboxEditors->zoomSettings.get().inset, ZoomSettings::Inset::medium);
  // The absolute commands change the photo's zoom in crop mode too.
  appWindow.withLock([](AppWindow& w) { w.lightbox.isVisible = false; });
  // The lightbox was hidden first, which leaves the photo as the one to be zoomed.
  store->send(F::zoomToContentNativeCommand{});
  EXPECT_EQ(zoomSettings.get().mode, ZoomSettings::Mode::pixels);
  EXPECT_EQ(zoomSettings.get().pixels, ZoomSettings::Pixels::actual);
}

TEST_F(PrimaryArea, SpaceTogglesTheZoomOfTheShownPhoto) {
  photos(1);
  auto store = makeStore();
  setMode(ProjectMode::develop);
  zoomSettings.withLock([](ZoomSettings& z) { z.zoomToFill(); });
  // From fill, the first press goes back to inset and not to pixels; the second goes from inset to
  // pixels.
  store->send(F::spacebarCommand{});
  EXPECT_EQ(zoomSettings.get().mode, ZoomSettings::Mode::inset);
  store->send(F::spacebarCommand{});
  EXPECT_EQ(zoomSettings.get().mode, ZoomSettings::Mode::pixels);
  // The lightbox in the window toggles its own zoom.
  auto state = store->state();
  // The photo already stands at pixels from the second press and must stay there. The lightbox's
  // own zoom starts at inset, so one press takes it to pixels.
  showLightbox(inWindow);
  store->send(F::spacebarCommand{});
  EXPECT_EQ(zoomSettings.get().mode, ZoomSettings::Mode::pixels);
  EXPECT_EQ(state.lightboxEditors->zoomSettings.get().mode, ZoomSettings::Mode::pixels);
}

// --- The children's requests

F::Action gridAction(PhotoGridFeature::CollectionAction action) {
  // Wraps a grid action in the layers it passes through on its way up, collection, grid and
  // manyPhoto, so that the test enters where the real grid would.
  return F::manyPhoto{ManyFeature::grid{PhotoGridFeature::collection{std::move(action)}}};
}
F::Action gridDrop(URLsDropAction drop) {
  using C = PhotoGridFeature::CollectionAction;
  using D = PhotoGridFeature::DropDestination;
  return gridAction(C{C::dropDestination{D{D::urls{std::move(drop)}}}});
}

// A child's delegate action must come out as the area's own delegate action, sometimes under
// another name: didRequestManageImports becomes didRequestManageImportSources. Hovering is the
// exception, as it sends nothing upwards and just writes the shared drop target.
TEST_F(PrimaryArea, TheChildrensRequestsReachTheParent) {
  auto store = makeStore();
  auto targeted = store->state().targetedDropAction;
  // The sidebar item decides what a drop means: with group 7 shown, both the hover target and the
  // finished drop become importToGroup(7).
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
  // The same context menu sits in the photo editors and in the lightbox editors, so one request is
  // sent through each host to show that both paths are forwarded.
  store->send(F::photoEditors{PhotoEditorsFeature::photoContextMenu{
      PhotoContextMenuFeature::delegate{{Menu::didRequestAddToNewGroup{{3, 1}}}}}});
  store->receive(F::delegate{{F::Delegate::didRequestAddToNewGroup{{3, 1}}}});
  store->send(F::lightboxEditors{LightboxEditorsFeature::photoContextMenu{
      PhotoContextMenuFeature::delegate{{Menu::didRequestMoveFileToTrash{{2}}}}}});
  store->receive(F::delegate{{F::Delegate::didRequestMoveFileToTrash{{2}}}});
  store->send(F::emptyState{EmptyStateFeature::delegate{{EmptyStateFeature::Delegate::didRequestManageImports{}}}});
  store->receive(F::delegate{{F::Delegate::didRequestManageImportSources{}}});

  using Export = ExportSelectorFeature::Delegate;
  // A fresh id can match the received one only if it was passed on.
  const UUID preset = UUID::random();
  store->send(F::exports{ExportSelectorFeature::delegate{{Export::didRequestExport{preset}}}});
  store->receive(F::delegate{{F::Delegate::didRequestExport{preset}}});
  // An edit request without a preset stays an edit request with nullopt; asking for a new preset
  // is a separate action.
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
