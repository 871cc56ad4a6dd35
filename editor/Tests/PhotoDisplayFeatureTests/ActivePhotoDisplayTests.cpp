#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "Dependencies/BuiltinDependencies.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ImageThumbnailClient/ImageThumbnailClient.h"
#include "LibRAW/LibRAW.h"
#include "TiledDisplayView/DisplayImageView.h"
#include "PhotoDisplayFeature/ActivePhotoDisplayFeature.h"
#include "PhotoDisplayFeature/RenderConfiguration.h"
#include "PhotoDisplayFeature/ZoomProjection.h"
#include "PhotoDisplayTesting.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using ActiveDisplay = ActivePhotoDisplayFeature;
using testing::rawPhoto;
using testing::ScriptedRenderService;
using Caching = RenderConfig::CachingMode;

ResolvedPhoto unprocessedPhoto(std::int64_t id) {
  ResolvedPhoto photo = rawPhoto(id);
  photo.importItemStatus = ImportItemStatus::processing;
  return photo;
}

// An edit of the photo: a new record of the same item.
ResolvedPhoto edited(ResolvedPhoto photo) {
  photo.geometryComponent.crop.settings.value.scaleAfterFit = 0.5;
  return photo;
}

// A display over shared values the test writes, with a scripted render
// service, and thumbnails of 40 × 30 that take a second on the test clock.
struct Display {
  // Shared values start with their values: a store asserts every later write.
  explicit Display(std::optional<ResolvedPhoto> currentItem = std::nullopt, bool active = true,
                   std::optional<ResolvedPhoto> upcomingItem = std::nullopt)
      : isActive(active), current(std::move(currentItem)), upcoming(std::move(upcomingItem)) {}

  std::shared_ptr<ScriptedRenderService> render = std::make_shared<ScriptedRenderService>();
  Shared<bool> isActive;
  Shared<std::optional<ResolvedPhoto>> current;
  Shared<std::optional<ResolvedPhoto>> upcoming;
  Shared<ZoomSettings> zoom{ZoomSettings()};
  Shared<double> renderScale{0.0};

  void prepare(DependencyValues& values) const {
    values.set<PhotoRenderingClient>(ScriptedRenderService::client(render));
    values.set<ImageThumbnailClient>(ImageThumbnailClient{.fetchThumbnailImage = [](const ImageSourceReference&) {
      dependency<ContinuousClockKey>()->sleep(1s);
      return std::optional<Bitmap>(Bitmap(PixelFormat::rgba8, 40, 30));
    }});
  }
  ActiveDisplay::State state() const {
    auto values = DependencyValues::current();
    prepare(values);
    return withDependencies(values, [&] { return ActiveDisplay::State(isActive, current, upcoming, zoom, renderScale); });
  }
  std::unique_ptr<TestStore<ActiveDisplay>> store() const {
    return std::make_unique<TestStore<ActiveDisplay>>(state(), ActiveDisplay{}, [this](DependencyValues& values) { prepare(values); });
  }
};

std::optional<Size> contentSize(const ActiveDisplay::State& state) {
  const auto& content = state.image->interaction.get().content;
  if (!content) return std::nullopt;
  return content->sizeInPixels;
}
bool hasPlaceholder(const ActiveDisplay::State& state) {
  return state.image->drawer->service->placeholderDisplayImage().has_value();
}

std::optional<RenderConfig> shownRequest(const ResolvedPhoto& photo, bool audition = false) {
  return makeRenderConfig(Caching::maximum, photo, true, audition);
}

