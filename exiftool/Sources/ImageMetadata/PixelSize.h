// A size in whole pixels, as image metadata and pipelines report it. Both
// sides are positive: the failable constructors give nothing rather than an
// empty or negative size, and decoding such a size fails.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Coding/Coding.h"
#include "ImageMetadata/ImageOrientation.h"

namespace pelora {

class PixelSize {
 public:
  // 1×1, the smallest size; records start from it before they decode.
  constexpr PixelSize() = default;
  // Both sides must be positive. A side that is not is a programming error:
  // it is reported and taken as 1.
  PixelSize(std::int64_t width, std::int64_t height);

  // The size shown under `orientation` (sides exchanged for the transposing
  // ones); nothing when a side is zero or negative.
  static std::optional<PixelSize> make(std::int64_t width, std::int64_t height, ImageOrientation orientation);
  // From a size in floats, as decoders report it: each side is truncated
  // toward zero, then as `make`. Nothing for no size, and for a side that is
  // not finite or does not fit 64 bits. Callers without an orientation pass `up`.
  static std::optional<PixelSize> make(std::optional<std::pair<double, double>> size, ImageOrientation orientation);

  constexpr std::int64_t width() const { return width_; }
  constexpr std::int64_t height() const { return height_; }
  // The size as two floats, width first.
  std::pair<double, double> cgSize() const {
    return {static_cast<double>(width_), static_cast<double>(height_)};
  }
  // "6000x4000".
  std::string description() const { return std::to_string(width_) + "x" + std::to_string(height_); }

  friend constexpr bool operator==(const PixelSize&, const PixelSize&) = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(width_);
    hasher.combine(height_);
  }

 private:
  std::int64_t width_ = 1;
  std::int64_t height_ = 1;
};

// JSON: {"width": w, "height": h}, both required; a side that is not positive
// fails as corrupted data.
template <>
struct Codable<PixelSize> {
  static void encode(Encoder& e, const PixelSize& value);
  static PixelSize decode(const Decoder& d);
};

}  // namespace pelora
