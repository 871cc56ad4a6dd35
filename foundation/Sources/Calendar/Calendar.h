// The proleptic Gregorian calendar: the wall clock of an instant in a time
// zone, and the instant at which a wall clock reads given fields.
#pragma once

#include <cstdint>
#include <optional>

#include "Calendar/TimeZone.h"
#include "Coding/Date.h"

namespace pelora {

struct DateComponents {
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::int64_t day = 0;
  std::int64_t hour = 0;
  std::int64_t minute = 0;
  std::int64_t second = 0;
  bool operator==(const DateComponents&) const = default;
};

namespace GregorianCalendar {

// The six fields of the instant in `zone`; fractions of a second are dropped
// (toward the past). Nothing for a non-finite instant or one further than
// about 285 million years from 1970.
std::optional<DateComponents> components(Date date, const TimeZone& zone);

// The instant at which the wall clock in `zone` reads `components`. Fields
// out of their ranges carry into the next larger one, as a lenient calendar
// does (month 13 is January of the next year, second 75 is 1:15). Nothing
// when the instant lies further than 2^53 seconds from 1970, beyond which a
// Date no longer holds whole seconds.
std::optional<Date> date(const DateComponents& components, const TimeZone& zone);

}  // namespace GregorianCalendar

}  // namespace pelora
