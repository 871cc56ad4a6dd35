/*
 * Checks how an EditorPanelFeature state picks its editor from the kind of input, formation or
 * tool, and how the host then works on shared values. The builders on Host::State store one
 * editor's state in the variant `detail`, and the tests identify the editor by its variant index.
 * Editors hold references to the layer's values, so a write to a Shared shows in a host built
 * earlier. The last test keeps two hosts in one array and checks that their debounced writes do
 * not disturb each other.
 */
#include <gtest/gtest.h>

#include <chrono>

#include "EditorPanelsFeature/EditorPanelFeature/EditorPanelFeature.h"
#include "EditorPanelsFeature/EditorPanelFeature/ToolControl.h"
#include "FeatureStoreTesting/TestStore.h"

namespace pelora {
namespace {

using namespace std::chrono_literals;
using Host = EditorPanelFeature<int>;
using D = EditorPanelDetailFeature;

// A node of `kind` at its defaults (no seed drawn).
Shared<IntermediateNode> nodeOf(IntermediateNode::Kind kind) {
  return Shared<IntermediateNode>(IntermediateNode(UUID(), IntermediateNode::defaultTool(kind)));
}

// The shared values of one photo's layers.
struct Layer {
  Shared<EditInputs> inputs;
  Shared<std::optional<LensCorrectionType>> lensCorrectionType;
  Shared<EditLensCorrections> lensCorrections;
  Shared<ImageRenderingMetadata> metadata;
  Shared<EditFormations> formations;

