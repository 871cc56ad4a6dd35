// The coding rules of the version-0 documents and their departures.
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "Coding/Hashing.h"
#include "Coding/JSON.h"
#include "EditsModelV0/DocumentCoding.h"
#include "EditsModelV0/EditsDocument.h"
#include "EditsModelV0/LookDocumentV0.h"

namespace pelora::v0 {
namespace {

using Kind = DecodingError::Kind;
using G = IntermediateGraph;

// Only a DecodingError is turned into a result. An exception of another type leaves this function
// and fails the calling test, so a case can't pass by throwing the wrong thing. An empty result
// means that the decode ran to its end.
std::optional<DecodingError> failure(const std::function<void()>& decode) {
  try {
    decode();
  } catch (const DecodingError& error) {
    // The error is copied out, because the object bound by the catch ends with the handler, while
    // callers still read its kind, description and path.
    return error;
  }
  return std::nullopt;
}

// Builds a decode that runs later, when a test hands it to failure(). The decoded value is thrown
// away, so these cases check acceptance or refusal and not the content.
template <class T>
std::function<void()> reading(std::string text) {
  // The text is captured by value. The parameter is gone by the time the closure is called, and a
  // captured reference would dangle.
  return [text] { decodeJSON<T>(text); };
}
// The same wrapper for a whole document or tool, going through decodeDocument instead of
// decodeJSON.
template <class T>
std::function<void()> readingDocument(std::string text) {
  return [text] { decodeDocument<T>(text); };
}

// A border payload with all seven leaves. Where it stands beside a denoise, the border half is
// complete, so the expected error comes from naming two tools and not from a missing border key.
constexpr std::string_view kBorder =
    R"({"values":{"exposure":{"amount":0,"branch":true},"temperature":{"amount":0,"branch":true},)"
    R"("tint":{"amount":0,"branch":true},"blur":{"amount":0,"branch":true},"thickness":{"amount":0.2,"branch":true},)"
    R"("radius":{"amount":0.1,"branch":true},"aspectRatio":{"amount":1.5,"branch":true}},"branch":true})";

// The stored text of a default grading tool, produced by the encoder so that the cases need no
// hand-written copy of its payload.
std::string grading() { return encodeDocument(G::Tool(G::Grading::defaultValue())); }

TEST(V0Coding, RulesAsATableOfCases) {
  // One row: a label for failure messages, the decode to run, and the expected outcome. Rows that
  // leave the description empty are checked for the kind of error alone.
  struct Case {
    const char* name;
    std::function<void()> decode;
    std::optional<Kind> fails;  // none: decodes
    std::string description = {};
  };
  const std::string graded = grading();
  // Cuts the payload out of {"grading":X}. The prefix has 11 characters and the closing brace is
  // 1, so X is size - 12 characters long. A row below puts X back behind an unknown key.
  const std::string gradingPayload = graded.substr(std::string(R"({"grading":)").size(), graded.size() - 12);
  const std::string invalidKeys(kInvalidNumberOfKeys);
  // Many rows pair an accepted text with a near miss. Keys that name no case are ignored, while
  // zero or two known cases fail with the invalid-keys text, even if the payloads are incomplete,
  // as in {"custom":{},"tint":{}}. Option names are matched exactly: "picewiseSRGB" is the stored
  // spelling and "piecewiseSRGB" is refused. A range needs two numbers in order: [1,1] decodes,
  // [2,1] and [0,1,2] are dataCorrupted, and [0] is valueNotFound because its second number is
  // absent.
  const std::vector<Case> cases{
      {"branch as the number 1", reading<G::Border::Blur>(R"({"amount":0.5,"branch":1})"), Kind::typeMismatch},
      {"branch as null", reading<G::Border::Blur>(R"({"amount":0.5,"branch":null})"), Kind::valueNotFound},
      {"amount as the number 1", reading<G::Border::Blur>(R"({"amount":1,"branch":true})"), std::nullopt},
      {"amount as text", reading<G::Border::Blur>(R"({"amount":"1","branch":true})"), Kind::typeMismatch},
      {"an extra key in a leaf", reading<G::Border::Blur>(R"({"branch":true,"amount":1,"unit":"px"})"),
       std::nullopt},
      {"a leaf without branch", reading<G::Denoise::BlurRadius>(R"({"amount":1})"), Kind::keyNotFound},
      {"grading with a key naming no case",
       readingDocument<G::Tool>(R"({"notATool":{},"grading":)" + gradingPayload + "}"), std::nullopt},
      {"a tool object without keys", readingDocument<G::Tool>("{}"), Kind::typeMismatch, invalidKeys},
      {"a tool naming border and denoise",
       readingDocument<G::Tool>(R"({"border":{"_0":)" + std::string(kBorder) + R"(},"denoise":{"_0":{}}})"),
       Kind::typeMismatch, invalidKeys},
      {"a tool case without _0", readingDocument<G::Tool>(R"({"border":{"0":{}}})"), Kind::keyNotFound},
      {"a tool given as an array", readingDocument<G::Tool>("[]"), Kind::typeMismatch},
      {"picewiseSRGB", reading<FormationUsingLUTDocument::OutputColorSpace>(
                           R"({"selection":"picewiseSRGB","branch":true})"),
       std::nullopt},
      {"piecewiseSRGB",
       reading<FormationUsingLUTDocument::OutputColorSpace>(R"({"selection":"piecewiseSRGB","branch":true})"),
       Kind::dataCorrupted},
      {"Rec2020", reading<FormationUsingLUTDocument::InputColorSpace>(R"({"selection":"Rec2020","branch":true})"),
       Kind::dataCorrupted},
      {"rec2020", reading<FormationUsingLUTDocument::InputColorSpace>(R"({"selection":"rec2020","branch":true})"),
       std::nullopt},
      {"cristal", reading<G::FilmResponse::BaseCurve>(R"({"selection":"cristal","branch":true})"), std::nullopt},
      {"cristel", reading<G::FilmResponse::BaseCurve>(R"({"selection":"cristel","branch":true})"),
       Kind::dataCorrupted},
      {"Linear", reading<G::FilmResponse::BaseCurve>(R"({"selection":"Linear","branch":true})"), Kind::dataCorrupted},
      {"clip", reading<OpenDomainFromLibRAWDocument::HighlightsMode>(R"({"selection":"clip","branch":false})"),
       std::nullopt},
      {"Clip", reading<OpenDomainFromLibRAWDocument::HighlightsMode>(R"({"selection":"Clip","branch":false})"),
       Kind::dataCorrupted},
      {"a payload without _1", reading<KWhiteBalancePreference>(R"({"asShot":{"_0":true}})"), Kind::keyNotFound},
      {"custom with a key naming no case",
       reading<KWhiteBalancePreference>(
           R"({"custom":{"_0":{"kelvin":5000,"branch":true},"_1":{"kelvin":3,"branch":true}},"auto":1})"),
       std::nullopt},
      {"custom and tint", reading<KWhiteBalancePreference>(R"({"custom":{},"tint":{}})"), Kind::typeMismatch,
       invalidKeys},
      {"a Boolean where a record stands",
       reading<FWhiteBalancePreference>(R"({"temperature":{"_0":true,"_1":true}})"), Kind::typeMismatch},
      {"KTint of kelvin -20", reading<KTint>(R"({"kelvin":-20,"branch":true})"), std::nullopt},
      {"FTint of kelvin -20", reading<FTint>(R"({"kelvin":-20,"branch":true})"), Kind::keyNotFound},
      {"a lens mode", reading<G::Vignette::Mode>(R"({"lens":{"_0":{"branch":true,"aspectRatio":{"amount":0.5,"branch":true}}}})"),
       std::nullopt},
      {"print and lens",
       reading<G::Vignette::Mode>(
           R"({"print":{"_0":{"branch":true,"cornerRadius":{"amount":0.25,"branch":true}}},"lens":{"_0":{}}})"),
       Kind::typeMismatch, invalidKeys},
      {"a component of green", reading<FormationUsing2499Document::Attenuation::Component>(
                                   R"({"green":{"_0":{"amount":0.5,"branch":true}},"other":2})"),
       std::nullopt},
      {"a component of green and red",
       reading<FormationUsing2499Document::Attenuation::Component>(
           R"({"green":{"_0":{"amount":0.5,"branch":true}},"red":{"_0":{"amount":0.5,"branch":true}}})"),
       Kind::typeMismatch, invalidKeys},
      {"a range of two equal numbers",
       reading<OpenDomainFromLibRAWDocument::Exposure>(R"({"amount":1,"branch":true,"range":[1,1]})"), std::nullopt},
      {"a reversed range",
       reading<OpenDomainFromLibRAWDocument::Exposure>(R"({"amount":1,"branch":true,"range":[2,1]})"),
       Kind::dataCorrupted},
      {"a range of three numbers",
       reading<OpenDomainFromLibRAWDocument::Exposure>(R"({"amount":1,"branch":true,"range":[0,1,2]})"),
       Kind::dataCorrupted},
      {"a range of one number",
       reading<OpenDomainFromLibRAWDocument::Exposure>(R"({"amount":1,"branch":true,"range":[0]})"),
       Kind::valueNotFound},
      {"a range as an object",
       reading<OpenDomainFromLibRAWDocument::Exposure>(R"({"amount":1,"branch":true,"range":{}})"),
       Kind::typeMismatch},
      {"a number too large for a double",
       reading<G::Border::Blur>(R"({"amount":1e400,"branch":true})"), Kind::dataCorrupted},
      {"a lower-case id", reading<DisplayGraphDocument::Grading>(
                              R"({"id":"0a1b2c3d-0000-4000-8000-00000000abcd","name":"G","values":{)"
                              R"("gain":{"amount":1,"branch":true},"lift":{"amount":0,"branch":true},)"
                              R"("offset":{"amount":0,"branch":true},"power":{"amount":1,"branch":true},)"
                              R"("saturation":{"amount":1,"branch":true}},"branch":false})"),
       std::nullopt},
      {"a display node without grading", reading<DisplayGraphDocument::Node>(R"({"gradient":{}})"),
       Kind::typeMismatch, invalidKeys},
  };
  for (const auto& c : cases) {
    // All rows share the assertions below, so the trace is what tells which row failed.
    SCOPED_TRACE(c.name);
    auto error = failure(c.decode);
    // For an accepted row, error->what() is evaluated only if the expectation fails, which is just
    // when an error exists, so the empty optional is not dereferenced.
    if (!c.fails) {
      EXPECT_FALSE(error) << error->what();
      continue;
    }
    // This stops the whole test, not only the row: the lines below dereference the error.
    ASSERT_TRUE(error);
    // Kinds are compared as text so that a failure prints their names. Making one side a
    // std::string ensures that contents are compared.
    EXPECT_EQ(toString(error->kind()), std::string(toString(*c.fails))) << error->what();
    if (!c.description.empty()) {
      EXPECT_EQ(error->description(), c.description);
    }
  }
}

// Checks the values behind two lenient readings: an integer amount and an id in lower case.
TEST(V0Coding, AmountsAndIdsReadAsTheirValues) {
  // The amount is written as the integer 1 and must equal the leaf made from 1.0.
  EXPECT_EQ(decodeJSON<G::Border::Blur>(R"({"amount":1,"branch":false})"), G::Border::Blur::make(1.0, false));
  auto grading = decodeJSON<DisplayGraphDocument::Grading>(
      encodeJSON(DisplayGraphDocument::Grading{UUID::fromInteger(0xabcd), "Grade", {}, true}));
  // This is the encoder's own text, in which the id stands in upper case. It serves as the
  // reference for the last comparison.
  std::string lower = encodeJSON(grading);
  std::string upperId = "00000000-0000-0000-0000-00000000ABCD";
  // The position found here is used again by the replace below, which needs the id to be present.
  EXPECT_NE(lower.find(upperId), std::string::npos);
  std::string written = lower;
  // Only the id changes to lower case; the rest of the text stays as encoded.
  written.replace(written.find(upperId), upperId.size(), "00000000-0000-0000-0000-00000000abcd");
  EXPECT_EQ(decodeJSON<DisplayGraphDocument::Grading>(written), grading);
  // Reading the lower-case id and writing it again gives the upper-case text, so the case of the
  // letters is not kept.
  EXPECT_EQ(encodeJSON(decodeJSON<DisplayGraphDocument::Grading>(written)), lower);
}

// --- departures

Json inputsJSON() { return Json::parse(encodeDocument(PipelineInputsDocument{})); }

TEST(V0Coding, InputsWithoutLensCorrectionsReadThemAllEnabled) {
  PipelineInputsDocument off;
  // Every flag is off, the opposite of the expected fallback, so a value carried over from the
  // stored record would show.
  off.lensCorrections = {false, {false}, {false, false, false}};
  Json json = Json::parse(encodeDocument(off));
  // A missing key and an explicit null must both lead to the same fallback.
  for (bool asNull : {false, true}) {
    Json without = json;
    without.erase("lensCorrections");
    if (asNull) without["lensCorrections"] = nullptr;
    auto document = decodeDocument<PipelineInputsDocument>(without.dump());
    EXPECT_EQ(document.lensCorrections, LensCorrectionsDocument::allEnabled());
    // The fallback is written out in full. A document read without the key therefore gains it when
    // it is saved.
    Json written = Json::parse(encodeDocument(document));
    EXPECT_EQ(written["lensCorrections"].dump(),
              R"({"branch":true,"dngCorrections":{"branch":true},)"
              R"("lensfunCorrections":{"branch":true,"isEnableDistortion":true,"isEnableVignetting":true}})");
  }
  // With the key present, the stored flags win, even when all of them are off. The fallback is for
  // absence, not for false.
  EXPECT_EQ(decodeDocument<PipelineInputsDocument>(json.dump()).lensCorrections, off.lensCorrections);
}

TEST(V0Coding, InputsIgnoreABranchKeyAndNeedEveryInput) {
  Json json = inputsJSON();
  // This key belongs to no field of the inputs. It must neither fail the decode nor change a
  // value, and it is gone after the next encode.
  json["branch"] = false;
  auto document = decodeDocument<PipelineInputsDocument>(json.dump());
  EXPECT_EQ(document, PipelineInputsDocument{});
  Json written = Json::parse(encodeDocument(document));
  EXPECT_FALSE(written.contains("branch"));
  std::vector<std::string> keys;
  for (auto it = written.begin(); it != written.end(); ++it) keys.push_back(it.key());
  // The comparison is by position, so it fixes the order in which the keys are written as well as
  // their set.
  EXPECT_EQ(keys, (std::vector<std::string>{"displayDomain", "openDomainFromCIRAW", "openDomainFromLibRAW",
                                            "lensCorrections"}));
  // The lens corrections may be missing, the other input may not. With both gone, the error must
  // still name openDomainFromLibRAW, which shows that the lens fallback neither hides nor replaces
  // the required key's error.
  for (bool withLens : {true, false}) {
    Json without = inputsJSON();
    without.erase("openDomainFromLibRAW");
    if (!withLens) without.erase("lensCorrections");
    auto error = failure(readingDocument<PipelineInputsDocument>(without.dump()));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->kind(), Kind::keyNotFound);
    EXPECT_EQ(error->codingPath(), "openDomainFromLibRAW");
  }
  using Keys = PipelineInputsDocument::CodingKeys;
  // The key enumeration converts to and from the stored names. It has no enumerator for "branch",
  // in line with that key being ignored above.
  EXPECT_EQ(enumText(Keys::lensCorrections), "lensCorrections");
  EXPECT_EQ(enumFromText<Keys>("openDomainFromCIRAW"), Keys::openDomainFromCIRAW);
  EXPECT_EQ(enumFromText<Keys>("branch"), std::nullopt);
}

TEST(V0Coding, SelectionsAndCubeSourcesAreWrittenOnlyWhenSet) {
  LookDocumentV0 look;
  Json json = Json::parse(encodeDocument(look));
  // An unset selection leaves no key at all, rather than a null. The cube source behaves alike,
  // leaving only its branch.
  EXPECT_FALSE(json.contains("selectedFormation"));
  EXPECT_EQ(json["formations"]["usingLUT"]["values"]["colorCube"].dump(), R"({"branch":true})");
  // Null is accepted on reading although it isn't written: both nulls must decode to the same
  // document as the absent keys.
  json["selectedFormation"] = nullptr;
  json["formations"]["usingLUT"]["values"]["colorCube"]["source"] = nullptr;
  EXPECT_EQ(decodeDocument<LookDocumentV0>(json.dump()), look);

  look.selectedFormation = PipelineFormationType::usingLUT();
  // The bytes 1, 2, 3 are stored as base64 text, which gives "AQID" below.
  look.formations.usingLUT.values.colorCube.source = ColorCubeSource::sourceData(Data{1, 2, 3});
  std::string written = encodeDocument(look);
  // The search text starts with the opening brace, so the selection has to be the first key of its
  // object.
  EXPECT_NE(written.find(R"({"selectedFormation":{"openDomain":"usingLUT"},)"), std::string::npos);
  EXPECT_NE(written.find(R"("colorCube":{"source":{"sourceData":{"_0":"AQID"}},"branch":true})"), std::string::npos);
  EXPECT_EQ(decodeDocument<LookDocumentV0>(written), look);

  // The look itself has no fallback, unlike the selection and the cube source.
  Json noLook = Json::parse(written);
  noLook.erase("look");
  EXPECT_TRUE(failure(readingDocument<LookDocumentV0>(noLook.dump())));
  Json badSource = Json::parse(written);
  // An empty object is not the same as null: a source that is present must name its case. The
  // error's path leads to the source through every enclosing key, joined by dots.
  badSource["formations"]["usingLUT"]["values"]["colorCube"]["source"] = Json::object();
  auto error = failure(readingDocument<LookDocumentV0>(badSource.dump()));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->codingPath(), "formations.usingLUT.values.colorCube.source");

