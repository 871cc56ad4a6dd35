// How the reader turns the catalog's stored values into model values, and
// back into the values its conditions compare with.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "LightroomCatalog/LightroomCatalog.h"

namespace pelora::lrcat {

// A decimal integer: an optional "+", then one or more ASCII digits, within
// the 64-bit range; nothing otherwise.
std::optional<std::int64_t> parseDecimalInteger(std::string_view piece);
// The pieces of `text` between any of `separators`, empty pieces dropped,
// each read by parseDecimalInteger; pieces that do not read are dropped.
std::vector<std::int64_t> integerPieces(std::string_view text, std::string_view separators);

// A stored rating as whole stars, truncated toward zero; nothing for a value
// that is not finite or that no 64-bit integer holds.
std::optional<std::int64_t> wholeStars(double rating);

// 1 is picked, -1 rejected, any other value unflagged.
std::optional<LightroomCatalog::Flag> flagOfPick(double pick);
// The value conditions compare `pick` with: 1, -1, or 0 for unflagged.
double pickOfFlag(std::optional<LightroomCatalog::Flag> flag);

}  // namespace pelora::lrcat
