/*
 * Checks how stored input and formation settings, together with the decoder's configuration,
 * become the numbers the transformers work with. Each test wraps a record with inForce, calls the
 * matching make function and reads the fields of the result. The main distinction is between
 * values that depend only on the record being in force and values that also need their own control
 * switch. The LUT tests additionally pass a ResourcePack, since the cube table is looked up while
 * the transformer is built.
 */
#include <gtest/gtest.h>

#include "ImageRendering/TransformerSettings.h"

namespace pelora {
namespace {

// The baseline of 0.5 and the white balance of 5000 and 0 are the numbers that the expectations
// below are derived from.
CIRAWRenderingConfig cirawConfig() {
  CIRAWRenderingConfig config;
  config.orientedNativeSize = PixelSize(6000, 4000);
  config.baselineExposure = 0.5;
  config.defaultTemperature = 5000;
  config.defaultTint = 0;
  return config;
}

LibRAWRenderingConfig librawConfig() {
  CameraToSRGB camera;
  // Twelve different numbers, so a swapped row or column cannot go unnoticed.
  camera.matrix = ColorMatrix::fromStorage({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.1, 1.2, 1.3});
  return LibRAWRenderingConfig::make(PixelSize(6000, 4000), ImageOrientation::up, 0.25, RGBGains{}, CameraToSRGB{},
                                     camera);
}

// Takes the record by value, so later changes to the caller's variable do not reach a transformer
// already built. Passing false switches off the record itself, while the last flag stays on.
template <class T>
EffectiveValue<T> inForce(T value, bool enabled = true) {
  return EffectiveValue<T>(std::move(value), enabled, true);
}

TEST(CIRAWSettings, BaselineExposureIsAlwaysRaisedByOne) {
  InputUsingCIRAW input;
  input.exposure.value.amount = 2;
  for (bool enabled : {true, false}) {
    const auto grading = makeCIRAWInputTransformer(cirawConfig(), inForce(input, enabled)).ciRawGradingInput;
    // 0.5 + 1 = 1.5 in both passes: the baseline belongs to the configuration, so the record's
    // switch does not affect it, while the exposure falls from 2 to 0.
    EXPECT_EQ(grading.baselineExposure, 1.5);
    EXPECT_EQ(grading.exposure, enabled ? 2 : 0);
    EXPECT_EQ(grading.exposureRange, (ClosedRange{-6, 6}));
    EXPECT_EQ(grading.saturationRange, (ClosedRange{0, 2}));
  }
}

TEST(CIRAWSettings, DisabledExposureControlLeavesTheRestOfTheInput) {
  InputUsingCIRAW input;
  input.exposure = {{2}, false};
  input.saturation.value.amount = 1.4;
  input.whiteBalance.preference = KWhiteBalancePreference::custom({3000, true}, {20, true});
  input.whiteBalance.isEnabled = false;  // its own switch is not consulted
  const auto grading = makeCIRAWInputTransformer(cirawConfig(), inForce(input)).ciRawGradingInput;
  EXPECT_EQ(grading.exposure, 0);
  EXPECT_EQ(grading.saturation, 1.4);
  // The custom values 3000 and 20 differ from the configured 5000 and 0, so matching gains show
  // which pair was used.
  const auto expected = CIRAWRenderingConfig::whiteBalanceGains(3000, 20);
  EXPECT_EQ(grading.whiteBalanceGains, (Double3{expected[0], expected[1], expected[2]}));

  const auto notInForce = makeCIRAWInputTransformer(cirawConfig(), inForce(input, false)).ciRawGradingInput;
  // With the record out of force the gains come from the configuration's default temperature and
  // tint, not from the stored custom pair.
  const auto asShot = CIRAWRenderingConfig::whiteBalanceGains(5000, 0);
  EXPECT_EQ(notInForce.whiteBalanceGains, (Double3{asShot[0], asShot[1], asShot[2]}));
}

TEST(LibRAWSettings, HighlightModeIsControlGated) {
  using O = InputUsingLibRAW::HighlightsModeOption;
  struct Case {
    O stored;
    bool controlEnabled;
    HighlightReconstructionMode expected;
  };
  // The last row stores clip again but with its control off, and gets fixClip instead. The
  // temperature of 0.3 has its own control and gets through in every row.
  for (const Case& c : {Case{O::clip, true, HighlightReconstructionMode::clip},
                        Case{O::nothing, true, HighlightReconstructionMode::nothing},
                        Case{O::clip, false, HighlightReconstructionMode::fixClip}}) {
    InputUsingLibRAW input;
    input.highlightsMode = {{c.stored}, c.controlEnabled};
    input.highlightsTemperature.value.amount = 0.3;
    const auto grading = makeLIBRAWInputTransformer(librawConfig(), inForce(input)).libRawGradingInput;
    EXPECT_EQ(grading.highlightReconstructionMode, c.expected);
    EXPECT_EQ(grading.highlightReconstructionTemperature, 0.3);
    // The configured baseline of 0.25 is raised by one here as well.
    EXPECT_EQ(grading.baselineExposure, 1.25);
  }
}

TEST(LibRAWSettings, MatrixRowsAreTheConfigurationsNumbersInSinglePrecision) {
  // The twelve stored doubles are taken four at a time, one group per row. Equality is exact, so
  // each must round to the same float as the literal.
  const auto m = makeLIBRAWInputTransformer(librawConfig(), inForce(InputUsingLibRAW{})).libRawGradingInput.nativeToSRGBMatrix;
  EXPECT_EQ(m.x, (Float4{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(m.y, (Float4{0.5f, 0.6f, 0.7f, 0.8f}));
  EXPECT_EQ(m.z, (Float4{0.9f, 1.1f, 1.2f, 1.3f}));
}

TEST(DisplaySettings, AreRecordGated) {
  InputUsingDisplayDomain input;
  input.exposure = {{1.5}, false};
  input.temperature.value.amount = 0.2;
  input.tint.value.amount = -0.1;
  input.offset.value.amount = 0.01;
  const auto on = makeDisplayDomain2499Transformer(inForce(input));
  // The exposure of 1.5 gets through although its control is off. The last three numbers are the
  // same with the record on and off, so they do not come from the settings.
  EXPECT_EQ(on.drt2499Input, DRT2499DisplayInput(1.5, 0.2, -0.1, 0.01, 0.258, 0.652, 0.185));
  EXPECT_TRUE(on.isDisplayGamutMapperEnabled);
  const auto off = makeDisplayDomain2499Transformer(inForce(input, false));
  EXPECT_EQ(off.drt2499Input, DRT2499DisplayInput(0, 0, 0, 0, 0.258, 0.652, 0.185));
}

// Changes one value in each of several groups, all away from their defaults, so a test can see
// which switch affects which value.
FormationUsing2499 changedFormation() {
  FormationUsing2499 f;
  f.density.value.amount = 0.8;
  f.saturation.value.amount = 1.2;
  f.base.red.value.amount = 0.1;
  f.highlights.green.value.amount = 0.2;
  f.attenuation.red.value.amount = 0.5;
  return f;
}

TEST(Open2499Settings, FormationNotInForceGivesTheFixedExitValues) {
  // None of the five changed values may show up in the result. The transform itself stays enabled,
  // so a formation out of force still renders, with fixed numbers.
  const auto t = makeOpenDomain2499Transformer(inForce(changedFormation(), false), true);
  const DRT2499SceneInput expected(1, 0.05, 0.05, 0.23, 0, 0.3, -0.02, 0.258, 0.652, 0.185, 1, 0.95592, 1, 1);
  EXPECT_EQ(t.drt2499Input, expected);
  EXPECT_TRUE(t.isDRT2499Enabled);
  // The same values the display exit of the 2499 transform uses.
  EXPECT_EQ(t.drt2499Input, displayExitSceneInput(DRT2499DisplayInput(0, 0, 0, 0, 0.258, 0.652, 0.185)));
}

TEST(Open2499Settings, ChannelsNeedTheFormationTheirGroupAndTheirControl) {
  FormationUsing2499 f = changedFormation();
  auto t = makeOpenDomain2499Transformer(inForce(f), true);
  EXPECT_EQ(t.drt2499Input.den, 0.8);
  EXPECT_EQ(t.drt2499Input.saturationIn, 1.2);
  EXPECT_EQ(t.drt2499Input.rot_r, 0.1);
  EXPECT_EQ(t.drt2499Input.rot_gh, 0.2);
  EXPECT_EQ(t.drt2499Input.att_r, 0.5);

  // Switches off one whole group and two single controls. The red attenuation returns from 0.5 to
  // 1, the red base from 0.1 to 0.05 and the density from 0.8 to 1.
  f.attenuation.isEnabled = false;
  f.base.red.isEnabled = false;
  f.density.isEnabled = false;
  t = makeOpenDomain2499Transformer(inForce(f), true);
  EXPECT_EQ(t.drt2499Input.att_r, 1);
  EXPECT_EQ(t.drt2499Input.att_g, 0.95592);
  EXPECT_EQ(t.drt2499Input.rot_r, 0.05);
  EXPECT_EQ(t.drt2499Input.rot_gh, 0.2);  // its group and control are on
  EXPECT_EQ(t.drt2499Input.den, 1);
}

TEST(Open2499Settings, TransformSwitchAndSceneToIntermediateFlagBothCount) {
  FormationUsing2499 f;
  // The flag passed in can turn the transform off although the stored switch is on by default;
  // both have to be on.
  EXPECT_FALSE(makeOpenDomain2499Transformer(inForce(f), false).isDRT2499Enabled);
  f.drt2499 = {{false}, true};
  EXPECT_FALSE(makeOpenDomain2499Transformer(inForce(f), true).isDRT2499Enabled);
  f.drt2499 = {{false}, false};  // a disabled control reads its default: on
  EXPECT_TRUE(makeOpenDomain2499Transformer(inForce(f), true).isDRT2499Enabled);
}

// Registers the table under the source's id in both the set and the map, so that a lookup with an
// equal source finds it.
ResourcePack packWith(const ColorCubeSource& source, LUTInput table) {
  ResourcePack pack;
  pack.requestIds.insert(ResourceRequestID{source});
  pack.resources.emplace(ResourceRequestID{source}, Resource{std::move(table)});
  return pack;
}

TEST(LUTSettings, MapOptionsByName) {
  using F = FormationUsingLUT;
  F f;
  f.inputColorSpace.value.selection = F::InputColorSpaceOption::undefined;
  f.inputGamutMapping.value.isOn = true;
  // An undefined input space gives no configuration at all, even with gamut mapping on. The empty
  // pack is enough because no cube source is set.
  auto t = makeOpenDomainLUTTransformer(inForce(f), ResourcePack::empty());
  EXPECT_FALSE(t.lutInputColorSpaceConfiguration);
  EXPECT_FALSE(t.lutInput);

  f.inputColorSpace = {{F::InputColorSpaceOption::sonyGamut3cine}, false};  // record-gated
  f.inputGamutMapping.value.isOn = false;
  f.inputShaper.value.selection = F::InputShaperOption::acescct;
  f.outputColorSpace.value.selection = F::OutputColorSpaceOption::rec709A;
  t = makeOpenDomainLUTTransformer(inForce(f), ResourcePack::empty());
  EXPECT_EQ(t.lutInputColorSpaceConfiguration, (LUTInputColorSpaceConfiguration{LUTInputColorSpace::sonyGamut3cine, false}));
  EXPECT_EQ(t.lutInputShaperConfiguration, (LUTInputShaperConfiguration{LUTInputShaper::acescct}));
  EXPECT_EQ(t.lutOutputColorSpaceConfiguration, (LUTOutputColorSpaceConfiguration{LUTOutputColorSpace::rec709A}));
  EXPECT_EQ(lutInputColorSpace(F::InputColorSpaceOption::acesAP1), LUTInputColorSpace::acesAP1);
  EXPECT_EQ(lutInputShaper(F::InputShaperOption::applelog), LUTInputShaper::applelog);
  EXPECT_EQ(lutOutputColorSpace(F::OutputColorSpaceOption::appleP3D65), LUTOutputColorSpace::appleP3D65);
}

TEST(LUTSettings, CubeComesFromThePackOnlyWhenTheFormationIsInForce) {
  using F = FormationUsingLUT;
  const ColorCubeSource source = ColorCubeSource::sourceData(Data(std::string_view("cube")));
  F f;
  f.colorCube = {{source}, false};  // its switch is not consulted
  f.inputColorSpace.value.selection = F::InputColorSpaceOption::rec2020;

  // The result equals a default transformer although a space and a cube are stored. The empty pack
  // causes no exception, so the cube is not looked up at all in this case.
  const auto off = makeOpenDomainLUTTransformer(inForce(f, false), ResourcePack::empty());
  EXPECT_EQ(off, OpenDomainLUTTransformer{});

  try {
    // In force, the same empty pack makes the build throw, even though the cube's own switch is
    // off. The message gives the length of "cube", 4 bytes.
    makeOpenDomainLUTTransformer(inForce(f), ResourcePack::empty());
    ADD_FAILURE() << "built without its table";
  } catch (const ResourcePack::MissingResourceError& error) {
    EXPECT_EQ(error.description, "getLut:(4 bytes)");
  }

  // With the table in the pack, its data and the dimension of 17 arrive unchanged. The assertion
  // comes first because lutInput may be empty.
  const auto on = makeOpenDomainLUTTransformer(inForce(f), packWith(source, LUTInput{Data(std::string_view("xyz")), 17}));
  ASSERT_TRUE(on.lutInput);
  EXPECT_EQ(*on.lutInput, (LutInput{Data(std::string_view("xyz")), 17, std::nullopt, false}));
}

}  // namespace
}  // namespace pelora
