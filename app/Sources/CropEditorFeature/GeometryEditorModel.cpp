/*
 * Keeps the editor's working geometry and the perspective model derived from it in step. The
 * constructor and `setComponent` end in `syncPerspectiveModel`, so readers do not see guides that
 * belong to an older component.
 */
#include "CropEditorFeature/GeometryEditorModel.h"

#include "SharedState/Shared.h"

namespace pelora {

Shared<GeometryEditorToolsMode> geometryToolsModePreference() {
  return Shared<GeometryEditorToolsMode>(SharedKey::preference("geometryToolsMode"), GeometryEditorToolsMode::crop);
}

GeometryEditorModel::GeometryEditorModel(GeometryComponent component) : component_(std::move(component)) {
  syncPerspectiveModel();
}

void GeometryEditorModel::setComponent(GeometryComponent component) {
  component_ = std::move(component);
  syncPerspectiveModel();
}

bool GeometryEditorModel::isModified() const {
  // Stays false for a component whose auto crop flag alone was changed.
  return !(cropSettings() == Crop::defaultSettings()) || orientation() != CropOrientation::up ||
         !(perspective() == Perspective::defaultSettings());
}

void GeometryEditorModel::syncPerspectiveModel() {
  perspectiveModel_.setCropCenter(cropSettings().center);
  perspectiveModel_.setCropOrientation(orientation());
  perspectiveModel_.setRotationRadians(cropSettings().rotation.radians);
  perspectiveModel_.setWarpSettings(perspective());
  // Has to come last: it recomputes from the four values set above, and an earlier call would mix
  // new and old ones.
  perspectiveModel_.update();
}

void Dumper<GeometryEditorModel>::dump(std::string& out, const GeometryEditorModel& model) {
  out += "GeometryEditorModel(component: ";
  // Prints the component and the quad points; the perspective model's other values do not appear.
  dumpInto(out, model.component());
  const auto& quad = model.perspectiveModel().quadPoints();
  out += ", quadPoints: ";
  for (const Point& p : quad.list()) out += "(" + dumpValue(p.x) + ", " + dumpValue(p.y) + ")";
  out += ")";
}

}  // namespace pelora
