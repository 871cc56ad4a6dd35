/*
 * Builds sets of editing components and checks the edits that makeEdits assembles from them. The
 * input component supplies the base inputs and lens corrections, and the balance is then written
 * over them, partly into the inputs and partly into the base grade. Geometry is copied in beneath
 * outer switches that stay on, and the look supplies the formation and the middle one of three
 * intermediate graphs. The last test reads the same aggregate from JSON, where input may be absent
 * but look may not.
 */
#include <gtest/gtest.h>

#include "Coding/JSON.h"
#include "EditingComponents/EditingComponents.h"

namespace pelora {
namespace {

// Makes a graph of one node; distinct ids and kinds let a test notice graphs that end up in the
// wrong slot.
IntermediateGraph graphOf(IntermediateNode::Kind kind, std::uint64_t id) {
  return IntermediateGraph({IntermediateNode(UUID::fromInteger(id), IntermediateNode::defaultTool(kind))});
}

TEST(EditingComponentsTests, DefaultComponentsGiveTheDefaultDocument) {
  const EditingComponents components;
  const Edits edits = components.makeEdits();
  EXPECT_EQ(edits, Edits::defaultValue());
  // A second call on the same const object gives equal edits, so building them leaves nothing
  // behind that alters the next result.
  EXPECT_EQ(components.makeEdits(), edits);
}

TEST(EditingComponentsTests, WithoutInputTheBalanceStillApplies) {
  const auto context = BalanceContext::display();
  EditingComponents components;
  // The arguments after the context are contrast, exposure, one left unset here, and saturation.
  // Exposure 0.5 goes to the display domain inputs because the context is a display one,
  // saturation 1.2 goes to the base grade, and the LibRAW inputs keep their defaults.
  components.balance = {context, BalanceValues::make(true, context, {}, 0.5, {}, 1.2)};
  const Edits edits = components.makeEdits();
  EXPECT_FALSE(edits.inputType);
  EXPECT_FALSE(edits.lensCorrectionType);
  EXPECT_EQ(edits.inputs.displayDomain.exposure.value.amount, 0.5);
  EXPECT_EQ(edits.baseGrade.value.saturation.value.amount, 1.2);
  EXPECT_EQ(edits.inputs.openDomainFromLibRAW, InputUsingLibRAW::defaultValue());
}

TEST(EditingComponentsTests, InputAndBalance) {
  const auto context = BalanceContext::libRAW(5000, 3);
  InputComponent input{PipelineInputType::usingLibRAW(), EditInputs::defaultValue(), LensCorrectionType::embedded(),
                       EditLensCorrections::defaultValue()};
  // Exposure 2.0 is there to be overwritten by an applied balance. The highlights tint of 0.25 is
  // not part of the balance and has to come through in every row, which shows that the balance
  // replaces single fields and not the whole input.
  input.inputs.openDomainFromLibRAW.exposure.value.amount = 2.0;
  input.inputs.openDomainFromLibRAW.highlightsTint.value.amount = 0.25;
  input.lensCorrections.isEnabled = false;

  struct Case {
    const char* name;
    BalanceComponent balance;
    double expectedExposure;
    double expectedContrast;
  };
  BalanceValues disabled = BalanceValues::make(false, context, 1.5, 1.0);
  // With the balance applied, exposure becomes 1.0 and contrast 1.5. In the other rows the balance
  // is disabled or lacks its context or values, so the input's 2.0 and the default contrast of 1.0
  // remain.
  const Case cases[] = {
      {"balance replaces the input's exposure", {context, BalanceValues::make(true, context, 1.5, 1.0)}, 1.0, 1.5},
      {"disabled balance writes nothing", {context, disabled}, 2.0, 1.0},
      {"values without context", {std::nullopt, BalanceValues::make(true, context, 1.5, 1.0)}, 2.0, 1.0},
      {"context without values", {context, std::nullopt}, 2.0, 1.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditingComponents components;
    components.input = input;
    components.balance = c.balance;
    const Edits edits = components.makeEdits();
    EXPECT_EQ(edits.inputType, PipelineInputType::usingLibRAW());
    EXPECT_EQ(edits.lensCorrectionType, LensCorrectionType::embedded());
    EXPECT_FALSE(edits.lensCorrections.isEnabled);
    EXPECT_EQ(edits.inputs.openDomainFromLibRAW.exposure.value.amount, c.expectedExposure);
    EXPECT_EQ(edits.inputs.openDomainFromLibRAW.highlightsTint.value.amount, 0.25);
    EXPECT_EQ(edits.baseGrade.value.contrast.value.amount, c.expectedContrast);
  }
}

TEST(EditingComponentsTests, GeometryKeepsTheOuterSwitchesOn) {
  EditingComponents components;
  // Two levels of switch exist: the component's own settings.isEnabled, and the isEnabled of the
  // wrapper that holds it in the edits. Turning off the inner one must travel with the copied
  // value and leave the wrapper on.
  components.geometry.crop.settings.isEnabled = false;
  components.geometry.orientation.settings = {CropOrientation::left, false};
  components.geometry.perspective.settings.isEnabled = false;
  components.geometry.isAutoCrop = false;
  const Edits edits = components.makeEdits();
  EXPECT_EQ(edits.geometry.crop.value, components.geometry.crop);
  EXPECT_EQ(edits.geometry.orientation.value, components.geometry.orientation);
  EXPECT_EQ(edits.geometry.perspective.value, components.geometry.perspective);
  EXPECT_FALSE(edits.geometry.isAutoCrop);
  EXPECT_TRUE(edits.geometry.crop.isEnabled);
  EXPECT_TRUE(edits.geometry.orientation.isEnabled);
  EXPECT_TRUE(edits.geometry.perspective.isEnabled);
  EXPECT_TRUE(edits.geometry.isEnabled);
}

TEST(EditingComponentsTests, GraphsAndLook) {
  const IntermediateGraph lookGraph = graphOf(IntermediateNode::Kind::grain, 1);
  ResolvedLook resolved{PipelineFormationType::usingLUT(), EditFormations::defaultValue(), lookGraph};
  // Differs from the default, so the check below can tell copied formations from default ones.
  resolved.formations.isEnabled = false;
  struct Case {
    const char* name;
    LookComponent look;
    IntermediateGraph expectedGraph;
  };
  // All rows share one resolved look holding a grain graph. The formation case drops that graph,
  // while the default and referenced looks pass it on as lookGraph.
  const Case cases[] = {
      {"formation: empty look graph",
       LookComponent::formation(FormationComponent::make(resolved, LookReference::fromInt(2))),
       IntermediateGraph::defaultValue()},
      {"default look: its graph", LookComponent::defaultLook(DefaultLookComponent::make(resolved)), lookGraph},
      {"referenced look: its graph",
       LookComponent::referencedLook(ReferencedLookComponent::make(resolved, LookReference::fromInt(2))), lookGraph},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EditingComponents components;
    // The pre-look and post-look graphs belong to the intermediate component and must not change
    // with the kind of look.
    components.intermediate = {graphOf(IntermediateNode::Kind::sharpen, 2), graphOf(IntermediateNode::Kind::vignette, 3)};
    components.look = c.look;
    const Edits edits = components.makeEdits();
    EXPECT_EQ(edits.formationType, PipelineFormationType::usingLUT());
    EXPECT_FALSE(edits.formations.isEnabled);
    EXPECT_EQ(edits.intermediates.lookGraph, c.expectedGraph);
    EXPECT_EQ(edits.intermediates.preLookGraph, components.intermediate.preLookGraph);
    EXPECT_EQ(edits.intermediates.postLookGraph, components.intermediate.postLookGraph);
    EXPECT_TRUE(edits.intermediates.isEnabled);
  }
  EditingComponents a;
  EditingComponents b;
  // The resolved content is the default one here, so the two objects differ only in the kind of
  // look and its reference.
  b.look = LookComponent::referencedLook(ReferencedLookComponent::make(ResolvedLook::defaultValue(), LookReference::fromInt(1)));
  EXPECT_NE(a, b);
}

TEST(EditingComponentsTests, ReadsJSON) {
  const EditingComponents defaults;
  Json json = Json::object();
  // An empty balance object decodes to a balance with neither context nor values, which equals the
  // default.
  json["balance"] = Json::object();
  json["geometry"] = toJson(defaults.geometry);
  json["intermediate"] = toJson(defaults.intermediate);
  json["look"] = toJson(defaults.look);
  const auto read = fromJson<EditingComponents>(json);
  EXPECT_FALSE(read.input);
  EXPECT_EQ(read, defaults);

  InputComponent input{PipelineInputType::displayDomainInput(), EditInputs::defaultValue(), std::nullopt,
                       EditLensCorrections::defaultValue()};
  json["input"] = toJson(input);
  EXPECT_EQ(fromJson<EditingComponents>(json).input, input);

  // The input key stays in place, so the failure comes from the missing look alone.
  json.erase("look");
  EXPECT_THROW(fromJson<EditingComponents>(json), DecodingError);
}

}  // namespace
}  // namespace pelora
