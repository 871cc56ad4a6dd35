// The browsing choices that settings and project rows share: the sort order
// of the working set, the filter facets, the grid's mode and columns. Each
// enumeration is stored and coded as the text of its case, exactly; a text
// that names no case is an error, never a default. Titles are for display
// only and are never stored.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "Coding/Coding.h"
#include "Database/EnumColumns.h"

namespace pelora {

// A record without data; all values are equal.
struct FeatureFlags {
  bool operator==(const FeatureFlags&) const = default;
};

enum class WorkingSetSort { originalDateTime, importOrder, originalFileName, rating };
PELORA_ENUM_TEXTS(WorkingSetSort, {originalDateTime, "originalDateTime"}, {importOrder, "importOrder"},
                  {originalFileName, "originalFileName"}, {rating, "rating"})

// "Capture Time", "Date Added", "File Name", "Rating".
std::string_view title(WorkingSetSort sort);

// A filter facet.
enum class FilterField { camera, lens, captureDate, fileType, group, rating };
PELORA_ENUM_TEXTS(FilterField, {camera, "camera"}, {lens, "lens"}, {captureDate, "captureDate"},
                  {fileType, "fileType"}, {group, "group"}, {rating, "rating"})

// "Camera", "Lens", "Date", "File Type", "Group", "Rating".
std::string_view title(FilterField field);
// "Cameras", "Lenses", "Dates", "File Types", "Groups", "Ratings".
std::string_view pluralTitle(FilterField field);
// The metadata facets in display order; the rating filter is a control of its
// own and is not among them.
inline constexpr std::array<FilterField, 5> metadataFilterFields{
    FilterField::captureDate, FilterField::camera, FilterField::lens, FilterField::fileType, FilterField::group};

enum class PhotoGridMode { extended, regular };
PELORA_ENUM_TEXTS(PhotoGridMode, {extended, "extended"}, {regular, "regular"})

// The column counts a photo grid may show: `lower` through `upper`, both
// included. Never empty: `upper` is at least `lower`.
struct PhotoGridColumnRange {
  std::int64_t lower = 2;
  std::int64_t upper = 12;

  bool contains(std::int64_t count) const { return count >= lower && count <= upper; }
  // `count` raised to `lower`, then lowered to `upper`.
  std::int64_t clamped(std::int64_t count) const { return count < lower ? lower : (count > upper ? upper : count); }
  bool operator==(const PhotoGridColumnRange&) const = default;
};

// The one rule for the grid's column counts, used by every control that
// changes them (zoom, the grid's buttons, the toolbar): 2 through
// max(2, `maxColumns`), or 2 through 12 without a bound.
PhotoGridColumnRange photoGridColumnRange(const std::optional<std::int64_t>& maxColumns);

// How many columns the photo grid shows, and at most how many it may grow to.
// The allowed range is `photoGridColumnRange(maxColumns)`. A count above a
// bound lowered later stays until it is changed.
class PhotoGridColumns {
 public:
  static constexpr std::int64_t minimumCount = 2;
  static constexpr std::int64_t fixedLimit = 12;

  // Four columns, no bound of its own.
  PhotoGridColumns() = default;
  // Throws std::invalid_argument for a `maxColumns` below 2, which would
  // leave no count allowed.
  explicit PhotoGridColumns(std::int64_t count, std::optional<std::int64_t> maxColumns = std::nullopt);
  static PhotoGridColumns defaultValue() { return {}; }

  std::int64_t count() const { return count_; }
  const std::optional<std::int64_t>& maxColumns() const { return maxColumns_; }
  // Sets the bound; throws std::invalid_argument (value unchanged) below 2.
  void setMaxColumns(std::optional<std::int64_t> maxColumns);

  PhotoGridColumnRange range() const { return photoGridColumnRange(maxColumns_); }
  // `maxColumns`, else 12.
  std::int64_t upper() const { return range().upper; }
  // The wanted count raised to 2, then lowered to `upper`.
  void setCount(std::int64_t wanted);
  // min(count + 1, upper).
  void increment();
  // max(count - 1, 2); a count above `upper` is not lowered to it.
  void decrement();
  bool canIncrement() const { return count_ < upper(); }
  bool canDecrement() const { return count_ > range().lower; }

  bool operator==(const PhotoGridColumns&) const = default;
  template <class Hasher>
  void hashInto(Hasher& hasher) const {
    hasher.combine(count_);
    hasher.combine(maxColumns_);
  }

 private:
  std::int64_t count_ = 4;
  std::optional<std::int64_t> maxColumns_;
};

}  // namespace pelora

PELORA_TEXT_ENUM_COLUMN(pelora::WorkingSetSort);
PELORA_TEXT_ENUM_COLUMN(pelora::FilterField);
PELORA_TEXT_ENUM_COLUMN(pelora::PhotoGridMode);
