/*
 * Exercises the setting macros, Control, ControlWithDefault, EffectiveValue and ClosedRange on two
 * small records declared here, so the real tools can change without touching these tests.
 * Compile-time assertions first pin which concepts each kind of type satisfies. The later tests
 * build on one another's ideas: a Control pairs a value with a switch, and EffectiveValue walks
 * from a document down to a setting, carrying the switches along and giving defaults where
 * something on the way is off.
 */
#include <gtest/gtest.h>

#include "Coding/Hashing.h"
#include "EditsModel/Control.h"
#include "EditsModel/EffectiveValue.h"
#include "EditsModel/OneValueSettings.h"

namespace pelora {
namespace {

// Halving and doubling are exact for the binary fractions used here, so the tests can compare with
// EXPECT_EQ instead of a tolerance: 0.5 maps to 0.25.
struct HalfMapping {
  static double realToView(double a) { return a / 2; }
  static double viewToReal(double v) { return v * 2; }
};

// Holds one setting of each kind, each behind its own switch. The record itself has no isEnabled,
// which is why it fails Branchable below while Document passes.
struct Tool {
  // Each option pairs the enumerator, whose name is the JSON text, with a title for display.
  PELORA_OPTION_ENUM(Curve, (linear, "None"), (strong, "Strong B&W"))
  PELORA_AMOUNT_SETTING(Gain, 1.0, 0.0, 2.0);
  PELORA_MAPPED_AMOUNT_SETTING(Lift, 0.0, -1.0, 1.0, HalfMapping);
  PELORA_SWITCH_SETTING(Clip, true);
  PELORA_CHOICE_SETTING(Shape, Curve, linear);

