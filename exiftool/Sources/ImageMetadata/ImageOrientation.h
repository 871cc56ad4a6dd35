// The orientation in which a photo's stored pixels are to be shown, as the
// EXIF/TIFF Orientation tag numbers it (1 `up` to 8 `left`).
#pragma once

#include <cstdint>
#include <optional>

#include "Coding/Coding.h"

namespace pelora {

enum class ImageOrientation { up, upMirrored, down, downMirrored, leftMirrored, right, rightMirrored, left };
PELORA_ENUM_TEXTS(ImageOrientation, {up, "up"}, {upMirrored, "upMirrored"}, {down, "down"},
                  {downMirrored, "downMirrored"}, {leftMirrored, "leftMirrored"}, {right, "right"},
                  {rightMirrored, "rightMirrored"}, {left, "left"})

// The orientation of an EXIF code 1...8; nothing for no code or any other number.
constexpr std::optional<ImageOrientation> imageOrientation(std::optional<std::int64_t> exifOrientation) {
  if (!exifOrientation || *exifOrientation < 1 || *exifOrientation > 8) return std::nullopt;
  return static_cast<ImageOrientation>(*exifOrientation - 1);
}

// The EXIF code 1...8.
constexpr std::int64_t exifOrientation(ImageOrientation orientation) {
  return static_cast<std::int64_t>(orientation) + 1;
}

// The four orientations (EXIF 5 to 8) under which the shown width is the
// stored height.
constexpr bool isTransposing(ImageOrientation orientation) { return exifOrientation(orientation) >= 5; }

}  // namespace pelora
