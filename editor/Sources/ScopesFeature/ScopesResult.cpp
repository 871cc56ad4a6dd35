/*
 * Compares scope images from cheap to costly: alpha rule, format and size, then the buffer
 * address, then the pixels row by row.
 */
#include "ScopesFeature/ScopesResult.h"

#include <cstring>

namespace pelora {

bool operator==(const ScopeImage& a, const ScopeImage& b) {
  if (a.alphaMode != b.alphaMode || a.bitmap.format() != b.bitmap.format() || a.width() != b.width() ||
      a.height() != b.height()) {
    return false;
  }
  // With format and size already matched, a shared buffer settles it without reading pixels.
  if (a.bitmap.data() == b.bitmap.data()) return true;
  // Rows are compared without their padding, which holds nothing.
  const std::size_t rowLength = static_cast<std::size_t>(a.width()) * bytesPerPixel(a.bitmap.format());
  for (int y = 0; y < a.height(); ++y) {
    if (std::memcmp(a.bitmap.view().row(y), b.bitmap.view().row(y), rowLength) != 0) return false;
  }
  return true;
}

}  // namespace pelora
