/*
 * Tests the settings root: which section is selected, how deep links reach the panes, and how a
 * window change is passed on. Most tests start from a state with one page open in each of the
 * three list panes, so a path that is cleared or left alone is visible. Edit and new links work in
 * two steps, first the selection and then an action to the pane, and the tests check them in that
 * order. The tests share one migrated database, which is drained before the process ends.
 */
#include <gtest/gtest.h>

#include "Concurrency/TaskPool.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStoreTesting/TestStore.h"
#include "SettingsFeature/SettingsFeature.h"
#include "SettingsModel/ExportConfiguration.h"
#include "SettingsModel/TransferConfiguration.h"
#include "SettingsTestDatabase.h"

namespace pelora {
namespace {

using F = SettingsFeature;
using Section = F::Section;
using Link = F::DeepLink;

// The id is derived from n alone, so equal numbers give records with equal ids.
ExportPreset preset(int n) {
  ExportPreset record;
  record.id = ExportPreset::ID(UUID::fromInteger(n));
  record.name = "Preset " + std::to_string(n);
  return record;
}

// The test dependencies over one migrated settings database, the panes'
// default database.
const Database& sharedSettingsDatabase() {
  // Created on first use and kept until the process ends. Rows written by one test stay visible to
  // the following ones, so tests should look up their own ids and not count rows.
  static const Database database = testing::migratedSettingsDatabase();
  return database;
}

// Passed wherever a state, a store or an action with a state inside is built, so that all of them
// see the same database.
void settingsDependencies(DependencyValues& values) {
  values.setContext(DependencyContext::test);
  values.set<DefaultDatabaseKey>(sharedSettingsDatabase());
}

// The panes' states observe the database: a fetch they started can still be
// running on its writer thread when the last test ends. The process waits for
// it (a write queues behind it) before static objects go.
struct DrainTheSettingsDatabase : ::testing::Environment {
  // The empty write does nothing itself. Its return means that the work queued ahead of it on the
  // writer is finished.
  void TearDown() override {
    sharedSettingsDatabase().write([](Connection&) {});
    // Fetches of other databases (a pane's own) run on the task pool.
    TaskPool::shared().waitUntilQuiet(std::chrono::seconds(10));
  }
};
// GoogleTest takes ownership of the environment, so it is not deleted here. The variable exists
// only to make the registration run during static initialisation, before the tests start.
[[maybe_unused]] const auto* const drain = ::testing::AddGlobalTestEnvironment(new DrainTheSettingsDatabase);

// A state with an export preset page open, made with those dependencies.
F::State stateWithOpenEditor() {
  // Built inside the dependencies because the page states are created here too. Each path gets
  // exactly one page, which the size checks in the tests rely on.
  return withDependencies(&settingsDependencies, [] {
    F::State state;
    state.exports.path.append(ExportPresetRowFeature::State(preset(1), false));
    state.transfer.path.append(TransferPresetRowFeature::State(TransferPreset{}));
    state.imports.path.append(FolderSourceFeature::State{ImportSource::ID(UUID::fromInteger(2))});
    return state;
  });
}

TEST(SettingsFeature, ANewStateSelectsNewProjectsWithEveryPaneInitial) {
  const F::State state = withDependencies(&settingsDependencies, [] { return F::State(); });
  EXPECT_EQ(state.selection, Section::projects);
  EXPECT_TRUE(state.exports.path.empty());
  EXPECT_TRUE(state.transfer.path.empty());
  EXPECT_TRUE(state.imports.path.empty());
  EXPECT_FALSE(state.performance.isVisible);
  // The window counts as visible from the start while the pane does not, so the pane's appearance
  // is what begins its polling.
  EXPECT_TRUE(state.performance.isWindowVisible);
}

TEST(SettingsFeature, ChoosingASectionChangesOnlyTheSelection) {
  TestStore<F> store(stateWithOpenEditor(), F{}, &settingsDependencies);
  store.send(F::binding{BindingAction<F::State>::set(&F::State::selection, Section::keyboard)},
             [](F::State& s) { s.selection = Section::keyboard; });
  // Returning to the exports section by selection keeps the open page; only a link leads back to
  // the list.
  store.send(F::binding{BindingAction<F::State>::set(&F::State::selection, Section::exports)},
             [](F::State& s) { s.selection = Section::exports; });
  EXPECT_EQ(store.state().exports.path.size(), 1u);  // the editor is still open
}

TEST(SettingsFeature, ASectionLinkToAListPaneShowsItsListAlsoWhenSelected) {
  for (Section section : {Section::exports, Section::transfer, Section::imports}) {
    SCOPED_TRACE(enumText(section));
    // The second round has the section selected beforehand. The selection then does not change,
    // and the link must still clear the path.
    for (bool alreadySelected : {false, true}) {
      TestStore<F> store(stateWithOpenEditor(), F{}, &settingsDependencies);
      if (alreadySelected)
        store.send(F::binding{BindingAction<F::State>::set(&F::State::selection, section)},
                   [&](F::State& s) { s.selection = section; });
      // Only the linked section's path is emptied. The pages in the other two panes stay, since
      // the closure describes the whole change.
      store.send(F::requestDeepLink{Link{Link::section{section}}}, [&](F::State& s) {
        s.selection = section;
        if (section == Section::exports) s.exports.path.removeAll();
        if (section == Section::transfer) s.transfer.path.removeAll();
        if (section == Section::imports) s.imports.path.removeAll();
      });
    }
  }
}

TEST(SettingsFeature, AKeyboardLinkOnlySelects) {
  TestStore<F> store(stateWithOpenEditor(), F{}, &settingsDependencies);
  // This section has no list to return to, and the pages open in the list panes are left as they
  // are.
  store.send(F::requestDeepLink{Link{Link::section{Section::keyboard}}},
             [](F::State& s) { s.selection = Section::keyboard; });
}

TEST(SettingsFeature, EditLinksSelectThenAskThePaneInAFollowingAction) {
  TestStore<F> store(stateWithOpenEditor(), F{}, &settingsDependencies);
  // The first step changes the selection and nothing else. Clearing the path here already would
  // make the pane's own action below look as if it had done nothing.
  store.send(F::requestDeepLink{Link{Link::editExportPreset{std::nullopt}}},
             [](F::State& s) { s.selection = Section::exports; });
  EXPECT_EQ(store.state().exports.path.size(), 1u);  // the root leaves the path to the pane
  // Without an id there is no preset to open, so the pane closes the page and shows its list.
  store.receive(F::exports{ExportPresetListFeature::editPresetDeepLinkRequested{std::nullopt}},
                [](F::State& s) { s.exports.path.removeAll(); });

  const auto source = ImportSource::ID(UUID::fromInteger(9));
  // The page that is open belongs to source 2 and the link names source 9, for which this test
  // stores no row. The path ends up empty instead of keeping the wrong page.
  store.send(F::requestDeepLink{Link{Link::editImportSource{source}}}, [](F::State& s) { s.selection = Section::imports; });
  store.receive(F::imports{ImportSourceListFeature::editSourceDeepLinkRequested{source}},
                [](F::State& s) { s.imports.path.removeAll(); });
}

TEST(SettingsFeature, ANewTransferPresetLinkSelectsTransferFirst) {
  TestStore<F> store(stateWithOpenEditor(), F{}, &settingsDependencies);
  store.send(F::requestDeepLink{Link{Link::newTransferPreset{}}}, [](F::State& s) { s.selection = Section::transfer; });
  // The pane adds the preset and opens its page alone (its own tests say how).
  store.setExhaustivity(Exhaustivity::off);
  store.receive(F::transfer{TransferPresetListFeature::newPresetDeepLinkRequested{}});
  // The path held one page before the link. A size of 1 means that the new preset's page replaced
  // it; pushing on top would give 2.
  ASSERT_EQ(store.state().transfer.path.size(), 1u);
  // isNew tells the new preset's page from the one that was open before.
  EXPECT_TRUE(std::get<TransferPresetRowFeature::State>(store.state().transfer.path.elements[0].state).isNew);
  // Selection and follow-up are checked separately here, because with exhaustivity off the
  // remaining changes need not be spelled out.
  store.send(F::requestDeepLink{Link{Link::newExportPreset{}}});
  EXPECT_EQ(store.state().selection, Section::exports);
  store.receive(F::exports{ExportPresetListFeature::newPresetDeepLinkRequested{}});
  EXPECT_EQ(store.state().exports.path.size(), 1u);
}

TEST(SettingsFeature, WindowVisibilityReachesThePerformancePaneWhateverIsSelected) {
  TestStore<F> store(stateWithOpenEditor(), F{}, &settingsDependencies);
  // Another section is selected first, to show that forwarding does not depend on the performance
  // pane being on screen.
  store.send(F::binding{BindingAction<F::State>::set(&F::State::selection, Section::keyboard)},
             [](F::State& s) { s.selection = Section::keyboard; });
  store.send(F::windowVisibilityChanged{false});
  // The root does not set the flag itself; the pane does so when it receives the forwarded action,
  // and there it also decides about its polling.
  store.receive(F::performance{PerformanceSettingsFeature::windowVisibilityChanged{false}},
                [](F::State& s) { s.performance.isWindowVisible = false; });
}

// A rename still waiting on its debounce is written when the window closes
// (which is also how the application's quit reaches the settings), before
// any time passes, for the export and the transfer preset editors alike.
TEST(SettingsFeature, ClosingTheWindowWritesTheRenamesStillWaiting) {
  const Database& database = sharedSettingsDatabase();
  // Both rows are created in one write and returned with their generated ids, which the later
  // reads use to find them among whatever else the shared database holds.
  const auto [exportPreset, transferPreset] = withDependencies(&settingsDependencies, [&] {
    return database.write([](Connection& c) {
      return std::pair{createExportPreset(c, "Web"),
                       createTransferPreset(c, "Cards", TransferPathTemplate{"{original}"},
                                            CopiedFilePolicy::verifySourceAndDestination,
                                            ExistingFilePolicy::verifyByContent)};
    });
  });
  using ExportPath = StackAction<ExportPresetListPath::State, ExportPresetListPath::Action>;
  using TransferPath = StackAction<TransferPresetListPath::State, TransferPresetListPath::Action>;
  TestStore<F> store(withDependencies(&settingsDependencies, [] { return F::State(); }), F{}, &settingsDependencies);
  store.setExhaustivity(Exhaustivity::off);
  // The push is built under the test dependencies because it creates both the row's state and the
  // id of the stack element.
  const auto exportPush = withDependencies(&settingsDependencies, [&] {
    return ExportPath::pushing(ExportPresetListPath::State(ExportPresetRowFeature::State(exportPreset, false)));
  });
  const auto transferPush = withDependencies(&settingsDependencies, [&] {
    return TransferPath::pushing(TransferPresetListPath::State(TransferPresetRowFeature::State(transferPreset)));
  });
  // The ids are taken from the push actions before these are sent, so that later actions can
  // address exactly these two pages.
  const StackElementID exportId = std::get<ExportPath::push>(exportPush.value).id;
  const StackElementID transferId = std::get<TransferPath::push>(transferPush.value).id;
  auto exportRow = [&](ExportPresetRowFeature::Action action) {
    store.send(F::exports{ExportPresetListFeature::path{
        ExportPath::elementAction(exportId, ExportPresetListPath::preset{std::move(action)})}});
  };
  auto transferRow = [&](TransferPresetRowFeature::Action action) {
    store.send(F::transfer{TransferPresetListFeature::path{
        TransferPath::elementAction(transferId, TransferPresetListPath::preset{std::move(action)})}});
  };
  store.send(F::exports{ExportPresetListFeature::path{exportPush}});
  store.send(F::transfer{TransferPresetListFeature::path{transferPush}});
  // Appearing is what fills each row's settings. The rename actions are addressed to that child
  // state, hence the assertions before they are sent.
  exportRow(ExportPresetRowFeature::onAppear{});
  transferRow(TransferPresetRowFeature::onAppear{});
  ASSERT_TRUE(std::get<ExportPresetRowFeature::State>(store.state().exports.path[0]).settings);
  ASSERT_TRUE(std::get<TransferPresetRowFeature::State>(store.state().transfer.path[0]).settings);
  exportRow(ExportPresetRowFeature::settings{ExportPresetFeature::nameChanged{"Web Quick"}});
  transferRow(TransferPresetRowFeature::settings{TransferPresetFeature::nameChanged{"Cards Quick"}});

  // Reads both names from the database and not from the state, which would show the new name
  // before it is written. The export row must exist, while a missing transfer row would read as an
  // empty name.
  auto names = [&] {
    return database.read([&](Connection& c) {
      return std::pair{findByKey<ExportPreset>(c, exportPreset.id)->name,
                       c.fetchOne<std::string>(R"(SELECT "name" FROM "transferPresets" WHERE "id" = ?)",
                                               transferPreset.id)
                           .value_or("")};
    });
  };
  EXPECT_EQ(names(), (std::pair<std::string, std::string>{"Web", "Cards"}));  // still waiting
  // No time has been advanced since the renames, so only the closing window can have caused the
  // write checked next.
  store.send(F::windowVisibilityChanged{false});
  EXPECT_EQ(names(), (std::pair<std::string, std::string>{"Web Quick", "Cards Quick"}));
  // The debounces' ends find nothing new to write.
  store.advance(std::chrono::milliseconds(200));
  store.skipReceivedActions();
  EXPECT_EQ(names(), (std::pair<std::string, std::string>{"Web Quick", "Cards Quick"}));
  // Closed again with nothing waiting: nothing is written over a change made elsewhere.
  database.write([&](Connection& c) {
    // Changes the row without the open editor's involvement, so the editor may still hold Web
    // Quick.
    c.execute(R"(UPDATE "exportPresets" SET "name" = 'Elsewhere' WHERE "id" = ?)", exportPreset.id);
  });
  // If closing wrote the editor's name regardless of whether an edit was waiting, Web Quick would
  // replace Elsewhere here.
  store.send(F::windowVisibilityChanged{false});
  store.skipReceivedActions();
  EXPECT_EQ(names().first, "Elsewhere");
}

}  // namespace
}  // namespace pelora
