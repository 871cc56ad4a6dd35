// The picker of the editor panels: chooses one member of a shared edit
// control from a list of options, and switches and resets the control from
// its row's context menu. Every action is one locked write at most and
// starts nothing.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "EditorPanelsFeature/Controls/ControlActionCases.h"
#include "EditorPanelsFeature/EnabledContext.h"
#include "EditorPanelsFeature/KeyPath.h"
#include "EditorPanelsFeature/Localization.h"
#include "EditsModel/SettingInterfaces.h"
#include "FeatureStore/Reducer.h"
#include "SharedState/Shared.h"

namespace pelora {

template <Controllable C, class V>
  requires std::equality_comparable<C> && std::equality_comparable<V>
struct PickerControlFeature {
  using Value = typename C::Value;

  struct Option {
    // What choosing the entry writes; also its identity in the list.
    V id;
    std::string text;
    PELORA_RECORD(Option, id, text)
  };

  struct State {
    Shared<C> control;
    // Ends with the control's own `isEnabled`.
    EnabledContext context;
    KeyPath<Value, V> keyPath;
    // In display order.
    std::vector<Option> options;

    // The four fields as given. The caller ends the context with the
    // control's own `isEnabled` and supplies the options.
    State(Shared<C> control, EnabledContext context, KeyPath<Value, V> keyPath, std::vector<Option> options)
        : control(std::move(control)),
          context(std::move(context)),
          keyPath(std::move(keyPath)),
          options(std::move(options)) {}
    // Over the option list of an Optioned value type, each option titled
    // by its `optionTitle`; the context extended by the control.
    State(Shared<C> control, const EnabledContext& context, KeyPath<Value, V> keyPath)
      requires Optioned<Value> && std::same_as<typename Value::Option, V>
        : State(control, context.appending(control), std::move(keyPath), optionsOf()) {}

    V currentValue() const {
      return control.read([&](const C& c) { return keyPath.get(controlledValue(c)); });
    }
    V defaultValue() const {
      return control.read([&](const C& c) { return keyPath.get(c.controlDefault()); });
    }
    bool isEnabled() const { return context.isEnabled(); }
    bool isModified() const {
      return control.read([](const C& c) { return c.isModified(); });
    }
    // The text of the first option holding the current value, else "".
    std::string selectionText() const {
      const V current = currentValue();
      for (const Option& option : options)
        if (option.id == current) return option.text;
      return {};
    }

    PELORA_RECORD(State, control, context, keyPath, options)

   private:
    static std::vector<Option> optionsOf()
      requires Optioned<Value>
    {
      std::vector<Option> out;
      for (const auto& option : Value::options())
        out.push_back(Option{option, localizedText(optionTitle(option))});
      return out;
    }
  };

  struct currentValueChanged {
    V value{};
    PELORA_CASE(currentValueChanged, "currentValueChanged", value)
  };
  using isEnabledChanged = ControlActionCases::isEnabledChanged;
  using copyButtonTapped = ControlActionCases::copyButtonTapped;
  using resetButtonTapped = ControlActionCases::resetButtonTapped;
  using Action = std::variant<currentValueChanged, isEnabledChanged, copyButtonTapped, resetButtonTapped>;

  Effect<Action> reduce(State& state, const Action& action) const {
    return reduceMemberControl<State, Action, currentValueChanged>(state, action);
  }
};

}  // namespace pelora
