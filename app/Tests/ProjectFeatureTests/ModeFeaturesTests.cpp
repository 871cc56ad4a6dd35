// The lightbox, its items and the photo editors on test stores over a project
// database: following the current and next photo, promotion of the prepared
// child, the record published to the displays, positions kept per photo, the
// visibility gate of the lightbox and the develop editor's live request.
#include <gtest/gtest.h>

#include "DetailEditorFeature/EditListFeature.h"
#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "PhotoDisplayFeature/RenderConfiguration.h"
#include "ProjectFeature/Primary/ModeFeatures.h"
#include "ProjectFixture.h"
#include "TestSupport/ManualQueue.h"

namespace pelora {
namespace {

using L = LightboxEditorsFeature;
using P = PhotoEditorsFeature;
using Item = LightboxItemFeature;

const ImageContent someContent{Size{40, 30}};

// A LibRaw photo that renders: a pipeline, rendering metadata, a file and a
// balance.
ResolvedPhoto renderablePhoto() {
  ResolvedPhoto photo;
  photo.projectItemId = 1;
  photo.importItemStatus = ImportItemStatus::processed;
  photo.rootUrl = RootURL::fromFileSystemPath("/media/Disk");
  photo.location = ImportItemFile{1, *RelativeURL::fromRawValue("p0.dng")};
  photo.contentType = ContentType("com.adobe.raw-image");
  photo.pipelineDocument =
      PipelineDocument(PipelineDescriptor::libRAW2499(), {{PixelSize(6000, 4000), PipelineInputType::usingLibRAW()}});
  photo.pipelineImageMetadata = ImageRenderingMetadata{};
  photo.inputComponent = InputComponent{PipelineInputType::usingLibRAW()};
  const BalanceContext context = BalanceContext::libRAW(5000, 10);
  photo.balanceComponent = {context, BalanceValues::defaultValue(context)};
  return photo;
}

BalanceValues exposureOf(const ResolvedPhoto& photo, double exposure) {
  BalanceValues values = *photo.balanceComponent.values;
  values.exposure.value = exposure;
  return values;
}

// The photo as it would read with `exposure` written.
ResolvedPhoto withExposure(ResolvedPhoto photo, double exposure) {
  photo.balanceComponent.values = exposureOf(photo, exposure);
  return photo;
}

// What the balance row's exposure slider sends.
LayerEditorsFeature::Editor::Action balanceSetTo(const ResolvedPhoto& photo, double exposure) {
  using BalanceCase = std::variant_alternative_t<4, EditorPanelDetailFeature::Action::variant>;
  return LayerEditorsFeature::Editor::detail{BalanceCase{BalanceEditorFeature::setValue{exposureOf(photo, exposure)}}};
}

InteractionState positionsAt(double x, double y) {
  InteractionState state = InteractionState::initial();
  state.imagePosition = {{x, y}, {x, y}};
  state.lastTouchedPosition = state.imagePosition;
  return state;
}

class ModeFixture : public ::testing::Test {
 protected:
  ModeFixture() : project(background.poster()) {
    auto root = project.folder("file:///media/Disk/");
    for (int i = 0; i < 3; ++i) ids.push_back(project.photo({project.file(root, "p" + std::to_string(i) + ".jpg")}));
  }

  std::optional<ResolvedPhoto> record(std::int64_t id) {
    return project.database.read([&](Connection& c) { return ResolvedPhotoRequest{id}.fetch(c); });
  }
  // Runs the queued observation fetches and delivers their results.
  void deliver() {
    background.runAll();
    project.run([] { std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>())->advance(); });
  }
  template <class F>
  std::unique_ptr<TestStore<F>> makeStore(typename F::State state) {
    return project.run([&] {
      auto store = std::make_unique<TestStore<F>>(std::move(state));
      store->setExhaustivity(Exhaustivity::off);
      return store;
    });
  }
  std::unique_ptr<TestStore<P>> editors() {
    return makeStore<P>(project.run([&] {
      return P::State(1, currentItemId, nextItem, zoomSettings, navSession, isLoading.reader(), nullptr);
    }));
  }
  std::unique_ptr<TestStore<L>> lightbox() {
    return makeStore<L>(project.run([&] { return L::State(1, currentItemId, nextItem, appWindow); }));
  }
  void setVisible(bool visible) {
    appWindow.withLock([&](AppWindow& w) { w.lightbox.isVisible = visible; });
  }

