#include "Calendar/Locale.h"

#include <memory>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/simpletz.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>
#include <unicode/unistr.h>

namespace pelora {

std::string LocaleKey::liveValue() { return icu::Locale::getDefault().getName(); }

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

}  // namespace

std::string formatDate(Date date, std::string_view skeleton, std::string_view locale, const TimeZone& timeZone) {
  UErrorCode status = U_ZERO_ERROR;
  icu::Locale icuLocale(std::string(locale).c_str());
  std::unique_ptr<icu::DateTimePatternGenerator> generator(
      icu::DateTimePatternGenerator::createInstance(icuLocale, status));
  if (U_FAILURE(status)) return {};
  icu::UnicodeString pattern =
      generator->getBestPattern(icu::UnicodeString::fromUTF8(std::string(skeleton)), status);
  if (U_FAILURE(status)) return {};
  icu::SimpleDateFormat format(pattern, icuLocale, status);
  if (U_FAILURE(status)) return {};
  format.adoptCalendar(new icu::GregorianCalendar(icuTimeZone(timeZone, date).release(), icuLocale, status));
  if (U_FAILURE(status)) return {};
  icu::UnicodeString text;
  format.format(date.secondsSince1970() * 1000.0, text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace pelora
