/*
 * Converts a whole version-0 edit by starting from the current default and overwriting it piece by
 * piece with what the input, leaf and graph converters return. The pieces are independent of each
 * other, except that the image graph feeds both the inputs and the intermediates.
 */
#include "EditsModelV0/UpgradeEdits.h"

#include <vector>

#include "EditsModelV0/UpgradeGraphs.h"
#include "EditsModelV0/UpgradeInputs.h"
#include "EditsModelV0/UpgradeLeaves.h"

namespace pelora::v0 {

Edits upgradeEdits(const EditsDocument& document) {
  Edits out = Edits::defaultValue();
  out.inputType = document.selectedInput;
  out.formationType = document.selectedFormation;
  out.baseGrade = upgradeBaseGrade(document.intermediate.baseGrade);
  out.formations = upgradeFormations(document.formations);
  // Denoise tools must be in this list: upgradeIntermediates drops their nodes, so the inputs are
  // the one place where their settings can survive. Graph order is kept because the first denoise
  // counts.
  std::vector<IntermediateGraph::Tool> tools;
  tools.reserve(document.intermediate.image.graph.nodes.size());
  for (const auto& node : document.intermediate.image.graph.nodes) tools.push_back(node.tool);
  out.inputs = upgradeEditInputs(document.inputs, tools);
  out.intermediates = upgradeIntermediates(document.intermediate);
  out.lensCorrections = upgradeLensCorrections(document.inputs.lensCorrections);
  out.isEnabled = document.branch;
  return out;
}

Control<BaseGrade> upgradeBaseGrade(const IntermediateDocument::BaseGrade& baseGrade) {
  Control<BaseGrade> out = Control<BaseGrade>::defaultValue();
  const auto& v = baseGrade.values;
  upgradeLeaf(out.value.contrast, v.contrast);
  upgradeLeaf(out.value.highlight, v.highlight);
  upgradeLeaf(out.value.saturation, v.saturation);
  upgradeLeaf(out.value.shadow, v.shadow);
  out.isEnabled = baseGrade.branch;
  return out;
}

}  // namespace pelora::v0
