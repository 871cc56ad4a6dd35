/*
 * Turns a size constraint into one scale factor and applies it to plain sizes and to images, and
 * writes constraints as text and hashes. `scaleFactor` is the shared base: the size calculation
 * and both image scalers multiply by its result and round down, so they agree on width and height.
 * The text side rests on `doubleDescription`, which rebuilds decimal notation from scientific
 * digits.
 */
#include "ImageSizing/ImageSize.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "Coding/Hashing.h"

namespace pelora {

namespace {
// A side of 4000 with a limit of 1000 gives 0.25, a side of 500 gives 1. A side of 0 ends in 0 /
// 0, which is caught as NaN.
double ratio(double side, double limit) {
  const double r = std::min(side, limit) / side;
  return std::isnan(r) ? 1 : r;
}
double capped(double r) { return r < 1 ? r : 1; }  // NaN gives 1
}  // namespace

double ImageSize::scaleFactor(Size imageSize) const {
  const double w = imageSize.width, h = imageSize.height;
  switch (kind_) {
    case Kind::fit: {
      const double rx = ratio(w, size_.width), ry = ratio(h, size_.height);
      return ry >= rx ? rx : ry;
    }
    case Kind::fill: {
      const double rx = ratio(w, size_.width), ry = ratio(h, size_.height);
      return rx <= ry ? ry : rx;
    }
    case Kind::longEdge: {
      // An image of 0 x 0 divides by zero here; the infinite result fails the finite test and
      // leaves the size alone.
      const double r = length_ / std::max(w, h);
      return std::isfinite(r) ? capped(r) : 1;
    }
    case Kind::shortEdge: {
      const double r = length_ / std::min(w, h);
      return std::isfinite(r) ? capped(r) : 1;
    }
    case Kind::native: return 1;
  }
  return 1;
}

Size ImageSize::calculateSize(Size imageSize) const {
  const double s = scaleFactor(imageSize);
  return {std::floor(imageSize.width * s), std::floor(imageSize.height * s)};
}

std::string doubleDescription(double value) {
  // NaN and infinity have no exponent to parse, so they must leave before the code below.
  if (std::isnan(value)) return "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The shortest round-trip digits, read from scientific notation.
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string text(buffer, result.ptr);
  const std::size_t e = text.find('e');
  std::string mantissa = text.substr(0, e);
  // `atoi` needs a terminated string, which `to_chars` does not write; `text` supplies it. It
  // accepts the sign and leading zero, so "e-05" gives -5.
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string sign;
  if (!mantissa.empty() && mantissa[0] == '-') {
    sign = "-";
    mantissa.erase(0, 1);
  }
  std::string digits;
  // Without the point, 1280 ("1.28e+03") leaves the digits "128" and the exponent 3, from which
  // the point is placed anew.
  for (char c : mantissa)
    if (c != '.') digits += c;
  // An exponent below 1e-4 and above 2^53, where not every whole number is a
  // double any more; every value in between is written out.
  if (exponent < -4 || std::fabs(value) > 0x1p53) {
    std::string out = sign + digits.substr(0, 1);
    if (digits.size() > 1) out += "." + digits.substr(1);
    const int magnitude = std::abs(exponent);
    out += exponent < 0 ? "e-" : "e+";
    if (magnitude < 10) out += "0";
    return out + std::to_string(magnitude);
  }
  // 0.05 has the digit "5" and exponent -2, so one zero goes between the point and the digit.
  if (exponent < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  const auto integerDigits = static_cast<std::size_t>(exponent + 1);
  // For 1280 there are three digits for four integer places, so one zero is appended before ".0";
  // 12.5 has more digits than places and is split by the last line.
  if (digits.size() <= integerDigits) return sign + digits + std::string(integerDigits - digits.size(), '0') + ".0";
  return sign + digits.substr(0, integerDigits) + "." + digits.substr(integerDigits);
}

std::string ImageSize::description() const {
  auto pair = [](Size s) { return "(" + doubleDescription(s.width) + ", " + doubleDescription(s.height) + ")"; };
  switch (kind_) {
    case Kind::fit: return "fit(" + pair(size_) + ")";
    case Kind::fill: return "fill(" + pair(size_) + ")";
    case Kind::longEdge: return "longEdge(" + doubleDescription(length_) + ")";
    case Kind::shortEdge: return "shortEdge(" + doubleDescription(length_) + ")";
    case Kind::native: return "native";
  }
  return "native";
}

// The kind goes in first so that fit and fill of the same size feed different data. Only the
// payload the kind uses follows; the factories set the other one to a fixed value, so equal
// constraints feed equal data.
std::size_t ImageSize::hashValue() const {
  Hasher hasher;
  hasher.combineBits(static_cast<std::uint64_t>(kind_));
  switch (kind_) {
    case Kind::fit:
    case Kind::fill:
      hasher.combine(size_.width);
      hasher.combine(size_.height);
      break;
    case Kind::longEdge:
    case Kind::shortEdge: hasher.combine(length_); break;
    case Kind::native: break;
  }
  return hasher.finalize();
}

Size withImageSize(Size size, const ImageSize& imageSize) { return imageSize.calculateSize(size); }

namespace {
// Origin and size are floored separately: x 3 and width 5 at 0.5 give x 1 and width 2.
Rect scaledTarget(const Rect& extent, double s) {
  return {std::floor(s * extent.x), std::floor(s * extent.y), std::floor(s * extent.width),
          std::floor(s * extent.height)};
}
}  // namespace

ImagePtr withImageSize(const ImagePtr& image, const ImageSize& imageSize, bool highQualityDownsample) {
  if (!image || imageSize.kind() == ImageSize::Kind::native) return image;
  // Read before the clamp, because both the factor and the crop are measured on the unclamped
  // image.
  const Rect extent = image->extent();
  const double s = imageSize.scaleFactor(extent.size());
  return image->clampedToExtent()
      ->transformed(AffineTransform::scale(s, s), highQualityDownsample)
      ->croppedTo(scaledTarget(extent, s));
}

ImagePtr withLanczosScaleImageSize(const ImagePtr& image, const ImageSize& imageSize) {
  if (!image || imageSize.kind() == ImageSize::Kind::native) return image;
  const Rect extent = image->extent();
  const double s = imageSize.scaleFactor(extent.size());
  return image->clampedToExtent()->lanczosScaled(s)->croppedTo(scaledTarget(extent, s));
}

}  // namespace pelora
