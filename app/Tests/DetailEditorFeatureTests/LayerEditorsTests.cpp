// The layer editors over an in-memory project database with its undo
// engine, driven by a stand-in for the edit list that reloads them and
// synchronises their panels with its rows.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DetailEditorFeature/EditList/LayerEditorsFeature.h"
#include "EditRowFixture.h"
#include "LayerEditorsTesting.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {
namespace {

using namespace testing;
using F = LayerEditorsFeature;
using D = EditorPanelDetailFeature;

class LayerEditorsTest : public testing::EditRowFixture {
 protected:
  LayerEditorsTest() : photo(photoWith(firstEditId, PipelineInputType::usingCIRAW())) {
    item.set(photo);
    tracker = withDependencies(values, [] { return interactionTracker(); });
  }

  // Shown: reloaded, synchronised with the photo's rows, its pipeline on.
  std::unique_ptr<TestStore<Host>> store() {
    return withDependencies(values, [&] {
      Host host;
      *host.layers = rowsOf(photo);
      auto made = std::make_unique<TestStore<Host>>(Host::State{F::State(item.reader())}, host);
      made->setExhaustivity(Exhaustivity::off);
      made->send(Host::reload{});
      made->send(Host::editors{F::task{}});
      return made;
    });
  }
  void drag(const std::function<void()> moves) {
    tracker.withLock([](InteractionTracker& t) { t.begin(InteractionID::slider("exposure")); });
    moves();
    tracker.withLock([](InteractionTracker& t) { t.end(InteractionID::slider("exposure")); });
  }

