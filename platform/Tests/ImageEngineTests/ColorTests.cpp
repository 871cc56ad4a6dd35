/*
 * Checks colour management from pixels tagged with a colour space, through the linear working
 * space, and back out. Most tests build a tiny float image, tag it with a named or ICC profile,
 * and read it with or without an output profile; leaving the output profile out gives
 * working-space values. Expected numbers come from closed formulas, from scalar helper functions,
 * or from lcms2 as an independent second opinion. Profile identity and the error codes for
 * unusable ICC data are covered as well.
 */
#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>

#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageContext.h"
#include "TestImages.h"

namespace pelora {
namespace {

using testing::floatImage;
using testing::renderPixels;

const ColorProfileRef& named(NamedColorSpace n) { return ColorProfile::named(n); }

TEST(Color, SRGBHalfIsLinearPoint2140) {
  ImageContext context;
  // The sRGB tag makes 0.5 an encoded value. Reading without a profile decodes it: ((0.5 + 0.055)
  // / 1.055)^2.4 = 0.21404.
  const ImagePtr image = floatImage(1, 1, {{0.5f, 0.5f, 0.5f, 1}}, named(NamedColorSpace::sRGB));
  const PixelF linear = context.readPixel(image, {0, 0});
  EXPECT_NEAR(linear.r, 0.21404114, 1e-6);
  EXPECT_NEAR(linear.g, 0.21404114, 1e-6);
  // And back out again.
  EXPECT_NEAR(context.readPixel(image, {0, 0}, named(NamedColorSpace::sRGB)).b, 0.5, 1e-6);
  EXPECT_NEAR(decodeTransfer(TransferFunction::sRGB, 1, 0.5), 0.21404114048223255, 1e-15);
}

TEST(Color, ExtendedValuesSurviveARoundTrip) {
  ImageContext context;
  for (NamedColorSpace space : {NamedColorSpace::extendedSRGB, NamedColorSpace::extendedDisplayP3,
                                NamedColorSpace::extendedLinearITUR2020, NamedColorSpace::extendedROMMRGB}) {
    // One channel lies below 0 and one above 1, so a clamp anywhere between the source and the
    // output would show as 0 or 1 in the result.
    const ImagePtr image = floatImage(1, 1, {{-0.1f, 1.5f, 0.25f, 1}}, named(space));
    const PixelF back = context.readPixel(image, {0, 0}, named(space));
    EXPECT_NEAR(back.r, -0.1, 2e-6) << named(space)->name();
    EXPECT_NEAR(back.g, 1.5, 2e-6) << named(space)->name();
    EXPECT_NEAR(back.b, 0.25, 2e-6) << named(space)->name();
  }
  // A space that is not extended clamps on the way out.
  const ImagePtr image = floatImage(1, 1, {{-0.1f, 1.5f, 0.25f, 1}}, named(NamedColorSpace::extendedSRGB));
  // Same pixel, but a bounded output space: -0.1 becomes exactly 0 and 1.5 becomes 1.
  const PixelF clamped = context.readPixel(image, {0, 0}, named(NamedColorSpace::sRGB));
  EXPECT_EQ(clamped.r, 0.0f);
  EXPECT_NEAR(clamped.g, 1.0f, 1e-6);
}

TEST(Color, TransferCurvesInvertEachOther) {
  for (TransferFunction f : {TransferFunction::sRGB, TransferFunction::gamma, TransferFunction::rec709,
                             TransferFunction::romm, TransferFunction::linear}) {
    // The small values exercise the straight segment near black that several of these curves have,
    // negative ones the extension below zero, and 3.0 the range above white.
    for (double x : {-0.7, -0.001, 0.0, 0.0005, 0.018, 0.1, 0.5, 1.0, 3.0}) {
      EXPECT_NEAR(decodeTransfer(f, 2.2, encodeTransfer(f, 2.2, x)), x, 1e-12);
    }
  }
}

// lcms2's own matrix from the same primaries and white points, through its
// D50 connection space with Bradford adaptation.
std::array<double, 9> lcmsMatrix(NamedColorSpace space) {
  // Returns the 3 × 3 matrix from the space's linear RGB to linear sRGB, row by row. It is
  // measured by sending the three unit colours through an lcms2 transform.
  const std::vector<std::uint8_t> icc = named(space)->iccData();
  const std::vector<std::uint8_t> srgb = named(NamedColorSpace::linearSRGB)->iccData();
  cmsHPROFILE in = cmsOpenProfileFromMem(icc.data(), static_cast<cmsUInt32Number>(icc.size()));
  cmsHPROFILE out = cmsOpenProfileFromMem(srgb.data(), static_cast<cmsUInt32Number>(srgb.size()));
  // Linearise first: transform (1,0,0) etc. through linear versions of both.
  cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
  // All three channels share one curve object, which is why it is freed only once at the end.
  cmsToneCurve* curves[3] = {linear, linear, linear};
  cmsCIEXYZ media;
  (void)media;
  cmsHPROFILE linearIn = in;
  // With the space's own curves in place the transform would not be purely linear, and unit inputs
  // alone would not describe it.
  if (!named(space)->isLinear()) {
    // Rebuild the input with linear curves but the same colorants.
    const cmsCIEXYZ* r = static_cast<const cmsCIEXYZ*>(cmsReadTag(in, cmsSigRedColorantTag));
    const cmsCIEXYZ* g = static_cast<const cmsCIEXYZ*>(cmsReadTag(in, cmsSigGreenColorantTag));
    const cmsCIEXYZ* b = static_cast<const cmsCIEXYZ*>(cmsReadTag(in, cmsSigBlueColorantTag));
    // ICC colorants are already adapted to D50, so the substitute profile takes a D50 white and
    // gets its primaries from the tags written next. The tag pointers belong to `in`, which must
    // stay open until they are copied.
    linearIn = cmsCreateRGBProfile(cmsD50_xyY(), nullptr, curves);
    cmsWriteTag(linearIn, cmsSigRedColorantTag, r);
    cmsWriteTag(linearIn, cmsSigGreenColorantTag, g);
    cmsWriteTag(linearIn, cmsSigBlueColorantTag, b);
  }
  // Doubles on both sides keep entries below 0 or above 1, which a wider gamut than sRGB produces.
  cmsHTRANSFORM transform = cmsCreateTransform(linearIn, TYPE_RGB_DBL, out, TYPE_RGB_DBL,
                                               INTENT_RELATIVE_COLORIMETRIC, cmsFLAGS_NOOPTIMIZE);
  std::array<double, 9> m{};
  for (int column = 0; column < 3; ++column) {
    double input[3] = {0, 0, 0};
    input[column] = 1;
    double output[3];
    cmsDoTransform(transform, input, output, 1);
    // A unit input yields one matrix column: green, (0, 1, 0), fills m[1], m[4] and m[7].
    for (int row = 0; row < 3; ++row) m[row * 3 + column] = output[row];
  }
  cmsDeleteTransform(transform);
  // For a linear space both handles are the same profile, and closing it twice would be an error.
  if (linearIn != in) cmsCloseProfile(linearIn);
  cmsCloseProfile(in);
  cmsCloseProfile(out);
  cmsFreeToneCurve(linear);
  return m;
}

TEST(Color, NamedMatricesAgreeWithLcms) {
  for (NamedColorSpace space : {NamedColorSpace::displayP3, NamedColorSpace::adobeRGB1998, NamedColorSpace::itur2020,
                                NamedColorSpace::rommRGB, NamedColorSpace::sRGB}) {
    const auto ours = *named(space)->matrixToWorkingSpace();
    const auto theirs = lcmsMatrix(space);
    // The tolerance leaves room for ICC colorants being stored as rounded fixed-point numbers.
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(ours[i], theirs[i], 5e-4) << named(space)->name() << " [" << i << "]";
  }
}

TEST(Color, ICCProfilesConvertLikeTheNamedSpaceTheyDescribe) {
  ImageContext context;
  for (NamedColorSpace space : {NamedColorSpace::displayP3, NamedColorSpace::adobeRGB1998, NamedColorSpace::rommRGB,
                                NamedColorSpace::genericGrayGamma2_2}) {
    const ColorProfileRef icc = ColorProfile::fromICCData(named(space)->iccData());
    // The two profiles must count as different even though one was made from the other's data; the
    // comparison below is therefore between pixels, not identities.
    EXPECT_FALSE(*icc == *named(space));
    const std::vector<PixelF> colours{{0.2f, 0.5f, 0.9f, 1}, {0.9f, 0.1f, 0.4f, 0.5f}};
    const ImagePtr viaNamed = floatImage(2, 1, colours, named(space));
    const ImagePtr viaICC = floatImage(2, 1, colours, icc);
    const auto a = renderPixels(context, viaNamed, {0, 0, 2, 1});
    const auto b = renderPixels(context, viaICC, {0, 0, 2, 1});
    for (std::size_t i = 0; i < a.size(); ++i) {
      EXPECT_NEAR(a[i].r, b[i].r, 2e-3) << icc->name();
      EXPECT_NEAR(a[i].g, b[i].g, 2e-3) << icc->name();
      EXPECT_NEAR(a[i].b, b[i].b, 2e-3) << icc->name();
      EXPECT_EQ(a[i].a, b[i].a);
    }
    const auto outNamed = renderPixels(context, viaNamed, {0, 0, 2, 1}, named(space));
    // Both renders start from the same image, so only the output profile can make them differ.
    const auto outICC = renderPixels(context, viaNamed, {0, 0, 2, 1}, icc);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_NEAR(outNamed[i].g, outICC[i].g, 2e-3) << icc->name();
  }
}

TEST(Color, ProfilesAreComparedByContent) {
  EXPECT_TRUE(*named(NamedColorSpace::sRGB) == *named(NamedColorSpace::sRGB));
  // These share primaries and curve but differ in clamping, so treating them as equal would lose
  // out-of-range values.
  EXPECT_FALSE(*named(NamedColorSpace::sRGB) == *named(NamedColorSpace::extendedSRGB));
  const auto data = named(NamedColorSpace::adobeRGB1998)->iccData();
  // Two separately parsed objects: equality must not depend on the pointer.
  EXPECT_TRUE(*ColorProfile::fromICCData(data) == *ColorProfile::fromICCData(data));
  EXPECT_TRUE(sameColorSpace(nullptr, nullptr));
  EXPECT_FALSE(sameColorSpace(named(NamedColorSpace::sRGB), nullptr));
}

TEST(Color, BadICCDataIsRefused) {
  // Longer than the 128-byte ICC header, but without a valid one.
  const std::vector<std::uint8_t> garbage(200, 7);
  try {
    ColorProfile::fromICCData(garbage);
    ADD_FAILURE();
  } catch (const ColorProfileError& error) {
    EXPECT_EQ(error.code, ColorProfileError::Code::invalidICCData);
  }
  // A well-formed profile whose colour model is not supported, so it must be told apart from
  // unreadable data by its code.
  cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
  cmsUInt32Number size = 0;
  // With a null buffer lcms2 only reports the size needed; the second call writes the bytes.
  cmsSaveProfileToMem(lab, nullptr, &size);
  std::vector<std::uint8_t> bytes(size);
  cmsSaveProfileToMem(lab, bytes.data(), &size);
  cmsCloseProfile(lab);
  try {
    ColorProfile::fromICCData(bytes);
    ADD_FAILURE();
  } catch (const ColorProfileError& error) {
    EXPECT_EQ(error.code, ColorProfileError::Code::unsupportedColorModel);
  }
}

TEST(Color, LabConversionsMatchTheScalarFormulasAndInvert) {
  ImageContext context;
  // Y = 0.18419 is L* = 50.
  const std::vector<PixelF> colours{{1, 1, 1, 1}, {0.184187f, 0.184187f, 0.184187f, 1}, {0.8f, 0.1f, 0.05f, 1},
                                    {-0.05f, 0.3f, 1.2f, 1}};
  // White, a mid grey, a saturated red and a colour outside 0…1. The grey follows from L* = 116 ·
  // Y^(1/3) - 16, as (66 / 116)^3 = 0.184187.
  const ImagePtr image = floatImage(4, 1, colours);
  const auto lab = renderPixels(context, image->convertedWorkingSpaceToLab(), {0, 0, 4, 1});
  EXPECT_NEAR(lab[0].r, 100, 1e-3);
  EXPECT_NEAR(lab[0].g, 0, 1e-3);
  EXPECT_NEAR(lab[0].b, 0, 1e-3);
  EXPECT_NEAR(lab[1].r, 50, 1e-3);
  EXPECT_NEAR(lab[1].g, 0, 1e-3);
  for (std::size_t i = 0; i < colours.size(); ++i) {
    const auto expected = workingRGBToLab({colours[i].r, colours[i].g, colours[i].b});
    EXPECT_NEAR(lab[i].r, expected[0], 1e-3);
    EXPECT_NEAR(lab[i].g, expected[1], 1e-3);
    EXPECT_NEAR(lab[i].b, expected[2], 1e-3);
  }
  const auto back =
      renderPixels(context, image->convertedWorkingSpaceToLab()->convertedLabToWorkingSpace(), {0, 0, 4, 1});
  for (std::size_t i = 0; i < colours.size(); ++i) {
    EXPECT_NEAR(back[i].r, colours[i].r, 1e-5);
    EXPECT_NEAR(back[i].g, colours[i].g, 1e-5);
    EXPECT_NEAR(back[i].b, colours[i].b, 1e-5);
  }
}

TEST(Color, GreySourcesAndGreyOutput) {
  ImageContext context;
  Bitmap grey(PixelFormat::gray8, 1, 1);
  grey.mutableData()[0] = std::byte{128};
  const ImagePtr image = Image::make(grey, named(NamedColorSpace::genericGrayGamma2_2));
  const PixelF linear = context.readPixel(image, {0, 0});
  // Byte 128 is 0.50196 of full scale, which to the power 2.2 is about 0.2195.
  EXPECT_NEAR(linear.r, std::pow(128.0 / 255, 2.2), 1e-6);
  // The single grey channel is spread over the colour channels, and alpha, absent in the source,
  // reads as opaque.
  EXPECT_EQ(linear.r, linear.b);
  EXPECT_EQ(linear.a, 1.0f);
  EXPECT_NEAR(context.readPixel(image, {0, 0}, named(NamedColorSpace::genericGrayGamma2_2)).g, 128.0 / 255, 1e-6);
}

}  // namespace
}  // namespace pelora
