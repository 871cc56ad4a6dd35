// One-value setting types, each declared in one line by its shape. Every
// setting is a type of its own (so each carries its own default and range),
// a plain value compared and hashed by its field, with a type-level default
// built once. The default is also the field's initial value, so `Name{}`
// equals `Name::defaultValue()`.
//
//   PELORA_AMOUNT_SETTING(Name, default, lower, upper)        {"amount": number}, Ranged
//   PELORA_MAPPED_AMOUNT_SETTING(Name, default, lower, upper, Mapping)
//                                                             {"amount": number}, RangeMapped
//   PELORA_SWITCH_SETTING(Name, default)                      {"isOn": Boolean}
//   PELORA_CHOICE_SETTING(Name, OptionEnum, defaultCase)      {"selection": text}, Optioned
//
// A Mapping is a type with `static double realToView(double)` and
// `static double viewToReal(double)`. Nothing clamps: a value outside the
// range is stored, compared and coded unchanged; the range is what editors
// offer.
#pragma once

#include <span>

#include "Coding/Coding.h"
#include "EditsModel/SettingInterfaces.h"

#define PELORA_DETAIL_SETTING_DEFAULT(Name)      \
  static const Name& defaultValue() {            \
    static constexpr Name kDefault{};            \
    return kDefault;                             \
  }

#define PELORA_AMOUNT_SETTING(Name, defaultAmount_, lower, upper)       \
  struct Name {                                                         \
    static constexpr double defaultAmount = defaultAmount_;             \
    static constexpr ::pelora::ClosedRange range{lower, upper};         \
    double amount = defaultAmount;                                      \
    PELORA_RECORD(Name, amount)                                         \
    PELORA_DETAIL_SETTING_DEFAULT(Name)                                 \
  }

#define PELORA_MAPPED_AMOUNT_SETTING(Name, defaultAmount_, lower, upper, Mapping)  \
  struct Name {                                                                    \
    static constexpr double defaultAmount = defaultAmount_;                        \
    static constexpr ::pelora::ClosedRange range{lower, upper};                    \
    double amount = defaultAmount;                                                 \
    static double realToView(double real) { return Mapping::realToView(real); }    \
    static double viewToReal(double view) { return Mapping::viewToReal(view); }    \
    PELORA_RECORD(Name, amount)                                                    \
    PELORA_DETAIL_SETTING_DEFAULT(Name)                                            \
  }

#define PELORA_SWITCH_SETTING(Name, defaultIsOn_)             \
  struct Name {                                               \
    static constexpr bool defaultIsOn = defaultIsOn_;         \
    bool isOn = defaultIsOn;                                  \
    PELORA_RECORD(Name, isOn)                                 \
    PELORA_DETAIL_SETTING_DEFAULT(Name)                       \
  }

#define PELORA_CHOICE_SETTING(Name, OptionEnum, defaultCase)                                        \
  struct Name {                                                                                     \
    using Option = OptionEnum;                                                                      \
    static constexpr Option defaultSelection = Option::defaultCase;                                 \
    Option selection = defaultSelection;                                                            \
    static std::span<const Option> options() { return ::pelora::kEnumCases<Option>; }               \
    PELORA_RECORD(Name, selection)                                                                  \
    PELORA_DETAIL_SETTING_DEFAULT(Name)                                                             \
  }
