/*
 * Checks a display that derives its picture from a shared photo record: when the state is made,
 * when the crop switch is set, and when the running task reports a new record. Expected requests
 * are built by stillRequest and compared with the generator's cache identity, so the tests look at
 * what would be rendered and not at pixels. Two tests work on a bare state; the last uses a
 * TestStore, where task is sent before writes to the photo are expected as actions.
 */
#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"
#include "PhotoDisplayFeature/PassivePhotoDisplayFeature.h"
#include "PhotoDisplayFeature/RenderConfiguration.h"
#include "PhotoDisplayTesting.h"

namespace pelora {
namespace {

using PassiveDisplay = PassivePhotoDisplayFeature;
using testing::croppedRawPhoto;
using testing::rawPhoto;
using Caching = RenderConfig::CachingMode;

// The request a picture is expected to carry. The optional is dereferenced unchecked, so pass only
// photos for which makeRenderConfig gives a value.
RenderConfig stillRequest(const ResolvedPhoto& photo, bool crop, bool audition = false) {
  return *makeRenderConfig(Caching::minimum, photo, crop, audition);
}

TEST(PassivePhotoDisplayTests, AStateForARenderablePhotoHasItsPictureAtOnce) {
  Shared<std::optional<ResolvedPhoto>> photo{std::optional<ResolvedPhoto>(croppedRawPhoto())};
  PassiveDisplay::State state(photo, true);
  ASSERT_TRUE(state.displayImage);
  EXPECT_EQ(state.displayImage->orientedNativeSize, (Size{3000, 2000}));
  ASSERT_TRUE(state.displayImage->generator);
  EXPECT_EQ(state.displayImage->generator->cacheIdentity(), stillRequest(croppedRawPhoto(), true));

  // Without a pipeline there is nothing to show.
  ResolvedPhoto noPipeline = rawPhoto();
  // The pipeline document and its metadata stay in place; losing the input component alone is
  // enough.
  noPipeline.inputComponent.reset();
  Shared<std::optional<ResolvedPhoto>> other{std::optional<ResolvedPhoto>(noPipeline)};
  EXPECT_FALSE(PassiveDisplay::State(other, true).displayImage);
}

TEST(PassivePhotoDisplayTests, TheCropSwitchChoosesSizeAndGeometry) {
  Shared<std::optional<ResolvedPhoto>> photo{std::optional<ResolvedPhoto>(croppedRawPhoto())};
  PassiveDisplay::State state(photo, true);
  // A copy, because the switch below changes the state's own picture.
  const auto cropped = *state.displayImage;

  state.setCropEnabled(false);
  // The record still holds its 0.5 crop; with the switch off the size is the full 6000 × 4000
  // instead of 3000 × 2000.
  EXPECT_EQ(state.displayImage->orientedNativeSize, (Size{6000, 4000}));
  EXPECT_EQ(state.displayImage->generator->cacheIdentity(), stillRequest(croppedRawPhoto(), false));
  EXPECT_FALSE(state.displayImage->generator->cacheIdentity().edits.base.geometry.isEnabled);

  state.setCropEnabled(true);
  EXPECT_EQ(*state.displayImage, cropped);
  const auto again = *state.displayImage;
  state.setCropEnabled(true);  // the same value: an equal picture
  EXPECT_EQ(*state.displayImage, again);
}

TEST(PassivePhotoDisplayTests, ChangesOfThePhotoReachThePictureButAvailabilityAndAuditionAloneDoNot) {
  Shared<std::optional<ResolvedPhoto>> photo{std::optional<ResolvedPhoto>(rawPhoto())};
  TestStore<PassiveDisplay> store(PassiveDisplay::State(photo, true));
  const auto first = *store.state().displayImage;
  store.send(PassiveDisplay::task{});
  store.receive(PassiveDisplay::editableItemChanged{rawPhoto()});  // the value at the start: nothing new

  // An audition alone changes nothing.
  auto audition = sharedAudition();
  audition.set(Audition{Audition::Trigger::toggle});
  EXPECT_EQ(*store.state().displayImage, first);

  // Offline: the last picture stays.
  ResolvedPhoto offline = croppedRawPhoto();
  offline.isVolumeOffline = true;
  photo.set(offline);
  store.receive(PassiveDisplay::editableItemChanged{offline}, [&](PassiveDisplay::State& s) {
    photo.set(offline);
    // The audition was written earlier without causing an action, so its change is stated here,
    // with the first action received after it.
    s.audition.set(Audition{Audition::Trigger::toggle});
  });
  EXPECT_EQ(*store.state().displayImage, first);

  // Back online with an edit: rebuilt, with the audition read now.
  photo.set(croppedRawPhoto());
  store.receive(PassiveDisplay::editableItemChanged{croppedRawPhoto()}, [&](PassiveDisplay::State& s) {
    photo.set(croppedRawPhoto());
    s.displayImage->orientedNativeSize = Size{3000, 2000};
    // The last argument is true because the audition set before the photo went offline is still on
    // when the picture is rebuilt.
    s.displayImage->generator = PassivePhotoGenerator{stillRequest(croppedRawPhoto(), true, true), {}};
  });
  EXPECT_EQ(store.state().renderService->config, stillRequest(croppedRawPhoto(), true, true));
  store.skipInFlightEffects();
}

}  // namespace
}  // namespace pelora