  // The constructor takes no flag here, and the document must come out switched on.
  EditsDocument edits({}, PipelineFormationType::nothing(), {}, {}, {}, {});
  EXPECT_TRUE(edits.branch);
  Json editsJSON = Json::parse(encodeDocument(edits));
  // No input was selected, so no selectedInput key comes before the formation.
  EXPECT_EQ(editsJSON.begin().key(), "selectedFormation");
  EXPECT_EQ(editsJSON["selectedFormation"].dump(), R"({"displayDomain":"nothing"})");
  EXPECT_EQ(decodeDocument<EditsDocument>(editsJSON.dump()), edits);
  // The domain key is known but the value isn't valid under it, which is corrupt data and not a
  // wrong number of keys.
  editsJSON["selectedInput"] = Json::parse(R"({"openDomain":"usingCIImage"})");
  error = failure(readingDocument<EditsDocument>(editsJSON.dump()));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->kind(), Kind::dataCorrupted);
  // Two domain keys at once are refused by their count, with the same text as a tool that names
  // two cases.
  editsJSON["selectedInput"] = Json::parse(R"({"openDomain":"usingCIRAW","displayDomain":"usingCIImage"})");
  error = failure(readingDocument<EditsDocument>(editsJSON.dump()));
  ASSERT_TRUE(error);
  EXPECT_EQ(error->description(), std::string(kInvalidNumberOfKeys));
}

