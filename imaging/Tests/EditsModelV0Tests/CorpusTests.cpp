// The stored roots of the legacy corpus: each decodes, re-encodes in
// declaration order and decodes again to an equal value; each malformed one
// fails with its error at the failing value.
#include <gtest/gtest.h>

#include <set>

#include "Coding/Hashing.h"
#include "EditsModelV0/StoredRoot.h"
#include "LegacyDocumentFixtures/LegacyDocumentFixtures.h"

namespace pelora::v0 {
namespace {

using pelora::testing::LegacyDocumentKind;

// Decodes, encodes, and decodes the result once more. Values are compared between the two decodes,
// and text against the canonical form, because the input itself may be spelled differently.
template <class Document>
void expectRoundTrip(const pelora::testing::LegacyStoredRoot& stored) {
  SCOPED_TRACE(stored.name);
  CodableStateRoot<Document> root = decodeStoredRoot<Document>(stored.text);
  std::string encoded = encodeStoredRoot(root);
  // Comparing text is what checks the declaration order; equal values alone would not reveal
  // reordered keys.
  EXPECT_EQ(encoded, stored.canonicalText);
  CodableStateRoot<Document> again = decodeStoredRoot<Document>(encoded);
  EXPECT_EQ(again.realValue, root.realValue);
  EXPECT_EQ(again.defaultValue, root.defaultValue);
  EXPECT_EQ(hashValue(again.realValue), hashValue(root.realValue));
  // Encoding a second time must change nothing, so the canonical form is stable.
  EXPECT_EQ(encodeStoredRoot(again), encoded);
}

TEST(LegacyCorpus, EveryRootRoundTripsInDeclarationOrder) {
  auto corpus = pelora::testing::legacyStoredRoots();
  // Guards against a corpus that is empty or has shrunk, for which the loop would pass without
  // checking much.
  ASSERT_GE(corpus.size(), 20u);
  for (const auto& stored : corpus) {
    switch (stored.kind) {
      case LegacyDocumentKind::inputs: expectRoundTrip<PipelineInputsDocument>(stored); break;
      case LegacyDocumentKind::imageGraph: expectRoundTrip<IntermediateDocument::ImageGraph>(stored); break;
      case LegacyDocumentKind::look: expectRoundTrip<LookDocumentV0>(stored); break;
    }
  }
}

TEST(LegacyCorpus, TheSameSeedGivesTheSameTexts) {
  auto a = pelora::testing::legacyStoredRoots(7);
  auto b = pelora::testing::legacyStoredRoots(7);
  auto c = pelora::testing::legacyStoredRoots(8);
  // Must hold before the loop, which indexes both lists with the same counter.
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i].text, b[i].text);
  // One differing text is enough to show that the seed is used at all.
  EXPECT_NE(a[0].text, c[0].text);
  for (const auto& stored : c) {
    if (stored.kind == LegacyDocumentKind::look) expectRoundTrip<LookDocumentV0>(stored);
  }
}

TEST(LegacyCorpus, RandomRootsRoundTrip) {
  // Thirty seeds for three kinds give 90 documents, and fixed seeds keep a failure repeatable.
  for (std::uint64_t seed = 1; seed <= 30; ++seed) {
    expectRoundTrip<PipelineInputsDocument>(pelora::testing::randomLegacyStoredRoot(LegacyDocumentKind::inputs, seed));
    expectRoundTrip<IntermediateDocument::ImageGraph>(
        pelora::testing::randomLegacyStoredRoot(LegacyDocumentKind::imageGraph, seed));
    expectRoundTrip<LookDocumentV0>(pelora::testing::randomLegacyStoredRoot(LegacyDocumentKind::look, seed));
  }
}

