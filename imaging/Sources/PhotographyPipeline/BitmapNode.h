// The nodes of every image graph of a render and the pipeline that runs one
// graph on one image. A node wraps an adjustments block, a filter function,
// a profile conversion or a nested graph; the values along the edges are
// managed images. Nothing here renders pixels: every step only extends the
// image recipe, which the caller renders later.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/UUID.h"
#include "PhotographyCore/Blend.h"
#include "PhotographyCore/ColorSpaces.h"
#include "PhotographyCore/Contrast.h"
#include "PhotographyCore/GammaCurves.h"
#include "PhotographyCore/Lut.h"
#include "PhotographyCore/ManagedImage.h"
#include "PhotographyCore/MixerInputs.h"
#include "PhotographyCore/ToneControls.h"
#include "PhotographyCore/ValueRange.h"
#include "PhotographyPipeline/Graph.h"

namespace pelora {

struct BitmapNode;

// The value of bitmap graphs: one managed image.
struct BitmapInput {
  ManagedImage image;
  bool operator==(const BitmapInput&) const = default;
};

struct ExposureInput {
  double amount = 0;  // stops
  ValueRange<double> amountRange{0, 4};
  bool operator==(const ExposureInput&) const = default;
};

// A fixed chain of tone and colour operations, in this order: gamma,
// contrast, exposure, gain, lift, tone curve, offset, saturation (colour
// controls with saturation + 1), monochrome, then the blend over the input.
// Exposure and colour controls are added even at their neutral values; the
// other steps leave the image alone at theirs. Colour spaces never change.
// The ranges are for editors; nothing reads or clamps to them.
struct BitmapAdjustmentsNode {
  BlendInput blend;
  CompoundContrastInput contrast;
  ValueRange<double> contrastRange{-0.1, 0.1};
  ExposureInput exposure;
  GainInput gain;
  PowerGammaInput gamma;
  LiftInput lift;
  std::optional<MonochromeMixerInput> monochrome;
  OffsetInput offset;
  double saturation = 0;
  ValueRange<double> saturationRange{-1, 1};
  std::optional<ToneCurveInput> toneCurve;

  BitmapAdjustmentsNode() = default;
  BitmapAdjustmentsNode(BlendInput blend, CompoundContrastInput contrast, ExposureInput exposure, GainInput gain,
                        PowerGammaInput gamma, LiftInput lift, std::optional<MonochromeMixerInput> monochrome,
                        OffsetInput offset, double saturation, std::optional<ToneCurveInput> toneCurve)
      : blend(std::move(blend)),
        contrast(contrast),
        exposure(exposure),
        gain(std::move(gain)),
        gamma(gamma),
        lift(std::move(lift)),
        monochrome(monochrome),
        offset(std::move(offset)),
        saturation(saturation),
        toneCurve(std::move(toneCurve)) {}

  std::vector<BitmapInput> transform(const std::vector<BitmapInput>& inputs) const;
  std::string description() const { return "Bitmap Adjustments"; }
  bool operator==(const BitmapAdjustmentsNode&) const = default;
};

// An image function supplied by the graph's builder, callable from any
// thread, with an optional blend over its input. Compared by `id` only.
struct BitmapFilterNode {
  using Filter = std::function<ImagePtr(const ImagePtr&)>;

  UUID id;
  std::optional<BlendInput> blend;
  Filter filter;

  BitmapFilterNode(UUID id, std::optional<BlendInput> blend, Filter filter)
      : id(id), blend(std::move(blend)), filter(std::move(filter)) {}

