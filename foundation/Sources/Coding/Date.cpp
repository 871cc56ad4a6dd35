#include "Coding/Date.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace pelora {
namespace {

// Days from 1970-01-01 to the civil date (proleptic Gregorian).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<long long>(doe) - 719468;
}

void civilFromDays(long long z, long long& y, unsigned& m, unsigned& d) {
  z += 719468;
  const long long era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<long long>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp + (mp < 10 ? 3 : -9);
  y += m <= 2;
}

struct Parts {
  long long year;
  unsigned month, day, hour, minute, second, millisecond;
};

// The calendar parts of an instant held as seconds since the reference date.
// The millisecond is taken at the scale the instant is held in: moving to
// seconds since 1970 first would round away the fraction that keeps a time
// lying on a millisecond at that millisecond.
Parts split(double secondsSinceReference) {
  double whole = std::floor(secondsSinceReference);
  long long seconds = static_cast<long long>(whole) + static_cast<long long>(Date::referenceDateOffsetFrom1970);
  unsigned millis = static_cast<unsigned>(std::floor((secondsSinceReference - whole) * 1000.0));
  if (millis > 999) millis = 999;
  long long days = seconds >= 0 ? seconds / 86400 : -((-seconds + 86399) / 86400);
  long long rest = seconds - days * 86400;
  Parts p{};
  civilFromDays(days, p.year, p.month, p.day);
  p.hour = static_cast<unsigned>(rest / 3600);
  p.minute = static_cast<unsigned>(rest % 3600 / 60);
  p.second = static_cast<unsigned>(rest % 60);
  p.millisecond = millis;
  return p;
}

bool digits(std::string_view text, std::size_t at, std::size_t count, unsigned& out) {
  if (at + count > text.size()) return false;
  unsigned value = 0;
  for (std::size_t i = 0; i < count; ++i) {
    char c = text[at + i];
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  out = value;
  return true;
}

// Parses "yyyy-MM-dd<sep>HH:mm:ss" at the start of text into whole seconds
// since the reference date (exact in a double).
bool parseDateTime(std::string_view text, char separator, double& seconds) {
  unsigned y, mo, d, h, mi, s;
  if (text.size() < 19) return false;
  if (!digits(text, 0, 4, y) || text[4] != '-' || !digits(text, 5, 2, mo) || text[7] != '-' ||
      !digits(text, 8, 2, d) || text[10] != separator || !digits(text, 11, 2, h) || text[13] != ':' ||
      !digits(text, 14, 2, mi) || text[16] != ':' || !digits(text, 17, 2, s))
    return false;
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59 || s > 60) return false;
  seconds = static_cast<double>(daysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s -
                                static_cast<long long>(Date::referenceDateOffsetFrom1970));
  return true;
}

}  // namespace

Date Date::now() {
  using namespace std::chrono;
  auto since1970 = duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
  return fromSecondsSince1970(since1970);
}

std::string formatDateText(Date date) {
  double reference = date.secondsSinceReferenceDate;
  if (std::isfinite(reference)) reference = std::nextafter(reference, INFINITY);
  Parts p = split(reference);
  if (std::isfinite(reference)) {
    // The fraction to the nearest 100 ns before it is cut to milliseconds:
    // taking it apart from the whole seconds costs a few units in the last
    // place, enough to put an instant one step below a millisecond (the
    // value 1.001 s reads back as) a millisecond early.
    double whole = std::floor(reference);
    long long ticks = std::llround((reference - whole) * 1e7);
    if (ticks >= 10'000'000) {
      whole += 1;
      ticks -= 10'000'000;
    }
    p = split(whole);
    p.millisecond = static_cast<unsigned>(ticks / 10'000);
  }
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02u:%02u:%02u.%03u", p.year, p.month, p.day, p.hour,
                p.minute, p.second, p.millisecond);
  return buffer;
}

std::optional<Date> parseDateText(std::string_view text) {
  double seconds;
  if (!parseDateTime(text, ' ', seconds)) return std::nullopt;
  if (text.size() == 19) return Date(seconds);
  unsigned millis;
  if (text.size() == 23 && text[19] == '.' && digits(text, 20, 3, millis))
    return Date(seconds + millis / 1000.0);
  return std::nullopt;
}

std::string formatISO8601(Date date) {
  Parts p = split(std::floor(date.secondsSinceReferenceDate));
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02uT%02u:%02u:%02uZ", p.year, p.month, p.day, p.hour, p.minute,
                p.second);
  return buffer;
}

std::optional<Date> parseISO8601(std::string_view text) {
  double seconds;
  if (!parseDateTime(text, 'T', seconds)) return std::nullopt;
  std::size_t at = 19;
  if (at < text.size() && text[at] == '.') {
    std::size_t start = ++at;
    double fraction = 0, scale = 0.1;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
      fraction += (text[at] - '0') * scale;
      scale /= 10;
      ++at;
    }
    if (at == start) return std::nullopt;
    seconds += fraction;
  }
  if (at == text.size()) return std::nullopt;
  if (text[at] == 'Z' && at + 1 == text.size()) return Date(seconds);
  if ((text[at] == '+' || text[at] == '-') && text.size() == at + 6 && text[at + 3] == ':') {
    unsigned hh, mm;
    if (!digits(text, at + 1, 2, hh) || !digits(text, at + 4, 2, mm)) return std::nullopt;
    double offset = hh * 3600.0 + mm * 60.0;
    return Date(text[at] == '+' ? seconds - offset : seconds + offset);
  }
  return std::nullopt;
}

}  // namespace pelora
