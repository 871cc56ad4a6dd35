// The image stack and its rows over an in-memory project database with its
// undo engine: the rows a photo gives, what each row keeps, and the one
// step each change of the stack writes.
#include <gtest/gtest.h>

#include "DetailEditorFeature/EditList/DraggedEditLayer.h"
#include "DetailEditorFeature/EditList/ImageStackFeature.h"
#include "EditRowFixture.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"

// Last: Qt defines `emit`, a name the undo stack uses.
#include <QDropEvent>
#include <QMimeData>

#include "ViewTesting.h"

namespace pelora {
namespace {

using Stack = ImageStackFeature;
using Row = ImageStackLayerFeature;

// Ids are built from small integers so that an expected order can be written as numbers, such as
// {id(3), id(1), id(2)}. The nodes made here count from 1, which leaves integer 0 free for the
// layer that AddingALayerOpensItsRow adds.
UUID id(int n) { return UUID::fromInteger(static_cast<std::uint64_t>(n)); }
// The tool is a default Sharpen whatever the name says, so node(7, "Grain") only carries the name
// of a grain layer. A test that depends on the tool's own values has to build its node itself, as
// the duplicate test does with a real Grain.
IntermediateNode node(int n, const std::string& name = "Sharpen") {
  return IntermediateNode(id(n), name, Sharpen::defaultValue(), true);
}
std::vector<UUID> ids(const IntermediateGraph& graph) {
  std::vector<UUID> out;
  for (const auto& n : graph.nodes) out.push_back(n.id);
  return out;
}

// A photo decoded by `input`, with its own formation unless `lookId` (a
// referenced look) or `defaultLook`.
ResolvedPhoto photoWith(std::optional<std::int64_t> editId, PipelineInputType input) {
  // With neither a formation nor a look set, the result stands for a photo on the default look.
  // Without an `editId` it has no edit row, the case in which a reset is refused. Item 1 is the
  // item that `store` opens and `stored` reads back.
  ResolvedPhoto photo;
  photo.projectItemId = 1;
  photo.projectEditId = editId;
  photo.pipelineImageMetadata = ImageRenderingMetadata{};
  photo.inputComponent = InputComponent{input};
  return photo;
}
ResolvedPhoto customLook(std::int64_t editId, std::vector<IntermediateNode> pre, std::vector<IntermediateNode> post) {
  ResolvedPhoto photo = photoWith(editId, PipelineInputType::usingLibRAW());
  // A formation without a look reference makes the look the photo's own: the stack then has a
  // formation row and no look row, so nothing in the rows divides the `pre` nodes from the `post`
  // nodes.
  photo.formationComponent = FormationComponent{std::nullopt, PipelineFormationType::using2499(), {}};
  photo.intermediateComponent = IntermediateComponent{IntermediateGraph(std::move(pre)), IntermediateGraph(std::move(post))};
  return photo;
}
// A `formation` of nullopt is a look that names none itself; its row still lists a formation row.
ReferencedLookComponent lookOf(std::int64_t lookId, std::optional<PipelineFormationType> formation,
                               std::vector<IntermediateNode> nodes = {}) {
  return ReferencedLookComponent{LookReference::fromInt(lookId), formation, EditFormations::defaultValue(),
                                 IntermediateGraph(std::move(nodes))};
}

// Two sources feed these tests and nothing here links them: `item` is the photo the stack sees,
// the database is what its writes reach. A test that needs both to agree has to set both.
class ImageStackTest : public testing::EditRowFixture {
 protected:
  // The photo is set before the state is made, so the stack starts with that photo's rows. The
  // store is made under the fixture's dependencies, and its exhaustivity is off so that a test
  // states only the changes it is about.
  std::unique_ptr<TestStore<Stack>> store(std::optional<ResolvedPhoto> photo) {
    item.set(std::move(photo));
    return withDependencies(values, [&] {
      auto made = std::make_unique<TestStore<Stack>>(Stack::State(1, item.reader()));
      made->setExhaustivity(Exhaustivity::off);
      return made;
    });
  }
  // The photo's graphs as stored now.
  IntermediateComponent stored() {
    // This reads the database and not `item`, so it shows what a write left there. A photo that
    // cannot be found reads as two empty graphs.
    const auto photo = database.read([&](Connection& c) { return ResolvedPhotoRequest{1}.fetch(c); });
    return photo ? photo->intermediateComponent : IntermediateComponent{};
  }
  static std::vector<EditLayer::ID> rowIds(const Stack::State& state) {
    std::vector<EditLayer::ID> out;
    for (const auto& row : state.graphLayers) out.push_back(row.id);
    return out;
  }
  std::int64_t insertLook(const std::string& name) {
    // The id is taken inside the same write as the insert, so no other insert can come between
    // them and change the last row id.
    return database.write([&](Connection& c) {
      c.execute("INSERT INTO projectLooks (projectId, dataVersion, name, position) VALUES (1, 1, ?, 1)", name);
      return c.lastInsertedRowID();
    });
  }

