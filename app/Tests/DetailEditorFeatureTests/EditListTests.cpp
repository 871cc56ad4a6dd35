// The edit list over an in-memory project database with its undo engine:
// its rows, collapse and expand all, the reset, and its panels after the
// children report a change of the layers.
#include <gtest/gtest.h>

#include "DetailEditorFeature/EditListFeature.h"
#include "EditRowFixture.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "LayerEditorsTesting.h"

namespace pelora {
namespace {

using List = EditListFeature;

// Stores and layerStates() resolve under the same fixture `values`, so a test can set row states
// before it builds a store and read them back after an action.
class EditListTest : public testing::EditRowFixture {
 protected:
  // The photo goes into `item` before the state is built, because the rows are there from
  // construction with no action sent. Every store reads the one `item`, so a second call also
  // changes the photo that an earlier store reads. With exhaustivity off, a test asserts only the
  // parts it is about.
  std::unique_ptr<TestStore<List>> store(std::optional<ResolvedPhoto> photo) {
    item.set(std::move(photo));
    return withDependencies(values, [&] {
      auto made = std::make_unique<TestStore<List>>(List::State(1, item.reader()));
      made->setExhaustivity(Exhaustivity::off);
      return made;
    });
  }
  Shared<LayerStates> layerStates() {
    return withDependencies(values, [] { return editListLayers(); });
  }
  // Keeps the panels' own order, so comparing the result checks order as well as membership.
  static std::vector<EditLayer::ID> panelIds(const List::State& state) {
    std::vector<EditLayer::ID> out;
    for (const auto& panel : state.editors.editors) out.push_back(panel.id);
    return out;
  }