  testing::ManualQueue background;
  testing::ProjectFixture project;
  std::vector<std::int64_t> ids;
  Shared<AppWindow> appWindow{AppWindow::newWindow()};
  Shared<NavSession> navSession{NavSession(ProjectMode::single)};
  Shared<ZoomSettings> zoomSettings{ZoomSettings()};
  Shared<bool> isLoading{false};
  Shared<std::optional<std::int64_t>> currentItemId{std::optional<std::int64_t>()};
  Shared<std::optional<ResolvedPhoto>> nextItem{std::optional<ResolvedPhoto>()};
};

// --- Photo editors

// A LibRaw photo with a size, which the display shows.
ResolvedPhoto sizedPhoto() {
  ResolvedPhoto photo = renderablePhoto();
  LibRAWRenderingMetadata size;
  size.orientedNativeSize = PixelSize(6000, 4000);
  size.d65WhiteBalanceGains = {2.0f, 1.0f, 1.5f, 1.0f};
  size.nativeToSRGBMatrix = ColorMatrix::rowMajor({1, 0, 0, 0, 1, 0, 0, 0, 1});
  photo.pipelineImageMetadata->libRAW = size;
  return photo;
}

// Photo editors in develop whose current editor and stage display show
// `photo`, what the display shows, and the editor reporting a record.
struct EditorsShowing {
  explicit EditorsShowing(P::State editors, const ResolvedPhoto& photo) : state(std::move(editors)) {
    state.current = state.makeEditorState(photo.projectItemId, photo);
    state.current->editableItem = SharedFetch<std::optional<ResolvedPhoto>>(std::optional<ResolvedPhoto>(photo));
    state.currentItem.withLock([&](std::optional<ResolvedPhoto>& item) { item = photo; });
    // Shown as the display shows a photo, without its placeholder look-up.
    state.stageDisplay.image->setContent(ImageContent{Size{6000, 4000}});
    state.stageDisplay.applyRenderConfig(*makeRenderConfig(RenderConfig::CachingMode::maximum, photo, true, false));
  }
  // The edits of the picture the stage display shows, and of a record.
  std::optional<EffectiveValue<Edits>> shown() const {
    const auto& config = state.stageDisplay.renderService->config;
    return config ? std::optional(config->edits) : std::nullopt;
  }
  static std::optional<EffectiveValue<Edits>> of(const ResolvedPhoto& record) {
    return std::optional(record.renderConfig()->edits);
  }
  void report(const ResolvedPhoto& record) {
    state.current->editableItem = SharedFetch<std::optional<ResolvedPhoto>>(std::optional<ResolvedPhoto>(record));
    (void)P{}.reduce(state, P::current{PresentationAction<PhotoEditorFeature::Action>::presented(
                                PhotoEditorFeature::editableItemChanged{record})});
  }

  P::State state;
};

class PhotoEditors : public ModeFixture {
 protected:
  EditorsShowing showing(const ResolvedPhoto& photo) {
    return EditorsShowing(P::State(1, currentItemId, nextItem, zoomSettings, navSession, isLoading.reader(), nullptr),
                          photo);
  }
};

TEST_F(PhotoEditors, TheCurrentIdOfThePreparedEditorPromotesThatVeryStateAndResetsBothDisplays) {
  auto store = editors();
  const auto b = record(ids[1]);
  store->send(P::nextItemChanged{b});
  ASSERT_TRUE(store->state().next);
  const auto prepared = *store->state().next;
  EXPECT_EQ(prepared.editableItem.get(), b);

  store->state().contentDisplay.image->setContent(someContent);
  store->state().stageDisplay.image->setContent(someContent);
  store->send(P::currentItemIdChanged{ids[1]});
  const auto& s = store->state();
  ASSERT_TRUE(s.current);
  EXPECT_EQ(*s.current, prepared);
  EXPECT_FALSE(s.next);
  EXPECT_EQ(s.currentItem.get(), b);
  // Both displays were reset for the record (an unprocessed photo shows nothing).
  EXPECT_FALSE(s.contentDisplay.image->interaction.get().content);
  EXPECT_FALSE(s.stageDisplay.image->interaction.get().content);
}

// An editor prepared in one mode and promoted in another takes the editor
// of the mode it is shown in: prepared while browsing, shown in develop, it
// presents the develop editor; prepared in develop, shown in crop, the
// geometry editor.
TEST_F(PhotoEditors, APromotedEditorFollowsTheModeItIsShownIn) {
  auto store = editors();
  store->send(P::nextItemChanged{record(ids[1])});
  ASSERT_TRUE(store->state().next);
  EXPECT_FALSE(store->state().next->detailEditor);
  navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::develop); });
  store->send(P::currentItemIdChanged{ids[1]});
  ASSERT_TRUE(store->state().current);
  EXPECT_TRUE(store->state().current->detailEditor);
  EXPECT_FALSE(store->state().current->geometryEditor);

  store->send(P::nextItemChanged{record(ids[2])});
  ASSERT_TRUE(store->state().next);
  ASSERT_TRUE(store->state().next->detailEditor);
  navSession.withLock([](NavSession& s) { s.enterCrop(); });
  store->send(P::currentItemIdChanged{ids[2]});
  ASSERT_TRUE(store->state().current);
  EXPECT_TRUE(store->state().current->geometryEditor);
}

