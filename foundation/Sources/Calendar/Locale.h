// `Locale`: the user's language and region conventions by their identifier
// ("en_US", "de_DE"), for formatting dates and numbers. Every default taken
// from the user's settings is read through the `LocaleKey` dependency.
#pragma once

#include <string>
#include <string_view>

#include "Calendar/TimeZone.h"
#include "Coding/Date.h"

namespace pelora {

struct Locale {
  // An ICU locale identifier, "en_US_POSIX" style.
  std::string identifier;

  static Locale enUS() { return {"en_US"}; }
  // The host's locale: LC_ALL, then LC_NUMERIC... as ICU reads them; "en_US"
  // when nothing is set or the setting is "C"/"POSIX".
  static Locale system();

  bool operator==(const Locale&) const = default;
};

// The user's locale. Live: the system locale. Test: en_US.
struct LocaleKey {
  using Value = Locale;
  static constexpr std::string_view dependencyName = "locale";
  static Locale liveValue() { return Locale::system(); }
  static Locale testValue() { return Locale::enUS(); }
};

// `date` written by ICU's best pattern for the skeleton (for example "jmm":
// the locale's hour, with a day period where it uses one, and minutes) in
// `locale` and `timeZone`, in the Gregorian calendar. An unknown locale falls
// back to ICU's root locale; a failure of ICU gives the empty text.
std::string formatDateWithSkeleton(Date date, std::string_view skeleton, const Locale& locale,
                                   const TimeZone& timeZone);

// `date` written by the ICU pattern itself ("yyyy-MM-dd"), likewise.
std::string formatDateWithPattern(Date date, std::string_view pattern, const Locale& locale,
                                  const TimeZone& timeZone);

}  // namespace pelora
