/*
 * Converts a wall-clock time between its six fields, its timestamp text and instants in a time
 * zone. Parsing accepts any digits in the right places; the calendar check waits until date() is
 * asked for an instant, and formatted() goes through date() as well. JSON coding rests on the
 * text, ordering on the fields.
 */
#include "ImageMetadata/CaptureDateTime.h"

#include "Calendar/Calendar.h"

#include <cinttypes>
#include <cstdio>
#include <tuple>

namespace pelora {

std::string CaptureDateTime::rawValue() const {
  // Twenty digits per field cover every 64-bit value, so nothing is cut.
  char buffer[160];
  // Zero padding, such as "03" for month 3, keeps each field at the fixed position where
  // fromRawValue looks for it.
  int length = std::snprintf(buffer, sizeof buffer,
                             "%04" PRId64 "-%02" PRId64 "-%02" PRId64 " %02" PRId64 ":%02" PRId64 ":%02" PRId64 ".000",
                             year, month, day, hour, minute, second);
  return std::string(buffer, static_cast<std::size_t>(length));
}

namespace {
// Does no bounds check, so the caller must have tested the length. On false, value may hold the
// digits read before the bad one. Runs here are two or four digits long, so the sum cannot
// overflow.
bool digitsAt(std::string_view text, std::size_t from, std::size_t count, std::int64_t& value) {
  value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    char c = text[i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
  }
  return true;
}
}  // namespace

std::optional<CaptureDateTime> CaptureDateTime::fromRawValue(std::string_view text) {
  // Has to come first, because the lines below index the text directly. Nineteen bytes reach the
  // end of the seconds, so a text without ".000" parses too.
  if (text.size() < 19) return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || text[10] != ' ' || text[13] != ':' || text[16] != ':') return std::nullopt;
  CaptureDateTime value;
  if (!digitsAt(text, 0, 4, value.year) || !digitsAt(text, 5, 2, value.month) || !digitsAt(text, 8, 2, value.day) ||
      !digitsAt(text, 11, 2, value.hour) || !digitsAt(text, 14, 2, value.minute) ||
      !digitsAt(text, 17, 2, value.second))
    return std::nullopt;
  // "0000-00-00 00:00:00" gets this far and is returned; isCalendarDate() is what turns it down.
  return value;
}

std::optional<CaptureDateTime> CaptureDateTime::fromDate(Date date, const TimeZone& timeZone) {
  auto c = GregorianCalendar::components(date, timeZone);
  if (!c) return std::nullopt;
  return CaptureDateTime{c->year, c->month, c->day, c->hour, c->minute, c->second};
}

bool CaptureDateTime::isCalendarDate() const {
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month was checked above, so the index stays within 0 to 11. February 2024 allows 28 + 1
  // days; 1900 divides by 100 but not by 400 and allows 28.
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

std::optional<Date> CaptureDateTime::date(const TimeZone& timeZone) const {
  if (!isCalendarDate()) return std::nullopt;
  return GregorianCalendar::date({year, month, day, hour, minute, second}, timeZone);
}

std::optional<std::string> CaptureDateTime::formatted(const DateStyle& style) const {
  TimeZone gmt = TimeZone::gmt();
  auto instant = date(gmt);
  if (!instant) return std::nullopt;
  return style(*instant, gmt);
}

std::strong_ordering operator<=>(const CaptureDateTime& a, const CaptureDateTime& b) {
  // Serves <, >, <= and >=; == uses the text comparison declared in the class.
  return std::tie(a.year, a.month, a.day, a.hour, a.minute, a.second) <=>
         std::tie(b.year, b.month, b.day, b.hour, b.minute, b.second);
}

void Codable<CaptureDateTime>::encode(Encoder& e, const CaptureDateTime& value) { e.encode(value.rawValue()); }

CaptureDateTime Codable<CaptureDateTime>::decode(const Decoder& d) {
  std::string text = d.decodeString();
  auto value = CaptureDateTime::fromRawValue(text);
  // The dereference below relies on fail() not returning.
  if (!value) d.fail(DecodingError::Kind::dataCorrupted, "Invalid CaptureDateTime raw value: " + text);
  return *value;
}

}  // namespace pelora
