/*
 * Checks the kit's image operations by rendering tiny images of known colour and reading pixels
 * back, and by looking at the kernel and arguments an operation recorded. Blends, tone controls,
 * gamma, lookup tables and tone curves are covered, followed by the readback functions and
 * gradients. Many tests compare the returned image with the input itself, because an operation
 * with nothing to do is expected to hand back the same image and not a rendered copy. Rendering
 * goes through one context that all tests share, so no test may depend on a fresh one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "ImageEngine/ImageContext.h"
#include "IssueReporting/IssueReporting.h"
#include "PhotographyCore/Blend.h"
#include "PhotographyCore/KitFilters.h"
#include "PhotographyCore/Lut.h"
#include "PhotographyCore/PixelReadback.h"

namespace pelora {
namespace {

// An image of w × h pixels of float RGBA (premultiplied), row 0 at the top.
ImagePtr imageOf(int w, int h, const std::vector<PixelF>& pixels) {
  // Rows are copied one at a time through row(y), so the bitmap's row stride need not equal w
  // pixels. The vector must hold at least w * h entries, or the copy reads past its end.
  Bitmap bitmap(PixelFormat::rgbaf, w, h);
  for (int y = 0; y < h; ++y)
    std::memcpy(bitmap.mutableView().row(y), pixels.data() + static_cast<std::size_t>(y) * w,
                static_cast<std::size_t>(w) * sizeof(PixelF));
  return Image::make(std::move(bitmap), nullptr);
}

ImagePtr solid(int w, int h, PixelF colour) {
  // Widening w before the multiplication keeps the product from overflowing int.
  return imageOf(w, h, std::vector<PixelF>(static_cast<std::size_t>(w) * h, colour));
}

const ImageContext& context() {
  // Built on first use and kept until the program ends, so the many small readbacks do not each
  // pay for a context.
  static ImageContext shared;
  return shared;
}

PixelF at(const ImagePtr& image, double x, double y) { return readPixelF(image, context(), {x, y}); }

void expectPixel(const PixelF& a, const PixelF& b, float tolerance = 1e-5f) {
  EXPECT_NEAR(a.r, b.r, tolerance);
  EXPECT_NEAR(a.g, b.g, tolerance);
  EXPECT_NEAR(a.b, b.b, tolerance);
  EXPECT_NEAR(a.a, b.a, tolerance);
}

// Returns a reference, not a copy, so the image has to stay alive while the result is in use: a
// temporary is fine within one expression, otherwise keep the image in a variable first. When
// there is no kernel, the test is marked failed and an empty application is returned, so the
// caller's next access does not dereference null.
const KernelApplication& application(const ImagePtr& image) {
  static const KernelApplication none;
  EXPECT_TRUE(image && image->kernelApplication());
  return image && image->kernelApplication() ? *image->kernelApplication() : none;
}

TEST(Blend, ShortcutOnlyForOpaqueUnmaskedNormal) {
  const ImagePtr processed = solid(4, 4, {1, 0, 0, 1}), source = solid(4, 4, {0, 0, 1, 1});
  // The shortcut returns the processed image itself. An opacity above 1 counts as opaque, while
  // 0.999, another blend mode or any mask, even an all-white one, forces a real blend.
  EXPECT_EQ(applyBlend(processed, {ImageBlendMode::normal, 1, std::nullopt}, source), processed);
  EXPECT_EQ(applyBlend(processed, {ImageBlendMode::normal, 1.5, std::nullopt}, source), processed);
  EXPECT_NE(applyBlend(processed, {ImageBlendMode::normal, 0.999, std::nullopt}, source), processed);
  EXPECT_NE(applyBlend(processed, {ImageBlendMode::multiply, 1, std::nullopt}, source), processed);
  const Mask mask{solid(1, 1, {1, 1, 1, 1}), MaskRect::one()};
  EXPECT_NE(applyBlend(processed, {ImageBlendMode::normal, 1, mask}, source), processed);
}

TEST(Blend, OpacityModesAndMasks) {
  const ImagePtr processed = solid(4, 2, {1, 0, 0, 1}), source = solid(4, 2, {0, 0, 1, 1});
  expectPixel(at(applyBlend(processed, {ImageBlendMode::normal, 0, std::nullopt}, source), 1, 1), {0, 0, 1, 1});
  // Opacity weighs the two images: 0.25 of red plus 0.75 of blue.
  expectPixel(at(applyBlend(processed, {ImageBlendMode::normal, 0.25, std::nullopt}, source), 1, 1),
              {0.25f, 0, 0.75f, 1});
  expectPixel(at(applyBlend(solid(4, 2, {0.5f, 0.5f, 0.5f, 1}), {ImageBlendMode::multiply, 1, std::nullopt},
                            solid(4, 2, {0.5f, 1, 0, 1})),
                 1, 1),
              {0.25f, 0.5f, 0, 1});
  // A white mask on the right half: the left half shows the source.
  const Mask right{solid(2, 2, {1, 1, 1, 1}), {0.5, 0, 0.5, 1}};
  const ImagePtr masked = applyBlend(processed, {ImageBlendMode::normal, 1, right}, source);
  // The mask rectangle is in fractions of the image, so x = 0.5 starts at pixel 2 of 4. Pixels 0
  // and 1 lie outside it and count as fully masked out.
  expectPixel(at(masked, 0, 0), {0, 0, 1, 1});
  expectPixel(at(masked, 1, 1), {0, 0, 1, 1});
  expectPixel(at(masked, 2, 0), {1, 0, 0, 1});
  expectPixel(at(masked, 3, 1), {1, 0, 0, 1});
  // Without a source image the mask step changes nothing.
  EXPECT_EQ(applyMask(processed, right, nullptr), processed);
  EXPECT_EQ(applyMask(processed, std::nullopt, source), processed);
}

TEST(KitFilters, InputKeyConventions) {
  const ImagePtr image = solid(2, 2, {0.5f, 0.5f, 0.5f, 1});
  CIGainFilter filter;
  // An image alone is not enough: the output stays null until every needed input is set.
  filter.setValue("inputImage", image);
  EXPECT_EQ(filter.outputImage(), nullptr);  // no config
  filter.setValue("inputConfig", GainInput(2, {0}));
  EXPECT_NE(filter.outputImage(), nullptr);
  filter.setValue("inputSomething", 42);  // not an input: ignored
  EXPECT_NE(filter.outputImage(), nullptr);
  // A value of the wrong type clears the input. Were the old image kept, the filter would go on
  // producing a stale result without any sign of it.
  filter.setValue("inputImage", std::string("not an image"));
  EXPECT_EQ(filter.outputImage(), nullptr);

  CIMergeLABLuminanceWithColor merge;
  // This filter does not use the common inputImage key, so setting that key cannot supply the
  // luminance image it still lacks.
  merge.setValue("colorChannelsLabInputImage", image);
  EXPECT_EQ(merge.outputImage(), nullptr);
  merge.setValue("inputImage", image);  // not one of its inputs
  EXPECT_EQ(merge.outputImage(), nullptr);
}

TEST(KitFilters, ToneControlsShortcutAndArguments) {
  const ImagePtr image = solid(2, 2, {0.5f, 0.5f, 0.5f, 1});
  // The neutral amount is 1 for gain and lift but 0 for offset. At that value the input comes back
  // whatever the channel list says.
  EXPECT_EQ(applyGain(image, GainInput(1, {0, 1})), image);
  EXPECT_EQ(applyLift(image, LiftInput(1, {})), image);
  EXPECT_EQ(applyOffset(image, OffsetInput(0, {2})), image);
  const ImagePtr offset = applyOffset(image, OffsetInput(1, {2, 0}));
  EXPECT_EQ(application(offset).kernelName, "offset");
  // The channel list {2, 0} becomes three slots, one per colour channel: a selected channel holds
  // its own index and an unselected one holds -1. The order of the list therefore does not matter,
  // and green stays at 0.5.
  EXPECT_EQ(application(offset).arguments, (KernelArguments{1.0, std::vector<std::int64_t>{0, -1, 2}}));
  expectPixel(at(offset, 0, 0), {1.5f, 0.5f, 1.5f, 1});
  GainInput wide(5, {1});  // outside its range: applied unclamped
  expectPixel(at(applyGain(image, wide), 0, 0), {0.5f, 2.5f, 0.5f, 1});
}

TEST(KitFilters, CompoundContrast) {
  const ImagePtr image = solid(2, 2, {0.4f, 0.4f, 0.4f, 1});
  using T = CompoundContrastType;
  EXPECT_EQ(applyContrast(image, CompoundContrastInput{1, {0, 2}, 0.4, {0, 1}, T::sigmoid}), image);
  const ImagePtr s = applyContrast(image, CompoundContrastInput{1.5, {0, 2}, 0.4, {0, 1}, T::sigmoid});
  const auto& app = application(s);
  EXPECT_EQ(app.kernelName, "logisticalSigmoidCustom");
  ASSERT_EQ(app.arguments.size(), 5u);
  // The kernel gets a steepness of 6 and the pivot, along with numbers worked out beforehand to
  // stretch the curve back to 0 to 1.
  EXPECT_EQ(app.arguments.number(0), 6);
  EXPECT_EQ(app.arguments.number(1), 0.4);
  EXPECT_EQ(app.arguments.number(2), 1.0);
  // This is the logistic curve at input 0: 1 / (1 + e^(6 * 0.4)) = 0.0831727. The next argument is
  // 1 divided by the curve's rise from input 0 to input 1, 0.973403 - 0.083173 = 0.890230.
  EXPECT_NEAR(app.arguments.number(3), 0.0831727, 1e-7);
  EXPECT_NEAR(app.arguments.number(4), 1.1233048, 1e-7);
  // At the pivot the logistic curve gives 0.5, so the pixel is (0.5 - 0.0831727) * 1.1233048 =
  // 0.4682241. The stretch moves the pivot itself: 0.4 does not stay 0.4.
  EXPECT_NEAR(at(s, 0, 0).r, 0.4682241, 1e-5);
  // Amounts below 1 do not use the sigmoid even when it is asked for; the plain contrast kernel
  // runs with the amount unchanged.
  const ImagePtr flat = applyContrast(image, CompoundContrastInput{0.5, {0, 2}, 0.4, {0, 1}, T::sigmoid});
  EXPECT_EQ(application(flat).kernelName, "contrast");
  EXPECT_EQ(application(flat).arguments.number(0), 0.5);
  // The simple filter runs its kernel even at amount 1.
  EXPECT_NE(applyContrast(image, ContrastInput{1, {0, 2}, 0.5, {0, 1}}), image);
}

// A linear contrast straight after a colour matrix becomes one matrix; the
// pixels are those of the two kernels in turn (to float rounding), alpha
// rows included. A contrast that changes nothing is not folded.
TEST(KitFilters, ContrastAfterAColorMatrixFoldsIntoIt) {
  const ImagePtr image = imageOf(3, 1, {{0.1f, 0.5f, 0.9f, 1}, {0.3f, 0.15f, 0.05f, 0.5f}, {-0.2f, 1.4f, 0.6f, 1}});
  KitColorMatrix matrix;
  // The last column is a constant added to each channel. The alpha row changes alpha as well, so a
  // fold that treated alpha as untouched would show up in the pixels.
  const float rows[4][5] = {{0.9f, 0.2f, -0.1f, 0.05f, 0.01f},
                            {0.1f, 0.8f, 0.1f, 0, -0.02f},
                            {0, 0.3f, 0.7f, 0, 0.03f},
                            {0, 0, 0, 0.9f, 0.05f}};
  std::memcpy(matrix.m, rows, sizeof rows);
  const ImagePtr matrixed = applyColorMatrix(image, matrix);
  for (const auto& [amount, pivot] : std::vector<std::pair<double, double>>{{1.4, 0.5}, {0.6, 0.18}, {2, 0}}) {
    SCOPED_TRACE(amount);
    const ImagePtr folded = applyContrast(matrixed, ContrastInput{amount, {0, 2}, pivot, {0, 1}});
    EXPECT_EQ(application(folded).kernelName, "colorMatrix");
    ASSERT_EQ(folded->inputs().size(), 1u);
    // The folded result reads the original image directly, which proves that the first matrix is
    // no longer a separate step.
    EXPECT_EQ(folded->inputs()[0], image);
    // Applying the kernel by hand goes around the folding in applyContrast and gives the two-step
    // result to compare with.
    const ImagePtr separate = loadColorKernel("contrast")->apply(matrixed, {amount, pivot});
    EXPECT_EQ(application(separate).kernelName, "contrast");
    for (int x = 0; x < 3; ++x) expectPixel(at(folded, x, 0), at(separate, x, 0), 2e-6f);
  }
  // An amount of 1 would leave the matrix as it is, and a NaN amount would spoil its entries; both
  // keep a contrast kernel of their own.
  EXPECT_EQ(application(applyContrast(matrixed, ContrastInput{1, {0, 2}, 0.5, {0, 1}})).kernelName, "contrast");
  EXPECT_EQ(application(applyContrast(matrixed, ContrastInput{NAN, {0, 2}, 0.5, {0, 1}})).kernelName, "contrast");
}

TEST(KitFilters, GammaChoosesFiltersAndKernels) {
  const ImagePtr image = solid(2, 2, {0.25f, 0.25f, 0.25f, 1});
  // Linear and a power of 1 are recognised as neutral. A power of 0 is not, and reaches the kernel
  // as 0 below.
  EXPECT_EQ(applyGamma(image, GammaInput{GammaCurve::linear(), true}), image);
  EXPECT_EQ(applyGamma(image, GammaInput{GammaCurve::power(1), true}), image);
  auto power = [&](const ImagePtr& out) { return application(out).arguments.number(0); };
  EXPECT_FLOAT_EQ(power(applyGamma(image, GammaInput{GammaCurve::power(2.2), false})), 2.2f);
  // The flag selects the direction: false passes the power as given, true passes its reciprocal.
  // PowerGammaInput behaves like the true case, so 2 becomes 0.5.
  EXPECT_FLOAT_EQ(power(applyGamma(image, GammaInput{GammaCurve::power(2.2), true})), 1 / 2.2f);
  EXPECT_EQ(power(applyGamma(image, GammaInput{GammaCurve::power(0), false})), 0);
  EXPECT_EQ(power(applyGamma(image, PowerGammaInput{2})), 0.5);
  // A bare curve means encoding from linear. sRGB has one kernel per direction, while the ACEScct
  // curve has a single kernel that is told the direction by an integer argument.
  EXPECT_EQ(application(applyGamma(image, GammaCurve::sRGB())).kernelName, "linearToSRGBToneCurve");
  EXPECT_EQ(application(applyGamma(image, GammaInput{GammaCurve::sRGB(), true})).kernelName, "sRGBToneCurveToLinear");
  const ImagePtr aces = applyGamma(image, GammaInput{GammaCurve::aces_cct(), true});
  EXPECT_EQ(application(aces).kernelName, "gamma_aces_cct");
  EXPECT_EQ(application(aces).arguments, (KernelArguments{std::int64_t{1}}));
  // Ties the kernel to the curve's own value function, so the two implementations cannot drift
  // apart unnoticed.
  EXPECT_NEAR(at(applyGamma(image, GammaCurve::sLog3()), 0, 0).g, GammaCurve::sLog3().value(0.25), 1e-6);
}

TEST(KitFilters, FlongClippingMergePassthrough) {
  const ImagePtr image = solid(3, 2, {0.2140f, 0.2140f, 0.2140f, 1});
  // The function passes its explicit 2 on as the kernel's first argument. The filter, given only
  // an image and a config, passes 0 there.
  EXPECT_EQ(application(applyLogisticalSigmoid(image, 2, {0, {0, 1}})).arguments.integer(0), 2);
  CILogisticalSigmoidFilter flong;
  flong.setValue("inputImage", image);
  flong.setValue("inputConfig", LogisticalSigmoidFlongInput{0, {0, 1}});
  EXPECT_EQ(application(flong.outputImage()).arguments.integer(0), 0);

  ImageSDRClippingInput clipping;
  clipping.isBlackPointEnabled = true;
  // Kept in a variable because the reference taken from it next is used after this statement.
  const ImagePtr clippedImage = applySDRClipping(image, clipping);
  const auto& clipped = application(clippedImage);
  // Each flag is followed by four colour numbers, and these are passed even when the flag is 0.
  EXPECT_EQ(clipped.arguments, (KernelArguments{std::int64_t{1}, std::vector<double>{0, 0, 0, 0}, std::int64_t{0},
                                                std::vector<double>{1, 1, 1, 1}}));
  // With nothing enabled the kernel still runs: clipping has no shortcut, unlike the tone
  // controls.
  EXPECT_NE(applySDRClipping(image, ImageSDRClippingInput{}), image);

  const ImagePtr lab = approximateLabGammaAndRangeForLuminance(image);
  // Linear 0.2140 is about 0.5 in sRGB, which is why the lightness lands near 50. A neutral grey
  // has no a or b.
  expectPixel(at(lab, 0, 0), {50, 0, 0, 1}, 0.05f);
  const ImagePtr colour = solid(6, 6, {70, 10, -20, 1});
  // Lightness comes from the first image and a and b from the second, so the 70 is dropped. The
  // result keeps the 3 × 2 extent of the lightness image although the colour image is larger.
  const ImagePtr merged = applyMergeLabLuminanceWithColor(lab, colour);
  EXPECT_EQ(merged->extent(), image->extent());
  expectPixel(at(merged, 1, 1), {50, 10, -20, 1}, 0.05f);

  const ImagePtr passed = applyPassthrough(image);
  // Passing through still makes a new image, so callers cannot detect it by comparing images.
  EXPECT_NE(passed, image);
  EXPECT_EQ(passed->extent(), image->extent());
}

TEST(Lut, TablesAndToneCurves) {
  const ImagePtr image = solid(2, 2, {0.25f, 0.5f, 1, 1});
  // Red is kept, green halved and blue inverted, so (0.25, 0.5, 1) becomes (0.25, 0.25, 0).
  const ToneCurveInput curve({0, 1}, {0, 0.5}, {1, 0});
  EXPECT_FALSE(curve.lut().extrapolate);
  expectPixel(at(applyToneCurve(image, curve), 0, 0), {0.25f, 0.25f, 0, 1});
  const ImagePtr direct = applyLut(image, curve.lut());
  EXPECT_EQ(application(direct).kernelName, "colorCube");

  LutInput inSpace = curve.lut();
  inSpace.colorSpace = RGBColorSpace::sRGB();
  EXPECT_NE(inSpace, curve.lut());
  EXPECT_EQ(applyLut(image, inSpace)->kind(), Image::Kind::intermediate);

  LutInput broken = curve.lut();
  // Two samples a side need 2 * 2 * 2 entries of 16 bytes, 128 in all, so 5 bytes cannot be a
  // valid table. The image comes back unchanged and the problem is reported once.
  broken.cubeData.resize(5);
  // Has to exist before the call, so that it is there to catch the report.
  ExpectedIssues issues("cannot be applied");
  EXPECT_EQ(applyLut(image, broken), image);
  EXPECT_EQ(issues.matched(), 1);
}

TEST(Lut, ToneCurvesRenderAsPerChannelLookups) {
  // 256 samples per curve: the recipe carries the three curves (768 values),
  // not a table of 256³ entries, and the pixels are the table's.
  std::vector<double> r(256), g(256), b(256);
  for (std::size_t i = 0; i < 256; ++i) {
    const double x = static_cast<double>(i) / 255;
    r[i] = x * x, g[i] = std::sqrt(x), b[i] = 1 - x;
  }
  const ToneCurveInput curve(r, g, b);
  ASSERT_NE(curve.curves(), nullptr);
  std::vector<PixelF> pixels;
  for (int i = 0; i < 64; ++i) {
    // Runs from -0.2 to 1.2 over the 64 pixels, so inputs below and above the curve's domain are
    // looked up too. Every third pixel is half transparent, and one gets a NaN red.
    const float v = -0.2f + 1.4f * static_cast<float>(i) / 63;
    pixels.push_back({v, 1 - v, v * 0.5f, i % 3 ? 1.0f : 0.5f});
  }
  pixels[5].r = std::nanf("");
  const ImagePtr image = imageOf(8, 8, pixels);
  const ImagePtr looked = applyToneCurve(image, curve);
  EXPECT_EQ(application(looked).kernelName, "toneCurves");
  EXPECT_EQ(application(looked).arguments.vector(0).size(), 768u);

  // The same pixels as the table of the curves, built on request (33
  // samples: a 256-sample table would take 268 MB).
  std::vector<double> r33(33), g33(33), b33(33);
  // The red index i * 8 - i / 32 ends at 256 - 1 = 255; without the subtraction the last step
  // would read past the 256 samples. Green stops at 224 and blue at 96.
  for (std::size_t i = 0; i < 33; ++i) r33[i] = r[i * 8 - i / 32], g33[i] = g[i * 7], b33[i] = b[i * 3];
  const ToneCurveInput medium(r33, g33, b33);
  // Curves of unequal length are cut to the shortest, here 3 samples, so the trailing 5 in blue
  // has no effect.
  const ToneCurveInput small({0, 0.2, 1}, {1, 0.5, 0}, {0.3, 0.3, 0.9, 5});
  const auto render = [](const ImagePtr& i) {
    return context().createBitmap(i, i->extent(), PixelFormat::rgbaf);
  };
  for (const ToneCurveInput* input : {&medium, &small}) {
    const Bitmap viaCurves = render(applyToneCurve(image, *input));
    const Bitmap viaTable = render(applyLut(image, input->lut()));
    for (int y = 0; y < 8; ++y) {
      // Compares bytes, which is stricter than a tolerance and also works for the NaN pixel, since
      // NaN never equals itself.
      EXPECT_EQ(std::memcmp(viaCurves.view().row(y), viaTable.view().row(y), 8 * sizeof(PixelF)), 0) << y;
    }
  }
  EXPECT_EQ(small.lut().cubeDimension, 3);
  // Each of the 3 * 3 * 3 entries takes 16 bytes: four floats.
  EXPECT_EQ(small.lut().cubeData.size(), 27u * 16);

  // In a colour space: matched there and back, kept as an intermediate.
  const ToneCurveInput inSpace({0, 1}, {0, 0.5}, {1, 0}, RGBColorSpace::sRGB());
  EXPECT_EQ(applyToneCurve(image, inSpace)->kind(), Image::Kind::intermediate);
  expectPixel(at(applyToneCurve(image, inSpace), 7, 7), at(applyLut(image, inSpace.lut()), 7, 7));

  // Equal when their tables are: through the curves or through a table.
  EXPECT_EQ(small, ToneCurveInput({0, 0.2, 1}, {1, 0.5, 0}, {0.3, 0.3, 0.9}));
  // Equality looks at the table the curves stand for, not at how the input was made. The colour
  // space is part of it, as the inSpace check shows.
  EXPECT_EQ(small, ToneCurveInput(small.lut()));
  EXPECT_NE(small, ToneCurveInput({0, 0.2, 1}, {1, 0.5, 0}, {0.3, 0.3, 0.8}));
  EXPECT_NE(inSpace, ToneCurveInput({0, 1}, {0, 0.5}, {1, 0}));
  // Even empty curves give a usable table of the smallest size, 2 samples a side.
  EXPECT_EQ(ToneCurveInput({}, {}, {}).lut().cubeDimension, 2);
  EXPECT_EQ(ToneCurveInput(), ToneCurveInput(LutInput{}));
}

TEST(PixelReadback, MinMaxAverageAndBuffers) {
  std::vector<PixelF> pixels(30 * 30, PixelF{0.5f, 0.5f, 0.5f, 1});
  pixels[0].r = 0.1f;
  pixels[5].r = 0.8f;
  // The vector starts at the top row while readPixelF counts y from the bottom, hence 29 - 20.
  pixels[(29 - 20) * 30 + 10] = {0.9f, 0.1f, 0.2f, 1};  // (10, 20) counted from the bottom
  const ImagePtr image = imageOf(30, 30, pixels);
  // The extremes are taken per channel and need not come from one pixel: the low red is in pixel
  // 0, the high red in the pixel at (10, 20).
  const auto [low, high] = readMinMaxF(image, context());
  EXPECT_FLOAT_EQ(low.r, 0.1f);
  EXPECT_FLOAT_EQ(high.r, 0.9f);
  expectPixel(readPixelF(image, context(), {10, 20}), {0.9f, 0.1f, 0.2f, 1});
  expectPixel(readPixelFAverage(image, context(), {20, 0, 5, 5}), {0.5f, 0.5f, 0.5f, 1});
  const InterleavedFx4Buffer buffer = makeInterleavedFx4(image, context());
  EXPECT_EQ(buffer.width, 30);
  EXPECT_EQ(buffer.height, 30);
  // Buffers keep the top row first, so (5, 0) is pixels[5], unlike the bottom-up points given to
  // readPixelF.
  EXPECT_FLOAT_EQ(buffer.at(5, 0).r, 0.8f);
  const PlanarFx4Buffer planar = makePlanarFx4(image, context());
  EXPECT_FLOAT_EQ(planar.planes[0][5], 0.8f);
  EXPECT_EQ(makeInterleavedFx4(Image::empty(), context()).pixels.size(), 0u);
  // Fractional origins: the pixel holding the point; buffers of the truncated size.
  expectPixel(readPixelF(image, context(), {10.5, 20.75}), {0.9f, 0.1f, 0.2f, 1});
  // The moved image touches 31 columns and 31 rows of whole pixels, yet its buffers stay 30 by 30.
  const ImagePtr shifted = image->transformed(AffineTransform::translation(0.5, 0.25));
  const InterleavedFx4Buffer shiftedBuffer = makeInterleavedFx4(shifted, context());
  EXPECT_EQ(shiftedBuffer.width, 30);
  EXPECT_EQ(shiftedBuffer.height, 30);
  EXPECT_EQ(makeBitmap8888(shifted, context()).size, (SizeD{30, 30}));

  const Bitmap8888 bytes = makeBitmap8888(solid(3, 2, {1, 0.2140f, 0, 1}), context());
  EXPECT_EQ(bytes.size, (SizeD{3, 2}));
  const auto first = bytes.pixels().front();
  EXPECT_EQ(first.r, 255);
  // Bytes are sRGB encoded: linear 0.2140 becomes about 0.5, or 128, where a plain scaling would
  // give 55.
  EXPECT_NEAR(first.g, 128, 1);
  EXPECT_EQ(first.a, 255);
}

TEST(Bitmap8888, GradientInColorSpaces) {
  // Interpolated in linear sRGB, the middle of black to white is brighter
  // than when interpolated in sRGB itself.
  LinearGradientRGB plain{{64, 2}, std::nullopt, std::nullopt, {0, 0, 0, 1}, {1, 1, 1, 1}};
  LinearGradientRGB linear = plain;
  linear.gradientColorSpace = RGBColorSpace::linearSRGB();
  const auto middle = [](const Bitmap8888& bitmap) { return bitmap.rgbaAt(32, 1); };
  // Colours are taken at pixel centres: 32.5 / 64 * 255 = 129.5. The linear gradient has the same
  // 0.508 there, but encoding it to sRGB brings it to about 188.
  EXPECT_NEAR(middle(plain.bitmap())[0], 129, 1);
  EXPECT_NEAR(middle(linear.bitmap())[0], 188, 2);
  // The bitmap stores alpha first, but rgbaAt returns red, green, blue, alpha whatever the format,
  // so alpha is at index 3.
  EXPECT_EQ(middle(linear.bitmap())[3], 255);
  EXPECT_EQ(linear.bitmap().format, Pixel8888Format::argb);
  EXPECT_NEAR(linear.bitmap().rgbaAt(0, 0)[0], 22, 1);  // sRGB of the first centre, 0.5 / 64
}

}  // namespace
}  // namespace pelora
