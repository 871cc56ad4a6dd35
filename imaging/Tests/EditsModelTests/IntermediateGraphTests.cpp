/*
 * Checks the graph of intermediate nodes and the tools that the nodes hold: their JSON, identity,
 * names, duplication and effective state. Ids and random seeds come from dependencies, which tests
 * override within a scope to make new nodes predictable. A repeated id is treated differently by
 * source: decoding throws, while building a graph from a list reports an issue and carries on. The
 * last test follows the switches from a graph's parent down to the settings of a single tool.
 */
#include <gtest/gtest.h>

#include "Coding/Hashing.h"
#include "Coding/JSON.h"
#include "Dependencies/BuiltinDependencies.h"
#include "EditsModel/Tools/IntermediateGraph.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using Kind = IntermediateNode::Kind;

static_assert(Controllable<IntermediateNode> && Branchable<IntermediateGraph> && Defaultable<IntermediateGraph>);

// Small integers make readable ids that are the same in every run.
UUID id(std::uint64_t n) { return UUID::fromInteger(n); }

// On an unexpected success it records a failure and returns a placeholder, so callers can compare
// fields without checking for a result first.
template <class T>
DecodingError graphDecodeFailure(std::string_view text) {
  try {
    decodeJSON<T>(text);
  } catch (const DecodingError& error) {
    return error;
  }
  ADD_FAILURE() << "decoded " << text;
  return DecodingError(DecodingError::Kind::dataCorrupted, "", "");
}

TEST(IntermediateGraph, DefaultIsEmptyAndEnabled) {
  EXPECT_EQ(encodeJSON(IntermediateGraph::defaultValue()), R"({"nodes":[],"isEnabled":true})");
  EXPECT_EQ(decodeJSON<IntermediateGraph>(R"({"nodes":[],"isEnabled":true})"), IntermediateGraph::defaultValue());
  EXPECT_EQ(IntermediateGraph(std::vector<IntermediateNode>{}), IntermediateGraph::defaultValue());
  EXPECT_THROW(decodeJSON<IntermediateGraph>(R"({"nodes":[]})"), DecodingError);
}

TEST(IntermediateNode, NamedAfterItsKind) {
  std::vector<std::string> names;
  // Going through allKinds means a new kind is covered at once, and the list of names below then
  // fails until its name is added in the same position.
  for (Kind kind : IntermediateNode::allKinds) {
    IntermediateNode node(id(1), IntermediateNode::defaultTool(kind));
    EXPECT_EQ(node.kind(), kind);
    EXPECT_FALSE(node.isModified());
    names.push_back(node.name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Border", "Color Controls", "Grading", "Diffusion", "Film Response",
                                             "Grain", "Halation", "Sharpen", "Vignette", "White Balance"}));
}

TEST(IntermediateNode, ToolJSONHasOneCaseKeyHoldingTheSettingsUnderUnderscoreZero) {
  // The declared type is the variant, not Border, so encoding takes the path that adds the case
  // key.
  IntermediateNode::Tool border = Border::defaultValue();
  EXPECT_EQ(encodeJSON(border), R"({"border":{"_0":)" + encodeJSON(Border::defaultValue()) + "}}");
  for (Kind kind : IntermediateNode::allKinds) {
    auto tool = IntermediateNode::defaultTool(kind);
    EXPECT_EQ(decodeJSON<IntermediateNode::Tool>(encodeJSON(tool)), tool);
  }
  // Two known cases in one object are ambiguous, while an unknown name and an empty object offer
  // none. All three give the same error, because only known case keys are counted.
  Json both = {{"border", {{"_0", toJson(Border::defaultValue())}}}, {"grain", {{"_0", toJson(Grain::defaultValue())}}}};
  for (const Json& bad : {both, Json{{"borders", 1}}, Json::object()}) {
    try {
      fromJson<IntermediateNode::Tool>(bad);
      ADD_FAILURE() << bad.dump();
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
      EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.");
    }
  }
  // Here the extra key "note" is unknown, so border is still the single case and decoding
  // succeeds.
  Json borderPlus = {{"border", {{"_0", toJson(Border::defaultValue())}}}, {"note", "x"}};
  EXPECT_EQ(fromJson<IntermediateNode::Tool>(borderPlus), border);
  // The settings sit directly under the case key, without _0, and are therefore refused.
  EXPECT_THROW(fromJson<IntermediateNode::Tool>(Json{{"border", toJson(Border::defaultValue())}}), DecodingError);
}

