// The develop side panel's root over an in-memory project database: its
// observation of the photo, the refresh of the edit list, its children's
// actions, its shared widths, and the live render request and uncommitted
// edits it offers the window.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "DetailEditorFeature/DetailEditorFeature.h"
#include "DetailEditorFeature/EditListFeature.h"
#include "DetailEditorFeature/PendingEdits.h"
#include "EditRowFixture.h"
#include "FeatureStoreTesting/TestStore.h"
#include "IssueReporting/IssueReporting.h"
#include "LayerEditorsTesting.h"
#include "TestSupport/HeldWorkers.h"

namespace pelora {
namespace {

using F = DetailEditorFeature;

class DetailEditorTest : public testing::EditRowFixture {
 protected:
  DetailEditorTest() : photo(renderable(testing::photoWith(firstEditId, PipelineInputType::usingCIRAW()))) {
    item.set(photo);
    tracker = withDependencies(values, [] { return interactionTracker(); });
  }
  ~DetailEditorTest() override {
    tracker.withLock([](InteractionTracker& t) { t.active.clear(); });
  }

  // The photo with a file to render from.
  static ResolvedPhoto renderable(ResolvedPhoto photo) {
    photo.importItemStatus = ImportItemStatus::processed;
    photo.rootUrl = RootURL::fromFileSystemPath("/media/Disk");
    photo.location = ImportItemFile{1, *RelativeURL::fromRawValue("a.dng")};
    photo.contentType = ContentType("com.adobe.raw-image");
    return photo;
  }
  F::State makeState() {
    return withDependencies(values, [&] {
      return F::State(1, item.reader(), sidebarWidth, inspectorWidth, nullptr, isScopesExpanded, scopeSelection);
    });
  }
  std::unique_ptr<TestStore<F>> store(Exhaustivity exhaustivity = Exhaustivity::on) {
    return withDependencies(values, [&] {
      auto made = std::make_unique<TestStore<F>>(makeState());
      made->setExhaustivity(exhaustivity);
      return made;
    });
  }
  static std::uint64_t reloads(const F::State& state) { return state.editList->editors.workingCopy.get().reload; }
  static F::Action edit(testing::Host::Action action) {
    return F::editList{EditListFeature::Action(EditListFeature::editors{std::get<testing::Host::editors>(action).action})};
  }
  void beginDrag() { tracker.withLock([](InteractionTracker& t) { t.begin(InteractionID::slider("exposure")); }); }
  void endDrag() { tracker.withLock([](InteractionTracker& t) { t.end(InteractionID::slider("exposure")); }); }

