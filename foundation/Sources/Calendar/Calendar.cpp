#include "Calendar/Calendar.h"

#include <cmath>

namespace pelora {

namespace {

using Wide = __int128;

// Instants are kept within ±2^53 s of 1970, where a double holds every whole
// second; years stay far inside the range of the day arithmetic below.
constexpr double kLimitSeconds = 9007199254740992.0;  // 2^53
constexpr Wide kLimit = static_cast<Wide>(1) << 53;
constexpr std::int64_t kSecondsPerDay = 86400;

Wide floorDiv(Wide a, Wide b) {
  Wide q = a / b;
  if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
  return q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's
// days_from_civil), month 1...12.
Wide daysFromCivil(Wide year, Wide month, Wide day) {
  year -= month <= 2 ? 1 : 0;
  Wide era = floorDiv(year, 400);
  Wide yearOfEra = year - era * 400;
  Wide dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  Wide dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// The inverse: year, month and day of a day count.
void civilFromDays(Wide days, std::int64_t& year, std::int64_t& month, std::int64_t& day) {
  days += 719468;
  Wide era = floorDiv(days, 146097);
  Wide dayOfEra = days - era * 146097;
  Wide yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  Wide dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  Wide mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<std::int64_t>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<std::int64_t>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<std::int64_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
}

}  // namespace

namespace GregorianCalendar {

std::optional<DateComponents> components(Date date, const TimeZone& zone) {
  double seconds = std::floor(date.secondsSince1970());
  if (!std::isfinite(seconds) || std::fabs(seconds) > kLimitSeconds) return std::nullopt;
  Wide local = static_cast<Wide>(seconds) + zone.secondsFromGMT(date);
  Wide days = floorDiv(local, kSecondsPerDay);
  auto secondOfDay = static_cast<std::int64_t>(local - days * kSecondsPerDay);
  DateComponents out;
  civilFromDays(days, out.year, out.month, out.day);
  out.hour = secondOfDay / 3600;
  out.minute = secondOfDay / 60 % 60;
  out.second = secondOfDay % 60;
  return out;
}

std::optional<Date> date(const DateComponents& c, const TimeZone& zone) {
  // Months carry into years first; the day, hour, minute and second then
  // count on from the first of that month.
  Wide year = static_cast<Wide>(c.year) + floorDiv(static_cast<Wide>(c.month) - 1, 12);
  Wide month = static_cast<Wide>(c.month) - 1 - floorDiv(static_cast<Wide>(c.month) - 1, 12) * 12 + 1;
  // 2^53 s is under 300 million years; a year beyond this bound cannot land
  // inside the limit however the other fields carry back.
  constexpr Wide kYearBound = static_cast<Wide>(1) << 62;
  if (year > kYearBound || year < -kYearBound) return std::nullopt;
  Wide days = daysFromCivil(year, month, 1) + (static_cast<Wide>(c.day) - 1);
  Wide local = days * kSecondsPerDay + static_cast<Wide>(c.hour) * 3600 + static_cast<Wide>(c.minute) * 60 +
               static_cast<Wide>(c.second);
  if (local > kLimit + 2 * TimeZone::maximumSecondsFromGMT || local < -kLimit - 2 * TimeZone::maximumSecondsFromGMT)
    return std::nullopt;
  Wide offset = zone.fixedSecondsFromGMT() ? *zone.fixedSecondsFromGMT()
                                           : zone.secondsFromGMTAtWallClock(static_cast<double>(local));
  Wide instant = local - offset;
  if (instant > kLimit || instant < -kLimit) return std::nullopt;
  return Date::fromSecondsSince1970(static_cast<double>(instant));
}

}  // namespace GregorianCalendar

}  // namespace pelora
