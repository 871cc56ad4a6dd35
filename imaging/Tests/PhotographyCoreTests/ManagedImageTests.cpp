/*
 * Follows an image together with a record of its colour space, which is either a working space or
 * an output space, each with a profile. Converting a working image gives an output image, and
 * going from one output space to another passes through the working space. The tests check both
 * halves: the recorded space by equality and the pixels by reading them back. Asserting,
 * converting and applying leave the original object as it was and hand on a managed image, so
 * calls can be chained. Reading from a file yields an optional.
 */
#include <gtest/gtest.h>

#include "ImageEngine/ImageContext.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "PhotographyCore/ManagedImage.h"
#include "PixelImages.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

using testing::floatContext;
using testing::pixel;

TEST(ManagedImage, WrapsAnImageInItsOwnSpace) {
  const ImagePtr tagged = pixel(0.5f, 0.5f, 0.5f, ColorProfile::named(NamedColorSpace::displayP3));
  const ManagedImage managed(tagged);
  // Wrapping does not convert: the image is kept as it is, and its own profile is recorded as the
  // working space.
  EXPECT_EQ(managed.ciImage, tagged);
  EXPECT_EQ(managed.colorSpace, ManagedColorSpace::workingRGB(ColorProfile::named(NamedColorSpace::displayP3)));
  EXPECT_NO_THROW(managed.assertWorkingColorSpace(RGBColorSpace::displayP3()));

  const ManagedImage untagged(pixel(0.5f, 0.5f, 0.5f));
  // A missing profile is recorded as missing and not taken for sRGB, which is why asserting sRGB
  // on it fails below.
  EXPECT_EQ(untagged.colorSpace, ManagedColorSpace::workingRGB(nullptr));
  // Returns the object itself, not a copy, so the check can sit in the middle of a chain. Passing
  // nullopt asks for a working space without a profile, whereas leaving the argument out checks
  // only that it is a working space.
  EXPECT_EQ(&untagged.assertWorkingColorSpace(std::nullopt), &untagged);
  EXPECT_NO_THROW(untagged.assertWorkingColorSpace());
  EXPECT_THROW(untagged.assertWorkingColorSpace(RGBColorSpace::sRGB()), ManagedImage::Error);
}

TEST(ManagedImage, ConvertingIntoTheSameOutputSpaceKeepsTheImage) {
  const ManagedImage output = ManagedImage(pixel(0.5f, 0.5f, 0.5f)).convert(RGBColorSpace::sRGB());
  EXPECT_EQ(output.colorSpace, ManagedColorSpace::outputRGB(ColorProfile::named(NamedColorSpace::sRGB)));
  // A separately made value of the same space counts as equal here.
  const ManagedImage again = output.convert(RGBColorSpace(ColorProfile::named(NamedColorSpace::sRGB), false, false));
  // No conversion step is added, so repeating a conversion costs nothing and loses no precision.
  EXPECT_EQ(again.ciImage, output.ciImage);
  EXPECT_EQ(again, output);
}

TEST(ManagedImage, BackInTheWorkingSpaceRemembersTheOutputSpace) {
  const ManagedImage start(pixel(0.5f, 0.25f, 0.125f, ColorProfile::named(NamedColorSpace::sRGB)));
  const ManagedImage output = start.convert(RGBColorSpace::displayP3());
  const ManagedImage working = output.convertToWorkingSpace();
  // The working space now carries Display P3, the space just left, and not the sRGB of the
  // starting image. Code that needs the first space has to keep it itself.
  EXPECT_EQ(working.colorSpace, ManagedColorSpace::workingRGB(ColorProfile::named(NamedColorSpace::displayP3)));
  // Converting an image already in the working space changes nothing.
  EXPECT_EQ(working.convertToWorkingSpace(), working);
  // And the pixels made the round trip.
  ImageContext context(floatContext());
  const PixelF before = context.readPixel(start.ciImage, {0, 0});
  const PixelF after = context.readPixel(working.ciImage, {0, 0});
  EXPECT_NEAR(after.r, before.r, 1e-5);
  EXPECT_NEAR(after.g, before.g, 1e-5);
  EXPECT_NEAR(after.b, before.b, 1e-5);
}

TEST(ManagedImage, ConvertingBetweenOutputSpacesGoesThroughTheWorkingSpace) {
  ImageContext context(floatContext());
  const ManagedImage p3 = ManagedImage(pixel(0.2f, 0.4f, 0.6f)).convert(RGBColorSpace::displayP3());
  int calls = 0;
  // The callback gets the image on its way between the two output spaces and returns the one to
  // carry on with. Returning it unchanged leaves the conversion plain, and the counter shows that
  // it runs exactly once.
  const ManagedImage srgb = p3.convert(RGBColorSpace::sRGB(), [&](const ImagePtr& image) {
    ++calls;
    return image;
  });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(srgb.colorSpace, ManagedColorSpace::outputRGB(ColorProfile::named(NamedColorSpace::sRGB)));
  // The reference value: the same colour read straight into sRGB by the context. The converted
  // image is read without a target profile, because its numbers are already sRGB values and a
  // second conversion would encode them twice.
  const PixelF direct = context.readPixel(pixel(0.2f, 0.4f, 0.6f), {0, 0}, ColorProfile::named(NamedColorSpace::sRGB));
  const PixelF viaP3 = context.readPixel(srgb.ciImage, {0, 0});
  EXPECT_NEAR(viaP3.r, direct.r, 1e-5);
  EXPECT_NEAR(viaP3.g, direct.g, 1e-5);
  EXPECT_NEAR(viaP3.b, direct.b, 1e-5);
  // The transform of `apply` keeps the managed space.
  const ManagedImage cropped = srgb.apply([](const ImagePtr& image) { return image->croppedTo({0, 0, 1, 1}); });
  // The crop changes the image but not the meaning of its numbers, so the recorded space still
  // holds.
  EXPECT_EQ(cropped.colorSpace, srgb.colorSpace);
}

