// Edit settings of the editor panels' tests: a two-number setting (a
// temperature and a tint in one control), a mapped amount and a switch.
#pragma once

#include <cmath>

#include "EditsModel/Control.h"
#include "EditsModel/OneValueSettings.h"
#include "EditsModel/SettingInterfaces.h"

namespace pelora::testing {

struct Balance {
  double temperature = 5000;
  double tint = 0;
  static constexpr ClosedRange range{2000, 12000};
  static const Balance& defaultValue() {
    static const Balance kDefault{};
    return kDefault;
  }
  PELORA_RECORD(Balance, temperature, tint)
};

// A square-root scale: the slider moves the root of the stored amount.
struct RootMapping {
  static double realToView(double real) { return std::sqrt(real); }
  static double viewToReal(double view) { return view * view; }
};
PELORA_MAPPED_AMOUNT_SETTING(Radius, 0.25, 0.0, 1.0, RootMapping);

PELORA_SWITCH_SETTING(Clipping, true);

}  // namespace pelora::testing
