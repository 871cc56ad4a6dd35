// The value of one tag in ExifTool's JSON output, offered in every form a
// reader may want. A JSON number gives `doubleValue` and, when its integer
// part fits 64 bits, `intValue` (truncated toward zero; integers stay exact).
// Text gives `string`, and `doubleValue` when it reads as a finite number once
// the units " mm" and " m" are removed ("50.0 mm" → 50.0; "50mm" → none).
// Text beginning with "base64:" gives `data` only. A JSON list (a tag that
// holds several values, as IPTC Keywords do) gives `list`, its items each
// decoded as a value of its own, in order. Other JSON values (true, false,
// null, objects: XMP booleans and structures) give nothing: a value this
// system does not read is no reason to fail the whole read.
//
// ExifTool prints bare, as a JSON number, every value that looks like one,
// the text of a text tag too: an artist "12", a description "1e3" or "-0".
// The number parsed no longer tells that text ("1e3" is 1000, "-0" is 0,
// "1.50" is 1.5), so a number read from ExifTool's output also keeps the text
// it was printed with, `numberText`: whoever knows a tag to be text by its
// format takes that, not the number.
#pragma once

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "Coding/Data.h"

namespace pelora {

struct ExifToolValue {
  std::optional<Data> data{};
  std::optional<double> doubleValue{};
  std::optional<std::int64_t> intValue{};
  std::optional<std::string> string{};
  // A JSON number's text as the output printed it; none for other values,
  // or when the number was decoded without its text.
  std::optional<std::string> numberText{};
  // The items of a JSON list; none for other values.
  std::optional<std::vector<ExifToolValue>> list{};

  // `printed`: the texts of the numbers within `value` in the JSON output,
  // in the order printed (one for a number, one for each number of a list),
  // kept as the numbers' `numberText`; none: decoded without them. Throws
  // DecodingError (dataCorrupted) for "base64:" text whose rest is not
  // strict base64, a list's item too.
  static ExifToolValue fromJSON(const nlohmann::json& value, std::span<const std::string_view> printed = {});

  bool operator==(const ExifToolValue&) const = default;
};

// One object of ExifTool's JSON output: tag name to value.
using ExifToolDictionary = std::map<std::string, ExifToolValue, std::less<>>;

// A number in text: no leading white space, the whole text consumed, read in
// the C locale (hexadecimal, "inf" and "nan" spellings included).
std::optional<double> numberInText(std::string_view text);

}  // namespace pelora