TEST(ManagedImage, AssertionsFailWithTheirCases) {
  const ManagedImage working(pixel(0.5f, 0.5f, 0.5f, ColorProfile::named(NamedColorSpace::sRGB)));
  // A try block is used because EXPECT_THROW checks only the type of an exception, not its code.
  // Reaching ADD_FAILURE means that nothing was thrown.
  try {
    // The payload would match, but the image is not in an output space.
    working.assertColorSpace(RGBColorSpace::sRGB());
    ADD_FAILURE();
  } catch (const ManagedImage::Error& error) {
    // The kind of space is judged apart from the profile: sRGB matches here, but a working space
    // is still no output space.
    EXPECT_EQ(error.code, ManagedImage::Errors::notInOutputColorSpace);
  }
  const ManagedImage output = working.convert(RGBColorSpace::sRGB());
  EXPECT_NO_THROW(output.assertColorSpace(RGBColorSpace::sRGB()));
  try {
    output.assertWorkingColorSpace();
    ADD_FAILURE();
  } catch (const ManagedImage::Error& error) {
    EXPECT_EQ(error.code, ManagedImage::Errors::notInWorkingColorSpace);
  }
}

TEST(ManagedImage, OptionalTargets) {
  const ManagedImage managed(pixel(0.5f, 0.5f, 0.5f));
  // An absent target means no conversion, so callers can pass an optional setting straight
  // through.
  EXPECT_EQ(managed.convertIf(std::optional<RGBColorSpace>{}), managed);
  EXPECT_EQ(managed.convertIf(std::optional<ColorSpace>{}), managed);
  EXPECT_EQ(managed.convertIf(std::optional(ColorSpace::rgb(RGBColorSpace::sRGB()))).colorSpace,
            ManagedColorSpace::outputRGB(ColorProfile::named(NamedColorSpace::sRGB)));
  try {
    // Lab can be named as a target but not converted to. The request throws and does not quietly
    // return the unchanged image.
    managed.convertIf(std::optional(ColorSpace::lab()));
    ADD_FAILURE();
  } catch (const ManagedImage::UnsupportedConversion& error) {
    EXPECT_STREQ(error.what(), "Converting to LAB is not supported right now");
  }
}

TEST(ManagedImage, GreyFilesWithAlphaReportTheirGreySpace) {
  testing::TemporaryDirectory directory;
  const auto path = directory.path() / "grey-alpha.png";
  testing::PNGFixture fixture;
  fixture.alpha = true;
  fixture.bitDepth = 16;
  // One grey sample and its alpha. At 16 bits a step is about 0.000015, well within the tolerance
  // of 1e-4; at 8 bits 0.5303 would be stored as 135 / 255 = 0.5294 and miss it.
  fixture.samples = {0.5303, 1};
  // A gamma of 1 makes the stored numbers linear already, so the value read back should equal the
  // sample.
  fixture.icc = testing::grayGammaProfile(1.0);
  testing::writePNG(path, fixture);
  const auto withProfile = ManagedImage::contentsOf(path);
  ASSERT_TRUE(withProfile.has_value());
  EXPECT_EQ(withProfile->colorSpace, ManagedColorSpace::workingRGB(ColorProfile::fromICCData(fixture.icc)));
  EXPECT_NEAR(ImageContext(floatContext()).readPixel(withProfile->ciImage, {0, 0}).g, 0.5303, 1e-4);

  // The same path is written again without a profile. A grey file then gets the generic grey space
  // of gamma 2.2, not the empty profile of an untagged image.
  fixture.icc.clear();
  testing::writePNG(path, fixture);
  const auto withoutProfile = ManagedImage::contentsOf(path);
  ASSERT_TRUE(withoutProfile.has_value());
  EXPECT_EQ(withoutProfile->colorSpace,
            ManagedColorSpace::workingRGB(ColorProfile::named(NamedColorSpace::genericGrayGamma2_2)));
}

TEST(ManagedImage, UnreadableFilesGiveNoImage) {
  // A missing file is an ordinary outcome, reported as an empty optional and not as an exception,
  // so callers must test the result before using it.
  EXPECT_FALSE(ManagedImage::contentsOf("/nonexistent/file.png").has_value());
}

}  // namespace
}  // namespace pelora
