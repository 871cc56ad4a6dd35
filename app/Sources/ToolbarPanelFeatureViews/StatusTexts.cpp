/*
 * Builds the status strings from plain count structs and works out which summary comes next. The
 * functions hold no state, so the caller keeps the preference: initialPreference gives the first
 * one, updatedPreference takes it along with the old and new status, and steppedPreference moves
 * it on a click. Stored indices count from zero and are raised by one for display. The sentences
 * use ungrouped digits or countedNoun; formattedCount is for callers that want grouping.
 */
#include "ToolbarPanelFeatureViews/StatusTexts.h"

#include <QLocale>
#include <QStringList>

#include "LocalizedText/CountedNoun.h"

namespace pelora {

namespace {

QString counted(std::int64_t count, const char* noun) {
  return QString::fromStdString(countedNoun(count, noun));
}
QString digits(std::int64_t count) { return QString::number(count); }

}  // namespace

QString formattedCount(std::int64_t count) {
  QLocale locale;
  // OmitGroupSeparator may be set on the default locale; clearing that one bit on this local copy
  // turns grouping on and leaves the other number options as they were.
  locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
  return locale.toString(static_cast<qlonglong>(count));
}

// The first matching case wins. For a photo shown alone with selectionIndex 2 among 12 selected,
// the text is "#3 of 12 selected"; with only one selected, the selection is passed over and
// totalIndex 6 of 240 gives "#7 of 240 photos".
SelectionSummary selectionSummary(const SelectionInfo& info) {
  if (info.totalCount == 0) return {QStringLiteral("No Photos"), SummaryTone::empty};
  if (info.isPrimary) {
    if (info.selectedCount >= 2 && info.selectionIndex)
      return {QStringLiteral("#%1 of %2 selected").arg(digits(*info.selectionIndex + 1), digits(info.selectedCount)),
              SummaryTone::tint};
    if (info.totalIndex)
      return {QStringLiteral("#%1 of %2").arg(digits(*info.totalIndex + 1), counted(info.totalCount, "photo")),
              SummaryTone::hover};
    // A photo shown alone whose place is unknown gives an empty text, not a bare count.
    return {};
  }
  if (info.selectedCount >= 2) return {QStringLiteral("%1 selected").arg(digits(info.selectedCount)), SummaryTone::tint};
  // With a single photo a position says nothing, so the text is "1 photo" and not "#1 of 1 photo".
  if (!info.totalIndex || info.totalCount < 2) return {counted(info.totalCount, "photo"), SummaryTone::hover};
  return {QStringLiteral("#%1 of %2").arg(digits(*info.totalIndex + 1), counted(info.totalCount, "photo")),
          SummaryTone::hover};
}

QString exportingSummary(const ExportingInfo& info) {
  return QStringLiteral("Exporting %1").arg(digits(info.overallCount()));
}
QString importingSummary(const ImportingInfo& info) {
  if (info.isWaiting()) return QStringLiteral("Waiting to add %1").arg(digits(info.overallCount()));
  return QStringLiteral("Adding %1").arg(digits(info.overallCount()));
}
QString waitingAdvice(bool forRoom) {
  if (forRoom) return QStringLiteral("Free up space on the disk; adding goes on by itself once there is room.");
  return QStringLiteral("Adding goes on by itself once the system allows it.");
}

bool showsMigrationStatus(const ProjectInfo& info) {
  return info.pendingMigrationCount >= 1 || info.volumeOfflineItemCount + info.fileMissingItemCount >= 1;
}

QString migrationStatusTooltip(const ProjectInfo& info) {
  QStringList parts;
  if (info.volumeOfflineItemCount >= 1) parts << digits(info.volumeOfflineItemCount) + " files on disconnected drives";
  if (info.fileMissingItemCount > 0) parts << digits(info.fileMissingItemCount) + " files missing ";
  if (info.pendingMigrationCount > 0) parts << digits(info.pendingMigrationCount) + " data migrations to complete";
  return parts.join(QString::fromUtf8(" \u00B7 "));
}

QString projectPhotoCountText(const ProjectInfo& info) {
  return info.totalCount == 0 ? QStringLiteral("No Photos") : counted(info.totalCount, "photo");
}
QString volumeOfflineText(std::int64_t count) { return counted(count, "file") + " on disconnected drives"; }
QString fileMissingText(std::int64_t count) { return counted(count, "file") + " missing"; }
QString pendingMigrationsText(std::int64_t count) { return QStringLiteral("%1 data migrations").arg(digits(count)); }
QString reconnectAdvice() { return QStringLiteral("Reconnect the drive to make these files available again."); }
QString movedFilesAdvice() {
  return QString::fromUtf8("Files have moved or been deleted. Update the folder\u2019s location in the sidebar.");
}

QString migrationExplanation(const ProjectInfo& info) {
  const QString sentence = QStringLiteral("Project data is being updated to the latest formats.");
  if (info.volumeOfflineItemCount + info.fileMissingItemCount < 1) return sentence;
  return QStringLiteral("%1 Missing files may delay completion.").arg(sentence);
}

ToolbarStatusPanelPreference initialPreference(const ToolbarPanelStatus& status) {
  return status.importing.sessions.empty() ? ToolbarStatusPanelPreference::selection
                                           : ToolbarStatusPanelPreference::importing;
}

ToolbarStatusPanelPreference updatedPreference(ToolbarStatusPanelPreference current, const ToolbarPanelStatus& before,
                                               const ToolbarPanelStatus& after) {
  using P = ToolbarStatusPanelPreference;
  P preference = current;
  const bool exporting = !after.exporting.sessions.empty();
  const bool importing = !after.importing.sessions.empty();
  // Both sides are booleans: "had none before" equals "has some now" exactly when exports started
  // or ended. Going from 0 to 1 session shows the exports and from 1 to 0 the selection, while 1
  // to 2 compares false with true and keeps the summary a click may have chosen.
  if (before.exporting.sessions.empty() == exporting) preference = exporting ? P::exporting : P::selection;
  // This test comes second, so when exports and imports both start in one update, the imports are
  // shown.
  if (before.importing.sessions.empty() == importing) preference = importing ? P::importing : P::selection;
  // Only a change of the count matters here: picking a different single photo leaves the summary
  // alone.
  if (before.selection.selectedCount != after.selection.selectedCount && after.selection.selectedCount >= 1 &&
      !exporting && !importing)
    preference = P::selection;
  return preference;
}

ToolbarStatusPanelPreference steppedPreference(ToolbarStatusPanelPreference current) {
  using P = ToolbarStatusPanelPreference;
  switch (current) {
    case P::exporting: return P::importing;
    case P::importing: return P::selection;
    case P::selection: return P::exporting;
  }
  return P::selection;
}

QString editsWaitingSummary(const EditsInfo& info) {
  return info.waitsForRoom ? QStringLiteral("Edits wait: disk full") : QStringLiteral("Edits wait: project in use");
}

}  // namespace pelora
