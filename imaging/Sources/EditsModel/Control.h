// A setting value with its switch. Every setting stored in an edit document
// sits in a `Control`, so switching it off keeps the value for when it is
// switched on again. `ControlWithDefault` carries its own default instead of
// the value type's; editors build it in memory where they supply the default
// themselves, and it is never stored.
#pragma once

#include <utility>

#include "Coding/Coding.h"
#include "EditsModel/SettingInterfaces.h"

namespace pelora {

// JSON form: {"value": …, "isEnabled": …}, both keys required. Equality and
// hashing take the value, then the switch. Member access through the control
// is plain member access on `value` (`control.value.amount = 0.5`), which
// leaves the switch alone.
template <class V>
struct Control {
  using Value = V;
  static constexpr auto controlledValueMember() { return &Control::value; }

  V value{};
  bool isEnabled = true;

  // The value type's default, enabled.
  static const Control& defaultValue()
    requires Defaultable<V>
  {
    static const Control kDefault{V::defaultValue(), true};
    return kDefault;
  }

  const V& controlDefault() const
    requires Defaultable<V>
  {
    return V::defaultValue();
  }
  // The switch plays no part: a control switched off holding its default is
  // not modified.
  bool isModified() const
    requires Defaultable<V>
  {
    return !(value == V::defaultValue());
  }
  void reset()
    requires Defaultable<V>
  {
    value = V::defaultValue();
    isEnabled = true;
  }

  PELORA_RECORD(Control, value, isEnabled)
};

template <class V>
struct ControlWithDefault {
  using Value = V;
  static constexpr auto controlledValueMember() { return &ControlWithDefault::value; }

  V value{};
  V defaultValue{};
  bool isEnabled = true;

  const V& controlDefault() const { return defaultValue; }
  bool isModified() const { return !(value == defaultValue); }
  void reset() {
    value = defaultValue;
    isEnabled = true;
  }

  bool operator==(const ControlWithDefault&) const = default;

  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(value);
    hasher.combine(defaultValue);
    hasher.combine(isEnabled);
  }
};

}  // namespace pelora
