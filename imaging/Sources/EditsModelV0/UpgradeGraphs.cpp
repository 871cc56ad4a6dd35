/*
 * Converts version-0 tool graphs, and the looks and intermediates that hold them, into their
 * current forms. Each tool converter starts from the current tool's default and overwrites the
 * leaves that version 0 stored, so a control without a stored counterpart keeps its default.
 * upgradeTool picks the converter, upgradeNode adds the id and name, and upgradeGraph collects the
 * nodes in stored order while keeping their ids unique. The functions at the end place finished
 * graphs in the look slot or the post-look slot.
 */
#include "EditsModelV0/UpgradeGraphs.h"

#include <set>
#include <type_traits>
#include <variant>

#include "Coding/Macros.h"
#include "Dependencies/BuiltinDependencies.h"
#include "EditsModelV0/UpgradeInputs.h"
#include "EditsModelV0/UpgradeLeaves.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora::v0 {

namespace {

using G = IntermediateGraph;

// The leaves that keep their names: each listed leaf of the version-0
// values `v` into the current tool `out`'s control of the same name.
#define PELORA_V0_LEAF(unused, leaf) upgradeLeaf(out.leaf, v.leaf)
// Works only where locals named `out` and `v` are in scope. A leaf whose name or nesting changed
// needs its own upgradeLeaf call, as in upgradeGrain.
#define PELORA_V0_LEAVES(...) (PELORA_PP_FOR_EACH(PELORA_V0_LEAF, _, __VA_ARGS__))

pelora::Border upgradeBorder(const G::Border& border) {
  pelora::Border out = pelora::Border::defaultValue();
  const auto& v = border.values;
  PELORA_V0_LEAVES(aspectRatio, blur, exposure, radius, temperature, tint, thickness);
  return out;
}

pelora::Diffusion upgradeDiffusion(const G::Diffusion& diffusion) {
  pelora::Diffusion out = pelora::Diffusion::defaultValue();
  const auto& v = diffusion.values;
  PELORA_V0_LEAVES(amount, radius, red, green, blue);
  return out;
}

pelora::FilmResponse upgradeFilmResponse(const G::FilmResponse& film) {
  pelora::FilmResponse out = pelora::FilmResponse::defaultValue();
  const auto& v = film.values;
  PELORA_V0_LEAVES(baseCurve, baseCurveMix, contrast, displayBlackTarget, displayWhiteTarget, highMix, saturation,
                   shadowMix, temperature, temperatureSkew, tint, tintSkew);
  return out;
}

// The version-0 grading tool becomes the current Contrast tool; the type changes, but the nine
// leaves keep their names.
pelora::Contrast upgradeGrading(const G::Grading& grading) {
  pelora::Contrast out = pelora::Contrast::defaultValue();
  const auto& v = grading.values;
  PELORA_V0_LEAVES(contrastAmount, contrastPivot, shadow, highlight, gain, lift, offset, power, saturation);
  return out;
}

pelora::Grain upgradeGrain(const G::Grain& grain) {
  pelora::Grain out = pelora::Grain::defaultValue();
  const auto& v = grain.values;
  // The seed sits on the tool itself and not among its values, so no leaf call covers it and it is
  // copied by hand.
  out.seed = grain.seed;
  upgradeLeaf(out.autoSoften, v.autoSoften);
  // The version-0 colour grain is a switch, the current one an amount: on
  // gives the current default amount (0.0), off gives 0.0; the flag is kept.
  out.colorGrain.value.amount = v.colorGrain.isOn ? pelora::Grain::ColorGrain::defaultValue().amount : 0.0;
  out.colorGrain.isEnabled = v.colorGrain.branch;
  upgradeLeaf(out.gains.base, v.gain.base);  // its `version` stays the default's
  upgradeLeaf(out.gains.red, v.gain.red);
  upgradeLeaf(out.gains.green, v.gain.green);
  upgradeLeaf(out.gains.blue, v.gain.blue);
  // Renamed leaf: the version-0 `blur` is the current `preGrainBlur`.
  upgradeLeaf(out.preGrainBlur, v.blur);
  PELORA_V0_LEAVES(size, tonalBias);
  return out;
}

pelora::ColorControls upgradeHueVs(const G::HueVs& hueVs) {
  pelora::ColorControls out = pelora::ColorControls::defaultValue();
  const auto& v = hueVs.values;
  upgradeLeaf(out.baseSat, v.baseSat);
  // Each colour range holds the same three leaves, so one helper serves all seven; `baseSat`
  // stands outside the ranges and is converted on its own.
  auto dim = [](pelora::ColorControls::Dim& to, const G::HueVs::Dim& from) {
    upgradeLeaf(to.hue, from.hue);
    upgradeLeaf(to.sat, from.sat);
    upgradeLeaf(to.lum, from.lum);
  };
  dim(out.red, v.red);
  dim(out.skin, v.skin);
  dim(out.yellow, v.yellow);
  dim(out.green, v.green);
  dim(out.cyan, v.cyan);
  dim(out.blue, v.blue);
  dim(out.magenta, v.magenta);
  return out;
}

pelora::Halation upgradeHalation(const G::Halation& halation) {
  pelora::Halation out = pelora::Halation::defaultValue();  // `clipNegative` stays the default's
  const auto& v = halation.values;
  PELORA_V0_LEAVES(amount, size, red, green, blue);
  return out;
}

pelora::Sharpen upgradeSharpen(const G::Sharpen& sharpen) {
  pelora::Sharpen out = pelora::Sharpen::defaultValue();
  const auto& v = sharpen.values;
  PELORA_V0_LEAVES(amount, size, power, offset);
  return out;
}

pelora::Vignette upgradeVignette(const G::Vignette& vignette) {
  pelora::Vignette out = pelora::Vignette::defaultValue();
  const auto& v = vignette.values;
  upgradeLeaf(out.exposure, v.exposure);
  // The case is kept with its leaf; the mode record's own flag is dropped,
  // and the tool's flag switches the mode.
  if (const auto* lens = std::get_if<G::Vignette::LensMode>(&v.mode)) {
    pelora::Vignette::LensMode mode = pelora::Vignette::LensMode::defaultValue();
    upgradeLeaf(mode.aspectRatio, lens->aspectRatio);
    out.mode.value = pelora::Vignette::Mode::lens(mode);
  } else {
    // std::get throws std::bad_variant_access if the mode is not a PrintMode, so a further mode
    // case would need its own branch before this one.
    const auto& print = std::get<G::Vignette::PrintMode>(v.mode);
    pelora::Vignette::PrintMode mode = pelora::Vignette::PrintMode::defaultValue();
    upgradeLeaf(mode.cornerRadius, print.cornerRadius);
    out.mode.value = pelora::Vignette::Mode::print(mode);
  }
  out.mode.isEnabled = vignette.branch;
  PELORA_V0_LEAVES(size, softness, temperature, tint);
  return out;
}

#undef PELORA_V0_LEAVES
#undef PELORA_V0_LEAF

}  // namespace

