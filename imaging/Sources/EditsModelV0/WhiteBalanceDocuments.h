// The version-0 white balances of the RAW inputs, in two families of one
// shape: the relative `FWhiteBalance` (temperature and tint as amounts; the
// LibRaw input's) and the kelvin `KWhiteBalance` (both under `kelvin`; the
// system RAW decoder's). Each is {"preference", "branch"}; the preference
// says, for the temperature side ("_0") and the tint side ("_1") apart,
// whether that side keeps the value the photo was shot with or has one of
// its own. A side with a value holds its leaf record; a side left as shot
// holds only a bare Boolean, its enabled flag, where the record would stand.
//
//   {"asShot": {"_0": true, "_1": false}}
//   {"temperature": {"_0": {"kelvin": 5500, "branch": true}, "_1": true}}
#pragma once

#include <string_view>
#include <tuple>
#include <variant>

#include "EditsModelV0/DocumentShapes.h"

namespace pelora::v0 {

struct FTemperature : AmountRecord<FTemperature> {};
struct FTint : AmountRecord<FTint> {};
struct KTemperature : KelvinRecord<KTemperature> {};
struct KTint : KelvinRecord<KTint> {};

// The four cases of a preference over a family's temperature and tint
// records, in case order (the hash's case index).
template <class TemperatureRecord, class TintRecord>
struct WhiteBalancePreferenceCases {
  // Both sides as shot.
  struct AsShot {
    bool temperatureBranch = true;
    bool tintBranch = true;
    static constexpr std::string_view caseName = "asShot";
    static constexpr auto codingFields() {
      return std::make_tuple(field("_0", &AsShot::temperatureBranch), field("_1", &AsShot::tintBranch));
    }
    bool operator==(const AsShot&) const = default;
  };
  // Both sides custom.
  struct Custom {
    TemperatureRecord temperature;
    TintRecord tint;
    static constexpr std::string_view caseName = "custom";
    static constexpr auto codingFields() {
      return std::make_tuple(field("_0", &Custom::temperature), field("_1", &Custom::tint));
    }
    bool operator==(const Custom&) const = default;
  };
  // A custom temperature, the tint as shot.
  struct Temperature {
    TemperatureRecord temperature;
    bool tintBranch = true;
    static constexpr std::string_view caseName = "temperature";
    static constexpr auto codingFields() {
      return std::make_tuple(field("_0", &Temperature::temperature), field("_1", &Temperature::tintBranch));
    }
    bool operator==(const Temperature&) const = default;
  };
  // The temperature as shot, a custom tint.
  struct Tint {
    bool temperatureBranch = true;
    TintRecord tint;
    static constexpr std::string_view caseName = "tint";
    static constexpr auto codingFields() {
      return std::make_tuple(field("_0", &Tint::temperatureBranch), field("_1", &Tint::tint));
    }
    bool operator==(const Tint&) const = default;
  };

  using Preference = std::variant<AsShot, Custom, Temperature, Tint>;
};

using FWhiteBalanceCases = WhiteBalancePreferenceCases<FTemperature, FTint>;
using KWhiteBalanceCases = WhiteBalancePreferenceCases<KTemperature, KTint>;
using FWhiteBalancePreference = FWhiteBalanceCases::Preference;
using KWhiteBalancePreference = KWhiteBalanceCases::Preference;

// {"preference", "branch"}; the white balance's own flag stands beside the
// two inside its preference, each independent of the others.
template <class Preference>
struct WhiteBalanceDocument {
  Preference preference;
  bool branch = true;

  // Both sides as shot and enabled, the white balance enabled. Nothing
  // reads it; it is the form earlier releases started from.
  static const WhiteBalanceDocument& defaultValue() {
    static const WhiteBalanceDocument value{};
    return value;
  }
  PELORA_RECORD(WhiteBalanceDocument, preference, branch)
};

using FWhiteBalance = WhiteBalanceDocument<FWhiteBalancePreference>;
using KWhiteBalance = WhiteBalanceDocument<KWhiteBalancePreference>;

// A relative temperature and tint side by side; compared and hashed, never
// coded.
struct FTemperatureAndTint {
  FTemperature temperature;
  FTint tint;

  bool operator==(const FTemperatureAndTint&) const = default;
  template <class H>
  void hashInto(H& hasher) const {
    hasher.combine(temperature);
    hasher.combine(tint);
  }
};

}  // namespace pelora::v0
