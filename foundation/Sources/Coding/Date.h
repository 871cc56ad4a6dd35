// A point in time as seconds since the reference date 2001-01-01 00:00:00 UTC
// (a double, fractions kept), with the text forms the system stores.
#pragma once

#include <compare>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace pelora {

struct Date {
  // Seconds between 1970-01-01 and 2001-01-01.
  static constexpr double referenceDateOffsetFrom1970 = 978307200.0;

  double secondsSinceReferenceDate = 0;

  constexpr Date() = default;
  constexpr explicit Date(double seconds) : secondsSinceReferenceDate(seconds) {}

  static constexpr Date fromSecondsSince1970(double seconds) { return Date(seconds - referenceDateOffsetFrom1970); }
  constexpr double secondsSince1970() const { return secondsSinceReferenceDate + referenceDateOffsetFrom1970; }
  static Date now();

  friend constexpr bool operator==(const Date&, const Date&) = default;
  friend constexpr auto operator<=>(const Date&, const Date&) = default;
};

// "yyyy-MM-dd HH:mm:ss.SSS" in UTC. The instant is first raised by one unit
// in the last place so that a time lying exactly on a millisecond does not
// print as the millisecond before it; the fraction is then truncated.
std::string formatDateText(Date date);

// Parses "yyyy-MM-dd HH:mm:ss.SSS" and, failing that, "yyyy-MM-dd HH:mm:ss",
// both in UTC. Any other form (a "T" separator, a zone, a number) gives nothing.
std::optional<Date> parseDateText(std::string_view text);

// ISO 8601 internet date-time in UTC with whole seconds: "2025-03-01T09:30:00Z".
std::string formatISO8601(Date date);
// Accepts "yyyy-MM-ddTHH:mm:ss[.fff](Z|±hh:mm)".
std::optional<Date> parseISO8601(std::string_view text);

}  // namespace pelora
