// Every corpus document converts into values that the current model codes
// and reads back equal.
#include <gtest/gtest.h>

#include "CurrentModelCoding.h"
#include "Dependencies/BuiltinDependencies.h"
#include "EditsModelV0/StoredRoot.h"
#include "EditsModelV0/UpgradeGraphs.h"
#include "EditsModelV0/UpgradeInputs.h"
#include "LegacyDocumentFixtures/LegacyDocumentFixtures.h"

namespace pelora::v0 {
namespace {

using pelora::testing::LegacyDocumentKind;
using G = IntermediateGraph;

TEST(LegacyUpgrade, EveryCorpusDocumentConvertsIntoValuesThatCodeBack) {
  for (const auto& stored : pelora::testing::legacyStoredRoots()) {
    SCOPED_TRACE(stored.name);
    switch (stored.kind) {
      case LegacyDocumentKind::inputs: {
        auto document = decodeStoredRoot<PipelineInputsDocument>(stored.text).realValue;
        // Inputs and lens corrections come from the same stored document but are converted by
        // separate calls, so each is read back separately.
        EditInputs inputs = upgradeEditInputs(document, {});
        EXPECT_TRUE(testing::readsBackEqual(inputs));
        EditLensCorrections lens = upgradeLensCorrections(document.lensCorrections);
        EXPECT_TRUE(testing::readsBackEqual(lens));
        break;
      }
      case LegacyDocumentKind::imageGraph: {
        auto graph = decodeStoredRoot<IntermediateDocument::ImageGraph>(stored.text).realValue;
        // Fresh ids for repeated ones come from a new generator each time.
        auto fresh = [](auto body) {
          return withDependencies(
              [](DependencyValues& values) { values.set<UUIDGenerator>(UUIDGenerator::incrementing()); }, body);
        };
        // Builds the graph through the intermediates, while the comparison below converts the same
        // document directly. Each call starts its own generator, so replacement ids agree too and
        // the results can be compared whole.
        EditIntermediates intermediates = fresh([&] { return intermediatesWithPostLookGraph(graph.graph, graph.branch); });
        EXPECT_TRUE(testing::readsBackEqual(intermediates));
        EXPECT_EQ(intermediates.postLookGraph, fresh([&] { return upgradeGraph(graph); }));
        std::size_t kept = 0;  // every node but the denoise ones, repeated ids included
        // For example, five nodes with two denoise ones must leave three. A conversion that merged
        // nodes sharing an id would come out short.
        for (const auto& n : graph.graph.nodes) kept += std::holds_alternative<G::Denoise>(n.tool) ? 0 : 1;
        EXPECT_EQ(intermediates.postLookGraph.nodes.size(), kept);
        break;
      }
      case LegacyDocumentKind::look: {
        // Runs without a test generator, as the result is only compared with its own decoded copy.
        ResolvedLook look = upgradeLook(decodeStoredRoot<LookDocumentV0>(stored.text).realValue);
        EXPECT_TRUE(testing::readsBackEqual(look));
        break;
      }
    }
  }
}

}  // namespace
}  // namespace pelora::v0