  Shared<std::optional<ResolvedPhoto>> item{std::optional<ResolvedPhoto>()};
};

TEST_F(EditListTest, AnInputRowOnlyForARAWPipeline) {
  ResolvedPhoto noInput = testing::photoWith(firstEditId, PipelineInputType::usingCIRAW());
  noInput.inputComponent.reset();
  // An empty `input` means that no input row is expected.
  const struct {
    const char* name;
    std::optional<ResolvedPhoto> photo;
    std::optional<PipelineInputType> input;
  } cases[] = {
      {"no photo", std::nullopt, std::nullopt},
      {"no input type", noInput, std::nullopt},
      {"a JPEG", testing::photoWith(firstEditId, PipelineInputType::displayDomainInput()), std::nullopt},
      {"system RAW", testing::photoWith(firstEditId, PipelineInputType::usingCIRAW()), PipelineInputType::usingCIRAW()},
      {"LibRaw", testing::photoWith(firstEditId, PipelineInputType::usingLibRAW()), PipelineInputType::usingLibRAW()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = store(c.photo);
    // Fatal on a mismatch, since the next check dereferences the input row.
    ASSERT_EQ(s->state().inputLayer.has_value(), c.input.has_value());
    if (c.input) {
      EXPECT_EQ(s->state().inputLayer->layer.pipelineInput, *c.input);
    }
    // The balance row does not depend on the photo: it is there even in the "no photo" case.
    EXPECT_TRUE(s->state().balanceLayer.has_value());
    EXPECT_TRUE(s->state().hasExpandedLayer() || s->state().hasCollapsedLayer());
  }
}

// No row state is written beforehand, so these are the defaults.
TEST_F(EditListTest, AFreshRunOpensTheBalanceRowOnly) {
  auto s = store(testing::photoWith(firstEditId, PipelineInputType::usingCIRAW()));
  EXPECT_TRUE(s->state().balanceLayer->layer.isExpanded);
  EXPECT_FALSE(s->state().inputLayer->layer.isExpanded);
  // One panel per row that has one, in step from the start.
  EXPECT_EQ(panelIds(s->state()),
            (std::vector<EditLayer::ID>{EditLayer::ID::input(), EditLayer::ID::balance(), EditLayer::ID::formation(),
                                        EditLayer::ID::node(testing::sharpenId)}));
}

TEST_F(EditListTest, CollapseAndExpandAllLeaveTheLooksAlone) {
  ResolvedPhoto photo = testing::photoWith(firstEditId, PipelineInputType::usingCIRAW());
  // With no formation component and a look referenced, the stack gets the look row that is looked
  // up below.
  photo.formationComponent.reset();
  photo.referencedLookComponent = ReferencedLookComponent{LookReference::fromInt(4)};
  const EditLayer::ID look = EditLayer::ID::look(4);
  const EditLayer::ID node = EditLayer::ID::node(testing::sharpenId);
  // Must run before the store is built, so that it starts with the look and the node open. The
  // node's height of 120 is there to show that collapsing clears the flag and keeps the height.
  layerStates().withLock([&](LayerStates& s) {
    s.setExpanded(true, look);
    s.layers.insert_or_assign(node, LayerStates::Value{node, true, 120.0});
  });
  auto s = store(photo);
  s->send(List::collapseAllButtonTapped{});
  const LayerStates states = layerStates().get();
  EXPECT_TRUE(states.value(look).isExpanded);
  for (const auto& id : {EditLayer::ID::input(), EditLayer::ID::balance(), node}) EXPECT_FALSE(states.value(id).isExpanded);
  // This test stored no entry for the input row; collapsing all writes one, without a height.
  EXPECT_TRUE(states.layers.contains(EditLayer::ID::input()));
  EXPECT_FALSE(states.value(EditLayer::ID::input()).expandedHeight.has_value());
  EXPECT_EQ(states.value(node).expandedHeight, 120.0);
  // The look is still open here, so an open look does not count as an expanded layer.
  EXPECT_FALSE(s->state().hasExpandedLayer());
  EXPECT_TRUE(s->state().balanceLayer.has_value() && !s->state().balanceLayer->layer.isExpanded);
  const auto* lookRow = s->state().imageStack.graphLayers.find(look);
  ASSERT_NE(lookRow, nullptr);
  EXPECT_TRUE(lookRow->asLook()->layer.isExpanded);

  s->send(List::expandAllButtonTapped{});
  EXPECT_FALSE(s->state().hasCollapsedLayer());
  EXPECT_TRUE(s->state().inputLayer->layer.isExpanded);
}

TEST_F(EditListTest, AResetIsOneStepThatKeepsTheInputType) {
  // Seeds non-null values, so that NULL afterwards can only come from the reset. This write is no
  // undo step: the list of steps below holds the reset alone.
  database.write([&](Connection& c) {
    c.execute("UPDATE projectEdits SET editsInputType = ?, balanceExposure = 0.5, cropRotation = 0.1 WHERE id = ?",
              encodeColumnJSON(PipelineInputType::usingLibRAW()), firstEditId);
  });
  // Taken as the database stores it, so the later comparison does not rest on how the JSON is
  // spelled.
  const std::string input = column("editsInputType");
  auto s = store(testing::photoWith(firstEditId, PipelineInputType::usingLibRAW()));
  s->send(List::resetButtonTapped{});
  EXPECT_EQ(column("balanceExposure"), "NULL");
  EXPECT_EQ(column("cropRotation"), "NULL");
  EXPECT_EQ(column("editsInputType"), input);
  // Comes after the column checks because undoAll() reverts the reset. A single name means both
  // columns were cleared in one step.
  EXPECT_EQ(undoAll(), std::vector<std::string>{"Reset Edits"});

  // Without an edit id there is no row to reset, and the action reports an issue instead.
  auto none = store(testing::photoWith(std::nullopt, PipelineInputType::usingLibRAW()));
  ExpectedIssues issue("resetEdits precondition 1");
  none->send(List::resetButtonTapped{});
  EXPECT_EQ(issue.matched(), 1);
}

TEST_F(EditListTest, ThePanelsFollowTheRowsAfterAChildReportsAChange) {
  auto s = store(testing::photoWith(firstEditId, PipelineInputType::usingCIRAW()));
  const EditLayer::ID node = EditLayer::ID::node(testing::sharpenId);
  // The panel has to exist first, or its absence at the end would prove nothing.
  ASSERT_TRUE(s->state().editors.editors.contains(node));
  s->send(List::imageStack{ImageStackFeature::graphLayers{{node, ImageStackLayerFeature::node{NodeLayerFeature::removeButtonTapped{}}}}});
  // The removal comes back as a further stack action; the panels are compared only once it and
  // whatever follows have been received.
  s->receive<List::imageStack>();
  s->skipReceivedActions();
  EXPECT_FALSE(s->state().imageStack.graphLayers.contains(node));
  EXPECT_FALSE(s->state().editors.editors.contains(node));
  std::vector<EditLayer::ID> rows;
  for (const auto& layer : s->state().layers()) rows.push_back(layer.id());
  // With the node gone, the input, balance and formation rows remain, and the panels must match
  // them in the same order.
  EXPECT_EQ(panelIds(s->state()), rows);
}

}  // namespace
}  // namespace pelora
