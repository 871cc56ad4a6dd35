/*
 * Runs photography pipelines whose input and output steps only pass the image along, so a change
 * in the result comes from the phase graphs alone. The tests build a pipeline from three phases
 * and its transformers, render one open-domain input, and check the image together with the
 * recorded graph outputs. The output transformer runs phases one and two itself, wrapping them in
 * named nodes, and the pipeline then runs phase three on the image it gets back. Further cases
 * cover an encoded image, graphs that cannot run, node identifiers and equality.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "ImageEngine/BuiltinFilters.h"
#include "PhotographyPipeline/PipelinePhases.h"
#include "PipelineTestSupport.h"

namespace pelora {
namespace {

using testsupport::imageOf;

// Transformers that only pass images along, so the pipeline's own work shows.
struct PassInput {
  using Input = OpenDomainInput;
  int tag = 0;
  ManagedImage transformInput(const OpenDomainInput& input) const { return input.image; }
  bool operator==(const PassInput&) const = default;
};
// Runs the two phase graphs one after the other, wrapped in a node and in a pipeline of their own,
// and feeds the image from phase one into phase two. Both graph outputs travel back beside the
// final image, which is how a test can look at the wrapper nodes afterwards.
struct PassOutput {
  bool isDisplayGamutMapperEnabled = true;
  PhotoPipelineInputToRenderOutput transformOutput(const ManagedImage& image, const Phase1& phase1,
                                                   const Phase2& phase2) const {
    BitmapOutput first = BitmapPipeline{BitmapGraph({makePhaseNode("Phase1", phase1.graph)})}.run({image});
    BitmapOutput second = BitmapPipeline{BitmapGraph({makePhaseNode("Phase2", phase2.graph)})}.run({first.image});
    return {second.image, first.graphOutput, second.graphOutput};
  }
  bool operator==(const PassOutput&) const = default;
};
struct Both {
  using Input = OpenDomainInput;
  bool isDisplayGamutMapperEnabled = true;
  ManagedImage transformInput(const OpenDomainInput& input) const { return input.image; }
  PhotoPipelineInputToRenderOutput transformOutput(const ManagedImage& image, const Phase1& p1, const Phase2& p2) const {
    return PassOutput{}.transformOutput(image, p1, p2);
  }
  bool operator==(const Both&) const = default;
};

using Pipeline = PhotographyPipeline<PassInput, PassOutput>;

// The counter is shared, not copied: the node's lambda keeps its own pointer to it, so the test
// still sees the increments after the node has been copied into a graph.
BitmapNode counting(std::shared_ptr<std::atomic<int>> calls) {
  return makeStageNode("count", [calls](const ImagePtr& image) {
    ++*calls;
    return image;
  });
}

TEST(PhotographyPipeline, EmptyPhasesPassTheImageAndRecordOnlyTheWrapper) {
  const Pipeline pipeline({}, {}, {}, PassInput{}, PassOutput{});
  const ManagedImage input(imageOf({{0.1f, 0.2f, 0.3f}}));
  const PhotoPipelineOutput output = pipeline.render({input});
  EXPECT_EQ(output.image, output.transformerOutputImage);
  EXPECT_EQ(output.image, input);
  // A graph without nodes still leaves one record, the wrapper, and its recorded input and output
  // are both the image that went in.
  ASSERT_EQ(output.phase3Output.nodes.size(), 1u);
  const BitmapNode& wrapper = output.phase3Output.nodes[0];
  EXPECT_EQ(wrapper.name, "Phase3");
  EXPECT_EQ(*output.phase3Output.nodeInputs.find(wrapper.id), std::vector<BitmapInput>{{input}});
  EXPECT_EQ(*output.phase3Output.nodeOutputs.find(wrapper.id), std::vector<BitmapInput>{{input}});
  EXPECT_EQ(output.phase1Output.nodes[0].name, "Phase1");
  EXPECT_EQ(output.phase2Output.nodes[0].name, "Phase2");
}

TEST(PhotographyPipeline, PhaseThreeRunsAfterTheTransformerAndIsRecordedInsideItsWrapper) {
  const BitmapNode brighten = makeStageNode("brighten", [](const ImagePtr& i) { return exposureAdjusted(i, 1); });
  const Pipeline pipeline({}, {}, Phase3{BitmapGraph({brighten})}, PassInput{}, PassOutput{});
  const ManagedImage input(imageOf({{0.1f, 0.2f, 0.3f}}));
  const PhotoPipelineOutput output = pipeline.render({input});
  EXPECT_EQ(output.transformerOutputImage, input);
  // One stop of exposure doubles linear values, so red goes from 0.1 to 0.2, while
  // transformerOutputImage keeps the image from before phase three.
  EXPECT_NEAR(testsupport::pixels(output.image.ciImage, 1)[0][0], 0.2f, 1e-6);
  ASSERT_EQ(output.phase3Output.nodes.size(), 2u);
  EXPECT_EQ(output.phase3Output.nodes[1].name, "brighten");
}

TEST(PhotographyPipeline, PhaseThreeRejectsAnEncodedImageBeforeAnyNode) {
  auto calls = std::make_shared<std::atomic<int>>(0);
  const Phase3 phase{BitmapGraph({counting(calls)})};
  const ManagedImage encoded(imageOf({{0.5f, 0.5f, 0.5f}}),
                             ManagedColorSpace::outputRGB(RGBColorSpace::sRGB().cgColorSpace));
  // EXPECT_THROW would check the type alone; catching the error by hand lets the test read its
  // code. ADD_FAILURE records a failure without throwing, so it covers a run that returns
  // normally.
  try {
    phase.run(encoded);
    ADD_FAILURE() << "ran";
  } catch (const ManagedImage::Error& error) {
    EXPECT_EQ(error.code, ManagedImage::Errors::notInWorkingColorSpace);
  }
  EXPECT_EQ(*calls, 0);
}

TEST(PhotographyPipeline, BrokenPhaseThreeGraphsFailTheRun) {
  BitmapGraph unconnected;
  const BitmapNode n = makeStageNode("N", [](const ImagePtr& i) { return i; });
  // Putting the node straight into the table skips the connections that the graph constructor
  // makes, so the node exists but nothing leads to or from it.
  unconnected.nodes.assign(n.id, n);
  BitmapGraph cyclic({makeStageNode("A", [](const ImagePtr& i) { return i; })});
  // Adds the first connection's key to its own list, so that entry refers back to itself and forms
  // a loop.
  cyclic.connections.begin()->second.push_back(cyclic.connections.begin()->first);
  const ManagedImage input(imageOf({{0.5f, 0.5f, 0.5f}}));

  EXPECT_THROW(Pipeline({}, {}, Phase3{unconnected}, PassInput{}, PassOutput{}).render({input}),
               BitmapPipeline::Error);
  try {
    Pipeline({}, {}, Phase3{cyclic}, PassInput{}, PassOutput{}).render({input});
    ADD_FAILURE() << "ran";
  } catch (const GraphError& error) {
    EXPECT_EQ(error.errorCase, GraphError::Case::cycleDetected);
  }
}

TEST(PhotographyPipeline, EveryRunDrawsNewWrapperIdentifiers) {
  const Pipeline pipeline({}, {}, {}, PassInput{}, PassOutput{});
  const ManagedImage input(imageOf({{0.5f, 0.5f, 0.5f}}));
  const auto a = pipeline.render({input});
  const auto b = pipeline.render({input});
  // Both renders use the same pipeline object, so identifiers drawn once at construction would be
  // equal here. They have to be drawn during the run.
  EXPECT_NE(a.phase1Output.nodes[0].id, b.phase1Output.nodes[0].id);
  EXPECT_NE(a.phase2Output.nodes[0].id, b.phase2Output.nodes[0].id);
  EXPECT_NE(a.phase3Output.nodes[0].id, b.phase3Output.nodes[0].id);
}

TEST(PhotographyPipeline, OneTransformerValueFillsBothFields) {
  const Phase1 p1{BitmapGraph({makeStageNode("x", [](const ImagePtr& i) { return i; })})};
  const PhotographyPipeline<Both, Both> single(p1, {}, {}, Both{});
  const PhotographyPipeline<Both, Both> pair(p1, {}, {}, Both{}, Both{});
  EXPECT_EQ(single, pair);
  // A flag that differs in the output transformer alone, or a phase one graph that is left out, is
  // enough to make two pipelines unequal.
  EXPECT_NE(single, (PhotographyPipeline<Both, Both>(p1, {}, {}, Both{}, Both{false})));
  EXPECT_NE(single, (PhotographyPipeline<Both, Both>({}, {}, {}, Both{})));
}

}  // namespace
}  // namespace pelora
