// The user's locale, as an ICU locale identifier ("en_US", "de_DE"), read
// through the `LocaleKey` dependency, and locale-aware formatting of
// instants.
#pragma once

#include <string>
#include <string_view>

#include "Calendar/TimeZone.h"
#include "Coding/Date.h"

namespace pelora {

// The user's locale. Live: ICU's default locale (from the environment's
// LANG / LC_* settings). Test: "en_US".
struct LocaleKey {
  using Value = std::string;
  static constexpr std::string_view dependencyName = "locale";
  static std::string liveValue();
  static std::string testValue() { return "en_US"; }
};

// `date` written by ICU's best pattern for the skeleton (for example "jmm":
// the locale's hour, with a day period where it uses one, and minutes) in
// `locale` and `timeZone`, in the Gregorian calendar. An unknown locale falls
// back to ICU's root locale; a failure of ICU gives the empty text.
std::string formatDate(Date date, std::string_view skeleton, std::string_view locale, const TimeZone& timeZone);

}  // namespace pelora
