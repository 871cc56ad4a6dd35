/*
 * Turns capture days into text for the capture date chip. Listed days and selected days missing
 * from the project get their titles through the same dayText call, so both read alike.
 */
#include "FiltersFeature/MetadataFilterField.h"

#include "Calendar/Locale.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

namespace {

// The day at noon in the user's locale by an ICU skeleton.
std::string dayText(const ImportItemFactsCaptureDay& day, const Locale& locale, std::string_view skeleton) {
  // The zone comes with the date; formatting in another one could name a neighbouring day.
  return day.formatted(
      [&](Date date, const TimeZone& zone) { return formatDateWithSkeleton(date, skeleton, locale, zone); });
}

}  // namespace

std::string CaptureDateFilter::title(const Value& value) {
  return dayText(value, dependency<LocaleKey>(), "yMMMd");
}

std::vector<FilterValue<CaptureDateFilter::Value>> CaptureDateFilter::values(const FilterValues& values) {
  // Looked up once, so all rows of a list share one locale.
  const Locale locale = dependency<LocaleKey>();
  std::vector<FilterValue<Value>> result;
  result.reserve(values.captureDays.size());
  // Days of one month get equal section text, and the newest-first order keeps them next to each
  // other.
  for (const auto& day : values.captureDays)
    result.push_back({day, dayText(day, locale, "yMMMd"), dayText(day, locale, "yMMMM")});
  return result;
}

}  // namespace pelora
