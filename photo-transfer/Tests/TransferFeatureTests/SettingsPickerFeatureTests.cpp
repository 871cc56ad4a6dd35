// The preset picker with the test store: the selection repaired as the list
// changes, choices reported with their settings, and edit or new requests.
#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"
#include "TransferFeature/SettingsPickerFeature.h"

namespace pelora {
namespace {


// Ids are built from small integers, so two calls with the same arguments give equal options and a
// test can rebuild the expected value instead of keeping it.
SettingsOption option(std::uint64_t id, std::string name, std::string destination = "/media/jo/Backup") {
  TransferSettings settings;
  settings.destinations = {RootURL::fromFileSystemPath(destination)};
  return {UUID::fromInteger(id), std::move(name), settings};
}

// Wraps the choice in the delegate action the picker sends to its parent; nullopt stands for a
// selection that matches no preset.
SettingsPickerFeature::Action reported(std::optional<SettingsOption> chosen) {
  return SettingsPickerFeature::delegate{{SettingsPickerFeature::Delegate::didChangeSelectedOption{std::move(chosen)}}};
}

class SettingsPickerTest : public ::testing::Test {
 protected:
  // A fresh list is made for each test, so changes made through withLock in one test do not reach
  // another.
  Shared<std::vector<SettingsOption>> presets{std::vector<SettingsOption>{option(1, "Card"), option(2, "Studio")}};
};

TEST_F(SettingsPickerTest, AnAbsentOrDeletedSelectionMovesToTheFirstPreset) {
  // Id 9 names no preset in the list of 1 and 2, so it has to be repaired the same way as no
  // selection at all.
  for (std::optional<UUID> initial : {std::optional<UUID>(), std::optional<UUID>(UUID::fromInteger(9))}) {
    TestStore<SettingsPickerFeature> store(SettingsPickerFeature::State(presets.reader(), initial));
    auto task = store.send(SettingsPickerFeature::task{});
    // The repair happens while the list is handled, before the report, so the parent hears of
    // preset 1 and never of the stale id.
    store.receive(SettingsPickerFeature::optionsChanged{}, [](SettingsPickerFeature::State& s) { s.selection = UUID::fromInteger(1); });
    store.receive(reported(option(1, "Card")));
    // The task goes on following the list, so it has to be cancelled before the store goes out of
    // scope.
    task.cancel();
  }
}

TEST_F(SettingsPickerTest, TheListIsFollowedWhileTheViewIsOnScreen) {
  TestStore<SettingsPickerFeature> store(SettingsPickerFeature::State(presets.reader(), UUID::fromInteger(2)));
  store.setExhaustivity(Exhaustivity::off);  // the test changes the list itself
  // Starting the task already gives one optionsChanged and one report, before the list has changed
  // at all.
  auto task = store.send(SettingsPickerFeature::task{});
  store.receive(SettingsPickerFeature::optionsChanged{});
  store.receive(reported(option(2, "Studio")));

  // The chosen preset is renamed and moved: it stays chosen, reported anew.
  presets.withLock([](auto& list) { list[1] = option(2, "Studio B", "/media/jo/Other"); });
  store.receive(SettingsPickerFeature::optionsChanged{});
  // Selection goes by id: the entry still has id 2, so the report carries its new name and
  // destination while the selection stays as it was.
  store.receive(reported(option(2, "Studio B", "/media/jo/Other")));

  // Deleted while another remains: the first one takes its place.
  presets.withLock([](auto& list) { list.pop_back(); });
  store.receive(SettingsPickerFeature::optionsChanged{}, [](SettingsPickerFeature::State& s) { s.selection = UUID::fromInteger(1); });
  store.receive(reported(option(1, "Card")));

  // The last one deleted: the stale id stays and no option is reported.
  presets.withLock([](auto& list) { list.clear(); });
  store.receive(SettingsPickerFeature::optionsChanged{});
  store.receive(reported(std::nullopt));
  // With an empty list there is no first preset to move to. Id 1 is kept, so the selection can
  // hold an id that has no option behind it.
  EXPECT_EQ(store.state().selection, UUID::fromInteger(1));
  task.cancel();
}

TEST_F(SettingsPickerTest, AnUnchangedListStillReportsOnce) {
  TestStore<SettingsPickerFeature> store(SettingsPickerFeature::State(presets.reader(), UUID::fromInteger(1)));
  // The action is sent by hand and twice, with no task running. Reports are not compared with the
  // one before, so an unchanged list is reported again for each action.
  store.send(SettingsPickerFeature::optionsChanged{});
  store.receive(reported(option(1, "Card")));
  store.send(SettingsPickerFeature::optionsChanged{});
  store.receive(reported(option(1, "Card")));
}

TEST_F(SettingsPickerTest, AChoiceIsStoredAndReportedEvenWhenItNamesNoPreset) {
  TestStore<SettingsPickerFeature> store(SettingsPickerFeature::State(presets.reader(), UUID::fromInteger(1)));
  store.send(SettingsPickerFeature::selectionChanged{UUID::fromInteger(2)}, [](SettingsPickerFeature::State& s) { s.selection = UUID::fromInteger(2); });
  store.receive(reported(option(2, "Studio")));
  // Unlike a change of the list, a direct choice is not repaired: id 7 is stored as given and the
  // parent is told that no option is chosen.
  store.send(SettingsPickerFeature::selectionChanged{UUID::fromInteger(7)}, [](SettingsPickerFeature::State& s) { s.selection = UUID::fromInteger(7); });
  store.receive(reported(std::nullopt));
}

TEST_F(SettingsPickerTest, TheGearEditsTheSelectionOrAsksForANewPreset) {
  TestStore<SettingsPickerFeature> store(SettingsPickerFeature::State(presets.reader(), std::nullopt));
  store.send(SettingsPickerFeature::editPresetsButtonTapped{});
  // No preset is selected, yet the list has entries, so the gear still asks to edit and passes on
  // the empty selection.
  store.receive(SettingsPickerFeature::delegate{{SettingsPickerFeature::Delegate::didRequestEditPreset{std::nullopt}}});
  store.send(SettingsPickerFeature::newPresetButtonTapped{});
  store.receive(SettingsPickerFeature::delegate{{SettingsPickerFeature::Delegate::didRequestNewPreset{}}});

  // The same button with an empty list asks for a new preset instead. The emptiness of the list
  // decides this, since the selection is absent in both stores.
  Shared<std::vector<SettingsOption>> none{std::vector<SettingsOption>{}};
  TestStore<SettingsPickerFeature> empty(SettingsPickerFeature::State(none.reader(), std::nullopt));
  empty.send(SettingsPickerFeature::editPresetsButtonTapped{});
  empty.receive(SettingsPickerFeature::delegate{{SettingsPickerFeature::Delegate::didRequestNewPreset{}}});
}

}  // namespace
}  // namespace pelora
