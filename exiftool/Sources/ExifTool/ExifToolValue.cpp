#include "ExifTool/ExifToolValue.h"

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <nlohmann/json.hpp>

#include "Coding/CodingErrors.h"

namespace pelora {

namespace {

constexpr double twoTo63 = 9223372036854775808.0;

std::string removingAll(std::string text, std::string_view piece) {
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at)) text.erase(at, piece.size());
  return text;
}

}  // namespace

std::optional<double> numberInText(std::string_view text) {
  if (text.empty() || std::string_view(" \t\n\v\f\r").find(text.front()) != std::string_view::npos) return std::nullopt;
  static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const std::string copy(text);
  char* end = nullptr;
  const double value = ::strtod_l(copy.c_str(), &end, cLocale);
  if (end != copy.c_str() + copy.size()) return std::nullopt;
  return value;
}

ExifToolValue ExifToolValue::fromJSON(const nlohmann::json& value, std::optional<std::string_view> printed) {
  ExifToolValue result;
  if (value.is_number() && printed) result.numberText = std::string(*printed);
  if (value.is_number_integer()) {
    const auto integer = value.is_number_unsigned() ? std::optional<std::uint64_t>(value.get<std::uint64_t>())
                                                    : std::nullopt;
    if (integer && *integer > static_cast<std::uint64_t>(INT64_MAX)) {
      result.doubleValue = static_cast<double>(*integer);
    } else {
      result.intValue = value.get<std::int64_t>();
      result.doubleValue = static_cast<double>(*result.intValue);
    }
  } else if (value.is_number_float()) {
    const double number = value.get<double>();
    result.doubleValue = number;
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
      const auto number = numberInText(removingAll(removingAll(text, " mm"), " m"));
      if (number && std::isfinite(*number)) result.doubleValue = number;
    }
  }
  return result;
}

}  // namespace pelora
