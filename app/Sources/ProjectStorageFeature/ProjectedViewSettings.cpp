/*
 * Turns the project row's nullable view settings into a form with every field set, and back again
 * for saving. On the way out, values from the stream pass through one write-back function, which
 * reduces each to its persistable form, drops repeats and updates the row in a database write. The
 * form last handed on is the state kept between calls.
 */
#include "ProjectStorageFeature/ProjectedViewSettings.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "Concurrency/Cancellation.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora {

ProjectedViewSettings::ProjectedViewSettings(const ViewSettings& stored)
    : navSession(stored.projectMode.value_or(ProjectMode::grid)),
      canvasColor(stored.canvasColor.value_or(CanvasColor::darkGray)),
      gridMode(stored.gridMode.value_or(PhotoGridMode::extended)) {
  // The stored count is taken as it stands (no clamping): what the row holds
  // is what the window shows until the user changes it.
  gridColumns = PhotoGridColumns(stored.gridColumnCount.value_or(PhotoGridColumns::defaultValue().count()));
  zoomSettings.mode = ZoomSettings::Mode::inset;
  zoomSettings.inset = stored.zoomInset.value_or(ZoomSettings::Inset::small);
  zoomSettings.pixels = stored.zoomPixels.value_or(ZoomSettings::Pixels::actual);
}

ViewSettings ProjectedViewSettings::viewSettings() const {
  ProjectMode mode = navSession.mode();
  // A window cropping after grid is stored as grid; with no earlier mode recorded it is stored as
  // single.
  if (mode == ProjectMode::crop) mode = navSession.previousModeForCrop().value_or(ProjectMode::single);
  return ViewSettings{.canvasColor = canvasColor,
                      .zoomInset = zoomSettings.inset,
                      .zoomPixels = zoomSettings.pixels,
                      .gridColumnCount = gridColumns.count(),
                      .gridMode = gridMode,
                      .projectMode = mode};
}

void writeViewSettings(Connection& connection, const ViewSettings& settings) {
  // Values bind by position, so their order must match the SET list.
  connection.execute(
      "UPDATE projects SET canvasColor = ?, zoomInset = ?, zoomPixels = ?, gridColumnCount = ?, gridMode = ?, "
      "projectMode = ? WHERE id = 1",
      settings.canvasColor, settings.zoomInset, settings.zoomPixels, settings.gridColumnCount, settings.gridMode,
      settings.projectMode);
}

std::function<void(const ProjectedViewSettings&)> viewSettingsWriteBack(ViewSettings startingForm, Database writer) {
  // Shared so that copies of the returned function compare against one last form; nothing locks
  // it, so calls must not overlap.
  auto last = std::make_shared<ViewSettings>(std::move(startingForm));
  return [last, writer = std::move(writer)](const ProjectedViewSettings& value) {
    ViewSettings form = value.viewSettings();
    // A change of zoom mode alone leaves the form equal and costs no write.
    if (form == *last) return;
    *last = form;
    // Cancellation ends the write silently; other standard exceptions are reported here, so the
    // caller's loop goes on to later values.
    try {
      writer.write([&](Connection& connection) { writeViewSettings(connection, form); });
    } catch (const CancellationError&) {
    } catch (const std::exception& error) {
      reportIssue(std::string("persistViewSettings: ") + error.what());
    }
  };
}

void persistViewSettings(ViewSettings startingForm, AsyncStream<ProjectedViewSettings> changes,
                         const Database& writer) {
  const auto writeBack = viewSettingsWriteBack(std::move(startingForm), writer);
  while (auto value = changes.next()) writeBack(*value);
}

}  // namespace pelora
