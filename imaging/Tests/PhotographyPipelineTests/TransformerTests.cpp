/*
 * Compares the pixels of the input and formation transformers with the same filters applied
 * directly. Input transformers grade an incoming image; formation transformers take a
 * working-space image through phase one, a conversion to display and phase two, and record the
 * steps by name. The tests look at the final image, at the node names in the two graph outputs
 * and, in two cases, at the image a spy stage caught inside phase one. A shared list of colours
 * and an encoded image made from it serve as input for several of them.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "PhotographyPipeline/FormationTransformers.h"
#include "PhotographyPipeline/InputTransformers.h"
#include "PipelineTestSupport.h"

namespace pelora {
namespace {

using testsupport::imageOf;
using testsupport::pixels;
using testsupport::expectNear;
using testsupport::RGB;

// Covers black, a shadow tone, middle grey, a saturated colour, white and a colour with channels
// above 1. The last entry has to stay the one beyond the display range, because a display test
// drops it by position.
const std::vector<RGB> kColours{{0.0f, 0.0f, 0.0f}, {0.02f, 0.05f, 0.1f}, {0.18f, 0.18f, 0.18f},
                                {0.9f, 0.3f, 0.1f}, {1.0f, 1.0f, 1.0f},   {4.0f, 2.0f, 0.5f}};

// Keeps the order in which the nodes were recorded, so a comparison checks the sequence of steps
// as well as their names.
std::vector<std::string> names(const GraphOutput<BitmapNode>& output) {
  std::vector<std::string> result;
  for (const auto& node : output.nodes) result.push_back(node.name);
  return result;
}

// A 2×2×2 table that halves every channel (red fastest).
LutInput halvingTable() {
  std::vector<float> floats;
  // Red sits in the innermost loop and so changes fastest: the second entry is red 1, green 0,
  // blue 0 and stores 0.5, 0, 0 with alpha 1.
  for (int b = 0; b < 2; ++b)
    for (int g = 0; g < 2; ++g)
      for (int r = 0; r < 2; ++r) floats.insert(floats.end(), {0.5f * r, 0.5f * g, 0.5f * b, 1.0f});
  // The table is handed over as raw bytes: 8 entries of 4 floats make 32 floats, or 128 bytes. The
  // 2 passed below is the edge length, not the number of entries.
  std::vector<std::uint8_t> bytes(floats.size() * sizeof(float));
  std::memcpy(bytes.data(), floats.data(), bytes.size());
  return LutInput{Data(std::move(bytes)), 2, std::nullopt, false};
}

// Holds the plain colour values under an sRGB output tag, so a transformer that rejects it does so
// because of the tag. It is built from kColours at start-up and must stay below it, since globals
// in one file are initialized in order.
const ManagedImage kEncoded(imageOf(kColours), ManagedColorSpace::outputRGB(RGBColorSpace::sRGB().cgColorSpace));

// ------------------------------------------------------------ input transformers

TEST(InputTransformers, GradeExactlyAsTheirFilterAndAcceptEncodedInputs) {
  const CIRAWGradingInput ciraw(0.5, 0.25, {1.2, 1.0, 0.8}, 1.1);
  LibRAWGradingInput libraw;
  libraw.exposure = -0.5;
  libraw.whiteBalanceGains = {2.0, 1.0, 1.5};
  libraw.highlightReconstructionMode = HighlightReconstructionMode::fixClip;
  const ImagePtr source = imageOf(kColours);
  // The transformer gets the tagged image and the expected side grades an untagged one with the
  // same numbers. Equal pixels show that the tag leads to no conversion before grading.
  expectNear(pixels(CIRAWInputTransformer{ciraw}.transformInput({kEncoded}).ciImage, kColours.size()),
             pixels(ciraw.apply(source), kColours.size()));
  const ManagedImage out = LIBRAWInputTransformer{libraw}.transformInput({kEncoded});
  // The graded image leaves with the working tag, which the 2499 output steps further down insist
  // on.
  EXPECT_TRUE(out.colorSpace.isWorkingRGB());
  expectNear(pixels(out.ciImage, kColours.size()), pixels(libraw.apply(source), kColours.size()));
}

TEST(InputTransformers, CompareByEveryGradingField) {
  CIRAWGradingInput a(0.5, 0, {1, 1, 1}, 1);
  CIRAWGradingInput b = a;
  EXPECT_EQ(CIRAWInputTransformer{a}, CIRAWInputTransformer{b});
  b.saturationRange = {0, 3};
  EXPECT_NE(CIRAWInputTransformer{a}, CIRAWInputTransformer{b});
  LibRAWGradingInput c;
  LibRAWGradingInput d = c;
  // Changes one component inside a nested matrix, so the test fails if equality stops at the outer
  // fields.
  d.nativeToSRGBMatrix.z.w = 5;
  EXPECT_NE(LIBRAWInputTransformer{c}, LIBRAWInputTransformer{d});
}

// ------------------------------------------------------------ 2499

TEST(OpenDomain2499, RecordsItsStagesAroundThePhases) {
  // The second value switches the transform itself and the third is the gamut mapper flag; the
  // tests below turn them off one at a time.
  const OpenDomain2499Transformer transformer{defaultDRT2499SceneInput(), true, true};
  const auto output = transformer.transformOutput(ManagedImage(imageOf(kColours)), {}, {});
  // The conversions on both sides of phase one are recorded in its graph output, since phase one
  // runs between them. Phase two has an output of its own that holds just its wrapper.
  EXPECT_EQ(names(output.phase1GraphOutput),
            (std::vector<std::string>{"2499 Scene to Intermediate", "Phase1", "2499 Intermediate to Display"}));
  EXPECT_EQ(names(output.phase2GraphOutput), std::vector<std::string>{"Phase2"});
  const ImagePtr source = imageOf(kColours);
  // With both phases empty, the two conversions chained by hand must give the same pixels as the
  // transformer.
  expectNear(pixels(output.image.ciImage, kColours.size()),
             pixels(drt2499IntermediateToDisplay(drt2499SceneToIntermediate(source, transformer.drt2499Input),
                                                 transformer.drt2499Input),
                    kColours.size()));
}

TEST(OpenDomain2499, TransformOffOnlyConvertsEncodingsWhateverItsSettings) {
  OpenDomain2499Transformer transformer{defaultDRT2499SceneInput(), false, true};
  const auto first = pixels(transformer.transformOutput(ManagedImage(imageOf(kColours)), {}, {}).image.ciImage,
                            kColours.size());
  // Encoding to the intermediate form and decoding again cancel out, so even the 4.0 channel comes
  // back within 1e-5.
  expectNear(first, kColours, 1e-5f);
  transformer.drt2499Input.den = 0.2;
  transformer.drt2499Input.rot_r = 0.4;
  const auto output = transformer.transformOutput(ManagedImage(imageOf(kColours)), {}, {});
  // A tolerance of 0 asks for identical floats: while the transform is off, its settings must not
  // reach the arithmetic at all. The first stage is still recorded under its usual name.
  expectNear(pixels(output.image.ciImage, kColours.size()), first, 0);
  EXPECT_EQ(names(output.phase1GraphOutput).front(), "2499 Scene to Intermediate");
}

TEST(OpenDomain2499, RunsPhaseOneInTheIntermediateEncoding) {
  // A phase that records what it receives: with the transform off that is
  // the intermediate encoding of the input.
  auto seen = std::make_shared<ImagePtr>();
  // The outer shared pointer carries the image out of the graph. The stage's lambda holds a copy
  // of it, stores what it receives and passes the image on unchanged.
  const Phase1 phase{BitmapGraph({makeStageNode("spy", [seen](const ImagePtr& image) {
    *seen = image;
    return image;
  })})};
  const OpenDomain2499Transformer transformer{defaultDRT2499SceneInput(), false, true};
  transformer.transformOutput(ManagedImage(imageOf({{0.18f, 0.18f, 0.18f}})), phase, {});
  // An unset pointer means that phase one never ran, so the test stops here, before it tries to
  // read pixels.
  ASSERT_TRUE(*seen);
  EXPECT_NEAR(pixels(*seen, 1)[0][0], drt2499::encode(0.18f), 1e-6);
}

TEST(OpenDomain2499, RejectsAnEncodedImage) {
  const OpenDomain2499Transformer transformer{defaultDRT2499SceneInput(), true, true};
  EXPECT_THROW(transformer.transformOutput(kEncoded, {}, {}), ManagedImage::Error);
}

TEST(DisplayDomain2499, OutputRejectsEncodedImagesWhileInputRewrapsThem) {
  const DisplayDomain2499Transformer transformer{DRT2499DisplayInput(0, 0, 0, 0, 0.258, 0.652, 0.185), true};
  try {
    transformer.transformOutput(kEncoded, {}, {});
    ADD_FAILURE() << "accepted";
  } catch (const ManagedImage::Error& error) {
    EXPECT_EQ(error.code, ManagedImage::Errors::notInWorkingColorSpace);
  }
  // The input step accepts the encoded image and returns one with the working tag, so an encoded
  // source has to go through it before transformOutput can take it.
  const ManagedImage input = transformer.transformInput({kEncoded});
  EXPECT_TRUE(input.colorSpace.isWorkingRGB());
  const auto output = transformer.transformOutput(input, {}, {});
  // Unlike the open-domain transformer there is no scene stage ahead of phase one, so the record
  // starts with the phase itself.
  EXPECT_EQ(names(output.phase1GraphOutput), (std::vector<std::string>{"Phase1", "2499 Intermediate to Display"}));
  EXPECT_EQ(names(output.phase2GraphOutput), std::vector<std::string>{"Phase2"});
  // Neutral display settings: display values (0…1) in and out again.
  const std::vector<RGB> display(kColours.begin(), kColours.end() - 1);
  // Reads just the first five pixels, because the sixth colour has channels of 4.0 and 2.0 and
  // lies outside the display range. Both lists need the same length, which expectNear asserts
  // first.
  expectNear(pixels(output.image.ciImage, display.size()), display, 2e-4f);
}

TEST(DisplayDomain2499, MissingPhaseTwoOutputIsAnError) {
  const DisplayDomain2499Transformer transformer{DRT2499DisplayInput(0, 0, 0, 0, 0.258, 0.652, 0.185), true};
  BitmapGraph unconnected;
  const BitmapNode n = makeStageNode("N", [](const ImagePtr& i) { return i; });
  // The node is stored without connections, so phase two yields no image. The transformer reports
  // this with an error type of its own, and the test checks the code as well.
  unconnected.nodes.assign(n.id, n);
  try {
    transformer.transformOutput(ManagedImage(imageOf(kColours)), {}, Phase2{unconnected});
    ADD_FAILURE() << "produced an image";
  } catch (const DisplayDomain2499Transformer::Error& error) {
    EXPECT_EQ(error.code, DisplayDomain2499Transformer::Errors::missingImageFromOutput);
  }
}

TEST(FormationTransformers, GamutMapperFlagChangesEqualityButNotTheImage) {
  const OpenDomain2499Transformer on{defaultDRT2499SceneInput(), true, true};
  const OpenDomain2499Transformer off{defaultDRT2499SceneInput(), true, false};
  EXPECT_NE(on, off);
  const ImagePtr source = imageOf(kColours);
  const auto a = on.transformOutput(ManagedImage(source), {}, {});
  const auto b = off.transformOutput(ManagedImage(source), {}, {});
  // The flag counts for equality but has no part in the pixels, which must match exactly. The two
  // runs still record different node identifiers, so their outputs cannot be paired by id.
  expectNear(pixels(a.image.ciImage, kColours.size()), pixels(b.image.ciImage, kColours.size()), 0);
  EXPECT_NE(a.phase1GraphOutput.nodes[0].id, b.phase1GraphOutput.nodes[0].id);
}

// ------------------------------------------------------------ lookup table

TEST(OpenDomainLUT, NothingSetReturnsTheSameImage) {
  const ManagedImage input(imageOf(kColours));
  const auto output = OpenDomainLUTTransformer{}.transformOutput(input, {}, {});
  // The result must compare equal to the managed image that went in, not merely be close in
  // pixels. The two conversion stages appear in the record even when they have nothing to do.
  EXPECT_EQ(output.image, input);
  EXPECT_EQ(names(output.phase1GraphOutput),
            (std::vector<std::string>{"Scene to LUT Color Space", "Phase1", "LUT to Display"}));
}

TEST(OpenDomainLUT, EachStepRunsOnlyWhenSet) {
  const std::vector<RGB> colours{{0.1f, 0.4f, 0.8f}, {0.5f, 0.5f, 0.5f}};
  const ImagePtr source = imageOf(colours);
  // Renders with empty phases, so only the steps set on the transformer can alter the pixels.
  const auto run = [&](const OpenDomainLUTTransformer& t) {
    return pixels(t.transformOutput(ManagedImage(source), {}, {}).image.ciImage, colours.size());
  };

  OpenDomainLUTTransformer tableOnly;
  tableOnly.lutInput = halvingTable();
  // Halving is linear, so interpolating between the two grid points gives the exact value: 0.4
  // lies between table outputs 0 and 0.5 and becomes 0.2.
  expectNear(run(tableOnly), {{0.05f, 0.2f, 0.4f}, {0.25f, 0.25f, 0.25f}}, 1e-6f);

  OpenDomainLUTTransformer outputOnly;
  outputOnly.lutOutputColorSpaceConfiguration = LUTOutputColorSpaceConfiguration{LUTOutputColorSpace::rec709A};
  expectNear(run(outputOnly),
             pixels(applyingLUTOutputColorSpace(source, *outputOnly.lutOutputColorSpaceConfiguration), colours.size()));

  OpenDomainLUTTransformer shaperOnly;
  shaperOnly.lutInputShaperConfiguration = LUTInputShaperConfiguration{LUTInputShaper::slog3};
  expectNear(run(shaperOnly),
             pixels(applyingLUTInputShaper(source, *shaperOnly.lutInputShaperConfiguration), colours.size()));

  OpenDomainLUTTransformer all = tableOnly;
  all.lutInputColorSpaceConfiguration = LUTInputColorSpaceConfiguration{LUTInputColorSpace::sonyGamut3cine, false};
  all.lutInputShaperConfiguration = shaperOnly.lutInputShaperConfiguration;
  all.lutOutputColorSpaceConfiguration = outputOnly.lutOutputColorSpaceConfiguration;
  // Read from the inside out, the order is input colour space, shaper, table, output colour space.
  // Curves and colour mixes give other results when swapped, so the comparison pins the order too.
  const ImagePtr expected = applyingLUTOutputColorSpace(
      applyLut(applyingLUTInputShaper(applyingLUTInputColorSpace(source, *all.lutInputColorSpaceConfiguration),
                                      *all.lutInputShaperConfiguration),
               *all.lutInput),
      *all.lutOutputColorSpaceConfiguration);
  expectNear(run(all), pixels(expected, colours.size()));
}

TEST(OpenDomainLUT, PhaseOneSeesTheTablesInputSpaceBeforeTheShaper) {
  auto seen = std::make_shared<ImagePtr>();
  const Phase1 phase{BitmapGraph({makeStageNode("spy", [seen](const ImagePtr& image) {
    *seen = image;
    return image;
  })})};
  OpenDomainLUTTransformer transformer;
  transformer.lutInputColorSpaceConfiguration = LUTInputColorSpaceConfiguration{LUTInputColorSpace::rec2020, true};
  transformer.lutInputShaperConfiguration = LUTInputShaperConfiguration{LUTInputShaper::acescct};
  const ImagePtr source = imageOf({{0.9f, 0.3f, 0.1f}});
  transformer.transformOutput(ManagedImage(source), phase, {});
  // The shaper is set as well, on purpose for this check: had it run before phase one, the spy
  // would have caught values bent by its curve and the comparison would fail.
  expectNear(pixels(*seen, 1), pixels(applyingLUTInputColorSpace(source, *transformer.lutInputColorSpaceConfiguration), 1));
}

TEST(OpenDomainLUT, EqualityTakesEveryField) {
  OpenDomainLUTTransformer a;
  OpenDomainLUTTransformer b;
  EXPECT_EQ(a, b);
  a.lutInputColorSpaceConfiguration = LUTInputColorSpaceConfiguration{LUTInputColorSpace::rec2020, true};
  EXPECT_NE(a, b);
  // The same colour space with the other mapping flag still counts as different; equality returns
  // only once the flag matches too.
  b.lutInputColorSpaceConfiguration = LUTInputColorSpaceConfiguration{LUTInputColorSpace::rec2020, false};
  EXPECT_NE(a, b);
  b.lutInputColorSpaceConfiguration->isGamutMappingEnabled = true;
  EXPECT_EQ(a, b);
  b.lutInput = halvingTable();
  EXPECT_NE(a, b);
}

}  // namespace
}  // namespace pelora