// The editor of the photo on screen follows the window's mode while its view
// runs: the same photo, browsed and then developed and cropped, presents the
// editor of each mode without another photo being chosen; leaving a mode
// keeps its editor as it was, edits not yet committed included.
TEST_F(PhotoEditors, TheEditorOfThePhotoOnScreenFollowsTheWindowsMode) {
  auto store = editors();
  store->send(P::currentItemIdChanged{ids[0]});
  ASSERT_TRUE(store->state().current);
  EXPECT_FALSE(store->state().current->detailEditor);
  const auto editor = [](PhotoEditorFeature::Action action) {
    return P::current{PresentationAction<PhotoEditorFeature::Action>::presented(std::move(action))};
  };
  store->send(editor(PhotoEditorFeature::task{}));
  deliver();
  store->receive(editor(PhotoEditorFeature::editableItemChanged{record(ids[0])}));

  navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::develop); });
  store->receive(editor(PhotoEditorFeature::modeChanged{ProjectMode::develop}));
  EXPECT_TRUE(store->state().current->detailEditor);
  EXPECT_FALSE(store->state().current->geometryEditor);

  const DetailEditorFeature::State developing = *store->state().current->detailEditor;
  const auto presented = store->state().current->detailEditor.identity();

  navSession.withLock([](NavSession& s) { s.enterCrop(); });
  store->receive(editor(PhotoEditorFeature::modeChanged{ProjectMode::crop}));
  EXPECT_TRUE(store->state().current->geometryEditor);
  navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::single); });
  store->receive(editor(PhotoEditorFeature::modeChanged{ProjectMode::single}));
  EXPECT_TRUE(store->state().current->geometryEditor);
  navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::develop); });
  store->receive(editor(PhotoEditorFeature::modeChanged{ProjectMode::develop}));
  ASSERT_TRUE(store->state().current->detailEditor);
  EXPECT_EQ(store->state().current->detailEditor.identity(), presented);
  EXPECT_EQ(*store->state().current->detailEditor, developing);
  store->skipInFlightEffects();
}

// The geometry editor is made from the photo's record: in crop mode it waits
// for the record, follows it, and goes when the photo no longer resolves.
TEST_F(PhotoEditors, TheGeometryEditorWaitsForThePhotosRecordAndGoesWithIt) {
  navSession.withLock([](NavSession& s) { s.enterCrop(); });
  auto store = editors();
  store->send(P::currentItemIdChanged{ids[0]});
  ASSERT_TRUE(store->state().current);
  EXPECT_FALSE(store->state().current->geometryEditor);
  const auto editor = [](PhotoEditorFeature::Action action) {
    return P::current{PresentationAction<PhotoEditorFeature::Action>::presented(std::move(action))};
  };
  store->send(editor(PhotoEditorFeature::task{}));
  deliver();
  const auto a = record(ids[0]);
  store->receive(editor(PhotoEditorFeature::editableItemChanged{a}));
  ASSERT_TRUE(store->state().current->geometryEditor);
  EXPECT_EQ(store->state().current->geometryEditor->editableItem.get(), *a);
  EXPECT_EQ(store->state().current->geometryEditor->lastCommittedGeometry, a->geometryComponent);

  project.sql("UPDATE projectItems SET primaryImageId = NULL WHERE id = " + std::to_string(ids[0]));
  deliver();
  store->receive(editor(PhotoEditorFeature::editableItemChanged{std::nullopt}));
  EXPECT_FALSE(store->state().current->geometryEditor);
  store->skipInFlightEffects();
}

