// The status records: the combined figures of running sessions and equality
// that sees every field and the order of sessions.
#include <gtest/gtest.h>

#include "ToolbarPanelFeature/ToolbarPanelStatus.h"

namespace pelora {
namespace {

const UUID a = UUID::fromString("00000000-0000-4000-8000-00000000000A").value();
const UUID b = UUID::fromString("00000000-0000-4000-8000-00000000000B").value();

TEST(ToolbarPanelStatus, OverallFiguresAreTheMeanProgressAndTheSumOfCounts) {
  // With no sessions the mean would divide by zero, so an empty list has to give 0 explicitly.
  EXPECT_EQ(ExportingInfo{}.overallProgress(), 0);
  EXPECT_EQ(ExportingInfo{}.overallCount(), 0);
  EXPECT_EQ(ImportingInfo{}.overallProgress(), 0);
  EXPECT_EQ(ImportingInfo{}.overallCount(), 0);

  const ExportingInfo exporting{{{a, 0.2, 3}, {b, 0.6, 5}}};
  // The mean is (0.2 + 0.6) / 2 = 0.4, not weighted by the counts 3 and 5, which would give 0.45.
  // The comparison allows for floating point rounding.
  EXPECT_DOUBLE_EQ(exporting.overallProgress(), 0.4);
  EXPECT_EQ(exporting.overallCount(), 8);
  const ImportingInfo importing{{{1, 0.2, 3}, {2, 0.6, 5}}};
  EXPECT_DOUBLE_EQ(importing.overallProgress(), 0.4);
  EXPECT_EQ(importing.overallCount(), 8);
}

TEST(ToolbarPanelStatus, EqualityComparesSessionsInOrderAndAbsentIndexesAlike) {
  ToolbarPanelStatus status;
  status.exporting = ExportingInfo{{{a, 0.2, 3}, {b, 0.6, 5}}};
  status.selection = SelectionInfo{true, std::nullopt, 0, 4, 10};

  ToolbarPanelStatus same = status;
  EXPECT_EQ(same, status);

  ToolbarPanelStatus progressed = status;
  progressed.exporting.sessions[1].progress = 0.7;
  EXPECT_NE(progressed, status);

  ToolbarPanelStatus swapped = status;
  // The same two sessions with the same totals, only in another order: combined figures alone
  // would call these equal.
  std::swap(swapped.exporting.sessions[0], swapped.exporting.sessions[1]);
  EXPECT_NE(swapped, status);

  ToolbarPanelStatus indexed = status;
  // The original has no selection index. Index 0 is a real place, the first selected photo, so it
  // must not be treated as missing.
  indexed.selection.selectionIndex = 0;
  EXPECT_NE(indexed, status) << "a present index never equals an absent one";
}

}  // namespace
}  // namespace pelora
