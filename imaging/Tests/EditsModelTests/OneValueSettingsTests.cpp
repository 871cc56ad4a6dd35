/*
 * Puts lists of setting types through one shared body of checks, so a type added to a list gets
 * the whole body. Amount settings are checked for default, range, JSON and hashing. The mapped
 * ones, all of which are in that first list too, are checked again for their two slider
 * conversions. Switches and the choice setting go through a local helper that takes the expected
 * default JSON as an argument. Where the kind of a decoding failure matters, toolDecodeFailure
 * hands back the thrown error.
 */
#include <gtest/gtest.h>

#include "Coding/Hashing.h"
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
#include "ToolDecodeFailure.h"

namespace pelora {
namespace {

// ---------------------------------------------------------------------------
// Every one-value setting, by shape

using AmountSettings = ::testing::Types<
    BaseGrade::Contrast, BaseGrade::Highlight, BaseGrade::Saturation, BaseGrade::Shadow, Contrast::ContrastAmount,
    Contrast::ContrastPivot, Contrast::Shadow, Contrast::Highlight, Contrast::Gain, Contrast::Lift, Contrast::Offset,
    Contrast::Power, Contrast::Saturation, ColorControls::Hue, ColorControls::Sat, ColorControls::Lum,
    Border::AspectRatio, Border::Blur, Border::Exposure, Border::Radius, Border::Temperature, Border::Tint,
    Border::Thickness, Diffusion::Amount, Diffusion::Radius, Diffusion::Red, Diffusion::Green, Diffusion::Blue,
    Denoise::BlurRadius, Denoise::LumContribution, Denoise::ChromContribution, FilmResponse::BaseCurveMix,
    FilmResponse::Contrast, FilmResponse::DisplayBlackTarget, FilmResponse::DisplayWhiteTarget, FilmResponse::HighMix,
    FilmResponse::Saturation, FilmResponse::ShadowMix, FilmResponse::Temperature, FilmResponse::TemperatureSkew,
    FilmResponse::Tint, FilmResponse::TintSkew, Grain::ColorGrain, Grain::PreGrainBlur, Grain::Size,
    Grain::TonalBias, Grain::Gains::Red, Grain::Gains::Green, Grain::Gains::Blue, Halation::Amount, Halation::Size,
    Halation::Red, Halation::Green, Halation::Blue, Sharpen::Amount, Sharpen::Size, Sharpen::Power, Sharpen::Offset,
    Vignette::Exposure, Vignette::Size, Vignette::Softness, Vignette::Temperature, Vignette::Tint,
    Vignette::LensMode::AspectRatio, Vignette::PrintMode::CornerRadius, WhiteBalance::Temperature,
    WhiteBalance::Tint>;

// GoogleTest needs a fixture template to attach a typed suite to. It stays empty because the
// checks share no state.
template <class T>
class AmountSetting : public ::testing::Test {};
TYPED_TEST_SUITE(AmountSetting, AmountSettings);

TYPED_TEST(AmountSetting, DefaultLiesInRangeAndRoundTrips) {
  using T = TypeParam;
  // On two bools != is an exclusive or, so a type that satisfies neither concept stops the build
  // as well.
  static_assert(Ranged<T> != RangeMapped<T>, "a setting is ranged or mapped, never both");
  const T& value = T::defaultValue();
  EXPECT_EQ(value, T{});
  EXPECT_EQ(value.amount, T::defaultAmount);
  constexpr ClosedRange range = settingRange<T>();
  EXPECT_LT(range.lowerBound, range.upperBound);
  EXPECT_TRUE(range.contains(value.amount));
  EXPECT_EQ(decodeJSON<T>(encodeJSON(value)), value);
  // Decoding takes the number as written even where 7.5 lies outside the setting's range, and it
  // skips the unknown key. Code that needs a value in range has to check it after decoding.
  EXPECT_EQ(decodeJSON<T>(R"({"amount": 7.5, "ignored": true})").amount, 7.5) << "nothing clamps";
  EXPECT_EQ(toolDecodeFailure<T>(R"({"other": 1})").kind(), DecodingError::Kind::keyNotFound);
  // A number inside a string is not converted; it counts as the wrong type, not as corrupted data.
  EXPECT_EQ(toolDecodeFailure<T>(R"({"amount": "1"})").kind(), DecodingError::Kind::typeMismatch);
  // The two zeros compare equal as doubles but differ in their sign bit. A hash taken from the raw
  // bits would break the rule that equal values hash alike.
  EXPECT_EQ(T{-0.0}, T{0.0});
  EXPECT_EQ(hashValue(T{-0.0}), hashValue(T{0.0}));
  EXPECT_EQ(encodeJSON(Control<T>::defaultValue()),
            R"({"value":)" + encodeJSON(value) + R"(,"isEnabled":true})");
}

using MappedSettings =
    ::testing::Types<BaseGrade::Contrast, BaseGrade::Shadow, Contrast::ContrastAmount, Contrast::Shadow,
                     Contrast::Highlight, Contrast::Gain, Contrast::Lift, Contrast::Offset, Contrast::Power>;

template <class T>
class MappedSetting : public ::testing::Test {};
TYPED_TEST_SUITE(MappedSetting, MappedSettings);

TYPED_TEST(MappedSetting, ScalesAreInversesWithTheDefaultAtZero) {
  using T = TypeParam;
  static_assert(RangeMapped<T>);
  // The default sits at the slider's zero, whatever its real amount is: a default of 1.0 and one
  // of 0.0 both map to 0.
  EXPECT_NEAR(T::realToView(T::defaultAmount), 0.0, 1e-12);
  constexpr ClosedRange range = settingRange<T>();
  for (int i = 0; i <= 100; ++i) {
    // The steps cover both ends of the range: i = 0 gives the lower bound, 50 the middle and 100
    // the upper bound. The range is in real units, since x goes into realToView first.
    double x = range.lowerBound + (range.upperBound - range.lowerBound) * i / 100.0;
    EXPECT_NEAR(T::viewToReal(T::realToView(x)), x, 1e-12) << x;
  }
}

TEST(SwitchAndChoiceSettings, DefaultsAndForms) {
  // The argument serves only to deduce T; its value is not read. Taking it by value keeps decltype
  // free of a reference, so T can be constructed and named in the calls below.
  auto check = [](auto setting, std::string_view json) {
    using T = decltype(setting);
    EXPECT_EQ(T::defaultValue(), T{});
    EXPECT_EQ(encodeJSON(T::defaultValue()), json);
    EXPECT_EQ(decodeJSON<T>(json), T::defaultValue());
    // An empty object is refused instead of falling back to the default, so the single key is
    // required.
    EXPECT_THROW(decodeJSON<T>("{}"), DecodingError);
  };
  check(DNGCorrections::Stage2{}, R"({"isOn":true})");
  check(EmbeddedCorrections::Distortion{}, R"({"isOn":true})");
  check(EmbeddedCorrections::Vignette{}, R"({"isOn":true})");
  check(LensfunCorrections::Distortion{}, R"({"isOn":true})");
  check(LensfunCorrections::Vignette{}, R"({"isOn":true})");
  check(Halation::ClipNegative{}, R"({"isOn":true})");
  check(Grain::AutoSoften{}, R"({"isOn":true})");
  // The choice is stored under its enumerator name; its display title plays no part in the JSON.
  check(FilmResponse::BaseCurve{}, R"({"selection":"linear"})");
  // The number 1 is not taken for true.
  EXPECT_EQ(toolDecodeFailure<Halation::ClipNegative>(R"({"isOn":1})").kind(), DecodingError::Kind::typeMismatch);
}

}  // namespace
}  // namespace pelora
