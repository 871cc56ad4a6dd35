/*
 * Checks the corrections metadata of a photo, made of Lensfun records, DNG opcode instructions and
 * an embedded spline, and the support derived from it: the options a photo offers and the
 * preferred one. Small builders make the records, warps and splines, and most cases are tables of
 * input and expected result. Steps too weak to matter are dropped before the options are derived,
 * so a part can be present in the metadata and still offer nothing.
 */
#include <gtest/gtest.h>

#include "Coding/JSON.h"
#include "LensCorrectionsModel/LensCorrectionsMetadata.h"
#include "LensCorrectionsModel/LensCorrectionsSupport.h"

namespace pelora {
namespace {

using LCT = LensCorrectionType;
using Instructions = std::vector<DNGOpcodeInstruction>;

// Puts `n` in decimal into the last group of the id, so 10 ends in 000000000010. The buffer holds
// the 36 characters and the terminator. `n` must not be negative: a minus sign would make the id
// unreadable and leave nothing to dereference.
UUID idNumber(int n) {
  char text[37];
  std::snprintf(text, sizeof text, "00000000-0000-0000-0000-%012d", n);
  return *UUID::fromString(text);
}

// Two records made with the same model and `k1` hold the same profile and differ only in their id.
LensfunRecord record(int id, std::string model, float k1 = 0.01f) {
  LensfunRenderParameters parameters(DistortionModel::poly3, {k1}, TCAModel::none, {}, VignettingModel::none, {}, 1);
  return LensfunRecord{idNumber(id), "Sony", std::move(model), parameters};
}

// The leading coefficient 1 alone is no change at all, so `k1` is the warp's whole effect and can
// be set just above or below the tolerance.
Rectilinear1Instruction warp(double k1) {
  return Rectilinear1Instruction{1, {1, k1, 0, 0, 0, 0}, {0.5, 0.5}};
}

// Knots run evenly from 0 to 1 and the factor grows with the square of the radius, from 1 at the
// centre to 1.04 at the last knot. All channels are equal and the vignette stays that of the
// identity.
EmbeddedLensCorrectionSpline barrelSpline() {
  auto spline = EmbeddedLensCorrectionSpline::identity(16);
  for (std::size_t i = 0; i < 16; ++i) {
    spline.knotsZare[i] = static_cast<float>(i) / 15;
    for (auto& channel : spline.corRGB) channel[i] = 1 + 0.04f * spline.knotsZare[i] * spline.knotsZare[i];
  }
  return spline;
}

TEST(LensCorrectionsMetadata, MergingKeepsStoredIdsAndStoredProfiles) {
  // `aAgain` is the profile of `a` under another id, as a second reading of the same photo would
  // give it.
  const auto a = record(1, "FE 24-70mm"), aAgain = record(9, "FE 24-70mm"), b = record(2, "FE 85mm");
  const Instructions newDNG{GainMapInstruction{}};
  // The stored side has a warp and a spline and the fresh side has neither, so anything left of
  // them in the result would have come from the wrong side.
  const auto merge = [](std::optional<std::vector<LensfunRecord>> stored,
                        std::optional<std::vector<LensfunRecord>> fresh) {
    return LensCorrectionsMetadata{stored, Instructions{warp(0.1)}, barrelSpline()}.merging(
        LensCorrectionsMetadata{fresh, std::nullopt, std::nullopt});
  };
  struct Case {
    // The fresh order leads, a known profile keeps its stored id, and stored profiles without a
    // fresh match follow. Stored {a, b} with fresh {b, aAgain} gives {b, a}, where a has id 1 and
    // not 9. Two absent lists stay absent, but an empty fresh list gives an empty one.
    std::optional<std::vector<LensfunRecord>> stored, fresh, expected;
  } cases[] = {
      {{{a}}, {{aAgain}}, {{a}}},
      {{{a}}, {{b}}, {{b, a}}},
      {{{a}}, std::nullopt, {{a}}},
      {{{a, b}}, {{b, aAgain}}, {{b, a}}},
      {std::nullopt, std::nullopt, std::nullopt},
      {std::vector<LensfunRecord>{}, std::vector<LensfunRecord>{}, std::vector<LensfunRecord>{}},
      {std::nullopt, std::vector<LensfunRecord>{}, std::vector<LensfunRecord>{}},
  };
  for (const auto& c : cases) {
    const auto merged = merge(c.stored, c.fresh);
    EXPECT_EQ(merged.lensfunRecords, c.expected);
    // The DNG list and the spline always come from the new reading.
    EXPECT_FALSE(merged.dngOpcodeInstructions);
    EXPECT_FALSE(merged.embeddedLensCorrectionSpline);
  }
  const auto taken = LensCorrectionsMetadata{}.merging({std::nullopt, newDNG, barrelSpline()});
  EXPECT_EQ(taken.dngOpcodeInstructions, newDNG);
  EXPECT_EQ(taken.embeddedLensCorrectionSpline, barrelSpline());
}

TEST(LensCorrectionsMetadata, RecordsCompareMakesAndModelsCanonically) {
  auto composed = record(1, "Objectif \xC3\xA9");   // é as one code point
  auto decomposed = record(1, "Objectif e\xCC\x81");  // e + combining acute
  EXPECT_EQ(composed, decomposed);
  // Equal records must hash alike, so the hash has to treat both spellings as one, just as the
  // comparison does.
  Hasher h1, h2;
  h1.combine(composed);
  h2.combine(decomposed);
  EXPECT_EQ(h1.finalize(), h2.finalize());
  // Equality includes the id, unlike the matching of profiles in a merge.
  EXPECT_NE(record(1, "A"), record(2, "A"));
  auto noMake = record(1, "A");
  noMake.make.reset();
  EXPECT_NE(noMake, record(1, "A"));
}

TEST(LensCorrectionsMetadata, LooksRecordsUpById) {
  // Two records share id 2 to show that the first one in the list is answered.
  const LensCorrectionsMetadata metadata{{{record(1, "A"), record(2, "B"), record(2, "C")}}, {}, {}};
  ASSERT_TRUE(metadata.lensfunRecord(idNumber(2)));
  EXPECT_EQ(metadata.lensfunRecord(idNumber(2))->model, "B");
  EXPECT_FALSE(metadata.lensfunRecord(idNumber(3)));
  EXPECT_FALSE(LensCorrectionsMetadata{}.lensfunRecord(idNumber(1)));
}

TEST(LensCorrectionsMetadata, RoundTripsAndLeavesOutAbsentParts) {
  const LensCorrectionsMetadata full{{{record(1, "A")}}, Instructions{warp(0.1), GainMapInstruction{}}, barrelSpline()};
  EXPECT_EQ(decodeJSON<LensCorrectionsMetadata>(encodeJSON(full)), full);
  EXPECT_EQ(encodeJSON(LensCorrectionsMetadata{}), "{}");
  // A null part reads as absent, and an unknown key is ignored.
  EXPECT_EQ(decodeJSON<LensCorrectionsMetadata>(R"({"lensfunRecords":null,"other":1})"), LensCorrectionsMetadata{});
  const auto json = encodeJSON(LensfunRecord{idNumber(10), std::nullopt, "A", {}});
  // An absent make is left out, not written as null.
  EXPECT_EQ(json.find("make"), std::string::npos);
  EXPECT_NE(json.find("00000000-0000-0000-0000-000000000010"), std::string::npos);
  // The make may be missing, but a record without its render parameters cannot be read.
  EXPECT_THROW(decodeJSON<LensfunRecord>(R"({"id":"00000000-0000-0000-0000-000000000010","model":"A"})"),
               DecodingError);
}

TEST(EffectiveOpcodeInstructions, DropsStepsWithinTheToleranceAndNeverAnswersEmpty) {
  // The limit itself counts as an effect: a warp of 0.0049 goes and one of 0.005 stays. A gain map
  // and an unknown opcode stay even with nothing set in them. If no step is left the answer is
  // absent, never an empty list, so callers need one check only.
  struct Case {
    std::optional<Instructions> input;
    std::optional<Instructions> expected;
  } cases[] = {
      {std::nullopt, std::nullopt},
      {Instructions{}, std::nullopt},
      {Instructions{warp(0.0049)}, std::nullopt},
      {Instructions{warp(0.005)}, Instructions{warp(0.005)}},
      {Instructions{VignetteRadialInstruction{{0.001, 0, 0, 0, 0}, {0.5, 0.5}}}, std::nullopt},
      {Instructions{warp(0.001), GainMapInstruction{}}, Instructions{GainMapInstruction{}}},
      {Instructions{UnknownOpcodeInstruction{99}}, Instructions{UnknownOpcodeInstruction{99}}},
  };
  for (const auto& c : cases) EXPECT_EQ(effectiveOpcodeInstructions(c.input), c.expected);
}

TEST(LensCorrectionsSupport, DerivesOptionsAndPrefersEmbeddedThenDNGThenTheFirstProfile) {
  EXPECT_EQ(LensCorrectionsSupport(std::nullopt), LensCorrectionsSupport{});
  const auto a = record(1, "A"), b = record(2, "B");
  const LensCorrectionsSupport all(LensCorrectionsMetadata{{{a, b}}, Instructions{warp(0.1)}, barrelSpline()});
  EXPECT_EQ(all, LensCorrectionsSupport(LCT::embedded(),
                                        {LCT::embedded(), LCT::dng(), LCT::lensfun(a.id), LCT::lensfun(b.id)}));
  // With `b` first in the list it is preferred although its id is higher: the order of the records
  // decides.
  const LensCorrectionsSupport lensfunOnly(LensCorrectionsMetadata{{{b, a}}, {}, {}});
  EXPECT_EQ(lensfunOnly.preference, LCT::lensfun(b.id));

  struct Case {
    Instructions dng;
    bool offered;
  } dngCases[] = {{{warp(0.004)}, false}, {{GainMapInstruction{}}, true}, {{UnknownOpcodeInstruction{7}}, true}};
  // The warp of 0.004 is below the tolerance, so its list is present but `dng` is not offered.
  for (const auto& c : dngCases)
    EXPECT_EQ(LensCorrectionsSupport(LensCorrectionsMetadata{{}, c.dng, {}}).options.contains(LCT::dng()), c.offered);

  // An identity spline corrects nothing, so it gives neither an option nor a preference.
  const LensCorrectionsSupport identitySpline(
      LensCorrectionsMetadata{{}, {}, EmbeddedLensCorrectionSpline::identity(16)});
  EXPECT_TRUE(identitySpline.options.empty());
  EXPECT_FALSE(identitySpline.preference);
}

TEST(LensCorrectionsSupport, SetPreferenceRefusesATypeOutsideTheOptions) {
  LensCorrectionsSupport support(LCT::dng(), {LCT::dng()});
  try {
    support.setPreference(LCT::embedded());
    FAIL() << "expected a refusal";
  } catch (const UnsupportedLensCorrectionError& error) {
    EXPECT_EQ(error.type, LCT::embedded());
    // The error carries the options that were allowed when the preference was refused.
    EXPECT_EQ(error.options, (std::unordered_set<LCT>{LCT::dng()}));
  }
  // A refused change leaves the earlier preference in place.
  EXPECT_EQ(support.preference, LCT::dng());
  support.insertOption(LCT::embedded());
  // Adding an option does not choose it, even though `embedded` comes before `dng` when a
  // preference is derived from metadata.
  EXPECT_EQ(support.preference, LCT::dng());
  support.setPreference(LCT::embedded());
  EXPECT_EQ(support.preference, LCT::embedded());
}

}  // namespace
}  // namespace pelora
