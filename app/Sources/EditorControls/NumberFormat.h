// The application's one way of writing and reading numbers for people: every
// label, field and prompt that shows or reads a number goes through here.
//
// Writing is ICU's number formatter for the locale, with exactly k fraction
// digits, the locale's grouping and minus sign, rounding ties to even on the
// shortest decimal form of the double (so 0.125 gives "0.12" and 1.015, whose
// shortest form is "1.015", gives "1.02"). Reading is the locale's own
// number syntax; a number that is not finite counts as none.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "Calendar/Locale.h"

class QString;

namespace pelora {

// The locale numbers are written in, asked at each use. Live: the name of
// Qt's system locale, read again whenever the application hears of a locale
// change. Test: en_US.
struct NumberLocaleKey {
  using Value = std::function<Locale()>;
  static constexpr std::string_view dependencyName = "numberLocale";
  static Value liveValue();
  static Value testValue() {
    return [] { return Locale::enUS(); };
  }
};

// The current locale of `NumberLocaleKey`.
Locale currentNumberLocale();

// `x` with exactly `fractionLength` fraction digits (negative counts as 0).
// Not-a-number and infinities are written as ICU writes them.
QString formatNumber(double x, int fractionLength);
QString formatNumber(double x, int fractionLength, const Locale& locale);

// The number that `text` spells in the locale (surrounding spaces and
// direction marks allowed, grouping separators accepted), or none: empty, not a number, or a result
// that is not finite ("nan", "inf", "1e999").
std::optional<double> parseNumber(const QString& text);
std::optional<double> parseNumber(const QString& text, const Locale& locale);

}  // namespace pelora