  ResolvedPhoto photo;
  Shared<std::optional<ResolvedPhoto>> item{std::optional<ResolvedPhoto>()};
  Shared<InteractionTracker> tracker{InteractionTracker{}};
};

TEST_F(LayerEditorsTest, ADragWritesOnceWhenItEndsAsOneNamedStep) {
  auto s = store();
  ASSERT_EQ(s->state().editors.editors.size(), 4u);
  tracker.withLock([](InteractionTracker& t) { t.begin(InteractionID::slider("exposure")); });
  for (int move = 1; move <= 20; ++move) s->send(setBalance(withExposure(photo, move * 0.1)));
  s->skipReceivedActions();
  EXPECT_FALSE(manager->canUndo());  // nothing while the slider is held
  EXPECT_TRUE(s->state().editors.hasUncommittedEdits());
  tracker.withLock([](InteractionTracker& t) { t.end(InteractionID::slider("exposure")); });
  s->receive<Host::editors>();
  EXPECT_NEAR(number("balanceExposure").value_or(-1), 2.0, 1e-9);
  EXPECT_FALSE(s->state().editors.hasUncommittedEdits());
  s->skipReceivedActions();
  EXPECT_EQ(undoAll(), std::vector<std::string>{"Adjust Balance"});
  EXPECT_EQ(column("balanceExposure"), "NULL");
  s->skipInFlightEffects();
}

TEST_F(LayerEditorsTest, ADragEndingWhereItBeganWritesNothing) {
  auto s = store();
  const std::string version = column("editVersion");
  drag([&] {
    s->send(setBalance(withExposure(photo, 1.5)));
    s->send(setBalance(withExposure(photo, 0.7)));
    s->send(setBalance(*photo.balanceComponent.values));
  });
  s->skipReceivedActions();
  EXPECT_FALSE(manager->canUndo());
  EXPECT_EQ(column("editVersion"), version);
  s->skipInFlightEffects();
}

TEST_F(LayerEditorsTest, TheStepIsNamedAfterWhatChanged) {
  auto s = store();
  // Balance and a node in one drag.
  drag([&] {
    s->send(setBalance(withExposure(photo, 0.5)));
    s->send(setSharpen(0.8));
  });
  s->skipReceivedActions();
  EXPECT_EQ(manager->undoActionName(), "Adjust Edits");
  EXPECT_NE(column("editsGraph2").find("0.8"), std::string::npos);

  // A formation that went counts as a change; its columns stay.
  s->state().editors.currentEdits.withLock([](CommittedEdits& e) {
    e.formation->formationType = PipelineFormationType::usingLUT();
  });
  s->skipReceivedActions();
  EXPECT_EQ(manager->undoActionName(), "Adjust Look");
  const std::string stored = column("editsFormationType");
  EXPECT_NE(stored, "NULL");
  s->state().editors.currentEdits.withLock([](CommittedEdits& e) { e.formation.reset(); });
  s->skipReceivedActions();
  EXPECT_EQ(column("editsFormationType"), stored);
  EXPECT_EQ(undoAll(), (std::vector<std::string>{"Adjust Look", "Adjust Look", "Adjust Edits"}));
  s->skipInFlightEffects();
}

TEST_F(LayerEditorsTest, AFailedWriteIsReportedOnceAndGoesWithTheNextChange) {
  auto s = store();
  failWrites();
  {
    ExpectedIssues issue("The edits could not be saved (Adjust Balance): ");
    s->send(setBalance(withExposure(photo, 0.5)));
    s->skipReceivedActions();
    // The commit is queued: a write behind it sees it failed.
    database.write([](Connection&) {});
    EXPECT_EQ(issue.matched(), 1);
  }
  EXPECT_FALSE(manager->canUndo());
  EXPECT_TRUE(s->state().editors.hasUncommittedEdits());  // still pending
  healWrites();
  s->send(setSharpen(0.3));
  s->skipReceivedActions();
  // Both changes since the last write, in one step.
  EXPECT_EQ(manager->undoActionName(), "Adjust Edits");
  EXPECT_NEAR(number("balanceExposure").value_or(-1), 0.5, 1e-9);
  EXPECT_FALSE(s->state().editors.hasUncommittedEdits());
  s->skipInFlightEffects();
}

TEST_F(LayerEditorsTest, ACommitMadeBeforeAReloadToAnotherPhotoWritesNothing) {
  auto s = store();
  const std::string first = column("editVersion", firstEditId);
  const std::string second = column("editVersion", secondEditId);
  tracker.withLock([](InteractionTracker& t) { t.begin(InteractionID::slider("exposure")); });
  s->send(setBalance(withExposure(photo, 0.5)));
  const F::WorkingCopy pending = s->state().editors.workingCopy.get();
  // The next photo arrives before the commit of these edits is handled.
  item.set(photoWith(secondEditId, PipelineInputType::usingCIRAW()));
  s->send(Host::reload{});
  s->send(Host::editors{F::commitIfNeeded{pending.edits, pending.reload}});
  EXPECT_FALSE(manager->canUndo());
  EXPECT_EQ(column("editVersion", secondEditId), second);
  EXPECT_EQ(column("editVersion", firstEditId), first);
  // The reload discarded them: nothing is pending on the new photo.
  EXPECT_FALSE(s->state().editors.hasUncommittedEdits());
  tracker.withLock([](InteractionTracker& t) { t.end(InteractionID::slider("exposure")); });
  s->skipReceivedActions();
  EXPECT_FALSE(manager->canUndo());
  s->skipInFlightEffects();
}

// An undo queued behind the input lands after the photographer's next
// touch: the reading of the photo it brings (older than the edits just
// made) arrives while those edits wait for their write. They are kept on
// top of it: a value only the reading changed is taken from it, one the
// photographer changed is theirs, and the write goes through.
TEST_F(LayerEditorsTest, EditsMadeWhileAnEarlierWritesReadingIsOnItsWayAreWrittenOverIt) {
  auto s = store();
  tracker.withLock([](InteractionTracker& t) { t.begin(InteractionID::slider("exposure")); });
  s->send(setBalance(withExposure(photo, 0.9)));
  const F::WorkingCopy pending = s->state().editors.workingCopy.get();
  // The reading of an earlier write: another contrast, the exposure as it was.
  ResolvedPhoto earlier = photo;
  earlier.balanceComponent.values->contrast.value = 1.4;
  item.set(earlier);
  s->send(Host::reload{});
  EXPECT_TRUE(s->state().editors.hasUncommittedEdits());
  const CommittedEdits carried = s->state().editors.currentEdits.get();
  ASSERT_TRUE(carried.balance);
  EXPECT_DOUBLE_EQ(carried.balance->exposure.value, 0.9);
  EXPECT_DOUBLE_EQ(carried.balance->contrast.value, 1.4);
  // A commit asked for the edits as they were before writes nothing; the
  // end of the drag writes them as they are now.
  s->send(Host::editors{F::commitIfNeeded{pending.edits, pending.reload}});
  EXPECT_FALSE(manager->canUndo());
  tracker.withLock([](InteractionTracker& t) { t.end(InteractionID::slider("exposure")); });
  s->skipReceivedActions();
  EXPECT_EQ(manager->undoActionName(), "Adjust Balance");
  EXPECT_NEAR(number("balanceExposure").value_or(-1), 0.9, 1e-9);
  EXPECT_NEAR(number("balanceContrast").value_or(-1), 1.4, 1e-9);
  EXPECT_FALSE(s->state().editors.hasUncommittedEdits());
  s->skipInFlightEffects();
}

// Carried unchanged over a reading that changed nothing they did not, a
// commit asked for before it still holds.
TEST_F(LayerEditorsTest, EditsAReadingLeavesAsTheyWereKeepTheirCommit) {
  auto s = store();
  tracker.withLock([](InteractionTracker& t) { t.begin(InteractionID::slider("exposure")); });
  s->send(setBalance(withExposure(photo, 0.9)));
  const F::WorkingCopy pending = s->state().editors.workingCopy.get();
  // The exposure of an earlier write, which the drag has changed since.
  item.set([&] {
    ResolvedPhoto earlier = photo;
    earlier.balanceComponent.values->exposure.value = 0.3;
    return earlier;
  }());
  s->send(Host::reload{});
  EXPECT_EQ(s->state().editors.workingCopy.get(), pending);
  s->send(Host::editors{F::commitIfNeeded{pending.edits, pending.reload}});
  EXPECT_EQ(manager->undoActionName(), "Adjust Balance");
  EXPECT_NEAR(number("balanceExposure").value_or(-1), 0.9, 1e-9);
  tracker.withLock([](InteractionTracker& t) { t.end(InteractionID::slider("exposure")); });
  s->skipReceivedActions();
  s->skipInFlightEffects();
}

TEST(CommittedEditsRebase, EachSideKeepsWhatOnlyItChanged) {
  const ResolvedPhoto photo = photoWith(1, PipelineInputType::usingCIRAW());
  const CommittedEdits base = CommittedEdits::of(photo);
  CommittedEdits mine = base, theirs = base;
  mine.balance->exposure.value = 0.9;
  theirs.balance->contrast.value = 1.4;
  // Neither side changed: the other reading; none of them changed: these edits.
  EXPECT_EQ(base.rebased(base, theirs), theirs);
  EXPECT_EQ(mine.rebased(base, base), mine);
  const CommittedEdits both = mine.rebased(base, theirs);
  EXPECT_DOUBLE_EQ(both.balance->exposure.value, 0.9);
  EXPECT_DOUBLE_EQ(both.balance->contrast.value, 1.4);
  // One value both changed: these edits'. A graph's nodes both changed (one
  // side took the node away): the other reading's.
  theirs.balance->exposure.value = 0.3;
  EXPECT_DOUBLE_EQ(mine.rebased(base, theirs).balance->exposure.value, 0.9);
  ASSERT_TRUE(base.intermediate && !base.intermediate->postLookGraph.nodes.empty());
  CommittedEdits switchedOff = base, taken = base;
  switchedOff.intermediate->postLookGraph.nodes[0].isEnabled = false;
  taken.intermediate->postLookGraph.nodes.clear();
  EXPECT_TRUE(switchedOff.rebased(base, taken).intermediate->postLookGraph.nodes.empty());
}

TEST_F(LayerEditorsTest, APhotoWithoutAnEditRowKeepsItsEditsPending) {
  item.set(photoWith(std::nullopt, PipelineInputType::usingCIRAW()));
  auto s = store();
  s->send(setBalance(withExposure(photo, 0.5)));
  s->skipReceivedActions();
  EXPECT_FALSE(manager->canUndo());
  EXPECT_TRUE(s->state().editors.hasUncommittedEdits());
  s->skipInFlightEffects();
}

// --- Synchronisation

class LayerEditorsSyncTest : public LayerEditorsTest {
 protected:
  // The hosted editor's case of each panel, in panel order.
  static std::vector<std::pair<EditLayerID, std::size_t>> panels(const F::State& state) {
    std::vector<std::pair<EditLayerID, std::size_t>> out;
    for (const auto& panel : state.editors) out.emplace_back(panel.id, panel.detail.index());
    return out;
  }
  void show(F::State& state, const ResolvedPhoto& shown, const std::vector<EditLayer>& layers) {
    item.set(shown);
    withDependencies(values, [&] {
      state.reloadFromEditableItem();
      state.synchronizeEditors(layers);
    });
  }
  F::State make() {
    return withDependencies(values, [&] { return F::State(item.reader()); });
  }
};

TEST_F(LayerEditorsSyncTest, PanelsFollowTheDecoderAndTheFormation) {
  F::State state = make();
  show(state, photo, rowsOf(photo));
  const auto sharpen = std::pair(EditLayerID::node(sharpenId), std::size_t(12));
  EXPECT_EQ(panels(state), (std::vector<std::pair<EditLayerID, std::size_t>>{
                               {EditLayerID::input(), 0}, {EditLayerID::balance(), 4}, {EditLayerID::formation(), 2}, sharpen}));
  const Shared<BalanceValues> balance = std::get<BalanceEditorFeature::State>(state.editors[1].detail).balanceValues;

  // Another decoder: its panel in place of the old one; the others stay.
  const ResolvedPhoto libRAW = photoWith(firstEditId, PipelineInputType::usingLibRAW());
  show(state, libRAW, rowsOf(libRAW));
  EXPECT_EQ(panels(state)[0], std::pair(EditLayerID::input(), std::size_t(1)));
  EXPECT_EQ(state.editors.size(), 4u);
  EXPECT_TRUE(std::get<BalanceEditorFeature::State>(state.editors[1].detail).balanceValues.isSameReference(balance));

  // The display domain: no input panel, no formation panel.
  ResolvedPhoto jpeg = photoWith(firstEditId, PipelineInputType::displayDomainInput());
  jpeg.formationComponent->formationType = PipelineFormationType::nothing();
  show(state, jpeg, rowsOf(jpeg));
  EXPECT_EQ(panels(state), (std::vector<std::pair<EditLayerID, std::size_t>>{{EditLayerID::balance(), 4}, sharpen}));

  // A node gone from the photo loses its panel, even while its row lingers.
  ResolvedPhoto bare = photo;
  bare.intermediateComponent = IntermediateComponent{};
  show(state, bare, rowsOf(photo));
  EXPECT_FALSE(state.editors.contains(EditLayerID::node(sharpenId)));
}

TEST_F(LayerEditorsSyncTest, LookRowsGetTheirLooksPanelsButALookRowNone) {
  ResolvedPhoto looked = photo;
  looked.formationComponent.reset();
  looked.referencedLookComponent = ReferencedLookComponent{
      LookReference::fromInt(4), PipelineFormationType::usingLUT(), EditFormations::defaultValue(),
      IntermediateGraph({IntermediateNode(lookNodeId, Grain::defaultValue())})};
  const PipelineInputType input = PipelineInputType::usingCIRAW();
  const std::vector<EditLayer> layers = {
      layerOf(LookLayer{4, "Film"}),
      layerOf(LookFormationLayer{4, input, PipelineFormationType::using2499(), PipelineFormationType::usingLUT()}),
      layerOf(LookFormationLayer{std::nullopt, input, PipelineFormationType::using2499(), std::nullopt}),
      layerOf(LookNodeLayer{4, lookNodeId, "Grain"}),
  };
  F::State state = make();
  show(state, looked, layers);
  EXPECT_EQ(panels(state), (std::vector<std::pair<EditLayerID, std::size_t>>{
                               {EditLayerID::lookFormation(4), 3},
                               {EditLayerID::lookFormation(std::nullopt), 2},
                               {EditLayerID::lookNode(4, lookNodeId), 10}}));

  // A look panel writes the look's working copy, never the photo's edits.
  Shared<std::optional<ReferencedLookComponent>> look = state.referencedLookComponent;
  look.withLock([](std::optional<ReferencedLookComponent>& l) { l->graph.nodes[0].isEnabled = false; });
  EXPECT_FALSE(state.editors[2].isEnabled());
  EXPECT_FALSE(state.hasUncommittedEdits());
}

TEST_F(LayerEditorsSyncTest, TheEditDocumentLaysTheLiveComponentsOverTheStoredOnes) {
  item.set(std::nullopt);
  F::State state = make();
  EXPECT_FALSE(state.editDocument().has_value());
  show(state, photo, rowsOf(photo));
  state.currentEdits.withLock([](CommittedEdits& e) { e.balance->exposure.value = 1.25; });
  const std::optional<Edits> document = state.editDocument();
  ASSERT_TRUE(document.has_value());
  EXPECT_EQ(BalanceValues::read(*document, *photo.balanceComponent.context).exposure.value, 1.25);
  EXPECT_EQ(document->inputType, PipelineInputType::usingCIRAW());
}

}  // namespace
}  // namespace pelora
