// The photo editor panel of a project window's inspector: the looks and the
// balance of the targeted photos. The window's keys and menus reach it
// through the actions below; what the panel shows and writes comes with its
// view, and until then it takes those actions and changes nothing.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>

#include "BalanceModel/BalanceConfigs.h"
#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Effect.h"
#include "PhotoEditorFeature/BalanceKeyMap.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "ProjectModel/LooksList.h"
#include "ProjectModel/WorkingSet/WorkingSet.h"
#include "ProjectModel/WorkingSet/WorkingSetItem.h"
#include "SettingsModel/PreferenceKeys.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"

namespace pelora {

struct PhotoEditorPanelFeature {
  // The balance keys of the project window (key positions), in the table
  // order of `BalanceKeyMap`.
  static constexpr const auto& balanceKeys = BalanceKeyMap::entries;

  struct State {
    std::int64_t projectId = 0;
    // The project's looks; empty until read.
    SharedFetch<LooksList::Value> looks{LooksList::Value::empty};
    SharedReader<WorkingSet::Value> workingSet = SharedReader<WorkingSet::Value>::constant(WorkingSet::Value::empty);
    SharedReader<WorkingSetScope> workingSetScope = SharedReader<WorkingSetScope>::constant(WorkingSetScope::selected);
    Shared<NavSession> navSession{NavSession()};
    Shared<NumberRowMode> numberRowMode{NumberRowMode::preferRatings};
    // The number of selected photos of the working set: the panel's
    // commands and the window's balance keys act only while it is above 0.
    SharedFetch<std::int64_t> targetedItemsCount{std::int64_t{0}};

    // A panel that observes nothing; for previews and tests.
    State() = default;
    // The panel of a project window: the looks and the count follow the
    // window's database; the session and working set are the window's.
    State(std::int64_t projectId, Shared<NavSession> navSession, SharedReader<WorkingSet::Value> workingSet,
          SharedReader<WorkingSetScope> workingSetScope);

    // "Next Look" and "Previous Look" can act: a photo is targeted and the
    // project has more than one look to step through.
    bool canStepLooks() const;

    PELORA_STATE(State, projectId, looks, workingSet, workingSetScope, navSession, numberRowMode, targetedItemsCount)
  };

  struct Delegate {
    struct didRequestOpenKeyboardSettings {
      PELORA_EMPTY_CASE(didRequestOpenKeyboardSettings, "didRequestOpenKeyboardSettings")
    };
    std::variant<didRequestOpenKeyboardSettings> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  // No look: back to the base look.
  struct setLook {
    std::optional<std::int64_t> lookId;
    PELORA_UNLABELLED_CASE(setLook, "setLook", lookId)
  };
  struct stepBalanceCommand {
    BalanceID id = BalanceID::exposure;
    BalanceDirection direction = BalanceDirection::up;
    BalanceModifier modifier = BalanceModifier::normal;
    PELORA_CASE(stepBalanceCommand, "stepBalanceCommand", id, direction, modifier)
  };
  struct delegate {
    Delegate message;
    PELORA_CASE(delegate, "delegate", message)
  };
  struct setNextLookCommand {
    PELORA_EMPTY_CASE(setNextLookCommand, "setNextLookCommand")
  };
  struct setPreviousLookCommand {
    PELORA_EMPTY_CASE(setPreviousLookCommand, "setPreviousLookCommand")
  };
  // The look the project binds to a number-row shortcut.
  struct setLookCommand {
    LookShortcut shortcut = LookShortcut::one;
    PELORA_UNLABELLED_CASE(setLookCommand, "setLookCommand", shortcut)
  };
  struct Action : std::variant<setLook, stepBalanceCommand, delegate, setNextLookCommand, setPreviousLookCommand, setLookCommand> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