// The develop editor is made once, in develop mode, over the photo editor's
// reader, widths and scopes: a later record reaches it through that reader,
// its widths are the window's, and it goes when the photo does.
TEST_F(PhotoEditors, TheDevelopEditorFollowsThePhotoThroughItsReaderAndGoesWithIt) {
  navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::develop); });
  auto store = editors();
  store->state().detailEditorPreferences.set(DetailEditorPreferences{250, 400});
  store->send(P::currentItemIdChanged{ids[0]});
  ASSERT_TRUE(store->state().current && store->state().current->detailEditor);
  const auto& made = *store->state().current->detailEditor;
  EXPECT_EQ(made.projectId, 1);
  EXPECT_EQ(made.sidebarWidth.get(), 250);
  EXPECT_EQ(made.inspectorWidth.get(), 400);
  EXPECT_EQ(made.scopesHeader.selection.get(), ScopeKind::histogram);
  EXPECT_TRUE(made.scopesHeader.isExpanded.get());
  // A handle writes the column's width: the window's preferences take it.
  made.inspectorWidth.set(420);
  EXPECT_EQ(store->state().detailEditorPreferences.get(), (DetailEditorPreferences{250, 420}));

  const auto editor = [](PhotoEditorFeature::Action action) {
    return P::current{PresentationAction<PhotoEditorFeature::Action>::presented(std::move(action))};
  };
  const auto presented = store->state().current->detailEditor.identity();
  store->send(editor(PhotoEditorFeature::task{}));
  deliver();
  const auto a = record(ids[0]);
  ASSERT_TRUE(a);
  store->receive(editor(PhotoEditorFeature::editableItemChanged{a}));
  ASSERT_TRUE(store->state().current->detailEditor);
  EXPECT_EQ(store->state().current->detailEditor.identity(), presented);
  EXPECT_EQ(store->state().current->detailEditor->editableItem.get(), a);

  project.sql("UPDATE projectItems SET primaryImageId = NULL WHERE id = " + std::to_string(ids[0]));
  deliver();
  store->receive(editor(PhotoEditorFeature::editableItemChanged{std::nullopt}));
  EXPECT_FALSE(store->state().current->detailEditor);
  store->skipInFlightEffects();
}

TEST_F(PhotoEditors, AnotherIdDropsThePreparedEditorAndWaitsForTheNewEditorsRecord) {
  auto store = editors();
  store->send(P::nextItemChanged{record(ids[1])});
  store->send(P::currentItemIdChanged{ids[2]});
  ASSERT_TRUE(store->state().current);
  EXPECT_EQ(store->state().current->projectItemId, ids[2]);
  EXPECT_EQ(store->state().current->editableItem.get(), std::nullopt);
  EXPECT_FALSE(store->state().next);
  EXPECT_EQ(store->state().currentItem.get(), std::nullopt);

  // The editor's own query answers; its report publishes the record.
  // The record is read from the editor, not from the report.
  const auto c = record(ids[2]);
  store->send(P::current{PresentationAction<PhotoEditorFeature::Action>::presented(
      PhotoEditorFeature::editableItemChanged{c})});
  EXPECT_EQ(store->state().currentItem.get(), store->state().current->editableItem.get());
  // A report of none empties the record but keeps the editor.
  store->send(P::current{PresentationAction<PhotoEditorFeature::Action>::presented(
      PhotoEditorFeature::editableItemChanged{std::nullopt})});
  EXPECT_EQ(store->state().currentItem.get(), std::nullopt);
  EXPECT_TRUE(store->state().current);
}

