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
std::unique_ptr<icu::SimpleDateFormat> makeFormat(const icu::UnicodeString& pattern, const icu::Locale& icuLocale,
                                                  std::unique_ptr<icu::TimeZone> zone) {
  UErrorCode status = U_ZERO_ERROR;
  auto format = std::make_unique<icu::SimpleDateFormat>(pattern, icuLocale, status);
  if (U_FAILURE(status)) return nullptr;
  auto calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), icuLocale, status);
  if (U_FAILURE(status)) return nullptr;
  calendar->setGregorianChange(U_DATE_MIN, status);
  if (U_FAILURE(status)) return nullptr;
  format->adoptCalendar(calendar.release());
  return format;
}

// Building a format and its calendar loads the locale's data (a large share
// of a list's or sidebar's time when it formats a date per row): each thread
// keeps the formats it made, by locale, pattern and zone. A zone ICU does not
// know is replaced by its offset at the date, which is part of the key then.
std::string formatWithPattern(Date date, const icu::UnicodeString& pattern, const std::string& locale,
                              const TimeZone& timeZone) {
  struct Key {
    std::string locale;
    icu::UnicodeString pattern;
    std::string zone;
    bool operator<(const Key& other) const {
      if (locale != other.locale) return locale < other.locale;
      if (zone != other.zone) return zone < other.zone;
      return pattern < other.pattern;
    }
  };
  thread_local std::map<Key, std::unique_ptr<icu::SimpleDateFormat>> formats;
  thread_local std::map<std::string, bool> knownZones;
  constexpr std::size_t kMostFormats = 64;

  std::string zoneKey;
  if (auto offset = timeZone.fixedSecondsFromGMT()) {
    zoneKey = "fixed " + std::to_string(*offset);
  } else {
    const std::string& identifier = timeZone.identifier();
    auto known = knownZones.find(identifier);
    if (known == knownZones.end()) {
      std::unique_ptr<icu::TimeZone> named(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(identifier)));
      known = knownZones.emplace(identifier, *named != icu::TimeZone::getUnknown()).first;
    }
    zoneKey = known->second ? "named " + identifier : "fixed " + std::to_string(timeZone.secondsFromGMT(date));
  }
  Key key{locale, pattern, std::move(zoneKey)};
  auto found = formats.find(key);
  if (found == formats.end()) {
    auto format = makeFormat(pattern, icu::Locale(locale.c_str()), icuTimeZone(timeZone, date));
    if (!format) return {};
    if (formats.size() >= kMostFormats) formats.clear();
    found = formats.emplace(std::move(key), std::move(format)).first;
  }
  icu::UnicodeString text;
  found->second->format(date.secondsSince1970() * 1000.0, text);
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
  return formatWithPattern(date, pattern, locale.identifier, timeZone);
}

std::string formatDateWithPattern(Date date, std::string_view pattern, const Locale& locale,
                                  const TimeZone& timeZone) {
  return formatWithPattern(date, icu::UnicodeString::fromUTF8(std::string(pattern)), locale.identifier, timeZone);
}

}  // namespace pelora
