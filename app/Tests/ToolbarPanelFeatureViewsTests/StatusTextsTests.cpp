// The status panel's texts and the rule that picks its summary.
#include <gtest/gtest.h>

#include <QLocale>

#include "ToolbarPanelFeatureViews/StatusTexts.h"

namespace pelora {
namespace {

using P = ToolbarStatusPanelPreference;

const UUID exportId = UUID::fromString("00000000-0000-4000-8000-0000000000E1").value();

TEST(StatusTexts, SelectionSummaries) {
  struct Case {
    SelectionInfo info;
    SelectionSummary expected;
  };
  // Positions are stored from 0 and shown from 1. With several selected, a shown photo is placed
  // in the selection: index 2 of 12 reads "#3 of 12 selected". With one selected it is placed in
  // the working set: index 6 of 240 reads "#7 of 240 photos". In the grid, where the first field
  // is false, several selected give just their number, and a lone photo reads "1 photo", not "#1
  // of 1".
  const Case cases[] = {
      {{true, 2, 12, 40, 100}, {"#3 of 12 selected", SummaryTone::tint}},
      {{true, 6, 1, 6, 240}, {"#7 of 240 photos", SummaryTone::hover}},
      // A shown photo outside a multiple selection is placed in the working set.
      {{true, std::nullopt, 2, 4, 10}, {"#5 of 10 photos", SummaryTone::hover}},
      {{true, std::nullopt, 0, std::nullopt, 10}, {"", SummaryTone::hover}},
      {{false, 0, 12, 0, 240}, {"12 selected", SummaryTone::tint}},
      {{false, 0, 1, 0, 1}, {"1 photo", SummaryTone::hover}},
      {{false, std::nullopt, 0, std::nullopt, 240}, {"240 photos", SummaryTone::hover}},
      {{false, 3, 1, 3, 240}, {"#4 of 240 photos", SummaryTone::hover}},
      {{false, std::nullopt, 0, std::nullopt, 0}, {"No Photos", SummaryTone::empty}},
      {{true, std::nullopt, 0, std::nullopt, 0}, {"No Photos", SummaryTone::empty}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected.text.toStdString());
    EXPECT_EQ(selectionSummary(c.info), c.expected);
  }
}

TEST(StatusTexts, BadgesAndTheirTooltip) {
  // The total of 500 photos does not matter; one missing file or a pending migration is enough to
  // show the badge.
  EXPECT_FALSE(showsMigrationStatus(ProjectInfo{500, 0, 0, 0}));
  EXPECT_TRUE(showsMigrationStatus(ProjectInfo{500, 0, 0, 1}));
  EXPECT_TRUE(showsMigrationStatus(ProjectInfo{500, 3, 0, 0}));
  // Parts whose count is zero are left out, so the separator stands only between parts that are
  // present.
  EXPECT_EQ(migrationStatusTooltip(ProjectInfo{9, 0, 2, 1}),
            QString::fromUtf8("2 files on disconnected drives \u00B7 1 files missing "));
  EXPECT_EQ(migrationStatusTooltip(ProjectInfo{9, 4, 1, 0}),
            QString::fromUtf8("1 files on disconnected drives \u00B7 4 data migrations to complete"));
}

TEST(StatusTexts, PopoverTextsAgreeWithTheirCounts) {
  // Digit grouping follows the default locale, so it is fixed here; "12,000" below would otherwise
  // depend on the machine. The setting applies to the whole process and outlives this test.
  QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
  EXPECT_EQ(projectPhotoCountText(ProjectInfo{0, 0, 0, 0}), "No Photos");
  EXPECT_EQ(projectPhotoCountText(ProjectInfo{1, 0, 0, 0}), "1 photo");
  EXPECT_EQ(volumeOfflineText(3), "3 files on disconnected drives");
  EXPECT_EQ(volumeOfflineText(1), "1 file on disconnected drives");
  EXPECT_EQ(fileMissingText(2), "2 files missing");
  EXPECT_EQ(formattedCount(12000), "12,000");
  EXPECT_EQ(exportingSummary(ExportingInfo{{{exportId, 0, 12000}}}), "Exporting 12000") << "%lld is plain digits";
  // Two pending migrations alone give one sentence; a missing file adds the second.
  EXPECT_EQ(migrationExplanation(ProjectInfo{0, 2, 0, 0}), "Project data is being updated to the latest formats.");
  EXPECT_EQ(migrationExplanation(ProjectInfo{0, 2, 0, 1}),
            "Project data is being updated to the latest formats. Missing files may delay completion.");
}

// Sessions always get the same id, progress and count, so two statuses made with the same flags
// differ only in the selected count.
ToolbarPanelStatus status(bool exporting, bool importing, std::int64_t selected = 0) {
  ToolbarPanelStatus s;
  if (exporting) s.exporting.sessions = {{exportId, 0.5, 4}};
  if (importing) s.importing.sessions = {{7, 0.5, 4}};
  s.selection.selectedCount = selected;
  return s;
}

TEST(StatusPanelPreference, FollowsSessionsStartingAndEnding) {
  // Only a running import changes what a new window opens on; a running export leaves it on the
  // selection.
  EXPECT_EQ(initialPreference(status(false, true)), P::importing) << "a window opened during an import";
  EXPECT_EQ(initialPreference(status(true, false)), P::selection);
  EXPECT_EQ(initialPreference(status(false, false)), P::selection);

  struct Case {
    const char* name;
    P current;
    ToolbarPanelStatus before, after;
    P expected;
  };
  // The rule compares the status before with the status after. A session kind that starts is
  // shown, and one that ends gives way to the selection, even if the other kind is still running.
  // A changed selection is shown only when nothing runs and something is still selected: going
  // from 1 to 2 switches, from 2 to 0 does not.
  const Case cases[] = {
      {"an export starts", P::selection, status(false, false), status(true, false), P::exporting},
      {"the export ends", P::exporting, status(true, false), status(false, false), P::selection},
      {"an import ends while an export runs", P::importing, status(true, true), status(true, false), P::selection},
      {"a second export starting changes nothing", P::selection, status(true, false), status(true, false),
       P::selection},
      {"a selection during an import keeps the choice", P::exporting, status(false, true, 1), status(false, true, 2),
       P::exporting},
      {"a selection with nothing running shows it", P::exporting, status(false, false, 1), status(false, false, 2),
       P::selection},
      {"deselecting everything keeps the choice", P::importing, status(false, false, 2), status(false, false, 0),
       P::importing},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(updatedPreference(c.current, c.before, c.after), c.expected);
  }
}

TEST(StatusPanelPreference, ThreeClicksComeBack) {
  // No step may stay in place and three steps must return, which rules out a cycle of two.
  // Together with the two steps pinned below, selection has to lead back to exporting.
  for (P start : kAllToolbarStatusPanelPreferences) {
    EXPECT_NE(steppedPreference(start), start);
    EXPECT_EQ(steppedPreference(steppedPreference(steppedPreference(start))), start);
  }
  EXPECT_EQ(steppedPreference(P::exporting), P::importing);
  EXPECT_EQ(steppedPreference(P::importing), P::selection);
}

}  // namespace
}  // namespace pelora