// Leaving a photo keeps the active display's positions: the content
// display's in the grid and single modes, the stage display's otherwise.
TEST_F(PhotoEditors, PositionsOfAPhotoLeftComeBackWithTheScaleOfTheZoomSettings) {
  struct Case {
    ProjectMode mode;
    bool stageIsActive;
  };
  for (const Case& c : {Case{ProjectMode::single, false}, Case{ProjectMode::grid, false},
                        Case{ProjectMode::develop, true}, Case{ProjectMode::crop, true}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    navSession.withLock([&](NavSession& s) { s.setMode(c.mode); });
    auto store = editors();
    store->send(P::currentItemIdChanged{ids[0]});
    const auto& s = store->state();
    (c.stageIsActive ? s.stageDisplay : s.contentDisplay).image->setInteractionState(positionsAt(0.2, 0.7));
    (c.stageIsActive ? s.contentDisplay : s.stageDisplay).image->setInteractionState(positionsAt(0.9, 0.9));
    store->send(P::currentItemIdChanged{ids[1]});
    // A photo never left gets the default positions.
    EXPECT_EQ(s.contentDisplay.interactionState().imagePosition, ImagePosition::center());
    EXPECT_EQ(s.stageDisplay.interactionState().imagePosition, ImagePosition::center());

    zoomSettings.withLock([](ZoomSettings& z) { z.zoomToActualPixels(); });
    store->send(P::currentItemIdChanged{ids[0]});
    for (const auto* display : {&s.contentDisplay, &s.stageDisplay}) {
      const auto shown = display->interactionState();
      EXPECT_EQ(shown.imagePosition, positionsAt(0.2, 0.7).imagePosition);
      EXPECT_EQ(shown.lastTouchedPosition, positionsAt(0.2, 0.7).lastTouchedPosition);
      EXPECT_EQ(shown.imageScale, ImageScale(ImageScale::ScaleOfContent{1.0}));
    }
    zoomSettings.withLock([](ZoomSettings& z) { z.zoomToFit(); });
  }
}

TEST_F(PhotoEditors, NoCurrentIdClearsTheEditorsButCallsNoDisplayAndKeepsThePositions) {
  auto store = editors();
  store->send(P::currentItemIdChanged{ids[0]});
  store->send(P::nextItemChanged{record(ids[1])});
  store->state().contentDisplay.image->setContent(someContent);
  store->send(P::currentItemIdChanged{std::nullopt});
  const auto& s = store->state();
  EXPECT_FALSE(s.current);
  EXPECT_FALSE(s.next);
  EXPECT_EQ(s.currentItem.get(), std::nullopt);
  EXPECT_TRUE(s.contentDisplay.image->interaction.get().content);
  EXPECT_EQ(s.interactionStateCache.count(ids[0]), 1u);
}

TEST_F(PhotoEditors, TheCurrentPhotosRecordIsNeverPreparedAndAChangedRecordRebuildsNext) {
  auto store = editors();
  const auto a = record(ids[0]);
  auto b = record(ids[1]);
  store->send(P::currentItemIdChanged{ids[0]});
  store->send(P::nextItemChanged{b});
  const auto identity = store->state().next.identity();
  store->send(P::nextItemChanged{a});
  EXPECT_EQ(store->state().next.identity(), identity);
  EXPECT_EQ(store->state().next->projectItemId, ids[1]);

  b->originalFileName = "renamed.jpg";
  store->send(P::nextItemChanged{b});
  EXPECT_NE(store->state().next.identity(), identity);
  EXPECT_EQ(store->state().next->editableItem.get(), b);
}

// The current id chosen before the editors' task starts is presented at
// the start; the task then sends its later distinct values.
TEST_F(PhotoEditors, TheTaskPresentsTheCurrentIdOfItsStartThenSendsOnlyLaterDistinctValues) {
  currentItemId.set(ids[0]);
  auto store = editors();
  EXPECT_FALSE(store->state().current);
  store->send(P::task{});
  ASSERT_TRUE(store->state().current);
  EXPECT_EQ(store->state().current->projectItemId, ids[0]);
  currentItemId.set(ids[1]);
  store->receive(P::currentItemIdChanged{ids[1]});
  const auto b = record(ids[1]);
  nextItem.set(b);
  store->receive(P::nextItemChanged{b});
  store->skipInFlightEffects();
}

// A slider dragged in the develop editor: while the drag lasts, the stage
// display renders the edits the editor holds (the pipeline still the stored
// edit's); when it ends, the request goes and the display keeps the last one.
TEST_F(PhotoEditors, OnlyTheStageDisplayFollowsALiveSliderAndTheEndOfTheDragLeavesIt) {
  navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::develop); });
  const ResolvedPhoto photo = renderablePhoto();
  const auto stored = photo.renderConfig();
  ASSERT_TRUE(stored);
  auto store = makeStore<P>(project.run([&] {
    P::State state(1, currentItemId, nextItem, zoomSettings, navSession, isLoading.reader(), nullptr);
    state.current = state.makeEditorState(photo.projectItemId, photo);
    state.current->editableItem = SharedFetch<std::optional<ResolvedPhoto>>(std::optional<ResolvedPhoto>(photo));
    state.current->detailEditor = std::nullopt;
    state.current->presentEditorForMode();
    return state;
  }));
  ASSERT_TRUE(store->state().current->detailEditor);
  const auto drag = [&](double exposure) {
    store->send(P::current{PresentationAction<PhotoEditorFeature::Action>::presented(PhotoEditorFeature::detailEditor{
        PresentationAction<DetailEditorFeature::Action>::presented(DetailEditorFeature::editList{EditListFeature::Action(
            EditListFeature::editors{LayerEditorsFeature::editor{{EditLayerID::balance(), balanceSetTo(photo, exposure)}}})})})});
  };
  // No interaction: the edits held are no request.
  drag(0.25);
  EXPECT_EQ(store->state().currentRenderConfig(), std::nullopt);
  EXPECT_EQ(store->state().stageDisplay.renderService->config, std::nullopt);

  const auto slider = InteractionID::slider("exposure");
  project.run([&] { beginInteraction(interactionTracker(), slider); });
  drag(0.5);
  const auto first = store->state().stageDisplay.renderService->config;
  ASSERT_TRUE(first);
  EXPECT_EQ(first, store->state().currentRenderConfig());
  EXPECT_EQ(first, withExposure(photo, 0.5).renderConfig());
  EXPECT_EQ(first->pipelineDescriptor, stored->pipelineDescriptor);
  EXPECT_NE(first->edits, stored->edits);
  drag(0.75);
  const auto second = store->state().stageDisplay.renderService->config;
  EXPECT_EQ(second, withExposure(photo, 0.75).renderConfig());

  project.run([&] { endInteraction(interactionTracker(), slider); });
  drag(0.8);
  EXPECT_EQ(store->state().currentRenderConfig(), std::nullopt);
  EXPECT_EQ(store->state().stageDisplay.renderService->config, second);
  EXPECT_EQ(store->state().contentDisplay.renderService->config, std::nullopt);
}