  Control<Gain> gain;
  Control<Lift> lift;
  Control<Clip> clip;
  Control<Shape> shape;
  PELORA_RECORD(Tool, gain, lift, clip, shape)
  static const Tool& defaultValue() {
    // A function-local static is built once, on first use, so callers can hold the returned
    // reference for the rest of the program.
    static const Tool kDefault{};
    return kDefault;
  }
};

// Holds the same Tool twice, once behind a Control and once bare, so the tests can compare
// stepping through a member's own switch with stepping into a member that has none.
struct Document {
  Control<Tool> tool;
  Tool plain;
  bool isEnabled = true;
  PELORA_RECORD(Document, tool, plain, isEnabled)
  static const Document& defaultValue() {
    static const Document kDefault{};
    return kDefault;
  }
};

static_assert(Defaultable<Tool::Gain> && Ranged<Tool::Gain> && !RangeMapped<Tool::Gain>);
// Mapped settings fail Ranged on purpose: the two concepts exclude each other, while settingRange
// still serves the mapped types.
static_assert(RangeMapped<Tool::Lift> && !Ranged<Tool::Lift>);
static_assert(Defaultable<Tool::Clip> && !Ranged<Tool::Clip> && !RangeMapped<Tool::Clip>);
static_assert(Optioned<Tool::Shape> && !Optioned<Tool::Gain>);
static_assert(Controllable<Control<Tool::Gain>> && Defaultable<Control<Tool::Gain>>);
// ControlWithDefault keeps its default in each object, so the type as a whole has no default to
// offer.
static_assert(Controllable<ControlWithDefault<double>> && !Defaultable<ControlWithDefault<double>>);
static_assert(Branchable<Document> && !Branchable<Tool> && !Branchable<EffectiveValue<Document>>);
static_assert(!Modifiable<Tool> && !Controllable<Tool>);

TEST(SettingTypes, OneLineDeclarationsCarryDefaultsRangesAndOptions) {
  EXPECT_EQ(Tool::Gain{}, Tool::Gain::defaultValue());
  EXPECT_EQ(Tool::Gain::defaultValue().amount, 1.0);
  EXPECT_EQ(settingRange<Tool::Gain>(), (ClosedRange{0.0, 2.0}));
  EXPECT_EQ(Tool::Lift::realToView(0.5), 0.25);
  EXPECT_TRUE(Tool::Clip::defaultValue().isOn);
  // ASSERT stops the test here on a wrong size, since the next line indexes element 1.
  ASSERT_EQ(Tool::Shape::options().size(), 2u);
  EXPECT_EQ(Tool::Shape::options()[1], Tool::Curve::strong);
  EXPECT_EQ(optionTitle(Tool::Curve::strong), "Strong B&W");
  EXPECT_EQ(encodeJSON(Tool::Shape{Tool::Curve::strong}), R"({"selection":"strong"})");
  EXPECT_EQ(encodeJSON(Tool::Clip{}), R"({"isOn":true})");
  EXPECT_EQ(decodeJSON<Tool::Gain>(R"({"amount":5.0,"other":1})").amount, 5.0);  // no clamping

  try {
    // Matching is by exact case: "Strong" is neither the name "strong" nor the title "Strong B&W".
    // The error also carries the key at which decoding failed.
    decodeJSON<Tool::Shape>(R"({"selection":"Strong"})");
    FAIL();
  } catch (const DecodingError& error) {
    EXPECT_EQ(error.kind(), DecodingError::Kind::dataCorrupted);
    EXPECT_EQ(error.codingPath(), "selection");
  }
}

TEST(SettingTypes, NegativeZeroEqualsZeroAndHashesAlike) {
  EXPECT_EQ(Tool::Lift{-0.0}, Tool::Lift{0.0});
  EXPECT_EQ(hashValue(Tool::Lift{-0.0}), hashValue(Tool::Lift{0.0}));
}

TEST(Control, DefaultEncodesValueThenSwitch) {
  EXPECT_EQ(encodeJSON(Control<Tool::Gain>::defaultValue()), R"({"value":{"amount":1.0},"isEnabled":true})");
  EXPECT_EQ(Control<Tool::Gain>{}, Control<Tool::Gain>::defaultValue());
}

TEST(Control, DecodingRequiresBothKeysAndDropsUnknownOnes) {
  EXPECT_THROW(decodeJSON<Control<Tool::Gain>>(R"({"value":{"amount":0.0}})"), DecodingError);
  EXPECT_THROW(decodeJSON<Control<Tool::Gain>>(R"({"isEnabled":true})"), DecodingError);
  EXPECT_THROW(decodeJSON<Control<Tool::Gain>>(R"({"value":{"amount":"x"},"isEnabled":true})"), DecodingError);
  auto control = decodeJSON<Control<Tool::Gain>>(R"({"value":{"amount":0.5},"isEnabled":false,"extra":3})");
  // The unknown key "extra" is dropped on decoding, so encoding the control again does not bring
  // it back.
  EXPECT_EQ(control, (Control<Tool::Gain>{{0.5}, false}));
  EXPECT_EQ(encodeJSON(control), R"({"value":{"amount":0.5},"isEnabled":false})");
}

TEST(Control, ModifiedIgnoresSwitchAndResetTurnsItOn) {
  Control<Tool::Gain> off{Tool::Gain{}, false};
  // Being switched off does not count as a modification; only the value is compared with the
  // default.
  EXPECT_FALSE(off.isModified());
  // Resetting restores the value and also turns the switch on, so an off control comes back
  // enabled even though its value had not changed.
  off.reset();
  EXPECT_TRUE(off.isEnabled);
  EXPECT_FALSE(off.isModified());

  Control<Tool::Gain> changed{{1.5}, true};
  EXPECT_TRUE(changed.isModified());
  changed.reset();
  EXPECT_EQ(changed, Control<Tool::Gain>::defaultValue());
  EXPECT_EQ(changed.controlDefault(), Tool::Gain::defaultValue());

  changed.value.amount = 0.25;  // member access leaves the switch alone
  EXPECT_TRUE(changed.isEnabled);
}

TEST(Control, SwitchTakesPartInEqualityAndHashing) {
  Control<Tool::Gain> on{{0.5}, true};
  Control<Tool::Gain> off{{0.5}, false};
  EXPECT_NE(on, off);
  // Unequal values may share a hash in general; this pins that the switch is fed into it, for this
  // pair at least.
  EXPECT_NE(hashValue(on), hashValue(off));
}

TEST(ControlWithDefault, ComparesWithItsOwnDefault) {
  // The fields are value, default and switch, in that order. Resetting copies the second into the
  // first: 6.0 goes back to 5.0 and the switch turns on.
  ControlWithDefault<double> control{5.0, 5.0, false};
  EXPECT_FALSE(control.isModified());
  control.value = 6.0;
  EXPECT_TRUE(control.isModified());
  control.reset();
  EXPECT_EQ(control, (ControlWithDefault<double>{5.0, 5.0, true}));
  // The same two numbers in swapped places must hash differently, so the hash has to depend on
  // field order.
  EXPECT_NE(hashValue(ControlWithDefault<double>{5.0, 4.0, true}), hashValue(ControlWithDefault<double>{4.0, 5.0, true}));
}

Document changedDocument() {
  Document document;
  document.tool.value.gain.value.amount = 1.5;
  document.tool.value.lift = {{0.5}, false};
  document.plain.gain.value.amount = 0.25;
  return document;
}

TEST(EffectiveValue, ReadsStoredValuesOnlyWhereEverythingIsOn) {
  EffectiveValue effective(changedDocument());
  // The branch step takes in the control's own switch; the part step then moves to the value
  // inside, which has no switch of its own.
  auto tool = effective.branch(&Document::tool).part(&Control<Tool>::value);
  EXPECT_TRUE(tool.isEnabled());
  EXPECT_EQ(tool.controlValue(&Tool::gain).amount, 1.5);
  EXPECT_EQ(tool.controlValue(&Tool::lift).amount, 0.0);  // disabled control: its default
  EXPECT_EQ(effective.valueOrDefault(&Document::plain).gain.value.amount, 0.25);
  EXPECT_EQ(effective.memberOrBaseDefault(&Document::plain).gain.value.amount, 0.25);
}

TEST(EffectiveValue, SwitchedOffDocumentYieldsDefaultsEverywhere) {
  Document document = changedDocument();
  document.isEnabled = false;
  EffectiveValue effective(document);
  EXPECT_FALSE(effective.isBaseEnabled);
  EXPECT_TRUE(effective.isParentEnabled);

  auto toolControl = effective.branch(&Document::tool);
  // After a branch the two flags split the state: the base flag is the child's own switch, still
  // on, and the parent flag says that something above is off. Both must be on for a stored value
  // to be read.
  EXPECT_TRUE(toolControl.isBaseEnabled);
  EXPECT_FALSE(toolControl.isParentEnabled);
  auto tool = toolControl.part(&Control<Tool>::value);
  EXPECT_EQ(tool.controlValue(&Tool::gain).amount, 1.0);
  EXPECT_EQ(effective.controlValue(&Document::tool), Tool::defaultValue());
  // The two fallbacks differ in source: one is the default of the member's type, the other is that
  // member taken from the default document.
  EXPECT_EQ(effective.valueOrDefault(&Document::plain), Tool::defaultValue());
  EXPECT_EQ(effective.memberOrBaseDefault(&Document::plain), Document::defaultValue().plain);
}

TEST(EffectiveValue, PartOfSwitchedOffBaseIsOffTwice) {
  // The flags given here are used as they stand; the document's own isEnabled is true and does not
  // override them.
  EffectiveValue<Document> effective(Document{}, false, true);
  auto plain = effective.part(&Document::plain);
  // A part has no switch to report, so it takes the combined state of its base for both flags.
  EXPECT_FALSE(plain.isBaseEnabled);
  EXPECT_FALSE(plain.isParentEnabled);

  // The explicit return type keeps this a reference into the document; without it the lambda would
  // return a copy.
  auto selected = effective.part([](const Document& d) -> const Control<Tool::Gain>& { return d.plain.gain; });
  EXPECT_FALSE(selected.isEnabled());
}

TEST(EffectiveValue, ConstructionFromSwitchableValueAndParent) {
  Document document;
  document.isEnabled = false;
  // With two arguments the base flag is read from the document's isEnabled, and the second
  // argument is the parent flag.
  EffectiveValue<Document> effective(document, true);
  EXPECT_FALSE(effective.isBaseEnabled);
  EXPECT_TRUE(effective.isParentEnabled);
  EXPECT_EQ(EffectiveValue<Document>::defaultValue(), EffectiveValue<Document>(Document{}, true, true));
  // The edit runs on a copy of the default document, and the result starts with everything on.
  auto changed = EffectiveValue<Document>::fromDefault([](Document& d) { d.plain.gain.value.amount = 2.0; });
  EXPECT_EQ(changed.base.plain.gain.value.amount, 2.0);
  EXPECT_TRUE(changed.isEnabled());
}

TEST(EffectiveValue, JSONFormRoundTripsAndRequiresEveryKey) {
  EffectiveValue<Control<Tool::Gain>> effective({{0.5}, true}, false, true);
  std::string json = encodeJSON(effective);
  EXPECT_EQ(json, R"({"base":{"value":{"amount":0.5},"isEnabled":true},"isBaseEnabled":false,"isParentEnabled":true})");
  EXPECT_EQ(decodeJSON<EffectiveValue<Control<Tool::Gain>>>(json), effective);
  EXPECT_THROW(decodeJSON<EffectiveValue<Control<Tool::Gain>>>(
                   R"({"base":{"value":{"amount":0.5},"isEnabled":true},"isBaseEnabled":false})"),
               DecodingError);
  // Only the base flag differs between the two, so it must take part in the hash.
  EXPECT_NE(hashValue(effective), hashValue(EffectiveValue<Control<Tool::Gain>>({{0.5}, true}, true, true)));
}

TEST(ClosedRange, CodesAsTwoNumbersLowerFirst) {
  // Whole numbers are written with a decimal point, yet integers are accepted when read. Reversed
  // bounds, a wrong count or an object are refused.
  EXPECT_EQ(encodeJSON(ClosedRange{-150, 150}), "[-150.0,150.0]");
  EXPECT_EQ(decodeJSON<ClosedRange>("[0, 1]"), (ClosedRange{0, 1}));
  EXPECT_THROW(decodeJSON<ClosedRange>("[2, 1]"), DecodingError);
  EXPECT_THROW(decodeJSON<ClosedRange>("[1]"), DecodingError);
  EXPECT_THROW(decodeJSON<ClosedRange>(R"({"lower":1})"), DecodingError);
}

}  // namespace
}  // namespace pelora
