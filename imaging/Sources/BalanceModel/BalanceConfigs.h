// The step sizes of the seven balance adjustments: one configuration per
// adjustment (per context kind for temperature and tint), each with factors
// for a small and a large step, and the identifiers of an adjustment, a step
// direction and a step size class. The application reads the configuration
// from `balance.json` in its application-support folder, or uses the built-in
// defaults when there is no such file.
#pragma once

#include <initializer_list>
#include <string_view>

#include "BalanceModel/BalanceContext.h"
#include "Coding/Coding.h"
#include "Coding/EmptyCaseEnumCoding.h"
#include "EditsModel/CodedOnce.h"
#include "Coding/SharedDefault.h"
#include "SharedState/Shared.h"
#include "URL/URL.h"

namespace pelora {

// Names one balance adjustment. JSON: its name; any other text does not decode.
enum class BalanceID { contrast, exposure, highlights, saturation, shadows, temperature, tint };
PELORA_ENUM_TEXTS(BalanceID, {contrast, "contrast"}, {exposure, "exposure"}, {highlights, "highlights"},
                  {saturation, "saturation"}, {shadows, "shadows"}, {temperature, "temperature"}, {tint, "tint"})

// JSON: {"up": {}} or {"down": {}}.
enum class BalanceDirection { up, down };
PELORA_ENUM_TEXTS(BalanceDirection, {up, "up"}, {down, "down"})

// JSON: {"normal": {}}, {"large": {}} or {"small": {}}.
enum class BalanceModifier { normal, large, small };
PELORA_ENUM_TEXTS(BalanceModifier, {normal, "normal"}, {large, "large"}, {small, "small"})

// A keyboard modifier key held with a step key.
enum class ModifierKey { shift, option, command, control, function, capsLock };

// `large` for Shift alone, `small` for Option alone, `normal` for any other
// set (none, both, or any other key among them). `keys` is any range of
// ModifierKey (a set, a list).
template <class Keys>
BalanceModifier balanceModifier(const Keys& keys) {
  bool shift = false, option = false, other = false;
  for (ModifierKey key : keys) {
    shift |= key == ModifierKey::shift;
    option |= key == ModifierKey::option;
    other |= key != ModifierKey::shift && key != ModifierKey::option;
  }
  if (other || shift == option) return BalanceModifier::normal;
  return shift ? BalanceModifier::large : BalanceModifier::small;
}
inline BalanceModifier balanceModifier(std::initializer_list<ModifierKey> keys) {
  return balanceModifier<std::initializer_list<ModifierKey>>(keys);
}

// JSON of BalanceDirection and BalanceModifier: an object with exactly one
// case name holding an object (EmptyCaseEnumCoding).
template <>
struct Codable<BalanceDirection> : EmptyCaseEnumCoding<BalanceDirection> {};
template <>
struct Codable<BalanceModifier> : EmptyCaseEnumCoding<BalanceModifier> {};

// One step size with its small and large factors.
struct BalanceConfig {
  double step = 0;
  double smallModifier = 0;
  double largeModifier = 0;

  // 1 for normal, `largeModifier` for large, `smallModifier` for small.
  double modifierFactor(BalanceModifier modifier) const;

  PELORA_RECORD(BalanceConfig, step, smallModifier, largeModifier)
};

struct BalanceTemperatureConfigs {
  BalanceConfig ciRAW;
  BalanceConfig libRAW;
  BalanceConfig display;
  // The configuration of the context's kind; its values play no part.
  const BalanceConfig& config(const BalanceContext& context) const;
  PELORA_RECORD(BalanceTemperatureConfigs, ciRAW, libRAW, display)
};

struct BalanceTintConfigs {
  BalanceConfig ciRAW;
  BalanceConfig libRAW;
  BalanceConfig display;
  const BalanceConfig& config(const BalanceContext& context) const;
  PELORA_RECORD(BalanceTintConfigs, ciRAW, libRAW, display)
};

// The whole content of `balance.json`; every key is required.
struct BalanceConfigs {
  BalanceConfig contrast;
  BalanceConfig exposure;
  BalanceConfig highlights;
  BalanceConfig saturation;
  BalanceConfig shadows;
  BalanceTemperatureConfigs temperature;
  BalanceTintConfigs tint;

  // The configuration of one adjustment in a context.
  const BalanceConfig& config(BalanceID id, const BalanceContext& context) const;

  // The built-in configuration.
  static const BalanceConfigs& defaultValue();

  PELORA_RECORD(BalanceConfigs, contrast, exposure, highlights, saturation, shadows, temperature, tint)
};

PELORA_CODED_ONCE(BalanceConfigs)

// The configuration file in an application-support folder.
URL balanceConfigsFileURL(const URL& applicationSupportDirectory);

// The application's configuration, a file-backed shared value: `balance.json`
// in the application-support folder (the `applicationDirectories` dependency),
// read by its first holder and then shared by every holder in the same
// reference cache. A missing file, or one that does not decode as a whole,
// leaves the built-in defaults in force; both are logged. The program only
// reads the value, so the file is never written.
SharedReader<BalanceConfigs> balanceConfigs();

}  // namespace pelora
