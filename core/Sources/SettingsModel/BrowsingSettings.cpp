/*
 * Supplies the display words for sort orders and filter facets, and keeps a photo grid's column
 * count within its bounds. A column bound is checked as it enters, in the constructor and in
 * setMaxColumns; the allowed range is then worked out afresh from it at each use. Changing the
 * bound leaves the count alone.
 */
#include "SettingsModel/BrowsingSettings.h"

#include <algorithm>
#include <stdexcept>

namespace pelora {

std::string_view title(WorkingSetSort sort) {
  switch (sort) {
    case WorkingSetSort::originalDateTime: return "Capture Time";
    case WorkingSetSort::importOrder: return "Date Added";
    case WorkingSetSort::originalFileName: return "File Name";
    case WorkingSetSort::rating: return "Rating";
  }
  // Reached only by a value outside the named cases, such as a cast integer; the title is then
  // empty.
  return {};
}

std::string_view title(FilterField field) {
  switch (field) {
    case FilterField::camera: return "Camera";
    case FilterField::lens: return "Lens";
    case FilterField::captureDate: return "Date";
    case FilterField::fileType: return "File Type";
    case FilterField::group: return "Group";
    case FilterField::rating: return "Rating";
  }
  return {};
}

std::string_view pluralTitle(FilterField field) {
  switch (field) {
    case FilterField::camera: return "Cameras";
    case FilterField::lens: return "Lenses";
    case FilterField::captureDate: return "Dates";
    case FilterField::fileType: return "File Types";
    case FilterField::group: return "Groups";
    case FilterField::rating: return "Ratings";
  }
  return {};
}

namespace {
void checkBound(const std::optional<std::int64_t>& maxColumns) {
  if (maxColumns && *maxColumns < PhotoGridColumns::minimumCount) {
    throw std::invalid_argument("A photo grid needs room for at least two columns");
  }
}
}  // namespace

PhotoGridColumnRange photoGridColumnRange(const std::optional<std::int64_t>& maxColumns) {
  const std::int64_t lower = PhotoGridColumns::minimumCount;
  // 12 only stands in for an absent bound and does not cap a given one: 30 yields 2 through 30.
  // Callers may pass a bound that checkBound never saw, so 1 yields 2 through 2, not an empty
  // range.
  return {lower, std::max(lower, maxColumns.value_or(PhotoGridColumns::fixedLimit))};
}

PhotoGridColumns::PhotoGridColumns(std::int64_t count, std::optional<std::int64_t> maxColumns)
    : count_(count), maxColumns_(maxColumns) {
  checkBound(maxColumns_);
}

void PhotoGridColumns::setMaxColumns(std::optional<std::int64_t> maxColumns) {
  // Checked before the assignment, so a throw leaves the old bound in place.
  checkBound(maxColumns);
  maxColumns_ = maxColumns;
}

void PhotoGridColumns::setCount(std::int64_t wanted) { count_ = range().clamped(wanted); }

void PhotoGridColumns::increment() {
  // Written so that no count overflows: a count at or above the bound
  // becomes the bound.
  count_ = count_ < upper() ? count_ + 1 : upper();
}

// With a bound of 6, a count of 20 steps down to 19, whereas increment would take it to 6.
void PhotoGridColumns::decrement() { count_ = std::max(count_ - 1, range().lower); }

}  // namespace pelora
