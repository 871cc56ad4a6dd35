// The capture-date tree of the picker sidebars: days, the identity of a node
// (a year, a month of a year, or a day), and the rows the sidebar shows,
// built from a catalog's photo count per capture day. Days never shift with
// the user's time zone: everything is computed in UTC.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "Calendar/Locale.h"
#include "Coding/Coding.h"

namespace pelora {

// One day of the Gregorian calendar, ordered by year, month, day.
// JSON: {"year": y, "month": m, "day": d}.
struct CalendarDay {
  std::int64_t year = 0;
  std::int64_t month = 0;
  std::int64_t day = 0;
  PELORA_RECORD(CalendarDay, year, month, day)
  friend auto operator<=>(const CalendarDay&, const CalendarDay&) = default;
  // Whether the month is 1...12 and the day exists in it.
  bool isRealDay() const;
};

namespace CatalogPicker {
// The number of days of `month` in `year` (28 to 31); 0 for a month outside 1...12.
std::int64_t daysInMonth(std::int64_t year, std::int64_t month);
}  // namespace CatalogPicker

// A node of the tree. JSON: {"year": {"_0": y}}, {"month": {"year": y,
// "month": m}}, {"day": {"_0": {"year": ..., "month": ..., "day": ...}}};
// exactly one of the three case keys (others are not counted).
struct DateTreeItem {
  // No default member values: the cases are complete only with the item.
  struct Year {
    std::int64_t year;
    PELORA_UNLABELLED_CASE(Year, "year", year)
  };
  struct Month {
    std::int64_t year;
    std::int64_t month;
    PELORA_CASE(Month, "month", year, month)
  };
  struct Day {
    CalendarDay day;
    PELORA_UNLABELLED_CASE(Day, "day", day)
  };
  std::variant<Year, Month, Day> value;

  static DateTreeItem year(std::int64_t year) { return {Year{year}}; }
  static DateTreeItem month(std::int64_t year, std::int64_t month) { return {Month{year, month}}; }
  static DateTreeItem day(CalendarDay day) { return {Day{day}}; }

  // The first and the last day the node covers, both included.
  std::pair<CalendarDay, CalendarDay> dayRange() const;

  PELORA_SINGLE_VALUE(DateTreeItem, value)
};

// One node as the sidebar shows it. Years hold their months, months their
// days; days hold no children.
struct DateTreeRow {
  DateTreeItem id;
  std::string title;
  std::int64_t photoCount = 0;
  std::optional<std::vector<DateTreeRow>> children;

  bool operator==(const DateTreeRow&) const = default;

  // The year rows of per-day photo counts given in any order, oldest first
  // at every level: years titled by their digits, months by the locale's
  // full month name (the `locale` dependency), days by the locale's
  // abbreviated month and day ("Feb 29" in US English). Counts add up; a day
  // named twice gives two rows. Entries that are no real day are skipped.
  static std::vector<DateTreeRow> makeYearRows(const std::vector<std::pair<CalendarDay, std::int64_t>>& days);
  static std::vector<DateTreeRow> makeYearRows(const std::vector<std::pair<CalendarDay, std::int64_t>>& days,
                                               const Locale& locale);
};

}  // namespace pelora

template <>
struct std::hash<pelora::CalendarDay> {
  std::size_t operator()(const pelora::CalendarDay& day) const noexcept;
};
template <>
struct std::hash<pelora::DateTreeItem> {
  std::size_t operator()(const pelora::DateTreeItem& item) const noexcept;
};
