/*
 * Turns facet values of the browsing filters into labels for people and into SQL conditions on the
 * importItemFacts table. Cameras and capture days are parsed or labelled from stored text, with a
 * plain fallback wherever no better label can be formed. The condition builders differ in how they
 * treat a camera without a model, which matters when choosing between them.
 */
#include "ProjectModel/FacetValues.h"

#include <charconv>
#include <vector>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Calendar/Locale.h"
#include "Dependencies/Dependencies.h"
#include "ProjectModel/Browsing/SidebarItemID.h"
#include "ProjectModel/ImportItemFacts.h"
#include "UniformTypes/UTType.h"

namespace pelora {

// "2024-05-17" gives 2024, 5 and 17, while "2024-05" leaves two numbers and no day. Since "-"
// always separates, no negative number can come out.
std::optional<ImportItemFactsCaptureDay> ImportItemFactsCaptureDay::fromCaptureDay(std::string_view text) {
  std::vector<std::int64_t> numbers;
  std::size_t start = 0;
  // The last piece ends at text.size(), which sets start one past it and ends the loop; an empty
  // text passes once and adds nothing.
  while (start <= text.size()) {
    std::size_t end = text.find('-', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view piece = text.substr(start, end - start);
    std::int64_t number = 0;
    if (!piece.empty()) {
      auto [rest, error] = std::from_chars(piece.data(), piece.data() + piece.size(), number);
      // The whole piece must be consumed, so "17T" is dropped, as is a number too large for 64
      // bits.
      if (error == std::errc() && rest == piece.data() + piece.size()) numbers.push_back(number);
    }
    start = end + 1;
  }
  if (numbers.size() != 3) return std::nullopt;
  return ImportItemFactsCaptureDay{numbers[0], numbers[1], numbers[2]};
}

namespace {

// The locale matters: in Turkish, "I" becomes a dotless i. Both sides of a comparison must use the
// same one.
std::string lowercasedInLocale(std::string_view text, const icu::Locale& locale) {
  std::string out;
  icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())))
      .toLower(locale)
      .toUTF8String(out);
  return out;
}

}  // namespace

std::string ImportItemFactsCamera::displayName() const {
  if (!model) return make;
  // The full make stands in when it has no word, that is, when it is empty or only spaces.
  std::string_view word = make;
  std::size_t start = make.find_first_not_of(' ');
  if (start != std::string::npos) {
    std::size_t end = make.find(' ', start);
    word = std::string_view(make).substr(start, end == std::string::npos ? std::string::npos : end - start);
  }
  icu::Locale locale(dependency<LocaleKey>().identifier.c_str());
  // With make "Acme Corp", the model "ACME X1" already contains "acme" and stands alone, while
  // "X1" becomes "Acme Corp X1".
  if (lowercasedInLocale(*model, locale).find(lowercasedInLocale(word, locale)) != std::string::npos) return *model;
  return make + " " + *model;
}

namespace {

// Whether the numbers name a day of the proleptic Gregorian calendar. The
// calendar itself rolls over (month 13 is January of the next year), which
// would give a stored "2024-13-01" the title of another day.
bool isCalendarDay(std::int64_t year, std::int64_t month, std::int64_t day) {
  // Must come first, as it also keeps the index into kDays within 0 to 11.
  if (month < 1 || month > 12 || day < 1) return false;
  static constexpr std::int64_t kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Years divisible by 100 are leap years only when divisible by 400: 2000 is one, 1900 is not.
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return day <= kDays[month - 1] + (month == 2 && leap ? 1 : 0);
}

}  // namespace

std::string ImportItemFactsCaptureDay::formatted(const CaptureDateTime::DateStyle& style) const {
  if (isCalendarDay(year, month, day)) {
    CaptureDateTime noon{.year = year, .month = month, .day = day, .hour = 12};
    // The style may still yield no text for a real day; the numeric form below then serves that
    // case as well.
    if (auto text = noon.formatted(style)) return *text;
  }
  return captureDayText(*this);
}

std::string importItemFactsFileTypeDisplayName(const ContentType& contentType) {
  UTType type = contentType.utType();
  if (!type.isDeclared()) return contentType.identifier;
  if (auto extension = type.preferredFilenameExtension()) {
    std::string upper = *extension;
    // Only ASCII letters change, independent of the locale: "tiff" becomes "TIFF".
    for (char& c : upper)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return upper;
  }
  return contentType.identifier;
}

namespace {
SQLFragment facetFactColumn(std::string_view column) { return SQLFragment::column("importItemFacts", column); }
}  // namespace

// Without a model this matches the make with any model or none, a wider match than
// importItemFactsCamerasCondition makes for the same camera.
SQLFragment importItemFactsCameraCondition(const std::string& make, const std::optional<std::string>& model) {
  SQLFragment condition = facetFactColumn("cameraMake") + " = " + SQLFragment::value(make);
  if (model) condition += " AND " + facetFactColumn("cameraModel") + " = " + SQLFragment::value(*model);
  return condition;
}

SQLFragment importItemFactsCapturePeriodCondition(const CaptureDatePeriod& period) {
  // The trailing "*" lets a period match every day whose text begins with its prefix: "2024-05*"
  // would match "2024-05-17".
  return facetFactColumn("captureDay") + " GLOB " + SQLFragment::value(period.prefixText() + "*");
}

SQLFragment importItemFactsCamerasCondition(const std::set<ImportItemFactsCamera>& cameras) {
  // Starting from false lets each camera be appended with OR and makes an empty set match no rows.
  SQLFragment condition = sqlFalse();
  for (const auto& camera : cameras) {
    // An absent model becomes NULL and is compared with IS, because "= NULL" is never true in SQL.
    // Such a camera matches only rows that have no model.
    DatabaseValue model = camera.model ? DatabaseValue(*camera.model) : DatabaseValue();
    condition += " OR (" + facetFactColumn("cameraMake") + " = " + SQLFragment::value(camera.make) + " AND " +
                 facetFactColumn("cameraModel") + " IS " + SQLFragment::value(model) + ")";
  }
  return condition;
}

}  // namespace pelora
