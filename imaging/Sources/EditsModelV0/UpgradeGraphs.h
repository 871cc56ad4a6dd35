// The conversion of version-0 tool graphs and looks into the current look
// graphs, intermediates and resolved looks. Every tool starts from the
// current tool's default and fills its fields by name, leaves by the rule of
// UpgradeLeaves.h. Denoise tools leave the graphs (their settings belong to
// the edit's inputs), converted nodes are enabled, and a tool's own flag is
// dropped but for the vignette's, which switches its mode.
#pragma once

#include <optional>

#include "EditingComponents/ResolvedLook.h"
#include "EditsModel/Edits.h"
#include "EditsModel/Tools/IntermediateGraph.h"
#include "EditsModelV0/IntermediateDocument.h"
#include "EditsModelV0/LookDocumentV0.h"

namespace pelora::v0 {

// The current tool of a version-0 tool: border, diffusion, film response,
// grain, halation, sharpen and vignette keep their kind; grading becomes
// contrast, the hue curves colour controls; denoise gives none.
std::optional<pelora::IntermediateNode::Tool> upgradeTool(const IntermediateGraph::Tool& tool);

// The node of the same id and name with its tool converted, enabled; none
// for a denoise node. The stored default name and tool are not read.
std::optional<pelora::IntermediateNode> upgradeNode(const IntermediateGraph::Node& node);

// The converted nodes in stored order, switched as `isEnabled` says (the
// flag of the version-0 graph that held them). A current graph holds each id
// once, which the version-0 one does not promise: a node whose id is taken
// gets a fresh one from the UUID generator dependency (one that no stored
// node has), keeping its name, tool and place.
pelora::IntermediateGraph upgradeGraph(const IntermediateGraph& graph, bool isEnabled);
// The same for a stored image or look graph, with its own flag.
pelora::IntermediateGraph upgradeGraph(const IntermediateDocument::ImageGraph& graph);
pelora::IntermediateGraph upgradeGraph(const IntermediateDocument::LookGraph& graph);

// The look graph from the document's look, the post-look graph from its
// image graph, an empty pre-look graph, enabled. The base grade is not read.
EditIntermediates upgradeIntermediates(const IntermediateDocument& document);

// The default intermediates with only the look graph, or only the post-look
// graph, converted from `graph`.
EditIntermediates intermediatesWithLookGraph(const IntermediateGraph& graph, bool isEnabled);
EditIntermediates intermediatesWithPostLookGraph(const IntermediateGraph& graph, bool isEnabled);

// The selected formation as it stands, the 2499 settings converted (the
// lookup-table formation at its default), the look graph converted.
ResolvedLook upgradeLook(const LookDocumentV0& look);

}  // namespace pelora::v0