TEST(IntermediateNode, JSONRequiresEveryKey) {
  IntermediateNode node(id(7), Sharpen::defaultValue(), false);
  Json json = toJson(node);
  EXPECT_EQ(json["id"], "00000000-0000-0000-0000-000000000007");
  EXPECT_EQ(fromJson<IntermediateNode>(json), node);
  for (const char* key : {"id", "name", "tool", "isEnabled"}) {
    Json missing = json;
    missing.erase(key);
    EXPECT_THROW(fromJson<IntermediateNode>(missing), DecodingError) << key;
  }
}

TEST(IntermediateGraph, RepeatedIdFailsWithItsOffset) {
  Json node = toJson(IntermediateNode(id(1), Sharpen::defaultValue()));
  Json other = toJson(IntermediateNode(id(2), Sharpen::defaultValue()));
  // The ids run 1, 2, 1. The zero-based offset in the error names the repetition, entry 2, not the
  // first occurrence at 0.
  Json graph = {{"nodes", {node, other, node}}, {"isEnabled", true}};
  auto error = graphDecodeFailure<IntermediateGraph>(graph.dump());
  EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
  EXPECT_EQ(error.description(), "Duplicate element at offset 2");
}

TEST(IntermediateGraph, OrderAndSwitchTakePartInEquality) {
  IntermediateNode a(id(1), Border::defaultValue());
  IntermediateNode b(id(2), Diffusion::defaultValue());
  IntermediateGraph ab({a, b});
  IntermediateGraph ba({b, a});
  // Both graphs hold the same nodes, so the comparison and the hash must depend on position as
  // well as content.
  EXPECT_NE(ab, ba);
  EXPECT_NE(hashValue(ab), hashValue(ba));
  IntermediateGraph off = ab;
  off.isEnabled = false;
  EXPECT_NE(ab, off);
  EXPECT_EQ(decodeJSON<IntermediateGraph>(encodeJSON(ab)), ab);
}

TEST(IntermediateGraph, RepeatedIdInAListIsReported) {
  // Must be in place before the graph is built, since the issue is raised during construction.
  ExpectedIssues expected("repeated id");
  IntermediateGraph graph({IntermediateNode(id(1), Border::defaultValue()), IntermediateNode(id(1), Sharpen::defaultValue())});
  EXPECT_EQ(graph.nodes.size(), 1u);
  EXPECT_EQ(expected.matched(), 1);
}

TEST(IntermediateNode, ModifiedAndResetConcernOnlyTheTool) {
  IntermediateNode node(id(3), Contrast::defaultValue());
  node.name = "Punch";
  node.isEnabled = false;
  EXPECT_FALSE(node.isModified()) << "the node's switch plays no part";
  // The switch of a setting inside the tool counts as a modification, unlike the switch of the
  // node around it.
  std::get<Contrast>(node.tool).gain.isEnabled = false;
  EXPECT_TRUE(node.isModified());
  node.reset();
  EXPECT_EQ(node.tool, IntermediateNode::Tool(Contrast::defaultValue()));
  EXPECT_EQ(node.name, "Punch");
  EXPECT_EQ(node.id, id(3));
  EXPECT_FALSE(node.isEnabled) << "reset does not switch a node on";
}

TEST(IntermediateNode, ReseededGrainIsModifiedAndResetsToTheDefaultSeed) {
  // Constant generators replace the random ones inside the second lambda, so the new grain node
  // gets id 4 and seed 0.4.
  IntermediateNode node = withDependencies(
      [](DependencyValues& values) {
        values.set<RandomNumberGenerator>(RandomNumberGenerator::constant(0.4));
        values.set<UUIDGenerator>(UUIDGenerator::constant(id(4)));
      },
      [] { return IntermediateNode::newNode(Kind::grain); });
  EXPECT_EQ(node.id, id(4));
  EXPECT_EQ(std::get<Grain>(node.tool).seed, 0.4);
  // A new grain node counts as modified at once: its seed of 0.4 differs from the default 0.0, to
  // which reset returns it without drawing another.
  EXPECT_TRUE(node.isModified());
  EXPECT_EQ(node.controlDefault(), IntermediateNode::Tool(Grain::defaultValue()));
  node.reset();
  EXPECT_EQ(std::get<Grain>(node.tool).seed, 0.0);
  EXPECT_EQ(node.name, "Grain");
  EXPECT_TRUE(node.isEnabled);
}

