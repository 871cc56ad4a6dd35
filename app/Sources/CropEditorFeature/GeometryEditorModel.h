// The working copy of the geometry editor: the geometry component of the
// photo's edit (crop, orientation, perspective, auto crop) and the
// perspective view model that follows it. Every write of the component, whole
// or of any part, re-synchronises the perspective model within the same
// call; writing the model never touches the database (the editor commits).
// Also the tool the editor shows and the entry fields that can hold focus.
#pragma once

#include <functional>
#include <utility>

#include "Coding/Coding.h"
#include "CropEditorFeature/Internal/PerspectiveViewModel.h"
#include "EditingComponents/EditComponents.h"

namespace pelora {

class SharedKey;
template <class T>
class Shared;

// The tool the geometry editor shows, kept in the preference
// "geometryToolsMode" as its raw text ("crop" when missing or unknown).
enum class GeometryEditorToolsMode {
  crop,
  straighten,
  fullPerspective,
  horizontalPerspective,
  verticalPerspective,
  manualPerspective
};
PELORA_ENUM_TEXTS(GeometryEditorToolsMode, {crop, "crop"}, {straighten, "straighten"},
                  {fullPerspective, "fullPerspective"}, {horizontalPerspective, "horizontalPerspective"},
                  {verticalPerspective, "verticalPerspective"}, {manualPerspective, "manualPerspective"})

// The preference every geometry editor of the application shares.
Shared<GeometryEditorToolsMode> geometryToolsModePreference();

// The entry field holding keyboard focus: the custom ratio's width and
// height, and the straighten angle.
enum class GeometryEditorFocus { width, height, straighten };
PELORA_ENUM_TEXTS(GeometryEditorFocus, {width, "width"}, {height, "height"}, {straighten, "straighten"})

class GeometryEditorModel {
 public:
  GeometryEditorModel() : GeometryEditorModel(GeometryComponent{}) {}
  explicit GeometryEditorModel(GeometryComponent component);

  const GeometryComponent& component() const { return component_; }
  // Replaces the component and synchronises once.
  void setComponent(GeometryComponent component);
  // Changes the component in place (a flag, the ratio, one warp value) and
  // synchronises after `change`.
  template <class F>
  void modifyComponent(F&& change) {
    std::forward<F>(change)(component_);
    syncPerspectiveModel();
  }

  // Guides and view sizes are written directly; such writes synchronise
  // nothing.
  const PerspectiveViewModel& perspectiveModel() const { return perspectiveModel_; }
  PerspectiveViewModel& perspectiveModel() { return perspectiveModel_; }

  const CropSettings& cropSettings() const { return component_.crop.settings.value; }
  CropOrientation orientation() const { return component_.orientation.settings.value; }
  const PerspectiveWarpSettings& perspective() const { return component_.perspective.settings.value; }
  bool isAutoCrop() const { return component_.isAutoCrop; }
  // Crop, orientation or warp away from their defaults (switches and auto
  // crop not looked at).
  bool isModified() const;
  EffectiveCrop effectiveCrop() const { return {cropSettings(), perspective(), isAutoCrop()}; }

  bool operator==(const GeometryEditorModel&) const = default;

 private:
  // Copies crop centre, orientation, rotation and warp into the perspective
  // model, then lets it recompute its fit, context and quad guides.
  void syncPerspectiveModel();

  GeometryComponent component_;
  PerspectiveViewModel perspectiveModel_;
};

template <>
struct Dumper<GeometryEditorModel> {
  static void dump(std::string& out, const GeometryEditorModel& model);
};

}  // namespace pelora