// Gives no tool for a denoise, which has no place in the current graph; the caller must then drop
// the node. The final else takes the one alternative not tested for, the vignette, so a tool type
// added to the variant needs its own test above it.
std::optional<pelora::IntermediateNode::Tool> upgradeTool(const IntermediateGraph::Tool& tool) {
  return std::visit(
      [](const auto& t) -> std::optional<pelora::IntermediateNode::Tool> {
        using T = std::decay_t<decltype(t)>;
        if constexpr (std::is_same_v<T, G::Border>) return upgradeBorder(t);
        else if constexpr (std::is_same_v<T, G::Denoise>) return std::nullopt;
        else if constexpr (std::is_same_v<T, G::Diffusion>) return upgradeDiffusion(t);
        else if constexpr (std::is_same_v<T, G::FilmResponse>) return upgradeFilmResponse(t);
        else if constexpr (std::is_same_v<T, G::Grading>) return upgradeGrading(t);
        else if constexpr (std::is_same_v<T, G::Grain>) return upgradeGrain(t);
        else if constexpr (std::is_same_v<T, G::HueVs>) return upgradeHueVs(t);
        else if constexpr (std::is_same_v<T, G::Halation>) return upgradeHalation(t);
        else if constexpr (std::is_same_v<T, G::Sharpen>) return upgradeSharpen(t);
        else return upgradeVignette(t);
      },
      tool);
}