// A balance step shows its picture before anything is stored: the stepped
// record goes to the displays at once, built on the steps not stored yet; a
// record of an earlier step, arriving while a later one waits for the
// writer, is kept from them, and the record that holds the last step is
// followed again. A step of more than the photo on show shows nothing ahead.
TEST_F(PhotoEditors, ABalanceStepIsShownBeforeItIsStoredAndNoEarlierPictureFollowsIt) {
  navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::develop); });
  const ResolvedPhoto photo = sizedPhoto();
  BalanceConfigs configs;
  configs.exposure = {0.5, 0.5, 2.0};
  project.run([&] {
    EditorsShowing editors = showing(photo);
    P::State& state = editors.state;
    ASSERT_EQ(editors.shown(), EditorsShowing::of(photo));

    state.showBalanceStepAhead(std::nullopt, BalanceID::exposure, configs, BalanceDirection::up, BalanceModifier::normal);
    EXPECT_EQ(editors.shown(), EditorsShowing::of(photo));
    state.writeShownAheadStored();

    state.showBalanceStepAhead(photo.projectItemId, BalanceID::exposure, configs, BalanceDirection::up,
                               BalanceModifier::normal);
    EXPECT_EQ(editors.shown(), EditorsShowing::of(withExposure(photo, 0.5)));
    state.showBalanceStepAhead(photo.projectItemId, BalanceID::exposure, configs, BalanceDirection::up,
                               BalanceModifier::normal);
    EXPECT_EQ(state.currentItem.get(), withExposure(photo, 1.0));
    EXPECT_EQ(editors.shown(), EditorsShowing::of(withExposure(photo, 1.0)));

    // The first step stored and observed: not shown, the second is not yet.
    state.writeShownAheadStored();
    editors.report(withExposure(photo, 0.5));
    EXPECT_EQ(editors.shown(), EditorsShowing::of(withExposure(photo, 1.0)));
    EXPECT_EQ(state.currentItem.get(), withExposure(photo, 1.0));
    // The record of both steps: followed, and nothing is held ahead any more.
    ResolvedPhoto both = withExposure(photo, 1.0);
    both.projectEditVersion = EditVersion{42};
    editors.report(both);
    EXPECT_EQ(state.currentItem.get(), both);
    EXPECT_EQ(editors.shown(), EditorsShowing::of(both));
    EXPECT_FALSE(state.steppedRecord);
    state.writeShownAheadStored();
    EXPECT_EQ(state.unstoredWrites, 0);
    editors.report(withExposure(photo, 0.25));
    EXPECT_EQ(editors.shown(), EditorsShowing::of(withExposure(photo, 0.25)));
  });
}

