// The conversions of version-0 inputs, formations, graphs, looks and whole
// edits into the current edit model, case by case.
#include <gtest/gtest.h>

#include "Dependencies/BuiltinDependencies.h"
#include "EditsModelV0/UpgradeEdits.h"
#include "EditsModelV0/UpgradeGraphs.h"
#include "EditsModelV0/UpgradeInputs.h"

namespace pelora::v0 {
namespace {

using G = IntermediateGraph;

// Uses one name for both the name and the default name, and one tool for both the tool and its
// default state. Tests that need these to differ overwrite the fields afterwards.
G::Node node(std::uint64_t id, G::Tool tool, std::string name = "Node") {
  return G::Node{UUID::fromInteger(id), name, name, tool, tool};
}

// The flag goes on the tool itself and not on its three leaves, which lets tests see whether the
// tool's own flag survives the upgrade.
G::Denoise denoise(double blur, double lum, double chrom, bool branch) {
  G::Denoise d;
  d.values.blurRadius = G::Denoise::BlurRadius::make(blur);
  d.values.lumContribution = G::Denoise::LumContribution::make(lum);
  d.values.chromContribution = G::Denoise::ChromContribution::make(chrom);
  d.branch = branch;
  return d;
}

TEST(LegacyUpgrade, ALeafCarriesItsValueAndFlag) {
  DisplayDomainInputDocument display = DisplayDomainInputDocument::neutral();
  display.values.offset = DisplayDomainInputDocument::Offset::make(0.015, false);
  // The expected value starts from the current default, and only the exposure amount and the
  // offset are changed. Comparing the whole then also proves that nothing else moved.
  InputUsingDisplayDomain expected = InputUsingDisplayDomain::defaultValue();
  expected.exposure.value.amount = 0.0;
  expected.offset = {{0.015}, false};
  EXPECT_EQ(upgradeDisplayDomainInput(display), expected);

  OpenDomainFromLibRAWDocument libRAW;
  // The option named nothing is a real selection and must arrive as such, with its flag off,
  // rather than being read as an absent value.
  libRAW.values.highlightsMode = OpenDomainFromLibRAWDocument::HighlightsMode::make(
      OpenDomainFromLibRAWDocument::HighlightsModeOption::nothing, false);
  libRAW.values.saturation = OpenDomainFromLibRAWDocument::Saturation::make(7.5);  // nothing is clamped
  InputUsingLibRAW converted = upgradeLibRAWInput(libRAW);
  EXPECT_EQ(converted.highlightsMode.value.selection, InputUsingLibRAW::HighlightsModeOption::nothing);
  EXPECT_FALSE(converted.highlightsMode.isEnabled);
  EXPECT_EQ(converted.saturation.value.amount, 7.5);
  // The colour matrix is expected at the current default even though other settings of the
  // document were changed.
  EXPECT_EQ(converted.colorMatrix, InputUsingLibRAW::defaultValue().colorMatrix);
}

TEST(LegacyUpgrade, TheLibRAWWhiteBalanceBecomesAsShotWithItsFlag) {
  OpenDomainFromLibRAWDocument libRAW;
  // A custom preference with distinct numbers, so that anything carried over from it would show.
  // The upgrade is expected to discard it for asShot.
  libRAW.values.whiteBalance.preference = FWhiteBalanceCases::Custom{FTemperature::make(1.5), FTint::make(-1, false)};
  libRAW.values.exposure = {1.25, false, {-3, 3}};
  // The copy is taken after the other settings are made, so the two documents differ in the
  // exposure interval alone.
  OpenDomainFromLibRAWDocument otherRange = libRAW;
  otherRange.values.exposure.range = {-1, 2};
  // The flag is set on both documents in each pass, since the copy was made before the loop and
  // would otherwise keep its own.
  for (bool branch : {true, false}) {
    libRAW.values.whiteBalance.branch = branch;
    otherRange.values.whiteBalance.branch = branch;
    InputUsingLibRAW converted = upgradeLibRAWInput(libRAW);
    EXPECT_EQ(converted.whiteBalance.preference, pelora::KWhiteBalancePreference::asShot(true, true));
    EXPECT_EQ(converted.whiteBalance.isEnabled, branch);
    EXPECT_EQ(converted.exposure.value.amount, 1.25);
    EXPECT_FALSE(converted.exposure.isEnabled);
    EXPECT_EQ(upgradeLibRAWInput(otherRange), converted);  // the interval is not carried
  }
}

TEST(LegacyUpgrade, KelvinWhiteBalancesKeepTheirCaseAndGainRanges) {
  // A preference holds its parts in the order temperature, tint, and either part may be a plain
  // Boolean. Here the Boolean stands first and must stay first. The interval -150 to 150 isn't in
  // the version-0 value; the conversion adds it.
  KWhiteBalance tint{KWhiteBalanceCases::Tint{false, KTint::make(25, false)}, true};
  EXPECT_EQ(upgradeKelvinWhiteBalance(tint),
            (pelora::KWhiteBalance{pelora::KWhiteBalancePreference::tint(false, pelora::KTint{25, false, {-150, 150}}),
                                   true}));
  // Both numbers lie outside the intervals they gain: 30000 is above 20000 and -200 is below -150.
  // They must pass unchanged, so the interval is attached without clamping the value to it.
  KWhiteBalance custom{KWhiteBalanceCases::Custom{KTemperature::make(30000), KTint::make(-200)}, false};
  EXPECT_EQ(upgradeKelvinWhiteBalance(custom),
            (pelora::KWhiteBalance{pelora::KWhiteBalancePreference::custom(pelora::KTemperature{30000, true, {2000, 20000}},
                                                                           pelora::KTint{-200, true, {-150, 150}}),
                                   false}));
  // Two different Booleans, so that swapping them would be noticed.
  EXPECT_EQ(upgradeKelvinWhiteBalancePreference(KWhiteBalanceCases::AsShot{true, false}),
            pelora::KWhiteBalancePreference::asShot(true, false));
  EXPECT_EQ(upgradeKelvinWhiteBalancePreference(KWhiteBalanceCases::Temperature{KTemperature::make(4000, false), true}),
            pelora::KWhiteBalancePreference::temperature(pelora::KTemperature{4000, false, {2000, 20000}}, true));
  // This scale has its own intervals, and the one for temperature is not symmetric: -2.5 to 2.0.
  // The value -3 lies below it and is kept.
  EXPECT_EQ(upgradeWhiteBalancePreference(FWhiteBalanceCases::Custom{FTemperature::make(-3), FTint::make(0.5, false)}),
            pelora::FWhiteBalancePreference::custom(pelora::FTemperature{-3, true, {-2.5, 2.0}},
                                                    pelora::FTint{0.5, false, {-2.0, 2.0}}));
  // The flag of the balance as a whole is carried separately from the Booleans inside its
  // preference.
  EXPECT_FALSE(upgradeWhiteBalance(FWhiteBalance{FWhiteBalanceCases::AsShot{false, true}, false}).isEnabled);
}

TEST(LegacyUpgrade, TheInputDenoiseIsTheFirstDenoiseTool) {
  PipelineInputsDocument inputs;
  // With no tools, or with tools but no denoise among them, the current default stands in.
  EXPECT_EQ(upgradeEditInputs(inputs, {}).denoise, EditInputs::defaultValue().denoise);
  EXPECT_EQ(upgradeEditInputs(inputs, {G::Border::defaultValue(), G::Grain::defaultValue()}).denoise,
            EditInputs::defaultValue().denoise);
  // The chosen denoise is switched off and a later one is on. The values 0.5, 0.2 and 0.7 must win
  // over 0.9, so position decides and the flag plays no part in the choice.
  EditInputs two = upgradeEditInputs(inputs, {G::Border::defaultValue(), denoise(0.5, 0.2, 0.7, false),
                                              denoise(0.9, 0.9, 0.9, true)});
  EXPECT_EQ(two.denoise.value.blurRadius.value.amount, 0.5);
  EXPECT_EQ(two.denoise.value.lumContribution.value.amount, 0.2);
  EXPECT_EQ(two.denoise.value.chromContribution.value.amount, 0.7);
  // The chosen tool had its flag off, yet the input denoise comes out enabled: the amounts are
  // taken and the flag is not.
  EXPECT_TRUE(two.denoise.isEnabled);
  EXPECT_TRUE(two.isEnabled);
}

// A version-0 flag can land in two places, the isOn value of a switch or the isEnabled of its
// wrapper, and the checks keep these apart.
TEST(LegacyUpgrade, LensCorrectionsAllOff) {
  EditLensCorrections lens = upgradeLensCorrections({false, {false}, {false, false, false}});
  // The DNG part stores a single flag. With everything off, both the stage-2 switch and the group
  // end up off, while the wrapper around the switch stays enabled.
  EXPECT_FALSE(lens.dngCorrections.value.stage2.value.isOn);
  EXPECT_TRUE(lens.dngCorrections.value.stage2.isEnabled);
  EXPECT_FALSE(lens.dngCorrections.isEnabled);
  // Distortion and vignetting are turned off through their isOn values. Their wrappers stay
  // enabled, and only the group and the whole carry isEnabled as false.
  EXPECT_FALSE(lens.lensfunCorrections.value.distortion.value.isOn);
  EXPECT_TRUE(lens.lensfunCorrections.value.distortion.isEnabled);
  EXPECT_FALSE(lens.lensfunCorrections.value.vignette.value.isOn);
  EXPECT_TRUE(lens.lensfunCorrections.value.vignette.isEnabled);
  EXPECT_FALSE(lens.lensfunCorrections.isEnabled);
  EXPECT_FALSE(lens.isEnabled);
  // The embedded corrections are expected at the current default, whatever the stored flags say.
  EXPECT_EQ(lens.embeddedCorrections, EditLensCorrections::defaultValue().embeddedCorrections);
  // The other end of the mapping: all flags on must give exactly the current default. Inputs
  // stored without lens corrections are read as this value, so they upgrade to that default too.
  EXPECT_EQ(upgradeLensCorrections(LensCorrectionsDocument::allEnabled()), EditLensCorrections::defaultValue());
}

TEST(LegacyUpgrade, FormationsTakeOnlyThe2499Settings) {
  PipelineFormationsDocument formations;
  // The cube, the input colour space and the flag of the LUT formation all leave their defaults
  // here, and none of this may show in the result.
  formations.usingLUT.values.colorCube.source = ColorCubeSource::sourceData(Data{1, 2});
  formations.usingLUT.values.inputColorSpace = FormationUsingLUTDocument::InputColorSpace::make(
      FormationUsingLUTDocument::InputColorSpaceOption::rec2020);
  formations.usingLUT.branch = false;
  // This flag is dropped as well: the formations as a whole and the three groups checked below
  // must still be enabled.
  formations.using2499.branch = false;
  // In contrast to the formation's flag, the flag of a single setting is carried along with its
  // amount.
  formations.using2499.values.base.green = FormationUsing2499Document::Base::Green::make(-0.25, false);
  // The first argument is the switch and the second its flag. They differ here, so the conversion
  // can't exchange them unnoticed.
  formations.using2499.values.drt2499 = FormationUsing2499Document::DRT2499::make(false, true);
  EditFormations converted = upgradeFormations(formations);
  EXPECT_EQ(converted.usingLUT, EditFormations::defaultValue().usingLUT);
  EXPECT_TRUE(converted.isEnabled);
  EXPECT_TRUE(converted.using2499.attenuation.isEnabled && converted.using2499.base.isEnabled &&
              converted.using2499.highlights.isEnabled);
  EXPECT_EQ(converted.using2499.base.green.value.amount, -0.25);
  EXPECT_FALSE(converted.using2499.base.green.isEnabled);
  EXPECT_FALSE(converted.using2499.drt2499.value.isOn);
  EXPECT_TRUE(converted.using2499.drt2499.isEnabled);
  EXPECT_EQ(converted.using2499.density.value.amount, 0.0);  // the version-0 document's value, not the default
}

TEST(LegacyUpgrade, GraphsDropDenoiseAndKeepOrder) {
  // An empty graph is valid input, and its flag is still carried.
  EXPECT_EQ(upgradeGraph(G{}, false), (pelora::IntermediateGraph(pelora::IntermediateGraph::Nodes{}, false)));
  // A graph that loses its only node becomes an empty graph that keeps its flag. It is not
  // replaced by a default graph.
  pelora::IntermediateGraph onlyDenoise = upgradeGraph(G{{node(1, denoise(0, 0, 0, true))}}, true);
  EXPECT_TRUE(onlyDenoise.nodes.empty());
  EXPECT_TRUE(onlyDenoise.isEnabled);

  G::Node a = node(1, G::Grading::defaultValue(), "A");
  a.defaultName = "Grade";
  // The default state is a denoise while the tool is a grading. The node must survive, so the tool
  // alone decides whether a node is dropped.
  a.defaultToolState = G::Denoise::defaultValue();
  G::Node b = node(3, G::Sharpen::defaultValue(), "B");
  // The denoise stands between the two others, so removing it must close the gap and leave A
  // before B.
  pelora::IntermediateGraph converted = upgradeGraph(G{{a, node(2, denoise(0, 0, 0, true)), b}}, true);
  ASSERT_EQ(converted.nodes.size(), 2u);
  EXPECT_EQ(converted.nodes[0].id, UUID::fromInteger(1));
  EXPECT_EQ(converted.nodes[0].name, "A");
  // A version-0 grading becomes a node of kind contrast, so kinds can't be matched by name across
  // the two models.
  EXPECT_EQ(converted.nodes[0].kind(), pelora::IntermediateNode::Kind::contrast);
  EXPECT_TRUE(converted.nodes[0].isEnabled);
  EXPECT_EQ(converted.nodes[1].name, "B");
  EXPECT_EQ(converted.nodes[1].kind(), pelora::IntermediateNode::Kind::sharpen);
  // For a denoise, the conversion of a single node gives an empty result.
  EXPECT_FALSE(upgradeNode(node(2, denoise(0, 0, 0, true))));
}

TEST(LegacyUpgrade, ARepeatedIdGetsAFreshOne) {
  // The counting generator makes the replacement id predictable. It applies while the second
  // closure runs, so the upgrade has to happen inside it.
  withDependencies([](DependencyValues& values) { values.set<UUIDGenerator>(UUIDGenerator::incrementing()); }, [] {
    // Ids 7, 7 and 0. The first 7 stays and the second needs a new id. The generator offers 0
    // first, which belongs to the third node, so 1 is taken. Ids of later nodes must therefore be
    // known before a replacement is chosen, or the third node would lose its own.
    G graph{{node(7, G::Border::defaultValue(), "First"), node(7, G::Sharpen::defaultValue(), "Second"),
             node(0, G::Halation::defaultValue(), "Third")}};
    pelora::IntermediateGraph converted = upgradeGraph(graph, true);
    // Inside the closure, a failed assertion returns from the closure only, which is enough to
    // guard the indexing below.
    ASSERT_EQ(converted.nodes.size(), 3u);
    EXPECT_EQ(converted.nodes[0].id, UUID::fromInteger(7));
    // The generator's first id, 0, is a stored one; its second is free.
    EXPECT_EQ(converted.nodes[1].id, UUID::fromInteger(1));
    EXPECT_EQ(converted.nodes[1].name, "Second");
    EXPECT_EQ(converted.nodes[1].kind(), pelora::IntermediateNode::Kind::sharpen);
    EXPECT_EQ(converted.nodes[2].id, UUID::fromInteger(0));
    EXPECT_EQ(converted.nodes[2].name, "Third");
  });
}

TEST(LegacyUpgrade, ABorderConvertsByName) {
  // Each field gets an amount of its own, from 0.1 to 0.7, so that two exchanged fields can't go
  // unnoticed. Tint alone is made with its flag off.
  G::Border border;
  auto& v = border.values;
  v.exposure = G::Border::Exposure::make(0.1);
  v.temperature = G::Border::Temperature::make(0.2);
  v.tint = G::Border::Tint::make(0.3, false);
  v.blur = G::Border::Blur::make(0.4);
  v.thickness = G::Border::Thickness::make(0.5);
  v.radius = G::Border::Radius::make(0.6);
  v.aspectRatio = G::Border::AspectRatio::make(0.7);
  // The tool's own flag is off as well. It must not spread to the settings: the aspect ratio is
  // still expected to be enabled at the end.
  border.branch = false;
  // The result is an optional holding one of several tools. std::get throws if the border became
  // another kind, which fails the test.
  auto converted = std::get<pelora::Border>(*upgradeTool(border));
  EXPECT_EQ(converted.exposure.value.amount, 0.1);
  EXPECT_EQ(converted.temperature.value.amount, 0.2);
  EXPECT_EQ(converted.tint.value.amount, 0.3);
  EXPECT_FALSE(converted.tint.isEnabled);
  EXPECT_EQ(converted.blur.value.amount, 0.4);
  EXPECT_EQ(converted.thickness.value.amount, 0.5);
  EXPECT_EQ(converted.radius.value.amount, 0.6);
  EXPECT_EQ(converted.aspectRatio.value.amount, 0.7);
  EXPECT_TRUE(converted.aspectRatio.isEnabled);
}

TEST(LegacyUpgrade, TheVignetteFlagSwitchesItsMode) {
  G::Vignette vignette = G::Vignette::defaultValue();
  vignette.branch = false;
  // The mode's own flag matches the vignette's, while the aspect ratio's flag is the opposite. The
  // setting must keep its own flag even though the mode around it is switched off.
  vignette.values.mode = G::Vignette::LensMode{false, G::Vignette::LensMode::AspectRatio::make(0.8, true)};
  auto converted = std::get<pelora::Vignette>(*upgradeTool(vignette));
  EXPECT_FALSE(converted.mode.isEnabled);
  // The accessor is tested before it is dereferenced, so a mode of the wrong case ends the test
  // here.
  ASSERT_TRUE(converted.mode.value.asLens());
  EXPECT_EQ(converted.mode.value.asLens()->aspectRatio.value.amount, 0.8);
  EXPECT_TRUE(converted.mode.value.asLens()->aspectRatio.isEnabled);

  vignette.branch = true;
  // The same check with the other case and every flag reversed: the mode is on and its corner
  // radius is off.
  vignette.values.mode = G::Vignette::PrintMode{true, G::Vignette::PrintMode::CornerRadius::make(0.1, false)};
  converted = std::get<pelora::Vignette>(*upgradeTool(vignette));
  EXPECT_TRUE(converted.mode.isEnabled);
  ASSERT_TRUE(converted.mode.value.asPrint());
  EXPECT_EQ(converted.mode.value.asPrint()->cornerRadius.value.amount, 0.1);
  EXPECT_FALSE(converted.mode.value.asPrint()->cornerRadius.isEnabled);
}

TEST(LegacyUpgrade, GrainColourGrainIsAnAmountOfZero) {
  G::Grain grain = G::Grain::defaultValue();
  // The seed is a plain number without a flag and must arrive exactly as it was.
  grain.seed = 0.625;
  grain.values.blur = G::Grain::Blur::make(0.3, false);
  grain.values.gain.base = G::Grain::Gain::Base::make(1.4, false);
  // On and off must give the same amount of 0. What the Boolean said is lost, and only the
  // setting's flag is carried.
  for (bool isOn : {true, false}) {
    grain.values.colorGrain = G::Grain::ColorGrain::make(isOn, false);
    auto converted = std::get<pelora::Grain>(*upgradeTool(grain));
    EXPECT_EQ(converted.colorGrain.value.amount, 0.0);
    EXPECT_FALSE(converted.colorGrain.isEnabled);
    EXPECT_EQ(converted.seed, 0.625);
    // The blur moves to a field of another name, with both its amount and its flag.
    EXPECT_EQ(converted.preGrainBlur.value.amount, 0.3);
    EXPECT_FALSE(converted.preGrainBlur.isEnabled);
    EXPECT_EQ(converted.gains.base.value.amount, 1.4);
    // The stored gain has an amount but its version is taken from the current default, so a change
    // of that default also changes upgraded grain.
    EXPECT_EQ(converted.gains.base.value.version, pelora::Grain::defaultValue().gains.base.value.version);
  }
}

TEST(LegacyUpgrade, ToolsChangeKindWhereTheModelsDiffer) {
  // This tool becomes another type, ColorControls. The path to one setting, skin and then lum,
  // stays the same and keeps its amount and flag.
  G::HueVs hueVs = G::HueVs::defaultValue();
  hueVs.values.skin.lum = G::HueVs::Lum::make(-0.4, false);
  auto colorControls = std::get<pelora::ColorControls>(*upgradeTool(hueVs));
  EXPECT_EQ(colorControls.skin.lum.value.amount, -0.4);
  EXPECT_FALSE(colorControls.skin.lum.isEnabled);
  G::FilmResponse film = G::FilmResponse::defaultValue();
  film.values.baseCurve = G::FilmResponse::BaseCurve::make(G::FilmResponse::BaseCurveOption::strongBW);
  EXPECT_EQ(std::get<pelora::FilmResponse>(*upgradeTool(film)).baseCurve.value.selection,
            pelora::FilmResponse::BaseCurveOption::strongBW);
  // The upgraded halation is expected to have the current default for this setting.
  EXPECT_EQ(std::get<pelora::Halation>(*upgradeTool(G::Halation::defaultValue())).clipNegative,
            pelora::Halation::defaultValue().clipNegative);
  // Every option of the version-0 models names a current one.
  for (auto option : allCases<G::FilmResponse::BaseCurveOption>())
    EXPECT_TRUE(enumFromText<pelora::FilmResponse::BaseCurveOption>(enumText(option)));
  for (auto option : allCases<OpenDomainFromLibRAWDocument::HighlightsModeOption>())
    EXPECT_TRUE(enumFromText<InputUsingLibRAW::HighlightsModeOption>(enumText(option)));
}

TEST(LegacyUpgrade, IntermediatesAndLooks) {
  IntermediateDocument document;
  // The image graph becomes the post-look graph and brings its flag along. The other two graphs
  // are expected at their defaults.
  document.image = {G{{node(1, G::Border::defaultValue())}}, false};
  EditIntermediates intermediates = upgradeIntermediates(document);
  EXPECT_FALSE(intermediates.postLookGraph.isEnabled);
  EXPECT_EQ(intermediates.postLookGraph.nodes.size(), 1u);
  EXPECT_EQ(intermediates.preLookGraph, pelora::IntermediateGraph::defaultValue());
  EXPECT_EQ(intermediates.lookGraph, pelora::IntermediateGraph::defaultValue());
  EXPECT_TRUE(intermediates.isEnabled);
  // The helper given the same graph and flag must build an equal value as a whole, so the two ways
  // to reach a post-look graph can't drift apart.
  EXPECT_EQ(intermediatesWithPostLookGraph(document.image.graph, false), intermediates);
  // The counterpart for the look graph fills that slot and leaves the post-look graph at its
  // default.
  EditIntermediates lookOnly = intermediatesWithLookGraph(document.image.graph, true);
  EXPECT_EQ(lookOnly.lookGraph.nodes.size(), 1u);
  EXPECT_EQ(lookOnly.postLookGraph, pelora::IntermediateGraph::defaultValue());

  LookDocumentV0 look;
  look.formations.usingLUT.values.colorCube.source = ColorCubeSource::sourceData(Data{9});
  look.look = {G{{node(4, G::Diffusion::defaultValue())}}, false};
  ResolvedLook resolved = upgradeLook(look);
  // A look without a selected formation stays without one; no type is filled in from the settings.
  EXPECT_FALSE(resolved.formationType);
  EXPECT_EQ(resolved.formations.usingLUT, EditFormations::defaultValue().usingLUT);
  EXPECT_FALSE(resolved.graph.isEnabled);
  EXPECT_EQ(resolved.graph.nodes.size(), 1u);
  LookDocumentV0 otherLUT = look;
  otherLUT.formations.usingLUT.values.outputColorSpace =
      FormationUsingLUTDocument::OutputColorSpace::make(FormationUsingLUTDocument::OutputColorSpaceOption::bt1886);
  // Makes sure that the two looks really differ. Otherwise the equality after the upgrade would
  // prove nothing about the LUT settings being dropped.
  EXPECT_NE(otherLUT, look);
  EXPECT_EQ(upgradeLook(otherLUT), resolved);
  look.selectedFormation = PipelineFormationType::using2499();
  EXPECT_EQ(upgradeLook(look).formationType, PipelineFormationType::using2499());
}

// An edit with one difference for each part that the whole-edit test follows: a denoise between
// two other tools, a base grade with two flags off, and lens corrections off. The node ids are
// distinct, so no replacement id is needed.
EditsDocument sampleEdits() {
  EditsDocument document;
  document.intermediate.image.graph.nodes = {node(1, G::Border::defaultValue()), node(2, denoise(0.5, 0.2, 0.7, false)),
                                             node(3, G::Vignette::defaultValue())};
  document.intermediate.baseGrade.values.contrast = IntermediateDocument::BaseGrade::Contrast::make(1.4, false);
  document.intermediate.baseGrade.branch = false;
  document.inputs.lensCorrections.branch = false;
  return document;
}

TEST(LegacyUpgrade, WholeEdits) {
  EditsDocument document = sampleEdits();
  Edits edits = upgradeEdits(document);
  // Neither selection was set in the document, so both must stay empty.
  EXPECT_FALSE(edits.inputType);
  EXPECT_FALSE(edits.formationType);
  EXPECT_EQ(edits.geometry, Edits::defaultValue().geometry);
  EXPECT_EQ(edits.lensCorrectionType, Edits::defaultValue().lensCorrectionType);
  EXPECT_TRUE(edits.isEnabled);
  // Three stored nodes become two. The denoise leaves the graph, and its amounts reappear in the
  // inputs below, so one stored tool feeds two separate parts of the result.
  ASSERT_EQ(edits.intermediates.postLookGraph.nodes.size(), 2u);
  EXPECT_EQ(edits.intermediates.postLookGraph.nodes[0].kind(), pelora::IntermediateNode::Kind::border);
  EXPECT_EQ(edits.intermediates.postLookGraph.nodes[1].kind(), pelora::IntermediateNode::Kind::vignette);
  EXPECT_EQ(edits.inputs.denoise.value.blurRadius.value.amount, 0.5);
  EXPECT_EQ(edits.inputs.denoise.value.lumContribution.value.amount, 0.2);
  EXPECT_EQ(edits.inputs.denoise.value.chromContribution.value.amount, 0.7);
  // The stored denoise was switched off, but the input denoise is enabled, as in the test of the
  // inputs alone.
  EXPECT_TRUE(edits.inputs.denoise.isEnabled);
  EXPECT_EQ(edits.baseGrade.value.contrast.value.amount, 1.4);
  // The flag of the contrast and the flag of the whole base grade are carried independently. Both
  // are off here, each in its own place.
  EXPECT_FALSE(edits.baseGrade.value.contrast.isEnabled);
  EXPECT_FALSE(edits.baseGrade.isEnabled);
  // This comparison and the two against the formations and intermediates tie the whole conversion
  // to the functions for its parts, so a change in one has to reach the other.
  EXPECT_EQ(edits.baseGrade, upgradeBaseGrade(document.intermediate.baseGrade));
  EXPECT_FALSE(edits.lensCorrections.isEnabled);
  EXPECT_EQ(edits.formations, upgradeFormations(document.formations));
  EXPECT_EQ(edits.intermediates, upgradeIntermediates(document.intermediate));

  // The selections as they stand; the switch alone; the display graph unread.
  EditsDocument selected = document;
  selected.selectedInput = PipelineInputType::usingCIRAW();
  selected.selectedFormation = PipelineFormationType::usingLUT();
  Edits withSelections = upgradeEdits(selected);
  EXPECT_EQ(withSelections.inputType, PipelineInputType::usingCIRAW());
  EXPECT_EQ(withSelections.formationType, PipelineFormationType::usingLUT());
  EditsDocument off = document;
  off.branch = false;
  Edits offEdits = upgradeEdits(off);
  EXPECT_FALSE(offEdits.isEnabled);
  // Once the flag is set back, everything else must equal the upgrade of the enabled document.
  // Switching an edit off therefore loses none of its settings.
  offEdits.isEnabled = true;
  EXPECT_EQ(offEdits, edits);
  EditsDocument graded = document;
  // The new gradings are made under the counting generator. The document is captured by reference,
  // because it is filled inside the closure and upgraded after it.
  withDependencies([](DependencyValues& values) { values.set<UUIDGenerator>(UUIDGenerator::incrementing()); }, [&] {
    graded.display.nodes = {DisplayGraphDocument::Grading::newGrading(), DisplayGraphDocument::Grading::newGrading()};
  });
  // Two display nodes make no difference to any part of the result.
  EXPECT_EQ(upgradeEdits(graded), edits);

  // A denoise only in the look graph is lost.
  EditsDocument lookDenoise;
  // Here the denoise sits in the look graph and not in the image graph. It is dropped from the
  // graph like any other denoise, but its amounts of 0.9 don't reach the inputs, which keep their
  // default.
  lookDenoise.intermediate.look.graph.nodes = {node(5, denoise(0.9, 0.9, 0.9, true))};
  Edits lost = upgradeEdits(lookDenoise);
  EXPECT_EQ(lost.inputs.denoise, EditInputs::defaultValue().denoise);
  EXPECT_TRUE(lost.intermediates.lookGraph.nodes.empty());
}

}  // namespace
}  // namespace pelora::v0
