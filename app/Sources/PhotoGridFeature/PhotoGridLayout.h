// The photo grid's layout: how the requested columns, the grid mode, the
// grouping and the size of the visible area become the frames of the cells
// and section headers, the columns in use and the metadata band every cell
// shows. Plain values and arithmetic; no widget is involved, so painting,
// the visible ids and hit tests all ask the same geometry.
//
// Metrics, in points:
//   columns that fit   f = max(1, floor(width / 110))   (narrowest band 100, plus 10)
//   columns in use     n = 1 when fewer than 1 are asked, else min(asked, f)
//   one column         insets 40 on every side, 40 between rows; item width w = width − 80;
//                      band chosen for w − 10; photo height = min(height − top − bottom − band − 80, w);
//                      item height = band + photo height; no header
//   n ≥ 2 columns      insets 20, 10 between rows and between items;
//                      item width w = (width − 40 − 10(n − 1)) / n (the row's width shared by its items);
//                      band chosen for w − 10; item height = w + band;
//                      a 44-point header above each section when grouped and a header kind is given
//   band               the widest candidate for n whose minimum width is at most the available width,
//                      else `minimal`; its height in `extended` mode, 0 in `regular` mode
//
// Geometry of section s with c items (rows r = ceil(c / n)), stacked from y = 0:
//   height(s)   = header + inset + r·itemHeight + max(r − 1, 0)·rowSpacing + inset
//   header(s)   = (inset, top(s), width − 2·inset, header)                       (header > 0 only)
//   item(s, i)  = (inset + (i mod n)(w + itemSpacing), top(s) + header + inset + (i div n)(itemHeight + rowSpacing),
//                  w, itemHeight)
// A section's top is the sum of the heights before it; lookups search those
// tops, so a frame or a hit test costs O(log sections) and nothing is kept
// per item.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "CanvasColor/CanvasColor.h"
#include "Geometry/Geometry.h"
#include "ObservableValue/ObservableValue.h"
#include "SettingsModel/BrowsingSettings.h"

namespace pelora {

// The metadata layouts of a cell, narrowest content first.
enum class PhotoMetadataLayout { minimal, stacked, compact, line };

inline constexpr std::array<PhotoMetadataLayout, 4> allPhotoMetadataLayouts = {
    PhotoMetadataLayout::minimal, PhotoMetadataLayout::stacked, PhotoMetadataLayout::compact,
    PhotoMetadataLayout::line};

// The narrowest band width a layout fits into: 100, 150, 400, 700.
double minimumWidth(PhotoMetadataLayout layout);
// The band's height in `extended` mode: 52, 124, 70, 36.
double metadataHeight(PhotoMetadataLayout layout);
// The layouts a cell may take with `columns` in use, widest first.
std::span<const PhotoMetadataLayout> metadataLayoutCandidates(std::int64_t columns);

// What the grid's views read of the layout in force. Each property tells its
// own observers, and only when its value changes.
class ResolvedGridLayout {
 public:
  ObservableValue<std::int64_t> columns{1};
  ObservableValue<std::int64_t> maxFittingColumns{12};
  ObservableValue<PhotoGridMode> photoGridMode{PhotoGridMode::extended};
  ObservableValue<PhotoMetadataLayout> photoMetadataLayout{PhotoMetadataLayout::stacked};
  // Set by whoever shows the grid; the layout leaves it alone.
  ObservableValue<CanvasColor> canvasColor{CanvasColor::middleGray};

