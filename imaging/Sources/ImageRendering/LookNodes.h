// The image functions of phase 1: the base grade of the "Base" node, the
// conversion of a look graph into a chain of filter nodes, and one function
// per editing tool, each turning the tool's settings into its filter's input.
// Values follow the control-gated or record-gated rule (TransformerSettings.h).
// Every function owns copies of what it reads and may run on any thread.
#pragma once

#include "CropModel/GeometryTransform.h"
#include "EditsModel/Edits.h"
#include "EditsModel/EffectiveValue.h"
#include "EditsModel/Tools/IntermediateGraph.h"
#include "EffectKernels/Grain.h"
#include "EffectKernels/Vignette.h"
#include "PhotographyPipeline/BitmapNode.h"

namespace pelora {

// The base grade (contrast, highlight, saturation, shadow; control-gated,
// in force when the edits are effective and the base-grade control is on)
// through the intermediate grade filter with neutral lift, power, gain,
// pivot and offset.
BitmapFilterNode::Filter baseGradeFunction(const EffectiveValue<Edits>& edits);

// One filter node per intermediate node, in order, with the node's id (the
// filter's too) and name, enabled when the node is in force.
BitmapGraph lookGraph(const EffectiveValue<IntermediateGraph>& graph, const GeometryTransform& toolGeometry);

// The function of one node's tool. The vignette places itself by the crop of
// `toolGeometry`.
BitmapFilterNode::Filter toolFunction(const EffectiveValue<IntermediateNode>& node,
                                      const GeometryTransform& toolGeometry);

// The grain filter's input: the stored seed always; the base gain 3b/(3 − b)
// of the base amount b clamped to its range 0…2 first (the raw formula has a
// pole at 3 and turns negative beyond it).
GrainInput grainInput(const EffectiveValue<Grain>& settings);

// The vignette filter's input for an image of `extent`.
VignetteInput vignetteInput(const EffectiveValue<Vignette>& settings, const GeometryTransform& toolGeometry,
                            const Rect& extent);

}  // namespace pelora
