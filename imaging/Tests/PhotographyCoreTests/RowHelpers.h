// Runs a row kernel over a few interleaved test pixels.
#pragma once

#include <vector>

#include "PhotographyCore/PixelF.h"

namespace pelora::testing {

template <class F>
void onRow(PixelF* pixels, std::size_t count, F kernel) {
  std::vector<float> planes(count * 4);
  ColourRow row{planes.data(), planes.data() + count, planes.data() + 2 * count, planes.data() + 3 * count, count};
  for (std::size_t i = 0; i < count; ++i) row.set(i, pixels[i]);
  kernel(row);
  for (std::size_t i = 0; i < count; ++i) pixels[i] = row.pixel(i);
}

}  // namespace pelora::testing
