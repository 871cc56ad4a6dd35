/*
 * Checks how a PipelineRenderer combines a pipeline descriptor, a rendering configuration and
 * edits into decoding parameters and finished images. Most tests either read the parameters of
 * nativeDomainRenderer() or hand a ready image to render, so no raw file has to be decoded. The
 * export test covers the whole path by putting its own decoding closure into the dependencies.
 * Other tests pin down what counts as the same renderer, and which image operations keep, lose or
 * strip metadata properties.
 */
#include <gtest/gtest.h>

#include "Coding/JSON.h"
#include "Coding/JSONDocument.h"
#include "Dependencies/Dependencies.h"
#include "NativeDomainClient/NativeDomainClient.h"
#include "ImageRendering/PipelineRenderer.h"
#include "../PhotographyPipelineTests/PipelineTestSupport.h"

namespace pelora {
namespace {

using testsupport::imageOf;
using testsupport::pixels;

// The orientation goes to the ciRAW and libRAW parts, while the ciImage part gets only a size. A
// test can therefore tell from the resulting orientation which part was consulted.
ImageRenderingConfig config(ImageOrientation rawOrientation) {
  ImageRenderingConfig c;
  c.ciImage = CIImageRenderingConfig{PixelSize(4, 1)};
  CIRAWRenderingConfig ciraw;
  ciraw.orientedNativeSize = PixelSize(4, 1);
  ciraw.orientation = rawOrientation;
  ciraw.defaultTemperature = 5000;
  c.ciRAW = ciraw;
  c.libRAW = LibRAWRenderingConfig::make(PixelSize(4, 1), rawOrientation, 0, RGBGains{}, CameraToSRGB{}, CameraToSRGB{});
  return c;
}

// The source is fixed, so two renderers made with the same arguments compare equal, which the
// identity test relies on.
PipelineRenderer pipelineRenderer(const PipelineDescriptor& descriptor, Edits edits = Edits{},
                          ImageRenderingConfig renderingConfig = config(ImageOrientation::right)) {
  return PipelineRenderer{descriptor, ImageSource::fromFileURL(URL::fileURL("/photos/a.dng"), "1"),
                          std::move(renderingConfig), EffectiveValue<Edits>(std::move(edits))};
}

TEST(PipelineRenderer, OrientationComesFromTheDecodersPart) {
  // The display domain pipeline reads the ciImage part, which holds no orientation, and so reports
  // 1 (upright). The raw pipelines report 6, the number for right.
  EXPECT_EQ(pipelineRenderer(PipelineDescriptor::displayDomain()).nativeDomainRenderer().params.orientation, 1u);
  EXPECT_EQ(pipelineRenderer(PipelineDescriptor::libRAW2499()).nativeDomainRenderer().params.orientation, 6u);
  EXPECT_EQ(pipelineRenderer(PipelineDescriptor::ciRAWLUT()).nativeDomainRenderer().params.orientation, 6u);
  ImageRenderingConfig withoutCIRAW = config(ImageOrientation::right);
  // Without its ciRAW part the renderer can still build decoding parameters, with orientation 1
  // and the input type unchanged. The gap surfaces only when an image is formed, as an exception.
  withoutCIRAW.ciRAW.reset();
  const PipelineRenderer missing = pipelineRenderer(PipelineDescriptor::ciRAW2499(), {}, withoutCIRAW);
  EXPECT_EQ(missing.nativeDomainRenderer().params.orientation, 1u);
  EXPECT_EQ(missing.nativeDomainRenderer().params.pipelineInputType, PipelineInputType::usingCIRAW());
  EXPECT_THROW(missing.render(ManagedImage(imageOf({{0.1f, 0.1f, 0.1f}})), ResourcePack::empty(),
                              DisplayDomainRenderConfiguration::allEnabled()),
               MissingDisplayDomainMetadataError);
}

TEST(PipelineRenderer, EditsNotInForceKeepStoredInputsUnderAnOffParent) {
  Edits edits;
  edits.isEnabled = false;
  // Makes the stored inputs differ from the defaults, so the comparison with edits.inputs below
  // shows that they were passed on and not reset.
  edits.inputs.denoise.isEnabled = false;
  edits.lensCorrectionType = LensCorrectionType::embedded();
  edits.geometry.perspective.value.settings.value = PerspectiveWarpSettings{1, 5, 0, 0};
  const auto params = pipelineRenderer(PipelineDescriptor::libRAW2499(), edits).nativeDomainRenderer().params;
  EXPECT_EQ(params.inputs.base, edits.inputs);
  // The record keeps its own switch on, and the off state of the edits arrives as the parent flag.
  // Whoever reads the parameters must therefore look at both flags.
  EXPECT_TRUE(params.inputs.isBaseEnabled);
  EXPECT_FALSE(params.inputs.isParentEnabled);
  EXPECT_EQ(params.lensCorrections.base, edits.lensCorrections);
  EXPECT_FALSE(params.lensCorrections.isParentEnabled);
  // Unlike the inputs, the correction type and the warp carry no flags of their own, so they are
  // already resolved here: the type becomes empty and the warp the identity.
  EXPECT_FALSE(params.lensCorrectionType);
  EXPECT_TRUE(params.perspective.isIdentity());
}

TEST(PipelineRenderer, WarpNeedsEveryGeometrySwitch) {
  const PerspectiveWarpSettings warp{1, 5, 2, 0};
  // -1 leaves every switch on; 0, 1 and 2 each turn off one level, from the whole geometry down to
  // the settings. Any single one must be enough to remove the warp.
  for (int off = -1; off < 3; ++off) {
    Edits edits;
    edits.geometry.perspective.value.settings.value = warp;
    if (off == 0) edits.geometry.isEnabled = false;
    if (off == 1) edits.geometry.perspective.isEnabled = false;
    if (off == 2) edits.geometry.perspective.value.settings.isEnabled = false;
    const auto perspective = pipelineRenderer(PipelineDescriptor::libRAW2499(), edits).nativeDomainRenderer().params.perspective;
    if (off < 0) {
      EXPECT_EQ(perspective, warp);
    } else {
      EXPECT_TRUE(perspective.isIdentity()) << off;
    }
  }
}

TEST(PipelineRenderer, InstanceIdTakesPartInIdentity) {
  const PipelineRenderer a = pipelineRenderer(PipelineDescriptor::libRAW2499());
  EXPECT_EQ(a.instanceId, ResourceInstanceID::defaultValue());
  // An id built from the text "default" equals the default id, so setting it explicitly must
  // change neither equality nor hash.
  EXPECT_EQ(a, a.withInstanceId(ResourceInstanceID("default")));
  EXPECT_EQ(a.hashValue(), a.withInstanceId(ResourceInstanceID("default")).hashValue());
  EXPECT_NE(a, a.withInstanceId(ResourceInstanceID(7)));
  PipelineRenderer disabled = a;
  // The parent flag takes part in identity too; otherwise a result made with edits in force could
  // be mistaken for one made without them.
  disabled.edits.isParentEnabled = false;
  EXPECT_NE(a, disabled);
  EXPECT_NE(a.hashValue(), disabled.hashValue());
}

TEST(PipelineRenderer, EveryDisplayRendererGetsItsOwnIdentifier) {
  const PipelineRenderer r = pipelineRenderer(PipelineDescriptor::libRAW2499());
  const NativeDomainImage image = NativeDomainImage::openDomain(ManagedImage(imageOf({{0.1f, 0.1f, 0.1f}})));
  // Both calls receive identical arguments, so the differing uuid can only come from the call
  // itself. These identifiers cannot serve to recognise equal work.
  EXPECT_NE(r.makeDisplayDomainRenderer(image, {}, DisplayDomainRenderConfiguration::allEnabled()).uuid,
            r.makeDisplayDomainRenderer(image, {}, DisplayDomainRenderConfiguration::allEnabled()).uuid);
}

TEST(PipelineRenderer, RendersAnImageInTheDescriptorsDomainAndResamples) {
  const std::vector<testsupport::RGB> colours(8, testsupport::RGB{0.18f, 0.18f, 0.18f});
  const ManagedImage image(imageOf(colours));
  for (const auto& descriptor : {PipelineDescriptor::displayDomain(), PipelineDescriptor::ciRAW2499(),
                                 PipelineDescriptor::libRAWLUT()}) {
    const ManagedImage out = pipelineRenderer(descriptor).render(image, {}, DisplayDomainRenderConfiguration::allEnabled());
    // The configuration says 4 by 1, but the image is 8 wide: the output size follows the image
    // that is passed in.
    EXPECT_EQ(out.ciImage->extent().width, 8);
    EXPECT_TRUE(out.colorSpace.isWorkingRGB());
  }
  // The crop gives the constant image the finite 8 by 4 extent that the size checks need.
  const NativeDomainImage native =
      NativeDomainImage::openDomain(ManagedImage(Image::constant({0.18f, 0.18f, 0.18f, 1})->croppedTo({0, 0, 8, 4})));
  const ManagedImage half = pipelineRenderer(PipelineDescriptor::libRAW2499())
                                .render(native, ImageSize::longEdge(4), {}, DisplayDomainRenderConfiguration::allEnabled());
  // The long edge goes from 8 to 4, a scale of 0.5, so the height goes from 4 to 2. The native
  // size further down leaves the width at 8.
  EXPECT_EQ(half.ciImage->extent().width, 4);
  EXPECT_EQ(half.ciImage->extent().height, 2);
  const ManagedImage full = pipelineRenderer(PipelineDescriptor::libRAW2499())
                                .render(native, ImageSize::native(), {}, DisplayDomainRenderConfiguration::allEnabled());
  EXPECT_EQ(full.ciImage->extent().width, 8);
}

TEST(RemovingOrientationProperties, DropsTheThreeOrientationKeysOnly) {
  // Orientation sits at the top level, under {TIFF}, and as ImageOrientation under {IPTC}. The
  // entry under {Exif} has the same name but must survive, so the removal goes by place and not by
  // name alone.
  const ImagePtr image = imageOf({{0.1f, 0.2f, 0.3f}})->settingProperties(JSONDocument::fromText(
      R"({"Orientation":6,"DPIWidth":300,"{TIFF}":{"Orientation":6,"Make":"X"},"{IPTC}":{"ImageOrientation":"L","City":"Y"},"{Exif}":{"Orientation":1}})"));
  const ImagePtr stripped = removingOrientationProperties(image);
  // Both sides are parsed before comparing, so the spelling of the text does not decide the
  // result.
  EXPECT_EQ(parseJSON(stripped->properties()->text()),
            parseJSON(R"({"DPIWidth":300,"{TIFF}":{"Make":"X"},"{IPTC}":{"City":"Y"},"{Exif}":{"Orientation":1}})"));
  // Entries of those names that are not dictionaries stay.
  const ImagePtr odd = imageOf({{0.1f, 0.2f, 0.3f}})->settingProperties(
      JSONDocument::fromText(R"({"{TIFF}":"Orientation","{IPTC}":[1]})"));
  EXPECT_EQ(parseJSON(removingOrientationProperties(odd)->properties()->text()),
            parseJSON(R"({"{TIFF}":"Orientation","{IPTC}":[1]})"));
  // Pixels pass through; an image without properties is returned as it is.
  EXPECT_EQ(pixels(stripped, 1)[0], pixels(image, 1)[0]);
  const ImagePtr plain = imageOf({{0.1f, 0.2f, 0.3f}});
  // The same handle comes back, so no new image is made when there is nothing to strip.
  EXPECT_EQ(removingOrientationProperties(plain), plain);
}

TEST(PipelineRenderer, ExportRenderDecodesAndDropsOrientationProperties) {
  auto client = NativeDomainClient::testValue();
  int decodes = 0;
  // The closure counts through a reference to a local variable, which outlives the render call
  // below.
  client.openLibRAWData = [&](const LibRAWDataRequest&) {
    ++decodes;
    // The decoded 6 by 4 size differs from the configured 4 by 1, so the extent checks show that
    // the output really came from this closure.
    const ImagePtr decoded = Image::constant({0.2f, 0.2f, 0.2f, 1})->croppedTo({0, 0, 6, 4})->settingProperties(
        JSONDocument::fromText(R"({"Orientation":6,"{TIFF}":{"Orientation":6,"Model":"M"},"ColorModel":"RGB"})"));
    return NativeDomainImage::openDomain(ManagedImage(decoded));
  };
  // The client is moved into the dependency values, so its closure has to be set beforehand, and
  // the render has to run inside the second lambda to find it.
  const ManagedImage out = withDependencies(
      [&](DependencyValues& values) { values.set<NativeDomainClient>(std::move(client)); },
      [&] { return pipelineRenderer(PipelineDescriptor::libRAW2499()).render(ResourcePack::empty()); });
  EXPECT_EQ(decodes, 1);
  EXPECT_EQ(out.ciImage->extent().width, 6);
  EXPECT_EQ(out.ciImage->extent().height, 4);
  // Only geometry keeps properties, so the decoder's do not reach the formed
  // image; whatever does carries no orientation.
  if (const auto& properties = out.ciImage->properties()) {
    const Json json = parseJSON(properties->text());
    EXPECT_FALSE(json.contains("Orientation"));
  }
}

TEST(ImageProperties, GeometryKeepsThemAndKernelsDoNot) {
  const ImagePtr image = imageOf({{0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f}})->settingProperties(
      JSONDocument::fromText(R"({"Orientation":3})"));
  // Cropping, transforming, clamping, scaling and inserting an intermediate all have to hand the
  // properties on unchanged, down to the same text.
  for (const ImagePtr& kept : {image->croppedTo({0, 0, 1, 1}), image->transformed(AffineTransform::scale(2, 2)),
                               image->clampedToExtent(), image->lanczosScaled(0.5), image->insertingIntermediate()}) {
    ASSERT_TRUE(kept->properties());
    EXPECT_EQ(kept->properties()->text(), R"({"Orientation":3})");
  }
  // Colour matching computes new pixel values, and its result carries no properties.
  EXPECT_FALSE(image->matchedFromWorkingSpace(RGBColorSpace::sRGB().cgColorSpace)->properties());
}

}  // namespace
}  // namespace pelora
