#include <gtest/gtest.h>

#include "Concurrency/TaskPool.h"
#include "Database/DefaultDatabase.h"
#include "FeatureStoreTesting/TestStore.h"
#include "SettingsFeature/SettingsFeature.h"
#include "SettingsTestDatabase.h"

namespace pelora {
namespace {

using F = SettingsFeature;
using Section = F::Section;
using Link = F::DeepLink;

ExportPreset preset(int n) {
  ExportPreset record;
  record.id = ExportPreset::ID(UUID::fromInteger(n));
  record.name = "Preset " + std::to_string(n);
  return record;
}

// The test dependencies over one migrated settings database, the panes'
// default database.
const Database& sharedSettingsDatabase() {
  static const Database database = testing::migratedSettingsDatabase();
  return database;
}

void settingsDependencies(DependencyValues& values) {
  values.setContext(DependencyContext::test);
  values.set<DefaultDatabaseKey>(sharedSettingsDatabase());
}

// The panes' states observe the database: a fetch they started can still be
// running on its writer thread when the last test ends. The process waits for
// it (a write queues behind it) before static objects go.
struct DrainTheSettingsDatabase : ::testing::Environment {
  void TearDown() override {
    sharedSettingsDatabase().write([](Connection&) {});
    // Fetches of other databases (a pane's own) run on the task pool.
    TaskPool::shared().waitUntilQuiet(std::chrono::seconds(10));
  }
};
[[maybe_unused]] const auto* const drain = ::testing::AddGlobalTestEnvironment(new DrainTheSettingsDatabase);

// A state with an export preset page open, made with those dependencies.
F::State stateWithOpenEditor() {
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
  EXPECT_TRUE(state.performance.isWindowVisible);
}

TEST(SettingsFeature, ChoosingASectionChangesOnlyTheSelection) {
  TestStore<F> store(stateWithOpenEditor(), F{}, &settingsDependencies);
  store.send(F::binding{BindingAction<F::State>::set(&F::State::selection, Section::keyboard)},
             [](F::State& s) { s.selection = Section::keyboard; });
  store.send(F::binding{BindingAction<F::State>::set(&F::State::selection, Section::exports)},
             [](F::State& s) { s.selection = Section::exports; });
  EXPECT_EQ(store.state().exports.path.size(), 1u);  // the editor is still open
}

TEST(SettingsFeature, ASectionLinkToAListPaneShowsItsListAlsoWhenSelected) {
  for (Section section : {Section::exports, Section::transfer, Section::imports}) {
    SCOPED_TRACE(enumText(section));
    for (bool alreadySelected : {false, true}) {
      TestStore<F> store(stateWithOpenEditor(), F{}, &settingsDependencies);
      if (alreadySelected)
        store.send(F::binding{BindingAction<F::State>::set(&F::State::selection, section)},
                   [&](F::State& s) { s.selection = section; });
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
  store.send(F::requestDeepLink{Link{Link::section{Section::keyboard}}},
             [](F::State& s) { s.selection = Section::keyboard; });
}

TEST(SettingsFeature, EditLinksSelectThenAskThePaneInAFollowingAction) {
  TestStore<F> store(stateWithOpenEditor(), F{}, &settingsDependencies);
  store.send(F::requestDeepLink{Link{Link::editExportPreset{std::nullopt}}},
             [](F::State& s) { s.selection = Section::exports; });
  EXPECT_EQ(store.state().exports.path.size(), 1u);  // the root leaves the path to the pane
  store.receive(F::exports{ExportPresetListFeature::editPresetDeepLinkRequested{std::nullopt}},
                [](F::State& s) { s.exports.path.removeAll(); });

  const auto source = ImportSource::ID(UUID::fromInteger(9));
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
  ASSERT_EQ(store.state().transfer.path.size(), 1u);
  EXPECT_TRUE(std::get<TransferPresetRowFeature::State>(store.state().transfer.path.elements[0].state).isNew);
  store.send(F::requestDeepLink{Link{Link::newExportPreset{}}});
  EXPECT_EQ(store.state().selection, Section::exports);
  store.receive(F::exports{ExportPresetListFeature::newPresetDeepLinkRequested{}});
  EXPECT_EQ(store.state().exports.path.size(), 1u);
}

TEST(SettingsFeature, WindowVisibilityReachesThePerformancePaneWhateverIsSelected) {
  TestStore<F> store(stateWithOpenEditor(), F{}, &settingsDependencies);
  store.send(F::binding{BindingAction<F::State>::set(&F::State::selection, Section::keyboard)},
             [](F::State& s) { s.selection = Section::keyboard; });
  store.send(F::windowVisibilityChanged{false});
  store.receive(F::performance{PerformanceSettingsFeature::windowVisibilityChanged{false}},
                [](F::State& s) { s.performance.isWindowVisible = false; });
}

}  // namespace
}  // namespace pelora
