// The photo editor panel on a test store over a project database: which
// write each action makes, the scope buttons, and entering develop mode.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

#include "FeatureStoreTesting/TestStore.h"
#include "PanelFixture.h"
#include "PhotoEditorFeature/PhotoEditorPanelFeature.h"
#include "PhotoRenderingClient/PhotoRenderingClient.h"

namespace pelora {
namespace {

using F = PhotoEditorPanelFeature;

// Builds the panel's store over the fixture's database. Tests put photos, looks and a selection in
// place first, make the store, send actions, and then check the database columns, toasts and undo
// history directly rather than the store's state alone.
class Panel : public testing::PanelFixture {
 protected:
  // The panel of a window in `mode` over the fixture's project, its queries
  // read; the working set as the database has it now.
  std::unique_ptr<TestStore<F>> makeStore(ProjectMode mode = ProjectMode::grid,
                                          const std::function<void(F::State&)>& prepare = {},
                                          std::function<void(DependencyValues&)> dependencies = {}) {
    // Replaced before the state is built, because the state holds this session and derives its
    // working set scope from it. A test can then change the mode, or read it back, through the
    // member.
    navSession = Shared<NavSession>(NavSession(mode));
    return project.run([&] {
      // The state gets the working set as a constant, so a selection made after the store exists
      // does not reach this reader. Select first, then call makeStore.
      F::State state(1, navSession, SharedReader<WorkingSet::Value>::constant(project.workingSet()),
                     navSession.map([](const NavSession& s) { return s.workingSetScope(); }), nullptr);
      // Runs while the state is still a plain value, before the query results are delivered and
      // before the store takes it over, so a test can swap in its own readers here.
      if (prepare) prepare(state);
      deliver();
      auto store = std::make_unique<TestStore<F>>(std::move(state), F{}, std::move(dependencies));
      // Tests then need not account for each state change and each action received. The one about
      // the keys button turns the strict checking on again for itself.
      store->setExhaustivity(Exhaustivity::off);
      return store;
    });
  }

