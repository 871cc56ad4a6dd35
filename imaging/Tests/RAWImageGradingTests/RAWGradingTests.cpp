/*
 * Runs the two RAW grading inputs through real images and checks them at two levels: the arguments
 * handed to the kernel and the pixels that come out. Pixels go in as a one-row float image, an
 * input's apply wraps that image in a grading kernel, and rendering reads the row back. Argument
 * checks need no rendering and pin order and types, while pixel checks pin the visible effect of
 * exposure, saturation, white balance and the highlight modes. The filter classes are covered as
 * keyed wrappers that give an image once both their inputs are set.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Coding/Coding.h"
#include "ImageEngine/ImageContext.h"
#include "RAWImageGrading/RAWGrading.h"

namespace pelora {
namespace {

// Makes an image one pixel high and as wide as the list. The copy relies on PixelF having the
// memory layout of an rgbaf pixel.
ImagePtr floatImage(const std::vector<PixelF>& pixels) {
  Bitmap bitmap(PixelFormat::rgbaf, static_cast<int>(pixels.size()), 1);
  std::memcpy(bitmap.mutableView().row(0), pixels.data(), sizeof(PixelF) * pixels.size());
  return Image::make(bitmap, nullptr);
}

// Renders the image's whole extent but copies back row 0 alone, which is the full picture for the
// one-row images made above.
std::vector<PixelF> render(const ImagePtr& image) {
  const ImageContext context;
  const Bitmap bitmap = context.createBitmap(image, image->extent(), PixelFormat::rgbaf);
  std::vector<PixelF> pixels(static_cast<std::size_t>(bitmap.width()));
  std::memcpy(pixels.data(), bitmap.view().row(0), sizeof(PixelF) * pixels.size());
  return pixels;
}

// An image that no kernel produced yields empty arguments instead of a null dereference.
KernelArguments argumentsOf(const ImagePtr& image) {
  if (image->kernelApplication() == nullptr) return {};
  return image->kernelApplication()->arguments;
}

// Values a linear decode can hold: dark, mid, above white, negative.
const std::vector<PixelF> kSamples{{0.01f, 0.02f, 0.03f, 1},  {0.18f, 0.3f, 0.1f, 1}, {0.9f, 1.2f, 3.5f, 1},
                                   {-0.05f, 0.4f, 0.7f, 1}, {1, 1, 1, 1},           {0.5f, 0.25f, 0.75f, 0.5f}};

TEST(RAWGrading, FiltersNeedBothInputsAndIgnoreForeignValues) {
  const ImagePtr image = floatImage(kSamples);
  CIRAWGradingFilter filter;
  filter.setValue("inputImage", image);
  EXPECT_EQ(filter.outputImage(), nullptr);
  filter.setValue("inputConfig", CIRAWGradingInput{});
  EXPECT_NE(filter.outputImage(), nullptr);
  // A key the filter does not know leaves its earlier inputs in place, so there is still an
  // output.
  filter.setValue("inputScale", 2.0);
  EXPECT_NE(filter.outputImage(), nullptr);
  // A value of the wrong type under a known key does not leave the old config in force: the output
  // disappears.
  filter.setValue("inputConfig", LibRAWGradingInput{});
  EXPECT_EQ(filter.outputImage(), nullptr);

  LibRAWGradingFilter raw;
  raw.setValue("inputConfig", LibRAWGradingInput{});
  EXPECT_EQ(raw.outputImage(), nullptr);
  raw.setValue("inputImage", image);
  EXPECT_NE(raw.outputImage(), nullptr);
}

TEST(RAWGrading, CIRAWKernelArguments) {
  // The kernel receives one exposure, the sum of the baseline and the user's value: 0.5 + (-0.5) =
  // 0.0. Saturation and the gains follow unchanged.
  const CIRAWGradingInput input(0.5, -0.5, {2, 1, 1.5}, 1.2);
  const KernelArguments arguments = argumentsOf(input.apply(floatImage(kSamples)));
  EXPECT_EQ(arguments, (KernelArguments{0.0, 1.2, std::vector<double>{2, 1, 1.5},
                                        std::vector<double>{0.9642956256866455, 1, 0.8251045346260071}}));
}

TEST(RAWGrading, HighlightBalanceAndLibRAWKernelArguments) {
  struct Case {
    double temperature, tint;
    std::array<float, 3> h;
  };
  // Green stays at 1 as the reference. A temperature of 1 doubles red and halves blue, and a tint
  // of 1 doubles both. The comparison is exact, which works because these are powers of two.
  for (const Case& c : {Case{0, 0, {1, 1, 1}}, Case{1, 0, {2, 1, 0.5f}}, Case{0, 1, {2, 1, 2}}}) {
    LibRAWGradingInput input;
    input.highlightReconstructionTemperature = c.temperature;
    input.highlightReconstructionTint = c.tint;
    EXPECT_EQ(input.highlightBalance(), c.h) << c.temperature << " " << c.tint;
  }
  LibRAWGradingInput input;
  input.baselineExposure = 1;
  input.exposure = 0.25;
  input.highlightReconstructionMode = HighlightReconstructionMode::fixClip;
  input.highlightReconstructionTemperature = 1;
  // The 99s fill the fourth column, which must not reach the kernel. Just the first three entries
  // of each row are passed, row by row, as the nine trailing scalars 1 to 9. The leading 1.25 is
  // the exposure sum 1 + 0.25, and the integer 2 stands for fixClip.
  input.nativeToSRGBMatrix = {{1, 2, 3, 99}, {4, 5, 6, 99}, {7, 8, 9, 99}};
  const KernelArguments arguments = argumentsOf(input.apply(floatImage(kSamples)));
  EXPECT_EQ(arguments, (KernelArguments{1.25, 1.0, std::int64_t{2}, std::vector<double>{1, 1, 1},
                                        std::vector<double>{2, 1, 0.5}, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0, 8.0,
                                        9.0}));
}

TEST(RAWGrading, CIRAWInputJSON) {
  const CIRAWGradingInput input(0.3, -1, {2, 1, 1.5}, 0.8);
  EXPECT_EQ(decodeJSON<CIRAWGradingInput>(encodeJSON(input)), input);
  EXPECT_THROW(decodeJSON<CIRAWGradingInput>(
                   R"({"baselineExposure":0,"exposure":0,"exposureRange":[-6,6],"whiteBalanceGains":[1,1,1],)"
                   R"("saturation":1})"),
               DecodingError);

  // The exposure range takes part in equality but not in the grading: two inputs that differ in it
  // compare unequal and still hand the kernel the same arguments.
  CIRAWGradingInput wider = input;
  wider.exposureRange = {-10, 10};
  EXPECT_NE(wider, input);
  EXPECT_EQ(argumentsOf(wider.apply(floatImage(kSamples))), argumentsOf(input.apply(floatImage(kSamples))));
}

TEST(RAWGrading, NeutralSettingsAreAnExactIdentity) {
  // These compare with exact equality, so a neutral setting may not introduce even a rounding
  // error, and negative values and values above 1 must pass through unclamped.
  const ImagePtr image = floatImage(kSamples);
  EXPECT_EQ(render(CIRAWGradingInput(0, 0, {1, 1, 1}, 1).apply(image)), kSamples);
  // Gains differing only by a common factor name the same white.
  EXPECT_EQ(render(CIRAWGradingInput(0, 0, {2, 2, 2}, 1).apply(image)), kSamples);
  EXPECT_EQ(render(LibRAWGradingInput{}.apply(image)), kSamples);
}

TEST(RAWGrading, CIRAWWhiteBalanceRendersTheGainsWhiteNeutral) {
  // Both pixels are the reciprocal of the gains (2, 1, 1.5) at two brightness levels: 0.5 · 2 = 1,
  // 1 · 1 = 1 and (1 / 1.5) · 1.5 = 1. Balanced by those gains they must come out grey, within a
  // small rounding tolerance.
  const std::vector<PixelF> whites{{0.5f, 1, 1 / 1.5f, 1}, {0.25f, 0.5f, 0.5f / 1.5f, 1}};
  for (const PixelF& p : render(CIRAWGradingInput(0, 0, {2, 1, 1.5}, 1).apply(floatImage(whites)))) {
    EXPECT_NEAR(p.r, p.g, 1e-5);
    EXPECT_NEAR(p.b, p.g, 1e-5);
  }
}

TEST(RAWGrading, ExposureDoublesPerStopAndSaturationZeroIsGrey) {
  // Baseline and user exposure add up to one stop, a factor of 2. Alpha must not be scaled with
  // the colours.
  const auto brighter = render(CIRAWGradingInput(0.5, 0.5, {1, 1, 1}, 1).apply(floatImage(kSamples)));
  for (std::size_t i = 0; i < kSamples.size(); ++i) {
    EXPECT_FLOAT_EQ(brighter[i].r, 2 * kSamples[i].r);
    EXPECT_FLOAT_EQ(brighter[i].a, kSamples[i].a);
  }
  for (const PixelF& p : render(LibRAWGradingInput{0, 0, {1, 1, 1}, 0}.apply(floatImage(kSamples)))) {
    EXPECT_NEAR(p.r, p.g, 1e-6);
    EXPECT_NEAR(p.b, p.g, 1e-6);
  }
}

TEST(RAWGrading, HighlightModes) {
  // Camera values: red clipped, green and blue not.
  const std::vector<PixelF> pixels{{1, 0.8f, 0.4f, 1}, {1, 1, 1, 1}, {0.2f, 0.3f, 0.1f, 1}};
  LibRAWGradingInput input;
  input.whiteBalanceGains = {2, 1, 1.5};

  input.highlightReconstructionMode = HighlightReconstructionMode::nothing;
  // With no highlight handling a clipped white simply takes the gains and becomes (2, 1, 1.5),
  // which is tinted.
  EXPECT_EQ(render(input.apply(floatImage(pixels)))[1], (PixelF{2, 1, 1.5f, 1}));

  input.highlightReconstructionMode = HighlightReconstructionMode::clip;
  const auto clipped = render(input.apply(floatImage(pixels)));
  EXPECT_EQ(clipped[1], (PixelF{1, 1, 1, 1}));  // fully clipped turns neutral
  // Clipping cuts at the smallest gain, here 1. This pixel reaches 0.2 · 2 = 0.4, 0.3 and 0.1 ·
  // 1.5 = 0.15, all below the cut, so it keeps its plain gains.
  EXPECT_EQ(clipped[2], (PixelF{0.4f, 0.3f, 0.15f, 1}));

  input.highlightReconstructionMode = HighlightReconstructionMode::fixClip;
  input.highlightReconstructionTemperature = 1;  // H = (2, 1, 0.5)
  const auto fixed = render(input.apply(floatImage(pixels)));
  // Unclipped channels stay; the clipped red follows the level they show.
  EXPECT_FLOAT_EQ(fixed[0].g, 0.8f);
  EXPECT_FLOAT_EQ(fixed[0].b, 0.6f);
  // The unclipped channels give a level of max(0.8, 1.2) = 1.2, so red becomes 1.2 · 2 = 2.4. That
  // beats its own gained value of 2, which acts as the floor.
  EXPECT_FLOAT_EQ(fixed[0].r, std::max(2.0f, std::max(0.8f / 1, 0.6f / 0.5f) * 2));
  // All clipped: the white of balance H at the brightest channel's level,
  // max(2 / 2, 1 / 1, 1.5 / 0.5) = 3, no darker than the partly clipped rim.
  EXPECT_EQ(fixed[1], (PixelF{6, 3, 1.5f, 1}));
  EXPECT_EQ(fixed[2], (PixelF{0.4f, 0.3f, 0.15f, 1}));

  // A row without clipped values grades its pixels as a row with one does.
  const std::vector<PixelF> unclipped{{0.2f, 0.3f, 0.1f, 1}, {0.9f, 0.05f, 0.6f, 1}, {-0.1f, 0.5f, 0.99f, 1}};
  // The clipped pixel goes last so that the others keep their index in both rows and can be
  // compared one to one.
  std::vector<PixelF> mixed = unclipped;
  mixed.push_back({1, 1, 1, 1});
  const auto alone = render(input.apply(floatImage(unclipped)));
  const auto beside = render(input.apply(floatImage(mixed)));
  for (std::size_t i = 0; i < unclipped.size(); ++i) EXPECT_EQ(alone[i], beside[i]) << i;
}

}  // namespace
}  // namespace pelora
