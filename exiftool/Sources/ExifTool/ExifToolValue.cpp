/*
 * Turns one JSON value into the forms an ExifToolValue offers, walking lists recursively. A single
 * index into the printed number texts is shared by the whole walk and moves on at each number met,
 * so numbers and texts stay paired only while both follow output order. Text goes through the same
 * strict number reader that other code can call on its own.
 */
#include "ExifTool/ExifToolValue.h"

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <nlohmann/json.hpp>

#include "Coding/CodingErrors.h"

namespace pelora {

namespace {

// 2^63 is exact as a double, whereas INT64_MAX would round up to it, so the range check below uses
// a strict "less than" against this.
constexpr double twoTo63 = 9223372036854775808.0;

std::string removingAll(std::string text, std::string_view piece) {
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
  return text;
}

}  // namespace

std::optional<double> numberInText(std::string_view text) {
  // strtod would skip leading white space, and empty text would pass the end check below as 0.
  if (text.empty() || std::string_view(" \t\n\v\f\r").find(text.front()) != std::string_view::npos) return std::nullopt;
  static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const std::string copy(text);
  char* end = nullptr;
  const double value = ::strtod_l(copy.c_str(), &end, cLocale);
  // Trailing text such as the "mm" of "50mm" stops the parse early, as does a NUL within the text.
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

namespace {

// How many numbers a JSON value holds, at any depth.
std::size_t numberCount(const nlohmann::json& value) {
  if (value.is_number()) return 1;
  std::size_t count = 0;
  if (value.is_structured())
    for (const auto& item : value) count += numberCount(item);
  return count;
}

// Decodes `value`, taking the printed texts of its numbers from `printed`
// from `next` on, in the order the output printed them.
ExifToolValue decoded(const nlohmann::json& value, std::span<const std::string_view> printed, std::size_t& next) {
  ExifToolValue result;
  if (value.is_number() && next < printed.size()) result.numberText = std::string(printed[next]);
  if (value.is_number()) ++next;
  if (value.is_number_integer()) {
    const auto integer = value.is_number_unsigned() ? std::optional<std::uint64_t>(value.get<std::uint64_t>())
                                                    : std::nullopt;
    // Beyond INT64_MAX only the double is given, rounded to the nearest it can hold.
    if (integer && *integer > static_cast<std::uint64_t>(INT64_MAX)) {
      result.doubleValue = static_cast<double>(*integer);
    } else {
      result.intValue = value.get<std::int64_t>();
      result.doubleValue = static_cast<double>(*result.intValue);
    }
  } else if (value.is_number_float()) {
    const double number = value.get<double>();
    result.doubleValue = number;
    // Converting a double outside this range to an integer is undefined behaviour; -2.7 gives -2,
    // 1e19 gives no integer.
    if (std::isfinite(number) && number >= -twoTo63 && number < twoTo63)
      result.intValue = static_cast<std::int64_t>(std::trunc(number));
  } else if (value.is_string()) {
    const auto& text = value.get_ref<const std::string&>();
    constexpr std::string_view prefix = "base64:";
    if (text.starts_with(prefix)) {
      result.data = base64Decode(std::string_view(text).substr(prefix.size()));
      if (!result.data)
        throw DecodingError(DecodingError::Kind::dataCorrupted, "", "\"base64:\" text that is not base64");
    } else {
      result.string = text;
      // " mm" goes first: taking " m" out of "50.0 mm" would leave "50.0m", which is no number.
      // `string` keeps the units.
      const auto number = numberInText(removingAll(removingAll(text, " mm"), " m"));
      if (number && std::isfinite(*number)) result.doubleValue = number;
    }
  } else if (value.is_array()) {
    std::vector<ExifToolValue> items;
    items.reserve(value.size());
    // With [12, {"x": 1}, 1.50] and the texts 12, 1, 1.50, the object moves the index past its own
    // 1, so the last item gets "1.50".
    for (const auto& item : value) items.push_back(decoded(item, printed, next));
    result.list = std::move(items);
  } else if (value.is_object()) {
    // Its numbers were printed in an order the parsed object no longer
    // keeps: they are passed over.
    next += numberCount(value);
  }
  return result;
}

}  // namespace

ExifToolValue ExifToolValue::fromJSON(const nlohmann::json& value, std::span<const std::string_view> printed) {
  std::size_t next = 0;
  return decoded(value, printed, next);
}

}  // namespace pelora
