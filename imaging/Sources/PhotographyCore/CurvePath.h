// The polyline that the curve views draw (gamma curves, sigmoids): starting at
// the bottom-left corner (0, H), then one point per step t = 0, W/n, 2W/n,
// ..., W at (t, H − H·f(t / W)), in view coordinates (y downwards). A canvas
// of zero width, or fewer than one step, draws nothing.
#pragma once

#include <array>
#include <cmath>
#include <vector>

namespace pelora {

template <class F>
std::vector<std::array<double, 2>> curvePath(double width, double height, int points, F f) {
  std::vector<std::array<double, 2>> path;
  if (!(width > 0) || points < 1) return path;
  path.push_back({0, height});
  for (int i = 0; i <= points; ++i) {
    const double t = static_cast<double>(i) * width / points;
    path.push_back({t, height - height * f(t / width)});
  }
  return path;
}

}  // namespace pelora
