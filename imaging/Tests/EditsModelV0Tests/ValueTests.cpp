// Equality, hashing, defaults and option lists of the version-0 documents.
#include <gtest/gtest.h>

#include "Coding/Hashing.h"
#include "Coding/JSON.h"
#include "Dependencies/BuiltinDependencies.h"
#include "EditsModelV0/DisplayGraphDocument.h"
#include "EditsModelV0/DocumentCoding.h"
#include "EditsModelV0/FormationDocuments.h"
#include "EditsModelV0/IntermediateGraph.h"
#include "EditsModelV0/PipelineInputsDocument.h"

namespace pelora::v0 {
namespace {

using G = IntermediateGraph;

// --- equality and hashing

TEST(V0Equality, EveryFieldCountsAndNamesCompareCanonically) {
  // Here the name ends in the single code point U+00E9, while b.name below spells the same letter
  // as e followed by U+0301. Equality and the hash must agree that the two are one name, yet the
  // encoder keeps the spelling it was given. Equal nodes can therefore encode to different text,
  // so encoded documents cannot stand in for an equality test.
  G::Node a{UUID::fromInteger(1), "Caf\u00e9", "Grade", G::Border::defaultValue(), G::Denoise::defaultValue()};
  G::Node b = a;
  b.name = "Cafe\u0301";
  EXPECT_EQ(a, b);
  EXPECT_EQ(hashValue(a), hashValue(b));
  EXPECT_NE(encodeDocument(G{{a}}), encodeDocument(G{{b}}));  // stored as written

  // c keeps a's id and name and changes a tool state; d changes nothing but the id. Together they
  // show that neither the id alone nor the content alone decides equality.
  G::Node c = a;
  c.defaultToolState = G::Denoise{};
  EXPECT_NE(a, c);
  G::Node d = a;
  d.id = UUID::fromInteger(2);
  EXPECT_NE(a, d);

  // Same ids, both kept, in order; order matters.
  G twice{{a, c}};
  // The two nodes share an id, so a decoder that gathered nodes by id would return one instead of
  // two. The size is asserted first because the comparisons after it mean little on a shorter
  // list.
  G decoded = decodeDocument<G>(encodeDocument(twice));
  ASSERT_EQ(decoded.nodes.size(), 2u);
  EXPECT_EQ(decoded, twice);
  EXPECT_NE(decoded, (G{{c, a}}));

  // One branch anywhere.
  auto border = G::Border::defaultValue();
  // Copies a value and flips one nested flag, so the comparison has to reach the innermost fields.
  auto switched = border;
  switched.values.radius.branch = false;
  EXPECT_NE(border, switched);
  auto libRAW = OpenDomainFromLibRAWDocument{};
  auto otherRange = libRAW;
  otherRange.values.exposure.range = {-1, 1};
  EXPECT_NE(libRAW, otherRange);
  FTemperatureAndTint pair;
  FTemperatureAndTint other = pair;
  other.tint.branch = false;
  EXPECT_NE(pair, other);
  EXPECT_NE(hashValue(pair), hashValue(other));

  // Signed zeros.
  auto negative = border;
  // -0.0 == 0.0 holds for doubles although their bits differ. A hash taken over the raw bits would
  // give equal documents different hashes and break lookups in hashed containers.
  negative.values.blur.amount = -0.0;
  EXPECT_EQ(border, negative);
  EXPECT_EQ(hashValue(border), hashValue(negative));
  G::Grain grain = G::Grain::defaultValue();
  G::Grain negativeSeed = grain;
  negativeSeed.seed = -0.0;
  EXPECT_EQ(grain, negativeSeed);
  // Hashing through G::Tool takes in the wrapper around the tool as well as the seed itself.
  EXPECT_EQ(hashValue(G::Tool(grain)), hashValue(G::Tool(negativeSeed)));
  negativeSeed.seed = 1;
  EXPECT_NE(grain, negativeSeed);

  // Two cases with the same payload fields differ.
  G::Vignette lens = G::Vignette::defaultValue();
  G::Vignette print = lens;
  // Both payloads hold true and 0.5, so the active case is the one thing that tells them apart.
  // The hash has to mix in the case too, or these two would collide.
  print.values.mode = G::Vignette::PrintMode{true, G::Vignette::PrintMode::CornerRadius::make(0.5)};
  lens.values.mode = G::Vignette::LensMode{true, G::Vignette::LensMode::AspectRatio::make(0.5)};
  EXPECT_NE(lens, print);
  EXPECT_NE(hashValue(lens), hashValue(print));
  // The same two flags in swapped positions: a comparison that merely counted the set flags would
  // call these equal.
  KWhiteBalancePreference asShot = KWhiteBalanceCases::AsShot{true, false};
  KWhiteBalancePreference swapped = KWhiteBalanceCases::AsShot{false, true};
  EXPECT_NE(asShot, swapped);
}

// --- defaults

// Every "branch" in a JSON tree.
void collectBranches(const Json& json, std::vector<bool>& out) {
  // Walks the tree depth first. A "branch" value is recorded and then also descended into, which
  // ends at once for a boolean because it is neither an object nor an array.
  if (json.is_object()) {
    for (auto it = json.begin(); it != json.end(); ++it) {
      if (it.key() == "branch") out.push_back(it.value().get<bool>());
      collectBranches(it.value(), out);
    }
  } else if (json.is_array()) {
    for (const auto& e : json) collectBranches(e, out);
  }
}

// Pins the default numbers, then encodes the defaults and looks at the flags in the JSON, so
// nested flags are covered without being named one by one.
TEST(V0Defaults, HoldTheirNumbersAndEveryBranchOn) {
  // Binding a reference to a member keeps the whole temporary alive if defaultValue() returns by
  // value, so border stays valid to the end of the test.
  const auto& border = G::Border::defaultValue().values;
  EXPECT_EQ(border.thickness.amount, 0.2);
  EXPECT_EQ(border.radius.amount, 0.125);
  EXPECT_EQ(border.aspectRatio.amount, 1.33);
  EXPECT_EQ(G::Denoise::defaultValue().values.lumContribution.amount, 0.25);
  EXPECT_EQ(G::Diffusion::defaultValue().values.red.amount, 0.94);
  EXPECT_EQ(G::Diffusion::defaultValue().values.blue.amount, 1.26);
  EXPECT_EQ(G::FilmResponse::defaultValue().values.baseCurve.selection, G::FilmResponse::BaseCurveOption::linear);
  EXPECT_EQ(G::Halation::defaultValue().values.green.amount, 0.282);
  EXPECT_EQ(G::Halation::defaultValue().values.blue.amount, 0.166);
  EXPECT_EQ(G::Sharpen::defaultValue().values.size.amount, 0.1);
  EXPECT_EQ(G::Sharpen::defaultValue().values.offset.amount, 0.5);
  EXPECT_EQ(G::Grain::defaultValue().values.blur.amount, 0.5);
  EXPECT_FALSE(G::Grain::defaultValue().values.colorGrain.isOn);
  EXPECT_TRUE(G::Grain::defaultValue().values.autoSoften.isOn);
  EXPECT_EQ(G::HueVs::defaultValue().values.magenta.sat.amount, 1.0);
  EXPECT_EQ(G::Grading::defaultValue().values.contrastAmount.amount, 1.0);
  EXPECT_EQ(G::Vignette::LensMode::defaultValue().aspectRatio.amount, 0.5);
  EXPECT_EQ(G::Vignette::PrintMode::defaultValue().cornerRadius.amount, 0.25);
  // std::get throws when another alternative is active, so this line also checks that a new
  // vignette starts in lens mode.
  EXPECT_EQ(std::get<G::Vignette::LensMode>(G::Vignette::defaultValue().values.mode),
            G::Vignette::LensMode::defaultValue());

  std::vector<G::Tool> tools{G::Border::defaultValue(),  G::Denoise::defaultValue(), G::Diffusion::defaultValue(),
                             G::FilmResponse::defaultValue(), G::Grading::defaultValue(), G::Grain::defaultValue(),
                             G::HueVs::defaultValue(),   G::Halation::defaultValue(), G::Sharpen::defaultValue(),
                             G::Vignette::defaultValue()};
  std::vector<bool> branches;
  for (const auto& tool : tools) collectBranches(Json::parse(encodeDocument(tool)), branches);
  collectBranches(Json::parse(encodeDocument(DisplayDomainInputDocument::neutral())), branches);
  collectBranches(Json::parse(encodeDocument(KWhiteBalance::defaultValue())), branches);
  collectBranches(Json::parse(encodeDocument(FWhiteBalance::defaultValue())), branches);
  // The count guards the loop below, which would pass on an empty list and would not notice a flag
  // that had vanished from the encoding. Adding or removing a field with a branch changes this
  // number.
  EXPECT_EQ(branches.size(), 100u);
  for (bool b : branches) EXPECT_TRUE(b);
  // Comparing the whole text makes key order part of the check: "preference" comes before "branch"
  // here, while the lens corrections below put "branch" first. The unlabelled values of asShot are
  // stored under _0 and _1.
  EXPECT_EQ(encodeDocument(KWhiteBalance::defaultValue()), R"({"preference":{"asShot":{"_0":true,"_1":true}},"branch":true})");
  EXPECT_EQ(encodeDocument(LensCorrectionsDocument::allEnabled()),
            R"({"branch":true,"dngCorrections":{"branch":true},)"
            R"("lensfunCorrections":{"branch":true,"isEnableDistortion":true,"isEnableVignetting":true}})");
}

// The first lambda installs a counting id generator and the second runs with it, so the ids are
// predictable and still distinct.
TEST(V0Defaults, NewGradingsDifferByTheirIds) {
  withDependencies([](DependencyValues& values) { values.set<UUIDGenerator>(UUIDGenerator::incrementing()); },
                   [] {
                     auto a = DisplayGraphDocument::Grading::newGrading();
                     auto b = DisplayGraphDocument::Grading::newGrading();
                     EXPECT_NE(a, b);
                     EXPECT_EQ(a.name, "Color Grade");
                     // With the ids made equal the gradings must match, which shows that the id
                     // was their sole difference.
                     b.id = a.id;
                     EXPECT_EQ(a, b);
                     EXPECT_EQ(a.values.gain.amount, 1.0);
                     EXPECT_EQ(a.values.lift.amount, 0.0);
                     EXPECT_TRUE(a.branch && a.values.saturation.branch);
                   });
}

// Fixes the length of the option lists and the text at chosen positions, so inserting or
// reordering a case shows up here. The sizes are asserted before indexing, since an index past the
// end would be undefined behaviour on a vector.
TEST(V0Options, ListTheirCasesInStoredOrder) {
  using LUT = FormationUsingLUTDocument;
  auto spaces = allCases<LUT::InputColorSpaceOption>();
  ASSERT_EQ(spaces.size(), 12u);
  EXPECT_EQ(enumText(spaces[7]), "panasonicVGamut");
  EXPECT_EQ(enumText(spaces[8]), "rec2020");
  EXPECT_EQ(allCases<LUT::InputShaperOption>().size(), 12u);
  auto outputs = allCases<LUT::OutputColorSpaceOption>();
  ASSERT_EQ(outputs.size(), 7u);
  EXPECT_EQ(enumText(outputs[4]), "picewiseSRGB");
  auto curves = allCases<G::FilmResponse::BaseCurveOption>();
  ASSERT_EQ(curves.size(), 13u);
  EXPECT_EQ(enumText(curves[12]), "strongBW");
  EXPECT_EQ(enumFromText<OpenDomainFromLibRAWDocument::HighlightsModeOption>("nothing"),
            OpenDomainFromLibRAWDocument::HighlightsModeOption::nothing);
  // Lookup is case-sensitive, and unknown text gives nullopt instead of falling back to some case.
  EXPECT_EQ(enumFromText<OpenDomainFromLibRAWDocument::HighlightsModeOption>("Nothing"), std::nullopt);
}

}  // namespace
}  // namespace pelora::v0
