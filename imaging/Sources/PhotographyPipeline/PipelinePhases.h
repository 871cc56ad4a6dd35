// The photography pipeline: an input transformer brings the decoded photo
// into the working space, an output (formation) transformer forms the
// display image and runs phases 1 and 2 around its formation steps, and the
// pipeline then runs phase 3 on the formed image. Each phase is a graph of
// bitmap nodes; every run wraps it in a new node ("Phase1", "Phase2",
// "Phase3") so the record shows the wrapper first and then its nodes.
#pragma once

#include <concepts>
#include <string>
#include <utility>

#include "PhotographyPipeline/BitmapNode.h"

namespace pelora {

// A photo decoded in the display domain (the image codecs).
struct DisplayDomainInput {
  ManagedImage image;
};
// A photo decoded scene-linear in the open domain (a RAW decoder).
struct OpenDomainInput {
  ManagedImage image;
};

struct Phase1 {
  BitmapGraph graph;
  bool operator==(const Phase1&) const = default;
};
struct Phase2 {
  BitmapGraph graph;
  bool operator==(const Phase2&) const = default;
};
struct Phase3 {
  BitmapGraph graph;
  // Wraps the graph in a new "Phase3" node and runs it through a bitmap
  // pipeline. Throws notInWorkingColorSpace before anything runs for an
  // image outside the working space, and the pipeline's errors.
  BitmapOutput run(const ManagedImage& image) const;
  bool operator==(const Phase3&) const = default;
};

// What an output transformer returns.
struct PhotoPipelineInputToRenderOutput {
  ManagedImage image;  // after phase 2
  GraphOutput<BitmapNode> phase1GraphOutput;
  GraphOutput<BitmapNode> phase2GraphOutput;
};

// What a pipeline run returns.
struct PhotoPipelineOutput {
  ManagedImage image;                   // after phase 3
  ManagedImage transformerOutputImage;  // before phase 3
  GraphOutput<BitmapNode> phase1Output;
  GraphOutput<BitmapNode> phase2Output;
  GraphOutput<BitmapNode> phase3Output;
};

// An input transformer: `Input` and a working-space image made from it.
template <class T>
concept PipelineInputTransforming = std::equality_comparable<T> && requires(const T& t, const typename T::Input& input) {
  { t.transformInput(input) } -> std::same_as<ManagedImage>;
};

// An output transformer: its own display-gamut-mapper setting and the run
// of phases 1 and 2 around its formation.
template <class T>
concept PipelineOutputTransforming =
    std::equality_comparable<T> && requires(const T& t, const ManagedImage& image, const Phase1& p1, const Phase2& p2) {
      { t.isDisplayGamutMapperEnabled } -> std::convertible_to<bool>;
      { t.transformOutput(image, p1, p2) } -> std::same_as<PhotoPipelineInputToRenderOutput>;
    };

// A pipeline of any transformer pairing, runnable on its input.
template <class Input>
class PhotographyPipelineInputting {
 public:
  virtual ~PhotographyPipelineInputting() = default;
  virtual PhotoPipelineOutput render(const Input& input) const = 0;
};

template <PipelineInputTransforming InputTransformer, PipelineOutputTransforming OutputTransformer>
class PhotographyPipeline final : public PhotographyPipelineInputting<typename InputTransformer::Input> {
 public:
  using Input = typename InputTransformer::Input;

  Phase1 phase1;
  Phase2 phase2;
  Phase3 phase3;
  InputTransformer inputTransformer;
  OutputTransformer outputTransformer;

  PhotographyPipeline(Phase1 phase1, Phase2 phase2, Phase3 phase3, InputTransformer inputTransformer,
                      OutputTransformer outputTransformer)
      : phase1(std::move(phase1)),
        phase2(std::move(phase2)),
        phase3(std::move(phase3)),
        inputTransformer(std::move(inputTransformer)),
        outputTransformer(std::move(outputTransformer)) {}
  // One value serving as both transformers.
  PhotographyPipeline(Phase1 phase1, Phase2 phase2, Phase3 phase3, const InputTransformer& transformer)
    requires std::same_as<InputTransformer, OutputTransformer>
      : PhotographyPipeline(std::move(phase1), std::move(phase2), std::move(phase3), transformer, transformer) {}

  // Input transformer, output transformer with phases 1 and 2, phase 3; the
  // first error ends the run.
  PhotoPipelineOutput render(const Input& input) const override {
    ManagedImage transformed = inputTransformer.transformInput(input);
    PhotoPipelineInputToRenderOutput formed = outputTransformer.transformOutput(transformed, phase1, phase2);
    BitmapOutput final = phase3.run(formed.image);
    return {std::move(final.image), std::move(formed.image), std::move(formed.phase1GraphOutput),
            std::move(formed.phase2GraphOutput), std::move(final.graphOutput)};
  }

  friend bool operator==(const PhotographyPipeline& a, const PhotographyPipeline& b) {
    return a.phase1 == b.phase1 && a.phase2 == b.phase2 && a.phase3 == b.phase3 &&
           a.inputTransformer == b.inputTransformer && a.outputTransformer == b.outputTransformer;
  }
};

// ------------------------------------------------------------ stage nodes

// An enabled filter node named `name` with new identifiers, no blend.
BitmapNode makeStageNode(std::string name, BitmapFilterNode::Filter filter);
// An enabled graph node named `name` (a phase) with a new identifier.
BitmapNode makePhaseNode(std::string name, const BitmapGraph& graph);

}  // namespace pelora
