// The white balance of a RAW input, stored as a preference rather than as two
// numbers: for temperature and for tint separately, either the camera's
// as-shot value or a custom one. The as-shot values are never stored; they
// come from the image through a provider whenever the balance is resolved, so
// a component left as shot follows the camera of the image it is read for.
//
// Two families share every rule and differ only in units: the kelvin family
// (`KWhiteBalance`: temperature in kelvin 2000…20000, tint -150…150, with
// slider mappings), which the RAW inputs hold, and the relative family
// (`FWhiteBalance`: unitless amounts, temperature -2.5…2.0, tint -2.0…2.0).
// The rules are written once, generic over the family's temperature and tint
// records.
#pragma once

#include <array>
#include <cmath>
#include <concepts>
#include <string_view>
#include <tuple>
#include <utility>
#include <variant>

#include "Coding/Coding.h"
#include "Coding/SharedDefault.h"
#include "EditsModel/Control.h"
#include "EditsModel/SettingInterfaces.h"

// A temperature or tint record: the custom value, its own switch, and the
// range that goes with it (the type's range unless decoded otherwise).
// JSON: {"<value>": number, "isEnabled": Boolean, "range": [lower, upper]}.
#define PELORA_DETAIL_WHITE_BALANCE_COMPONENT(Name, valueName, lower, upper)        \
  static constexpr ::pelora::ClosedRange typeRange{lower, upper};                  \
  double valueName = 0;                                                            \
  bool isEnabled = true;                                                           \
  ::pelora::ClosedRange range = typeRange;                                         \
  static constexpr auto valueMember() { return &Name::valueName; }                 \
  bool operator==(const Name&) const = default;                      \
  template <class Self = Name>                                                     \
  static constexpr auto codingFields() {                                           \
    return std::make_tuple(::pelora::field(#valueName, &Self::valueName),          \
                           ::pelora::field("isEnabled", &Self::isEnabled),         \
                           ::pelora::field("range", &Self::range));                \
  }

namespace pelora {

struct KTemperature {
  PELORA_DETAIL_WHITE_BALANCE_COMPONENT(KTemperature, kelvin, 2000.0, 20000.0)
  // 2000 K → -1, 5000 K → 0, 20000 K → 1.
  static double realToView(double k) { return 1.5 * (k - 5000) / (k + 2500); }
  static double viewToReal(double v) { return 7500 * v / (1.5 - v) + 5000; }
};

struct KTint {
  PELORA_DETAIL_WHITE_BALANCE_COMPONENT(KTint, kelvin, -150.0, 150.0)
  // -150 → -1, 0 → 0, 150 → 1.
  static double realToView(double t) {
    double x = t / 150;
    return 2.8284271247461903 * x / std::sqrt(5 * x * x + 3);
  }
  static double viewToReal(double v) { return 259.8076211353316 * v / std::sqrt(8 - 5 * v * v); }
};

struct FTemperature {
  PELORA_DETAIL_WHITE_BALANCE_COMPONENT(FTemperature, amount, -2.5, 2.0)
};

struct FTint {
  PELORA_DETAIL_WHITE_BALANCE_COMPONENT(FTint, amount, -2.0, 2.0)
};

template <class T>
double componentValue(const T& component) {
  return component.*(T::valueMember());
}

// The resolved temperature and tint, handed to editors and renderers.
template <class Temperature, class Tint>
struct TemperatureAndTint {
  Temperature temperature;
  Tint tint;
  bool operator==(const TemperatureAndTint&) const = default;
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(temperature);
    hasher.combine(tint);
  }
};

// The four cases of a preference; each writes its payloads under "_0" and "_1".
template <class Temperature, class Tint>
struct WhiteBalanceCases {
  // Both components as shot; only their switches are kept.
  struct AsShot {
    bool temperatureEnabled = true;
    bool tintEnabled = true;
    static constexpr std::string_view caseName = "asShot";
    static constexpr auto codingFields() {
      return std::make_tuple(field("_0", &AsShot::temperatureEnabled), field("_1", &AsShot::tintEnabled));
    }
    bool operator==(const AsShot&) const = default;
  };
  struct Custom {
    Temperature temperature;
    Tint tint;
    static constexpr std::string_view caseName = "custom";
    static constexpr auto codingFields() {
      return std::make_tuple(field("_0", &Custom::temperature), field("_1", &Custom::tint));
    }
    bool operator==(const Custom&) const = default;
  };
  // A custom temperature, the tint as shot.
  struct CustomTemperature {
    Temperature temperature;
    bool tintEnabled = true;
    static constexpr std::string_view caseName = "temperature";
    static constexpr auto codingFields() {
      return std::make_tuple(field("_0", &CustomTemperature::temperature), field("_1", &CustomTemperature::tintEnabled));
    }
    bool operator==(const CustomTemperature&) const = default;
  };
  // The temperature as shot, a custom tint.
  struct CustomTint {
    bool temperatureEnabled = true;
    Tint tint;
    static constexpr std::string_view caseName = "tint";
    static constexpr auto codingFields() {
      return std::make_tuple(field("_0", &CustomTint::temperatureEnabled), field("_1", &CustomTint::tint));
    }
    bool operator==(const CustomTint&) const = default;
  };
};

// As shot or custom, per component. JSON: an object with exactly one of the
// keys "asShot", "custom", "temperature", "tint". Hashing feeds the case
// index (in that order), then the payloads.
template <class Temperature, class Tint>
struct WhiteBalancePreference {
  using Cases = WhiteBalanceCases<Temperature, Tint>;
  using AsShot = typename Cases::AsShot;
  using Custom = typename Cases::Custom;
  using CustomTemperature = typename Cases::CustomTemperature;
  using CustomTint = typename Cases::CustomTint;
  enum class Case { asShot, custom, temperature, tint };
  static constexpr std::array<Case, 4> allCases{Case::asShot, Case::custom, Case::temperature, Case::tint};

  std::variant<AsShot, Custom, CustomTemperature, CustomTint> value;

  static WhiteBalancePreference asShot(bool temperatureEnabled, bool tintEnabled) {
    return {AsShot{temperatureEnabled, tintEnabled}};
  }
  static WhiteBalancePreference custom(Temperature temperature, Tint tint) { return {Custom{temperature, tint}}; }
  static WhiteBalancePreference temperature(Temperature temperature, bool tintEnabled) {
    return {CustomTemperature{temperature, tintEnabled}};
  }
  static WhiteBalancePreference tint(bool temperatureEnabled, Tint tint) { return {CustomTint{temperatureEnabled, tint}}; }

  Case currentCase() const { return static_cast<Case>(value.index()); }
  // The payload when the preference is of case C, otherwise null.
  template <class C>
  const C* extract() const {
    return std::get_if<C>(&value);
  }

  PELORA_SINGLE_VALUE(WhiteBalancePreference, value)
  PELORA_SHARED_DEFAULT(WhiteBalancePreference, asShot(true, true))
};

// The white balance as a whole: the preference and its switch.
// JSON: {"preference": …, "isEnabled": Boolean}, both required.
template <class Temperature, class Tint>
struct WhiteBalanceSetting {
  using Preference = WhiteBalancePreference<Temperature, Tint>;
  using Pair = TemperatureAndTint<Temperature, Tint>;

  Preference preference = Preference::asShot(true, true);
  bool isEnabled = true;

  PELORA_RECORD(WhiteBalanceSetting, preference, isEnabled)
  PELORA_SHARED_DEFAULT(WhiteBalanceSetting, WhiteBalanceSetting{})

  // The temperature and tint this balance gives for an image whose as-shot
  // values the provider knows, with the as-shot pair as default. Custom
  // components carry the types' ranges, not the ranges they stored.
  template <class Provider>
    requires std::same_as<typename Provider::WhiteBalanceFamily, WhiteBalanceSetting>
  ControlWithDefault<Pair> resolvedTemperatureAndTint(const Provider& provider) const {
    const double shotTemperature = provider.defaultTemperature;
    const double shotTint = provider.defaultTint;
    double temperatureValue = shotTemperature;
    double tintValue = shotTint;
    bool temperatureEnabled = true;
    bool tintEnabled = true;
    std::visit(
        [&](const auto& c) {
          using C = std::decay_t<decltype(c)>;
          if constexpr (std::is_same_v<C, typename Preference::AsShot>) {
            temperatureEnabled = c.temperatureEnabled;
            tintEnabled = c.tintEnabled;
          } else if constexpr (std::is_same_v<C, typename Preference::Custom>) {
            temperatureValue = componentValue(c.temperature);
            temperatureEnabled = c.temperature.isEnabled;
            tintValue = componentValue(c.tint);
            tintEnabled = c.tint.isEnabled;
          } else if constexpr (std::is_same_v<C, typename Preference::CustomTemperature>) {
            temperatureValue = componentValue(c.temperature);
            temperatureEnabled = c.temperature.isEnabled;
            tintEnabled = c.tintEnabled;
          } else {
            temperatureEnabled = c.temperatureEnabled;
            tintValue = componentValue(c.tint);
            tintEnabled = c.tint.isEnabled;
          }
        },
        preference.value);
    return {Pair{Temperature{temperatureValue, temperatureEnabled}, Tint{tintValue, tintEnabled}},
            Pair{Temperature{shotTemperature, true}, Tint{shotTint, true}}, isEnabled};
  }

  // Stores a resolved pair back: a component equal to the as-shot value
  // (exactly) is stored as shot with its switch, any other one whole. The
  // written default and switch are not used; `isEnabled` stays.
  template <class Provider>
    requires std::same_as<typename Provider::WhiteBalanceFamily, WhiteBalanceSetting>
  void setResolvedTemperatureAndTint(const Provider& provider, const ControlWithDefault<Pair>& resolved) {
    const Temperature& t = resolved.value.temperature;
    const Tint& u = resolved.value.tint;
    const bool temperatureAsShot = componentValue(t) == provider.defaultTemperature;
    const bool tintAsShot = componentValue(u) == provider.defaultTint;
    if (temperatureAsShot && tintAsShot)
      preference = Preference::asShot(t.isEnabled, u.isEnabled);
    else if (temperatureAsShot)
      preference = Preference::tint(t.isEnabled, u);
    else if (tintAsShot)
      preference = Preference::temperature(t, u.isEnabled);
    else
      preference = Preference::custom(t, u);
  }

  // Reads the resolution, lets `change` edit it, and writes it back.
  template <class Provider, class Change>
    requires std::same_as<typename Provider::WhiteBalanceFamily, WhiteBalanceSetting>
  void modifyResolvedTemperatureAndTint(const Provider& provider, Change&& change) {
    ControlWithDefault<Pair> resolved = resolvedTemperatureAndTint(provider);
    std::forward<Change>(change)(resolved);
    setResolvedTemperatureAndTint(provider, resolved);
  }
};

using KTemperatureAndTint = TemperatureAndTint<KTemperature, KTint>;
using KWhiteBalancePreference = WhiteBalancePreference<KTemperature, KTint>;
using KWhiteBalance = WhiteBalanceSetting<KTemperature, KTint>;

using FTemperatureAndTint = TemperatureAndTint<FTemperature, FTint>;
using FWhiteBalancePreference = WhiteBalancePreference<FTemperature, FTint>;
using FWhiteBalance = WhiteBalanceSetting<FTemperature, FTint>;

// A provider of an image's as-shot temperature and tint in the family's
// units. A provider opts into its family by naming it:
//   using WhiteBalanceFamily = KWhiteBalance;
template <class P>
concept KWhiteBalanceDefaultValues = std::same_as<typename P::WhiteBalanceFamily, KWhiteBalance> && requires(const P& p) {
  { p.defaultTemperature } -> std::convertible_to<double>;
  { p.defaultTint } -> std::convertible_to<double>;
};
template <class P>
concept FWhiteBalanceDefaultValues = std::same_as<typename P::WhiteBalanceFamily, FWhiteBalance> && requires(const P& p) {
  { p.defaultTemperature } -> std::convertible_to<double>;
  { p.defaultTint } -> std::convertible_to<double>;
};

// As-shot values known directly, for either family.
template <class Family>
struct AsShotWhiteBalance {
  using WhiteBalanceFamily = Family;
  double defaultTemperature = 0;
  double defaultTint = 0;
  bool operator==(const AsShotWhiteBalance&) const = default;
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(defaultTemperature);
    hasher.combine(defaultTint);
  }
};

}  // namespace pelora