  Shared<NavSession> navSession{NavSession()};
};

TEST_F(Panel, TheStateReadsTheProjectAndThePreferences) {
  const auto ids = photos(2);
  select(ids, ids);
  look("Portrait", 1, 1);
  auto store = makeStore(ProjectMode::develop);
  const auto& state = store->state();
  EXPECT_EQ(state.looks.get().shortcuts.size(), 1u);
  // Both photos are counted, although the scope checked below is the primary photo alone.
  EXPECT_EQ(state.targetedItemsCount.get(), 2);
  ASSERT_TRUE(state.primaryPhoto.get());
  EXPECT_EQ(state.primaryPhoto.get()->projectItemId, ids[0]);
  EXPECT_EQ(state.workingSetScope.get(), WorkingSetScope::primary);
  // Nothing in this test sets the next three preferences, so these are the values the state starts
  // with.
  EXPECT_EQ(state.scopeSelection.get(), ScopeKind::histogram);
  EXPECT_TRUE(state.scopeIsExpanded.get());
  EXPECT_FALSE(state.toggleLookOnRepeat.get());
  // The scopes child shows the same selection.
  state.scopeSelection.withLock([](ScopeKind& kind) { kind = ScopeKind::waveform; });
  // The change went through the panel's value after the store was made, so this holds only if
  // parent and child share one value and not copies of it.
  EXPECT_EQ(state.scopes.selectedScope.get(), ScopeKind::waveform);
}

// The bytes are labels to tell tables apart, not a readable colour cube. They end at the first
// NUL, as the view is made from a C string.
ColorCubeSource tableNamed(const char* bytes) { return ColorCubeSource::sourceData(Data(std::string_view(bytes))); }

// The formation type and the table are set independently, so a look can carry a table that its
// formation does not render with. Without a table the look has no formations at all.
LookListItem lookWith(std::int64_t id, std::optional<LookShortcut> shortcut,
                      std::optional<PipelineFormationType> type, std::optional<ColorCubeSource> table) {
  std::optional<EditFormations> formations;
  if (table) {
    formations.emplace();
    formations->usingLUT.colorCube.value.source = std::move(table);
  }
  // The document's UUID comes from the id, so the same arguments give the same identity each time.
  return LookListItem(id, shortcut, LookDocument(UUID::fromInteger(id), "look", type, formations, std::nullopt));
}

// The tables loaded ahead are those a look renders with: its formation the
// table's, or left to the photo; the looks with keys first, each table once.
TEST(PanelLookTables, TheTablesOfTheLooksThatRenderWithOneInListOrder) {
  const auto a = tableNamed("a"), b = tableNamed("b"), c = tableNamed("c"), d = tableNamed("d");
  LooksList::Value looks;
  looks.items = {lookWith(5, std::nullopt, PipelineFormationType::usingLUT(), c),
                 lookWith(6, std::nullopt, PipelineFormationType::using2499(), d),
                 lookWith(7, std::nullopt, std::nullopt, a),
                 lookWith(8, std::nullopt, PipelineFormationType::usingLUT(), std::nullopt)};
  // Looks with keys come first: 1 gives a, 2 leaves the formation to the photo and gives b, and 3
  // renders with no formation, so its d is left out. Then the list: 5 gives c, 6 has another
  // formation and drops d again, 7 would repeat a, and 8 has no table to give. The result is a, b,
  // c.
  looks.shortcuts = {lookWith(1, LookShortcut::one, PipelineFormationType::usingLUT(), a),
                     lookWith(2, LookShortcut::two, std::nullopt, b),
                     lookWith(3, LookShortcut::three, PipelineFormationType::nothing(), d)};
  EXPECT_EQ(lookTableSources(looks), (std::vector<ColorCubeSource>{a, b, c}));
  EXPECT_TRUE(lookTableSources(LooksList::Value::empty).empty());
}

// The grain made ahead is that of the looks holding a grain node, the looks
// with keys first.
TEST(PanelLookGrain, TheGraphsOfTheLooksWithGrainInListOrder) {
  // Each node gets a random id, so building the same tools twice gives nodes with different ids.
  // The test therefore makes each graph once and uses that same value in the looks and in the
  // expected list.
  const auto graph = [](std::vector<IntermediateNode::Tool> tools) {
    IntermediateGraph::Nodes nodes;
    for (auto& tool : tools) nodes.append(IntermediateNode(UUID::random(), std::move(tool)));
    return IntermediateGraph(std::move(nodes), true);
  };
  const auto lookOf = [](std::int64_t id, std::optional<LookShortcut> shortcut, std::optional<IntermediateGraph> g) {
    return LookListItem(id, shortcut, LookDocument(UUID::fromInteger(id), "look", std::nullopt, std::nullopt, std::move(g)));
  };
  Grain fine;
  fine.seed = 0.5;
  const IntermediateGraph sharpened = graph({Sharpen{}});
  // The grain node comes second here, so a check of the first node alone would miss this graph.
  const IntermediateGraph grained = graph({Sharpen{}, fine});
  const IntermediateGraph grainOnly = graph({Grain{}});
  LooksList::Value looks;
  looks.items = {lookOf(5, std::nullopt, grainOnly), lookOf(6, std::nullopt, sharpened), lookOf(7, std::nullopt, std::nullopt)};
  // Look 1 has a key and grain, so its whole graph comes first, sharpening included. Look 2 has no
  // grain. Of the list, 5 follows with its grain, while 6 merely sharpens and 7 has no graph.
  looks.shortcuts = {lookOf(1, LookShortcut::one, grained), lookOf(2, LookShortcut::two, sharpened)};
  EXPECT_EQ(lookGrainGraphs(looks), (std::vector<IntermediateGraph>{grained, grainOnly}));
  EXPECT_TRUE(lookGrainGraphs(LooksList::Value::empty).empty());
}

TEST_F(Panel, ShownLooksAskTheRenderServiceForTheirTables) {
  look("Portrait", 1, 1);
  const auto table = tableNamed("cube");
  // look() inserts a row without formations, so the type and the table are written as JSON
  // afterwards. This has to happen before makeStore, which reads the looks.
  project.database.write([&](Connection& c) {
    EditFormations formations;
    formations.usingLUT.colorCube.value.source = table;
    c.execute("UPDATE projectLooks SET editsFormationType = ?, editsFormations = ? WHERE name = 'Portrait'",
              encodeJSON(PipelineFormationType::usingLUT()), encodeJSON(formations));
  });
  // Shared, so that every copy of the client's closure appends to the list the test reads.
  auto asked = std::make_shared<std::vector<std::vector<ColorCubeSource>>>();
  auto store = makeStore(ProjectMode::develop, {}, [asked](DependencyValues& values) {
    PhotoRenderingClient client;
    client.preloadColorCubes = [asked](const std::vector<ColorCubeSource>& sources) { asked->push_back(sources); };
    values.set<PhotoRenderingClient>(client);
  });
  // Stops here if the look was not read, as the request checked below could then not hold its
  // table.
  ASSERT_EQ(store->state().looks.get().shortcuts.size(), 1u);
  store->send(F::looksShown{});
  // One request carrying the whole list, not one for each table.
  ASSERT_EQ(asked->size(), 1u);
  EXPECT_EQ(asked->front(), std::vector<ColorCubeSource>{table});
}

TEST_F(Panel, AScopeButtonClosesTheOpenScopeItShowsAndOtherwiseOpensOnIt) {
  auto store = makeStore();
  struct Case {
    ScopeKind selected;
    bool expanded;
    ScopeKind tapped;
    ScopeKind selectedAfter;
    bool expandedAfter;
  };
  // The scopes end up closed only when they were open on the kind that is tapped. Waveform open
  // and tapped closes and stays selected; histogram tapped while waveform is open switches the
  // kind and stays open; any tap while closed opens on the tapped kind.
  const std::vector<Case> cases{
      {ScopeKind::waveform, true, ScopeKind::waveform, ScopeKind::waveform, false},
      {ScopeKind::waveform, false, ScopeKind::waveform, ScopeKind::waveform, true},
      {ScopeKind::waveform, true, ScopeKind::histogram, ScopeKind::histogram, true},
      {ScopeKind::histogram, false, ScopeKind::colorWaveform, ScopeKind::colorWaveform, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(enumText(c.selected)) + (c.expanded ? " open, " : " closed, ") +
                 std::string(enumText(c.tapped)));
    // Both values are set afresh for each case, so the cases can share one store without depending
    // on their order.
    store->state().scopeSelection.withLock([&](ScopeKind& kind) { kind = c.selected; });
    store->state().scopeIsExpanded.withLock([&](bool& expanded) { expanded = c.expanded; });
    store->send(F::scopeSelectionButtonTapped{c.tapped});
    EXPECT_EQ(store->state().scopeSelection.get(), c.selectedAfter);
    EXPECT_EQ(store->state().scopeIsExpanded.get(), c.expandedAfter);
  }
  // The last case leaves the scopes open, so this toggle closes them. A new last case that ends
  // closed would turn the result round.
  store->send(F::scopesExpandedButtonTapped{});
  EXPECT_FALSE(store->state().scopeIsExpanded.get());
}

TEST_F(Panel, ANumberedLookCommandWritesTheLookOfItsShortcutAndNothingWithoutOne) {
  const auto ids = photos(2);
  select(ids, ids);
  const auto portrait = look("Portrait", 1, 1);
  auto store = makeStore();
  // The sole look has key one, so key three finds nothing. The stamp stays at the fixture's 7,
  // which shows that the rows were not even rewritten with equal values.
  store->send(F::setLookCommand{LookShortcut::three});
  for (auto id : ids) EXPECT_EQ(column(id, "editVersion"), "7");
  EXPECT_TRUE(project.takeToasts().empty());
  EXPECT_FALSE(project.manager->canUndo());

  store->send(F::setLookCommand{LookShortcut::one});
  // Read from the database itself, so the rows are checked independently of the action that
  // reports the write.
  for (auto id : ids) EXPECT_EQ(column(id, "lookId"), std::to_string(portrait));
  store->receive(F::lookStored{});
  // One toast for the whole write, though it changed two photos.
  EXPECT_EQ(project.takeToasts().size(), 1u);
  // This also undoes the write, so checks of the written rows have to come before it.
  expectOneStep("Set Look");
}

// With "toggleLookOnRepeat" on, a look key pressed again takes the look
// away; the base-look key and the look navigation never toggle.
TEST_F(Panel, TheToggleFollowsThePreferenceForLookKeysAlone) {
  const auto ids = photos(1);
  select(ids, ids);
  const auto portrait = look("Portrait", 1, 1);
  auto store = makeStore();
  store->state().toggleLookOnRepeat.withLock([](bool& toggle) { toggle = true; });
  store->send(F::setLook{portrait});
  EXPECT_EQ(column(ids[0], "lookId"), std::to_string(portrait));
  store->send(F::setLook{portrait});
  EXPECT_EQ(column(ids[0], "lookId"), "NULL");
  // The photo already has the base look. Choosing it again must leave it so, as there is no look
  // to toggle back to.
  store->send(F::setLook{std::nullopt});
  EXPECT_EQ(column(ids[0], "lookId"), "NULL");

  // The cycle is Portrait, then the base look.
  store->send(F::setNextLookCommand{});
  // The base look is the last entry of the two, so Next wraps round to Portrait. Previous from
  // Portrait, the first entry, wraps to the base look, and Previous from there gives Portrait
  // again.
  EXPECT_EQ(column(ids[0], "lookId"), std::to_string(portrait));
  store->send(F::setPreviousLookCommand{});
  EXPECT_EQ(column(ids[0], "lookId"), "NULL");
  store->send(F::setPreviousLookCommand{});
  EXPECT_EQ(column(ids[0], "lookId"), std::to_string(portrait));
}

TEST_F(Panel, BalanceStepsUseTheConfigurationsAndResetsTheirScopes) {
  const auto ids = photos(2);
  select(ids, ids);
  BalanceConfigs configs;
  // With these numbers a normal step moves exposure by 0.25 and a large one by 0.5. An unset
  // exposure counts as 0, so the two steps sent below reach 0.75.
  configs.exposure = {0.25, 0.5, 2.0};
  auto store = makeStore(ProjectMode::grid,
                         [&](F::State& s) { s.balanceConfigs = SharedReader<BalanceConfigs>::constant(configs); });
  store->send(F::stepBalance{BalanceID::exposure, BalanceDirection::up, BalanceModifier::normal});
  // The button's action and the command's are different types. The sum comes out right only if
  // both of them write.
  store->send(F::stepBalanceCommand{BalanceID::exposure, BalanceDirection::up, BalanceModifier::large});
  for (auto id : ids) EXPECT_EQ(column(id, "balanceExposure"), "0.75");
  for (auto id : ids) {
    // Contrast is a second balance value and the crop rotation lies outside the balance scopes, so
    // the two resets can be told apart by what they leave. setColumn writes the rows directly,
    // without a toast.
    setColumn(id, "balanceContrast", "1.5");
    setColumn(id, "cropRotation", "0.1");
  }

  store->send(F::resetBalance{BalanceID::exposure});
  for (auto id : ids) {
    EXPECT_EQ(column(id, "balanceExposure"), "NULL");
    EXPECT_EQ(column(id, "balanceContrast"), "1.5");
  }
  // Set again on one photo only, so the full reset meets rows that differ from each other.
  setColumn(ids[0], "balanceExposure", "0.5");
  store->send(F::resetBalanceButtonTapped{});
  for (auto id : ids) {
    EXPECT_EQ(column(id, "balanceExposure"), "NULL");
    EXPECT_EQ(column(id, "balanceContrast"), "NULL");
    EXPECT_EQ(column(id, "cropRotation"), "0.1");
  }
  const auto toasts = project.takeToasts();
  // The balance steps sent no toast, so these two belong to the resets: first the one of exposure,
  // then the one of all balance scopes.
  ASSERT_EQ(toasts.size(), 2u);
  EXPECT_EQ(toasts[1], ToastEvent::projectItem({ids.begin(), ids.end()},
                                               ToastEvent::ProjectItemEvent{ToastEvent::ProjectItemEvent::ResetAdjustments{
                                                   EditingScope::balanceScopes()}}));
}

// A key's write never holds the panel: with the writer busy (an import's
// write, say), a balance step and a look are queued in the order they were
// made and the reducer returns; once the writer is free each is stored as
// one undo step under its own name, and the step tells that it is stored.
TEST_F(Panel, KeyWritesAreQueuedBehindABusyWriterInOrderUnderTheirNames) {
  const auto ids = photos(1);
  select(ids, ids);
  const auto portrait = look("Portrait", 1, 1);
  BalanceConfigs configs;
  configs.exposure = {0.25, 0.5, 2.0};
  auto store = makeStore(ProjectMode::develop,
                         [&](F::State& s) { s.balanceConfigs = SharedReader<BalanceConfigs>::constant(configs); });
  std::promise<void> release;
  // A shared future can be copied, and so can the closure that holds it.
  std::shared_future<void> released = release.get_future().share();
  // Occupies the writer until the promise is kept, so the sends below find it busy.
  project.database.asyncWrite([released](Connection&) { released.wait(); });
  // Frees the writer after a while if a send waits for it, so that the
  // test fails instead of hanging.
  std::promise<void> sent;
  std::atomic<bool> writerFreedBeforeTheSends{false};
  // Releases the writer on either path: as soon as the sends have returned, or after 20 seconds if
  // one of them is stuck. The flag records which it was. Without the second path a blocking send
  // would wait for a release that comes only after it.
  std::thread guard([&, done = sent.get_future()]() mutable {
    if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) writerFreedBeforeTheSends = true;
    release.set_value();
  });
  store->send(F::stepBalanceCommand{BalanceID::exposure, BalanceDirection::up, BalanceModifier::normal});
  store->send(F::setLook{portrait});
  store->send(F::stepBalanceCommand{BalanceID::exposure, BalanceDirection::up, BalanceModifier::normal});
  sent.set_value();
  // After the join the writer has been released, so the column reads below no longer depend on a
  // held write.
  guard.join();
  EXPECT_FALSE(writerFreedBeforeTheSends);
  // Two steps of 0.25 from an unset value. The second has to start from what the first stored: had
  // it used the value at the time of the key press, both would have written 0.25.
  EXPECT_EQ(column(ids[0], "balanceExposure"), "0.5");
  EXPECT_EQ(column(ids[0], "lookId"), std::to_string(portrait));
  // Two steps, so two notices. The look's own notice between them may go unmentioned because
  // exhaustivity is off.
  store->receive(F::balanceStepStored{});
  store->receive(F::balanceStepStored{});
  EXPECT_EQ(project.manager->undoActionName(), "Step Balance");
  // Undo goes back through the queue's order: exposure 0.5 to 0.25, then the look away, then
  // exposure to unset. Had the writes been merged or reordered, a name or a value here would
  // differ.
  project.run([&] { project.manager->undo(); });
  EXPECT_EQ(column(ids[0], "balanceExposure"), "0.25");
  EXPECT_EQ(project.manager->undoActionName(), "Set Look");
  project.run([&] { project.manager->undo(); });
  EXPECT_EQ(column(ids[0], "lookId"), "NULL");
  EXPECT_EQ(project.manager->undoActionName(), "Step Balance");
  project.run([&] { project.manager->undo(); });
  EXPECT_EQ(column(ids[0], "balanceExposure"), "NULL");
  EXPECT_FALSE(project.manager->canUndo());
}

// Without a primary photo the first one becomes the selection and the
// primary photo before develop mode opens.
TEST_F(Panel, DevelopAndManageLooksMakeAPrimaryPhotoThenOpenDevelop) {
  const auto ids = photos(3);
  for (const auto& action : {F::Action(F::developButtonTapped{}), F::Action(F::manageLooksButtonTapped{})}) {
    SCOPED_TRACE(dumpValue(action));
    // Passing no selection also leaves the primary photo unset. It is repeated for each action,
    // since the action before has given the project a primary photo.
    select(ids, {});
    auto store = makeStore(ProjectMode::crop);
    // The session is moved into crop first, so the comparison below with a fresh develop session
    // also shows that the session keeps nothing that would set it apart from one.
    navSession.withLock([](NavSession& s) { s.enterCrop(); });
    store->send(action);
    EXPECT_EQ(project.workingSet().primaryId, ids[0]);
    EXPECT_EQ(navSession.get(), NavSession(ProjectMode::develop));
  }
}

TEST_F(Panel, TheKeysButtonAsksTheParentOnceForTheKeyboardSettings) {
  auto store = makeStore();
  // With full checking on, a second action or an unexpected state change fails the test, and that
  // is what proves the request is made once.
  store->setExhaustivity(Exhaustivity::on);
  store->send(F::keysButtonTapped{});
  store->receive(F::delegate{F::Delegate{F::Delegate::didRequestOpenKeyboardSettings{}}});
}

}  // namespace
}  // namespace pelora
