/*
 * Checks the grid's layout arithmetic without any widgets. Requested columns, mode, grouping and
 * canvas size go into PhotoGridLayout::make, which returns the observable resolved layout and the
 * plain metrics; the metrics and the item counts of the sections then give a GridGeometry. The
 * first tests compare both results with values worked out by hand, and one covers copying a
 * resolved layout into a shared observed one. The last two check frames and lookups, first on one
 * known grid and then on random grids against a plain scan of the frames.
 */
#include <gtest/gtest.h>

#include <random>

#include "PhotoGridFeature/PhotoGridLayout.h"

namespace pelora {
namespace {

using PhotoGridLayout::Inputs;

// One input with its whole expected result. fitting is how many columns the width could take,
// while columns is what the request becomes after it is held between 1 and fitting.
struct LayoutCase {
  const char* name;
  Inputs inputs;
  std::optional<std::string> headerKind;
  std::int64_t fitting;
  std::int64_t columns;
  double itemWidth;
  PhotoMetadataLayout layout;
  double itemHeight;
  double headerHeight;
};

// With several columns the side insets are 20 and the gaps 10: (1000 - 40 - 30) / 4 = 232.5. A
// stacked band adds 124 to that square, giving 356.5. One column loses 80 instead, and its photo
// is no taller than its width or the height left over: min(920, 800 - 80 - 36) + 36 = 720.
TEST(PhotoGridLayoutTest, ResolvesColumnsBandsAndItemSizes) {
  using enum PhotoMetadataLayout;
  const auto extended = PhotoGridMode::extended;
  const auto regular = PhotoGridMode::regular;
  const LayoutCase cases[] = {
      {"four of nine", {4, extended, false, {1000, 800}}, {}, 9, 4, 232.5, stacked, 356.5, 0},
      {"one column fits the photo in the height", {1, extended, false, {1000, 800}}, {}, 9, 1, 920, line, 720, 0},
      {"two wide columns", {2, extended, false, {900, 800}}, {}, 8, 2, 425, compact, 495, 0},
      {"regular mode has no band", {2, regular, false, {900, 800}}, {}, 8, 2, 425, compact, 425, 0},
      {"only one fits", {4, extended, false, {100, 800}}, {}, 1, 1, 20, minimal, 72, 0},
      {"nothing asked gives one", {0, extended, false, {1000, 800}}, {}, 9, 1, 920, line, 720, 0},
      {"a negative ask gives one", {-3, regular, false, {1000, 800}}, {}, 9, 1, 920, line, 800 - 80, 0},
      {"asked beyond what fits", {12, extended, false, {500, 800}}, {}, 4, 4, 107.5, minimal, 159.5, 0},
      {"three huge columns stay stacked", {3, extended, false, {5000, 800}}, {}, 45, 3, 1646.6666666666667, stacked,
       1770.6666666666667, 0},
      {"grouped with a header kind", {4, extended, true, {1000, 800}}, "section-header", 9, 4, 232.5, stacked, 356.5,
       44},
      {"grouped without a header kind", {4, extended, true, {1000, 800}}, {}, 9, 4, 232.5, stacked, 356.5, 0},
      {"grouped in one column", {1, extended, true, {1000, 800}}, "section-header", 9, 1, 920, line, 720, 0},
      {"a header kind without grouping", {4, extended, false, {1000, 800}}, "section-header", 9, 4, 232.5, stacked,
       356.5, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto made = PhotoGridLayout::make(c.inputs, c.headerKind);
    EXPECT_EQ(made.resolved->maxFittingColumns.get(), c.fitting);
    EXPECT_EQ(made.resolved->columns.get(), c.columns);
    EXPECT_EQ(made.resolved->photoMetadataLayout.get(), c.layout);
    // The mode passes through from the inputs, but the canvas colour is not an input, so a fresh
    // result holds the default.
    EXPECT_EQ(made.resolved->photoGridMode.get(), c.inputs.mode);
    EXPECT_EQ(made.resolved->canvasColor.get(), CanvasColor::middleGray);
    EXPECT_EQ(made.metrics.columns, c.columns);
    EXPECT_DOUBLE_EQ(made.metrics.itemWidth, c.itemWidth);
    EXPECT_DOUBLE_EQ(made.metrics.itemHeight, c.itemHeight);
    // Header heights are the constants 0 or 44, so they compare exactly, while the widths come
    // from divisions and need the tolerance of EXPECT_DOUBLE_EQ.
    EXPECT_EQ(made.metrics.headerHeight, c.headerHeight);
  }
}

// The extra insets, 50 and 30, come off the photo and not the band: 800 - 80 - 36 - 80 = 604, plus
// the band of 36. At height 90 the photo would get 90 - 80 - 36 = -26, which is held at 0, so only
// the band remains.
TEST(PhotoGridLayoutTest, TheSinglePhotoFitsBetweenTheVerticalInsetsAndNeverGoesNegative) {
  const Inputs inputs{1, PhotoGridMode::extended, false, {1000, 800}};
  EXPECT_DOUBLE_EQ(PhotoGridLayout::make(inputs, {}, {50, 30}).metrics.itemHeight, 36 + (800 - 80 - 36 - 80));
  const Inputs flat{1, PhotoGridMode::extended, false, {1000, 90}};
  EXPECT_DOUBLE_EQ(PhotoGridLayout::make(flat).metrics.itemHeight, 36);
}

TEST(PhotoGridLayoutTest, BandsFollowTheAvailableWidthAndTheColumnCandidates) {
  using enum PhotoMetadataLayout;
  // The column count sets the roomiest layout allowed (line for one, compact for two, stacked for
  // three) and the width can only step down from there. 700 still gives line and 699.9 does not,
  // so that limit is inclusive.
  struct Case {
    std::int64_t columns;
    double width;
    PhotoMetadataLayout layout;
  };
  for (const auto& c : std::initializer_list<Case>{{1, 700, line},
                                                   {1, 699.9, compact},
                                                   {2, 5000, compact},
                                                   {2, 399, stacked},
                                                   {3, 5000, stacked},
                                                   {3, 149, minimal},
                                                   {3, 10, minimal}}) {
    const auto extended = PhotoGridLayout::metadataLayout(c.columns, PhotoGridMode::extended, c.width);
    EXPECT_EQ(extended.layout, c.layout) << c.columns << " at " << c.width;
    EXPECT_EQ(extended.height, metadataHeight(c.layout));
    // Regular mode makes the same choice of layout but gives it a height of 0.
    EXPECT_EQ(PhotoGridLayout::metadataLayout(c.columns, PhotoGridMode::regular, c.width),
              (PhotoGridLayout::MetadataChoice{c.layout, 0}));
  }
}

TEST(PhotoGridLayoutTest, AssigningTellsEachPropertysObserversOnlyOfAChange) {
  ResolvedGridLayout shared;
  int columns = 0;
  int fitting = 0;
  int layout = 0;
  // Observing does not call back at once: the layout counter below stays at 0 although its
  // property already holds a value.
  auto t1 = shared.columns.observe([&] { ++columns; });
  auto t2 = shared.maxFittingColumns.observe([&] { ++fitting; });
  auto t3 = shared.photoMetadataLayout.observe([&] { ++layout; });
  // Set to something other than the default, so that the last check can tell whether assignLayout
  // leaves the canvas colour alone.
  shared.canvasColor.set(CanvasColor::black);

  const auto made = PhotoGridLayout::make({4, PhotoGridMode::extended, false, {1000, 800}});
  shared.assignLayout(*made.resolved);
  // The second, equal assignment must be silent, which keeps each counter at one or less.
  shared.assignLayout(*made.resolved);
  EXPECT_EQ(columns, 1);
  EXPECT_EQ(fitting, 1);
  EXPECT_EQ(layout, 0);  // `stacked` was already the value
  EXPECT_EQ(shared.columns.get(), 4);
  EXPECT_EQ(shared.canvasColor.get(), CanvasColor::black);
}

TEST(GridGeometryTest, RowsFillTheWidthAndCloseUpUnderTheirItems) {
  const auto made = PhotoGridLayout::make({4, PhotoGridMode::extended, true, {1000, 800}}, "section-header");
  // Five items in four columns make a full row and a row of one; the second section has one row of
  // three.
  const GridGeometry geometry = made.geometry({5, 3});
  const double h = 356.5;

  EXPECT_EQ(geometry.headerFrame(0), (Rect{20, 0, 960, 44}));
  EXPECT_EQ(geometry.itemFrame({0, 0}), (Rect{20, 64, 232.5, h}));
  // The last column ends at the right inset.
  EXPECT_DOUBLE_EQ(geometry.itemFrame({0, 3}).maxX(), 1000 - 20);
  // The next row starts one spacing under the photo and band above it.
  EXPECT_DOUBLE_EQ(geometry.itemFrame({0, 4}).minY(), 64 + h + 10);
  // Header 44, gap 20, two rows of 356.5 with 10 between them, and 20 below: the second section
  // starts at 807.
  const double secondTop = 44 + 20 + 2 * h + 10 + 20;
  EXPECT_EQ(geometry.headerFrame(1), (Rect{20, secondTop, 960, 44}));
  EXPECT_EQ(geometry.itemFrame({1, 2}), (Rect{20 + 2 * 242.5, secondTop + 64, 232.5, h}));
  EXPECT_DOUBLE_EQ(geometry.contentHeight(), secondTop + 44 + 20 + h + 20);

  EXPECT_EQ(geometry.item({21, 65}), (GridIndex{0, 0}));
  // The first item ends at 20 + 232.5 = 252.5 and the next starts at 262.5.
  EXPECT_EQ(geometry.item({253, 65}), std::nullopt);  // the gap between two items
  EXPECT_EQ(geometry.item({21, 10}), std::nullopt);   // the header
  EXPECT_EQ(geometry.item({21 + 3 * 242.5, 64 + h + 20}), std::nullopt);  // beyond the short last row
  // The probe covers 806 to 808, so it reaches one unit into the second header, which starts at
  // 807.
  EXPECT_EQ(geometry.headers({0, secondTop - 1, 1000, 2}), (std::vector<std::int64_t>{1}));
  EXPECT_TRUE(GridGeometry(made.metrics, {}).items({0, 0, 1000, 1000}).empty());
}

// For random sections, columns and widths the arithmetic lookups agree with
// the frames: every centre hits its own item, and the items meeting a
// rectangle are exactly those a scan of every frame finds.
TEST(GridGeometryTest, LookupsAgreeWithTheFramesForRandomLayouts) {
  // The fixed seed repeats the same layouts on each run with one standard library; the
  // distributions may give other values with another library.
  std::mt19937_64 random(61);
  for (int round = 0; round < 200; ++round) {
    std::uniform_int_distribution<int> sections(0, 6);
    // A size of 0 is included, so empty sections occur between filled ones.
    std::uniform_int_distribution<int> sizes(0, 23);
    std::vector<std::int64_t> counts(static_cast<std::size_t>(sections(random)));
    for (auto& count : counts) count = sizes(random);
    // Columns from -1 to 13 reach past both ends of the allowed range. Braces evaluate left to
    // right, so columns, width and height are drawn in a fixed order. A width of at least 80 keeps
    // the single column, width less 80, from going negative.
    const Inputs inputs{std::uniform_int_distribution<int>(-1, 13)(random),
                        round % 3 == 0 ? PhotoGridMode::regular : PhotoGridMode::extended, round % 2 == 0,
                        {std::uniform_real_distribution<double>(80, 2600)(random),
                         std::uniform_real_distribution<double>(100, 1400)(random)}};
    const GridGeometry geometry = PhotoGridLayout::make(inputs, "section-header").geometry(counts);
    SCOPED_TRACE(::testing::Message() << "round " << round << " width " << inputs.size.width << " columns "
                                      << inputs.columns);

    std::vector<std::pair<GridIndex, Rect>> frames;
    for (std::int64_t s = 0; s < geometry.sectionCount(); ++s) {
      for (std::int64_t i = 0; i < geometry.itemCount(s); ++i) {
        const Rect frame = geometry.itemFrame({s, i});
        frames.emplace_back(GridIndex{s, i}, frame);
        // Fatal assertions stop at the first mismatch, and the trace above names the round that
        // caused it.
        ASSERT_EQ(geometry.item({frame.midX(), frame.midY()}), (GridIndex{s, i}));
        ASSERT_LE(frame.maxY(), geometry.contentHeight());
      }
    }
    std::uniform_real_distribution<double> x(-50, inputs.size.width + 50);
    std::uniform_real_distribution<double> y(-50, geometry.contentHeight() + 50);
    std::uniform_real_distribution<double> extent(0, 900);
    for (int probe = 0; probe < 20; ++probe) {
      const Rect rect{x(random), y(random), extent(random), extent(random)};
      std::vector<GridIndex> expected;
      for (const auto& [index, frame] : frames) {
        // Strict comparisons: a rectangle that only touches an item's edge does not meet it. The
        // frames were gathered by section and then item, so items() must also answer in that
        // order.
        if (frame.minX() < rect.maxX() && rect.minX() < frame.maxX() && frame.minY() < rect.maxY() &&
            rect.minY() < frame.maxY())
          expected.push_back(index);
      }
      ASSERT_EQ(geometry.items(rect), expected) << rect.x << "," << rect.y << " " << rect.width << "x" << rect.height;
    }
  }
}

}  // namespace
}  // namespace pelora
