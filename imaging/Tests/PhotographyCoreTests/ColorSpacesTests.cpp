/*
 * Checks the identity rules of the colour space values, the graph nodes that the conversions
 * build, and the pixels that come out of them. Equality follows the construction of a value, not
 * its contents, while the named accessors hand out one shared value each. The conversion tests
 * read a graph from its output back through inputs(), so the last step comes first; only the final
 * test renders, through a float context.
 */
#include <gtest/gtest.h>

#include "ImageEngine/ImageContext.h"
#include "PhotographyCore/ColorSpaces.h"
#include "PixelImages.h"

namespace pelora {
namespace {

using testing::floatContext;
using testing::pixel;

TEST(ColorSpaces, EveryConstructionIsAnIdentityOfItsOwn) {
  const ColorProfileRef& srgb = ColorProfile::named(NamedColorSpace::sRGB);
  const RGBColorSpace a(srgb, false, false);
  const RGBColorSpace b(srgb, false, false);
  // The profile and flags are the same, yet the values differ because each was constructed
  // separately. A copy keeps the identity of its source, and its hash has to agree with that.
  EXPECT_NE(a, b);
  const RGBColorSpace copy = a;
  EXPECT_EQ(copy, a);
  EXPECT_EQ(copy.hashValue(), a.hashValue());
  EXPECT_EQ(RGBColorSpace::sRGB(), RGBColorSpace::sRGB());
  EXPECT_NE(RGBColorSpace::sRGB(), RGBColorSpace(srgb, false, false));
  EXPECT_NE(RGBColorSpace::mainDisplay(), RGBColorSpace::sRGB());
  // The flags are kept as given.
  EXPECT_TRUE(RGBColorSpace(srgb, true, true).isLinear);
}

TEST(ColorSpaces, NamedValuesHaveTheirSpacesAndFlags) {
  struct Case {
    const RGBColorSpace& space;
    NamedColorSpace name;
    bool isLinear;
    bool isExtended;
  };
  const Case cases[] = {
      {RGBColorSpace::sRGB(), NamedColorSpace::sRGB, false, false},
      {RGBColorSpace::linearSRGB(), NamedColorSpace::linearSRGB, true, false},
      {RGBColorSpace::extendedSRGB(), NamedColorSpace::extendedSRGB, false, true},
      {RGBColorSpace::extendedLinearSRGB(), NamedColorSpace::extendedLinearSRGB, true, true},
      {RGBColorSpace::displayP3(), NamedColorSpace::displayP3, false, false},
      {RGBColorSpace::linearDisplayP3(), NamedColorSpace::linearDisplayP3, true, false},
      {RGBColorSpace::extendedDisplayP3(), NamedColorSpace::extendedDisplayP3, false, true},
      {RGBColorSpace::extendedLinearDisplayP3(), NamedColorSpace::extendedLinearDisplayP3, true, true},
      {RGBColorSpace::adobeRGB(), NamedColorSpace::adobeRGB1998, false, false},
      {RGBColorSpace::itur2020(), NamedColorSpace::itur2020, false, false},
      {RGBColorSpace::proPhotoRGB(), NamedColorSpace::rommRGB, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.space.cgColorSpace, ColorProfile::named(c.name)) << c.space.cgColorSpace->name();
    EXPECT_EQ(c.space.isLinear, c.isLinear) << c.space.cgColorSpace->name();
    EXPECT_EQ(c.space.isExtended, c.isExtended) << c.space.cgColorSpace->name();
  }
  const RGBColorSpace& extended = RGBColorSpace::extendedLinearSRGB();
  const RGBColorSpace& linear = RGBColorSpace::linearSRGB();
  // The two share primaries and a linear transfer and differ in range, which is enough to make
  // them different spaces.
  EXPECT_FALSE(sameColorSpace(extended.cgColorSpace, linear.cgColorSpace));
  EXPECT_NE(extended.isExtended, linear.isExtended);
  EXPECT_EQ(extended.isLinear, linear.isLinear);
}

TEST(ColorSpaces, LabAndRGBCases) {
  EXPECT_EQ(ColorSpace::lab(), ColorSpace::lab());
  // Lab has no RGB profile to offer, so callers must expect null here.
  EXPECT_EQ(ColorSpace::lab().rgbCgColorSpace(), nullptr);
  EXPECT_EQ(ColorSpace::lab().hashValue(), ColorSpace::lab().hashValue());
  const ColorSpace rgb = ColorSpace::rgb(RGBColorSpace::displayP3());
  EXPECT_EQ(rgb.rgbCgColorSpace(), ColorProfile::named(NamedColorSpace::displayP3));
  EXPECT_NE(rgb, ColorSpace::lab());
  // Both wrap the one shared displayP3 value, so they are equal. `fresh` below has the same
  // profile and flags but is a new construction, and therefore is not.
  EXPECT_EQ(rgb, ColorSpace::rgb(RGBColorSpace::displayP3()));
  const ColorSpace fresh(ColorProfile::named(NamedColorSpace::displayP3), false, false);
  EXPECT_NE(fresh, rgb);
}

TEST(ColorSpaces, AbsentSpacesReturnTheImageItself) {
  const ImagePtr image = pixel(0.5f, 0.25f, 0.125f);
  // The optionals are spelled out with their types because each function has overloads for several
  // kinds of space, and a bare nullopt would not say which is meant. In every case the result is
  // the same node, so an absent space adds nothing to the graph.
  EXPECT_EQ(matchedToWorkingSpace(image, std::optional<ColorSpace>{}), image);
  EXPECT_EQ(matchedToWorkingSpace(image, std::optional<RGBColorSpace>{}), image);
  EXPECT_EQ(matchedFromWorkingSpace(image, std::optional<ColorSpace>{}), image);
  EXPECT_EQ(matchedFromWorkingSpace(image, std::optional<RGBColorSpace>{}), image);
  EXPECT_EQ(convertColorSpace(image, std::optional<ColorSpace>{}, std::optional<ColorSpace>{}), image);
  EXPECT_EQ(convertColorSpace(image, std::optional<RGBColorSpace>{}, std::optional<RGBColorSpace>{}), image);
  EXPECT_EQ(convertColorSpace(image, ColorProfileRef{}, ColorProfileRef{}), image);
  EXPECT_EQ(matchedFromCurrentColorSpace(image, std::nullopt), image);
}

// The returned pointer refers to the string held by the node's kernel application, so it must be
// used while the image is alive. The empty string stands for a node without a kernel.
const char* kernelOf(const ImagePtr& image) {
  return image->kernelApplication() ? image->kernelApplication()->kernelName.c_str() : "";
}

TEST(ColorSpaces, ConversionsTakeTheirSteps) {
  const ImagePtr image = pixel(0.5f, 0.25f, 0.125f);
  const RGBColorSpace& p3 = RGBColorSpace::displayP3();
  // Both spaces: in, an intermediate, out, even when the spaces are equal.
  const ImagePtr both = convertColorSpace(image, std::optional(p3), std::optional(p3));
  EXPECT_STREQ(kernelOf(both), "colorMatchFromWorkingSpace");
  ASSERT_EQ(both->inputs()[0]->kind(), Image::Kind::intermediate);
  EXPECT_STREQ(kernelOf(both->inputs()[0]->inputs()[0]), "colorMatchToWorkingSpace");
  EXPECT_EQ(both->inputs()[0]->inputs()[0]->inputs()[0], image);
  // With no destination, only the step into the working space is built, with no second match after
  // it.
  EXPECT_STREQ(kernelOf(convertColorSpace(image, std::optional(ColorSpace::lab()), std::nullopt)), "labToWorkingSpace");
  EXPECT_STREQ(kernelOf(matchedFromWorkingSpace(image, std::optional(ColorSpace::lab()))), "workingSpaceToLab");

  // From the image's own space: into the working space.
  const ImagePtr tagged = pixel(0.5f, 0.5f, 0.5f, ColorProfile::named(NamedColorSpace::sRGB));
  // Here the source space is read from the tag on the image, and the absent argument means the
  // result stays in the working space.
  const ImagePtr current = matchedFromCurrentColorSpace(tagged, std::nullopt);
  EXPECT_STREQ(kernelOf(current), "colorMatchToWorkingSpace");
  EXPECT_EQ(current->inputs()[0], tagged);

  // Lab with an original space: out into it and back, with an intermediate.
  const ImagePtr lab = convertingLabToWorkingSpace(image, std::optional(p3));
  EXPECT_STREQ(kernelOf(lab), "colorMatchToWorkingSpace");
  EXPECT_EQ(lab->inputs()[0]->kind(), Image::Kind::intermediate);
  // A null profile leaves out the detour, so a single Lab kernel remains.
  EXPECT_STREQ(kernelOf(convertingLabToWorkingSpace(image, ColorProfileRef{})), "labToWorkingSpace");
}

TEST(ColorSpaces, ConversionsConvertPixels) {
  ImageContext context(floatContext());
  const ImagePtr image = pixel(0.5f, 0.25f, 0.125f, ColorProfile::named(NamedColorSpace::sRGB));
  // sRGB in, P3 out and back: the values survive.
  const ImagePtr p3 = matchedFromWorkingSpace(image, std::optional(RGBColorSpace::displayP3()));
  // The values go out to P3, back into the working space and out to sRGB. Any matrix or transfer
  // curve not matched by its inverse would show as a drift beyond 1e-5.
  const ImagePtr back = convertColorSpace(p3, std::optional(RGBColorSpace::displayP3()),
                                          std::optional(RGBColorSpace::sRGB()));
  const PixelF p = context.readPixel(back, {0, 0});
  EXPECT_NEAR(p.r, 0.5, 1e-5);
  EXPECT_NEAR(p.g, 0.25, 1e-5);
  EXPECT_NEAR(p.b, 0.125, 1e-5);
  const PixelF linear = context.readPixel(sRGBToneCurveToLinear(pixel(0.5f, 0.5f, 0.5f)), {0, 0});
  // This is ((0.5 + 0.055) / 1.055) ^ 2.4, the sRGB decoding of 0.5; the next line encodes the
  // same number back to 0.5.
  EXPECT_NEAR(linear.r, 0.2140411, 1e-6);
  EXPECT_NEAR(context.readPixel(linearToSRGBToneCurve(pixel(0.2140411f, 0, 0)), {0, 0}).r, 0.5, 1e-6);
}

}  // namespace
}  // namespace pelora
