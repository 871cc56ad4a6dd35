/*
 * Renders a small gradient through `applyingLensCorrections` and compares the result with a
 * reference: the input itself, another orientation's result, or a renderer called directly with
 * the steps expected to remain. Where there is nothing to correct, the same image object must come
 * back. Each correction that does run logs one line with its time, so a `LogCapture` opened before
 * the calls shows how many ran. The renderers' kernel caches are shared by the whole process and
 * may be filled by earlier tests.
 */
#include <gtest/gtest.h>

#include "ImageEngine/ImageContext.h"
#include "LensCorrectionsRendering/LensCorrectionsRendering.h"
#include "Logging/Logger.h"

namespace pelora {
namespace {

using LCT = LensCorrectionType;
using Corrections = EffectiveValue<EditLensCorrections>;

// Red grows to the right and green downwards, so a result that was left turned or mirrored differs
// from the input. Dividing by the full size keeps both below 1: the last column of 64 is 63/64.
ImagePtr gradient(int width = 64, int height = 48) {
  Bitmap bitmap(PixelFormat::rgbaf, width, height);
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<PixelF*>(bitmap.mutableView().row(y));
    for (int x = 0; x < width; ++x) row[x] = {static_cast<float>(x) / width, static_cast<float>(y) / height, 0.5f, 1};
  }
  return Image::make(bitmap, nullptr);
}

// Float pixels both while working and in the result, as the comparisons allow 1e-5 and a single
// 8-bit step is already about 0.004.
Bitmap pixels(const ImagePtr& image) {
  const ImageContext context(ImageContext::Options{.workingFormat = PixelFormat::rgbaf});
  return context.createBitmap(image, image->extent(), PixelFormat::rgbaf);
}

void expectNearPixels(const ImagePtr& a, const ImagePtr& b, float tolerance = 1e-5f) {
  // The loops below use the size of `a` for both bitmaps, so unequal sizes must stop here. A fatal
  // assertion ends this helper only; the calling test goes on.
  ASSERT_EQ(a->extent(), b->extent());
  const Bitmap pa = pixels(a), pb = pixels(b);
  for (int v = 0; v < pa.height(); ++v) {
    const auto* ra = reinterpret_cast<const PixelF*>(pa.view().row(v));
    const auto* rb = reinterpret_cast<const PixelF*>(pb.view().row(v));
    for (int u = 0; u < pa.width(); ++u) {
      ASSERT_NEAR(ra[u].r, rb[u].r, tolerance) << u << ", " << v;
      ASSERT_NEAR(ra[u].g, rb[u].g, tolerance) << u << ", " << v;
      ASSERT_NEAR(ra[u].b, rb[u].b, tolerance) << u << ", " << v;
    }
  }
}

std::vector<std::string> applyLines(const LogCapture& capture) {
  return capture.messages("PhotoEditor", "LensCorrections");
}

// Barrel distortion and a fall-off of a fifth at the corner.
EmbeddedLensCorrectionSpline makerSpline() {
  auto spline = EmbeddedLensCorrectionSpline::identity(16);
  // The last knot is r = 1, where the distortion factor is 1.04 and the brightness 0.8. The cast
  // comes before the division, which would otherwise give 0 for every knot but the last.
  for (std::size_t i = 0; i < 16; ++i) {
    const float r = static_cast<float>(i) / 15;
    spline.knotsZare[i] = spline.knotsVig[i] = r;
    for (auto& channel : spline.corRGB) channel[i] = 1 + 0.04f * r * r;
    spline.vig[i] = 1 - 0.2f * r * r;
  }
  return spline;
}

// The gain is 1 + 0.3r² + 0.1r⁴ about the centre, so it rises from 1 to 1.4 at r = 1.
const VignetteRadialInstruction kVignette{{0.3, 0.1, 0, 0, 0}, {0.5, 0.5}};

TEST(LensCorrectionsRendering, TurnsBackBeforeCorrectingAndKeepsSizeAndOrientation) {
  const auto image = gradient();
  const LensCorrectionsMetadata metadata{std::nullopt, std::vector<DNGOpcodeInstruction>{kVignette}, std::nullopt};
  const auto upright = applyingLensCorrections(image, LCT::dng(), metadata, 1, Corrections{});
  // Orientation 6 is a quarter turn, which swaps width and height. The equal extent below
  // therefore shows that the image was turned back.
  const auto right = applyingLensCorrections(image, LCT::dng(), metadata, 6, Corrections{});
  EXPECT_EQ(right->extent(), image->extent());
  // A radial vignette about the centre is the same either way round: the
  // result is not left turned.
  expectNearPixels(right, upright);
  // Values outside 1...8 count as up.
  expectNearPixels(applyingLensCorrections(image, LCT::dng(), metadata, 0, Corrections{}), upright);
  expectNearPixels(applyingLensCorrections(image, LCT::dng(), metadata, 9, Corrections{}), upright);
}

TEST(LensCorrectionsRendering, SwitchedOffOrMissingCorrectionsGiveTheInputBack) {
  const auto image = gradient();
  // `unknown` is never put into a record, so choosing it finds no profile.
  const UUID known = UUID::random(), unknown = UUID::random();
  const LensfunRenderParameters barrel(DistortionModel::poly3, {0.02f}, TCAModel::none, {}, VignettingModel::none, {}, 1);
  // Holds all three kinds of corrections, so a case that uses it gets the input back because of
  // its switches or its unknown id, not for lack of data.
  const LensCorrectionsMetadata metadata{{{LensfunRecord{known, "Sony", "FE 24-70mm", barrel}}},
                                         std::vector<DNGOpcodeInstruction>{kVignette}, makerSpline()};

  EditLensCorrections dngOff;
  // Disabling the whole group switches its corrections off. That differs from disabling a single
  // switch inside a group, which counts as on.
  dngOff.dngCorrections.isEnabled = false;
  EditLensCorrections stage2Off;
  stage2Off.dngCorrections.value.stage2.value.isOn = false;
  EditLensCorrections embeddedBothOff;
  embeddedBothOff.embeddedCorrections.value.distortion.value.isOn = false;
  embeddedBothOff.embeddedCorrections.value.vignette.value.isOn = false;
  EditLensCorrections lensfunOff;
  lensfunOff.lensfunCorrections.isEnabled = false;

  struct Case {
    LensCorrectionType type;
    LensCorrectionsMetadata metadata;
    // The two flags that follow the edits must both be true for a correction to run; one false is
    // enough to give the input back.
    Corrections corrections;
    std::uint32_t orientation;
  } cases[] = {
      {LCT::dng(), metadata, {dngOff, true, true}, 4},
      {LCT::dng(), metadata, {dngOff, true, true}, 5},
      {LCT::dng(), metadata, {dngOff, true, true}, 7},
      {LCT::dng(), metadata, {stage2Off, true, true}, 6},
      {LCT::dng(), metadata, {{}, false, true}, 1},
      {LCT::dng(), metadata, {{}, true, false}, 1},
      {LCT::dng(), {std::nullopt, std::nullopt, std::nullopt}, {}, 1},
      {LCT::dng(), {std::nullopt, std::vector<DNGOpcodeInstruction>{}, std::nullopt}, {}, 8},
      {LCT::embedded(), metadata, {embeddedBothOff, true, true}, 1},
      {LCT::embedded(), {std::nullopt, std::nullopt, EmbeddedLensCorrectionSpline::identity(16)}, {}, 3},
      {LCT::lensfun(known), metadata, {lensfunOff, true, true}, 1},
      {LCT::lensfun(unknown), metadata, {}, 6},
  };
  const LogCapture capture;
  // This compares pointers, not pixels: even for a turned orientation no new image may be made
  // when nothing is corrected.
  for (const auto& c : cases)
    EXPECT_EQ(applyingLensCorrections(image, c.type, c.metadata, c.orientation, c.corrections), image);
  // No line means that no correction ran and was then thrown away.
  EXPECT_TRUE(applyLines(capture).empty());
}

TEST(LensCorrectionsRendering, EmbeddedSwitchesFilterTheFittedSteps) {
  const auto image = gradient();
  const LensCorrectionsMetadata metadata{std::nullopt, std::nullopt, makerSpline()};
  // The spline is fitted into two steps, the distortion first and the vignette second. The
  // references below pick one of them by that index.
  const auto fitted = *metadata.effectiveEmbeddedOpcodeInstructions();
  // Fatal, because the steps are indexed below.
  ASSERT_EQ(fitted.size(), 2u);
  const DNGOpcodeRenderer renderer;

  EditLensCorrections vignetteOff;
  vignetteOff.embeddedCorrections.value.vignette.value.isOn = false;
  expectNearPixels(applyingLensCorrections(image, LCT::embedded(), metadata, 1, {vignetteOff, true, true}),
                   renderer.render(image, {fitted[0]}));

  // A disabled switch counts as on, whatever its value.
  EditLensCorrections vignetteDisabled = vignetteOff;
  // `isOn` is still false here, copied from above, and yet both steps must be rendered.
  vignetteDisabled.embeddedCorrections.value.vignette.isEnabled = false;
  expectNearPixels(applyingLensCorrections(image, LCT::embedded(), metadata, 1, {vignetteDisabled, true, true}),
                   renderer.render(image, fitted));

  EditLensCorrections distortionOff;
  distortionOff.embeddedCorrections.value.distortion.value.isOn = false;
  // With the distortion off, the vignette alone is left.
  expectNearPixels(applyingLensCorrections(image, LCT::embedded(), metadata, 1, {distortionOff, true, true}),
                   renderer.render(image, {fitted[1]}));
}

TEST(LensCorrectionsRendering, LensfunRecordsRenderWithTheSwitchesAndLogTheirTime) {
  const auto image = gradient();
  const UUID id = UUID::random();
  const LensfunRenderParameters parameters(DistortionModel::poly3, {0.02f}, TCAModel::none, {},
                                           VignettingModel::pa, {-0.3f, 0, 0}, 1);
  const LensCorrectionsMetadata metadata{{{LensfunRecord{id, std::nullopt, "Lens", parameters}}}, {}, {}};
  EditLensCorrections vignetteOff;
  // Only the vignette is switched off; the reference below keeps distortion, TCA and auto-scaling
  // on.
  vignetteOff.lensfunCorrections.value.vignette.value.isOn = false;

  const LogCapture capture;
  const auto rendered = applyingLensCorrections(image, LCT::lensfun(id), metadata, 1, {vignetteOff, true, true});
  const LensfunRenderer renderer;
  expectNearPixels(rendered, renderer.render(image, parameters,
                                             {.enableDistortion = true, .enableTCA = true, .enableVignetting = false,
                                              .enableAutoScaling = true}));
  // The direct call of the renderer above adds no line, so the single one belongs to
  // `applyingLensCorrections`.
  const auto lines = applyLines(capture);
  ASSERT_EQ(lines.size(), 1u);
  // Searching backwards from position 0 can match at the start only, so this tests the prefix and
  // leaves the time after it open.
  EXPECT_EQ(lines[0].rfind("Apply lensfun in ", 0), 0u) << lines[0];
  EXPECT_TRUE(CachedLensfunRenderer::kernelCache().contains(KernelDevice::systemDefault()));
}

TEST(LensCorrectionsRendering, DNGRenderersAreMadeOnceAndOnlyWhenThereIsWork) {
  const auto image = gradient();
  auto& cache = CachedDNGOpcodeRenderer::kernelCache();
  // An earlier test may already have filled the shared cache, so the check below asks for no
  // change and not for an empty cache.
  const bool madeBefore = cache.contains(KernelDevice::systemDefault());
  const LogCapture capture;
  const LensCorrectionsMetadata empty{std::nullopt, std::vector<DNGOpcodeInstruction>{}, std::nullopt};
  EXPECT_EQ(applyingLensCorrections(image, LCT::dng(), empty, 1, Corrections{}), image);
  EXPECT_EQ(cache.contains(KernelDevice::systemDefault()), madeBefore);

  const LensCorrectionsMetadata vignette{std::nullopt, std::vector<DNGOpcodeInstruction>{kVignette}, std::nullopt};
  // The image is not needed: the call is made to fill the cache and write a log line.
  applyingLensCorrections(image, LCT::dng(), vignette, 1, Corrections{});
  const auto first = cache.kernel(KernelDevice::systemDefault());
  applyingLensCorrections(image, LCT::dng(), vignette, 1, Corrections{});
  // The same object after a second correction shows that the renderer was not made again.
  EXPECT_EQ(cache.kernel(KernelDevice::systemDefault()), first);
  const auto lines = applyLines(capture);
  // Only the two vignette calls logged; the call with the empty list left no line.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].rfind("Apply dng opcodes in ", 0), 0u) << lines[0];
}

}  // namespace
}  // namespace pelora
