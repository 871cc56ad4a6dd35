#include "DetailEditorFeature/EditList/GraphNodes.h"

#include "DetailEditorFeature/EditList/EditValueDumps.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {
IntermediateGraph& graphOf(IntermediateComponent& component, AnyGraphNode::GraphType type) {
  return type == AnyGraphNode::GraphType::preLook ? component.preLookGraph : component.postLookGraph;
}
}  // namespace

std::optional<AnyGraphNode> AnyGraphNode::find(const UUID& id, const IntermediateComponent& component) {
  for (auto type : {GraphType::preLook, GraphType::postLook}) {
    const auto& nodes = (type == GraphType::preLook ? component.preLookGraph : component.postLookGraph).nodes;
    for (std::size_t i = 0; i < nodes.size(); ++i)
      if (nodes[i].id == id) return AnyGraphNode{nodes[i], static_cast<std::int64_t>(i), type};
  }
  return std::nullopt;
}

std::optional<AnyGraphNode> graphNode(const IntermediateComponent& component, const UUID& id) {
  return AnyGraphNode::find(id, component);
}

void setGraphNode(IntermediateComponent& component, const UUID& id, const std::optional<AnyGraphNode>& value) {
  if (!value) return;
  if (value->node.id != id) {
    reportIssue("setGraphNode: the node written under an id carries another id; nothing is written");
    return;
  }
  const auto current = AnyGraphNode::find(id, component);
  if (!current) {
    // Appending it to the graph it was read from could leave one id in both
    // graphs, or bring back a node just removed.
    reportIssue("setGraphNode: no graph holds the node any more; nothing is written");
    return;
  }
  graphOf(component, current->graphType).nodes[static_cast<std::size_t>(current->index)] = value->node;
}

Shared<std::optional<AnyGraphNode>> graphNodeView(const Shared<IntermediateComponent>& component, UUID id) {
  return component.computed([id](const IntermediateComponent& c) { return graphNode(c, id); },
                            [id](IntermediateComponent& c, const std::optional<AnyGraphNode>& value) {
                              setGraphNode(c, id, value);
                            });
}

void removeNode(IntermediateComponent& component, const UUID& id) {
  const auto found = AnyGraphNode::find(id, component);
  if (!found) return;
  graphOf(component, found->graphType).nodes.remove(id);
}

void regroup(IntermediateComponent& component, const std::vector<UUID>& nodeIds,
             std::optional<std::size_t> lookIndex) {
  IntermediateGraph::Nodes pre, post;
  for (std::size_t i = 0; i < nodeIds.size(); ++i) {
    const auto found = AnyGraphNode::find(nodeIds[i], component);
    if (!found) continue;
    (lookIndex && i < *lookIndex ? pre : post).append(found->node);
  }
  // Nodes no row names yet (added by another window, or by the add-layer
  // menu before the rows caught up) stay in their graph, after the placed
  // ones: a reorder must not lose them.
  for (const auto& node : component.preLookGraph.nodes)
    if (!post.contains(node.id)) pre.append(node);
  for (const auto& node : component.postLookGraph.nodes)
    if (!pre.contains(node.id)) post.append(node);
  component.preLookGraph.nodes = std::move(pre);
  component.postLookGraph.nodes = std::move(post);
}

}  // namespace pelora
