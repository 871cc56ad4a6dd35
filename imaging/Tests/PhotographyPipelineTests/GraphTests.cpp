/*
 * Tests the graph container with small integer nodes, so that results can be worked out by hand. A
 * graph keeps a table of nodes and a separate table of connections; several tests edit the tables
 * directly to reach states that the editing methods would not produce. Evaluation tolerates some
 * of these states, while validation reports them, and the tests pin down both answers. Evaluation
 * records nodes, inputs and outputs by id, and the checks read them from there.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "PhotographyPipeline/Graph.h"

namespace pelora {
namespace {

// A node that adds a constant to each value; it can fail, and counts how
// often it was evaluated.
struct TestNode {
  using ID = std::string;
  using Value = int;
  std::string id;
  int add = 0;
  bool fails = false;
  // Shared by all copies of a node, so a test can keep one copy, put another in a graph and still
  // see how often that one ran.
  std::shared_ptr<int> evaluations = std::make_shared<int>(0);

  GraphOutput<TestNode> evaluate(const std::vector<int>& inputs) const {
    ++*evaluations;
    if (fails) throw std::runtime_error("node failed");
    std::vector<int> outputs;
    for (int v : inputs) outputs.push_back(v + add);
    return {*this, inputs, outputs};
  }
  std::string description() const { return id; }
  // The failure flag and the counter are left out, so having been evaluated does not make a node
  // differ from its copy.
  friend bool operator==(const TestNode& a, const TestNode& b) { return a.id == b.id && a.add == b.add; }
};

using TestGraph = Graph<TestNode>;

TestNode node(std::string id, int add = 0) { return TestNode{std::move(id), add}; }

std::vector<std::string> ids(const std::vector<TestNode>& nodes) {
  std::vector<std::string> result;
  for (const auto& n : nodes) result.push_back(n.id);
  return result;
}

// Hands the error back for comparison. If validation passes, the test is marked as failed and the
// returned error is only there to satisfy the return type.
GraphError validationError(const TestGraph& graph) {
  try {
    graph.validate();
  } catch (const GraphError& error) {
    return error;
  }
  ADD_FAILURE() << "validation passed";
  return GraphError::unknownNode();
}

TEST(Graph, EmptyGraphEvaluatesToItsInputsAndValidates) {
  const TestGraph graph;
  const auto output = graph.evaluate({1, 2});
  EXPECT_EQ(output.values, (std::vector<int>{1, 2}));
  EXPECT_TRUE(output.nodes.empty());
  EXPECT_TRUE(output.nodeInputs.empty());
  EXPECT_NO_THROW(graph.validate());
  EXPECT_EQ(graph.description(), "Graph with 0 nodes");
}

// The input 0 becomes 1, 11 and 111, and 5 becomes 6, 16 and 116, so B must have received 1 and 6.
// Looking up an unknown id gives an empty list rather than an error.
TEST(Graph, ChainEvaluatesInOrderAndRecordsEveryNode) {
  const TestGraph graph({node("A", 1), node("B", 10), node("C", 100)});
  EXPECT_EQ(graph.description(), "Graph with 3 nodes");
  EXPECT_NO_THROW(graph.validate());
  const auto output = graph.evaluate({0, 5});
  EXPECT_EQ(output.values, (std::vector<int>{111, 116}));
  EXPECT_EQ(ids(output.nodes), (std::vector<std::string>{"A", "B", "C"}));
  EXPECT_EQ(*output.nodeInputs.find("B"), (std::vector<int>{1, 6}));
  EXPECT_EQ(output.outputs("C"), output.values);
  EXPECT_TRUE(output.outputs("nobody").empty());
  EXPECT_EQ(graph.transform({0}), (std::vector<int>{111}));
}

TEST(Graph, OneNodeDescriptionKeepsThePlural) {
  EXPECT_EQ(TestGraph({node("A")}).description(), "Graph with 1 nodes");
}

// Evaluation follows the connections table, so a node found only in the nodes table never runs.
// Validation reports the mismatch.
TEST(Graph, NodesWithoutConnectionEntriesAreNeverEvaluated) {
  TestGraph graph;
  graph.nodes.assign("A", node("A", 1));
  const auto output = graph.evaluate({1});
  EXPECT_TRUE(output.values.empty());
  EXPECT_TRUE(output.nodes.empty());
  EXPECT_EQ(validationError(graph), GraphError(GraphError::Case::invalidState, "Node to Connections"));
}

// B has an entry but nothing leads to it, so it is a second start. Both starts get the input 10,
// and as both are also ends, the result holds 10 + 1 and 10 + 2.
TEST(Graph, TwoEntryPointsBothReceiveTheInputsAndFailValidation) {
  TestGraph graph;
  graph.append(node("A", 1));
  graph.nodes.assign("B", node("B", 2));
  graph.connections.assign("B", {});
  const auto output = graph.evaluate({10});
  EXPECT_EQ(output.values, (std::vector<int>{11, 12}));
  const GraphError error = validationError(graph);
  EXPECT_EQ(error.errorCase, GraphError::Case::multipleEntryPoints);
  EXPECT_EQ(error.text, "Multiple entry points (2: [A,B]");
}

// A's list now holds B twice. Evaluation passes A's output on once, giving the single value 0 + 1
// + 10 = 11, but validation counts list entries.
TEST(Graph, SuccessorListedTwiceReceivesOnceAndValidationCountsTwoOutputs) {
  TestGraph graph({node("A", 1), node("B", 10)});
  graph.connections.find("A")->push_back("B");
  EXPECT_EQ(graph.topologicalOrder(), (std::vector<std::string>{"A", "B"}));
  const auto output = graph.evaluate({0});
  EXPECT_EQ(output.values, (std::vector<int>{11}));
  EXPECT_EQ(validationError(graph), GraphError(GraphError::Case::multipleConnections, "A has 2 outputs"));
}

// A and B both lead to C, which also makes two entry points. The error about inputs is the one
// reported, so that check comes first.
TEST(Graph, NodeWithTwoInputsFailsValidationOnInputsFirst) {
  TestGraph graph({node("A"), node("C")});
  graph.nodes.assign("B", node("B"));
  graph.connections.assign("B", {"C"});
  EXPECT_EQ(validationError(graph), GraphError(GraphError::Case::multipleConnections, "C has 2 inputs"));
}

// Covers a node that leads to itself and a loop of two nodes. Neither has a node to start from,
// and evaluation must throw rather than return an empty result.
TEST(Graph, CyclesFailOrderingEvaluationAndValidation) {
  TestGraph selfLoop({node("A")});
  selfLoop.connections.find("A")->push_back("A");
  TestGraph twoNodes({node("A"), node("B")});
  twoNodes.connections.find("B")->push_back("A");
  for (const TestGraph& graph : {selfLoop, twoNodes}) {
    EXPECT_THROW(graph.strictTopologicalOrder(), GraphError);
    EXPECT_EQ(validationError(graph), GraphError::cycleDetected());
    try {
      graph.evaluate({1});
      ADD_FAILURE() << "evaluated a cycle";
    } catch (const GraphError& error) {
      EXPECT_EQ(error.errorCase, GraphError::Case::cycleDetected);
    }
  }
}

TEST(Graph, DanglingTargetIsSkippedAndReportedByValidation) {
  TestGraph graph({node("A", 1)});
  graph.connections.find("A")->push_back("X");
  // The plain order lists every id it meets, including X, which has no node. Evaluation then
  // passes over it.
  EXPECT_EQ(graph.topologicalOrder(), (std::vector<std::string>{"A", "X"}));
  const auto output = graph.evaluate({0});
  EXPECT_EQ(ids(output.nodes), (std::vector<std::string>{"A"}));
  EXPECT_TRUE(output.values.empty());  // A has an output, so it is not terminal
  EXPECT_EQ(validationError(graph), GraphError(GraphError::Case::invalidState, "Connected to Nodes"));
}

// The reverse of a dangling target: here the connections table has a key with no node behind it,
// and the message differs.
TEST(Graph, ConnectionKeyThatIsNoNodeIsInvalid) {
  TestGraph graph({node("A")});
  graph.connections.assign("ghost", {});
  EXPECT_EQ(validationError(graph), GraphError(GraphError::Case::invalidState, "Connection to Nodes"));
}

TEST(Graph, NodeErrorEndsEvaluationBeforeLaterNodes) {
  TestNode failing = node("B");
  failing.fails = true;
  const TestNode last = node("C");
  const TestGraph graph({node("A"), failing, last});
  EXPECT_THROW(graph.evaluate({1}), std::runtime_error);
  // The graph holds a copy of this node that shares its counter, so zero means C was never
  // reached.
  EXPECT_EQ(*last.evaluations, 0);
}

// Inserting N after B hands B's link to C over to N, giving A, B, N, C. Removing N with bridging
// joins B to C again.
TEST(Graph, InsertAfterThenRemoveBridgingRestoresTheChain) {
  const TestGraph original({node("A"), node("B"), node("C")});
  TestGraph graph = original;
  graph.insertAfter(node("N"), "B");
  EXPECT_EQ(graph.outputIDs("B"), (std::vector<std::string>{"N"}));
  EXPECT_EQ(graph.outputIDs("N"), (std::vector<std::string>{"C"}));
  EXPECT_EQ(graph.topologicalOrder(), (std::vector<std::string>{"A", "B", "N", "C"}));
  EXPECT_NO_THROW(graph.validate());

  TestGraph bridged = graph;
  bridged.removeBridging("N");
  EXPECT_EQ(bridged, original);

  // Plain removal drops the links on both sides. A loses its output and N its input, so the graph
  // falls into two pieces with two entry points.
  graph.remove("B");
  EXPECT_TRUE(graph.outputIDs("A").empty());
  EXPECT_TRUE(graph.inputIDs("N").empty());
  EXPECT_EQ(validationError(graph).errorCase, GraphError::Case::multipleEntryPoints);
}

TEST(Graph, InsertBeforeSplicesBetweenTheInputsAndTheAnchor) {
  TestGraph graph({node("A"), node("B")});
  graph.insertBefore(node("N"), "B");
  EXPECT_EQ(graph.topologicalOrder(), (std::vector<std::string>{"A", "N", "B"}));
  graph.prepend(node("P"));
  EXPECT_EQ(graph.topologicalOrder().front(), "P");
  EXPECT_NO_THROW(graph.validate());
}

// Appending after a node adds a link beside the existing one, whereas inserting after it would
// take that link over.
TEST(Graph, AppendAfterANodeWithAnOutputGivesItTwo) {
  TestGraph graph({node("A"), node("B")});
  const TestNode anchor = *graph.nodes.find("A");
  graph.append(node("N"), anchor);
  EXPECT_EQ(graph.outputIDs("A"), (std::vector<std::string>{"B", "N"}));
}

TEST(Graph, EditingAnUnknownNodeFailsWithoutChanges) {
  const TestGraph original({node("A")});
  TestGraph graph = original;
  // True only for the unknown node error. An operation that succeeds gives false, and other
  // exceptions go on to fail the test.
  const auto unknown = [](auto&& operation) {
    try {
      operation();
    } catch (const GraphError& error) {
      return error.errorCase == GraphError::Case::unknownNode;
    }
    return false;
  };
  EXPECT_TRUE(unknown([&] { graph.update(node("X")); }));
  EXPECT_TRUE(unknown([&] { graph.updateNode("X", [](TestNode&) {}); }));
  EXPECT_TRUE(unknown([&] { graph.remove("X"); }));
  EXPECT_TRUE(unknown([&] { graph.removeBridging("X"); }));
  EXPECT_EQ(graph, original);

  graph.updateNode("A", [](TestNode& n) { n.add = 7; });
  EXPECT_EQ(graph.nodes.find("A")->add, 7);
  // No node has this id yet, so it is appended after A, where a plain update would throw.
  graph.upsert(node("B", 3));
  EXPECT_EQ(graph.outputIDs("A"), (std::vector<std::string>{"B"}));
}

// Both graphs give A the same two successors, but in the order B, C in one and C, B in the other,
// and that is enough to make them unequal.
TEST(Graph, EqualityComparesBothTablesAndListOrder) {
  TestGraph a({node("A"), node("B"), node("C")});
  TestGraph b = a;
  EXPECT_EQ(a, b);
  a.connections.find("A")->push_back("C");
  b.connections.find("A")->insert(b.connections.find("A")->begin(), "C");
  EXPECT_NE(a, b);
}

// Merging keeps the first output's values and lists A twice, while the table entry under A is
// replaced by the later one, 4 instead of 2.
TEST(GraphOutput, MergeAppendsNodesAndOverwritesEntries) {
  GraphOutput<TestNode> first(node("A"), {1}, {2});
  GraphOutput<TestNode> second(node("A"), {3}, {4});
  first.merge(second);
  EXPECT_EQ(first.values, (std::vector<int>{2}));
  EXPECT_EQ(first.nodes.size(), 2u);
  EXPECT_EQ(first.outputs("A"), (std::vector<int>{4}));
}

TEST(GraphView, ListsTheNodesDescriptions) {
  // Each entry holds a node, the ids that lead to it and the ids it leads to.
  GraphView<TestNode> view{{{node("A"), {}, {"B"}}, {node("B"), {"A"}, {}}}};
  EXPECT_EQ(view.lines(), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(view.nodes[1].id(), "B");
}

}  // namespace
}  // namespace pelora
