/*
 * Checks the balance values of a photo against the context they belong to: defaults and clamping,
 * JSON, reading from and writing to an Edits document, steps, and a change of context. A
 * BalanceContext carries the kind of input with its default temperature and tint; a temperature is
 * in kelvin for the two RAW kinds and a small number around zero for display. Fields can be
 * assigned out-of-range numbers, and these stay until make, read, apply, step or a change of
 * context brings them back into range. Several tests are tables run through one loop, where
 * SCOPED_TRACE names the failing row.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "BalanceModel/BalanceValues.h"
#include "Coding/Hashing.h"

namespace pelora {
namespace {

// Both RAW kinds share the kelvin config, and display gets its own. Configs that are not passed
// in, such as those of tint, exposure and shadows, keep their default, so expected steps for them
// rest on BalanceConfigs::defaultValue.
BalanceConfigs configsWith(BalanceConfig contrast, BalanceConfig kelvinTemperature, BalanceConfig displayTemperature) {
  BalanceConfigs c = BalanceConfigs::defaultValue();
  c.contrast = contrast;
  c.temperature = {kelvinTemperature, kelvinTemperature, displayTemperature};
  return c;
}

// Temperature and tint take their defaults from the context and are clamped to its range: 25000
// becomes 20000 for libRAW and 1.2 becomes 0.6 for display. The other defaults are fixed numbers.
TEST(BalanceValuesTests, DefaultsPerContext) {
  const auto lib = BalanceValues::defaultValue(BalanceContext::libRAW(25000, 10));
  EXPECT_EQ(lib.temperature.value, 20000);
  EXPECT_EQ(lib.tint.value, 10);
  EXPECT_EQ(lib.contrast.value, 1.0);
  EXPECT_EQ(lib.exposure.value, 0.0);
  EXPECT_EQ(lib.highlights.value, 0.0);
  EXPECT_EQ(lib.saturation.value, 1.0);
  EXPECT_EQ(lib.shadows.value, 0.0);
  EXPECT_TRUE(lib.isEnabled);

  const auto display = BalanceValues::defaultValue(BalanceContext::display(0, 0));
  EXPECT_EQ(display.temperature.value, 0.0);
  EXPECT_EQ(display.tint.value, 0.0);
  EXPECT_EQ(BalanceValues::defaultValue(BalanceContext::display(1.2, 0)).temperature.value, 0.6);

  // Given values are clamped; a value that is not a number becomes the lower bound.
  const auto made = BalanceValues::make(false, BalanceContext::ciRAW(5000, 0), 3.0, std::nan(""), std::nullopt,
                                        -1.0, 0.5, 1000.0, 200.0);
  // The arguments of make run contrast, exposure, highlights, saturation, shadows, temperature,
  // tint. So 3.0 falls to the contrast limit 2.0, the NaN lands on the exposure minimum -6.0, and
  // 1000 rises to the kelvin minimum 2000.
  EXPECT_EQ(made.contrast.value, 2.0);
  EXPECT_EQ(made.exposure.value, -6.0);
  EXPECT_EQ(made.saturation.value, 0.0);
  EXPECT_EQ(made.shadows.value, 0.09);
  EXPECT_EQ(made.temperature.value, 2000);
  EXPECT_EQ(made.tint.value, 150);
  EXPECT_FALSE(made.isEnabled);
}

// Decoding must give back what was encoded, even a temperature of 90000 where the range ends at
// 20000. Clamping here would break the equality of the round trip.
TEST(BalanceValuesTests, JSONDoesNotClampAndNeedsEveryKey) {
  BalanceValues values = BalanceValues::defaultValue(BalanceContext::libRAW(5000, 3));
  values.temperature.value = 90000;  // out of range, kept as decoded
  const std::string json = encodeJSON(values);
  // The text is compared whole, so the order of the keys and the form of the numbers (1.0, not 1)
  // are part of what is held fixed.
  EXPECT_EQ(json,
            R"({"contrast":{"value":1.0},"exposure":{"value":0.0},"highlights":{"value":0.0},)"
            R"("saturation":{"value":1.0},"shadows":{"value":0.0},"temperature":{"value":90000.0},)"
            R"("tint":{"value":3.0},"isEnabled":true})");
  EXPECT_EQ(decodeJSON<BalanceValues>(json), values);
  // Cuts the text just before the comma of the last key and closes the object again, so the result
  // is valid JSON that lacks one key. A missing switch is an error and does not fall back to true.
  std::string withoutEnabled = json.substr(0, json.find(R"(,"isEnabled")")) + "}";
  EXPECT_THROW(decodeJSON<BalanceValues>(withoutEnabled), DecodingError);

  const Balance balance{BalanceContext::display(), BalanceValues::defaultValue(BalanceContext::display())};
  EXPECT_EQ(decodeJSON<Balance>(encodeJSON(balance)), balance);
  // The object has a context but no values, and a Balance needs both.
  EXPECT_THROW(decodeJSON<Balance>(R"({"context":{"display":{"_0":{"defaultTemperature":0,"defaultTint":0}}}})"),
               DecodingError);
}

// Each amount gets a different number in each place it could come from, so a read from the wrong
// place shows up. Contrast comes from the base grade. Saturation comes from the base grade for
// display, but from the matching input for the two RAW kinds.
TEST(BalanceValuesTests, ReadFromDocument) {
  Edits edits = Edits::defaultValue();
  edits.baseGrade.value.contrast.value.amount = 1.5;
  edits.baseGrade.value.saturation.value.amount = 1.4;
  edits.inputs.openDomainFromCIRAW.saturation.value.amount = 0.7;
  edits.inputs.openDomainFromLibRAW.saturation.value.amount = 0.6;
  edits.inputs.openDomainFromLibRAW.exposure.value.amount = 9.0;  // clamped on reading
  edits.inputs.displayDomain.temperature.value.amount = 0.2;
  edits.inputs.displayDomain.tint.value.amount = -0.1;
  edits.inputs.openDomainFromLibRAW.whiteBalance.preference =
      KWhiteBalancePreference::temperature(KTemperature{6500, true}, false);
  // Switches play no part, and the result is enabled.
  edits.baseGrade.isEnabled = false;
  // Three switches at different levels are off: the whole grade, one value in it and all inputs.
  // The amounts below them must still be read.
  edits.baseGrade.value.contrast.isEnabled = false;
  edits.inputs.isEnabled = false;

  const auto display = BalanceValues::read(edits, BalanceContext::display());
  EXPECT_EQ(display.saturation.value, 1.4);
  EXPECT_EQ(display.contrast.value, 1.5);
  EXPECT_EQ(display.temperature.value, 0.2);
  EXPECT_EQ(display.tint.value, -0.1);
  EXPECT_TRUE(display.isEnabled);

  const auto ciRAW = BalanceValues::read(edits, BalanceContext::ciRAW(5100, 4));
  // The base grade holds 1.4, yet a RAW context reads 0.7 from its own input.
  EXPECT_EQ(ciRAW.saturation.value, 0.7);
  EXPECT_EQ(ciRAW.temperature.value, 5100);  // as shot
  EXPECT_EQ(ciRAW.tint.value, 4);

  const auto libRAW = BalanceValues::read(edits, BalanceContext::libRAW(5100, 4));
  EXPECT_EQ(libRAW.saturation.value, 0.6);
  EXPECT_EQ(libRAW.exposure.value, 6.0);
  EXPECT_EQ(libRAW.temperature.value, 6500);
  // The stored preference holds a temperature only, so the tint falls back to the 4 of the context
  // while the temperature is the stored 6500.
  EXPECT_EQ(libRAW.tint.value, 4);
}

// Applying changes amounts and leaves the switches beside them alone, and it touches only the
// input that belongs to the context.
TEST(BalanceValuesTests, ApplyWritesAmountsOnly) {
  const auto context = BalanceContext::display();
  Edits edits = Edits::defaultValue();
  edits.inputs.displayDomain.exposure.isEnabled = false;
  // make already clamps the temperature from 1.0 to 0.6. The field is therefore assigned again
  // afterwards, as that is the way to hand apply a number that is out of range.
  BalanceValues values = BalanceValues::make(true, context, 1.2, 0.5, -0.3, 1.1, 0.01, 1.0, -0.2);
  values.temperature.value = 1.0;  // stored unclamped, written clamped
  values.apply(edits, context);
  EXPECT_EQ(edits.baseGrade.value.contrast.value.amount, 1.2);
  EXPECT_EQ(edits.baseGrade.value.saturation.value.amount, 1.1);
  EXPECT_EQ(edits.inputs.displayDomain.exposure.value.amount, 0.5);
  EXPECT_FALSE(edits.inputs.displayDomain.exposure.isEnabled);
  EXPECT_EQ(edits.inputs.displayDomain.temperature.value.amount, 0.6);
  EXPECT_EQ(edits.inputs.displayDomain.tint.value.amount, -0.2);
  // The context is display, so the RAW inputs must stay at their defaults.
  EXPECT_EQ(edits.inputs.openDomainFromCIRAW, InputUsingCIRAW::defaultValue());
  EXPECT_EQ(BalanceValues::read(edits, context).highlights.value, -0.3);

  // Disabled values leave the document as it was, also through a Balance.
  Edits untouched = Edits::defaultValue();
  // The switch of the values gates the whole write. The same values changed several amounts above,
  // so an unchanged document here is due to the switch alone.
  values.isEnabled = false;
  values.apply(untouched, context);
  Balance{context, values}.apply(untouched);
  EXPECT_EQ(untouched, Edits::defaultValue());
}

// Temperature and tint are each compared with the context. A part that equals it is stored as "as
// shot" without a number, and the four rows cover the four combinations: with 5000 and 5 in the
// context, 5600 and 5 store just a temperature.
TEST(BalanceValuesTests, ApplyStoresKelvinWhiteBalanceAsShotWhereItEqualsTheContext) {
  const auto context = BalanceContext::ciRAW(5000, 5);
  struct Case {
    const char* name;
    double temperature;
    double tint;
    KWhiteBalancePreference::Case expected;
  };
  const Case cases[] = {
      {"both as shot", 5000, 5, KWhiteBalancePreference::Case::asShot},
      {"temperature differs", 5600, 5, KWhiteBalancePreference::Case::temperature},
      {"tint differs", 5000, 9, KWhiteBalancePreference::Case::tint},
      {"both differ", 5600, 9, KWhiteBalancePreference::Case::custom},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Edits edits = Edits::defaultValue();
    // Whatever the preference was before.
    edits.inputs.openDomainFromCIRAW.whiteBalance.preference =
        KWhiteBalancePreference::custom(KTemperature{3000, true}, KTint{-20, false});
    // Starts with the white balance switched off, to show that replacing the preference does not
    // switch it on.
    edits.inputs.openDomainFromCIRAW.whiteBalance.isEnabled = false;
    // The empty braces are values not given, so just temperature and tint are set by the row.
    BalanceValues::make(true, context, {}, {}, {}, {}, {}, c.temperature, c.tint).apply(edits, context);
    const KWhiteBalance& wb = edits.inputs.openDomainFromCIRAW.whiteBalance;
    EXPECT_EQ(wb.preference.currentCase(), c.expected);
    EXPECT_FALSE(wb.isEnabled);
    // Reading with the same context fills in the as-shot parts again, so the pair comes back whole
    // whichever case was stored.
    const auto read = BalanceValues::read(edits, context);
    EXPECT_EQ(read.temperature.value, c.temperature);
    EXPECT_EQ(read.tint.value, c.tint);
    EXPECT_EQ(edits.inputs.openDomainFromLibRAW, InputUsingLibRAW::defaultValue());
  }
  // The tint's switch survives, and a kelvin temperature below range stores 2000.
  Edits edits = Edits::defaultValue();
  // The second flag is the tint's switch, which has to carry over into the new preference although
  // its case changes from as shot to temperature.
  edits.inputs.openDomainFromCIRAW.whiteBalance.preference = KWhiteBalancePreference::asShot(true, false);
  BalanceValues values = BalanceValues::defaultValue(context);
  // 1000 is clamped to 2000, which differs from the context's 5000, so a temperature is stored.
  // The tint is still the 5 of the context and stays as shot.
  values.temperature.value = 1000;
  values.apply(edits, context);
  const auto* stored = edits.inputs.openDomainFromCIRAW.whiteBalance.preference.extract<
      KWhiteBalancePreference::CustomTemperature>();
  // extract gives a null pointer when the preference holds another case, so this must stop the
  // test before the pointer is used.
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->temperature, (KTemperature{2000, true}));
  EXPECT_FALSE(stored->tintEnabled);
}

// Between two different RAW kinds, a value equal to the old as-shot value follows the new context,
// and a chosen one stays. Between RAW and display the two scales have nothing in common, so both
// values are replaced by the new context's defaults.
TEST(BalanceValuesTests, Adapt) {
  struct Case {
    const char* name;
    BalanceContext from;
    BalanceContext to;
    double temperature, tint;
    double expectedTemperature, expectedTint;
  };
  // In the first row 5000 equals the old as-shot temperature and becomes 5200, while tint 8
  // differs from 5 and stays. In the third, the new as-shot 30000 is clamped to 20000. The fourth
  // stays within ciRAW, so 5000 is kept although the new context says 4000.
  const Case cases[] = {
      {"ciRAW to libRAW: as-shot temperature follows, chosen tint stays", BalanceContext::ciRAW(5000, 5),
       BalanceContext::libRAW(5200, 3), 5000, 8, 5200, 8},
      {"libRAW to ciRAW: as-shot tint follows", BalanceContext::libRAW(5200, 3), BalanceContext::ciRAW(5000, 5),
       6000, 3, 6000, 5},
      {"kelvin pair clamps the new as-shot", BalanceContext::ciRAW(5000, 5), BalanceContext::libRAW(30000, 3),
       5000, 5, 20000, 3},
      {"same kind keeps even as-shot values", BalanceContext::ciRAW(5000, 5), BalanceContext::ciRAW(4000, 2), 5000,
       5, 5000, 5},
      {"kelvin to display", BalanceContext::libRAW(5200, 3), BalanceContext::display(0.9, -0.1), 6000, 8, 0.6,
       -0.1},
      {"display to kelvin", BalanceContext::display(), BalanceContext::ciRAW(4800, -160), 0.3, 0.2, 4800, -150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BalanceValues values = BalanceValues::defaultValue(c.from);
    values.temperature.value = c.temperature;
    values.tint.value = c.tint;
    values.contrast.value = 5.0;  // clamped whenever the context changes
    // The values do not remember their context, so the caller has to pass the old one for as-shot
    // values to be recognised.
    values.adapt(c.from, c.to);
    EXPECT_EQ(values.temperature.value, c.expectedTemperature);
    EXPECT_EQ(values.tint.value, c.expectedTint);
    EXPECT_EQ(values.contrast.value, 2.0);
  }
  // Equal contexts change nothing, not even out-of-range values.
  BalanceValues values = BalanceValues::defaultValue(BalanceContext::display());
  values.contrast.value = 5.0;
  BalanceValues before = values;
  values.adapt(BalanceContext::display(), BalanceContext::display());
  EXPECT_EQ(values, before);

  Balance balance{BalanceContext::ciRAW(5000, 5), BalanceValues::defaultValue(BalanceContext::ciRAW(5000, 5))};
  // Setting the context through a Balance adapts the values as well: the as-shot 5000 becomes
  // display's default 0.0. Assigning the context field alone would leave a kelvin number in a
  // display balance.
  balance.setContext(BalanceContext::display());
  EXPECT_EQ(balance.context, BalanceContext::display());
  EXPECT_EQ(balance.values.temperature.value, 0.0);
}

// A step has a base size and a multiplier for the small and large modifiers. Most kinds of value
// add it, but kelvin temperature is scaled by it, so that going up and then down returns to the
// start. The result is clamped to the range of the context.
TEST(BalanceValuesTests, Steps) {
  const auto lib = BalanceContext::libRAW(5000, 3);
  const auto display = BalanceContext::display();
  // Each config reads step, small multiplier, large multiplier. For kelvin a normal step is a
  // factor of 1 + 0.05, so 5000 becomes 5250; a large one is 1 + 0.05 * 4 = 1.2, which gives 6000.
  // Contrast 1.95 + 0.1 would be 2.05 and is clamped to 2.0.
  const auto configs = configsWith({0.1, 1.0 / 3, 3.0}, {0.05, 1.0 / 3, 4.0}, {0.05, 1.0 / 3, 3.0});
  struct Case {
    const char* name;
    BalanceID id;
    BalanceContext context;
    double start;
    BalanceDirection direction;
    BalanceModifier modifier;
    double expected;
  };
  using enum BalanceDirection;
  using enum BalanceModifier;
  const Case cases[] = {
      {"contrast clamps at 2.0", BalanceID::contrast, lib, 1.95, up, normal, 2.0},
      {"contrast down", BalanceID::contrast, lib, 2.0, down, normal, 1.9},
      {"kelvin temperature multiplies", BalanceID::temperature, lib, 5000, up, normal, 5250},
      {"and divides back", BalanceID::temperature, lib, 5250, down, normal, 5000},
      {"divides from 5000", BalanceID::temperature, lib, 5000, down, normal, 5000 / 1.05},
      {"large multiplier 1.2", BalanceID::temperature, lib, 5000, up, large, 6000},
      {"top of the range", BalanceID::temperature, lib, 20000, up, normal, 20000},
      {"display temperature adds", BalanceID::temperature, display, 0.1, up, normal, 0.15},
      {"kelvin tint adds its own step", BalanceID::tint, lib, 3, up, normal, 10},
      {"display tint", BalanceID::tint, display, 0, down, normal, -0.05},
      {"small exposure step", BalanceID::exposure, lib, 0, up, small, 1.0 / 9},
      {"shadows clamp", BalanceID::shadows, lib, -0.088, down, normal, -0.09},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    BalanceValues values = BalanceValues::defaultValue(c.context);
    // Copied before the start value is set, so it holds the defaults that the other values are
    // compared with after the step.
    const BalanceValues before = values;
    // Just the value named by the row takes the start number. These five lines cover the IDs in
    // the table; a row for saturation would need a line of its own, or its start would be ignored.
    values.temperature.value = c.id == BalanceID::temperature ? c.start : values.temperature.value;
    values.tint.value = c.id == BalanceID::tint ? c.start : values.tint.value;
    values.contrast.value = c.id == BalanceID::contrast ? c.start : values.contrast.value;
    values.exposure.value = c.id == BalanceID::exposure ? c.start : values.exposure.value;
    values.shadows.value = c.id == BalanceID::shadows ? c.start : values.shadows.value;
    const double result = values.step(c.id, c.context, configs, c.direction, c.modifier);
    // Compares with a tolerance of a few units in the last place, since products and quotients by
    // 1.05 are rounded.
    EXPECT_DOUBLE_EQ(result, c.expected);
    // The step is both stored and returned, and the two must agree after clamping.
    EXPECT_EQ(values.value(c.id), result);
    for (BalanceID other : allCases<BalanceID>()) {
      if (other != c.id) {
        EXPECT_EQ(values.value(other), before.value(other));
      }
    }
  }
  EXPECT_NEAR(5000 / 1.05, 4761.904761904, 1e-6);
}

// Compares a value with the default of the context. Exposure at 0.0000005 still counts as equal to
// 0, so there is a small tolerance, while 4800 against the context's 5000 is less.
TEST(BalanceValuesTests, RelativeValues) {
  const auto context = BalanceContext::ciRAW(5000, 0);
  BalanceValues values = BalanceValues::defaultValue(context);
  values.exposure.value = 0.0000005;
  values.saturation.value = 1.2;
  values.temperature.value = 4800;
  EXPECT_EQ(values.relativeValue(BalanceID::exposure, context), BalanceRelativeValue::eq);
  EXPECT_EQ(values.relativeValue(BalanceID::saturation, context), BalanceRelativeValue::gt);
  EXPECT_EQ(values.relativeValue(BalanceID::temperature, context), BalanceRelativeValue::lt);
  EXPECT_EQ(values.relativeValue(BalanceID::tint, context), BalanceRelativeValue::eq);
}

TEST(BalanceValuesTests, RangesMappingsAndLabels) {
  EXPECT_EQ(BalanceValues::range(BalanceID::temperature, BalanceContextType::libRAW), (ClosedRange{2000, 20000}));
  EXPECT_EQ(BalanceValues::range(BalanceID::tint, BalanceContextType::display), (ClosedRange{-0.6, 0.6}));
  EXPECT_EQ(BalanceValues::range(BalanceID::shadows, BalanceContextType::ciRAW), (ClosedRange{-0.09, 0.09}));
  // The two sides of 1.0 are scaled separately, so the default sits in the middle of the view. One
  // straight line from 0.1 to 2.0 would put 1.0 at about -0.05.
  EXPECT_DOUBLE_EQ(BalanceContrast::realToView(0.1), -1);
  EXPECT_DOUBLE_EQ(BalanceContrast::realToView(1.0), 0);
  EXPECT_DOUBLE_EQ(BalanceContrast::realToView(2.0), 1);
  // For kelvin, 5000 is the middle of the view even though the context's own temperature is 0
  // here. For display the number passes through unchanged, though 5000 is far outside its range.
  EXPECT_EQ(BalanceTemperature::realToView(5000, BalanceContext::libRAW(0, 0)), 0);
  EXPECT_EQ(BalanceTemperature::realToView(5000, BalanceContext::display()), 5000);
  EXPECT_EQ(BalanceLabel{BalanceID::temperature}.text(), "Temp");
  EXPECT_EQ(BalanceShortLabel{BalanceID::tint}.key(), "TN");
}

}  // namespace
}  // namespace pelora
