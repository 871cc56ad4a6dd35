/*
 * Tests the image nodes and the pipeline that runs them, both by the kernels they chain together
 * and by the pixels that come out. Transforms return images whose kernels can be inspected without
 * rendering, so the order of steps is checked by name and the arithmetic by reading pixels back.
 * Graph tests look up the inputs and outputs recorded under each node's id. Filters that count
 * their calls show when a node was skipped or an input was refused before any work.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include <algorithm>

#include "ImageEngine/BuiltinFilters.h"
#include "ImageEngine/ImageContext.h"
#include "PhotographyPipeline/BitmapNode.h"
#include "PipelineTestSupport.h"

namespace pelora {
namespace {

using testsupport::imageOf;
using testsupport::pixels;

// Node and payload get fresh random ids on each call, so two nodes made here differ even with the
// same name and filter. Tests of equality build their nodes with explicit ids instead.
BitmapNode filterNode(std::string name, BitmapFilterNode::Filter filter, bool enabled = true) {
  return BitmapNode(UUID::random(), std::move(name), enabled,
                    BitmapFilterNode(UUID::random(), std::nullopt, std::move(filter)));
}

// The amount is captured by value because the filter outlives this call. One stop doubles a value,
// so 0.1 becomes 0.2 at 1 and 0.4 at 2.
BitmapFilterNode::Filter exposure(double ev) {
  return [ev](const ImagePtr& image) { return exposureAdjusted(image, ev); };
}

// The names of the kernels from the output back to the source, following
// each node's first input.
std::vector<std::string> kernelChain(ImagePtr image, const ImagePtr& source) {
  std::vector<std::string> names;
  // The walk moves on through the last input of each image, which for a blend is the image
  // underneath. Images without a kernel are passed over unnamed, and an image without inputs ends
  // the walk even if the source was not reached.
  while (image && image != source) {
    if (image->kernelApplication()) names.push_back(image->kernelApplication()->kernelName);
    if (image->inputs().empty()) break;
    image = image->inputs().back();
  }
  return names;
}

// Every step is given a setting that makes it add a kernel, since most steps at their identity add
// none and would be missing from the chain.
TEST(BitmapAdjustments, RunTheStepsInTheirFixedOrder) {
  BitmapAdjustmentsNode node;
  node.gamma.amount = 2;
  node.contrast.amount = 1.2;
  node.exposure.amount = 0.5;
  node.gain = GainInput(1.1);
  node.lift = LiftInput(0.9);
  node.toneCurve = ToneCurveInput({0, 0.6, 1}, {0, 0.5, 1}, {0, 0.4, 1});
  node.offset = OffsetInput(0.01);
  node.saturation = 0.2;
  node.monochrome = MonochromeMixerInput{};
  const ImagePtr source = imageOf({{0.2f, 0.3f, 0.4f}});
  const auto out = node.transform({{ManagedImage(source)}});
  ASSERT_EQ(out.size(), 1u);
  // The chain was collected from the output backwards; reversed, it reads in the order the steps
  // are applied.
  std::vector<std::string> chain = kernelChain(out[0].image.ciImage, source);
  std::reverse(chain.begin(), chain.end());
  // gamma, contrast, exposure, gain, lift, the tone curve, offset, colour
  // controls (saturation + 1), the monochrome mixer; a normal full blend adds nothing.
  ASSERT_EQ(chain.size(), 9u);
  const std::vector<std::string> known{"gammaAdjust", "contrast", "exposureAdjust", "gain", "lift"};
  EXPECT_EQ(std::vector<std::string>(chain.begin(), chain.begin() + 5), known);
  // Index 5, the tone curve, is not checked by name. The chain's length and the names on both
  // sides fix its place.
  EXPECT_EQ(chain[6], "offset");
  EXPECT_EQ(chain[7], "colorControls");
  EXPECT_EQ(chain[8], "colorMatrix");
  const ImagePtr& mixer = out[0].image.ciImage;
  const KernelApplication& controls = *mixer->inputs()[0]->kernelApplication();
  // Saturation is a float, so 0.2 + 1 reaches the kernel as 1.2f widened to double. The literal
  // 1.2 is a slightly different double and would not compare equal.
  EXPECT_EQ(controls.arguments, (KernelArguments{static_cast<double>(1.2f), 0.0, 1.0}));

  // A partial blend composites the adjusted image over the input last.
  node.blend.opacity = 0.5;
  const ImagePtr blended = node.transform({{ManagedImage(source)}})[0].image.ciImage;
  ASSERT_TRUE(blended->kernelApplication());
  EXPECT_EQ(blended->inputs().back(), source);
}

// The sample colours include black and a component of 2.5, so an identity pass that clamped to 1
// would fail here.
TEST(BitmapAdjustments, IdentitySettingsKeepThePixelsButAlwaysAddExposureAndColourControls) {
  const std::vector<testsupport::RGB> colours{{0.0f, 0.0f, 0.0f}, {0.18f, 0.18f, 0.18f}, {0.9f, 0.2f, 0.05f},
                                              {2.5f, 1.0f, 0.3f}};
  const ImagePtr source = imageOf(colours);
  const auto out = BitmapAdjustmentsNode().transform({{ManagedImage(source)}});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_NE(out[0].image.ciImage, source);
  std::vector<std::string> chain = kernelChain(out[0].image.ciImage, source);
  std::reverse(chain.begin(), chain.end());
  EXPECT_EQ(chain, (std::vector<std::string>{"exposureAdjust", "colorControls"}));
  const auto result = pixels(out[0].image.ciImage, colours.size());
  for (std::size_t i = 0; i < colours.size(); ++i)
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(result[i][c], colours[i][c], 1e-6);
}

// The input carries an output space rather than the default, so a node that reset the tag would be
// noticed.
TEST(BitmapAdjustments, KeepTheColourSpaceOfTheirInput) {
  const ManagedImage input(imageOf({{0.5f, 0.5f, 0.5f}}),
                           ManagedColorSpace::outputRGB(RGBColorSpace::sRGB().cgColorSpace));
  const auto out = BitmapAdjustmentsNode().transform({{input}});
  EXPECT_EQ(out[0].image.colorSpace, input.colorSpace);
}

TEST(BitmapNode, DescriptionsNameTheKind) {
  EXPECT_EQ(filterNode("N", exposure(0)).description(), "N: Bitmap Filter");
  EXPECT_EQ(BitmapNode(UUID::random(), "A", true, BitmapAdjustmentsNode()).description(), "A: Bitmap Adjustments");
  EXPECT_EQ(BitmapNode(UUID::random(), "P", true, BitmapProfileNode()).description(), "P: Bitmap Profile");
  const BitmapGraph inner({filterNode("X", exposure(0))});
  EXPECT_EQ(BitmapNode(UUID::random(), "G", true, inner).description(), "G: Graph with 1 nodes");
}

// Filters are functions and cannot be compared, so the payload's id stands for them: exposures of
// 1 and 2 under one id are equal. Swapping a filter without a new id is therefore invisible to
// equality. The node's enabled flag does count.
TEST(BitmapNode, FilterPayloadsCompareByIdentifierOnly) {
  const UUID filterId = UUID::random();
  const UUID nodeId = UUID::random();
  const BitmapNode a(nodeId, "N", true, BitmapFilterNode(filterId, std::nullopt, exposure(1)));
  const BitmapNode b(nodeId, "N", true, BitmapFilterNode(filterId, std::nullopt, exposure(2)));
  EXPECT_EQ(a, b);
  EXPECT_NE(a, BitmapNode(nodeId, "N", true, BitmapFilterNode(UUID::random(), std::nullopt, exposure(1))));
  EXPECT_NE(a, BitmapNode(nodeId, "N", false, BitmapFilterNode(filterId, std::nullopt, exposure(1))));
}

TEST(BitmapNode, DisabledNodePassesThroughWithoutCallingItsFilter) {
  // The counter is shared because the filter is copied into the node; all copies then add to the
  // same count.
  auto calls = std::make_shared<std::atomic<int>>(0);
  const BitmapNode node = filterNode("off", [calls](const ImagePtr& image) {
    ++*calls;
    return image;
  }, false);
  const std::vector<BitmapInput> inputs{{ManagedImage(imageOf({{0.1f, 0.2f, 0.3f}}))}};
  const auto output = node.evaluate(inputs);
  EXPECT_EQ(output.values, inputs);
  // A disabled node is still recorded, with its inputs as its outputs, so lookups by its id keep
  // working.
  EXPECT_EQ(output.outputs(node.id), inputs);
  EXPECT_EQ(*output.nodeInputs.find(node.id), inputs);
  EXPECT_EQ(*calls, 0);
}

// One stop takes 0.2 to 0.4, and a normal blend at half opacity gives 0.2 * 0.5 + 0.4 * 0.5 = 0.3.
TEST(BitmapNode, FilterBlendsBackOverItsInput) {
  BitmapFilterNode half(UUID::random(), BlendInput{ImageBlendMode::normal, 0.5, std::nullopt}, exposure(1));
  const auto out = half.transform({{ManagedImage(imageOf({{0.2f, 0.2f, 0.2f}}))}});
  EXPECT_NEAR(pixels(out[0].image.ciImage, 1)[0][0], 0.3f, 1e-5);
}

// The container is listed ahead of the nodes inside it, and its outputs are those of its last
// inner node. Two single stops take 0.1 to 0.2 and then to 0.4.
TEST(BitmapNode, NestedGraphRecordsTheContainerFirst) {
  const BitmapNode inner1 = filterNode("inner1", exposure(1));
  const BitmapNode inner2 = filterNode("inner2", exposure(1));
  const BitmapNode container(UUID::random(), "outer", true, BitmapGraph({inner1, inner2}));
  const std::vector<BitmapInput> inputs{{ManagedImage(imageOf({{0.1f, 0.1f, 0.1f}}))}};
  const auto output = container.evaluate(inputs);
  ASSERT_EQ(output.nodes.size(), 3u);
  EXPECT_EQ(output.nodes[0].name, "outer");
  EXPECT_EQ(output.nodes[1].name, "inner1");
  EXPECT_EQ(output.nodes[2].name, "inner2");
  EXPECT_EQ(output.outputs(container.id), output.values);
  EXPECT_EQ(output.outputs(inner2.id), output.values);
  EXPECT_TRUE(output.nodeInputs.contains(inner1.id));
  EXPECT_NEAR(pixels(output.values[0].image.ciImage, 1)[0][0], 0.4f, 1e-5);
}

TEST(BitmapNode, NodeWithTwoPredecessorsReceivesBothOutputs) {
  BitmapGraph graph({filterNode("A", exposure(1))});
  const BitmapNode b = filterNode("B", exposure(2));
  graph.nodes.assign(b.id, b);
  // The empty list matters: a node without a connections entry is not evaluated at all.
  graph.connections.assign(b.id, {});
  const BitmapNode c = filterNode("C", exposure(0));
  // Node A was built inline and its id not kept, so it is found as the first node in order.
  // Appending links A to C, and the next line links B to C.
  graph.append(c, *graph.nodes.find(graph.topologicalOrder().front()));
  graph.connections.find(b.id)->push_back(c.id);
  const auto output = graph.evaluate({{ManagedImage(imageOf({{0.1f, 0.1f, 0.1f}}))}});
  ASSERT_EQ(output.values.size(), 2u);
  // C changes nothing, so its two values are the outputs of A (0.1 * 2) and B (0.1 * 4), in that
  // order.
  EXPECT_NEAR(pixels(output.values[0].image.ciImage, 1)[0][0], 0.2f, 1e-5);
  EXPECT_NEAR(pixels(output.values[1].image.ciImage, 1)[0][0], 0.4f, 1e-5);
}

TEST(BitmapProfile, EndsInTheWorkingSpaceWhileFiltersKeepTheirInputsSpace) {
  const ManagedImage input(imageOf({{0.5f, 0.25f, 0.1f}}));
  BitmapProfileNode profile;
  profile.outputColorSpace = ColorSpace::rgb(RGBColorSpace::displayP3());
  const auto out = profile.transform({{input}});
  EXPECT_TRUE(out[0].image.colorSpace.isWorkingRGB());
  // Into P3 and back: the same colour.
  const auto values = pixels(out[0].image.ciImage, 1)[0];
  // The tolerance is wider than in the exposure tests because the colour goes through two
  // conversions.
  EXPECT_NEAR(values[0], 0.5f, 1e-4);
  EXPECT_NEAR(values[1], 0.25f, 1e-4);

  // The same image tagged with an output space: the filter node leaves the tag alone, while a
  // profile node with default settings still ends in the working space.
  const ManagedImage encoded(input.ciImage, ManagedColorSpace::outputRGB(RGBColorSpace::sRGB().cgColorSpace));
  BitmapFilterNode filter(UUID::random(), std::nullopt, exposure(0));
  EXPECT_TRUE(filter.transform({{encoded}})[0].image.colorSpace.isOutputRGB());
  EXPECT_TRUE(BitmapProfileNode().transform({{encoded}})[0].image.colorSpace.isWorkingRGB());
}

TEST(BitmapProfile, RefusesLab) {
  BitmapProfileNode profile;
  profile.inputColorSpace = ColorSpace::lab();
  EXPECT_THROW(profile.transform({{ManagedImage(imageOf({{0.5f, 0.5f, 0.5f}}))}}), ManagedImage::UnsupportedConversion);
}

TEST(BitmapPipeline, RejectsAnImageOutsideTheWorkingSpaceBeforeRunning) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  const BitmapPipeline pipeline{BitmapGraph({filterNode("N", [calls](const ImagePtr& image) {
    ++*calls;
    return image;
  })})};
  const ManagedImage encoded(imageOf({{0.5f, 0.5f, 0.5f}}),
                             ManagedColorSpace::outputRGB(RGBColorSpace::sRGB().cgColorSpace));
  try {
    pipeline.run({encoded});
    // Reached only if the run did not throw, in which case the missing error is reported.
    ADD_FAILURE() << "ran";
  } catch (const ManagedImage::Error& error) {
    EXPECT_EQ(error.code, ManagedImage::Errors::notInWorkingColorSpace);
  }
  // Zero calls shows that the input is checked before the graph starts, not after the first node.
  EXPECT_EQ(*calls, 0);
}

// With no nodes the input itself is the result. With a node that has no connections entry, nothing
// is evaluated, no image comes out and the run throws.
TEST(BitmapPipeline, EmptyGraphReturnsTheInputAndNodesWithoutConnectionsGiveNothing) {
  const ManagedImage input(imageOf({{0.5f, 0.5f, 0.5f}}));
  const BitmapOutput output = BitmapPipeline{}.run({input});
  EXPECT_EQ(output.image, input);
  EXPECT_TRUE(output.graphOutput.nodes.empty());

  BitmapGraph unconnected;
  const BitmapNode n = filterNode("N", exposure(0));
  unconnected.nodes.assign(n.id, n);
  try {
    BitmapPipeline{unconnected}.run({input});
    ADD_FAILURE() << "ran";
  } catch (const BitmapPipeline::Error& error) {
    EXPECT_EQ(error.code, BitmapPipeline::Errors::missingImageFromOutput);
  }
}

TEST(BitmapPipeline, UUIDNodesNameThemselvesInValidation) {
  BitmapGraph graph({filterNode("A", exposure(0)), filterNode("B", exposure(0))});
  const UUID first = graph.topologicalOrder().front();
  const UUID second = graph.topologicalOrder().back();
  // The chain already links the first node to the second, so this repeats the link, and validation
  // counts both entries. The ids are random, which is why the expected text is built from the
  // first one.
  graph.connections.find(first)->push_back(second);
  try {
    graph.validate();
    ADD_FAILURE() << "validated";
  } catch (const GraphError& error) {
    EXPECT_EQ(error.text, first.uuidString() + " has 2 outputs");
  }
}

}  // namespace
}  // namespace pelora