  // Setting this changes the photo under a living store without any write, which is how the tests
  // play a change made elsewhere that the rows have not followed yet.
  Shared<std::optional<ResolvedPhoto>> item{std::optional<ResolvedPhoto>()};
};

// --- Rows

TEST(NodeLayer, ItsExpansionIsKeptInTheLayerStatesAndItsRequestsGoUp) {
  Shared<LayerStates> states(LayerStates{});
  // The row and the test share one `states`, so the row's writes to it can be checked from
  // outside. Exhaustivity is left as it comes, so each send spells out the full change of state.
  TestStore<NodeLayerFeature> s(NodeLayerFeature::State{NodeLayer{id(1), "Grain"}, states});
  const EditLayer::ID row = EditLayer::ID::node(id(1));
  s.send(NodeLayerFeature::isExpanded{true}, [&](auto& state) {
    state.layer.isExpanded = true;
    // The first expansion creates the row's entry; before it the shared states hold nothing for
    // this row.
    states.withLock([&](LayerStates& l) { l.layers.emplace(row, LayerStates::Value{row, true, std::nullopt}); });
  });
  s.send(NodeLayerFeature::isExpanded{false}, [&](auto& state) {
    state.layer.isExpanded = false;
    // Collapsing keeps the entry and turns its flag off. Were the entry removed, `at` would find
    // no row here.
    states.withLock([&](LayerStates& l) { l.layers.at(row).isExpanded = false; });
  });
  s.send(NodeLayerFeature::duplicateButtonTapped{});
  // The row does not touch the graph itself. It hands the request to its parent, which owns the
  // order of the rows and the write.
  s.receive(NodeLayerFeature::delegate{NodeLayerFeature::Delegate::didRequestDuplicate{}});
  s.send(NodeLayerFeature::removeButtonTapped{});
  s.receive(NodeLayerFeature::delegate{NodeLayerFeature::Delegate::didRequestRemove{}});
  // Unlike the two buttons above, reset is followed by no receive: the row neither changes its
  // state nor asks its parent for anything.
  s.send(NodeLayerFeature::resetButtonTapped{});
}

TEST_F(ImageStackTest, ALookRowListsItsRowsKeepsItsExpansionAndResetsToTheDefaultLook) {
  const std::int64_t lookId = insertLook("Warm");
  // The photo in `item` only shapes the rows. The stored edit needs the look as well, or the NULL
  // expected after the reset would be there from the start.
  database.write([&](Connection& c) { c.execute("UPDATE projectEdits SET lookId = ? WHERE id = ?", lookId, firstEditId); });
  ResolvedPhoto photo = photoWith(firstEditId, PipelineInputType::usingLibRAW());
  photo.referencedLookComponent = lookOf(lookId, PipelineFormationType::usingLUT(), {node(7, "Grain"), node(8)});
  photo.referencedLookName = "Warm";
  auto s = store(photo);
  ASSERT_EQ(s->state().graphLayers.size(), 1u);
  // This is a copy, kept to compare with the row after the action for an unknown node.
  const LookLayerFeature::State look = *s->state().graphLayers[0].asLook();
  std::vector<EditLayer::ID> rows;
  for (const auto& layer : look.layers()) rows.push_back(layer.id());
  // One row of the stack stands for four layers: the look, its formation, then its nodes in graph
  // order. Each id carries the look's id, which keeps a look's node apart from a node of the photo
  // with the same UUID.
  EXPECT_EQ(rows, (std::vector<EditLayer::ID>{EditLayer::ID::look(lookId), EditLayer::ID::lookFormation(lookId),
                                              EditLayer::ID::lookNode(lookId, id(7)),
                                              EditLayer::ID::lookNode(lookId, id(8))}));
  EXPECT_EQ(look.layer.name, "Warm");

  const EditLayer::ID row = EditLayer::ID::look(lookId);
  auto send = [&](LookLayerFeature::Action action) { s->send(Stack::graphLayers{{row, Row::look{std::move(action)}}}); };
  // The look holds nodes 7 and 8 only, so an expansion for 99 must leave the whole row as it was.
  send(LookLayerFeature::isNodeExpanded{id(99), true});
  EXPECT_EQ(*s->state().graphLayers[0].asLook(), look);
  send(LookLayerFeature::isNodeExpanded{id(8), true});
  // Node 8 is the second node of the look's graph, hence index 1.
  EXPECT_TRUE(s->state().graphLayers[0].asLook()->nodeLayers[1].isExpanded);
  // Expanded, it stays so when the rows are built again (after every write).
  send(LookLayerFeature::isExpanded{true});
  s->send(Stack::_update{});
  EXPECT_TRUE(s->state().graphLayers[0].asLook()->layer.isExpanded);

  send(LookLayerFeature::resetButtonTapped{});
  EXPECT_EQ(column("lookId"), "NULL");
  // A single name comes back, so the expansions sent before the reset left no undo steps of their
  // own.
  EXPECT_EQ(undoAll(), std::vector<std::string>{"Reset Look"});

  // Without an edit row there is nothing a reset could write to, so the request is reported as an
  // issue, once.
  item.set(photoWith(std::nullopt, PipelineInputType::usingLibRAW()));
  ExpectedIssues issue("resetEdits precondition 1");
  send(LookLayerFeature::resetButtonTapped{});
  EXPECT_EQ(issue.matched(), 1);
}

TEST_F(ImageStackTest, TheRowsFollowThePhotosPipelineAndLook) {
  ResolvedPhoto display = photoWith(firstEditId, PipelineInputType::displayDomainInput());
  ResolvedPhoto displayReferenced = display;
  displayReferenced.referencedLookComponent = lookOf(4, PipelineFormationType::using2499());
  ResolvedPhoto openReferenced = photoWith(firstEditId, PipelineInputType::usingLibRAW());
  openReferenced.referencedLookComponent = lookOf(4, std::nullopt);
  // The cases part two questions: whether there is a look row at all, and whether the formation
  // listed in it can be used. On a display-domain photo the default look gives no row, while a
  // referenced look gives one whose formation is listed but unsupported.
  const struct {
    const char* name;
    ResolvedPhoto photo;
    bool lookRow;
    bool lookFormationRow;
  } cases[] = {
      {"display, default look", display, false, false},
      {"display, open look", displayReferenced, true, true},
      {"open, look without nodes", openReferenced, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = store(c.photo);
    // No case has a formation of its own, so the stack's separate formation row stays away even
    // where the look brings a formation.
    EXPECT_FALSE(s->state().formationLayer.has_value());
    ASSERT_EQ(s->state().graphLayers.size(), c.lookRow ? 1u : 0u);
    // Without a look row the list is empty, and the index below would reach past its end.
    if (!c.lookRow) continue;
    const auto& formation = s->state().graphLayers[0].asLook()->formationLayer;
    // This has to stop the test on a mismatch, because the next line dereferences the optional.
    ASSERT_EQ(formation.has_value(), c.lookFormationRow);
    EXPECT_EQ(formation->isSupported(), c.photo.inputComponent->inputType.isOpenDomain());
  }
  // An own formation: its row, and no look row.
  auto s = store(customLook(firstEditId, {node(1)}, {}));
  EXPECT_TRUE(s->state().formationLayer.has_value());
  EXPECT_EQ(rowIds(s->state()), std::vector<EditLayer::ID>{EditLayer::ID::node(id(1))});
  EXPECT_TRUE(s->state().hasStackEdits());
  EXPECT_FALSE(store(std::nullopt)->state().hasStackEdits());
}

// --- Writes

TEST_F(ImageStackTest, MovesRewriteBothGraphsFromTheRowOrder) {
  ResolvedPhoto looked = photoWith(firstEditId, PipelineInputType::usingLibRAW());
  looked.referencedLookComponent = lookOf(4, std::nullopt);
  // The look row sits between the two graphs, so these photos list the `pre` nodes, the look, then
  // the `post` nodes. After a move, the nodes above the look are written as the pre graph and
  // those below it as the post graph.
  auto around = [&](std::vector<IntermediateNode> pre, std::vector<IntermediateNode> post) {
    ResolvedPhoto photo = looked;
    photo.intermediateComponent = IntermediateComponent{IntermediateGraph(std::move(pre)), IntermediateGraph(std::move(post))};
    return photo;
  };
  // `source` and `destination` count rows as they stand before the move. For "A below the look"
  // the rows are 1, look, 2; moving row 0 to 2 puts it before node 2, giving look, 1, 2, so pre is
  // empty and post is {1, 2}. A custom look has no row to divide the graphs, so its nodes all land
  // in post: 1, 2, 3 with row 2 moved to 0 gives {3, 1, 2}.
  const struct {
    const char* name;
    ResolvedPhoto photo;
    std::vector<std::size_t> source;
    std::size_t destination;
    std::vector<UUID> pre, post;
  } cases[] = {
      {"C to the top of a custom look", customLook(firstEditId, {node(1), node(2)}, {node(3)}), {2}, 0, {}, {id(3), id(1), id(2)}},
      {"B above the look", around({node(1)}, {node(2)}), {2}, 1, {id(1), id(2)}, {}},
      {"A below the look", around({node(1)}, {node(2)}), {0}, 2, {}, {id(1), id(2)}},
      {"the look to the top", around({node(1), node(2)}, {node(3)}), {2}, 0, {}, {id(1), id(2), id(3)}},
      {"the look to the end", around({node(1), node(2)}, {node(3)}), {2}, 4, {id(1), id(2), id(3)}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto s = store(c.photo);
    s->send(Stack::move{c.source, c.destination});
    s->skipReceivedActions();
    EXPECT_EQ(ids(stored().preLookGraph), c.pre);
    EXPECT_EQ(ids(stored().postLookGraph), c.post);
    EXPECT_EQ(manager->undoActionName(), "Reorder Layers");
  }

  // A node no row names yet survives a move.
  auto s = store(customLook(firstEditId, {node(1), node(2)}, {}));
  ResolvedPhoto grown = customLook(firstEditId, {node(1), node(2)}, {node(5)});
  item.set(grown);  // the photo has a new node; the rows have not caught up
  s->send(Stack::move{{1}, 0});
  s->skipReceivedActions();
  // The move turns the rows 1, 2 into 2, 1. Node 5 is in the photo but in no row, so it is kept
  // after the ones the rows name; writing from the rows alone would delete it.
  EXPECT_EQ(ids(stored().postLookGraph), (std::vector<UUID>{id(2), id(1), id(5)}));
}

TEST_F(ImageStackTest, DuplicateAndRemoveChangeTheRowsAtOnceAndWriteOneStep) {
  // A copied grain draws a new seed, and a seeded generator makes that draw the same on each run.
  values.set<RandomNumberGenerator>(RandomNumberGenerator::seeded(3));
  // A real Grain is needed because the test compares its seed, which a Sharpen from `node` would
  // not offer.
  IntermediateNode grain(id(1), "Grain", Grain::defaultValue(), true);
  auto s = store(customLook(firstEditId, {}, {node(2), grain}));
  const EditLayer::ID grainRow = EditLayer::ID::node(id(1));
  s->send(Stack::graphLayers{{grainRow, Row::node{NodeLayerFeature::duplicateButtonTapped{}}}});
  s->skipReceivedActions();
  const std::vector<EditLayer::ID> rows = rowIds(s->state());
  // `item` still holds two nodes, so the third row comes from the stack's own change and not from
  // a new reading of the photo.
  ASSERT_EQ(rows.size(), 3u);
  // The copy goes directly below its original: rows 2, 1 become 2, 1, copy.
  EXPECT_EQ(rows[1], grainRow);
  const NodeLayerFeature::State& copy = *s->state().graphLayers[2].asNode();
  EXPECT_TRUE(copy.layer.isExpanded);
  // The expansion is held twice, in the row and in the shared states. The second is what a rebuild
  // of the rows goes by, so without it the copy would close again.
  EXPECT_TRUE(s->state().layerStates.get().value(rows[2]).isExpanded);
  const IntermediateComponent written = stored();
  ASSERT_EQ(written.postLookGraph.nodes.size(), 3u);
  // The row shown at once and the stored node share one id, so the row still matches when the
  // written photo is read.
  EXPECT_EQ(written.postLookGraph.nodes[2].id, copy.layer.nodeId);
  // Everything but the seed could be equal; with the same seed the copy would repeat the
  // original's grain.
  EXPECT_NE(std::get<Grain>(written.postLookGraph.nodes[2].tool).seed, Grain::defaultValue().seed);
  EXPECT_EQ(manager->undoActionName(), "Duplicate Layer");

  // A node another window already removed: only the row goes.
  item.set(customLook(firstEditId, {}, {grain}));
  s->send(Stack::graphLayers{{EditLayer::ID::node(id(2)), Row::node{NodeLayerFeature::removeButtonTapped{}}}});
  s->skipReceivedActions();
  EXPECT_FALSE(s->state().graphLayers.contains(EditLayer::ID::node(id(2))));
  // The stored graph had three nodes. It ends as {1} because the write starts from the photo in
  // `item`, which no longer has node 2 or the copy.
  EXPECT_EQ(ids(stored().postLookGraph), std::vector<UUID>{id(1)});
  EXPECT_EQ(manager->undoActionName(), "Remove Layer");
}

TEST_F(ImageStackTest, ModifyingTheDefaultLookGivesTheDescriptorsFormation) {
  ResolvedPhoto photo = photoWith(firstEditId, PipelineInputType::usingLibRAW());
  // The node before the look puts the default look's row last, which is why the row is looked up
  // with `back`.
  photo.intermediateComponent.preLookGraph = IntermediateGraph({node(1)});
  auto s = store(photo);
  // The default look is a row without a look id. It appears here because the photo has an
  // open-domain input and neither a formation nor a referenced look.
  ASSERT_EQ(rowIds(s->state()).back(), EditLayer::ID::look(std::nullopt));
  s->send(Stack::graphLayers{{EditLayer::ID::look(std::nullopt), Row::look{LookLayerFeature::modifyButtonTapped{}}}});
  s->skipReceivedActions();
  // The photo named no formation, so the one written comes from the pipeline's descriptor. The
  // column holds an encoded value, hence the search for the name within it.
  EXPECT_NE(column("editsFormationType").find("using2499"), std::string::npos);
  EXPECT_EQ(column("lookId"), "NULL");  // so the photo has a custom look
  EXPECT_EQ(manager->undoActionName(), "Modify Look");

  // The row of a look the photo no longer uses is refused.
  ResolvedPhoto other = photo;
  // The photo now uses look 9, while the action still names the row without a look id.
  other.referencedLookComponent = lookOf(9, std::nullopt);
  item.set(other);
  ExpectedIssues issue("modifyLook precondition 1");
  s->send(Stack::graphLayers{{EditLayer::ID::look(std::nullopt), Row::look{LookLayerFeature::modifyButtonTapped{}}}});
  s->skipReceivedActions();
  EXPECT_EQ(issue.matched(), 1);
}

TEST_F(ImageStackTest, AResetIsOneStepAtOnce) {
  const std::int64_t lookId = insertLook("Warm");
  database.write([&](Connection& c) {
    // The three columns start with values, so the checks below show which of them the reset
    // clears: the look and the graph go, the balance stays at 0.5.
    c.execute("UPDATE projectEdits SET lookId = ?, editsGraph1 = '{}', balanceExposure = 0.5 WHERE id = ?", lookId,
              firstEditId);
  });
  auto s = store(customLook(firstEditId, {node(1)}, {}));
  s->send(Stack::resetButtonTapped{});
  EXPECT_EQ(column("lookId"), "NULL");
  EXPECT_EQ(column("editsGraph1"), "NULL");
  EXPECT_EQ(column("balanceExposure"), "0.5");
  // Two columns change, yet one undo step covers them both.
  EXPECT_EQ(undoAll(), std::vector<std::string>{"Reset Edits"});
  auto none = store(photoWith(std::nullopt, PipelineInputType::usingLibRAW()));
  ExpectedIssues issue("resetEdits precondition 1");
  none->send(Stack::resetButtonTapped{});
  EXPECT_EQ(issue.matched(), 1);
}

TEST_F(ImageStackTest, AddingALayerOpensItsRow) {
  auto s = store(customLook(firstEditId, {}, {}));
  s->send(Stack::addLayer{AddLayerFeature::sharpenTapped{}});
  s->skipReceivedActions();
  // The new node is expected under the UUID of integer 0, so the test rests on the UUID source
  // among the store's dependencies giving that first. The expansion is looked up in the shared
  // states, where it holds even when the rows are rebuilt.
  EXPECT_TRUE(s->state().layerStates.get().value(EditLayer::ID::node(UUID::fromInteger(0))).isExpanded);
}

// --- Saving looks

TEST_F(ImageStackTest, SavingALookUsedElsewhereAsksFirstWithTheCount) {
  const std::int64_t lookId = insertLook("Warm");
  database.write([&](Connection& c) {
    // This adds a third photo with an edit of its own. The inserts name ids 3 outright, so they
    // hold only while the fixture starts with two rows in each of these tables.
    c.executeScript(
        "INSERT INTO importItems (importBatchId, importFolderId, relativeUrl, contentType) "
        "VALUES (1, 1, 'c.dng', 'com.adobe.raw-image');"
        "INSERT INTO projectItems (projectId, rating) VALUES (1, 0);"
        "INSERT INTO projectImages (importItemId, projectItemId) VALUES (3, 3);"
        "INSERT INTO projectEdits (dataVersion, projectImageId, status) VALUES (4, 3, 'current');");
    // There is no WHERE, so all three edits use the look.
    c.execute("UPDATE projectEdits SET lookId = ?", lookId);
  });
  ResolvedPhoto photo = photoWith(firstEditId, PipelineInputType::usingLibRAW());
  photo.referencedLookComponent = lookOf(lookId, std::nullopt, {node(7)});
  photo.referencedLookName = "Warm";
  auto s = store(photo);
  s->send(Stack::saveLookButtonTapped{});
  ASSERT_TRUE(s->state().lookSaveAlert.has_value());
  EXPECT_EQ(s->state().lookSaveAlert->title, "Update Warm?");
  // The count leaves out the photo being edited: three edits use the look, so two others are
  // named.
  EXPECT_EQ(s->state().lookSaveAlert->message, "Updating will modify 2 other photos in this project");
  EXPECT_EQ(Stack::updateLookAlert("Warm", 1).message, "Updating will modify 1 other photo in this project");
  // Asking alone writes nothing; the step comes with the answer below.
  EXPECT_FALSE(manager->canUndo());
  s->send(Stack::lookSaveAlert{PresentationAction<Stack::LookSaveAlertAction>::presented(
      Stack::LookSaveAlertAction::updateButtonTapped)});
  s->skipReceivedActions();
  EXPECT_FALSE(s->state().lookSaveAlert.has_value());
  EXPECT_EQ(manager->undoActionName(), "Save Look");

  // Used by this photo alone: at once.
  database.write([&](Connection& c) { c.execute("UPDATE projectEdits SET lookId = NULL WHERE id <> ?", firstEditId); });
  s->send(Stack::saveLookButtonTapped{});
  s->skipReceivedActions();
  EXPECT_FALSE(s->state().lookSaveAlert.has_value());
  // One step comes from the confirmed update and one from the save made without asking.
  EXPECT_EQ(undoAll(), (std::vector<std::string>{"Save Look", "Save Look"}));

  auto defaultLook = store(photoWith(firstEditId, PipelineInputType::usingLibRAW()));
  // The default look has no stored look to save into, so the request ends in an issue and not in a
  // question.
  ExpectedIssues issue("Cannot save look without a referencedLookId");
  defaultLook->send(Stack::saveLookButtonTapped{});
  EXPECT_EQ(issue.matched(), 1);
}

TEST_F(ImageStackTest, TheSavedLookHoldsTheOwnNodesAroundTheLooksNodes) {
  // A modified look: own pre A, post B; the resolved look's graph is empty.
  ResolvedPhoto modified = customLook(firstEditId, {node(1)}, {node(2)});
  // The photo keeps a reference to the look it was modified from, but carries no referenced look
  // component, so the saved graph can only come from its own nodes.
  modified.formationComponent->lookReference = LookReference::fromInt(4);
  EXPECT_EQ(ids(Stack::savedLook(modified).graph), (std::vector<UUID>{id(1), id(2)}));
  // A referenced look L1, L2 with own pre A (and L1 again, replaced in place).
  ResolvedPhoto referenced = photoWith(firstEditId, PipelineInputType::usingLibRAW());
  referenced.referencedLookComponent = lookOf(4, PipelineFormationType::usingLUT(), {node(11), node(12)});
  referenced.intermediateComponent.preLookGraph = IntermediateGraph({node(1)});
  referenced.intermediateComponent.postLookGraph = IntermediateGraph({node(11, "Again")});
  const ResolvedLook saved = Stack::savedLook(referenced);
  // Laid end to end the nodes would be 1, 11, 12, 11. A node whose id the look already has takes
  // that node's place, so 11 appears once, in the look's position and with the photo's version of
  // it.
  EXPECT_EQ(ids(saved.graph), (std::vector<UUID>{id(1), id(11), id(12)}));
  EXPECT_EQ(saved.graph.nodes[1].name, "Again");
  // The photo has no formation of its own here, so the look's is kept.
  EXPECT_EQ(saved.formationType, PipelineFormationType::usingLUT());
}

TEST_F(ImageStackTest, SaveAsProposesANameAndStoresTheNewLookAtTheTop) {
  ResolvedPhoto photo = customLook(firstEditId, {node(1)}, {});
  auto s = store(photo);
  s->send(Stack::saveAsLookButtonTapped{});
  // The proposal depends on the look's name: without one it is "Untitled", with "Warm" it is "Warm
  // Copy".
  EXPECT_EQ(s->state().creatingLook->name, "Untitled");
  photo.referencedLookName = "Warm";
  item.set(photo);
  s->send(Stack::saveAsLookButtonTapped{});
  EXPECT_EQ(s->state().creatingLook->name, "Warm Copy");

  // A name of spaces alone is empty once trimmed, and nothing is written for it.
  s->send(Stack::saveAsLookConfirmed{"   "});
  s->skipReceivedActions();
  EXPECT_FALSE(manager->canUndo());
  // The spaces and the newline at both ends are dropped, so the look is stored as "Crisp".
  s->send(Stack::saveAsLookConfirmed{"  Crisp \n"});
  s->skipReceivedActions();
  EXPECT_EQ(manager->undoActionName(), "Save As Look");
  const auto look = database.read([&](Connection& c) {
    // The columns are joined into one string to be fetched as a single value. In SQL, joining with
    // NULL gives NULL, so the shortcut needs IFNULL or the whole row would be lost. The id comes
    // last so that the final '|' splits it from the rest.
    return c.fetchOne<std::string>(
        "SELECT name || '|' || position || '|' || IFNULL(shortcut, 'NULL') || '|' || editVersion || '|' || id "
        "FROM projectLooks WHERE name = 'Crisp'");
  });
  ASSERT_TRUE(look.has_value());
  EXPECT_EQ(look->substr(0, look->rfind('|')), "Crisp|0.0|NULL|0");
  // The photo moves to the new look in the same step, and its own graph and formation are cleared.
  // Left in place, node 1 would count both in the look and before it.
  EXPECT_EQ(column("lookId"), look->substr(look->rfind('|') + 1));
  EXPECT_EQ(column("editsGraph1"), "NULL");
  EXPECT_EQ(column("editsFormationType"), "NULL");
}

// --- The dragged row and the formation row

TEST(DraggedEditLayer, ADragCarriesTheRowsJSONAndReplacesTheLastOne) {
  testing::application();
  // Making the data also records the row as the one being dragged, so the payload and the shared
  // value are checked together.
  const auto first = DraggedEditLayer::mimeData(EditLayer::ID::balance());
  EXPECT_EQ(first->data(QString::fromStdString(DraggedEditLayer::mimeType())).toStdString(),
            "{\"id\":{\"balance\":{}}}");
  EXPECT_EQ(draggedEditLayer().get(), DraggedEditLayer{EditLayer::ID::balance()});
  // The returned data is not needed here; the call is made for the shared value, which must now
  // name the second row.
  DraggedEditLayer::mimeData(EditLayer::ID::node(id(3)));
  EXPECT_EQ(draggedEditLayer().get(), DraggedEditLayer{EditLayer::ID::node(id(3))});
  // A drop without a source of this application is another program's.
  QDropEvent foreign(QPointF(1, 1), Qt::MoveAction, first.get(), Qt::LeftButton, Qt::NoModifier);
  // The payload is one this application wrote itself, so it is the missing source that refuses the
  // drop and not unreadable data.
  EXPECT_FALSE(DraggedEditLayer::fromDrop(foreign).has_value());
}

TEST(FormationLayer, APickedFormationOpensTheRowsEntryAndTheRowWhenApplied) {
  Shared<LayerStates> states(LayerStates{});
  // The picker gets no photo, since only its delegate action matters to the row.
  const auto item = SharedReader<std::optional<ResolvedPhoto>>::constant(std::nullopt);
  TestStore<FormationLayerFeature> s(FormationLayerFeature::State{
      FormationLayer{PipelineInputType::usingLibRAW(), PipelineFormationType::using2499()},
      FormationPickerFeature::State{item}, states});
  s.setExhaustivity(Exhaustivity::off);
  s.send(FormationLayerFeature::formationPicker{
      FormationPickerFeature::delegate{FormationPickerFeature::Delegate::didChangeFormation{}}});
  // The picked formation writes only to the shared states. The row's own flag stays false until
  // `applyLayerStates` copies the entry over, as the copy of the state below shows.
  EXPECT_TRUE(states.get().value(EditLayer::ID::formation()).isExpanded);
  EXPECT_FALSE(s.state().layer.isExpanded);
  FormationLayerFeature::State applied = s.state();
  applied.applyLayerStates(states.get());
  EXPECT_TRUE(applied.layer.isExpanded);
}

}  // namespace
}  // namespace pelora
