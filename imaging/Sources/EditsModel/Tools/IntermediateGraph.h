// Look graphs: ordered lists of tool nodes, each carrying one editing tool
// with its settings, a display name, a stable id and its own switch; the
// graph has a switch too. Renderers walk the effective nodes in order and read
// each tool's settings as an effective value, in effect only when the node,
// the graph and everything above are on.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/IdentifiedArray.h"
#include "Coding/SharedDefault.h"
#include "Coding/UUID.h"
#include "EditsModel/CodedOnce.h"
#include "EditsModel/EffectiveValue.h"
#include "EditsModel/Tools/Border.h"
#include "EditsModel/Tools/ColorControls.h"
#include "EditsModel/Tools/Contrast.h"
#include "EditsModel/Tools/Diffusion.h"
#include "EditsModel/Tools/FilmResponse.h"
#include "EditsModel/Tools/Grain.h"
#include "EditsModel/Tools/Halation.h"
#include "EditsModel/Tools/Sharpen.h"
#include "EditsModel/Tools/Vignette.h"
#include "EditsModel/Tools/WhiteBalance.h"

namespace pelora {

struct IntermediateNode {
  // One tool with its settings. JSON: {"<kind>": {"_0": <settings>}}; hashing
  // feeds the case index, then the settings. Extract with std::get_if.
  using Tool = std::variant<Border, ColorControls, Contrast, Diffusion, FilmResponse, Grain, Halation, Sharpen,
                            Vignette, WhiteBalance>;
  enum class Kind { border, colorControls, contrast, diffusion, filmResponse, grain, halation, sharpen, vignette, whiteBalance };
  static constexpr std::array<Kind, 10> allKinds{Kind::border,       Kind::colorControls, Kind::contrast,
                                                 Kind::diffusion,    Kind::filmResponse,  Kind::grain,
                                                 Kind::halation,     Kind::sharpen,       Kind::vignette,
                                                 Kind::whiteBalance};

  using Value = Tool;
  static constexpr auto controlledValueMember() { return &IntermediateNode::tool; }

  UUID id;
  std::string name;
  Tool tool;
  bool isEnabled = true;

  IntermediateNode() = default;
  // Named after the tool's kind ("Grading" for contrast).
  IntermediateNode(UUID id, Tool tool, bool isEnabled = true);
  IntermediateNode(UUID id, std::string name, Tool tool, bool isEnabled);
  // Copying, moving and destroying a node runs the tool variant's machinery
  // for every tool kind: defined once, in the module's source.
  IntermediateNode(const IntermediateNode&);
  IntermediateNode(IntermediateNode&&) noexcept;
  IntermediateNode& operator=(const IntermediateNode&);
  IntermediateNode& operator=(IntermediateNode&&) noexcept;
  ~IntermediateNode();

  static Kind kindOf(const Tool& tool) { return static_cast<Kind>(tool.index()); }
  Kind kind() const { return kindOf(tool); }
  // The name a new node of this kind gets.
  static std::string_view initialName(Kind kind);
  // The kind's default settings (for grain, the default seed 0.0).
  static Tool defaultTool(Kind kind);

  // The tool of the same kind with its default settings; the node's current
  // settings are not consulted.
  Tool controlDefault() const;
  // Whether the tool differs from its kind's defaults; the node's own switch
  // plays no part.
  bool isModified() const;
  // The tool back to its kind's defaults; id, name and switch stay (unlike a
  // control, a node is not switched on by reset).
  void reset();

  // A new enabled node of `kind`, as the editor adds one: a fresh id and the
  // kind's default settings, a grain with a newly drawn seed (ids and seeds
  // from the dependencies in effect).
  static IntermediateNode newNode(Kind kind);

  // A copy under `newId`, named `newName` or as this node. With `reseed`, a
  // grain tool gets a new seed (Grain::newSeed); nothing else changes and
  // nothing is drawn otherwise.
  IntermediateNode duplicate(UUID newId, bool reseed, std::optional<std::string> newName = std::nullopt) const;

  PELORA_FIELDS(IntermediateNode, id, name, tool, isEnabled)
  // Member-wise, compiled once in the module's source: comparing the tool
  // variant visits every tool kind's equality.
  friend bool operator==(const IntermediateNode&, const IntermediateNode&);
};

struct IntermediateGraph {
  using Nodes = IdentifiedArray<IntermediateNode>;

  // Application order; ids are unique (a repeated id does not decode:
  // "Duplicate element at offset N").
  Nodes nodes;
  bool isEnabled = true;

  IntermediateGraph() = default;
  // The nodes in the given order, enabled. Ids must be unique; a repeated one
  // is a caller error, reported, and its later node is dropped.
  explicit IntermediateGraph(std::vector<IntermediateNode> nodes);
  IntermediateGraph(Nodes nodes, bool isEnabled);
  // Defined once, in the module's source, like the nodes' own.
  IntermediateGraph(const IntermediateGraph&);
  IntermediateGraph(IntermediateGraph&&) noexcept;
  IntermediateGraph& operator=(const IntermediateGraph&);
  IntermediateGraph& operator=(IntermediateGraph&&) noexcept;
  ~IntermediateGraph();

  PELORA_FIELDS(IntermediateGraph, nodes, isEnabled)
  // Member-wise, compiled once in the module's source, like the nodes' own.
  friend bool operator==(const IntermediateGraph&, const IntermediateGraph&);
  // The empty graph, enabled; built once.
  static const IntermediateGraph& defaultValue();
};

// The settings of one tool kind of an effective node: in effect when the node
// is; their own controls then apply their own switches.
template <class Self>
struct EffectiveValueViews<Self, IntermediateNode> {
  template <class Settings>
  std::optional<EffectiveValue<Settings>> settings() const {
    const Self& self = static_cast<const Self&>(*this);
    const Settings* settings = std::get_if<Settings>(&self.base.tool);
    if (!settings) return std::nullopt;
    return EffectiveValue<Settings>(*settings, true, self.isEnabled());
  }
};

// The effective nodes of an effective node list: a random-access collection
// whose element at a position is the node there, branched (its own switch,
// under the list's state).
template <class Self>
struct EffectiveValueViews<Self, IntermediateGraph::Nodes> {
  std::size_t size() const { return list().base.size(); }
  bool empty() const { return list().base.empty(); }
  EffectiveValue<IntermediateNode> operator[](std::size_t position) const {
    const IntermediateNode& node = list().base[position];
    return EffectiveValue<IntermediateNode>(node, node.isEnabled, list().isEnabled());
  }
  std::optional<EffectiveValue<IntermediateNode>> node(const UUID& id) const {
    auto position = list().base.indexOf(id);
    if (!position) return std::nullopt;
    return (*this)[*position];
  }

 private:
  const Self& list() const { return static_cast<const Self&>(*this); }
};

// The effective node list of an effective graph: the graph's own switch as
// `isBaseEnabled`, the effective graph's state as `isParentEnabled`.
template <class Self>
struct EffectiveValueViews<Self, IntermediateGraph> {
  EffectiveValue<IntermediateGraph::Nodes> nodes() const {
    const Self& self = static_cast<const Self&>(*this);
    return EffectiveValue<IntermediateGraph::Nodes>(self.base.nodes, self.base.isEnabled, self.isEnabled());
  }
};

PELORA_CODED_ONCE(IntermediateNode)
PELORA_CODED_ONCE(IntermediateGraph)

}  // namespace pelora
