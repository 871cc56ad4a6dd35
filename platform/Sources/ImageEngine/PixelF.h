// One pixel of four 32-bit floats: red, green, blue, alpha. The unit of pixel
// read-back and of constant colours.
#pragma once

namespace pelora {

struct PixelF {
  float r = 0;
  float g = 0;
  float b = 0;
  float a = 0;
  bool operator==(const PixelF&) const = default;
};
static_assert(sizeof(PixelF) == 16);

}  // namespace pelora
