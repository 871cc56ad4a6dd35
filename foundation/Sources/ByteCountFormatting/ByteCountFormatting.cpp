/*
 * Scales a count down by 1000 or 1024 per step, lets rounding push it one unit further, and prints
 * it with the decimals `decimalsFor` gives that unit, after which `trimmed` drops trailing zeros.
 */
#include "ByteCountFormatting/ByteCountFormatting.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace pelora {

namespace {
constexpr std::array<const char*, 7> kUnits = {"bytes", "KB", "MB", "GB", "TB", "PB", "EB"};

int decimalsFor(std::size_t unit) { return unit <= 1 ? 0 : unit == 2 ? 1 : 2; }

std::string trimmed(std::string text) {
  // Without a decimal point the zeros are part of the number: "500" must not become "5".
  if (text.find('.') == std::string::npos) return text;
  while (text.back() == '0') text.pop_back();
  if (text.back() == '.') text.pop_back();
  return text;
}
}  // namespace

std::string formatByteCount(std::int64_t bytes, ByteCountStyle style, bool zeroInWords) {
  if (bytes == 0 && zeroInWords) return "Zero KB";
  const bool negative = bytes < 0;
  // The conversion to double comes before the sign is removed, because negating the smallest int64
  // as an integer would overflow.
  const double magnitude = std::fabs(static_cast<double>(bytes));
  const std::string sign = negative ? "-" : "";
  const double base = style == ByteCountStyle::file ? 1000.0 : 1024.0;
  if (magnitude < base) {
    const auto whole = static_cast<long long>(magnitude);
    return sign + std::to_string(whole) + (whole == 1 ? " byte" : " bytes");
  }
  std::size_t unit = 1;
  double value = magnitude / base;
  while (unit + 1 < kUnits.size() && value >= base) {
    value /= base;
    ++unit;
  }
  // Rounding can reach the next unit (999.6 KB shows as 1 MB).
  const double scale = std::pow(10.0, decimalsFor(unit));
  if (std::round(value * scale) / scale >= base && unit + 1 < kUnits.size()) {
    value /= base;
    ++unit;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimalsFor(unit), value);
  return sign + trimmed(text) + " " + kUnits[unit];
}

}  // namespace pelora
