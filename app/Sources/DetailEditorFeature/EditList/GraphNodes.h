// The photo's own filter nodes by id. A node row names its node only by
// UUID, whichever of the two graphs (before and after the look) holds it;
// these resolve such an id into the node, its position and its graph, write
// a node back by id, remove one, and rebuild both graphs from a new order
// of the stack's rows.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Coding/UUID.h"
#include "EditingComponents/EditComponents.h"
#include "EditsModel/Tools/IntermediateGraph.h"
#include "SharedState/Shared.h"

namespace pelora {

struct AnyGraphNode {
  enum class GraphType { preLook, postLook };

  IntermediateNode node;
  // Position in its graph at the time of the lookup; stale once that graph
  // changes.
  std::int64_t index = 0;
  GraphType graphType = GraphType::preLook;

  const UUID& id() const { return node.id; }
  bool operator==(const AnyGraphNode&) const = default;

  // The node with `id`: the pre-look graph first, then the post-look graph
  // (an id in both is reported from the pre-look one); none when neither
  // holds it. Scans both lists in order.
  static std::optional<AnyGraphNode> find(const UUID& id, const IntermediateComponent& component);
};

// The read side of the node access by id: `AnyGraphNode::find`.
std::optional<AnyGraphNode> graphNode(const IntermediateComponent& component, const UUID& id);

// The write side. None writes nothing (it never removes a node). Otherwise
// the node replaces the one with `id` in whichever graph holds it now (the
// pre-look graph first), keeping its place: the value's own graph and index
// are not trusted, since the node may have moved between the graphs since
// it was read. When neither graph holds the id, nothing changes and a
// runtime issue is reported. The node's id must be `id`.
void setGraphNode(IntermediateComponent& component, const UUID& id, const std::optional<AnyGraphNode>& value);

// The node access by id as a writable shared view of `component`: reading
// gives `graphNode`, a write goes through `setGraphNode`, under the
// component's lock as one change. The layer editors derive a node editor's
// value through it, so an edit lands in whichever graph holds the node.
Shared<std::optional<AnyGraphNode>> graphNodeView(const Shared<IntermediateComponent>& component, UUID id);

// Removes the node with `id` from the graph that holds it (as found by
// `find`); the other nodes keep their order, the other graph is untouched;
// an id in neither graph changes nothing.
void removeNode(IntermediateComponent& component, const UUID& id);

// Rebuilds both graphs from the node ids of the stack's rows in their new
// order and the position of the look row among the rows: the nodes of rows
// above the look row (positions before `lookIndex`) form the pre-look graph,
// the others the post-look graph, each in row order. Without a look row
// every node goes after the look. Nodes are taken from the component by id
// (pre-look graph first); an id in neither graph is dropped. Both graphs
// keep their switches. A node that no row names stays in the graph that
// holds it, after the nodes the rows place there.
void regroup(IntermediateComponent& component, const std::vector<UUID>& nodeIds,
             std::optional<std::size_t> lookIndex);

}  // namespace pelora
