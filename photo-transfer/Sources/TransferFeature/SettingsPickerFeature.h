// The preset picker of the transfer form: the photographer chooses the
// transfer preset whose settings the next transfer uses, or asks to edit
// the presets or create one. The owner hands it a read-only list of presets
// and an initial choice; the picker keeps its choice valid while the list
// changes and reports the chosen preset after every change of either.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "Coding/UUID.h"
#include "FeatureStore/Effect.h"
#include "SharedState/Shared.h"
#include "TransferModel/TransferSettings.h"

namespace pelora {

// One transfer preset as the form offers it. JSON: {"id", "name",
// "settings"}, all three required.
struct SettingsOption {
  UUID id;
  // As stored, never translated.
  std::string name;
  TransferSettings settings;
  PELORA_RECORD(SettingsOption, id, name, settings)
};

struct SettingsPickerFeature {
  struct State {
    // The presets in display order, owned and filled by the state's maker.
    SharedReader<std::vector<SettingsOption>> options = SharedReader<std::vector<SettingsOption>>::constant({});
    // May name a preset that is not, or no longer, in `options`.
    std::optional<UUID> selection;

    State() = default;
    State(SharedReader<std::vector<SettingsOption>> options, std::optional<UUID> selection)
        : options(std::move(options)), selection(selection) {}

    // The first option whose id is the selection; none without one.
    std::optional<SettingsOption> selectedOption() const;

    PELORA_RECORD(State, options, selection)
  };

  // What the picker tells its parent.
  struct Delegate {
    struct didChangeSelectedOption {
      std::optional<SettingsOption> option;
      PELORA_UNLABELLED_CASE(didChangeSelectedOption, "didChangeSelectedOption", option)
    };
    struct didRequestEditPreset {
      std::optional<UUID> id;
      PELORA_UNLABELLED_CASE(didRequestEditPreset, "didRequestEditPreset", id)
    };
    struct didRequestNewPreset {
      PELORA_EMPTY_CASE(didRequestNewPreset, "didRequestNewPreset")
    };
    std::variant<didChangeSelectedOption, didRequestEditPreset, didRequestNewPreset> value;
    PELORA_SINGLE_VALUE(Delegate, value)
  };

  struct delegate {
    Delegate message;
    PELORA_UNLABELLED_CASE(delegate, "delegate", message)
  };
  // The gear button.
  struct editPresetsButtonTapped {
    PELORA_EMPTY_CASE(editPresetsButtonTapped, "editPresetsButtonTapped")
  };
  // The menu's "New Preset…".
  struct newPresetButtonTapped {
    PELORA_EMPTY_CASE(newPresetButtonTapped, "newPresetButtonTapped")
  };
  // The list was delivered: at the start of the observation and after every
  // change.
  struct optionsChanged {
    PELORA_EMPTY_CASE(optionsChanged, "optionsChanged")
  };
  // The menu's choice.
  struct selectionChanged {
    std::optional<UUID> id;
    PELORA_UNLABELLED_CASE(selectionChanged, "selectionChanged", id)
  };
  // The view came on screen: observes the list until it goes.
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  using Action =
      std::variant<delegate, editPresetsButtonTapped, newPresetButtonTapped, optionsChanged, selectionChanged, task>;

  // - selectionChanged: stores the id (also one not in the list) and
  //   reports the selected option.
  // - optionsChanged: a selection that names no option moves to the first
  //   option (an empty list keeps a stale id); reports the selected option,
  //   every time.
  // - editPresetsButtonTapped: asks to edit the selection, or for a new
  //   preset when there are none; newPresetButtonTapped asks for a new one.
  // - task: sends optionsChanged for the current list and after each change.
  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
