/*
 * Checks how makeRenderConfig turns a resolved photo, a caching mode and two flags, geometry and
 * audition, into an optional render request. A photo lacking something the request needs gives
 * nullopt, while an unreachable file still gives a request, marked unavailable. The flags act on
 * the edits inside the request and, for a photo with a lookup table, on its pipeline descriptor.
 * The function is called directly on photos from the shared helpers, with no store, service or
 * event loop involved.
 */
#include <gtest/gtest.h>

#include "PhotoDisplayFeature/RenderConfiguration.h"
#include "PhotoDisplayTesting.h"

namespace pelora {
namespace {

using testing::croppedRawPhoto;
using testing::rawPhoto;
using Caching = RenderConfig::CachingMode;

TEST(RenderConfigurationTests, AMissingIngredientGivesNoRequestWhateverTheFlags) {
  struct Case {
    const char* name;
    std::function<void(ResolvedPhoto&)> change;
  };
  const Case cases[] = {
      {"no pipeline descriptor", [](ResolvedPhoto& p) { p.inputComponent.reset(); }},
      {"no rendering metadata", [](ResolvedPhoto& p) { p.pipelineImageMetadata.reset(); }},
      {"no import location", [](ResolvedPhoto& p) { p.location.reset(); }},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh photo, so exactly one ingredient is missing. If the removals
    // piled up, a later case could pass because of an earlier one. With four flag combinations for
    // each of three cases, twelve requests are checked.
    ResolvedPhoto photo = rawPhoto();
    c.change(photo);
    for (bool geometry : {false, true})
      for (bool audition : {false, true})
        EXPECT_EQ(makeRenderConfig(Caching::maximum, photo, geometry, audition), std::nullopt) << c.name;
  }
}

TEST(RenderConfigurationTests, TheFlagsSwitchGeometryAndAdjustmentsOff) {
  ResolvedPhoto photo = croppedRawPhoto();
  // The lookup table formation gives this photo the libRAWLUT descriptor, so that the audition
  // below has a descriptor to change.
  photo.formationComponent = FormationComponent{std::nullopt, PipelineFormationType::usingLUT(),
                                                EditFormations::defaultValue()};
  const auto plain = makeRenderConfig(Caching::maximum, photo, true, false);
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->caching, Caching::maximum);
  EXPECT_EQ(plain->pipelineDescriptor, PipelineDescriptor::libRAWLUT());
  EXPECT_EQ(plain->source, photo.imageSourceReference());
  EXPECT_EQ(plain->outputSize(), (Size{3000, 2000}));
  EXPECT_FALSE(plain->isUnavailable);
  // Without the flags the request is the photo's own one, apart from caching.
  auto own = photo.renderConfig();
  // The caching mode comes from the caller and not from the photo, so it is made equal before the
  // two requests are compared whole.
  own->caching = Caching::maximum;
  EXPECT_EQ(plain, own);

  const auto uncropped = makeRenderConfig(Caching::minimum, photo, false, false);
  EXPECT_FALSE(uncropped->edits.base.geometry.isEnabled);
  // With geometry off the crop no longer counts: the output goes from 3000 x 2000 back to the full
  // 6000 x 4000, which is also the oriented native size.
  EXPECT_EQ(uncropped->outputSize(), (Size{6000, 4000}));
  EXPECT_EQ(uncropped->orientedNativeSize(), (Size{6000, 4000}));

  const auto auditioned = makeRenderConfig(Caching::minimum, photo, true, true);
  const Edits& edits = auditioned->edits.base;
  EXPECT_FALSE(edits.baseGrade.isEnabled);
  EXPECT_FALSE(edits.formations.isEnabled);
  EXPECT_FALSE(edits.inputs.isEnabled);
  EXPECT_FALSE(edits.intermediates.isEnabled);
  EXPECT_TRUE(edits.geometry.isEnabled);  // the crop stays in force
  EXPECT_TRUE(edits.lensCorrections.isEnabled);
  EXPECT_EQ(edits.formationType, PipelineFormationType::usingLUT());  // only the descriptor changes
  EXPECT_EQ(auditioned->pipelineDescriptor, PipelineDescriptor::libRAW2499());
  EXPECT_EQ(auditioned->outputSize(), (Size{3000, 2000}));

  // The flags are independent: geometry off does not bring the adjustments back, and the audition
  // does not bring the crop back.
  const auto both = makeRenderConfig(Caching::minimum, photo, false, true);
  EXPECT_FALSE(both->edits.base.geometry.isEnabled);
  EXPECT_FALSE(both->edits.base.baseGrade.isEnabled);
}

TEST(RenderConfigurationTests, AuditionKeepsDescriptorsWithoutALookupTable) {
  ResolvedPhoto raw = rawPhoto();
  EXPECT_EQ(makeRenderConfig(Caching::minimum, raw, true, true)->pipelineDescriptor,
            PipelineDescriptor::libRAW2499());
  ResolvedPhoto jpeg = rawPhoto();
  jpeg.inputComponent = InputComponent{PipelineInputType::displayDomainInput()};
  ImageRenderingMetadata metadata;
  metadata.ciImage = CIImageRenderingMetadata{PixelSize(1394, 930)};
  // Replaces the RAW metadata as a whole, so the request is built from the 1394 x 930 CIImage size
  // alone.
  jpeg.pipelineImageMetadata = metadata;
  EXPECT_EQ(makeRenderConfig(Caching::minimum, jpeg, true, true)->pipelineDescriptor,
            PipelineDescriptor::displayDomain());
}

TEST(RenderConfigurationTests, AvailabilityAndTheEditsSwitchReachTheRequest) {
  ResolvedPhoto offline = rawPhoto();
  offline.isVolumeOffline = true;
  ResolvedPhoto missing = rawPhoto();
  missing.isFileMissing = true;
  // Either flag alone is enough, and the request still exists: unlike a missing ingredient, an
  // absent file does not give nullopt.
  EXPECT_TRUE(makeRenderConfig(Caching::minimum, offline, true, false)->isUnavailable);
  EXPECT_TRUE(makeRenderConfig(Caching::minimum, missing, true, false)->isUnavailable);

  // The edit itself is in effect under an enabled parent, auditioned or not.
  for (bool audition : {false, true}) {
    const auto request = makeRenderConfig(Caching::minimum, rawPhoto(), true, audition);
    ASSERT_TRUE(request);
    // The audition switches off single groups of adjustments, such as baseGrade, and leaves these
    // two outer switches on.
    EXPECT_TRUE(request->edits.isBaseEnabled);
    EXPECT_TRUE(request->edits.isParentEnabled);
  }
  // Equal photos and arguments give equal requests.
  EXPECT_EQ(makeRenderConfig(Caching::maximum, rawPhoto(), true, true),
            makeRenderConfig(Caching::maximum, rawPhoto(), true, true));
}

}  // namespace
}  // namespace pelora