// Lists the keys in the order the Json object holds them. The tests rely on that being the order
// of the text: a container that sorted its keys could not yield "seed", "values", "branch".
std::vector<std::string> keysOf(const Json& object) {
  std::vector<std::string> keys;
  for (auto it = object.begin(); it != object.end(); ++it) keys.push_back(it.key());
  return keys;
}

TEST(V0Coding, EncodingListsKeysInDeclarationOrder) {
  G::Vignette vignette = G::Vignette::defaultValue();
  // The tool and its default state are of different kinds, so a mix-up of the two fields would
  // show in the lookups below.
  G::Node node{UUID::fromInteger(1), "Vignette", "Vignette", vignette, G::Grain::defaultValue()};
  Json json = Json::parse(encodeDocument(G{{node}}))["nodes"][0];
  EXPECT_EQ(keysOf(json), (std::vector<std::string>{"id", "name", "defaultName", "tool", "defaultToolState"}));
  EXPECT_EQ(keysOf(json["tool"]["vignette"]["_0"]["values"]["mode"]["lens"]["_0"]),
            (std::vector<std::string>{"branch", "aspectRatio"}));
  // The place of "branch" depends on the type: last in a grain, but first in the LibRAW document
  // checked next. No common order may be assumed.
  EXPECT_EQ(keysOf(json["defaultToolState"]["grain"]["_0"]), (std::vector<std::string>{"seed", "values", "branch"}));
  EXPECT_EQ(keysOf(Json::parse(encodeDocument(OpenDomainFromLibRAWDocument{}))),
            (std::vector<std::string>{"branch", "values"}));
  EXPECT_EQ(keysOf(Json::parse(encodeDocument(OpenDomainFromLibRAWDocument{}))["values"]["exposure"]),
            (std::vector<std::string>{"amount", "branch", "range"}));
  // These names also happen to be in alphabetical order, so it takes the other lists here to tell
  // declaration order from sorting.
  EXPECT_EQ(keysOf(Json::parse(encodeDocument(G::Tool(G::FilmResponse::defaultValue())))["filmResponse"]["_0"]["values"]),
            (std::vector<std::string>{"baseCurve", "baseCurveMix", "contrast", "displayBlackTarget",
                                      "displayWhiteTarget", "highMix", "saturation", "shadowMix", "temperature",
                                      "temperatureSkew", "tint", "tintSkew"}));
}

}  // namespace
}  // namespace pelora::v0