  // Takes the four layout properties of `other`, each written only when it
  // differs; the canvas colour stays.
  void assignLayout(const ResolvedGridLayout& other);
};

// Where one cell is: its section and its index in that section.
struct GridIndex {
  std::int64_t section = 0;
  std::int64_t item = 0;
  bool operator==(const GridIndex&) const = default;
  friend auto operator<=>(const GridIndex&, const GridIndex&) = default;
};

// The per-section metrics of one layout; every section shares them.
struct GridMetrics {
  std::int64_t columns = 1;
  double width = 0;         // of the whole view
  double inset = 40;        // on every side of a section
  double rowSpacing = 40;   // between rows of one section
  double itemSpacing = 0;   // between the items of a row
  double itemWidth = 0;
  double itemHeight = 0;
  double headerHeight = 0;  // 0: no header
  std::optional<std::string> headerElementKind;
  bool operator==(const GridMetrics&) const = default;
};

// The metrics laid over sections of given sizes.
class GridGeometry {
 public:
  GridGeometry() = default;
  GridGeometry(GridMetrics metrics, std::vector<std::int64_t> sectionCounts);

  const GridMetrics& metrics() const { return metrics_; }
  std::int64_t sectionCount() const { return static_cast<std::int64_t>(counts_.size()); }
  std::int64_t itemCount(std::int64_t section) const { return counts_.at(static_cast<std::size_t>(section)); }
  double contentHeight() const { return tops_.empty() ? 0 : tops_.back(); }

  Rect itemFrame(GridIndex index) const;
  // None when the layout has no headers.
  std::optional<Rect> headerFrame(std::int64_t section) const;
  Rect sectionFrame(std::int64_t section) const;

  // The items whose frames overlap `rect` (an edge alone does not), in
  // section and item order.
  std::vector<GridIndex> items(const Rect& rect) const;
  // The sections whose headers overlap `rect`.
  std::vector<std::int64_t> headers(const Rect& rect) const;
  // The item whose frame holds `point`, if any.
  std::optional<GridIndex> item(const Point& point) const;

  bool operator==(const GridGeometry&) const = default;

 private:
  std::int64_t rows(std::int64_t count) const;
  double sectionHeight(std::int64_t count) const;
  // The first section whose bottom lies below `y`.
  std::size_t sectionBelow(double y) const;
  double firstRowTop(std::int64_t section) const;

  GridMetrics metrics_;
  std::vector<std::int64_t> counts_;
  std::vector<double> tops_;  // tops_[s] is the top of section s; the last entry the content height
};

namespace PhotoGridLayout {

struct Inputs {
  std::int64_t columns = 4;
  PhotoGridMode mode = PhotoGridMode::extended;
  bool grouped = false;
  Size size;
  bool operator==(const Inputs&) const = default;
};

struct VerticalInsets {
  double top = 0;
  double bottom = 0;
};

struct MetadataChoice {
  PhotoMetadataLayout layout = PhotoMetadataLayout::minimal;
  double height = 0;
  bool operator==(const MetadataChoice&) const = default;
};

struct Section {
  GridMetrics metrics;
  PhotoMetadataLayout layout = PhotoMetadataLayout::minimal;
};

struct Made {
  GridMetrics metrics;
  std::shared_ptr<ResolvedGridLayout> resolved;
  // The metrics laid over sections of these sizes.
  GridGeometry geometry(std::vector<std::int64_t> sectionCounts) const {
    return GridGeometry(metrics, std::move(sectionCounts));
  }
};

inline constexpr double columnWidthForFitting = 110;

// At least 1.
std::int64_t maxFittingColumns(double width);
std::int64_t columnsInUse(std::int64_t requested, std::int64_t maxFitting);
MetadataChoice metadataLayout(std::int64_t columns, PhotoGridMode mode, double width);
// `height` is the frame's height less the top and bottom insets.
Section singlePhotoSection(PhotoGridMode mode, double width, double height);
// `columns` is 2 or more.
Section gridSection(PhotoGridMode mode, std::int64_t columns, double width);
// The width must be positive (a view of no width gets no layout).
Made make(const Inputs& inputs, std::optional<std::string> headerElementKind = std::nullopt,
          VerticalInsets verticalInsets = {});

}  // namespace PhotoGridLayout

}  // namespace pelora
