// The rating of a photo as the project stores it (the XMP convention:
// rejected, no stars, one to five stars) and a star rating alone, with
// their conversions and texts.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"

namespace pelora {

// Stored as its raw value, an INTEGER; JSON: the raw value as a number.
enum class XMPRating { rejected, zero, one, two, three, four, five };
PELORA_ENUM_RAW_VALUES(XMPRating, {rejected, -1}, {zero, 0}, {one, 1}, {two, 2}, {three, 3}, {four, 4}, {five, 5})

// One to five stars; no stars is an absent Rating, which orders below one
// (std::optional's own order). JSON: the raw value.
enum class Rating { one = 1, two, three, four, five };
PELORA_ENUM_RAW_VALUES(Rating, {one, 1}, {two, 2}, {three, 3}, {four, 4}, {five, 5})

inline constexpr std::array<XMPRating, 7> kXMPRatingsDescending{
    XMPRating::five, XMPRating::four, XMPRating::three, XMPRating::two,
    XMPRating::one,  XMPRating::zero, XMPRating::rejected};
inline constexpr std::array<Rating, 5> kAllRatings{Rating::one, Rating::two, Rating::three, Rating::four,
                                                   Rating::five};

// -1 to 5; nothing for any other number.
inline std::optional<XMPRating> xmpRatingFromRawValue(std::int64_t raw) { return enumFromRawValue<XMPRating>(raw); }
// 1 to 5; nothing for any other number.
inline std::optional<Rating> ratingFromRawValue(std::int64_t raw) { return enumFromRawValue<Rating>(raw); }
inline std::int64_t rawValue(XMPRating rating) { return *enumRawValue(rating); }
inline std::int64_t rawValue(Rating rating) { return static_cast<std::int64_t>(rating); }

// No stars and rejected have no star rating.
inline std::optional<Rating> starRating(XMPRating rating) { return ratingFromRawValue(rawValue(rating)); }
// No star rating is no stars, never rejected.
inline XMPRating xmpRating(std::optional<Rating> rating) {
  return rating ? *xmpRatingFromRawValue(rawValue(*rating)) : XMPRating::zero;
}

// "★★★" (U+2605 per star); "No Stars" when absent.
std::string ratingStars(std::optional<Rating> rating);
// "3★"; "No Stars" when absent.
std::string ratingShortText(std::optional<Rating> rating);

}  // namespace pelora

PELORA_INTEGER_ENUM_COLUMN(pelora::XMPRating);
PELORA_INTEGER_ENUM_COLUMN(pelora::Rating);
