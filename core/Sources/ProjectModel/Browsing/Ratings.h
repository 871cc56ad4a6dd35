// The rating of a photo as the project stores it (the XMP convention:
// rejected, no stars, one to five stars) and a star rating alone.
#pragma once

#include <optional>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"

namespace pelora {

// Stored as its raw value, an INTEGER; JSON: the raw value as a number.
enum class XMPRating { rejected, zero, one, two, three, four, five };
PELORA_ENUM_RAW_VALUES(XMPRating, {rejected, -1}, {zero, 0}, {one, 1}, {two, 2}, {three, 3}, {four, 4}, {five, 5})

// One to five stars; no stars is an absent Rating. JSON: the raw value.
enum class Rating { one = 1, two, three, four, five };
PELORA_ENUM_RAW_VALUES(Rating, {one, 1}, {two, 2}, {three, 3}, {four, 4}, {five, 5})

}  // namespace pelora

PELORA_INTEGER_ENUM_COLUMN(pelora::XMPRating);
PELORA_INTEGER_ENUM_COLUMN(pelora::Rating);