// A look key shows its look before it is stored, as a balance step does:
// the record takes the look, a balance step after it is shown on top of it,
// the key pressed again with the toggle shows the base look, and a look the
// list does not hold shows nothing new. Each counts as a queued write, and
// a record of an earlier write is kept from the displays until the last.
TEST_F(PhotoEditors, ALookIsShownBeforeItIsStored) {
  navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::develop); });
  const ResolvedPhoto photo = sizedPhoto();
  BalanceConfigs configs;
  configs.exposure = {0.5, 0.5, 2.0};
  ResolvedLook muted;
  muted.formations.isEnabled = false;
  const LookListItem film(7, LookShortcut::one, LookDocument(lookDocumentId(7), "Film", muted));
  const LooksList::Value looks{{}, {film}};
  ResolvedPhoto withFilm = photo;
  withFilm.takeLook(&film);
  project.run([&] {
    EditorsShowing editors = showing(photo);
    P::State& state = editors.state;
    ASSERT_NE(EditorsShowing::of(withFilm), EditorsShowing::of(photo));

    state.showLookAhead(photo.projectItemId, film.lookId, looks, true);
    EXPECT_EQ(state.currentItem.get(), withFilm);
    EXPECT_EQ(editors.shown(), EditorsShowing::of(withFilm));
    state.showBalanceStepAhead(photo.projectItemId, BalanceID::exposure, configs, BalanceDirection::up,
                               BalanceModifier::normal);
    EXPECT_EQ(editors.shown(), EditorsShowing::of(withExposure(withFilm, 0.5)));
    // The photo carries the look now: pressed again, the base look.
    state.showLookAhead(photo.projectItemId, film.lookId, looks, true);
    EXPECT_EQ(state.currentItem.get(), withExposure(photo, 0.5));
    state.showLookAhead(photo.projectItemId, 99, looks, false);
    EXPECT_EQ(state.currentItem.get(), withExposure(photo, 0.5));
    EXPECT_EQ(state.unstoredWrites, 4);

    // The look's record, stored and observed while the others wait.
    state.writeShownAheadStored();
    editors.report(withFilm);
    EXPECT_EQ(editors.shown(), EditorsShowing::of(withExposure(photo, 0.5)));
    // The record of every write: followed at once.
    ResolvedPhoto all = withExposure(photo, 0.5);
    all.projectEditVersion = EditVersion{43};
    editors.report(all);
    EXPECT_EQ(state.currentItem.get(), all);
    EXPECT_FALSE(state.steppedRecord);
    for (int i = 0; i < 3; ++i) state.writeShownAheadStored();
    EXPECT_EQ(state.unstoredWrites, 0);
    editors.report(withFilm);
    EXPECT_EQ(editors.shown(), EditorsShowing::of(withFilm));
  });
}

TEST_F(PhotoEditors, EditorsShareSessionZoomAndPanelWidths) {
  auto state = project.run([&] {
    return P::State(1, currentItemId, nextItem, zoomSettings, navSession, isLoading.reader(), nullptr);
  });
  auto first = project.run([&] { return state.makeEditorState(ids[0], std::nullopt); });
  auto second = project.run([&] { return state.makeEditorState(ids[1], std::nullopt); });
  EXPECT_EQ(first.detailEditorPreferences.get(), (DetailEditorPreferences{300, 300}));
  first.detailEditorPreferences.withLock([](DetailEditorPreferences& p) { p.sidebarWidth = 340; });
  EXPECT_EQ(second.detailEditorPreferences.get().sidebarWidth, 340);
  first.navSession.withLock([](NavSession& s) { s.setMode(ProjectMode::develop); });
  EXPECT_EQ(navSession.get().mode(), ProjectMode::develop);
  second.zoomSettings.withLock([](ZoomSettings& z) { z.zoomToFill(); });
  EXPECT_EQ(zoomSettings.get().mode, ZoomSettings::Mode::fill);
}

// --- Lightbox

using Lightbox = ModeFixture;

TEST_F(Lightbox, HidingSendsNoneOnBothStreamsAndShowingPutsThePhotoBackWhereItWas) {
  currentItemId.set(ids[0]);
  nextItem.set(record(ids[1]));
  setVisible(true);
  auto store = lightbox();
  store->send(L::task{});
  store->receive(L::currentItemIdChanged{ids[0]});
  store->receive(L::nextItemChanged{record(ids[1])});
  ASSERT_TRUE(store->state().current);
  ASSERT_TRUE(store->state().next);
  store->state().lightboxDisplay.image->setInteractionState(positionsAt(0.3, 0.6));

  setVisible(false);
  store->receive(L::currentItemIdChanged{std::nullopt});
  store->receive(L::nextItemChanged{std::nullopt});
  EXPECT_FALSE(store->state().current);
  EXPECT_FALSE(store->state().next);
  EXPECT_EQ(store->state().currentItem.get(), std::nullopt);

  setVisible(true);
  store->receive(L::currentItemIdChanged{ids[0]});
  store->receive(L::nextItemChanged{record(ids[1])});
  EXPECT_EQ(store->state().current->projectItemId, ids[0]);
  EXPECT_EQ(store->state().lightboxDisplay.interactionState().imagePosition, positionsAt(0.3, 0.6).imagePosition);
  store->skipInFlightEffects();
}

