/*
 * Checks the settings for browsing photos: the conversion of enum values to and from text, and the
 * column count of the photo grid. A PhotoGridColumns holds a count and an optional upper bound,
 * and photoGridColumnRange turns that bound into the range that limits changes to the count. The
 * cases centre on the edges: counts at or beyond a limit, bounds that are absent, and bounds too
 * small to be used.
 */
#include "SettingsModel/BrowsingSettings.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace pelora {
namespace {

TEST(BrowsingSettings, RawValuesConvertExactlyAndTitlesAreSeparate) {
  EXPECT_EQ(enumFromText<FilterField>("camera"), FilterField::camera);
  // Matching is exact: case and surrounding spaces count, and unknown text gives an empty
  // optional. Decoding JSON is as strict but throws instead.
  for (const char* text : {"Camera", "", " camera"}) EXPECT_EQ(enumFromText<FilterField>(text), std::nullopt);
  EXPECT_EQ(title(FilterField::captureDate), "Date");
  EXPECT_EQ(pluralTitle(FilterField::lens), "Lenses");
  EXPECT_EQ(std::vector<FilterField>(metadataFilterFields.begin(), metadataFilterFields.end()),
            (std::vector<FilterField>{FilterField::captureDate, FilterField::camera, FilterField::lens,
                                      FilterField::fileType, FilterField::group}));
  EXPECT_EQ(allCases<WorkingSetSort>(),
            (std::vector<WorkingSetSort>{WorkingSetSort::originalDateTime, WorkingSetSort::importOrder,
                                         WorkingSetSort::originalFileName, WorkingSetSort::rating}));
  EXPECT_EQ(title(WorkingSetSort::importOrder), "Date Added");
  EXPECT_EQ(encodeJSON(PhotoGridMode::regular), "\"regular\"");
  EXPECT_THROW(decodeJSON<PhotoGridMode>("\"Regular\""), DecodingError);
}

TEST(PhotoGridColumns, CountsStayWithinTwoAndTheBound) {
  struct Case {
    std::int64_t count;
    std::optional<std::int64_t> maxColumns;
    bool canIncrement, canDecrement;
    std::int64_t incremented, decremented;
  };
  // The row with 10 and a bound of 6 shows that the constructor keeps a count above its bound.
  // Incrementing then brings it down to 6, while decrementing goes one step to 9, still above the
  // bound.
  for (const Case& c : std::initializer_list<Case>{
           {12, std::nullopt, false, true, 12, 11},
           {2, std::nullopt, true, false, 3, 2},
           {10, 6, false, true, 6, 9},
           {4, 6, true, true, 5, 3},
       }) {
    PhotoGridColumns columns(c.count, c.maxColumns);
    EXPECT_EQ(columns.canIncrement(), c.canIncrement) << c.count;
    EXPECT_EQ(columns.canDecrement(), c.canDecrement) << c.count;
    PhotoGridColumns up = columns, down = columns;
    up.increment();
    down.decrement();
    EXPECT_EQ(up.count(), c.incremented) << c.count;
    EXPECT_EQ(down.count(), c.decremented) << c.count;
  }
  PhotoGridColumns columns;
  // Without a bound the limits are 2 and 12, so 100 becomes 12 and both 1 and -5 become 2.
  for (auto [wanted, expected] : {std::pair{1, 2}, {100, 12}, {7, 7}, {-5, 2}}) {
    columns.setCount(wanted);
    EXPECT_EQ(columns.count(), expected) << wanted;
  }
}

TEST(PhotoGridColumns, TheRangeRunsFromTwoToTheBoundOrTwelveAndIsNeverEmpty) {
  struct Case {
    std::optional<std::int64_t> maxColumns;
    PhotoGridColumnRange range;
  };
  // Twelve is only the default: a bound of 20 extends the range. A bound below two is raised to
  // two, which leaves a range of one value.
  for (const Case& c : std::initializer_list<Case>{
           {std::nullopt, {2, 12}}, {5, {2, 5}}, {2, {2, 2}}, {20, {2, 20}}, {1, {2, 2}}, {-3, {2, 2}}}) {
    EXPECT_EQ(photoGridColumnRange(c.maxColumns), c.range) << c.maxColumns.value_or(0);
  }
  const PhotoGridColumnRange range = photoGridColumnRange(5);
  EXPECT_EQ(range.clamped(1), 2);
  EXPECT_EQ(range.clamped(9), 5);
  EXPECT_TRUE(range.contains(5));
  EXPECT_FALSE(range.contains(6));
  EXPECT_EQ(PhotoGridColumns(3, 5).range(), range);
}

TEST(PhotoGridColumns, TheDefaultIsFourWithoutABoundAndABoundBelowTwoIsRefused) {
  EXPECT_EQ(PhotoGridColumns::defaultValue().count(), 4);
  EXPECT_EQ(PhotoGridColumns::defaultValue().maxColumns(), std::nullopt);
  // Both allow 2 to 12, but having no bound is not equal to having a bound of twelve.
  EXPECT_NE(PhotoGridColumns(4), PhotoGridColumns(4, 12));
  EXPECT_THROW(PhotoGridColumns(4, 1), std::invalid_argument);
  PhotoGridColumns columns(5, 8);
  EXPECT_THROW(columns.setMaxColumns(0), std::invalid_argument);
  // The refused call leaves the earlier bound in place.
  EXPECT_EQ(columns.maxColumns(), 8);
  columns.setMaxColumns(2);
  EXPECT_FALSE(columns.canIncrement());
}

}  // namespace
}  // namespace pelora