  ResolvedPhoto photo;
  Shared<std::optional<ResolvedPhoto>> item{std::optional<ResolvedPhoto>()};
  Shared<InteractionTracker> tracker{InteractionTracker{}};
  Shared<double> sidebarWidth{300.0};
  Shared<double> inspectorWidth{300.0};
  Shared<bool> isScopesExpanded{true};
  Shared<ScopeKind> scopeSelection{ScopeKind::histogram};
};

TEST_F(DetailEditorTest, TheTaskDeliversThePhotoAtOnceAndThenOnlyDistinctValues) {
  auto s = store(Exhaustivity::off);
  const auto before = reloads(s->state());
  s->send(F::task{});
  s->receive(F::editableItemChanged{photo});
  EXPECT_EQ(reloads(s->state()), before + 1);  // one refresh of the edit list

  item.set(photo);  // the database changed, the photo reads the same
  ResolvedPhoto renamed = photo;
  renamed.originalFileName = "renamed.dng";
  item.set(renamed);
  s->receive(F::editableItemChanged{renamed});
  EXPECT_EQ(reloads(s->state()), before + 2);
  item.set(std::nullopt);
  s->receive(F::editableItemChanged{std::nullopt});
  EXPECT_FALSE(s->state().editList->inputLayer);
  s->skipInFlightEffects();
}

// A step stored and undone before the panel's stream passed on the stored
// step (an undo pressed at once on a busy machine) brings the record back to
// the value the panel followed last: the panel, which showed the step, is
// refreshed from it all the same.
TEST_F(DetailEditorTest, AStepUndoneBeforeItsRecordCameRefreshesThePanel) {
  auto s = store(Exhaustivity::off);
  s->send(F::task{});
  s->receive(F::editableItemChanged{photo});
  const auto before = reloads(s->state());
  // The stored step and its undo, one right after the other: the stream
  // keeps only the newest value for a consumer still busy with the last.
  ResolvedPhoto stepped = photo;
  stepped.balanceComponent.values = testing::withExposure(photo, 0.5);
  item.set(stepped);
  item.set(photo);
  s->receive(F::editableItemChanged{photo});
  EXPECT_GT(reloads(s->state()), before);
  s->skipReceivedActions();
  s->skipInFlightEffects();
}

TEST_F(DetailEditorTest, TheRefreshReadsThePhotoFromTheReaderNotThePayload) {
  auto s = store(Exhaustivity::off);
  ASSERT_TRUE(s->state().editList->inputLayer);  // a RAW photo: an input row
  ResolvedPhoto jpeg = photo;
  jpeg.inputComponent = InputComponent{PipelineInputType::displayDomainInput()};
  item.set(jpeg);  // nothing observes it yet
  ASSERT_TRUE(s->state().editList->inputLayer);
  s->send(F::editableItemChanged{photo});
  EXPECT_FALSE(s->state().editList->inputLayer);
}

TEST_F(DetailEditorTest, AChildsActionChangesOnlyThatChild) {
  auto s = store(Exhaustivity::off);
  const F::State before = s->state();
  const EditListFeature::State list = *before.editList;
  s->send(F::scopesHeader{ScopesHeaderFeature::scopes{ScopesFeature::selectedScopeChanged{ScopeKind::waveform}}});
  s->send(F::scopesHeader{ScopesHeaderFeature::isExpandedChanged{false}});
  EXPECT_EQ(scopeSelection.get(), ScopeKind::waveform);
  EXPECT_FALSE(isScopesExpanded.get());
  const F::State& after = s->state();
  EXPECT_EQ(after.projectId, before.projectId);
  EXPECT_EQ(*after.editList, list);
  EXPECT_EQ(after.looksList, before.looksList);
  EXPECT_EQ(after.editableItem.get(), photo);
  EXPECT_EQ(after.sidebarWidth.get(), 300);
  EXPECT_EQ(after.inspectorWidth.get(), 300);
  EXPECT_EQ(after.interactionTracker.get(), InteractionTracker{});
  EXPECT_EQ(reloads(after), reloads(before));  // no refresh of the edit list
}

TEST_F(DetailEditorTest, StatesBuiltAlikeAreEqualAndShareTheirWidths) {
  const F::State first = makeState();
  const F::State second = makeState();
  EXPECT_EQ(first, second);
  first.sidebarWidth.set(320);
  EXPECT_EQ(second.sidebarWidth.get(), 320);
  EXPECT_EQ(sidebarWidth.get(), 320);
  EXPECT_EQ(first, second);
  // The header and the scopes inside it hold one selection.
  first.scopesHeader.selection.set(ScopeKind::colorWaveform);
  EXPECT_EQ(second.scopesHeader.scopes.selectedScope.get(), ScopeKind::colorWaveform);
}

TEST_F(DetailEditorTest, NoLiveRequestWithoutAnInteractionOrAnInputType) {
  auto s = store(Exhaustivity::off);
  s->send(edit(testing::setBalance(testing::withExposure(photo, 0.5))));
  ASSERT_TRUE(s->state().hasUncommittedEdits());
  EXPECT_EQ(s->state().interactiveRenderConfig(), std::nullopt);  // no interaction

  beginDrag();
  ASSERT_TRUE(s->state().interactiveRenderConfig());
  ResolvedPhoto noInput = photo;
  noInput.inputComponent.reset();
  item.set(noInput);
  EXPECT_EQ(s->state().interactiveRenderConfig(), std::nullopt);
  item.set(std::nullopt);
  EXPECT_EQ(s->state().interactiveRenderConfig(), std::nullopt);
}

TEST_F(DetailEditorTest, TheLiveRequestIsThePhotosWithTheEditsHeld) {
  auto s = store(Exhaustivity::off);
  beginDrag();
  s->send(edit(testing::setBalance(testing::withExposure(photo, 0.5))));
  const auto config = s->state().interactiveRenderConfig();
  ASSERT_TRUE(config);
  ResolvedPhoto held = photo;
  held.balanceComponent.values = testing::withExposure(photo, 0.5);
  EXPECT_EQ(config, held.renderConfig());
  EXPECT_EQ(config->caching, RenderConfig::CachingMode::minimum);
  EXPECT_FALSE(config->isUnavailable);
  EXPECT_EQ(config->edits, s->state().editList->effectiveEdits());
  EXPECT_EQ(config->pipelineDescriptor, photo.renderConfig()->pipelineDescriptor);
  EXPECT_NE(config->edits, photo.renderConfig()->edits);
}

TEST_F(DetailEditorTest, EditsAreUncommittedUntilTheDragEndsAndTheyAreWritten) {
  auto s = store(Exhaustivity::off);
  s->send(F::editList{EditListFeature::Action(EditListFeature::editors{LayerEditorsFeature::task{}})});
  EXPECT_FALSE(s->state().hasUncommittedEdits());
  beginDrag();
  s->send(edit(testing::setBalance(testing::withExposure(photo, 0.5))));
  EXPECT_TRUE(s->state().hasUncommittedEdits());
  endDrag();
  s->receive<F::editList>();
  EXPECT_FALSE(s->state().hasUncommittedEdits());
  EXPECT_NEAR(number("balanceExposure").value_or(-1), 0.5, 1e-9);
  s->skipReceivedActions();
  s->skipInFlightEffects();
}

// While every worker of the pool waits (an import's streams and groups)
// and no thread may start (a limit on processes), the panel opened then
// still follows its photo, and a drag's edits are written once it ends:
// waiting for the next value, its followers hold no thread, and what they
// do with each runs on the thread the pool keeps for such work.
TEST_F(DetailEditorTest, ThePanelOpenedWhileNoThreadIsFreeFollowsItsPhotoAndWritesADragsEdits) {
  const ExpectedIssues refusals("refused to start another thread");
  auto s = store(Exhaustivity::off);
  testing::HeldWorkers held(testing::HeldWorkers::Refusals::byTheTest);
  ASSERT_TRUE(held.holds());
  s->send(F::task{});
  s->receive(F::editableItemChanged{photo});
  ResolvedPhoto renamed = photo;
  renamed.originalFileName = "renamed.dng";
  item.set(renamed);
  s->receive(F::editableItemChanged{renamed});

  s->send(F::editList{EditListFeature::Action(EditListFeature::editors{LayerEditorsFeature::task{}})});
  beginDrag();
  s->send(edit(testing::setBalance(testing::withExposure(photo, 0.5))));
  endDrag();
  s->receive<F::editList>();
  EXPECT_FALSE(s->state().hasUncommittedEdits());
  EXPECT_NEAR(number("balanceExposure").value_or(-1), 0.5, 1e-9);
  held.release();
  s->skipReceivedActions();
  s->skipInFlightEffects();
}

// The window closing before the commit pipeline's round: what the panel
// holds is written at once, as one step, unless an interaction still holds
// it (the working copy is then no edit of the user's).
TEST_F(DetailEditorTest, PendingEditsAreWrittenAtOnceUnlessAnInteractionIsInProgress) {
  const struct {
    bool dragHeld;
    double exposure;
    double stored;
  } cases[] = {{false, 0.5, 0.5}, {true, 0.7, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.dragHeld ? "drag held" : "drag released");
    F::State state = makeState();
    if (c.dragHeld) beginDrag();
    state.editList->editors.currentEdits.withLock(
        [&](CommittedEdits& edits) { edits.balance = testing::withExposure(photo, c.exposure); });
    withDependencies(values, [&] { writePendingEdits(state); });
    EXPECT_NEAR(number("balanceExposure").value_or(-1), c.stored, 1e-9);
    EXPECT_EQ(state.hasUncommittedEdits(), c.dragHeld);
    endDrag();
  }
}

}  // namespace
}  // namespace pelora
