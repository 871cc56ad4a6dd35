// The working form of a project's stored view settings: every field
// present, so the window always has a mode, a surround, grid columns, a grid
// mode and a zoom. The project row keeps only the persistable part (six
// nullable columns); the zoom mode, the grid's column bound and the mode to
// return to from crop live only as long as the window.
#pragma once

#include "Database/Database.h"
#include "ProjectModel/Browsing/ViewSettings.h"
#include "SettingsModel/BrowsingSettings.h"
#include "SharedState/Shared.h"

namespace pelora {

struct ProjectedViewSettings {
  NavSession navSession;
  CanvasColor canvasColor = CanvasColor::darkGray;
  PhotoGridColumns gridColumns;
  PhotoGridMode gridMode = PhotoGridMode::extended;
  ZoomSettings zoomSettings;

  ProjectedViewSettings() = default;
  // Absent stored fields take: mode grid, darkGray, 4 columns, extended,
  // inset small, pixels actual. The zoom mode is always inset; no column
  // bound and no previous mode are derived.
  explicit ProjectedViewSettings(const ViewSettings& viewSettings);

  // The persistable form, all six fields present. Crop is never stored: it
  // persists as the mode crop returns to, or single.
  ViewSettings viewSettings() const;

  bool operator==(const ProjectedViewSettings&) const = default;
};

// Writes the whole view-settings column group of the project row (id 1).
void writeViewSettings(Connection& connection, const ViewSettings& viewSettings);

// The write-back of each change of the settings' persistable form to the
// project row, one write at a time: the answered function takes the
// settings' values in order and writes each form that differs from the one
// before it, starting from `startingForm`. A failed write is reported as a
// runtime issue and the next value is written again.
std::function<void(const ProjectedViewSettings&)> viewSettingsWriteBack(ViewSettings startingForm, Database writer);
// The write-back over values of `settings.changes()` taken earlier, with the
// form current then, until the stream ends or the running task is cancelled.
// The starting form is taken apart from the stream because the stream keeps
// only the newest value: a change made before the loop reads its first value
// must still be written.
void persistViewSettings(ViewSettings startingForm, AsyncStream<ProjectedViewSettings> changes,
                         const Database& writer);

}  // namespace pelora
