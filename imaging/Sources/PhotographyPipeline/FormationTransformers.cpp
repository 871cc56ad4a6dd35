/*
 * Builds the graphs that place the caller's two phases around an image formation, and returns the
 * final image with the records of both runs. Formation steps become stage nodes and each phase's
 * graph becomes a phase node, so both appear in those records. The open-domain transformers pass
 * their chains to runOpenDomainOutput, while the display-domain one evaluates its own.
 */
#include "PhotographyPipeline/FormationTransformers.h"

#include "PhotographyPipeline/InputTransformers.h"

namespace pelora {

PhotoPipelineInputToRenderOutput runOpenDomainOutput(const ManagedImage& image, const BitmapGraph& firstChain,
                                                     const BitmapGraph& secondChain) {
  BitmapOutput first = BitmapPipeline{firstChain}.run({image});
  // Only the first image of the first chain goes on; further values would remain in
  // `first.graphOutput`.
  BitmapOutput second = BitmapPipeline{secondChain}.run({first.image});
  if (!second.image.colorSpace.isWorkingRGB()) {
    throw ManagedImage::Error(ManagedImage::Errors::notInWorkingColorSpace);
  }
  return {std::move(second.image), std::move(first.graphOutput), std::move(second.graphOutput)};
}

// ---------------------------------------------------------------- display domain

ManagedImage DisplayDomain2499Transformer::transformInput(const DisplayDomainInput& input) const {
  // This stage reads the same `drt2499Input` as the display stage in transformOutput. The two
  // belong together, so a change to the settings of one has to reach the other.
  const BitmapGraph chain({makeStageNode("2499 Display to Intermediate", [self = *this](const ImagePtr& image) {
    return applyingDRT2499FromDisplay(image, self.drt2499Input);
  })});
  return runInputChain(chain, input.image);
}

PhotoPipelineInputToRenderOutput DisplayDomain2499Transformer::transformOutput(const ManagedImage& image,
                                                                               const Phase1& phase1,
                                                                               const Phase2& phase2) const {
  // The chains below are evaluated directly, and Graph::evaluate does not look at colour spaces,
  // so the check that BitmapPipeline::run would make is made here.
  if (!image.colorSpace.isWorkingRGB()) throw ManagedImage::Error(ManagedImage::Errors::notInWorkingColorSpace);
  // The stage captures a copy of the transformer instead of `this`, because the returned record
  // keeps the nodes, with their closures, after this call and possibly after the transformer is
  // gone.
  const BitmapGraph first({makePhaseNode("Phase1", phase1.graph),
                           makeStageNode("2499 Intermediate to Display", [self = *this](const ImagePtr& input) {
                             return drt2499DisplayIntermediateToDisplay(input, self.drt2499Input);
                           })});
  const BitmapGraph second({makePhaseNode("Phase2", phase2.graph)});
  GraphOutput<BitmapNode> output1 = first.evaluate({BitmapInput{ManagedImage(image.ciImage)}});
  // All values of the first chain go on, unlike in runOpenDomainOutput, and emptiness is tested
  // once, after the second chain.
  GraphOutput<BitmapNode> output2 = second.evaluate(output1.values);
  if (output2.values.empty()) throw Error(Errors::missingImageFromOutput);
  ManagedImage result = output2.values.front().image;
  return {std::move(result), std::move(output1), std::move(output2)};
}

// ---------------------------------------------------------------- open domain, 2499

PhotoPipelineInputToRenderOutput OpenDomain2499Transformer::transformOutput(const ManagedImage& image,
                                                                            const Phase1& phase1,
                                                                            const Phase2& phase2) const {
  const BitmapGraph first(
      {makeStageNode("2499 Scene to Intermediate",
                     [self = *this](const ImagePtr& input) {
                       // The switch is read inside the stage, so the chain has the same nodes
                       // either way and phase 1 receives the intermediate encoding in both cases.
                       return self.isDRT2499Enabled ? drt2499SceneToIntermediate(input, self.drt2499Input)
                                                    : drt2499LinearToIntermediate(input);
                     }),
       makePhaseNode("Phase1", phase1.graph),
       makeStageNode("2499 Intermediate to Display", [self = *this](const ImagePtr& input) {
         // Tests the same captured flag as the first stage, so the two conversions stay a pair.
         // With the flag off, values encoded from linear are decoded back to linear, with phase 1
         // in between.
         return self.isDRT2499Enabled ? drt2499IntermediateToDisplay(input, self.drt2499Input)
                                      : drt2499IntermediateToLinear(input);
       })});
  return runOpenDomainOutput(image, first, BitmapGraph({makePhaseNode("Phase2", phase2.graph)}));
}

// ---------------------------------------------------------------- open domain, lookup table

PhotoPipelineInputToRenderOutput OpenDomainLUTTransformer::transformOutput(const ManagedImage& image,
                                                                           const Phase1& phase1,
                                                                           const Phase2& phase2) const {
  const BitmapGraph first(
      {makeStageNode("Scene to LUT Color Space",
                     [self = *this](const ImagePtr& input) {
                       // Without a configuration the stage hands back the image it received, and
                       // phase 1 then works on the scene values as they came. The node still
                       // appears in the record.
                       if (!self.lutInputColorSpaceConfiguration) return input;
                       return applyingLUTInputColorSpace(input, *self.lutInputColorSpaceConfiguration);
                     }),
       makePhaseNode("Phase1", phase1.graph),
       makeStageNode("LUT to Display", [self = *this](const ImagePtr& input) {
         ImagePtr image = input;
         // The order matters: the shaper prepares the values that the table looks up, and the
         // output conversion applies to what the table returns. Each setting is tested by itself,
         // so with just `lutInput` set the table runs alone, and with none set the input passes
         // through.
         if (self.lutInputShaperConfiguration) image = applyingLUTInputShaper(image, *self.lutInputShaperConfiguration);
         if (self.lutInput) image = applyLut(image, *self.lutInput);
         if (self.lutOutputColorSpaceConfiguration) {
           image = applyingLUTOutputColorSpace(image, *self.lutOutputColorSpaceConfiguration);
         }
         return image;
       })});
  return runOpenDomainOutput(image, first, BitmapGraph({makePhaseNode("Phase2", phase2.graph)}));
}

}  // namespace pelora
