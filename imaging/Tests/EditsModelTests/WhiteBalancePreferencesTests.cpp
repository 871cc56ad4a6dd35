/*
 * Pins down how a white balance preference is coded, resolved and written back. A preference
 * records, for temperature and tint separately, whether the component follows the shot or carries
 * its own value. Reading combines it with the as-shot values into a concrete pair; writing takes
 * such a pair and chooses the preference case again by comparing each component with the shot. The
 * K and F families go through the same rules with different fields and ranges.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "Coding/Hashing.h"
#include "EditsModel/Tools/WhiteBalancePreferences.h"

namespace pelora {
namespace {

using KShot = AsShotWhiteBalance<KWhiteBalance>;
using FShot = AsShotWhiteBalance<FWhiteBalance>;

// The negative half keeps the families apart: as-shot values of the F family must not pass where K
// values are required.
static_assert(KWhiteBalanceDefaultValues<KShot> && !KWhiteBalanceDefaultValues<FShot>);
static_assert(FWhiteBalanceDefaultValues<FShot>);
static_assert(RangeMapped<KTemperature> && RangeMapped<KTint> && Ranged<FTemperature> && Ranged<FTint>);
static_assert(Branchable<KWhiteBalance> && Branchable<KTemperature> && Branchable<FTint>);
static_assert(Defaultable<KWhiteBalance> && Defaultable<KWhiteBalancePreference> && Defaultable<FWhiteBalance>);
static_assert(!std::is_same_v<KWhiteBalance, FWhiteBalance>);

TEST(KWhiteBalance, DefaultJSON) {
  // The comparison is on text, so key order and the positional names _0 and _1 are part of the
  // stored format.
  EXPECT_EQ(encodeJSON(KWhiteBalance::defaultValue()),
            R"({"preference":{"asShot":{"_0":true,"_1":true}},"isEnabled":true})");
  EXPECT_EQ(decodeJSON<KWhiteBalance>(R"({"preference":{"asShot":{"_0":true,"_1":true}},"isEnabled":true})"),
            KWhiteBalance::defaultValue());
  EXPECT_EQ(KWhiteBalance{}, KWhiteBalance::defaultValue());
  EXPECT_EQ(FWhiteBalance::defaultValue().preference, FWhiteBalancePreference::asShot(true, true));
}

TEST(KWhiteBalance, ComponentsRoundTripWithTheirRanges) {
  auto preference = KWhiteBalancePreference::custom(KTemperature{5600, false}, KTint{12, true});
  std::string json = encodeJSON(preference);
  // Neither component was given a range, so the type's own range is written. The tint's 12 also
  // sits under the key kelvin.
  EXPECT_EQ(json, R"({"custom":{"_0":{"kelvin":5600.0,"isEnabled":false,"range":[2000.0,20000.0]},)"
                  R"("_1":{"kelvin":12.0,"isEnabled":true,"range":[-150.0,150.0]}}})");
  EXPECT_EQ(decodeJSON<KWhiteBalancePreference>(json), preference);
  EXPECT_EQ(encodeJSON(FTemperature{0.5, true}), R"({"amount":0.5,"isEnabled":true,"range":[-2.5,2.0]})");

  // In turn: reversed bounds, no range, no enable flag. None of them falls back to a default.
  for (const char* bad : {R"({"kelvin":5000,"isEnabled":true,"range":[3,1]})", R"({"kelvin":5000,"isEnabled":true})",
                          R"({"kelvin":5000,"range":[0,1]})"})
    EXPECT_THROW(decodeJSON<KTemperature>(bad), DecodingError) << bad;
}

TEST(KWhiteBalance, PreferenceHoldsExactlyOneCase) {
  // Two known cases, only an unknown key, and no key at all end in the same error.
  for (const char* bad : {R"({"asShot":{"_0":true,"_1":true},"custom":{}})", R"({"other":1})", "{}"}) {
    try {
      decodeJSON<KWhiteBalancePreference>(bad);
      ADD_FAILURE() << bad;
    } catch (const DecodingError& error) {
      EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
      EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.");
    }
  }
  // An unknown key beside one known case is ignored, so only known keys count towards the one
  // expected.
  EXPECT_EQ(decodeJSON<KWhiteBalancePreference>(R"({"asShot":{"_0":false,"_1":true},"x":2})"),
            KWhiteBalancePreference::asShot(false, true));
  EXPECT_THROW(decodeJSON<KWhiteBalancePreference>(R"({"asShot":{"_0":false}})"), DecodingError);
}

TEST(KWhiteBalance, StoredRangesTakePartInEqualityButNotInResolution) {
  // 6000 lies far outside 0 to 1, yet the value is neither clamped nor refused, here or when
  // decoded below.
  KTemperature narrow{6000, true, {0, 1}};
  auto a = KWhiteBalancePreference::temperature(narrow, true);
  auto b = KWhiteBalancePreference::temperature(KTemperature{6000, true}, true);
  EXPECT_NE(a, b);
  EXPECT_NE(hashValue(a), hashValue(b));
  KWhiteBalance balance{a, true};
  auto resolved = balance.resolvedTemperatureAndTint(KShot{5200, 8});
  // Resolving swaps the stored range for the type's range and leaves the kelvin value alone.
  EXPECT_EQ(resolved.value.temperature.range, KTemperature::typeRange);
  EXPECT_EQ(resolved.value.temperature.kelvin, 6000);
  EXPECT_EQ(decodeJSON<KTemperature>(R"({"kelvin":6000,"isEnabled":true,"range":[0,1]})"), narrow);
}

TEST(KWhiteBalance, ReadingResolvesAgainstTheAsShotValues) {
  KWhiteBalance balance{KWhiteBalancePreference::asShot(false, true), false};
  auto resolved = balance.resolvedTemperatureAndTint(KShot{5200, 8});
  // The numbers come from the shot and the flags from the preference, so 5200 arrives switched
  // off.
  EXPECT_EQ(resolved.value.temperature, (KTemperature{5200, false}));
  EXPECT_EQ(resolved.value.tint, (KTint{8, true}));
  EXPECT_EQ(resolved.value.temperature.range, (ClosedRange{2000, 20000}));
  EXPECT_EQ(resolved.value.tint.range, (ClosedRange{-150, 150}));
  // The default is the shot with both components on, whatever flags the preference holds.
  EXPECT_EQ(resolved.defaultValue, (KTemperatureAndTint{{5200, true}, {8, true}}));
  EXPECT_FALSE(resolved.isEnabled);

  struct Case {
    KWhiteBalancePreference preference;
    KTemperatureAndTint expected;
  };
  // In the one-sided cases the bare flag belongs to the other component, which takes its number
  // from the shot: a tint of 8 in the second case, a temperature of 5200 in the third.
  for (const Case& c : {
           Case{KWhiteBalancePreference::custom({6000, true}, {-20, false}), {{6000, true}, {-20, false}}},
           Case{KWhiteBalancePreference::temperature({6000, false}, true), {{6000, false}, {8, true}}},
           Case{KWhiteBalancePreference::tint(false, {30, true}), {{5200, false}, {30, true}}},
       }) {
    EXPECT_EQ(KWhiteBalance{c.preference}.resolvedTemperatureAndTint(KShot{5200, 8}).value, c.expected);
  }
}

TEST(KWhiteBalance, WritingKeepsAsShotComponentsAsShot) {
  const KShot shot{5200, 8};
  auto write = [&](KWhiteBalance balance, KTemperatureAndTint value) {
    // Passes the opposite of the balance's switch on purpose, so the last check of this test can
    // show that writing ignores it.
    balance.setResolvedTemperatureAndTint(shot, {value, value, !balance.isEnabled});
    return balance;
  };
  KWhiteBalance base;
  EXPECT_EQ(write(base, {{5200, true}, {8, false}}).preference, KWhiteBalancePreference::asShot(true, false));
  // The temperature equals the shot's 5200 and shrinks to its flag, while 9 differs from 8 and is
  // stored as an own tint.
  EXPECT_EQ(write(base, {{5200, false}, {9, true}}).preference,
            KWhiteBalancePreference::tint(false, KTint{9, true}));
  EXPECT_EQ(write(base, {{5300, true}, {8, true}}).preference,
            KWhiteBalancePreference::temperature(KTemperature{5300, true}, true));
  EXPECT_EQ(write(base, {{5300, true}, {9, true}}).preference,
            KWhiteBalancePreference::custom({5300, true}, {9, true}));
  // The next double above 5200 already counts as an own temperature: the comparison with the shot
  // is exact, without a tolerance.
  double nextUp = std::nextafter(5200.0, 1e9);
  EXPECT_EQ(write(base, {{nextUp, true}, {8, true}}).preference.currentCase(),
            KWhiteBalancePreference::Case::temperature);
  EXPECT_TRUE(write(base, {{5200, true}, {8, true}}).isEnabled) << "the balance's own switch stays";
}

TEST(KWhiteBalance, AnUnchangedWriteCanNormaliseACustomPreference) {
  KWhiteBalance balance{KWhiteBalancePreference::custom({5200, true}, {9, true, {-1, 1}})};
  // The empty change still reads and writes back. 5200 matches the shot and becomes a bare flag; 9
  // does not and stays, but its range of -1 to 1 gives way to the type's.
  balance.modifyResolvedTemperatureAndTint(KShot{5200, 8}, [](auto&) {});
  EXPECT_EQ(balance.preference, KWhiteBalancePreference::tint(true, KTint{9, true}));
  EXPECT_EQ(balance.preference.extract<KWhiteBalancePreference::CustomTint>()->tint.range, KTint::typeRange);
}

TEST(KWhiteBalance, SwitchingAnAsShotComponentOffKeepsItAsShot) {
  KWhiteBalance balance;
  // Only the flag changes and the number still equals the shot's 8, so no own tint is stored.
  balance.modifyResolvedTemperatureAndTint(KShot{5200, 8}, [](auto& resolved) { resolved.value.tint.isEnabled = false; });
  EXPECT_EQ(balance.preference, KWhiteBalancePreference::asShot(true, false));
}

TEST(FWhiteBalance, SharesTheRules) {
  FWhiteBalance balance;
  balance.modifyResolvedTemperatureAndTint(FShot{0.0, 0.0},
                                           [](auto& resolved) { resolved.value.temperature.amount = 0.3; });
  EXPECT_EQ(balance.preference, FWhiteBalancePreference::temperature(FTemperature{0.3, true}, true));
  EXPECT_EQ(encodeJSON(balance),
            R"({"preference":{"temperature":{"_0":{"amount":0.3,"isEnabled":true,"range":[-2.5,2.0]},"_1":true}},)"
            R"("isEnabled":true})");
  // The tint was left as-shot by the write, so it follows the new shot's 0.2 and is not frozen at
  // the earlier 0.0.
  EXPECT_EQ(balance.resolvedTemperatureAndTint(FShot{0.1, 0.2}).value.tint, (FTint{0.2, true}));
}

TEST(KWhiteBalance, SliderMappings) {
  EXPECT_NEAR(KTemperature::realToView(2000), -1.0, 1e-12);
  // The middle of the slider is 5000, not the arithmetic middle of 11000, so the mapping cannot be
  // one straight line over the whole range.
  EXPECT_EQ(KTemperature::realToView(5000), 0.0);
  EXPECT_NEAR(KTemperature::realToView(20000), 1.0, 1e-12);
  EXPECT_NEAR(KTint::realToView(-150), -1.0, 1e-12);
  EXPECT_EQ(KTint::realToView(0), 0.0);
  EXPECT_NEAR(KTint::realToView(150), 1.0, 1e-12);
  // A step of 0.125 is exact in binary, so the loop really reaches 1.0 and checks 17 positions,
  // both ends included.
  for (double v = -1.0; v <= 1.0; v += 0.125) {
    EXPECT_NEAR(KTemperature::realToView(KTemperature::viewToReal(v)), v, 1e-12);
    EXPECT_NEAR(KTint::realToView(KTint::viewToReal(v)), v, 1e-12);
  }
}

}  // namespace
}  // namespace pelora
