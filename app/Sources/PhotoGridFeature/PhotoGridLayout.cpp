/*
 * Turns a view's size, mode and requested columns into metrics, lays those over sections and
 * answers where things are. make settles the columns, builds one Section for a single photo or a
 * grid, adds the header and fills a new ResolvedGridLayout. GridGeometry sums the section tops
 * once, in its constructor, and later lookups read them. Going from a rect or point back to items,
 * the arithmetic only estimates a row and column and itemFrame decides, so the rule that places a
 * cell stands in one place.
 */
#include "PhotoGridFeature/PhotoGridLayout.h"

#include <algorithm>
#include <cmath>

namespace pelora {

namespace {

// Widest first, since metadataLayout takes the first candidate that fits: minimum widths of 700,
// 400, 150 and 100. With minimal in front, nothing behind it would be chosen.
constexpr std::array<PhotoMetadataLayout, 4> oneColumnCandidates = {
    PhotoMetadataLayout::line, PhotoMetadataLayout::compact, PhotoMetadataLayout::stacked,
    PhotoMetadataLayout::minimal};
// No line layout here, even where it would fit: two columns in a 1600-point view leave (1600 − 40
// − 10) / 2 − 10 = 765 for the band, past 700, and the cell still gets compact.
constexpr std::array<PhotoMetadataLayout, 3> twoColumnCandidates = {
    PhotoMetadataLayout::compact, PhotoMetadataLayout::stacked, PhotoMetadataLayout::minimal};
constexpr std::array<PhotoMetadataLayout, 2> manyColumnCandidates = {PhotoMetadataLayout::stacked,
                                                                     PhotoMetadataLayout::minimal};

constexpr double singleInset = 40;
constexpr double gridInset = 20;
constexpr double gridSpacing = 10;
constexpr double headerHeight = 44;

// Overlap with area: touching edges do not count.
bool overlaps(const Rect& a, const Rect& b) {
  return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() && b.minY() < a.maxY();
}

std::int64_t clampIndex(double value, std::int64_t last) {
  if (!(value > 0)) return 0;
  if (value >= static_cast<double>(last)) return last;
  return static_cast<std::int64_t>(value);
}

}  // namespace

double minimumWidth(PhotoMetadataLayout layout) {
  switch (layout) {
    case PhotoMetadataLayout::minimal: return 100;
    case PhotoMetadataLayout::stacked: return 150;
    case PhotoMetadataLayout::compact: return 400;
    case PhotoMetadataLayout::line: return 700;
  }
  return 100;
}

double metadataHeight(PhotoMetadataLayout layout) {
  switch (layout) {
    case PhotoMetadataLayout::minimal: return 52;
    case PhotoMetadataLayout::stacked: return 124;
    case PhotoMetadataLayout::compact: return 70;
    case PhotoMetadataLayout::line: return 36;
  }
  return 52;
}

std::span<const PhotoMetadataLayout> metadataLayoutCandidates(std::int64_t columns) {
  if (columns <= 1) return oneColumnCandidates;
  if (columns == 2) return twoColumnCandidates;
  return manyColumnCandidates;
}

void ResolvedGridLayout::assignLayout(const ResolvedGridLayout& other) {
  columns.set(other.columns.get());
  maxFittingColumns.set(other.maxFittingColumns.get());
  photoGridMode.set(other.photoGridMode.get());
  photoMetadataLayout.set(other.photoMetadataLayout.get());
}

// -- Geometry ---------------------------------------------------------------------

GridGeometry::GridGeometry(GridMetrics metrics, std::vector<std::int64_t> sectionCounts)
    : metrics_(std::move(metrics)), counts_(std::move(sectionCounts)) {
  if (metrics_.columns < 1) metrics_.columns = 1;
  tops_.reserve(counts_.size() + 1);
  double top = 0;
  tops_.push_back(top);
  // By reference, so a negative count is stored as 0 and the lookups see the corrected value. An
  // empty section still adds its header and two insets to the running top.
  for (auto& count : counts_) {
    count = std::max<std::int64_t>(count, 0);
    top += sectionHeight(count);
    tops_.push_back(top);
  }
}

// Division rounded up: 10 items in 4 columns give (10 + 3) / 4 = 3 rows, and no items give 3 / 4 =
// 0.
std::int64_t GridGeometry::rows(std::int64_t count) const { return (count + metrics_.columns - 1) / metrics_.columns; }

double GridGeometry::sectionHeight(std::int64_t count) const {
  const auto r = static_cast<double>(rows(count));
  return metrics_.headerHeight + 2 * metrics_.inset + r * metrics_.itemHeight +
         std::max(r - 1, 0.0) * metrics_.rowSpacing;
}

double GridGeometry::firstRowTop(std::int64_t section) const {
  return tops_[static_cast<std::size_t>(section)] + metrics_.headerHeight + metrics_.inset;
}

// Finds the first bottom strictly greater than y. With tops 0, 360 and 500, a y of 360 gives
// section 1, and 500 gives 2, the section count, which callers must check before indexing. A
// negative y gives 0.
std::size_t GridGeometry::sectionBelow(double y) const {
  // tops_[s + 1] is the bottom of section s.
  auto found = std::upper_bound(tops_.begin() + 1, tops_.end(), y);
  return static_cast<std::size_t>(found - (tops_.begin() + 1));
}

// With four columns of 100-point items, inset 20 and spacing 10, item 6 is in row 1, column 2, at
// x = 20 + 2 · 110 = 240. The index is not checked here; its section must exist.
Rect GridGeometry::itemFrame(GridIndex index) const {
  const std::int64_t n = metrics_.columns;
  const auto row = static_cast<double>(index.item / n);
  const auto column = static_cast<double>(index.item % n);
  return Rect{metrics_.inset + column * (metrics_.itemWidth + metrics_.itemSpacing),
              firstRowTop(index.section) + row * (metrics_.itemHeight + metrics_.rowSpacing), metrics_.itemWidth,
              metrics_.itemHeight};
}

std::optional<Rect> GridGeometry::headerFrame(std::int64_t section) const {
  if (metrics_.headerHeight <= 0) return std::nullopt;
  return Rect{metrics_.inset, tops_[static_cast<std::size_t>(section)], metrics_.width - 2 * metrics_.inset,
              metrics_.headerHeight};
}

Rect GridGeometry::sectionFrame(std::int64_t section) const {
  const auto s = static_cast<std::size_t>(section);
  return Rect{0, tops_[s], metrics_.width, tops_[s + 1] - tops_[s]};
}

std::vector<GridIndex> GridGeometry::items(const Rect& rect) const {
  std::vector<GridIndex> found;
  if (rect.isEmpty()) return found;
  const std::int64_t n = metrics_.columns;
  const double rowStride = metrics_.itemHeight + metrics_.rowSpacing;
  const double columnStride = metrics_.itemWidth + metrics_.itemSpacing;
  for (std::size_t s = sectionBelow(rect.minY()); s < counts_.size() && tops_[s] < rect.maxY(); ++s) {
    const std::int64_t count = counts_[s];
    if (count == 0) continue;
    const auto section = static_cast<std::int64_t>(s);
    const double first = firstRowTop(section);
    const std::int64_t lastRow = rows(count) - 1;
    // The arithmetic finds the candidates; one row and column of slack on
    // each side, filtered by the frames themselves, keeps rounding from
    // losing an item at an edge.
    const std::int64_t r0 = std::max<std::int64_t>(clampIndex((rect.minY() - first) / rowStride, lastRow) - 1, 0);
    // With rows 100 high, a stride of 110 and first at 20, a rect from y 130 to 230 estimates row
    // 1 at both ends and widens to rows 0 to 2. Row 0 ends at 120 and row 2 begins at 240, so the
    // overlap test keeps row 1 alone.
    const std::int64_t r1 = std::min(clampIndex((rect.maxY() - first) / rowStride, lastRow) + 1, lastRow);
    std::int64_t c0 = 0;
    std::int64_t c1 = n - 1;
    if (n > 1 && columnStride > 0) {
      c0 = std::max<std::int64_t>(clampIndex((rect.minX() - metrics_.inset) / columnStride, n - 1) - 1, 0);
      c1 = std::min(clampIndex((rect.maxX() - metrics_.inset) / columnStride, n - 1) + 1, n - 1);
    }
    for (std::int64_t r = r0; r <= r1; ++r) {
      for (std::int64_t c = c0; c <= c1; ++c) {
        const GridIndex index{section, r * n + c};
        // The last row may be partly filled; indices rise along a row, so the first one past the
        // end finishes it.
        if (index.item >= count) break;
        if (overlaps(itemFrame(index), rect)) found.push_back(index);
      }
    }
  }
  return found;
}

std::vector<std::int64_t> GridGeometry::headers(const Rect& rect) const {
  std::vector<std::int64_t> found;
  if (metrics_.headerHeight <= 0 || rect.isEmpty()) return found;
  for (std::size_t s = sectionBelow(rect.minY()); s < counts_.size() && tops_[s] < rect.maxY(); ++s) {
    const auto section = static_cast<std::int64_t>(s);
    if (overlaps(*headerFrame(section), rect)) found.push_back(section);
  }
  return found;
}

std::optional<GridIndex> GridGeometry::item(const Point& point) const {
  const std::size_t s = sectionBelow(point.y);
  // sectionBelow looks at bottoms alone and answers 0 for a point above the content, so the top is
  // tested as well.
  if (s >= counts_.size() || counts_[s] == 0 || point.y < tops_[s]) return std::nullopt;
  const auto section = static_cast<std::int64_t>(s);
  const std::int64_t n = metrics_.columns;
  const std::int64_t count = counts_[s];
  const std::int64_t lastRow = rows(count) - 1;
  const std::int64_t row = clampIndex((point.y - firstRowTop(section)) / (metrics_.itemHeight + metrics_.rowSpacing),
                                      lastRow);
  const double columnStride = metrics_.itemWidth + metrics_.itemSpacing;
  const std::int64_t column =
      n > 1 && columnStride > 0 ? clampIndex((point.x - metrics_.inset) / columnStride, n - 1) : 0;
  // Rounding may put the estimate one off, so its neighbours are tried too. A point in a gap or an
  // inset lies in none of these frames and falls through to no item.
  for (std::int64_t r = std::max<std::int64_t>(row - 1, 0); r <= std::min(row + 1, lastRow); ++r) {
    for (std::int64_t c = std::max<std::int64_t>(column - 1, 0); c <= std::min(column + 1, n - 1); ++c) {
      const GridIndex index{section, r * n + c};
      if (index.item < count && itemFrame(index).contains(point)) return index;
    }
  }
  return std::nullopt;
}

// -- Building -----------------------------------------------------------------------

namespace PhotoGridLayout {

std::int64_t maxFittingColumns(double width) {
  if (!(width >= columnWidthForFitting)) return 1;
  // No view is a million columns wide; the bound keeps the conversion defined.
  return static_cast<std::int64_t>(std::min(std::floor(width / columnWidthForFitting), 1e6));
}

std::int64_t columnsInUse(std::int64_t requested, std::int64_t maxFitting) {
  if (requested < 1) return 1;
  return std::min(requested, maxFitting);
}

// An available width of 200 with two columns passes over compact (400) and takes stacked (150); 90
// fits nothing and leaves minimal. Regular mode still reports a layout, with a height of 0.
MetadataChoice metadataLayout(std::int64_t columns, PhotoGridMode mode, double width) {
  PhotoMetadataLayout chosen = PhotoMetadataLayout::minimal;
  for (auto candidate : metadataLayoutCandidates(columns)) {
    if (minimumWidth(candidate) <= width) {
      chosen = candidate;
      break;
    }
  }
  return {chosen, mode == PhotoGridMode::extended ? metadataHeight(chosen) : 0};
}

// At 800 by 600 in extended mode the content is 720 wide, the band is line at 36, and the photo is
// min(600 − 36 − 80, 720) = 484 high. Item and insets then make 520 + 80 = 600, the view's height;
// in a much taller view the content width is the limit.
Section singlePhotoSection(PhotoGridMode mode, double width, double height) {
  const double contentWidth = std::max(width - 2 * singleInset, 0.0);
  const MetadataChoice band = metadataLayout(1, mode, contentWidth - 10);
  // A view shorter than its margins and band shows a photo of no height
  // rather than a negative one.
  const double photoHeight = std::max(std::min(height - band.height - 2 * singleInset, contentWidth), 0.0);
  Section section;
  section.layout = band.layout;
  section.metrics = GridMetrics{.columns = 1,
                                .width = width,
                                .inset = singleInset,
                                .rowSpacing = singleInset,
                                .itemSpacing = 0,
                                .itemWidth = contentWidth,
                                .itemHeight = band.height + photoHeight,
                                .headerHeight = 0,
                                .headerElementKind = std::nullopt};
  return section;
}

// Four columns at 470 give (470 − 40 − 30) / 4 = 100 per item. The band has 90, less than any
// minimum, so it is minimal, and items are 152 high in extended mode, 100 in regular.
Section gridSection(PhotoGridMode mode, std::int64_t columns, double width) {
  const auto n = static_cast<double>(columns);
  // Both insets come off the row: the photo area is exactly as tall as the
  // item is wide, so rows close up with no gap under them.
  const double itemWidth = std::max((width - 2 * gridInset - gridSpacing * (n - 1)) / n, 0.0);
  const MetadataChoice band = metadataLayout(columns, mode, itemWidth - 10);
  Section section;
  section.layout = band.layout;
  section.metrics = GridMetrics{.columns = columns,
                                .width = width,
                                .inset = gridInset,
                                .rowSpacing = gridSpacing,
                                .itemSpacing = gridSpacing,
                                .itemWidth = itemWidth,
                                .itemHeight = itemWidth + band.height,
                                .headerHeight = 0,
                                .headerElementKind = std::nullopt};
  return section;
}

Made make(const Inputs& inputs, std::optional<std::string> headerElementKind, VerticalInsets verticalInsets) {
  const double width = inputs.size.width;
  const std::int64_t fitting = maxFittingColumns(width);
  // The columns in use, not those requested, pick the branch below: 4 asked in a 200-point view,
  // where one fits, gives the single-photo layout.
  const std::int64_t columns = columnsInUse(inputs.columns, fitting);
  Section section = columns == 1 ? singlePhotoSection(inputs.mode, width,
                                                      inputs.size.height - verticalInsets.top - verticalInsets.bottom)
                                 : gridSection(inputs.mode, columns, width);
  // The header can be added after the section is built because no item size depends on it.
  if (columns >= 2 && inputs.grouped && headerElementKind) {
    section.metrics.headerHeight = headerHeight;
    section.metrics.headerElementKind = std::move(headerElementKind);
  }
  auto resolved = std::make_shared<ResolvedGridLayout>();
  resolved->columns.set(columns);
  resolved->maxFittingColumns.set(fitting);
  resolved->photoGridMode.set(inputs.mode);
  resolved->photoMetadataLayout.set(section.layout);
  return Made{std::move(section.metrics), std::move(resolved)};
}

}  // namespace PhotoGridLayout

}  // namespace pelora
