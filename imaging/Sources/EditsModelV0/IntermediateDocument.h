// The middle stage of a version-0 edit: a base grade of four amounts and two
// tool graphs, the image graph and the look graph. Legacy rows store the
// image graph on its own (the `pipelineImageDocument` column), and a look
// document holds a look graph.
#pragma once

#include "EditsModelV0/DocumentShapes.h"
#include "EditsModelV0/IntermediateGraph.h"

namespace pelora::v0 {

struct IntermediateDocument {
  struct BaseGrade {
    struct Contrast : AmountRecord<Contrast> {};
    struct Highlight : AmountRecord<Highlight> {};
    struct Saturation : AmountRecord<Saturation> {};
    struct Shadow : AmountRecord<Shadow> {};
    struct Values {
      Contrast contrast;
      Highlight highlight;
      Saturation saturation;
      Shadow shadow;
      PELORA_RECORD(Values, contrast, highlight, saturation, shadow)
    };
    PELORA_V0_CONTAINER(BaseGrade)
  };

  // {"graph", "branch"}, the photo's own graph ...
  struct ImageGraph {
    IntermediateGraph graph;
    bool branch = true;
    PELORA_RECORD(ImageGraph, graph, branch)
  };
  // ... and, of the same form but another type, the look's.
  struct LookGraph {
    IntermediateGraph graph;
    bool branch = true;
    PELORA_RECORD(LookGraph, graph, branch)
  };

  BaseGrade baseGrade;
  ImageGraph image;
  LookGraph look;
  PELORA_RECORD(IntermediateDocument, baseGrade, image, look)
};

}  // namespace pelora::v0
