// The editor of one transfer preset: the preset's name as the user edits it,
// its configuration on this machine as the settings database has it, and
// the transfer settings form made from that configuration. There is no Save
// button: 100 ms after the last change of the name, and on its own 100 ms
// after the last action of the form, the whole name or the whole form is
// written to the preset's row in one transaction. The stored preset comes
// back through an observed fetch, which never replaces the form being edited.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Reducer.h"
#include "SettingsModel/TransferConfiguration.h"
#include "SharedFetch/SharedFetch.h"
#include "SharedState/Shared.h"
#include "TransferFeature/TransferSettingsFeature.h"

namespace pelora {

template <>
struct Dumper<TransferConfiguration> {
  static void dump(std::string& out, const TransferConfiguration& configuration);
};

struct TransferPresetFeature {
  enum class CancelID { nameDebounce, settingsDebounce };

  struct State {
    // The form; absent while the stored preset is missing.
    std::optional<TransferSettingsFeature::State> settings;
    // The name as typed; starts as the stored name. In memory, this editor's
    // own, and never refreshed from the database.
    Shared<std::string> name;
    // The preset on this machine; nothing when the query finds none.
    SharedFetch<std::optional<TransferConfiguration>> configuration;
    // Just created by the pane.
    bool isNew = false;
    // The editor has appeared once.
    bool hasAppeared = false;
    // Writes waiting on their debounce. Bookkeeping of the effects in
    // flight, outside the state's compared and dumped fields.
    bool nameWritePending = false;
    bool settingsWritePending = false;

    // Reads the configuration once, makes the form from it (or from the
    // defaults without one), then keeps observing it.
    State(const TransferPreset& preset, bool isNew);

    // Copied, moved and destroyed in TransferPresetFeature.cpp: the transfer form's subtree compiles there only.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();
    PELORA_STATE(State, settings, name, configuration, isNew, hasAppeared)
  };

  struct binding {
    BindingAction<State> action;
    bool operator==(const binding&) const = default;
  };
  struct configurationChanged {
    std::optional<TransferConfiguration> configuration;
    bool operator==(const configurationChanged&) const = default;
  };
  struct settings {
    TransferSettingsFeature::Action action;
    bool operator==(const settings&) const = default;
  };
  struct nameChanged {
    std::string text;
    PELORA_CASE(nameChanged, "nameChanged", text)
  };
  struct onAppear {
    PELORA_EMPTY_CASE(onAppear, "onAppear")
  };
  // While the view is shown: follows the stored configuration.
  struct task {
    PELORA_EMPTY_CASE(task, "task")
  };
  // The name debounce's end: writes the name.
  struct updateRecord {
    PELORA_EMPTY_CASE(updateRecord, "updateRecord")
  };
  // The settings debounce's end: writes the form.
  struct updateSettingsRecord {
    PELORA_EMPTY_CASE(updateSettingsRecord, "updateSettingsRecord")
  };
  struct Action : std::variant<binding, configurationChanged, settings, nameChanged, onAppear, task, updateRecord,
                               updateSettingsRecord> {
    PELORA_ACTION(Action)
  };

  // Runs with the old and the new name after an action that changed the
  // name; answers the effect of that change.
  using NameHandler = std::function<Effect<Action>(const std::string& oldName, const std::string& newName, State&)>;
  // The handler of the pane's editor (the name debounce); a test may put its own.
  NameHandler onNameChange = &nameDidChange;

  Effect<Action> reduce(State& state, const Action& action) const;

  // The core step: the state changes, writes and effects of each action.
  static Effect<Action> reduceCore(State& state, const Action& action);
  // The name hook's handler: (re)starts the name debounce.
  static Effect<Action> nameDidChange(const std::string& oldName, const std::string& newName, State& state);
  // Carries out the waiting writes at once (the window closes or the
  // application quits); the debounces' ends then write the same again.
  static void flushPendingWrites(State& state);
};

template <>
struct Dumper<TransferPresetFeature::binding> {
  static void dump(std::string& out, const TransferPresetFeature::binding& a) {
    out += ".binding(";
    dumpInto(out, a.action);
    out += ')';
  }
};
template <>
struct Dumper<TransferPresetFeature::configurationChanged> {
  static void dump(std::string& out, const TransferPresetFeature::configurationChanged& a) {
    out += ".configurationChanged(";
    dumpInto(out, a.configuration);
    out += ')';
  }
};
template <>
struct Dumper<TransferPresetFeature::settings> {
  static void dump(std::string& out, const TransferPresetFeature::settings& a) {
    out += ".settings(";
    dumpInto(out, a.action);
    out += ')';
  }
};

}  // namespace pelora
