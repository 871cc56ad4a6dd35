// A size in whole pixels, as image metadata and pipelines report it.
#pragma once

#include <cstdint>
#include <string>

#include "Coding/Coding.h"

namespace pelora {

struct PixelSize {
  std::int64_t width = 0;
  std::int64_t height = 0;

  // "6000x4000".
  std::string text() const { return std::to_string(width) + "x" + std::to_string(height); }

  PELORA_RECORD(PixelSize, width, height)
};

}  // namespace pelora