// What a render request does for each kind of item, changed or not. A
// thumbnail fetch of the item is running when the request comes; whether it
// still delivers afterwards shows whether the request cancelled it.
TEST(ActivePhotoDisplayTests, RenderItemFollowsTheTableOfItemsAndChanges) {
  ResolvedPhoto offline = unprocessedPhoto(5);
  offline.isVolumeOffline = true;
  ResolvedPhoto missing = rawPhoto(5);
  missing.isFileMissing = true;
  ResolvedPhoto noSource = unprocessedPhoto(5);
  noSource.location.reset();
  enum class Shows { nothing, render, thumbnail };
  struct Case {
    const char* name;
    ResolvedPhoto item;
    bool didChangeItem;
    bool fetchesAgain;        // sends fetchThumbnail for the item
    bool earlierFetchArrives; // the running fetch was not cancelled
    Shows shows;
  };
  const Case cases[] = {
      {"offline, changed", offline, true, false, false, Shows::nothing},
      {"offline, same item", offline, false, false, false, Shows::nothing},
      {"missing, changed", missing, true, false, false, Shows::nothing},
      {"missing, same item", missing, false, false, false, Shows::nothing},
      {"processed, changed", rawPhoto(5), true, false, false, Shows::render},
      {"processed, same item", rawPhoto(5), false, false, true, Shows::render},
      {"not processed, changed", unprocessedPhoto(5), true, true, false, Shows::thumbnail},
      {"not processed, same item", unprocessedPhoto(5), false, false, true, Shows::thumbnail},
      {"not processed, no source", noSource, true, false, false, Shows::nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Display display(c.item);
    auto store = display.store();
    const auto reference = *rawPhoto(5).imageSourceReference();
    const bool startsWithFetch = c.item.imageSourceReference().has_value();
    if (startsWithFetch) store->send(ActiveDisplay::fetchThumbnail{5, reference});
    store->send(ActiveDisplay::renderItem{c.item, false, c.didChangeItem});
    if (c.fetchesAgain) store->receive(ActiveDisplay::fetchThumbnail{5, *c.item.imageSourceReference()});
    store->advance(1s);
    if (c.earlierFetchArrives || c.fetchesAgain) store->receive<ActiveDisplay::fetchThumbnailResponse>();
    const ActiveDisplay::State& state = store->state();
    switch (c.shows) {
      case Shows::nothing:
        EXPECT_EQ(contentSize(state), std::nullopt);
        EXPECT_FALSE(state.image->hasGenerator());
        EXPECT_FALSE(hasPlaceholder(state));
        break;
      case Shows::render:
        EXPECT_EQ(contentSize(state), (Size{6000, 4000}));
        EXPECT_TRUE(state.image->hasGenerator());
        EXPECT_EQ(state.renderService->config, shownRequest(c.item));
        EXPECT_FALSE(hasPlaceholder(state));  // a late thumbnail of a processed photo is dropped
        break;
      case Shows::thumbnail:
        EXPECT_EQ(contentSize(state), (Size{40, 30}));
        EXPECT_FALSE(state.image->hasGenerator());
        EXPECT_TRUE(hasPlaceholder(state));
        break;
    }
  }
}

TEST(ActivePhotoDisplayTests, ReturningBeforeTheThumbnailArrivesDropsItAndDisplaysFromScratch) {
  const ResolvedPhoto shown = rawPhoto(1);
  const ResolvedPhoto pending = unprocessedPhoto(2);
  Display display(shown);
  display.render->memory = [](double scale, const RenderConfig&) {
    return std::optional(DisplayRenderResponse{scale, testing::solidImage(600, 400)});
  };
  auto store = display.store();
  store->send(ActiveDisplay::task{});
  store->receive(ActiveDisplay::renderItem{shown, false, true});
  EXPECT_TRUE(hasPlaceholder(store->state()));  // from memory

  display.current.set(pending);
  store->receive(ActiveDisplay::renderItem{pending, false, true}, [&](ActiveDisplay::State&) { display.current.set(pending); });
  store->receive(ActiveDisplay::fetchThumbnail{2, *pending.imageSourceReference()});
  EXPECT_FALSE(hasPlaceholder(store->state()));

  display.current.set(shown);
  store->receive(ActiveDisplay::renderItem{shown, false, true}, [&](ActiveDisplay::State&) { display.current.set(shown); });
  store->advance(1s);  // the thumbnail would have arrived now
  EXPECT_EQ(contentSize(store->state()), (Size{6000, 4000}));
  EXPECT_EQ(store->state().renderService->config, shownRequest(shown));
  EXPECT_TRUE(hasPlaceholder(store->state()));
  store->skipInFlightEffects();
}

TEST(ActivePhotoDisplayTests, EditsAuditionsAndActivityDecideWhatIsRendered) {
  const ResolvedPhoto first = rawPhoto(1);
  const ResolvedPhoto photo = rawPhoto(2);
  const ResolvedPhoto edit = edited(photo);
  Display display(first, false);
  display.render->memory = [](double scale, const RenderConfig&) {
    return std::optional(DisplayRenderResponse{scale, testing::solidImage(600, 400)});
  };
  auto store = display.store();
  store->send(ActiveDisplay::task{});
  // Inactive: nothing, even for another photo.
  display.current.set(photo);
  store->skipReceivedActions();
  EXPECT_FALSE(store->state().image->hasGenerator());

  // Active again: the latest item, with the latest triple (a change).
  display.isActive.set(true);
  store->receive(ActiveDisplay::renderItem{photo, false, true}, [&](ActiveDisplay::State&) { display.isActive.set(true); });
  const auto lookups = display.render->fulfilledCalls().size();
  EXPECT_GT(lookups, 0u);

  // An audition right after the change repeats the full display.
  auto audition = sharedAudition();
  audition.set(Audition{Audition::Trigger::hold});
  store->receive(ActiveDisplay::renderItem{photo, true, true},
                 [&](ActiveDisplay::State& s) { s.audition.set(Audition{Audition::Trigger::hold}); });
  EXPECT_GT(display.render->fulfilledCalls().size(), lookups);  // looked up a placeholder again
  EXPECT_EQ(store->state().renderService->config, shownRequest(photo, true));

  // An edit re-renders over what is shown: no reset, the placeholder stays.
  display.current.set(edit);
  store->receive(ActiveDisplay::renderItem{edit, true, false}, [&](ActiveDisplay::State&) { display.current.set(edit); });
  EXPECT_TRUE(hasPlaceholder(store->state()));
  EXPECT_EQ(store->state().renderService->config, shownRequest(edit, true));
  EXPECT_EQ(contentSize(store->state()), (Size{3000, 2000}));

  // After that change, ending the audition only re-renders.
  const auto before = display.render->fulfilledCalls().size();
  audition.set(std::nullopt);
  store->receive(ActiveDisplay::renderItem{edit, false, false}, [&](ActiveDisplay::State& s) { s.audition.set(std::nullopt); });
  EXPECT_EQ(display.render->fulfilledCalls().size(), before);
  EXPECT_EQ(store->state().renderService->config, shownRequest(edit));

  // An equal record does nothing (a render request here would fail the next step).
  display.current.set(edit);

  // No current item clears the display.
  display.current.set(std::nullopt);
  store->receive(ActiveDisplay::clearDisplay{}, [&](ActiveDisplay::State&) { display.current.set(std::nullopt); });
  EXPECT_FALSE(store->state().image->hasGenerator());
  EXPECT_EQ(contentSize(store->state()), std::nullopt);
  store->skipInFlightEffects();
}

// A photo whose file the last render could not read as an image is shown
// from scratch whenever it comes to be rendered again, as when the display
// becomes active on returning to develop: its picture is asked for anew,
// and a file repaired meanwhile shows. A readable photo on show is left as
// it is.
constexpr const char* kNotRAW = "The file could not be read as an image: the file is not a RAW file of a kind Pelora reads.";

// The display's renders fail as those of a file that is no RAW file.
void failToRead(Display& display) {
  display.render->render = [](double, const RenderConfig&) -> std::optional<DisplayRenderResponse> {
    throw RAWDataDamagedError(RAWDataDamagedError::Kind::notRAW, -1);
  };
}

// The display started and made active on `photo`, and the render its view
// runs run once: a picture, or (`unreadable`) the file's failure.
std::unique_ptr<TestStore<ActiveDisplay>> shownOnce(Display& display, const ResolvedPhoto& photo, bool unreadable) {
  auto store = display.store();
  store->send(ActiveDisplay::task{});
  display.isActive.set(true);
  store->receive(ActiveDisplay::renderItem{photo, false, true}, [&](ActiveDisplay::State&) { display.isActive.set(true); });
  const auto generator = store->state().renderService->generator();
  EXPECT_TRUE(generator);
  if (!generator) return store;
  const DisplayImageConfig config{{0, 0}, 0.1, {600, 400}};
  if (unreadable) EXPECT_THROW(generator->generateAsync(config, {}), DisplayImageSourceUnreadableError);
  else EXPECT_TRUE(generator->generateAsync(config, {}));
  return store;
}

TEST(ActivePhotoDisplayTests, APhotoWhoseFileCouldNotBeReadIsAskedForAnewWhenRenderedAgain) {
  for (const bool unreadable : {false, true}) {
    SCOPED_TRACE(unreadable ? "unreadable" : "readable");
    const ResolvedPhoto photo = rawPhoto(2);
    Display display(photo, false);
    if (unreadable) failToRead(display);
    auto store = shownOnce(display, photo, unreadable);
    const auto generation = store->state().image->drawer->service->generatorGeneration();

    // Away (the grid) and back: the same report of the photo again.
    display.isActive.set(false);
    display.isActive.set(true);
    store->receive(ActiveDisplay::renderItem{photo, false, true}, [&](ActiveDisplay::State& s) {
      display.isActive.set(true);
      if (unreadable)
        s.unreadablePhotos.withLock([&](UnreadablePhotos& photos) { photos.note(*photo.imageSourceReference(), kNotRAW); });
    });
    EXPECT_EQ(store->state().image->drawer->service->generatorGeneration() > generation, unreadable);
    EXPECT_EQ(store->state().renderService->config, shownRequest(photo));
    EXPECT_EQ(contentSize(store->state()), (Size{6000, 4000}));
    store->skipInFlightEffects();
  }
}

// The photo on show, found unreadable, is shown again from scratch once its
// note goes without a picture of this display's (its file changed, or
// another display read it): the display asks for its picture anew. Another
// photo's note going changes nothing, and neither does one going while the
// display is inactive.
TEST(ActivePhotoDisplayTests, APhotoOnShowFoundUnreadableIsShownAgainOnceItsNoteGoes) {
  const ResolvedPhoto photo = rawPhoto(2), other = rawPhoto(3);
  Display display(photo, false);
  failToRead(display);
  auto store = shownOnce(display, photo, true);
  const auto note = [&](const ResolvedPhoto& shown, std::optional<std::string> sentence) {
    store->state().unreadablePhotos.withLock(
        [&](UnreadablePhotos& photos) { photos.note(*shown.imageSourceReference(), sentence); });
  };
  note(other, kNotRAW);
  note(other, std::nullopt);
  store->advance(std::chrono::milliseconds(20));
  const auto generation = store->state().image->drawer->service->generatorGeneration();

  // The file changed: its note goes, and the photo is shown from scratch.
  display.render->render = nullptr;
  note(photo, std::nullopt);
  store->receive(ActiveDisplay::readsAgain{photo});
  EXPECT_GT(store->state().image->drawer->service->generatorGeneration(), generation);
  EXPECT_EQ(store->state().renderService->config, shownRequest(photo));

  // Inactive meanwhile: nothing.
  note(photo, kNotRAW);
  store->advance(std::chrono::milliseconds(20));
  display.isActive.set(false);
  store->advance(std::chrono::milliseconds(20));
  note(photo, std::nullopt);
  store->advance(std::chrono::milliseconds(20));
  store->skipInFlightEffects();
}

// A parent that has written a new record of the photo on show renders it at
// once; the stream's later render of the same record writes no new picture.
// Anything else is left to the stream.
TEST(ActivePhotoDisplayTests, ANewRecordOfThePhotoOnShowRendersAtOnceAndOnlyOnce) {
  const ResolvedPhoto photo = rawPhoto(2);
  const ResolvedPhoto edit = edited(photo);
  struct Case {
    const char* name;
    bool active;
    bool shown;  // the display was set up for `photo` first
    std::optional<ResolvedPhoto> record;
    bool rendersNow;
  };
  const Case cases[] = {
      {"an edit of the photo on show", true, true, edit, true},
      {"an equal record", true, true, photo, false},
      {"an inactive display", false, true, edit, false},
      {"nothing shown yet", true, false, edit, false},
      {"another photo", true, true, edited(rawPhoto(3)), false},
      {"no record", true, true, std::nullopt, false},
      {"the file missing", true, true, [&] { auto r = edit; r.isFileMissing = true; return r; }(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Display display(photo, c.active);
    ActiveDisplay::State state = display.state();
    if (c.shown) state.displayItem(photo);
    const auto generation = state.image->drawer->service->generatorGeneration();
    const auto request = state.renderService->config;
    display.current.set(c.record);
    state.renderCurrentRecordNow();
    if (!c.rendersNow) {
      EXPECT_EQ(state.image->drawer->service->generatorGeneration(), generation);
      EXPECT_EQ(state.renderService->config, request);
      continue;
    }
    EXPECT_EQ(state.image->drawer->service->generatorGeneration(), generation + 1);
    EXPECT_EQ(state.renderService->config, shownRequest(*c.record));
    // The same record through the stream.
    state.refreshRender(*c.record, false);
    EXPECT_EQ(state.image->drawer->service->generatorGeneration(), generation + 1);
  }
}

// A parent that switches photos displays the new one at once; the stream's
// report of the same switch, arriving later, leaves its render alone, while
// one of a photo displayed otherwise (or not at all) displays it anew.
TEST(ActivePhotoDisplayTests, TheStreamsReportOfASwitchAlreadyDisplayedChangesNothing) {
  const ResolvedPhoto photo = rawPhoto(2);
  struct Case {
    const char* name;
    std::optional<ResolvedPhoto> displayed;
    bool displaysAgain;
  };
  const Case cases[] = {
      {"displayed by the parent", photo, false},
      {"another photo displayed", rawPhoto(3), true},
      {"an earlier record of it displayed", edited(photo), true},
      {"nothing displayed", std::nullopt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Display display(photo);
    ActiveDisplay::State state = display.state();
    if (c.displayed) state.displayItem(*c.displayed);
    const auto generation = state.image->drawer->service->generatorGeneration();
    withDependencies([&](DependencyValues& values) { display.prepare(values); },
                     [&] { (void)ActiveDisplay{}.reduce(state, ActiveDisplay::renderItem{photo, false, true}); });
    EXPECT_EQ(state.renderService->config, shownRequest(photo));
    EXPECT_TRUE(state.image->hasGenerator());
    EXPECT_EQ(state.image->drawer->service->generatorGeneration() != generation, c.displaysAgain);
  }
}

TEST(ActivePhotoDisplayTests, TheUpcomingPhotoIsPreparedOncePerNewValue) {
  Display display(std::nullopt, true, rawPhoto(10));
  auto cancelled = std::make_shared<std::atomic<int>>(0);
  display.render->render = [cancelled](double scale, const RenderConfig&) -> std::optional<DisplayRenderResponse> {
    try {
      dependency<ContinuousClockKey>()->sleep(1s);
    } catch (const CancellationError&) {
      ++*cancelled;
      throw;
    }
    if (isCancelled()) ++*cancelled;
    return DisplayRenderResponse{scale, nullptr};
  };
  auto store = display.store();
  store->setExhaustivity(Exhaustivity::off);
  store->send(ActiveDisplay::task{});
  store->receive(ActiveDisplay::clearDisplay{});  // no current item
  // The value present at the start is not prepared, nor one at render scale 0.
  display.upcoming.set(rawPhoto(11));
  store->skipReceivedActions();
  EXPECT_TRUE(display.render->resolvedCalls().empty());

  display.renderScale.set(0.5);
  sharedAudition().set(Audition{Audition::Trigger::toggle});  // plays no part in a preparation
  display.upcoming.set(rawPhoto(12));
  store->skipReceivedActions();
  display.upcoming.set(rawPhoto(12));  // a repeat
  store->skipReceivedActions();
  display.upcoming.set(rawPhoto(13));  // cancels the preparation of 12
  store->skipReceivedActions();
  store->advance(1s);
  const auto calls = display.render->resolvedCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], (ScriptedRenderService::Call{0.5, *makeRenderConfig(Caching::minimum, rawPhoto(12), true, false)}));
  EXPECT_EQ(calls[1], (ScriptedRenderService::Call{0.5, *makeRenderConfig(Caching::minimum, rawPhoto(13), true, false)}));
  EXPECT_EQ(*cancelled, 1);  // 12's, by the arrival of 13
  store->skipInFlightEffects();
}

TEST(ActivePhotoDisplayTests, RestoringTakesPositionsFromTheStateAndTheScaleFromTheZoom) {
  Display display;
  display.zoom.set(ZoomSettings{ZoomSettings::Mode::pixels, ZoomSettings::Inset::small, ZoomSettings::Pixels::pct200});
  ActiveDisplay::State state = display.state();
  InteractionState stored{ImagePosition::named(0.2, 0.3), ImagePosition::named(0.6, 0.7),
                          ImageScale::InsetOfCanvas::small()};
  state.restoreInteractionState(stored);
  EXPECT_EQ(state.interactionState().imagePosition, stored.imagePosition);
  EXPECT_EQ(state.interactionState().lastTouchedPosition, stored.lastTouchedPosition);
  EXPECT_EQ(state.interactionState().imageScale, imageScalePreference(display.zoom.get()).imageScale());
  state.restoreInteractionState(std::nullopt);
  EXPECT_EQ(state.interactionState().imagePosition, ImagePosition::center());
  EXPECT_EQ(state.interactionState().lastTouchedPosition, ImagePosition::center());
}

TEST(ActivePhotoDisplayTests, ZoomSettingsAndScalePreferenceFollowEachOtherCaseForCase) {
  using Z = ZoomSettings;
  using P = ImageScalePreference;
  using I = InsetOfCanvasPreference::Value;
  using M = ScaleOfContentPreference::Value;
  struct Case {
    Z zoom;
    P preference;
  };
  const Case cases[] = {
      {{Z::Mode::inset, Z::Inset::small, Z::Pixels::pct25}, P(I::smallInset, M::quarter, P::ScaleMode::insetOfCanvas)},
      {{Z::Mode::inset, Z::Inset::medium, Z::Pixels::pct50}, P(I::mediumInset, M::half, P::ScaleMode::insetOfCanvas)},
      {{Z::Mode::pixels, Z::Inset::large, Z::Pixels::actual},
       P(I::largeInset, M::contentNative, P::ScaleMode::scaleOfContent)},
      {{Z::Mode::pixels, Z::Inset::small, Z::Pixels::pct150}, P(I::smallInset, M::x1_5, P::ScaleMode::scaleOfContent)},
      {{Z::Mode::fill, Z::Inset::small, Z::Pixels::pct200}, P(I::smallInset, M::x2, P::ScaleMode::fillWindow)},
      {{Z::Mode::fill, Z::Inset::medium, Z::Pixels::pct300}, P(I::mediumInset, M::x3, P::ScaleMode::fillWindow)},
      {{Z::Mode::pixels, Z::Inset::large, Z::Pixels::pct400}, P(I::largeInset, M::x4, P::ScaleMode::scaleOfContent)},
  };
  Display display;
  ActiveDisplay::State state = display.state();
  auto queue = std::dynamic_pointer_cast<TestScheduler>(dependency<MainQueueKey>());
  int told = 0;
  auto subscription = display.zoom.observe([&](const Z&) { ++told; });
  for (const auto& c : cases) {
    display.zoom.set(c.zoom);
    EXPECT_EQ(state.image->imageScalePreference.get(), c.preference);
    state.image->imageScalePreference.set(P());  // the other way round, through a reset
    state.image->imageScalePreference.set(c.preference);
    EXPECT_EQ(display.zoom.get(), c.zoom);
    queue->advance();
  }
  // One write through the preference is one change of the zoom, told once.
  told = 0;
  state.image->imageScalePreference.withLock([](P& p) { p.scaleMode = P::ScaleMode::fillWindow; });
  queue->advance();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(display.zoom.get().mode, Z::Mode::fill);
}

}  // namespace
}  // namespace pelora