  // Empty for an input kind that has no editor, such as displayDomainInput, so callers check the
  // result or pass a kind known to have one. The host keeps referring to this layer's inputs, and
  // later writes to them show in it.
  std::optional<Host::State> input(int id, const PipelineInputType& type, const EnabledContext& context = true) const {
    return Host::State::input(id, type, inputs, lensCorrectionType, lensCorrections, metadata.reader(), std::nullopt,
                              context);
  }
};

TEST(EditorPanelHost, TheInputAndFormationBuildersChooseByKind) {
  const Layer layer;  // its metadata has no part of any decoder
  // Each row sets either input or formation, not both. expected is the index of the editor in the
  // variant, and an empty one means that no host may be built.
  const struct {
    std::optional<PipelineInputType> input;
    std::optional<PipelineFormationType> formation;
    std::optional<std::size_t> expected;
  } cases[] = {
      {PipelineInputType::usingCIRAW(), {}, 0},
      {PipelineInputType::usingLibRAW(), {}, 1},
      {PipelineInputType::displayDomainInput(), {}, {}},
      {{}, PipelineFormationType::using2499(), 2},
      {{}, PipelineFormationType::usingLUT(), 3},
      {{}, PipelineFormationType::nothing(), {}},
  };
  for (const auto& c : cases) {
    const std::optional<Host::State> host =
        c.input ? layer.input(7, *c.input) : Host::State::formation(7, *c.formation, layer.formations, true);
    // Compared before the index is read: once both sides agree, skipping the empty hosts makes the
    // two dereferences below valid.
    ASSERT_EQ(host.has_value(), c.expected.has_value());
    if (!host) continue;
    EXPECT_EQ(host->id, 7);
    EXPECT_EQ(host->detail.index(), *c.expected);
  }
}

TEST(EditorPanelHost, TheNodeBuilderHostsTheEditorNamedAfterTheTool) {
  for (std::size_t kind = 0; kind < IntermediateNode::allKinds.size(); ++kind) {
    Shared<IntermediateNode> node = nodeOf(IntermediateNode::allKinds[kind]);
    const Host::State host = Host::State::node(1, node, true);
    // The node editors follow one another in the variant in the order of allKinds, starting at 5.
    // The first kind gives 5 and the third gives 7, so reordering either list breaks this.
    EXPECT_EQ(host.detail.index(), 5 + kind) << kind;
  }
  Shared<IntermediateNode> colors = nodeOf(IntermediateNode::Kind::colorControls);
  const Host::State host = Host::State::node(1, colors, true);
  EXPECT_EQ(std::get<ColorControlsEditorFeature::State>(host.detail).style, HueVsStyle::hsl);
}

TEST(EditorPanelHost, TheBalanceBuilderFillsTheBalanceEditor) {
  Shared<BalanceContext> context(BalanceContext::ciRAW(6000, 2));
  Shared<BalanceValues> values(BalanceValues::defaultValue(context.get()));
  const Host::State host = Host::State::balance(3, values, context.reader(), true);
  const auto& editor = std::get<BalanceEditorFeature::State>(host.detail);
  ASSERT_EQ(editor.whiteBalancePresets.size(), 7u);
  EXPECT_EQ(editor.whiteBalancePresets.front().name, "As Shot");
  EXPECT_EQ(editor.whiteBalancePresets.back().name, "Flash");
  // The editor must hold the layer's own storage and not a copy, or its edits would not reach the
  // layer.
  EXPECT_TRUE(editor.balanceValues.isSameReference(values));
  // The default is derived from the context on each call and not frozen when the host is built, so
  // it has to follow the context to 4000 and -3.
  context.set(BalanceContext::ciRAW(4000, -3));
  EXPECT_EQ(editor.defaultValue(), BalanceValues::defaultValue(BalanceContext::ciRAW(4000, -3)));
}

TEST(EditorPanelHost, IsEnabledNeedsTheLayersFlagsAndTheEditorsOwn) {
  Shared<bool> layerFlag(true);
  Shared<IntermediateNode> node = nodeOf(IntermediateNode::Kind::sharpen);
  Layer layer;
  // One host over a node and one over a layer's input, as their own flags live in different
  // places. Both get the same layer flag appended to their context.
  const Host::State hosts[] = {
      Host::State::node(1, node, EnabledContext(true).appending(layerFlag)),
      *layer.input(2, PipelineInputType::usingLibRAW(), EnabledContext(true).appending(layerFlag)),
  };
  // Entry i writes the own flag of hosts[i], so the two arrays must keep the same order.
  const std::function<void(bool)> owns[] = {
      [&](bool on) { node.withLock([&](IntermediateNode& n) { n.isEnabled = on; }); },
      [&](bool on) { layer.inputs.withLock([&](EditInputs& i) { i.isEnabled = on; }); },
  };
  for (int i = 0; i < 2; ++i) {
    for (const bool layerOn : {true, false})
      for (const bool ownOn : {true, false}) {
        layerFlag.set(layerOn);
        owns[i](ownOn);
        // Covers all four combinations; with the layer on and the own flag off, for example, the
        // host must read off. The hosts are not rebuilt between the writes.
        EXPECT_EQ(hosts[i].isEnabled(), layerOn && ownOn) << i << layerOn << ownOn;
      }
    owns[i](true);
  }
}

TEST(EditorPanelHost, ANodeEditorsSwitchIsTheNodesFlag) {
  Shared<IntermediateNode> node = nodeOf(IntermediateNode::Kind::grain);
  TestStore<Host> store(Host::State::node(1, node, true));
  // The closure states the change expected from the action. The flag lives in the shared node and
  // not in the host's state, so the expectation is written through the node and the state argument
  // goes unused.
  store.send(Host::detail{D::grain{GrainEditorFeature::isEnabled{false}}},
             [&](auto&) { node.withLock([](IntermediateNode& n) { n.isEnabled = false; }); });
  EXPECT_FALSE(store.state().isEnabled());
}

TEST(ToolControl, ANodeHoldingAnotherToolReadsTheDefaultAndKeepsItsToolOnWrite) {
  Grain grain = Grain::defaultValue();
  // Makes the grain differ from its default, so that a tool lost or replaced by the write below
  // would be noticed.
  grain.colorGrain.isEnabled = false;
  Shared<IntermediateNode> node(IntermediateNode(UUID(), grain, false));
  const Shared<Control<Sharpen>> sharpen = toolControl<Sharpen>(node);
  // The node holds Grain, so the Sharpen control can read just the default value, but its flag is
  // the node's own, which is off.
  EXPECT_EQ(sharpen.get(), (Control<Sharpen>{Sharpen::defaultValue(), false}));
  EXPECT_EQ(toolControl<Grain>(node).get(), (Control<Grain>{grain, false}));

  Sharpen changed;
  changed.amount.value.amount = 0.5;
  {
    // The mismatched write reports an issue, which this object expects; it has to exist before the
    // write. The block ends the expectation once the single report is counted.
    ExpectedIssues issue("reached a node that holds");
    sharpen.set(Control<Sharpen>{changed, true});
    EXPECT_EQ(issue.matched(), 1);
  }
  // The two halves of the write part ways: the value is dropped and the grain stays, while the
  // flag is taken over and turns from false to true.
  EXPECT_EQ(node.get().tool, IntermediateNode::Tool(grain));
  EXPECT_TRUE(node.get().isEnabled);

  // Over the node's own tool, a member write lands in the node.
  toolControl<Grain>(node).field(&Control<Grain>::value).field(&Grain::colorGrain).set(Grain::defaultValue().colorGrain);
  // colorGrain was the one member that differed, so writing its default back makes the whole tool
  // equal to the default grain.
  EXPECT_EQ(node.get().tool, IntermediateNode::Tool(Grain::defaultValue()));
}

TEST(EditorPanelHost, AnotherEditorsActionChangesNothingAndIsReported) {
  Shared<IntermediateNode> node = nodeOf(IntermediateNode::Kind::border);
  TestStore<Host> store(Host::State::node(1, node, true));
  ExpectedIssues issue("while the state holds another case");
  // The host holds the border editor, so a grain action has no state to work on. No closure is
  // passed, as no change is expected.
  store.send(Host::detail{D::grain{GrainEditorFeature::resetButtonTapped{}}});
  EXPECT_EQ(issue.matched(), 1);
}

TEST(EditorPanelHost, HostsAreEqualOnlyWithTheSameIdAndEditor) {
  Shared<IntermediateNode> border = nodeOf(IntermediateNode::Kind::border);
  Shared<IntermediateNode> other = nodeOf(IntermediateNode::Kind::border);
  other.withLock([](IntermediateNode& n) { std::get<Border>(n.tool).blur.isEnabled = false; });
  const Host::State a = Host::State::node(1, border, true);
  // Two hosts built separately over the same node are equal, so equality does not hang on the
  // identity of the host.
  EXPECT_EQ(a, Host::State::node(1, border, true));
  EXPECT_NE(a, Host::State::node(2, border, true));
  EXPECT_NE(a, Host::State::node(1, other, true));
  Shared<IntermediateNode> grain = nodeOf(IntermediateNode::Kind::grain);
  EXPECT_NE(a, Host::State::node(1, grain, true));
}

// The layer editors' shape: one host per layer, keyed by the layer's id.
struct Layers {
  struct State {
    IdentifiedArray<Host::State> editors;
    PELORA_RECORD(State, editors)
  };
  struct editors {
    IdentifiedAction<int, Host::Action> action;
    PELORA_CASE(editors, "editors", action)
  };
  using Action = std::variant<editors>;
  Effect<Action> reduce(State& state, const Action& action) const {
    // The reducer is built once and reused. forEach uses the id in the action to find the host in
    // `editors` and runs Host on that one; the base reducer adds nothing.
    static const auto body =
        reducer<Layers>([](State&, const Action&) { return Effect<Action>(); }).forEach(&State::editors, &editors::action, Host{});
    return body.reduce(state, action);
  }
};

// Wraps a slider action in every level between the layers and the blur radius of one host's
// denoise tool, so sent and received actions are built the same way.
template <class SliderAction>
Layers::Action strength(int id, SliderAction action) {
  using In = InputCIRAWEditorFeature;
  return Layers::editors{{id, Host::detail{D::inputCIRAW{In::denoise{DenoiseToolFeature::blurRadius{action}}}}}};
}

TEST(EditorPanelHost, DebouncedSlidersOfTwoHostsBothLand) {
  using Slider = DenoiseToolFeature::BlurRadiusSlider;
  Layer first, second;
  TestStore<Layers> store(Layers::State{{*first.input(1, PipelineInputType::usingCIRAW()),
                                         *second.input(2, PipelineInputType::usingCIRAW())}});
  // Gives access to the number a slider holds during its rest. The id must be present and its host
  // must be the CIRAW input editor; neither is checked here.
  auto held = [](Layers::State& s, int id) -> std::optional<double>& {
    return std::get<InputCIRAWEditorFeature::State>(s.editors.find(id)->detail).denoise.blurRadius.debouncingValue;
  };
  // The rest is 500 ms for each slider. The first commit at 0 lands at 500 (200 + 300), the second
  // at 200 lands at 700. A timer shared by both hosts would let the second commit cancel the
  // first.
  store.send(strength(1, Slider::currentValueChanged{0.3}), [&](auto& s) { held(s, 1) = 0.3; });
  store.advance(200ms);
  store.send(strength(2, Slider::currentValueChanged{0.6}), [&](auto& s) { held(s, 2) = 0.6; });
  store.advance(300ms);
  // Landing does two things at once: the held number is cleared and the value is written to this
  // layer's inputs, leaving the other layer alone.
  store.receive(strength(1, Slider::currentValueChangedDebounced{0.3}), [&](auto& s) {
    held(s, 1).reset();
    first.inputs.withLock([](EditInputs& i) { i.denoise.value.blurRadius.value.amount = 0.3; });
  });
  store.advance(200ms);
  store.receive(strength(2, Slider::currentValueChangedDebounced{0.6}), [&](auto& s) {
    held(s, 2).reset();
    second.inputs.withLock([](EditInputs& i) { i.denoise.value.blurRadius.value.amount = 0.6; });
  });
}

}  // namespace
}  // namespace pelora
