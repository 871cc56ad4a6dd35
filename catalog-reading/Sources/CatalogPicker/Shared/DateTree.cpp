/*
 * Builds the year, month and day rows from per-day counts, with the calendar arithmetic they need.
 * Entries pass a real-day check, are grouped in ordered maps by year and month, then sorted by day
 * within each month. Photo counts are summed upward, from days to months to years. Titles are
 * formatted from UTC midnights in the same UTC zone, so formatting cannot move a day.
 */
#include "CatalogPicker/Shared/DateTree.h"

#include <algorithm>
#include <map>

#include "Calendar/Calendar.h"
#include "Calendar/TimeZone.h"
#include "Coding/Hashing.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

namespace {

// The tree calendar's zone: days are days in UTC wherever the user is.
const TimeZone& treeZone() {
  static const TimeZone zone = TimeZone::gmt();
  return zone;
}

Date midnight(std::int64_t year, std::int64_t month, std::int64_t day) {
  // A date the calendar refuses becomes a default Date. The row builder passes only days that
  // passed `isRealDay`, or the first of their month.
  return GregorianCalendar::date({year, month, day, 0, 0, 0}, treeZone()).value_or(Date());
}

// 2024 and 2000 are leap years; 1900 is not, being divisible by 100 but not by 400.
bool isLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

using Entry = std::pair<CalendarDay, std::int64_t>;

}  // namespace

bool CalendarDay::isRealDay() const {
  return month >= 1 && month <= 12 && day >= 1 && day <= CatalogPicker::daysInMonth(year, month);
}

std::int64_t CatalogPicker::daysInMonth(std::int64_t year, std::int64_t month) {
  static constexpr std::int64_t days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12) return 0;
  if (month == 2 && isLeapYear(year)) return 29;
  return days[month - 1];
}

std::pair<CalendarDay, CalendarDay> DateTreeItem::dayRange() const {
  if (const auto* y = std::get_if<Year>(&value)) return {{y->year, 1, 1}, {y->year, 12, 31}};
  if (const auto* m = std::get_if<Month>(&value))
    return {{m->year, m->month, 1}, {m->year, m->month, CatalogPicker::daysInMonth(m->year, m->month)}};
  const auto& d = std::get<Day>(value).day;
  return {d, d};
}

std::vector<DateTreeRow> DateTreeRow::makeYearRows(const std::vector<Entry>& days) {
  return makeYearRows(days, dependency<LocaleKey>());
}

std::vector<DateTreeRow> DateTreeRow::makeYearRows(const std::vector<Entry>& days, const Locale& locale) {
  // Grouped by year, then month; each group keeps the input order.
  std::map<std::int64_t, std::map<std::int64_t, std::vector<Entry>>> years;
  // The check comes before the maps are touched, so a year or month with no real day gets no row:
  // February 29, 2023 alone gives an empty result.
  for (const auto& entry : days)
    if (entry.first.isRealDay()) years[entry.first.year][entry.first.month].push_back(entry);

  std::vector<DateTreeRow> yearRows;
  yearRows.reserve(years.size());
  for (auto& [year, months] : years) {
    DateTreeRow yearRow{DateTreeItem::year(year), std::to_string(year), 0, std::vector<DateTreeRow>()};
    for (auto& [month, entries] : months) {
      // Two entries for one day compare equal, since the count is not compared; the stable sort
      // keeps them in input order.
      std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
      DateTreeRow monthRow{DateTreeItem::month(year, month),
                           formatDateWithPattern(midnight(year, month, 1), "MMMM", locale, treeZone()), 0,
                           std::vector<DateTreeRow>()};
      for (const auto& [day, count] : entries) {
        monthRow.children->push_back({DateTreeItem::day(day),
                                      formatDateWithSkeleton(midnight(day.year, day.month, day.day), "MMMd", locale,
                                                             treeZone()),
                                      count, std::nullopt});
        monthRow.photoCount += count;
      }
      // The month's total is complete here and is read before the row is moved away. Days of 3 and
      // 4 photos in one month and 5 in another give 7, 5 and a year of 12.
      yearRow.photoCount += monthRow.photoCount;
      yearRow.children->push_back(std::move(monthRow));
    }
    yearRows.push_back(std::move(yearRow));
  }
  return yearRows;
}

}  // namespace pelora

std::size_t std::hash<pelora::CalendarDay>::operator()(const pelora::CalendarDay& day) const noexcept {
  return pelora::hashValue(day);
}

std::size_t std::hash<pelora::DateTreeItem>::operator()(const pelora::DateTreeItem& item) const noexcept {
  return pelora::hashValue(item);
}
