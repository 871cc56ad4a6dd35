/*
 * Covers the look component, which holds one of three cases: a formation, the default look or a
 * referenced look. Each case is checked for how it decodes, which edits type and selected look it
 * reports, and what it resolves to. A formation resolves with an empty graph, while the other two
 * keep theirs. The parts it is built from, the resolved look and the look reference, are tested
 * first, including the error kinds that callers can tell apart when decoding fails.
 */
#include <gtest/gtest.h>

#include "Coding/Hashing.h"
#include "Coding/JSON.h"
#include "EditingComponents/LookComponent.h"

namespace pelora {
namespace {

// A graph that is not empty, so that a kept graph can be told from the default one.
IntermediateGraph graphWithSharpen() {
  return IntermediateGraph(
      {IntermediateNode(UUID::fromInteger(1), IntermediateNode::defaultTool(IntermediateNode::Kind::sharpen))});
}

// Decodes a look that must fail and compares the error kind. The text is compared only when a
// description is given, so an empty one means it is not checked. Decoding without an error is
// reported as a failure too.
void expectDecodingFailure(const char* json, DecodingError::Kind kind, std::string_view description = {}) {
  SCOPED_TRACE(json);
  try {
    decodeJSON<LookComponent>(json);
    ADD_FAILURE() << "decoded";
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.kind(), kind);
    if (!description.empty()) {
      EXPECT_EQ(e.description(), description);
    }
  }
}

TEST(ResolvedLookTests, DefaultValueAndJSON) {
  const std::string json = encodeJSON(ResolvedLook::defaultValue());
  // An unset formation type is left out of the JSON.
  EXPECT_FALSE(Json::parse(json).contains("formationType"));
  EXPECT_EQ(decodeJSON<ResolvedLook>(json), ResolvedLook::defaultValue());
  EXPECT_TRUE(ResolvedLook::defaultValue().graph.nodes.empty());

  ResolvedLook copy = ResolvedLook::defaultValue();
  copy.formationType = PipelineFormationType::usingLUT();
  EXPECT_NE(copy, ResolvedLook::defaultValue());
  // Changing the copy must not reach the value that defaultValue hands out.
  EXPECT_FALSE(ResolvedLook::defaultValue().formationType);
  // The formation type keeps the pipeline enumeration's own form.
  EXPECT_EQ(Json::parse(encodeJSON(copy))["formationType"], Json::parse(R"({"openDomain":"usingLUT"})"));
  EXPECT_EQ(decodeJSON<ResolvedLook>(encodeJSON(copy)), copy);

  Json withoutGraph = toJson(ResolvedLook::defaultValue());
  // The graph is required even when it would be empty.
  withoutGraph.erase("graph");
  EXPECT_THROW(fromJson<ResolvedLook>(withoutGraph), DecodingError);
}

TEST(ResolvedLookTests, LookReference) {
  EXPECT_EQ(encodeJSON(LookReference::fromInt(12)), R"({"int":{"_0":12}})");
  // The unknown key is ignored, and only the known one selects the case.
  EXPECT_EQ(decodeJSON<LookReference>(R"({"other":true,"int":{"_0":12}})").intValue(), 12);
  EXPECT_NE(hashValue(LookReference::fromInt(1)), hashValue(LookReference::fromInt(2)));
  try {
    decodeJSON<LookReference>("{}");
    ADD_FAILURE();
  } catch (const DecodingError& e) {
    EXPECT_EQ(e.kind(), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(e.description(), "Invalid number of keys found, expected one.");
  }
  // The number has to be a whole one: 1.5 is refused and not rounded.
  EXPECT_THROW(decodeJSON<LookReference>(R"({"int":{"_0":1.5}})"), DecodingError);
  EXPECT_THROW(decodeJSON<LookReference>(R"({"int":{}})"), DecodingError);
}

TEST(ResolvedLookTests, EditsTypeAndSelectedLook) {
  EXPECT_EQ(enumFromText<LookEditsType>("customLook"), LookEditsType::customLook);
  EXPECT_EQ(enumFromText<LookEditsType>("CustomLook"), std::nullopt);
  EXPECT_EQ(enumText(LookEditsType::referencedLook), "referencedLook");
  // The flag tells a modified look from an unmodified one with the same reference, so it takes
  // part in equality.
  EXPECT_NE((SelectedLook{LookReference::fromInt(5), true}), (SelectedLook{LookReference::fromInt(5), false}));
  // The default look is a selection without a reference. It is not the same as having no selection
  // at all, which a custom look reports.
  EXPECT_EQ((SelectedLook{std::nullopt, false}), SelectedLook::defaultLook());
}

TEST(LookComponentTests, DecodeAndClassify) {
  const std::string formations = encodeJSON(EditFormations::defaultValue());
  const std::string graph = encodeJSON(graphWithSharpen());
  struct Case {
    std::string json;
    LookComponent::Case expectedCase;
    LookEditsType editsType;
    std::optional<SelectedLook> selected;
    bool resolvesWithEmptyGraph;
  };
  // A formation without a reference is a custom look and selects nothing. With reference 7 it
  // becomes a modified look that selects 7 with the flag set, whereas a referenced look selects 7
  // with the flag clear.
  const Case cases[] = {
      {R"({"formation":{"_0":{"formations":)" + formations + "}}}", LookComponent::Case::formation,
       LookEditsType::customLook, std::nullopt, true},
      {R"({"formation":{"_0":{"lookReference":{"int":{"_0":7}},"formations":)" + formations + "}}}",
       LookComponent::Case::formation, LookEditsType::modifiedLook,
       SelectedLook{LookReference::fromInt(7), true}, true},
      {R"({"x":1,"defaultLook":{"_0":{"formations":)" + formations + R"(,"graph":)" + graph + "}}}",
       LookComponent::Case::defaultLook, LookEditsType::defaultLook, SelectedLook::defaultLook(), false},
      {R"({"referencedLook":{"_0":{"lookReference":{"int":{"_0":7}},"formationType":{"openDomain":"using2499"},)"
       R"("formations":)" + formations + R"(,"graph":)" + graph + "}}}",
       LookComponent::Case::referencedLook, LookEditsType::referencedLook,
       SelectedLook{LookReference::fromInt(7), false}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    const auto look = decodeJSON<LookComponent>(c.json);
    EXPECT_EQ(look.currentCase(), c.expectedCase);
    EXPECT_EQ(look.lookEditsType(), c.editsType);
    EXPECT_EQ(look.selectedLook(), c.selected);
    const ResolvedLook resolved = look.resolvedLook();
    EXPECT_EQ(resolved.formations, EditFormations::defaultValue());
    // The formation rows carry no graph in their JSON and resolve with the default one; the others
    // must return the sharpen node they were given.
    EXPECT_EQ(resolved.graph, c.resolvesWithEmptyGraph ? IntermediateGraph::defaultValue() : graphWithSharpen());
    // Only the referenced row has a formationType in its JSON. A new row that includes one for
    // another case needs this condition changed.
    EXPECT_EQ(resolved.formationType.has_value(), c.expectedCase == LookComponent::Case::referencedLook);
    EXPECT_EQ(decodeJSON<LookComponent>(encodeJSON(look)), look);
  }
}

TEST(LookComponentTests, DecodingFailures) {
  const std::string formations = encodeJSON(EditFormations::defaultValue());
  const std::string graph = encodeJSON(IntermediateGraph::defaultValue());
  // Complete for a default look, but without the lookReference that a referenced look needs.
  const std::string payload = R"({"_0":{"formations":)" + formations + R"(,"graph":)" + graph + "}}";
  expectDecodingFailure("{}", DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
  // Two known keys are reported as a wrong key count, not as the missing reference inside the
  // second payload. The temporary string behind c_str() lives until the call returns.
  expectDecodingFailure((R"({"defaultLook":)" + payload + R"(,"referencedLook":)" + payload + "}").c_str(),
                        DecodingError::Kind::typeMismatch, "Invalid number of keys found, expected one.");
  // A referenced look needs its reference; "_0" is required.
  expectDecodingFailure((R"({"referencedLook":)" + payload + "}").c_str(), DecodingError::Kind::keyNotFound);
  expectDecodingFailure(R"({"defaultLook":{}})", DecodingError::Kind::keyNotFound);
  // The payload has its graph but no formations, which are required.
  expectDecodingFailure(R"({"defaultLook":{"_0":{"graph":)" "{\"nodes\":[],\"isEnabled\":true}}}}",
                        DecodingError::Kind::keyNotFound);
}

TEST(LookComponentTests, DefaultValueAndConstruction) {
  // The default component is the default look case wrapped around the default resolved look.
  const LookComponent look = LookComponent::defaultValue();
  EXPECT_EQ(look.resolvedLook(), ResolvedLook::defaultValue());
  EXPECT_EQ(look.lookEditsType(), LookEditsType::defaultLook);
  EXPECT_EQ(look.selectedLook(), SelectedLook::defaultLook());
  EXPECT_FALSE(Json::parse(encodeJSON(look))["defaultLook"]["_0"].contains("formationType"));

  ResolvedLook resolved{PipelineFormationType::usingLUT(), EditFormations::defaultValue(), graphWithSharpen()};
  const auto reference = LookReference::fromInt(3);
  // Same content, different case: unequal, and classified and resolved apart.
  const auto referenced = LookComponent::referencedLook(ReferencedLookComponent::make(resolved, reference));
  // Made from a resolved look with a sharpen node, yet resolving it gives an empty graph. The
  // formation type is kept, and the reference makes it count as a modified look.
  const auto formation = LookComponent::formation(FormationComponent::make(resolved, reference));
  const auto defaultLook = LookComponent::defaultLook(DefaultLookComponent::make(resolved));
  EXPECT_NE(referenced, defaultLook);
  EXPECT_EQ(referenced.resolvedLook(), resolved);
  EXPECT_EQ(defaultLook.resolvedLook(), resolved);
  EXPECT_EQ(formation.resolvedLook().graph, IntermediateGraph::defaultValue());
  EXPECT_EQ(formation.resolvedLook().formationType, resolved.formationType);
  EXPECT_EQ(formation.lookEditsType(), LookEditsType::modifiedLook);
  EXPECT_EQ(referenced.lookEditsType(), LookEditsType::referencedLook);
  // Asking for the type that is held gives a pointer to it, and asking for another gives null, so
  // callers have to test the result before using it.
  ASSERT_NE(referenced.extract<ReferencedLookComponent>(), nullptr);
  EXPECT_EQ(referenced.extract<FormationComponent>(), nullptr);
}

}  // namespace
}  // namespace pelora
