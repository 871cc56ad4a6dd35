// The core every tool editor of the side panel shares: the shared control
// it edits, its chain of enabled flags, the three header actions and the
// builders of its child controls. An editor stores nothing of its own:
// every action is one locked write into the shared control, which the
// layer editors commit and the photo display renders.
//
// A `Model` says what the editor edits inside its shared control (`Root`):
//   using Root      the shared control's type; its `isEnabled` is the
//                   editor's own switch
//   using Value     what the header compares with the default, auditions
//                   and `setValue` carries
//   using Settings  the record whose members are the settings' controls
//   static Value value(const Root&)
//   static void setValue(Root&, const Value&)
//   static const Value& defaultValue()
//   static void reset(Root&)
//   static Shared<Settings> settings(const Shared<Root>&)
// `ToolControlModel<T>` is the model of a look-graph tool, edited as a
// `Control<T>`: its value is the tool record alone, so the tool's switch
// plays no part in "modified" and a `setValue` leaves it as it is, while
// every setting's own switch does count (it is part of the record). An
// editor whose value record carries its switch (the formation editors)
// counts the switch as part of its value.
//
//   struct SharpenEditorFeature {
//     using Editor = ToolEditor<ToolControlModel<Sharpen>>;
//     struct State : Editor::State {
//       SliderControlFeature<Control<Sharpen::Amount>>::State amount;
//       State(Shared<Control<Sharpen>> control, const EnabledContext& context)
//           : Editor::State(std::move(control), context),
//             amount(slider(&Sharpen::amount, keyPath(&Sharpen::Amount::amount), {0, 1})) {}
//     };
//     ...
//   };
#pragma once

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "EditorPanelsFeature/Controls/PickerControlFeature.h"
#include "EditorPanelsFeature/Controls/SliderControlFeature.h"
#include "EditorPanelsFeature/Controls/ToggleControlFeature.h"
#include "EditorPanelsFeature/Editors/EditorHeaderActionCases.h"
#include "EditorPanelsFeature/EnabledContext.h"
#include "EditsModel/Control.h"
#include "FeatureStore/Reducer.h"
#include "SharedState/Shared.h"

namespace pelora {

// A look-graph tool edited as the `Control` of its settings record.
template <class T>
struct ToolControlModel {
  using Root = Control<T>;
  using Value = T;
  using Settings = T;
  static Value value(const Root& root) { return root.value; }
  // The tool's switch stays as it is.
  static void setValue(Root& root, const Value& value) { root.value = value; }
  static const Value& defaultValue() { return T::defaultValue(); }
  // The default record, every setting on, and the tool switched on.
  static void reset(Root& root) { root = Root{T::defaultValue(), true}; }
  static Shared<Settings> settings(const Shared<Root>& control) { return control.field(&Root::value); }
};

template <class Model>
struct ToolEditor {
  using Root = typename Model::Root;
  using Value = typename Model::Value;
  using Settings = typename Model::Settings;

  struct State {
    Shared<Root> control;
    // The incoming chain followed by the editor's own switch.
    EnabledContext context;

    State(Shared<Root> control, const EnabledContext& parent)
        : control(std::move(control)), context(parent.appending(this->control)) {}

    // The whole chain: while an enclosing place is off the editor reads off,
    // whatever its own switch says.
    bool isEnabled() const { return context.isEnabled(); }
    // Writes the editor's own switch only; the chain above is not touched.
    void setEnabled(bool isEnabled) const {
      control.withLock([&](Root& root) { root.isEnabled = isEnabled; });
    }
    // Read afresh from the shared control each time.
    Value value() const {
      return control.read([](const Root& root) { return Model::value(root); });
    }
    static const Value& defaultValue() { return Model::defaultValue(); }
    bool isModified() const { return !(value() == defaultValue()); }

    // The shared control of one setting: a write through it changes that
    // member inside the editor's control.
    template <class V>
    Shared<Control<V>> settingControl(Control<V> Settings::*member) const {
      return Model::settings(control).field(member);
    }
    // A slider over one number of a setting; its context is the editor's
    // followed by the setting's own switch.
    template <class V>
    typename SliderControlFeature<Control<V>>::State slider(Control<V> Settings::*member,
                                                            KeyPath<V, double> keyPath, ClosedRange range,
                                                            bool isDebounced = false) const {
      return {settingControl(member), context, std::move(keyPath), range, isDebounced};
    }
    template <class V>
    typename SliderControlFeature<Control<V>>::State slider(Control<V> Settings::*member,
                                                            KeyPath<V, double> keyPath, ClosedRange range,
                                                            RangeMappedConfiguration mapping,
                                                            bool isDebounced = false) const {
      return {settingControl(member), context, std::move(keyPath), range, std::move(mapping), isDebounced};
    }
    // A slider over a setting with a scale of its own: the setting's stored
    // range and its own two conversions, the number beside the slider
    // showing and taking the value on that scale; never debounced.
    template <RangeMapped V>
    typename SliderControlFeature<Control<V>>::State mappedSlider(Control<V> Settings::*member,
                                                                  KeyPath<V, double> keyPath) const {
      return {settingControl(member), context, std::move(keyPath), true, false};
    }
    template <class V>
    typename ToggleControlFeature<Control<V>>::State toggle(Control<V> Settings::*member,
                                                            KeyPath<V, bool> keyPath) const {
      return {settingControl(member), context, std::move(keyPath)};
    }
    // Over the option list of an Optioned setting.
    template <class V, class O>
    typename PickerControlFeature<Control<V>, O>::State picker(Control<V> Settings::*member,
                                                               KeyPath<V, O> keyPath) const {
      return {settingControl(member), context, std::move(keyPath)};
    }
    template <class V, class O>
    typename PickerControlFeature<Control<V>, O>::State picker(
        Control<V> Settings::*member, KeyPath<V, O> keyPath,
        std::vector<typename PickerControlFeature<Control<V>, O>::Option> options) const {
      Shared<Control<V>> setting = settingControl(member);
      EnabledContext chain = context.appending(setting);
      return {std::move(setting), std::move(chain), std::move(keyPath), std::move(options)};
    }

    PELORA_RECORD(State, control, context)
  };

  using isEnabled = typename EditorHeaderActionCases<Value>::isEnabled;
  using setValue = typename EditorHeaderActionCases<Value>::setValue;
  using resetButtonTapped = typename EditorHeaderActionCases<Value>::resetButtonTapped;

  // The editor's own step for the three header actions of any editor action
  // `A` that holds them; each is one locked write, and none starts an
  // effect. Child actions pass untouched (their features have written).
  template <class A>
  static Effect<A> reduceHeader(State& state, const A& action) {
    if (const auto* enabled = std::get_if<isEnabled>(&action)) {
      state.setEnabled(enabled->value);
    } else if (const auto* set = std::get_if<setValue>(&action)) {
      state.control.withLock([&](Root& root) { Model::setValue(root, set->value); });
    } else if (std::holds_alternative<resetButtonTapped>(action)) {
      // Written even at the defaults: the reset never asks whether it is needed.
      state.control.withLock([](Root& root) { Model::reset(root); });
    }
    return {};
  }
};

// Declares, inside an editor's feature, the action case `name` that carries
// an action of its child feature `Child` (one of its sliders, toggles,
// pickers or groups), coded under the case's own name.
#define PELORA_CONTROL_CASE(name, Child) \
  struct name {                          \
    Child::Action action;                \
    PELORA_CASE(name, #name, action)     \
  };

}  // namespace pelora