TEST(IntermediateNode, NewNodesHaveFreshIdsAndDefaultSettings) {
  // The incrementing generator yields a different id per call; a constant one would give both
  // nodes the same id. No random number generator is set, as a contrast node needs no seed.
  withDependencies([](DependencyValues& values) { values.set<UUIDGenerator>(UUIDGenerator::incrementing()); },
                   [] {
                     IntermediateNode first = IntermediateNode::newNode(Kind::contrast);
                     IntermediateNode second = IntermediateNode::newNode(Kind::contrast);
                     EXPECT_NE(first.id, second.id);
                     EXPECT_EQ(first.name, "Grading");
                     EXPECT_TRUE(first.isEnabled);
                     EXPECT_FALSE(first.isModified());
                   });
}

TEST(IntermediateNode, Duplicate) {
  Grain grain = Grain::defaultValue();
  grain.size.value.amount = 0.4;
  IntermediateNode node(id(1), grain, false);
  // Runs the body with a fixed seed as the only override, so other dependencies keep the state
  // they have in the test.
  auto withSeed = [](double seed, auto body) {
    return withDependencies(
        [&](DependencyValues& values) { values.set<RandomNumberGenerator>(RandomNumberGenerator::constant(seed)); },
        body);
  };

  IntermediateNode copy = withSeed(0.625, [&] { return node.duplicate(id(2), true); });
  EXPECT_EQ(copy.id, id(2));
  EXPECT_EQ(copy.name, "Grain");
  // The original was built switched off, and the copy keeps that state along with the name when no
  // new name is given.
  EXPECT_FALSE(copy.isEnabled);
  EXPECT_EQ(std::get<Grain>(copy.tool).seed, 0.625);
  // With the original seed put back, equality shows that everything else was copied, including the
  // changed size of 0.4.
  Grain reseeded = std::get<Grain>(copy.tool);
  reseeded.seed = grain.seed;
  EXPECT_EQ(reseeded, grain);

  // Without reseeding, or for any other tool, nothing is drawn: the test
  // generator (unimplemented) would report an issue if it were.
  IntermediateNode kept = node.duplicate(id(3), false, std::string("Fine"));
  EXPECT_EQ(kept.tool, node.tool);
  EXPECT_EQ(kept.name, "Fine");
  IntermediateNode sharpen(id(5), Sharpen::defaultValue());
  EXPECT_EQ(sharpen.duplicate(id(6), true).tool, sharpen.tool);
}

TEST(IntermediateGraph, EffectiveNodes) {
  IntermediateNode on(id(1), Grain::defaultValue());
  IntermediateNode off(id(2), Sharpen::defaultValue(), false);
  IntermediateNode last(id(3), Vignette::defaultValue());
  IntermediateGraph graph({on, off, last});

  auto nodes = EffectiveValue<IntermediateGraph>(graph).nodes();
  // Switched-off nodes stay in the list with their state, so positions match the graph and callers
  // have to test isEnabled themselves.
  ASSERT_EQ(nodes.size(), 3u);
  EXPECT_TRUE(nodes[0].isEnabled());
  EXPECT_FALSE(nodes[1].isEnabled());
  EXPECT_FALSE(nodes[1].isBaseEnabled);
  EXPECT_TRUE(nodes[2].isEnabled());
  // Lookup is by id, not position: id 3 finds the node at index 2, and an id that is not in the
  // graph gives an empty result.
  EXPECT_EQ(nodes.node(id(3))->base, last);
  EXPECT_FALSE(nodes.node(id(9)).has_value());

  // Asking for a tool the node does not hold gives an empty result instead of throwing.
  EXPECT_FALSE(nodes[0].settings<Vignette>().has_value());
  auto grain = nodes[0].settings<Grain>();
  ASSERT_TRUE(grain.has_value());
  EXPECT_TRUE(grain->isBaseEnabled);
  EXPECT_TRUE(grain->isEnabled());
  // The settings are still available for a node that is off, but they count as disabled because
  // the node acts as their parent.
  EXPECT_FALSE(nodes[1].settings<Sharpen>()->isEnabled());

  graph.isEnabled = false;
  auto switchedOff = EffectiveValue<IntermediateGraph>(graph).nodes();
  // The graph's switch reaches the nodes as their parent's state.
  for (std::size_t i = 0; i < switchedOff.size(); ++i) EXPECT_FALSE(switchedOff[i].isParentEnabled);

  // The graph itself is enabled here and only its parent is off, which must carry through to the
  // nodes in the same way.
  EffectiveValue<IntermediateGraph> underOffParent(IntermediateGraph({on}), false);
  EXPECT_FALSE(underOffParent.nodes()[0].isParentEnabled);
  EXPECT_TRUE(EffectiveValue<IntermediateGraph>(IntermediateGraph{}).nodes().empty());
}

}  // namespace
}  // namespace pelora
