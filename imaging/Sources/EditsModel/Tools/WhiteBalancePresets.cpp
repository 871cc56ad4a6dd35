/*
 * Keeps the white balance presets in one table that is built once and shared by every caller. The
 * named accessors hold no values of their own; they return references into that table by fixed
 * position.
 */
#include "EditsModel/Tools/WhiteBalancePresets.h"

namespace pelora {

const std::vector<WhiteBalancePreset>& WhiteBalancePreset::allCases() {
  // Initialised on the first call and never changed, so references into it stay valid until
  // program exit.
  static const std::vector<WhiteBalancePreset> presets{
      {ID::asShot, "As Shot", std::nullopt, std::nullopt}, {ID::daylight, "Daylight", 5500.0, 10.0},
      {ID::cloudy, "Cloudy", 6500.0, 10.0},                {ID::shade, "Shade", 7500.0, 10.0},
      {ID::tungsten, "Tungsten", 2856.0, 0.0},             {ID::fluorescent, "Fluorescent", 3800.0, 21.0},
      {ID::flash, "Flash", 5500.0, 0.0},
  };
  return presets;
}

// The index must match the row order above: tungsten() reads row 4, so a row inserted before it
// would make it return another preset.
const WhiteBalancePreset& WhiteBalancePreset::asShot() { return allCases()[0]; }
const WhiteBalancePreset& WhiteBalancePreset::daylight() { return allCases()[1]; }
const WhiteBalancePreset& WhiteBalancePreset::cloudy() { return allCases()[2]; }
const WhiteBalancePreset& WhiteBalancePreset::shade() { return allCases()[3]; }
const WhiteBalancePreset& WhiteBalancePreset::tungsten() { return allCases()[4]; }
const WhiteBalancePreset& WhiteBalancePreset::fluorescent() { return allCases()[5]; }
const WhiteBalancePreset& WhiteBalancePreset::flash() { return allCases()[6]; }

}  // namespace pelora