// What the corpus claims to cover, read back from the decoded documents.
TEST(LegacyCorpus, CoversEveryCaseAndOption) {
  // Each set gathers the distinct variant indexes or enum values met in the documents; the sizes
  // are checked at the end.
  std::set<std::size_t> tools, kelvinCases, relativeCases, modes;
  std::set<int> highlights, baseCurves, shapers, inputSpaces, outputSpaces;
  std::set<std::string> sources;
  std::set<std::string> selections;
  bool lowerCaseId = false;
  auto visitGraph = [&](const IntermediateGraph& graph) {
    for (const auto& node : graph.nodes) {
      // Looks at the default state as well as the current one, so a tool found only as a default
      // still counts as covered.
      for (const auto* tool : {&node.tool, &node.defaultToolState}) {
        tools.insert(tool->index());
        if (auto* film = std::get_if<IntermediateGraph::FilmResponse>(tool))
          baseCurves.insert(static_cast<int>(film->values.baseCurve.selection));
        if (auto* vignette = std::get_if<IntermediateGraph::Vignette>(tool)) modes.insert(vignette->values.mode.index());
      }
    }
  };
  for (const auto& stored : pelora::testing::legacyStoredRoots()) {
    switch (stored.kind) {
      case LegacyDocumentKind::inputs: {
        auto root = decodeStoredRoot<PipelineInputsDocument>(stored.text);
        kelvinCases.insert(root.realValue.openDomainFromCIRAW.values.whiteBalance.preference.index());
        relativeCases.insert(root.realValue.openDomainFromLibRAW.values.whiteBalance.preference.index());
        highlights.insert(static_cast<int>(root.realValue.openDomainFromLibRAW.values.highlightsMode.selection));
        break;
      }
      case LegacyDocumentKind::imageGraph:
        visitGraph(decodeStoredRoot<IntermediateDocument::ImageGraph>(stored.text).realValue.graph);
        break;
      case LegacyDocumentKind::look: {
        auto root = decodeStoredRoot<LookDocumentV0>(stored.text);
        visitGraph(root.realValue.look.graph);
        // Read whichever formation is selected, so a LUT's settings count even in a look that does
        // not use it.
        const auto& lut = root.realValue.formations.usingLUT.values;
        shapers.insert(static_cast<int>(lut.inputShaper.selection));
        inputSpaces.insert(static_cast<int>(lut.inputColorSpace.selection));
        outputSpaces.insert(static_cast<int>(lut.outputColorSpace.selection));
        // The index is kept as text so that a missing source can be an entry of its own.
        sources.insert(lut.colorCube.source ? std::to_string(lut.colorCube.source->value.index()) : "none");
        selections.insert(root.realValue.selectedFormation ? encodeJSON(*root.realValue.selectedFormation) : "none");
        break;
      }
    }
    // An id has 36 characters, so its closing quote is 37 places after the opening one and its
    // first dash 9 places after. Adding to i, not subtracting from the size, avoids unsigned
    // wrap-around for short texts.
    for (std::size_t i = 0; i + 37 < stored.text.size(); ++i) {
      // A quoted id with a lower-case hexadecimal letter.
      if (stored.text[i] == '"' && stored.text[i + 9] == '-' &&
          stored.text[i + 37] == '"') {
        std::string id = stored.text.substr(i + 1, 36);
        // The parser decides whether the 36 characters are an id; the quotes and the dash only
        // narrow the candidates.
        if (UUID::fromString(id) && id.find_first_of("abcdef") != std::string::npos) lowerCaseId = true;
      }
    }
  }
  // The counts are exact, so a case that drops out of the corpus fails here, and so does a newly
  // covered one until its number is raised.
  EXPECT_EQ(tools.size(), 10u);
  EXPECT_EQ(kelvinCases.size(), 4u);
  EXPECT_EQ(relativeCases.size(), 4u);
  EXPECT_EQ(highlights.size(), 3u);
  EXPECT_EQ(baseCurves.size(), 13u);
  EXPECT_EQ(modes.size(), 2u);
  EXPECT_EQ(shapers.size(), 12u);
  EXPECT_EQ(inputSpaces.size(), 12u);
  EXPECT_EQ(outputSpaces.size(), 7u);
  EXPECT_EQ(sources.size(), 4u);     // none, parsed, bytes, a file
  EXPECT_EQ(selections.size(), 4u);  // none and the three formation types
  EXPECT_TRUE(lowerCaseId);
}

TEST(LegacyCorpus, EveryMalformedRootFailsAtItsValue) {
  auto malformed = pelora::testing::malformedLegacyStoredRoots();
  ASSERT_GE(malformed.size(), 15u);
  for (const auto& broken : malformed) {
    SCOPED_TRACE(broken.name);
    try {
      switch (broken.kind) {
        case LegacyDocumentKind::inputs: decodeStoredRoot<PipelineInputsDocument>(broken.text); break;
        case LegacyDocumentKind::imageGraph: decodeStoredRoot<IntermediateDocument::ImageGraph>(broken.text); break;
        case LegacyDocumentKind::look: decodeStoredRoot<LookDocumentV0>(broken.text); break;
      }
      // Reached only when decoding returned normally, which is itself the failure.
      ADD_FAILURE() << "decoded";
    } catch (const DecodingError& error) {
      EXPECT_EQ(toString(error.kind()), std::string(toString(broken.expectedKind))) << error.what();
      // The path shows that the decoder stopped at the broken value itself and not at some parent.
      EXPECT_EQ(error.codingPath(), broken.expectedPath) << error.what();
    }
  }
}

TEST(LegacyCorpus, ANullColumnHasNoRoot) {
  // A missing column gives an empty result and no error, unlike malformed text.
  EXPECT_FALSE(decodeStoredRootColumn<LookDocumentV0>(std::nullopt));
  // The first corpus entry has to be an inputs document, because it is decoded as one below.
  auto stored = pelora::testing::legacyStoredRoots().front();
  auto root = decodeStoredRootColumn<PipelineInputsDocument>(stored.text);
  // Needed before the dereference in the next check.
  ASSERT_TRUE(root);
  EXPECT_EQ(encodeStoredRoot(*root), stored.canonicalText);
}

}  // namespace
}  // namespace pelora::v0
