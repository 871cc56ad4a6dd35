/*
 * Builds a new two-stage chain on each call and runs it through a bitmap pipeline. Both
 * transformers share the pass-through first stage and the run helper, and differ only in the
 * grading they apply.
 */
#include "PhotographyPipeline/InputTransformers.h"

namespace pelora {

ManagedImage runInputChain(const BitmapGraph& chain, const ManagedImage& image) {
  BitmapPipeline pipeline{chain};
  // Only the image itself is rewrapped, which is how the input's own colour space gets dropped.
  return pipeline.run({ManagedImage(image.ciImage)}).image;
}

namespace {
BitmapNode colorCorrectionMatrixStage() {
  return makeStageNode("Color Correction Matrix", [](const ImagePtr& image) { return image; });
}
}  // namespace

ManagedImage CIRAWInputTransformer::transformInput(const OpenDomainInput& input) const {
  // The grading is captured by copy, so the node holds no reference to this transformer.
  const BitmapGraph chain({colorCorrectionMatrixStage(),
                           makeStageNode("CIRAW Linear Grading", [grading = ciRawGradingInput](const ImagePtr& image) {
                             return grading.apply(image);
                           })});
  return runInputChain(chain, input.image);
}

ManagedImage LIBRAWInputTransformer::transformInput(const OpenDomainInput& input) const {
  const BitmapGraph chain({colorCorrectionMatrixStage(),
                           makeStageNode("LibRAW Linear Grading", [grading = libRawGradingInput](const ImagePtr& image) {
                             return grading.apply(image);
                           })});
  return runInputChain(chain, input.image);
}

}  // namespace pelora
