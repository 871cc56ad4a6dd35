/*
 * Wraps filters and graphs in enabled nodes, and runs phase 3 inside such a wrapper.
 */
#include "PhotographyPipeline/PipelinePhases.h"

namespace pelora {

BitmapNode makeStageNode(std::string name, BitmapFilterNode::Filter filter) {
  // Draws two random identifiers, one for the node and one for its filter, so repeated calls give
  // nodes with different identifiers.
  return BitmapNode(UUID::random(), std::move(name), true,
                    BitmapFilterNode(UUID::random(), std::nullopt, std::move(filter)));
}

BitmapNode makePhaseNode(std::string name, const BitmapGraph& graph) {
  return BitmapNode(UUID::random(), std::move(name), true, BitmapType::graph(graph));
}

BitmapOutput Phase3::run(const ManagedImage& image) const {
  if (!image.colorSpace.isWorkingRGB()) throw ManagedImage::Error(ManagedImage::Errors::notInWorkingColorSpace);
  BitmapPipeline pipeline{BitmapGraph({makePhaseNode("Phase3", graph)})};
  return pipeline.run({image});
}

}  // namespace pelora
