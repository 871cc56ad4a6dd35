/*
 * Checks the colour-matrix keys, the two formations and the three inputs of an edit document,
 * mainly through their JSON. Default values are encoded, compared and decoded again, then keys are
 * removed or values altered to show which documents are refused. The types differ in strictness:
 * the 2499 formation and the display domain and CIRAW inputs fail on a missing key, while the
 * LibRAW input fills the gap with a default. The modification tests tie isModified and reset to
 * the switches as well as to the values.
 */
#include <gtest/gtest.h>

#include "Coding/Hashing.h"
#include "Coding/JSON.h"
#include "EditsModel/ColorMatrixKey.h"
#include "EditsModel/FormationUsing2499.h"
#include "EditsModel/FormationUsingLUT.h"
#include "EditsModel/InputUsingCIRAW.h"
#include "EditsModel/InputUsingDisplayDomain.h"
#include "EditsModel/InputUsingLibRAW.h"

namespace pelora {
namespace {

// Gives tests access to the kind and description of a decoding error. Use it where the sort of
// failure matters; EXPECT_THROW is enough where any DecodingError will do.
template <class T>
DecodingError inputsDecodeFailure(std::string_view text) {
  try {
    decodeJSON<T>(text);
  } catch (const DecodingError& error) {
    return error;
  }
  ADD_FAILURE() << "decoded " << text;
  return DecodingError(DecodingError::Kind::dataCorrupted, "", "");
}

// These assertions fail at compile time if a type stops meeting the concept, before any test can
// run.
static_assert(Modifiable<FormationUsing2499> && Modifiable<FormationUsingLUT> && Modifiable<InputUsingLibRAW> &&
              Modifiable<InputUsingCIRAW> && Modifiable<InputUsingDisplayDomain>);
static_assert(Branchable<FormationUsing2499::Attenuation> && Branchable<FormationUsing2499::Base> &&
              Branchable<FormationUsing2499::Highlights>);
static_assert(Optioned<FormationUsingLUT::InputShaper> && Optioned<FormationUsingLUT::InputColorSpace> &&
              Optioned<FormationUsingLUT::OutputColorSpace> && Optioned<InputUsingLibRAW::HighlightsMode>);
static_assert(Defaultable<FormationUsingLUT::ColorCube> && Defaultable<InputUsingLibRAW::ColorMatrix>);

// ---------------------------------------------------------------------------
// Colour-matrix keys

TEST(ColorMatrixKey, LegacyWordsReadAsKindsWithoutId) {
  // Older documents hold a bare string here instead of an object. It is read as a type with no id,
  // and encoding writes the object form, so a legacy word does not survive a round trip.
  ColorMatrixKey libraw = decodeJSON<ColorMatrixKey>(R"("libraw")");
  EXPECT_EQ(libraw, (ColorMatrixKey{std::nullopt, ColorMatrixType::librawBuiltin}));
  EXPECT_EQ(encodeJSON(libraw), R"({"id":null,"type":"librawBuiltin"})");
  EXPECT_EQ(decodeJSON<ColorMatrixKey>(R"("alternative")"),
            (ColorMatrixKey{std::nullopt, ColorMatrixType::librawLegacyAlt}));
  // The type adobe is valid inside the object form, but it is not one of the legacy words, so the
  // bare string fails as a wrong JSON type rather than as bad data.
  EXPECT_EQ(inputsDecodeFailure<ColorMatrixKey>(R"("adobe")").kind(), DecodingError::Kind::typeMismatch);
}

TEST(ColorMatrixKey, ObjectForm) {
  // A null id is accepted and means no id, yet the key itself has to be there, as the next check
  // shows.
  EXPECT_EQ(decodeJSON<ColorMatrixKey>(R"({"id":null,"type":"adobe"})"),
            (ColorMatrixKey{std::nullopt, ColorMatrixType::adobe}));
  EXPECT_EQ(inputsDecodeFailure<ColorMatrixKey>(R"({"type":"adobe"})").kind(), DecodingError::Kind::keyNotFound);
  EXPECT_EQ(inputsDecodeFailure<ColorMatrixKey>(R"({"id":null})").kind(), DecodingError::Kind::keyNotFound);
  // Type names are case sensitive: "Adobe" has the right JSON type but matches no case, hence
  // dataCorrupted.
  EXPECT_EQ(inputsDecodeFailure<ColorMatrixKey>(R"({"id":null,"type":"Adobe"})").kind(), DecodingError::Kind::dataCorrupted);

  ColorMatrixKey withId{ColorMatrixID::cameralist(UUID::fromInteger(10)), ColorMatrixType::pelora};
  std::string json = encodeJSON(withId);
  // The integer 10 becomes the final hex digit A. Letters are written in upper case, and the
  // decoder below takes the lower case form as the same id.
  EXPECT_EQ(json, R"({"id":{"cameralist":{"_0":"00000000-0000-0000-0000-00000000000A"}},"type":"pelora"})");
  EXPECT_EQ(decodeJSON<ColorMatrixKey>(json), withId);
  EXPECT_EQ(decodeJSON<ColorMatrixKey>(R"({"id":{"cameralist":{"_0":"00000000-0000-0000-0000-00000000000a"}},"type":"pelora"})"),
            withId);
  EXPECT_NE(withId, (ColorMatrixKey{std::nullopt, ColorMatrixType::pelora}));
  // With both ids absent, the type alone must keep two keys apart.
  EXPECT_NE((ColorMatrixKey{std::nullopt, ColorMatrixType::librawBuiltin}),
            (ColorMatrixKey{std::nullopt, ColorMatrixType::librawLegacyAlt}));
  EXPECT_EQ(inputsDecodeFailure<ColorMatrixKey>(R"({"id":{"cameralist":{"_0":"nope"}},"type":"pelora"})").kind(),
            DecodingError::Kind::dataCorrupted);
}

TEST(ColorMatrixID, ExactlyOneCase) {
  // The unknown key "x" does not count towards the number of cases, so this object still holds
  // exactly one.
  EXPECT_EQ(decodeJSON<ColorMatrixID>(R"({"cameralist":{"_0":"00000000-0000-0000-0000-000000000001"},"x":1})")
                .asCameralist(),
            UUID::fromInteger(1));
  // An empty object holds no case at all. The description is compared word for word, so changing
  // the message breaks this test.
  auto error = inputsDecodeFailure<ColorMatrixID>("{}");
  EXPECT_EQ(error.kind(), DecodingError::Kind::typeMismatch);
  EXPECT_EQ(error.description(), "Invalid number of keys found, expected one.");
}

// ---------------------------------------------------------------------------
// Formations

TEST(FormationUsing2499, DefaultForm) {
  // Working on the parsed tree lets single amounts be checked without pinning the whole text or
  // its key order.
  Json json = toJson(FormationUsing2499::defaultValue());
  EXPECT_EQ(json["attenuation"]["green"]["value"]["amount"], 0.95592);
  EXPECT_EQ(json["base"]["blue"]["value"]["amount"], 0.23);
  EXPECT_EQ(json["highlights"]["blue"]["value"]["amount"], -0.02);
  EXPECT_EQ(json["drt2499"], (Json{{"value", {{"isOn", true}}}, {"isEnabled", true}}));
  EXPECT_EQ(json["highlights"]["isEnabled"], true);
  EXPECT_EQ(fromJson<FormationUsing2499>(json), FormationUsing2499::defaultValue());
  EXPECT_FALSE(FormationUsing2499::defaultValue().isModified());
  for (const char* key : {"attenuation", "base", "density", "drt2499", "highlights", "saturation"}) {
    // A fresh copy for every key, so that exactly one is missing and the other five cannot hide
    // the failure.
    Json missing = json;
    missing.erase(key);
    EXPECT_THROW(fromJson<FormationUsing2499>(missing), DecodingError) << key;
  }
  // The switch of a nested group is required as well, not just the keys at the top level.
  Json groupWithoutSwitch = json;
  groupWithoutSwitch["base"].erase("isEnabled");
  EXPECT_THROW(fromJson<FormationUsing2499>(groupWithoutSwitch), DecodingError);
}

TEST(FormationUsing2499, SwitchesMakeItModifiedAndResetRestoresThem) {
  FormationUsing2499 formation;
  // Only a switch changes here, no amount, and that alone has to count as a modification.
  formation.base.isEnabled = false;
  EXPECT_TRUE(formation.isModified());
  formation.reset();
  EXPECT_EQ(formation, FormationUsing2499::defaultValue());
  formation.density.isEnabled = false;
  EXPECT_TRUE(formation.isModified());

  FormationUsing2499 outOfRange;
  // The amount comes back exactly as stored: coding neither clamps 0.9 nor refuses it.
  outOfRange.base.red.value.amount = 0.9;
  EXPECT_EQ(fromJson<FormationUsing2499>(toJson(outOfRange)).base.red.value.amount, 0.9);
  FormationUsing2499 negativeZero;
  // Negative zero compares equal to zero but has a different bit pattern. Equal values must hash
  // alike, so a hash over the raw bits would break the second check.
  negativeZero.highlights.red.value.amount = -0.0;
  EXPECT_EQ(negativeZero, FormationUsing2499::defaultValue());
  EXPECT_EQ(hashValue(negativeZero), hashValue(FormationUsing2499::defaultValue()));
}

TEST(FormationUsingLUT, DefaultForm) {
  // The absent cube source is left out, giving an empty value object, whereas the unset selections
  // are written as "undefined".
  EXPECT_EQ(encodeJSON(FormationUsingLUT::defaultValue()),
            R"({"colorCube":{"value":{},"isEnabled":true},"inputGamutMapping":{"value":{"isOn":true},"isEnabled":true},)"
            R"("inputShaper":{"value":{"selection":"undefined"},"isEnabled":true},)"
            R"("inputColorSpace":{"value":{"selection":"undefined"},"isEnabled":true},)"
            R"("outputColorSpace":{"value":{"selection":"undefined"},"isEnabled":true}})");
  EXPECT_EQ(decodeJSON<FormationUsingLUT>(encodeJSON(FormationUsingLUT::defaultValue())), FormationUsingLUT::defaultValue());
  EXPECT_FALSE(FormationUsingLUT::defaultValue().isModified());
  // An explicit null reads like a missing source, and encoding drops the key, so null is not
  // written back.
  auto cube = decodeJSON<FormationUsingLUT::ColorCube>(R"({"source":null})");
  EXPECT_FALSE(cube.source.has_value());
  EXPECT_EQ(encodeJSON(cube), "{}");
}

TEST(FormationUsingLUT, ModifiedBySourceOrSwitch) {
  FormationUsingLUT formation;
  formation.colorCube.value.source = ColorCubeSource::sourceData(Data(std::string_view("LUT_3D_SIZE 2")));
  EXPECT_TRUE(formation.isModified());
  FormationUsingLUT other = formation;
  // The two sources differ in their last byte only, 2 against 3, so equality has to look at the
  // contents of the data.
  other.colorCube.value.source = ColorCubeSource::sourceData(Data(std::string_view("LUT_3D_SIZE 3")));
  EXPECT_NE(formation, other);
  formation.reset();
  EXPECT_EQ(formation, FormationUsingLUT::defaultValue());
  formation.outputColorSpace.isEnabled = false;
  EXPECT_TRUE(formation.isModified());
}

TEST(FormationUsingLUT, Options) {
  using Out = FormationUsingLUT::OutputColorSpaceOption;
  // The text must match exactly, including the spelling picewiseSRGB. It is what documents store
  // and is separate from the title shown for the option.
  for (auto [text, option] : {std::pair{"rec709A", Out::rec709A}, std::pair{"picewiseSRGB", Out::picewiseSRGB},
                              std::pair{"power22P3D65", Out::power22P3D65}})
    EXPECT_EQ(decodeJSON<FormationUsingLUT::OutputColorSpace>(std::string(R"({"selection":")") + text + "\"}").selection,
              option);
  // The candidates are a wrong capital, a shortened name and a name that is no output colour
  // space; none may fall back to undefined.
  for (const char* bad : {"Rec709A", "rec709", "arriLogC3"})
    EXPECT_EQ(inputsDecodeFailure<FormationUsingLUT::OutputColorSpace>(std::string(R"({"selection":")") + bad + "\"}").kind(),
              DecodingError::Kind::dataCorrupted);

  auto spaces = FormationUsingLUT::InputColorSpace::options();
  std::vector<std::string_view> texts;
  for (auto option : spaces) texts.push_back(enumText(option));
  // Pins both the set and the order of the twelve options, so inserting or moving one requires a
  // change here.
  EXPECT_EQ(texts, (std::vector<std::string_view>{"undefined", "acesAP1", "arriWideGamut3", "arriWideGamut4",
                                                  "canonCinemaGamut", "davinciWideGamut", "fgamutc", "rec2020",
                                                  "redWideGamutRGB", "panasonicVGamut", "sonyGamut3", "sonyGamut3cine"}));
  EXPECT_EQ(FormationUsingLUT::InputShaper::options().size(), 12u);
  EXPECT_EQ(FormationUsingLUT::OutputColorSpace::options().size(), 7u);
  EXPECT_EQ(optionTitle(FormationUsingLUT::InputColorSpaceOption::acesAP1), "ACES (API)");
  EXPECT_EQ(optionTitle(Out::picewiseSRGB), "Piecewise sRGB");
  EXPECT_EQ(optionTitle(FormationUsingLUT::InputShaperOption::undefined), "None");
}

// ---------------------------------------------------------------------------
// Inputs

TEST(InputUsingDisplayDomain, DefaultAndModification) {
  Json json = toJson(InputUsingDisplayDomain::defaultValue());
  // The count catches a key added to or dropped from the encoded form, which the round trip alone
  // might not reveal.
  EXPECT_EQ(json.size(), 4u);
  EXPECT_EQ(fromJson<InputUsingDisplayDomain>(json), InputUsingDisplayDomain::defaultValue());
  Json missing = json;
  missing.erase("offset");
  EXPECT_THROW(fromJson<InputUsingDisplayDomain>(missing), DecodingError);

  InputUsingDisplayDomain input;
  input.tint.isEnabled = false;
  EXPECT_TRUE(input.isModified());
  input.reset();
  EXPECT_EQ(input, InputUsingDisplayDomain::defaultValue());
  // 0.05 has no exact binary form, yet the round trip must return the identical double, so the
  // written number needs enough digits.
  input.offset.value.amount = 0.05;
  EXPECT_EQ(fromJson<InputUsingDisplayDomain>(toJson(input)).offset.value.amount, 0.05);
}

TEST(InputUsingCIRAW, DefaultAndRequiredKeys) {
  // White balance has a different shape from its neighbours: a preference beside the switch, with
  // no value wrapper. Its two unnamed parameters are stored under _0 and _1.
  EXPECT_EQ(encodeJSON(InputUsingCIRAW::defaultValue()),
            R"({"exposure":{"value":{"amount":0.0},"isEnabled":true},"saturation":{"value":{"amount":1.0},"isEnabled":true},)"
            R"("whiteBalance":{"preference":{"asShot":{"_0":true,"_1":true}},"isEnabled":true}})");
  Json json = toJson(InputUsingCIRAW::defaultValue());
  EXPECT_EQ(fromJson<InputUsingCIRAW>(json), InputUsingCIRAW::defaultValue());
  // Erased only after the complete object has decoded, so the failure is due to this key.
  json.erase("whiteBalance");
  EXPECT_THROW(fromJson<InputUsingCIRAW>(json), DecodingError);
  InputUsingCIRAW off;
  off.whiteBalance.isEnabled = false;
  EXPECT_NE(off, InputUsingCIRAW::defaultValue());
  EXPECT_TRUE(off.isModified());
}

TEST(InputUsingLibRAW, EveryKeyFallsBackToItsDefault) {
  // An empty object is a valid document for this type and must equal the default exactly, switches
  // included.
  InputUsingLibRAW empty = decodeJSON<InputUsingLibRAW>("{}");
  EXPECT_EQ(empty, InputUsingLibRAW::defaultValue());
  EXPECT_FALSE(empty.isModified());
  EXPECT_EQ(encodeJSON(empty.colorMatrix), R"({"value":{},"isEnabled":true})");
  EXPECT_EQ(encodeJSON(empty.highlightsMode), R"({"value":{"selection":"fixClip"},"isEnabled":true})");

  // Exposure is present and read in full, saturation is null and treated as absent, and the
  // remaining keys are missing.
  InputUsingLibRAW onlyExposure = decodeJSON<InputUsingLibRAW>(
      R"({"exposure":{"value":{"amount":1.5},"isEnabled":false},"saturation":null})");
  InputUsingLibRAW expected;
  expected.exposure = {{1.5}, false};
  EXPECT_EQ(onlyExposure, expected);
  // Encoding writes all seven keys even though the source named two, so defaults become explicit
  // once a document is saved.
  EXPECT_EQ(toJson(onlyExposure).size(), 7u);

  // The fallback covers absent keys, not incomplete ones: exposure is there but lacks isEnabled,
  // which is an error.
  EXPECT_THROW(decodeJSON<InputUsingLibRAW>(R"({"exposure":{"value":{"amount":1.5}}})"), DecodingError)
      << "a present key decodes completely";
  // A selection with the wrong capitals is reported instead of silently becoming the default
  // fixClip.
  EXPECT_EQ(inputsDecodeFailure<InputUsingLibRAW>(R"({"highlightsMode":{"value":{"selection":"FIXCLIP"},"isEnabled":true}})")
                .kind(),
            DecodingError::Kind::dataCorrupted);
  // An array is not an object with every key missing, so it must not decode to the defaults.
  EXPECT_THROW(decodeJSON<InputUsingLibRAW>("[]"), DecodingError);
}

TEST(InputUsingLibRAW, ColorMatrixSelection) {
  InputUsingLibRAW withKey;
  withKey.colorMatrix.value.selection = ColorMatrixKey{std::nullopt, ColorMatrixType::adobe};
  EXPECT_NE(withKey, InputUsingLibRAW::defaultValue());
  EXPECT_EQ(fromJson<InputUsingLibRAW>(toJson(withKey)), withKey);
  // The legacy word is accepted in the nested selection too, because it goes through the same key
  // decoding.
  EXPECT_EQ(decodeJSON<InputUsingLibRAW::ColorMatrix>(R"({"selection":"libraw"})").selection,
            (ColorMatrixKey{std::nullopt, ColorMatrixType::librawBuiltin}));
  EXPECT_TRUE(withKey.isModified());
  withKey.saturation.value.amount = 3.0;
  EXPECT_EQ(fromJson<InputUsingLibRAW>(toJson(withKey)).saturation.value.amount, 3.0);
  withKey.reset();
  EXPECT_EQ(withKey, InputUsingLibRAW::defaultValue());
  // Reset has to empty the optional, which is the default state, rather than put some key in its
  // place.
  EXPECT_FALSE(withKey.colorMatrix.value.selection.has_value());
}

TEST(InputUsingLibRAW, HighlightsOptions) {
  using Option = InputUsingLibRAW::HighlightsModeOption;
  auto options = InputUsingLibRAW::HighlightsMode::options();
  // Fatal on purpose: the indexing below would run past the end if there were fewer options.
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[0], Option::fixClip);
  EXPECT_EQ(optionTitle(options[0]), "Fix Clipping");
  EXPECT_EQ(optionTitle(options[1]), "Clip");
  EXPECT_EQ(optionTitle(options[2]), "Do Nothing");
}

}  // namespace
}  // namespace pelora