TEST_F(Lightbox, TheCurrentIdAgainChangesNothingAndThePreparedItemIsPromoted) {
  auto store = lightbox();
  store->send(L::currentItemIdChanged{ids[0]});
  const auto b = record(ids[1]);
  store->send(L::nextItemChanged{b});
  const auto identity = store->state().current.identity();
  store->state().lightboxDisplay.image->setContent(someContent);
  store->send(L::currentItemIdChanged{ids[0]});
  EXPECT_EQ(store->state().current.identity(), identity);
  EXPECT_TRUE(store->state().next);
  EXPECT_TRUE(store->state().interactionStateCache.empty());
  EXPECT_TRUE(store->state().lightboxDisplay.image->interaction.get().content);

  // The photo on show is never prepared.
  store->send(L::nextItemChanged{record(ids[0])});
  EXPECT_EQ(store->state().next->projectItemId, ids[1]);

  const auto prepared = *store->state().next;
  store->send(L::currentItemIdChanged{ids[1]});
  EXPECT_EQ(*store->state().current, prepared);
  EXPECT_FALSE(store->state().next);
  EXPECT_EQ(store->state().currentItem.get(), b);

  // The item reporting none empties the record and stays.
  store->send(L::current{PresentationAction<Item::Action>::presented(Item::editableItemChanged{std::nullopt})});
  EXPECT_EQ(store->state().currentItem.get(), std::nullopt);
  EXPECT_TRUE(store->state().current);
}

TEST_F(Lightbox, ZoomsOnItsOwnFromTheSmallInset) {
  auto store = lightbox();
  const ZoomSettings zoom = store->state().zoomSettings.get();
  EXPECT_EQ(zoom.mode, ZoomSettings::Mode::inset);
  EXPECT_EQ(zoom.inset, ZoomSettings::Inset::small);
  EXPECT_EQ(zoom.pixels, ZoomSettings::Pixels::actual);
  EXPECT_FALSE(store->state().zoomSettings == Shared<ZoomSettings>(ZoomSettings()) &&
               &store->state().zoomSettings == &zoomSettings);
}

// --- Lightbox item

using LightboxItem = ModeFixture;

TEST_F(LightboxItem, TheTaskLoadsOnlyARecordTheItemWasMadeWithout) {
  // Made with a record that differs from the stored one: a load would
  // replace it (and fail the step as an unasserted change).
  auto stale = record(ids[0]);
  stale->originalFileName = "stale.jpg";
  auto withRecord = makeStore<Item>(project.run([&] { return Item::State(1, ids[0], stale); }));
  withRecord->send(Item::task{});
  withRecord->skipInFlightEffects();
  EXPECT_EQ(withRecord->state().editableItem.get(), stale);

  auto without = makeStore<Item>(project.run([&] { return Item::State(1, ids[1], std::nullopt); }));
  without->send(Item::task{});
  // The loaded record reaches the parent through the change stream.
  without->receive(Item::editableItemChanged{record(ids[1])});
  EXPECT_EQ(without->state().editableItem.get(), record(ids[1]));
  without->skipInFlightEffects();
}

// The first fetch, started with the item, can land before the view starts
// the task: the lightbox published no record, so the one found is told.
TEST_F(LightboxItem, MadeWithoutARecordItTellsTheRecordItsFirstFetchBroughtBeforeTheTask) {
  auto store = makeStore<Item>(project.run([&] { return Item::State(1, ids[1], std::nullopt); }));
  deliver();
  ASSERT_EQ(store->state().editableItem.get(), record(ids[1]));
  store->send(Item::task{});
  store->receive(Item::editableItemChanged{record(ids[1])});
  store->skipInFlightEffects();
}

TEST_F(LightboxItem, ReportsEveryLaterRecordAndAPhotoThatStopsResolving) {
  const auto a = record(ids[0]);
  auto store = makeStore<Item>(project.run([&] { return Item::State(1, ids[0], a); }));
  store->send(Item::task{});
  project.sql("UPDATE projectItems SET primaryImageId = NULL WHERE id = " + std::to_string(ids[0]));
  deliver();
  store->receive(Item::editableItemChanged{std::nullopt});
  project.sql("UPDATE projectItems SET primaryImageId = (SELECT id FROM projectImages WHERE projectItemId = " +
              std::to_string(ids[0]) + ") WHERE id = " + std::to_string(ids[0]));
  deliver();
  store->receive(Item::editableItemChanged{a});
  EXPECT_EQ(store->state().projectItemId, ids[0]);
  store->skipInFlightEffects();
}

}  // namespace
}  // namespace pelora
