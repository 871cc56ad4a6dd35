// The wall-clock date and time a photo was taken, without a time zone. Its
// raw value is the timestamp text "%04d-%02d-%02d %02d:%02d:%02d.000", which
// is also its JSON form and its stored form; the first ten characters of the
// text are the capture day.
#pragma once

#include <compare>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Calendar/TimeZone.h"
#include "Coding/Coding.h"
#include "Coding/Date.h"

namespace pelora {

struct CaptureDateTime {
  // No field is limited to a range: the values are whatever the source gave.
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::int64_t day = 0;
  std::int64_t hour = 0;
  std::int64_t minute = 0;
  std::int64_t second = 0;

  // "2024-03-09 07:05:03.000"; the milliseconds are always "000".
  std::string rawValue() const;
  // Parses the UTF-8 bytes of a timestamp text: at least 19 bytes, "-" at
  // 4 and 7, a space at 10, ":" at 13 and 16, decimal digits in the six
  // number runs; everything after byte 18 is ignored; no range check.
  static std::optional<CaptureDateTime> fromRawValue(std::string_view text);

  // Whether the fields name a moment of the Gregorian calendar: a year 1 to
  // 9999, a month 1 to 12, a day of that month (February 29 in leap years
  // only), an hour 0 to 23, a minute and a second 0 to 59. A camera whose
  // clock was never set writes "0000:00:00 00:00:00", which names none.
  bool isCalendarDate() const;

  // The wall clock of an instant in a zone (Gregorian calendar); nothing
  // when the calendar cannot tell it.
  static std::optional<CaptureDateTime> fromDate(Date date, const TimeZone& timeZone);
  // The instant at which the wall clock in `timeZone` reads this value;
  // nothing when there is none, or when the fields form no calendar date
  // (a day past its month's end is no day of the next).
  std::optional<Date> date(const TimeZone& timeZone) const;
  // Formats with the caller's style, handed the instant of this wall clock
  // in GMT together with GMT, so the recorded wall clock shows unchanged in
  // any user's zone. Nothing when there is no instant.
  using DateStyle = std::function<std::string(Date, const TimeZone&)>;
  std::optional<std::string> formatted(const DateStyle& style) const;

  // Equality and hashing through the timestamp text; ordering by year, then
  // month, day, hour, minute and second.
  friend bool operator==(const CaptureDateTime& a, const CaptureDateTime& b) { return a.rawValue() == b.rawValue(); }
  friend std::strong_ordering operator<=>(const CaptureDateTime& a, const CaptureDateTime& b);
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(rawValue());
  }
};

// JSON: the timestamp text; a text that does not parse fails as corrupted data.
template <>
struct Codable<CaptureDateTime> {
  static void encode(Encoder& e, const CaptureDateTime& value);
  static CaptureDateTime decode(const Decoder& d);
};

}  // namespace pelora
