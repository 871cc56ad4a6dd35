/*
 * Extends image recipes node by node and runs a whole graph on one image. BitmapPipeline::run
 * hands the image to the graph, which calls BitmapNode::evaluate on its nodes in order; that picks
 * the transform from the case of the node's BitmapType, and a nested graph goes down the same path
 * again. Each transform gives one output per input, in the same order.
 */
#include "PhotographyPipeline/BitmapNode.h"

#include "ImageEngine/BuiltinFilters.h"
#include "PhotographyCore/KitFilters.h"

namespace pelora {

// The returned pointer may point into `text`, so it is valid only as long as the error object.
// Without a text the name of the case stands in.
const char* GraphError::what() const noexcept {
  switch (errorCase) {
    case Case::multipleConnections: return text.empty() ? "multipleConnections" : text.c_str();
    case Case::multipleEntryPoints: return text.empty() ? "multipleEntryPoints" : text.c_str();
    case Case::invalidState: return text.empty() ? "invalidState" : text.c_str();
    case Case::cycleDetected: return "cycleDetected";
    case Case::unknownNode: return "unknownNode";
  }
  return "GraphError";
}

// ---------------------------------------------------------------- adjustments

std::vector<BitmapInput> BitmapAdjustmentsNode::transform(const std::vector<BitmapInput>& inputs) const {
  std::vector<BitmapInput> outputs;
  outputs.reserve(inputs.size());
  for (const BitmapInput& input : inputs) {
    // Kept apart from `image` because the blend at the end needs the picture as it was before the
    // first step.
    const ImagePtr& source = input.image.ciImage;
    ImagePtr image = applyGamma(source, gamma);
    image = applyContrast(image, contrast);
    // Both always added, neutral or not.
    image = exposureAdjustKernel()->apply(image, {static_cast<double>(static_cast<float>(exposure.amount))});
    image = applyGain(image, gain);
    image = applyLift(image, lift);
    if (toneCurve) image = applyToneCurve(image, *toneCurve);
    image = applyOffset(image, offset);
    // The stored value is an offset and the kernel takes a factor: 0 is sent as 1, and -1 as 0.
    // The sum is rounded to single precision first, so 0.1 arrives as about 1.10000002.
    image = colorControlsKernel()->apply(image, {static_cast<double>(static_cast<float>(saturation + 1)), 0.0, 1.0});
    if (monochrome) image = applyMonochromeMixer(image, *monochrome);
    image = applyBlend(image, blend, source);
    outputs.push_back({ManagedImage(std::move(image), input.image.colorSpace)});
  }
  return outputs;
}

// ---------------------------------------------------------------- filter

std::vector<BitmapInput> BitmapFilterNode::transform(const std::vector<BitmapInput>& inputs) const {
  std::vector<BitmapInput> outputs;
  outputs.reserve(inputs.size());
  for (const BitmapInput& input : inputs) {
    const ImagePtr& source = input.image.ciImage;
    // `filter` must hold a function, since calling an empty std::function throws
    // std::bad_function_call. Its result is labelled with the input's colour space below, so it
    // has to return pixels in that same space.
    ImagePtr image = filter(source);
    if (blend) image = applyBlend(image, *blend, source);
    outputs.push_back({ManagedImage(std::move(image), input.image.colorSpace)});
  }
  return outputs;
}

// ---------------------------------------------------------------- profile

std::vector<BitmapInput> BitmapProfileNode::transform(const std::vector<BitmapInput>& inputs) const {
  std::vector<BitmapInput> outputs;
  outputs.reserve(inputs.size());
  for (const BitmapInput& input : inputs) {
    ManagedImage image = input.image.convertIf(inputColorSpace);
    if (inputGamma) image = image.apply([&](const ImagePtr& i) { return applyGamma(i, *inputGamma); });
    if (lut) image = image.apply([&](const ImagePtr& i) { return applyLut(i, *lut); });
    if (outputGamma) image = image.apply([&](const ImagePtr& i) { return applyGamma(i, *outputGamma); });
    image = image.convertIf(outputColorSpace);
    if (blend) {
      const ImagePtr& source = input.image.ciImage;
      image = image.apply([&](const ImagePtr& i) { return applyBlend(i, *blend, source); });
    }
    // Converting after the blend means later nodes, and the final check in BitmapPipeline::run,
    // see the working space whatever `outputColorSpace` was.
    outputs.push_back({image.convertToWorkingSpace()});
  }
  return outputs;
}

// ---------------------------------------------------------------- type

BitmapType::BitmapType(BitmapAdjustmentsNode node) : value_(std::move(node)) {}
BitmapType::BitmapType(BitmapFilterNode node) : value_(std::move(node)) {}
BitmapType::BitmapType(BitmapProfileNode node) : value_(std::move(node)) {}
BitmapType BitmapType::adjustments(BitmapAdjustmentsNode node) { return BitmapType(std::move(node)); }
BitmapType BitmapType::filter(BitmapFilterNode node) { return BitmapType(std::move(node)); }
BitmapType BitmapType::profile(BitmapProfileNode node) { return BitmapType(std::move(node)); }

// A graph holds nodes and a node holds a BitmapType, so the graph cannot sit in the variant by
// value. The pointer breaks that circle, and const keeps one copy of a node from changing the
// graph of another.
BitmapType::BitmapType(BitmapGraph graph)
    : value_(GraphBox{std::make_shared<const BitmapGraph>(std::move(graph))}) {}

BitmapType BitmapType::graph(BitmapGraph graph) { return BitmapType(std::move(graph)); }

// Null for the other cases. The pointer is borrowed and lives as long as some BitmapType shares
// the box.
const BitmapGraph* BitmapType::asGraph() const {
  const GraphBox* box = std::get_if<GraphBox>(&value_);
  return box ? box->graph.get() : nullptr;
}

std::string BitmapType::description() const {
  // currentCase() casts the variant's index, so the order of the enum and of the variant's
  // alternatives must stay in step: adjustments 0, filter 1, graph 2, profile 3.
  switch (currentCase()) {
    case Case::adjustments: return "Bitmap Adjustments";
    case Case::filter: return "Bitmap Filter";
    case Case::graph: return asGraph()->description();
    case Case::profile: return "Bitmap Profile";
  }
  return {};
}

bool operator==(const BitmapType& a, const BitmapType& b) {
  if (a.value_.index() != b.value_.index()) return false;
  // The indexes match at this point, so `b` holds a graph too and its pointer can be dereferenced.
  if (const BitmapGraph* graph = a.asGraph()) return *graph == *b.asGraph();
  return std::visit(
      [&](const auto& left) {
        using T = std::decay_t<decltype(left)>;
        // GraphBox has no operator==, so this branch is there to let the visitor compile; graphs
        // have already returned above.
        if constexpr (std::is_same_v<T, BitmapType::GraphBox>) {
          return true;
        } else {
          return left == std::get<T>(b.value_);
        }
      },
      a.value_);
}

// ---------------------------------------------------------------- node

GraphOutput<BitmapNode> BitmapNode::evaluate(const std::vector<BitmapInput>& inputs) const {
  // The node is still recorded, with its inputs as outputs, because Graph::evaluate looks up a
  // successor's inputs in the entry stored under this id.
  if (!isEnabled) return {*this, inputs, inputs};
  switch (type.currentCase()) {
    case BitmapType::Case::adjustments: return {*this, inputs, type.asAdjustments()->transform(inputs)};
    case BitmapType::Case::filter: return {*this, inputs, type.asFilter()->transform(inputs)};
    case BitmapType::Case::profile: return {*this, inputs, type.asProfile()->transform(inputs)};
    // Passing the node itself gives the container its own entry. The inner records are merged into
    // the same tables, where an equal id overwrites, so ids should be unique across nesting
    // levels.
    case BitmapType::Case::graph: return type.asGraph()->evaluate(*this, inputs);
  }
  return {*this, inputs, inputs};
}

// ---------------------------------------------------------------- pipeline

BitmapOutput BitmapPipeline::run(const BitmapInput& input) const {
  if (!input.image.colorSpace.isWorkingRGB()) throw ManagedImage::Error(ManagedImage::Errors::notInWorkingColorSpace);
  GraphOutput<BitmapNode> output = graph.evaluate({input});
  // An empty graph returns its input as its value and passes this check.
  if (output.values.empty()) throw Error(Errors::missingImageFromOutput);
  const ManagedImage& first = output.values.front().image;
  if (!first.colorSpace.isWorkingRGB()) throw ManagedImage::Error(ManagedImage::Errors::notInWorkingColorSpace);
  // `first` refers into `output`, which is moved into the result on the next line. Copying the
  // image leaves the graph's record complete.
  ManagedImage image = first;
  return {std::move(image), std::move(output)};
}

}  // namespace pelora
