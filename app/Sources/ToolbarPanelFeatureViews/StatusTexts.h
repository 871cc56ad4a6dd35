// The texts of the toolbar's status panel and popover, and the rule that
// picks which summary the panel shows. Counts agree with their nouns in
// English ("1 photo", "0 photos"); formatted counts take the locale's
// grouping ("12,000").
#pragma once

#include <QString>
#include <array>
#include <cstdint>

#include "ToolbarPanelFeature/ToolbarPanelStatus.h"

namespace pelora {

// A count with the default locale's digit grouping.
QString formattedCount(std::int64_t count);

// The colour a summary text takes: the empty text's own hover style, the
// tint, or the element's hover style.
enum class SummaryTone { empty, tint, hover };

struct SelectionSummary {
  QString text;  // empty: nothing is shown
  SummaryTone tone = SummaryTone::hover;
  bool operator==(const SelectionSummary&) const = default;
};

// Where the shown photo is, or how many photos are selected or shown:
// "#3 of 12 selected", "#7 of 240 photos", "12 selected", "1 photo",
// "No Photos". A photo shown alone is placed in a multiple selection when it
// is part of it, else in the working set.
SelectionSummary selectionSummary(const SelectionInfo& info);

// "Exporting 12", "Adding 3": the summed counts of the sessions; "Waiting to
// add 3" while every import waits after the system's refusal.
QString exportingSummary(const ExportingInfo& info);
QString importingSummary(const ImportingInfo& info);
// "Edits wait: disk full", "Edits wait: project in use": the panel's
// summary while edits wait to be written (its tooltip says it whole).
QString editsWaitingSummary(const EditsInfo& info);
// Under the reason of an import that waits: it goes on by itself once the
// system allows it, or, waiting for room on a full disk, once the
// photographer has made room.
QString waitingAdvice(bool forRoom);

// Whether the badge row beside the menu chevron shows at all.
bool showsMigrationStatus(const ProjectInfo& info);
// Its tooltip: up to three parts joined by " · ", always with the plural
// "files" ("1 files missing " keeps its trailing blank).
QString migrationStatusTooltip(const ProjectInfo& info);

// The popover's project summary.
QString projectPhotoCountText(const ProjectInfo& info);  // "No Photos" or "3 photos"
QString volumeOfflineText(std::int64_t count);           // "3 files on disconnected drives"
QString fileMissingText(std::int64_t count);             // "1 file missing"
QString pendingMigrationsText(std::int64_t count);       // "4 data migrations"
QString reconnectAdvice();
QString movedFilesAdvice();
// One sentence, or two when unavailable files may hold the migration up.
QString migrationExplanation(const ProjectInfo& info);

// Which summary the status panel shows.
enum class ToolbarStatusPanelPreference { exporting, importing, selection };
inline constexpr std::array<ToolbarStatusPanelPreference, 3> kAllToolbarStatusPanelPreferences = {
    ToolbarStatusPanelPreference::exporting, ToolbarStatusPanelPreference::importing,
    ToolbarStatusPanelPreference::selection};

// The summary of a panel first shown: the imports while one runs, else the
// selection.
ToolbarStatusPanelPreference initialPreference(const ToolbarPanelStatus& status);
// The summary after the status changed from `before` to `after`: exports
// appearing show them and their end shows the selection; the same for
// imports; a new selection of one or more photos shows the selection when
// nothing runs. Anything else keeps `current`.
ToolbarStatusPanelPreference updatedPreference(ToolbarStatusPanelPreference current, const ToolbarPanelStatus& before,
                                               const ToolbarPanelStatus& after);
// A click: exporting → importing → selection → exporting.
ToolbarStatusPanelPreference steppedPreference(ToolbarStatusPanelPreference current);

}  // namespace pelora
