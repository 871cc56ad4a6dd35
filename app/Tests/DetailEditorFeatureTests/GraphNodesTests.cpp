#include <gtest/gtest.h>

#include <vector>

#include "DetailEditorFeature/EditList/EditValueDumps.h"
#include "DetailEditorFeature/EditList/GraphNodes.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using Graph = AnyGraphNode::GraphType;

IntermediateNode node(int n, const char* name) { return IntermediateNode(UUID::fromInteger(n), name, Grain{}, true); }
UUID id(int n) { return UUID::fromInteger(n); }

std::vector<UUID> ids(const IntermediateGraph& graph) {
  std::vector<UUID> out;
  for (const auto& n : graph.nodes) out.push_back(n.id);
  return out;
}

IntermediateComponent component(std::vector<IntermediateNode> pre, std::vector<IntermediateNode> post) {
  IntermediateComponent c;
  c.preLookGraph = IntermediateGraph(std::move(pre));
  c.postLookGraph = IntermediateGraph(std::move(post));
  return c;
}

TEST(GraphNodes, LookupFindsPreLookFirstAndNoneForAnUnknownId) {
  const auto c = component({node(1, "A"), node(2, "B")}, {node(3, "C")});
  EXPECT_EQ(AnyGraphNode::find(id(2), c), (AnyGraphNode{node(2, "B"), 1, Graph::preLook}));
  EXPECT_EQ(graphNode(c, id(3)), (AnyGraphNode{node(3, "C"), 0, Graph::postLook}));
  EXPECT_EQ(graphNode(c, id(9)), std::nullopt);
  auto unchanged = c;
  removeNode(unchanged, id(9));
  EXPECT_EQ(unchanged, c);
  // The only post-look node of an empty pre-look graph stands at 0.
  EXPECT_EQ(graphNode(component({}, {node(4, "D")}), id(4)), (AnyGraphNode{node(4, "D"), 0, Graph::postLook}));
}

TEST(GraphNodes, RemovingKeepsTheOthersInOrder) {
  auto c = component({node(1, "A"), node(2, "B"), node(3, "C")}, {node(4, "D")});
  removeNode(c, id(2));
  EXPECT_EQ(ids(c.preLookGraph), (std::vector<UUID>{id(1), id(3)}));
  EXPECT_EQ(ids(c.postLookGraph), std::vector<UUID>{id(4)});
}

TEST(GraphNodes, AWriteReplacesTheNodeWhereItIsNow) {
  auto c = component({node(1, "A"), node(2, "B")}, {node(3, "C")});
  auto read = *graphNode(c, id(2));
  read.node.name = "Renamed";
  setGraphNode(c, id(2), read);
  EXPECT_EQ(ids(c.preLookGraph), (std::vector<UUID>{id(1), id(2)}));
  EXPECT_EQ(c.preLookGraph.nodes[1].name, "Renamed");

  // None writes nothing.
  const auto before = c;
  setGraphNode(c, id(2), std::nullopt);
  EXPECT_EQ(c, before);

  // Read while it stood before the look; the node moved after the look
  // since: the write lands there, in its place, and the id stays in one
  // graph only.
  auto stale = *graphNode(c, id(1));
  regroup(c, {id(2), id(3), id(1)}, 1);
  ASSERT_EQ(ids(c.postLookGraph), (std::vector<UUID>{id(3), id(1)}));
  stale.node.isEnabled = false;
  setGraphNode(c, id(1), stale);
  EXPECT_EQ(ids(c.preLookGraph), std::vector<UUID>{id(2)});
  EXPECT_EQ(ids(c.postLookGraph), (std::vector<UUID>{id(3), id(1)}));
  EXPECT_FALSE(c.postLookGraph.nodes[1].isEnabled);

  // A node no graph holds any more is not brought back.
  auto gone = *graphNode(c, id(3));
  removeNode(c, id(3));
  const auto removed = c;
  {
    ExpectedIssues issues("no graph holds the node");
    setGraphNode(c, id(3), gone);
    EXPECT_EQ(issues.matched(), 1);
  }
  EXPECT_EQ(c, removed);
}

TEST(GraphNodes, TheSharedViewReadsAndWritesByIdWhereverTheNodeStands) {
  Shared<IntermediateComponent> edits(component({node(1, "A")}, {node(2, "B")}));
  auto view = graphNodeView(edits, id(2));
  EXPECT_EQ(view.get(), (AnyGraphNode{node(2, "B"), 0, Graph::postLook}));
  // The node moves before the look; an edit through the view follows it.
  edits.withLock([](IntermediateComponent& c) { regroup(c, {id(2), id(1)}, 2); });
  EXPECT_EQ(view.get()->graphType, Graph::preLook);
  view.withLock([](std::optional<AnyGraphNode>& value) { value->node.name = "Edited"; });
  EXPECT_EQ(edits.get().preLookGraph.nodes[0].name, "Edited");
  EXPECT_EQ(ids(edits.get().preLookGraph), (std::vector<UUID>{id(2), id(1)}));
  EXPECT_TRUE(edits.get().postLookGraph.nodes.empty());
}

TEST(GraphNodes, RegroupFollowsTheRowsAroundTheLook) {
  auto c = component({node(1, "A")}, {node(2, "B"), node(3, "C")});
  c.postLookGraph.isEnabled = false;
  // Node C dragged above the look row (rows: A, C, look, B).
  regroup(c, {id(1), id(3), id(2)}, 2);
  EXPECT_EQ(ids(c.preLookGraph), (std::vector<UUID>{id(1), id(3)}));
  EXPECT_EQ(ids(c.postLookGraph), std::vector<UUID>{id(2)});
  EXPECT_FALSE(c.postLookGraph.isEnabled) << "switches stay";

  // Without a look row everything goes after the look; unknown ids drop.
  regroup(c, {id(3), id(9), id(1), id(2)}, std::nullopt);
  EXPECT_TRUE(c.preLookGraph.nodes.empty());
  EXPECT_EQ(ids(c.postLookGraph), (std::vector<UUID>{id(3), id(1), id(2)}));
}

TEST(GraphNodes, RegroupKeepsTheNodesNoRowNames) {
  // D was added before the rows caught up: rows A, look, B, C only.
  auto c = component({node(1, "A"), node(4, "D")}, {node(2, "B"), node(3, "C")});
  regroup(c, {id(2), id(1), id(3)}, 1);  // B dragged to the top
  EXPECT_EQ(ids(c.preLookGraph), (std::vector<UUID>{id(2), id(4)}));
  EXPECT_EQ(ids(c.postLookGraph), (std::vector<UUID>{id(1), id(3)}));
}

}  // namespace
}  // namespace pelora