  std::vector<BitmapInput> transform(const std::vector<BitmapInput>& inputs) const;
  std::string description() const { return "Bitmap Filter"; }
  friend bool operator==(const BitmapFilterNode& a, const BitmapFilterNode& b) { return a.id == b.id; }
};

// Colour-space, curve and lookup conversion: into `inputColorSpace`, the
// input curve, the table, the output curve, into `outputColorSpace`, the
// blend over the node's input as it arrived, and back into the working space.
// Absent steps are skipped. Only RGB spaces are supported (Lab is refused).
struct BitmapProfileNode {
  std::optional<ColorSpace> inputColorSpace;
  std::optional<ColorSpace> outputColorSpace;
  std::optional<GammaInput> inputGamma;
  std::optional<GammaInput> outputGamma;
  std::optional<LutInput> lut;
  std::optional<BlendInput> blend;

  std::vector<BitmapInput> transform(const std::vector<BitmapInput>& inputs) const;
  std::string description() const { return "Bitmap Profile"; }
  bool operator==(const BitmapProfileNode&) const = default;
};

using BitmapGraph = Graph<BitmapNode>;

// The operation of a node. The nested graph is held immutable and shared,
// so copies of a node are cheap; graphs compare by content.
class BitmapType {
 public:
  enum class Case { adjustments, filter, graph, profile };

  // (Defined out of line: overload resolution among these needs the
  // graph type complete.)
  BitmapType(BitmapAdjustmentsNode node);
  BitmapType(BitmapFilterNode node);
  BitmapType(BitmapProfileNode node);
  BitmapType(BitmapGraph graph);

  static BitmapType adjustments(BitmapAdjustmentsNode node);
  static BitmapType filter(BitmapFilterNode node);
  static BitmapType graph(BitmapGraph graph);
  static BitmapType profile(BitmapProfileNode node);

  Case currentCase() const { return static_cast<Case>(value_.index()); }
  const BitmapAdjustmentsNode* asAdjustments() const { return std::get_if<BitmapAdjustmentsNode>(&value_); }
  const BitmapFilterNode* asFilter() const { return std::get_if<BitmapFilterNode>(&value_); }
  const BitmapGraph* asGraph() const;
  const BitmapProfileNode* asProfile() const { return std::get_if<BitmapProfileNode>(&value_); }

  // "Bitmap Adjustments", "Bitmap Filter", "Graph with N nodes", "Bitmap Profile".
  std::string description() const;

  friend bool operator==(const BitmapType& a, const BitmapType& b);

 private:
  struct GraphBox {
    std::shared_ptr<const BitmapGraph> graph;
  };
  std::variant<BitmapAdjustmentsNode, BitmapFilterNode, GraphBox, BitmapProfileNode> value_;
};

struct BitmapNode {
  using ID = UUID;
  using Value = BitmapInput;

  UUID id;
  std::string name;
  bool isEnabled = true;
  BitmapType type;

  BitmapNode(UUID id, std::string name, bool isEnabled, BitmapType type)
      : id(id), name(std::move(name)), isEnabled(isEnabled), type(std::move(type)) {}

  // A disabled node passes its inputs through untouched; a graph node
  // evaluates its graph on its behalf (itself recorded first); the others
  // record their payload's transform. Throws only a nested graph's errors.
  GraphOutput<BitmapNode> evaluate(const std::vector<BitmapInput>& inputs) const;

  // The name, ": ", the type's description.
  std::string description() const { return name + ": " + type.description(); }
  bool operator==(const BitmapNode&) const = default;
};

// The result of a pipeline run.
struct BitmapOutput {
  ManagedImage image;  // the first value the graph produced, in the working space
  GraphOutput<BitmapNode> graphOutput;
  bool operator==(const BitmapOutput&) const = default;
};

struct BitmapPipeline {
  enum class Errors { missingImageFromOutput };
  struct Error : std::exception {
    explicit Error(Errors code) : code(code) {}
    const char* what() const noexcept override { return "missingImageFromOutput"; }
    Errors code;
  };

  BitmapGraph graph;

  // Runs the graph on an image in the working space. Throws
  // ManagedImage::Error(notInWorkingColorSpace) for an input, or a first
  // result, outside it; Error(missingImageFromOutput) when the graph yields
  // no value; graph errors unchanged.
  BitmapOutput run(const BitmapInput& input) const;
};

}  // namespace pelora
