/*
 * Checks the real tool records against the JSON they are stored as and the values that rendering
 * code reads from them. One generic check walks the default JSON of each tool, comparing its
 * amounts, removing its top-level keys and flipping its switches in turn. The tests after it cover
 * what is special to a tool: slider curves, option names, the conversion of old grain gains,
 * seeds, the two-case vignette mode and the presets. EffectiveValue is used near the end to
 * confirm that disabled settings read as defaults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "Coding/Hashing.h"
#include "Coding/JSON.h"
#include "Dependencies/BuiltinDependencies.h"
#include "EditsModel/EffectiveValue.h"
#include "EditsModel/Tools/BaseGrade.h"
#include "EditsModel/Tools/Border.h"
#include "EditsModel/Tools/ColorControls.h"
#include "EditsModel/Tools/Contrast.h"
#include "EditsModel/Tools/Denoise.h"
#include "EditsModel/Tools/Diffusion.h"
#include "EditsModel/Tools/FilmResponse.h"
#include "EditsModel/Tools/Grain.h"
#include "EditsModel/Tools/Halation.h"
#include "EditsModel/Tools/LensCorrections.h"
#include "EditsModel/Tools/Sharpen.h"
#include "EditsModel/Tools/Vignette.h"
#include "EditsModel/Tools/WhiteBalance.h"
#include "EditsModel/Tools/WhiteBalancePresets.h"
#include "ToolDecodeFailure.h"

namespace pelora {
namespace {

// ---------------------------------------------------------------------------
// Every tool record: defaults, required keys, enabled flags

template <class T>
struct ToolCase {
  using Tool = T;
  std::vector<double> amounts;  // every "amount" of the default, in JSON order
};

// Walks the JSON depth first and appends to the caller's vector, so the result follows the order
// of the keys.
void collectAmounts(const Json& json, std::vector<double>& out) {
  if (json.is_object()) {
    for (const auto& [key, value] : json.items()) {
      // The number test matters because a tool may have a field that is itself called amount. In
      // Halation that key holds a whole control, so the walk must go on inside it to reach the
      // number.
      if (key == "amount" && value.is_number())
        out.push_back(value.get<double>());
      else
        collectAmounts(value, out);
    }
  } else if (json.is_array()) {
    for (const auto& value : json) collectAmounts(value, out);
  }
}

// Calls `visit` with a pointer to every object holding "isEnabled".
void forEachSwitch(Json& json, const std::function<void(Json&)>& visit) {
  if (!json.is_object()) return;
  // An object is visited before its children, and before its items are iterated, so the callback
  // may erase and re-add the key without disturbing a loop that is running over the same object.
  if (json.contains("isEnabled")) visit(json);
  for (auto& [key, value] : json.items()) forEachSwitch(value, visit);
}

// Takes the expected amounts in JSON order and the expected number of switches at any depth. The
// count guards the switch loop: if the walk found no switches, its checks would not run and
// nothing else would fail.
template <class T>
void checkTool(std::vector<double> expectedAmounts, std::size_t expectedSwitches) {
  // Adds the tool's default JSON to any failure below, which shows which of the many calls failed.
  SCOPED_TRACE(encodeJSON(T::defaultValue()));
  const T& def = T::defaultValue();
  EXPECT_EQ(def, T{});
  Json json = toJson(def);
  EXPECT_EQ(fromJson<T>(json), def);

  std::vector<double> amounts;
  collectAmounts(json, amounts);
  EXPECT_EQ(amounts, expectedAmounts);

  for (const auto& [key, value] : json.items()) {
    // Works on a fresh copy for each key, so exactly one key is missing at a time. Only top-level
    // keys are removed here; nested switches are covered further down.
    Json missing = json;
    missing.erase(key);
    EXPECT_THROW(fromJson<T>(missing), DecodingError) << "without " << key;
  }

  std::size_t switches = 0;
  // The control is a reference into json, so changing it changes the document that is decoded on
  // the next lines.
  forEachSwitch(json, [&](Json& control) {
    ++switches;
    EXPECT_TRUE(control["isEnabled"].get<bool>());
    control["isEnabled"] = false;
    // Decoding must succeed with the switch off, and the result must differ from the default,
    // which shows that the flag is both read and compared.
    T changed = fromJson<T>(json);
    EXPECT_NE(changed, def);
    control["isEnabled"] = true;
    control.erase("isEnabled");
    EXPECT_THROW(fromJson<T>(json), DecodingError);
    // Puts the erased key back; otherwise decoding would throw for each switch visited after this
    // one.
    control["isEnabled"] = true;
  });
  EXPECT_EQ(switches, expectedSwitches);
}

TEST(Tools, DefaultsRequiredKeysAndSwitches) {
  checkTool<BaseGrade>({1.0, 0.0, 1.0, 0.0}, 4);
  checkTool<Contrast>({1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 1.0, 1.0}, 9);
  std::vector<double> colorControls{1.0};
  // One base saturation and seven colors with three amounts each make 1 + 7 * 3 = 22 amounts, each
  // behind its own switch.
  for (int i = 0; i < 7; ++i) colorControls.insert(colorControls.end(), {0.0, 1.0, 0.0});
  checkTool<ColorControls>(colorControls, 22);
  checkTool<Border>({1.33, 0.0, 0.0, 0.125, 0.0, 0.0, 0.2}, 7);
  checkTool<Diffusion>({0.0, 1.0, 0.94, 1.0, 1.26}, 5);
  checkTool<Denoise>({0.0, 0.25, 1.0}, 3);
  // The lens corrections hold on/off settings only, so no amounts are found and just the switches
  // are counted.
  checkTool<DNGCorrections>({}, 1);
  checkTool<EmbeddedCorrections>({}, 2);
  checkTool<LensfunCorrections>({}, 2);
  // Eleven amounts but twelve switches: the base curve is a choice, which has a switch and no
  // amount.
  checkTool<FilmResponse>({1.0, 0.0, 0.0, 1.0, 1.0, 1.0, 1.0, 0.0, 0.0, 0.0, 0.0}, 12);
  // Eight amounts and nine switches, the extra one belonging to autoSoften. The seed is a bare
  // number under its own key, so it appears in neither count.
  checkTool<Grain>({0.0, 1.0, 1.0, 1.0, 1.0, 0.0, 0.0, -0.5}, 9);
  checkTool<Halation>({0.0, 1.0, 1.0, 0.282, 0.166}, 6);
  checkTool<Sharpen>({0.0, 0.1, 0.0, 0.5}, 4);
  // The mode adds a switch around the aspect ratio's own control, hence seven switches for six
  // amounts.
  checkTool<Vignette>({0.0, 0.5, 1.0, 0.5, 0.0, 0.0}, 7);
  checkTool<WhiteBalance>({0.0, 0.0}, 2);
}

TEST(BaseGrade, DefaultJSON) {
  EXPECT_EQ(encodeJSON(BaseGrade::defaultValue()),
            R"({"contrast":{"value":{"amount":1.0},"isEnabled":true},"highlight":{"value":{"amount":0.0},"isEnabled":true},)"
            R"("saturation":{"value":{"amount":1.0},"isEnabled":true},"shadow":{"value":{"amount":0.0},"isEnabled":true}})");
  // Comparing addresses shows that repeated calls return the same object, not equal copies.
  EXPECT_EQ(&BaseGrade::defaultValue(), &BaseGrade::defaultValue()) << "built once";
}

TEST(SliderMappings, KnownPoints) {
  // The scale is not linear: 0.5 and 1.5 lie equally far from the default 1.0, yet map to
  // -0.542857 and 0.513514. The ends 0.1 and 2.0 land on -1 and 1.
  EXPECT_NEAR(BaseGrade::Contrast::realToView(0.5), -0.542857, 1e-6);
  EXPECT_NEAR(BaseGrade::Contrast::realToView(1.5), 0.513514, 1e-6);
  EXPECT_NEAR(BaseGrade::Contrast::realToView(0.1), -1.0, 1e-12);
  EXPECT_NEAR(BaseGrade::Contrast::realToView(2.0), 1.0, 1e-12);
  EXPECT_NEAR(BaseGrade::Contrast::viewToReal(0.5), 1.486486, 1e-6);
  EXPECT_NEAR(BaseGrade::Shadow::realToView(0.045), 0.5, 1e-12);
  EXPECT_NEAR(BaseGrade::Shadow::viewToReal(0.5), 0.045, 1e-12);
  // Exact equality, since both settings are expected to run the same computation.
  EXPECT_EQ(Contrast::ContrastAmount::realToView(0.5), BaseGrade::Contrast::realToView(0.5));
  EXPECT_NEAR(Contrast::Gain::viewToReal(1.0), 1.275862, 1e-6);
  // Slider values are not limited to -1 and 1 here; a gain of 2.0 gives 3.33.
  EXPECT_NEAR(Contrast::Gain::realToView(2.0), 10.0 / 3.0, 1e-12);
  EXPECT_NEAR(Contrast::Gain::realToView(0.5), -2.0, 1e-12);
  EXPECT_NEAR(Contrast::Gain::realToView(1.5), 1.764706, 1e-6);
  double powerAtNeutral = Contrast::Power::realToView(1.0);
  EXPECT_EQ(powerAtNeutral, 0.0);
  // The equality above passes for either zero, so the sign bit is checked apart: the neutral power
  // maps to negative zero.
  EXPECT_TRUE(std::signbit(powerAtNeutral));
  EXPECT_NEAR(Contrast::Power::realToView(3.0), 3.3333, 1e-4);
  EXPECT_NEAR(Contrast::Power::realToView(0.2), -3.3332, 1e-4);
  EXPECT_NEAR(Contrast::Power::realToView(2.0), 2.1212, 1e-4);
  // The round trip is held to a far tighter tolerance than the points above, whose expected values
  // are rounded to four decimals.
  EXPECT_NEAR(Contrast::Power::viewToReal(Contrast::Power::realToView(3.0)), 3.0, 1e-12);
  EXPECT_NEAR(Contrast::Lift::realToView(-0.075), -0.5, 1e-12);
  EXPECT_NEAR(Contrast::Offset::realToView(0.1), 0.5, 1e-12);
  // This mapping returns its input unchanged.
  EXPECT_EQ(Contrast::Highlight::realToView(0.3), 0.3);
}

TEST(ColorControls, KeysInOrderAndSeparateSaturations) {
  std::string json = encodeJSON(ColorControls::defaultValue());
  std::vector<std::size_t> positions;
  // The quotes are part of the search text, so a key matches as a whole and not inside a longer
  // name.
  for (const char* key : {"\"baseSat\"", "\"red\"", "\"skin\"", "\"yellow\"", "\"green\"", "\"cyan\"", "\"blue\"",
                          "\"magenta\""})
    positions.push_back(json.find(key));
  EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
  ColorControls controls;
  controls.baseSat.value.amount = 1.5;
  // The base saturation is a separate field; raising it leaves the saturation of a single color at
  // 1.0.
  EXPECT_EQ(controls.skin.sat.value.amount, 1.0);
  controls.skin.sat.isEnabled = false;
  EXPECT_NE(controls, ColorControls::defaultValue());
}

TEST(LensCorrections, SameSwitchesGiveTheSameJSON) {
  EmbeddedCorrections embedded;
  // The inner value is the setting's isOn and the outer one the control's isEnabled.
  embedded.vignette = {{false}, true};
  LensfunCorrections lensfun;
  lensfun.vignette = {{false}, true};
  // Both types produce the same text, so the JSON alone does not tell which kind of correction it
  // came from.
  EXPECT_EQ(encodeJSON(embedded), encodeJSON(lensfun));
  // The two flags are distinct states. Reading a disabled control through EffectiveValue gives its
  // default, which is on for distortion, so switching the correction off takes isOn = false with
  // the control enabled.
  EmbeddedCorrections onInsideOff;
  onInsideOff.distortion = {{true}, false};
  EmbeddedCorrections offInsideOn;
  offInsideOn.distortion = {{false}, true};
  EXPECT_NE(onInsideOff, offInsideOn);
  EXPECT_NE(onInsideOff, EmbeddedCorrections::defaultValue());
  EXPECT_NE(offInsideOn, EmbeddedCorrections::defaultValue());
}

TEST(FilmResponse, BaseCurveOptions) {
  auto options = FilmResponse::BaseCurve::options();
  // Stops here on a wrong count, because front() and back() need a list that is not empty.
  ASSERT_EQ(options.size(), 13u);
  EXPECT_EQ(options.front(), FilmResponse::BaseCurveOption::linear);
  EXPECT_EQ(optionTitle(options.front()), "None");
  EXPECT_EQ(options.back(), FilmResponse::BaseCurveOption::strongBW);
  EXPECT_EQ(optionTitle(options.back()), "Strong B&W");
  EXPECT_EQ(optionTitle(FilmResponse::BaseCurveOption::cprint), "C Print");
  EXPECT_EQ(enumText(FilmResponse::BaseCurveOption::classicPrintV3), "classicPrintV3");
  // Text lookup reports a mismatch as an empty optional; the same text inside JSON becomes a
  // dataCorrupted error. Display titles such as "None" are refused too.
  EXPECT_EQ(enumFromText<FilmResponse::BaseCurveOption>("Linear"), std::nullopt);
  for (const char* bad : {R"({"selection":"Linear"})", R"({"selection":"None"})"})
    EXPECT_EQ(toolDecodeFailure<FilmResponse::BaseCurve>(bad).kind(), DecodingError::Kind::dataCorrupted);
}

TEST(Grain, UnversionedBaseGainIsConvertedOnce) {
  using Base = Grain::Gains::Base;
  // A missing version and a null one both mark an amount on the old scale. Decoding converts it
  // and stamps v1, so a saved and reloaded gain is not converted a second time.
  for (const char* legacy : {R"({"amount":1.0})", R"({"amount":1.0,"version":null})"}) {
    Base base = decodeJSON<Base>(legacy);
    EXPECT_EQ(base.amount, 1.5);
    EXPECT_EQ(base.version, Base::Version::v1);
    EXPECT_EQ(encodeJSON(base), R"({"amount":1.5,"version":"v1"})");
  }
  // The expected results lie on 3a / (a + 1): 0.5 gives 1.5 / 1.5 = 1.0, 1.0 gives 3 / 2 = 1.5,
  // 2.0 gives 6 / 3 = 2.0 and 0 stays 0. At -1 the divisor is zero.
  EXPECT_EQ(decodeJSON<Base>(R"({"amount":0.5})").amount, 1.0);
  EXPECT_EQ(decodeJSON<Base>(R"({"amount":2.0})").amount, 2.0);
  EXPECT_EQ(decodeJSON<Base>(R"({"amount":0.0})").amount, 0.0);
  // An amount already marked v1 is taken as it stands.
  EXPECT_EQ(decodeJSON<Base>(R"({"amount":1.0,"version":"v1"})").amount, 1.0);
  EXPECT_EQ(toolDecodeFailure<Base>(R"({"amount":1.0,"version":"v2"})").kind(), DecodingError::Kind::dataCorrupted);
  EXPECT_EQ(toolDecodeFailure<Base>(R"({"version":"v1"})").kind(), DecodingError::Kind::keyNotFound);
  // An old amount of -1 has no value on the new scale; refusing it beats a
  // value that could never be saved again.
  EXPECT_EQ(toolDecodeFailure<Base>(R"({"amount":-1.0})").kind(), DecodingError::Kind::dataCorrupted);

  // Conversion belongs to decoding: a value built in memory without a version keeps its amount and
  // is written with a null version.
  EXPECT_EQ(encodeJSON(Base{0.5, std::nullopt}), R"({"amount":0.5,"version":null})");
  // Decoding this same content would give 1.0 with v1, which is the default, but in memory the two
  // are unequal because neither the amount nor the version matches.
  EXPECT_NE((Base{0.5, std::nullopt}), Base::defaultValue());
  EXPECT_NE((Base{0.5, std::nullopt}), (Base{0.5, Base::Version::v1}));
  EXPECT_EQ(Base::defaultValue().version, Base::Version::v1);
  EXPECT_EQ(Base::defaultValue().amount, 1.0);
  static_assert(Ranged<Base> && Defaultable<Base>);
}

TEST(Grain, DefaultJSONAndSeed) {
  // The seed comes first as a plain number with no control around it, and the base gain carries
  // its version beside the amount.
  EXPECT_EQ(encodeJSON(Grain::defaultValue()),
            R"({"seed":0.0,"autoSoften":{"value":{"isOn":true},"isEnabled":true},)"
            R"("colorGrain":{"value":{"amount":0.0},"isEnabled":true},)"
            R"("gains":{"base":{"value":{"amount":1.0,"version":"v1"},"isEnabled":true},)"
            R"("red":{"value":{"amount":1.0},"isEnabled":true},"green":{"value":{"amount":1.0},"isEnabled":true},)"
            R"("blue":{"value":{"amount":1.0},"isEnabled":true}},)"
            R"("preGrainBlur":{"value":{"amount":0.0},"isEnabled":true},"size":{"value":{"amount":0.0},"isEnabled":true},)"
            R"("tonalBias":{"value":{"amount":-0.5},"isEnabled":true}})");
  Grain seeded = Grain::defaultValue();
  seeded.seed = 0.25;
  EXPECT_NE(seeded, Grain::defaultValue());
  EXPECT_NE(hashValue(seeded), hashValue(Grain::defaultValue()));
}

TEST(Grain, NewSeedReplacesOnlyTheSeed) {
  Grain grain;
  // Set away from its default so that a newSeed that reset the other fields would be caught by the
  // last comparison.
  grain.size.value.amount = 0.3;
  Grain before = grain;
  // The seed is drawn from the random generator in the current dependencies, so overriding that
  // generator makes the result predictable.
  withDependencies([](DependencyValues& values) { values.set<RandomNumberGenerator>(RandomNumberGenerator::constant(0.75)); },
                   [&] { grain.newSeed(); });
  EXPECT_EQ(grain.seed, 0.75);
  withDependencies([](DependencyValues& values) { values.set<RandomNumberGenerator>(RandomNumberGenerator::seeded(7)); },
                   [&] { grain.newSeed(); });
  EXPECT_GE(grain.seed, 0.0);
  EXPECT_LE(grain.seed, 1.0);
  // With the old seed put back, comparing the whole record shows that no other field moved.
  grain.seed = before.seed;
  EXPECT_EQ(grain, before);
}

TEST(Grain, AutoSoftenTiesTheBlurToTheSize) {
  Grain grain;
  grain.size.value.amount = 0.5;
  grain.preGrainBlur.value.amount = 0.9;
  // With autoSoften on, the blur set by hand is overwritten: a size of 0.5 gives 0.125. With it
  // off, the call leaves 0.9 in place.
  grain.applyAutoSoften();
  EXPECT_EQ(grain.preGrainBlur.value.amount, 0.125);
  grain.autoSoften.value.isOn = false;
  grain.preGrainBlur.value.amount = 0.9;
  grain.applyAutoSoften();
  EXPECT_EQ(grain.preGrainBlur.value.amount, 0.9);
}

TEST(Vignette, ModeHoldsExactlyOneCase) {
  using Mode = Vignette::Mode;
  std::string json = encodeJSON(Vignette::defaultValue().mode);
  // The case is the single key inside value, and its payload sits under "_0".
  EXPECT_EQ(json, R"({"value":{"lens":{"_0":{"aspectRatio":{"value":{"amount":0.5},"isEnabled":true}}}},"isEnabled":true})");
  // The first text names both cases and the second names none; each is reported at "value", the
  // place of the mode inside its control.
  for (const char* bad : {R"({"value":{"lens":{"_0":{"aspectRatio":{"value":{"amount":0.5},"isEnabled":true}}},)"
                          R"("print":{"_0":{"cornerRadius":{"value":{"amount":0.25},"isEnabled":true}}}},"isEnabled":true})",
                          R"({"value":{},"isEnabled":true})"}) {
    auto error = toolDecodeFailure<Control<Mode>>(bad);
    EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.");
    EXPECT_EQ(error.codingPath(), "value");
  }
  EXPECT_EQ(toolDecodeFailure<Mode>(R"({"print":{"_0":{}}})").kind(), DecodingError::Kind::keyNotFound);
  // The unknown key "x" is not counted, so this still holds exactly one case although the object
  // has two keys.
  EXPECT_EQ(decodeJSON<Mode>(R"({"lens":{"_0":{"aspectRatio":{"value":{"amount":0.7},"isEnabled":false}}},"x":1})")
                .asLens()
                ->aspectRatio,
            (Control<Vignette::LensMode::AspectRatio>{{0.7}, false}));
  EXPECT_EQ(decodeJSON<Mode>(R"({"print":{"_0":{"cornerRadius":{"value":{"amount":0.8},"isEnabled":true}}}})")
                .asPrint()
                ->cornerRadius.value.amount,
            0.8);
}

TEST(Vignette, CaseAccess) {
  using Mode = Vignette::Mode;
  Vignette::LensMode lens;
  lens.aspectRatio.value.amount = 0.25;
  Vignette::PrintMode print;
  EXPECT_NE(Mode::lens(lens), Mode::print(print)) << "same amount and flag, different cases";
  // The case itself has to enter the hash, not just the payload.
  EXPECT_NE(hashValue(Mode::lens(lens)), hashValue(Mode::print(print)));
  EXPECT_EQ(Mode::defaultValue(), Mode::lens());
  EXPECT_EQ(Mode::print().currentCase(), Mode::Case::print);
  // Asking for the case that is not held gives a null pointer, so callers must test it before use.
  EXPECT_EQ(Mode::print().asLens(), nullptr);
  EXPECT_EQ(Mode::defaultOf(Mode::Case::print), Mode::print(Vignette::PrintMode::defaultValue()));

  Vignette vignette;
  vignette.mode = {Mode::print(print), false};
  EffectiveValue<Vignette> effective(vignette, true, true);
  // The fallback is the default of the whole mode, the lens case, and not the default of the
  // stored print case.
  EXPECT_EQ(effective.controlValue(&Vignette::mode), Mode::defaultValue()) << "disabled mode reads as the default";
}

TEST(Tools, DisabledSettingsReachRenderersAsDefaults) {
  Halation halation;
  halation.green = {{0.9}, false};
  halation.amount.value.amount = 0.7;
  halation.clipNegative = {{false}, true};
  EffectiveValue<Halation> effective(halation, true, true);
  EXPECT_EQ(effective.controlValue(&Halation::green).amount, 0.282);
  EXPECT_EQ(effective.controlValue(&Halation::amount).amount, 0.7);
  // With the tool itself off, even enabled settings read as defaults: the amount goes from 0.7 to
  // 0.0, and clipNegative, stored as false, reads as true.
  EffectiveValue<Halation> off(halation, false, true);
  EXPECT_EQ(off.controlValue(&Halation::amount).amount, 0.0);
  EXPECT_TRUE(off.controlValue(&Halation::clipNegative).isOn);

  Sharpen sharpen;
  sharpen.offset = {{0.9}, false};
  EXPECT_EQ(EffectiveValue<Sharpen>(sharpen, true, true).controlValue(&Sharpen::offset).amount, 0.5);
}

TEST(WhiteBalancePresets, SevenInOrder) {
  const auto& presets = WhiteBalancePreset::allCases();
  ASSERT_EQ(presets.size(), 7u);
  EXPECT_EQ(presets.front(), WhiteBalancePreset::asShot());
  // The as-shot preset carries no numbers, so code that applies presets must handle empty
  // temperature and tint.
  EXPECT_FALSE(presets.front().temperature.has_value());
  EXPECT_FALSE(presets.front().tint.has_value());
  EXPECT_EQ(WhiteBalancePreset::daylight().temperature, WhiteBalancePreset::flash().temperature);
  // The two share a temperature, so a preset cannot be recognized by its temperature alone.
  EXPECT_NE(WhiteBalancePreset::daylight(), WhiteBalancePreset::flash());
  // An empty optional does not equal 0.0, so this also shows that the tint is present and zero.
  EXPECT_EQ(WhiteBalancePreset::tungsten().tint, 0.0);
  EXPECT_EQ(WhiteBalancePreset::fluorescent().name, "Fluorescent");
  EXPECT_EQ(presets.back().id, WhiteBalancePreset::ID::flash);
}

}  // namespace
}  // namespace pelora
