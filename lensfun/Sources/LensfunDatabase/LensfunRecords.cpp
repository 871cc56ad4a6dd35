/*
 * Converts a loaded lens record into the form handed to clients, regrouping its flat calibration
 * list into one set per crop factor.
 */
#include "LensfunDatabase/LensfunRecords.h"

#include <algorithm>

namespace pelora {

Lens::Lens(const LensfunLensInfo& info)
    : maker(info.maker),
      model(info.model),
      mounts(info.mounts),
      centerX(info.centerX),
      centerY(info.centerY),
      aspectRatio(info.aspectRatio),
      cropFactor(info.cropFactor) {
  for (const auto& calibration : info.calibrations) {
    // Float equality groups: 0 and −0 fall together.
    auto set = std::find_if(calibrationSets.begin(), calibrationSets.end(),
                            [&](const LensfunCalibrationSet& s) { return s.cropFactor == calibration.cropFactor; });
    if (set == calibrationSets.end()) {
      calibrationSets.push_back({calibration.cropFactor, {}});
      // push_back may reallocate and invalidate `set`, so it is taken again.
      set = calibrationSets.end() - 1;
    }
    set->calibrations.push_back(calibration);
  }
  // Sets stand in order of first appearance until here: 1.6, 1.0, 1.6 gave 1.6 (two entries), 1.0.
  std::stable_sort(calibrationSets.begin(), calibrationSets.end(),
                   [](const LensfunCalibrationSet& a, const LensfunCalibrationSet& b) { return a.cropFactor < b.cropFactor; });
}

}  // namespace pelora
