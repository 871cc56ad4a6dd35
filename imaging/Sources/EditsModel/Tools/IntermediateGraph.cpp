/*
 * Builds the nodes of a look graph and keeps their ids distinct. A kind selects both the initial
 * name and the default tool, and that default is also what a node is compared with and reset to.
 * New nodes take their id from the dependencies in effect, while duplicates take one from the
 * caller. Grain is the one tool treated specially, because its pattern depends on a seed.
 */
#include "EditsModel/Tools/IntermediateGraph.h"

#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

std::string_view IntermediateNode::initialName(Kind kind) {
  switch (kind) {
    case Kind::border: return "Border";
    case Kind::colorControls: return "Color Controls";
    case Kind::contrast: return "Grading";
    case Kind::diffusion: return "Diffusion";
    case Kind::filmResponse: return "Film Response";
    case Kind::grain: return "Grain";
    case Kind::halation: return "Halation";
    case Kind::sharpen: return "Sharpen";
    case Kind::vignette: return "Vignette";
    case Kind::whiteBalance: return "White Balance";
  }
  return {};
}

namespace {
template <std::size_t... I>
IntermediateNode::Tool defaultToolAt(std::size_t index, std::index_sequence<I...>) {
  // Starts as the first alternative; the fold then assigns the default of the one alternative
  // whose position equals `index`. An index past the last alternative would leave the first in
  // place.
  IntermediateNode::Tool tool;
  ((index == I ? (void)(tool = std::variant_alternative_t<I, IntermediateNode::Tool>::defaultValue()) : (void)0), ...);
  return tool;
}
}  // namespace

// The kind's numeric value is used as a variant index, so the cases of `Kind` must stay in the
// same order as the alternatives of `Tool`.
IntermediateNode::Tool IntermediateNode::defaultTool(Kind kind) {
  return defaultToolAt(static_cast<std::size_t>(kind), std::make_index_sequence<std::variant_size_v<Tool>>());
}

IntermediateNode::IntermediateNode(UUID id, std::string name, Tool tool, bool isEnabled)
    : id(id), name(std::move(name)), tool(std::move(tool)), isEnabled(isEnabled) {}
IntermediateNode::IntermediateNode(const IntermediateNode&) = default;
IntermediateNode::IntermediateNode(IntermediateNode&&) noexcept = default;
IntermediateNode& IntermediateNode::operator=(const IntermediateNode&) = default;
IntermediateNode& IntermediateNode::operator=(IntermediateNode&&) noexcept = default;
IntermediateNode::~IntermediateNode() = default;
bool operator==(const IntermediateNode&, const IntermediateNode&) = default;

IntermediateNode::Tool IntermediateNode::controlDefault() const { return defaultTool(kind()); }
// Only the tool counts: renaming a node or switching it off does not make it modified, and `reset`
// leaves id, name and switch alone.
bool IntermediateNode::isModified() const { return !(tool == controlDefault()); }
void IntermediateNode::reset() { tool = controlDefault(); }

// Names the node after its tool's kind, so a contrast tool gives "Grading".
IntermediateNode::IntermediateNode(UUID id, Tool tool, bool isEnabled)
    : id(id), name(initialName(kindOf(tool))), tool(std::move(tool)), isEnabled(isEnabled) {}

IntermediateNode IntermediateNode::newNode(Kind kind) {
  Tool tool = defaultTool(kind);
  // Without this, each new grain node would start from the default seed of 0.0.
  if (auto* grain = std::get_if<Grain>(&tool)) grain->newSeed();
  return IntermediateNode(dependency<UUIDGenerator>()(), std::move(tool), true);
}

IntermediateNode IntermediateNode::duplicate(UUID newId, bool reseed, std::optional<std::string> newName) const {
  IntermediateNode copy(newId, newName ? std::move(*newName) : name, tool, isEnabled);
  // Without reseeding, a grain copy keeps the seed of its source.
  if (reseed) {
    if (auto* grain = std::get_if<Grain>(&copy.tool)) grain->newSeed();
  }
  return copy;
}

IntermediateGraph::IntermediateGraph(Nodes nodes, bool isEnabled) : nodes(std::move(nodes)), isEnabled(isEnabled) {}
IntermediateGraph::IntermediateGraph(const IntermediateGraph&) = default;
IntermediateGraph::IntermediateGraph(IntermediateGraph&&) noexcept = default;
IntermediateGraph& IntermediateGraph::operator=(const IntermediateGraph&) = default;
IntermediateGraph& IntermediateGraph::operator=(IntermediateGraph&&) noexcept = default;
IntermediateGraph::~IntermediateGraph() = default;
bool operator==(const IntermediateGraph&, const IntermediateGraph&) = default;

const IntermediateGraph& IntermediateGraph::defaultValue() {
  static const IntermediateGraph value{};
  return value;
}

IntermediateGraph::IntermediateGraph(std::vector<IntermediateNode> list) {
  for (auto& node : list) {
    // `append` refuses a repeated id, so the first node with an id wins: ids A, B, A leave A and
    // B.
    if (!nodes.append(std::move(node)))
      reportIssue("A look graph was built from nodes with a repeated id; the later node is dropped.");
  }
}

}  // namespace pelora
