#include "Calendar/Locale.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace pelora {

Locale Locale::system() {
  icu::Locale host = icu::Locale::getDefault();
  std::string name = host.getName();
  std::string language = host.getLanguage();
  // An unset environment leaves ICU on "en_US_POSIX" or the root locale.
  if (name.empty() || language.empty() || name == "c" || name == "en_US_POSIX") return enUS();
  return {name};
}

namespace {

std::unique_ptr<icu::TimeZone> icuTimeZone(const TimeZone& zone, Date at) {
  if (auto offset = zone.fixedSecondsFromGMT())
    return std::make_unique<icu::SimpleTimeZone>(static_cast<int32_t>(*offset * 1000), "fixed");
  std::unique_ptr<icu::TimeZone> named(
      icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.identifier())));
  if (*named == icu::TimeZone::getUnknown())
    return std::make_unique<icu::SimpleTimeZone>(static_cast<int32_t>(zone.secondsFromGMT(at) * 1000), "fixed");
  return named;
}

// `pattern` applied in `locale`, `timeZone` and the proleptic Gregorian
// calendar. ICU's calendar switches to the Julian one before October 1582,
// which would print a day before then as another day than the one our own
// calendar computed the instant from.
std::string formatWithPattern(Date date, const icu::UnicodeString& pattern, const icu::Locale& icuLocale,
                              const TimeZone& timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  icu::SimpleDateFormat format(pattern, icuLocale, status);
  if (U_FAILURE(status)) return {};
  auto calendar = std::make_unique<icu::GregorianCalendar>(icuTimeZone(timeZone, date).release(), icuLocale, status);
  if (U_FAILURE(status)) return {};
  calendar->setGregorianChange(U_DATE_MIN, status);
  if (U_FAILURE(status)) return {};
  format.adoptCalendar(calendar.release());
  icu::UnicodeString text;
  format.format(date.secondsSince1970() * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

// The best pattern of a skeleton in a locale. Building ICU's pattern
// generator loads the locale's whole date data (milliseconds a call), and
// lists and sidebars format a date per row whenever the project changes: each
// locale and skeleton is resolved once. An empty pattern means ICU failed.
icu::UnicodeString bestPattern(const std::string& locale, std::string_view skeleton) {
  static std::mutex mutex;
  static std::map<std::pair<std::string, std::string>, icu::UnicodeString, std::less<>> patterns;
  std::pair<std::string, std::string> key{locale, std::string(skeleton)};
  std::lock_guard lock(mutex);
  if (auto found = patterns.find(key); found != patterns.end()) return found->second;
  UErrorCode status = U_ZERO_ERROR;
  icu::UnicodeString pattern;
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icu::Locale(locale.c_str()), status));
  if (U_SUCCESS(status)) {
    pattern = generator->getBestPattern(icu::UnicodeString::fromUTF8(key.second), status);
    if (U_FAILURE(status)) pattern.remove();
  }
  return patterns.emplace(std::move(key), pattern).first->second;
}

}  // namespace

std::string formatDateWithSkeleton(Date date, std::string_view skeleton, const Locale& locale,
                                   const TimeZone& timeZone) {
  const icu::UnicodeString pattern = bestPattern(locale.identifier, skeleton);
  if (pattern.isEmpty()) return {};
  return formatWithPattern(date, pattern, icu::Locale(locale.identifier.c_str()), timeZone);
}

std::string formatDateWithPattern(Date date, std::string_view pattern, const Locale& locale,
                                  const TimeZone& timeZone) {
  return formatWithPattern(date, icu::UnicodeString::fromUTF8(std::string(pattern)),
                           icu::Locale(locale.identifier.c_str()), timeZone);
}

}  // namespace pelora
