// The version stamp of an edit or a look, and the number-key shortcut of a
// look.
#pragma once

#include <cstdint>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"
#include "Database/ValueColumns.h"

namespace pelora {

// Stored as its integer; JSON: the number. 0 is the declared default of the
// tables that hold one.
struct EditVersion {
  std::uint64_t rawValue = 0;
  PELORA_SINGLE_VALUE(EditVersion, rawValue)
  friend auto operator<=>(const EditVersion&, const EditVersion&) = default;
};

// The number key 1 to 9 that applies a look; stored as that integer.
enum class LookShortcut { one = 1, two, three, four, five, six, seven, eight, nine };
PELORA_ENUM_RAW_VALUES(LookShortcut, {one, 1}, {two, 2}, {three, 3}, {four, 4}, {five, 5}, {six, 6}, {seven, 7},
                       {eight, 8}, {nine, 9})

}  // namespace pelora

PELORA_SINGLE_VALUE_COLUMN(pelora::EditVersion);
PELORA_INTEGER_ENUM_COLUMN(pelora::LookShortcut);
