// A store of the settings root that records the actions it receives, for
// the tests of the root's view and window, which hold the whole settings
// tree.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Dumping/Dump.h"
#include "FeatureStore/Store.h"
#include "SettingsFeature/SettingsFeature.h"
#include "ViewTesting.h"

namespace pelora::testing {

// The settings root, noting the case of every action it reduces.
struct RecordingSettings {
  using State = SettingsFeature::State;
  using Action = SettingsFeature::Action;
  std::shared_ptr<std::vector<std::string>> actions = std::make_shared<std::vector<std::string>>();
  Effect<Action> reduce(State& state, const Action& action) const {
    actions->push_back(describeCase(action));
    return SettingsFeature{}.reduce(state, action);
  }
};

// A store of the settings root over the panes' database (settingsDependencies).
inline std::unique_ptr<Store<RecordingSettings>> settingsStore(const RecordingSettings& recording) {
  return withDependencies(&settingsDependencies, [&] {
    return std::make_unique<Store<RecordingSettings>>(SettingsFeature::State{}, recording, &settingsDependencies);
  });
}

}  // namespace pelora::testing