// Keeps the stored id even when another node has the same one; upgradeGraph settles such clashes,
// since it alone sees the whole graph.
std::optional<pelora::IntermediateNode> upgradeNode(const IntermediateGraph::Node& node) {
  auto tool = upgradeTool(node.tool);
  if (!tool) return std::nullopt;
  return pelora::IntermediateNode(node.id, node.name.string, std::move(*tool), true);
}

pelora::IntermediateGraph upgradeGraph(const IntermediateGraph& graph, bool isEnabled) {
  // A fresh id avoids every stored one, so that the nodes whose ids are
  // unique keep them.
  std::set<UUID> storedIds;
  // All ids are gathered before any node is converted, so that a fresh id can't take one that
  // comes later. With stored ids A, A, B, the second A must not become B, or the real B would lose
  // its id.
  for (const auto& stored : graph.nodes) storedIds.insert(stored.id);
  pelora::IntermediateGraph out;
  for (const auto& stored : graph.nodes) {
    auto node = upgradeNode(stored);
    // A skipped denoise never enters `out`, so a later node that repeats its id still keeps that
    // id.
    if (!node) continue;
    // The bound only guards against a generator that keeps answering taken
    // ids.
    for (int attempts = 0; out.nodes.contains(node->id) && attempts < 64; ++attempts) {
      UUID fresh = dependency<UUIDGenerator>()();
      // The first node with an id keeps it, and only repeats get here. A fresh id that equals a
      // stored one is ignored, leaving the node's id as it was, so the loop tries again. One that
      // an earlier repeat already received is assigned, but the loop condition finds it in `out`
      // and asks for another.
      if (!storedIds.contains(fresh)) node->id = fresh;
    }
    // Reached with a taken id only after 64 tries without success. The loss is then limited to
    // this node: the issue is reported and the remaining nodes are still converted.
    if (!out.nodes.append(std::move(*node)))
      reportIssue("The UUID generator gave no free id for a repeated version-0 node id; the node is dropped.");
  }
  out.isEnabled = isEnabled;
  return out;
}

pelora::IntermediateGraph upgradeGraph(const IntermediateDocument::ImageGraph& graph) {
  return upgradeGraph(graph.graph, graph.branch);
}

pelora::IntermediateGraph upgradeGraph(const IntermediateDocument::LookGraph& graph) {
  return upgradeGraph(graph.graph, graph.branch);
}

EditIntermediates upgradeIntermediates(const IntermediateDocument& document) {
  EditIntermediates out = EditIntermediates::defaultValue();
  // The look's graph runs in the look slot and the image's own graph in the post-look slot;
  // swapping them would compile, as both overloads return the same type.
  out.lookGraph = upgradeGraph(document.look);
  out.postLookGraph = upgradeGraph(document.image);
  // Each graph already carries its own stored switch, so the outer one is turned on and leaves the
  // decision to them.
  out.isEnabled = true;
  return out;
}

// For a caller that has a look graph alone: the post-look graph stays the default's, and
// `isEnabled` switches the look graph, not the intermediates around it.
EditIntermediates intermediatesWithLookGraph(const IntermediateGraph& graph, bool isEnabled) {
  EditIntermediates out = EditIntermediates::defaultValue();
  out.lookGraph = upgradeGraph(graph, isEnabled);
  out.isEnabled = true;
  return out;
}

// The mirror of intermediatesWithLookGraph: here the look graph stays the default's.
EditIntermediates intermediatesWithPostLookGraph(const IntermediateGraph& graph, bool isEnabled) {
  EditIntermediates out = EditIntermediates::defaultValue();
  out.postLookGraph = upgradeGraph(graph, isEnabled);
  out.isEnabled = true;
  return out;
}

ResolvedLook upgradeLook(const LookDocumentV0& look) {
  ResolvedLook out = ResolvedLook::defaultValue();
  // An absent selection is carried over as absent and is not replaced by a default formation.
  out.formationType = look.selectedFormation;
  out.formations = upgradeFormations(look.formations);
  out.graph = upgradeGraph(look.look);
  return out;
}

}  // namespace pelora::v0
