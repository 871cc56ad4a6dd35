/*
 * Turns the sliders' actions into edits of the shared geometry model. reduce runs the binding
 * reducer first and then reduceSlidersMode, which hands a slider's value to setWarp along with the
 * warp field it belongs to. The edits are made inside the model's lock, and reduceSlidersMode
 * itself starts no effect.
 */
#include "CropEditorFeature/Modes/SlidersModeFeature.h"

#include <cmath>

#include "FeatureStore/Reducer.h"

namespace pelora {

namespace {


// Stores a warp value as it comes (the controls keep it in range). A value
// that is not finite would reach the database: it is ignored.
void setWarp(SlidersModeFeature::State& state, double value, double PerspectiveWarpSettings::*field) {
  // NaN or infinity returns before the lock is taken, so the old value stays.
  if (!std::isfinite(value)) return;
  state.geometryModel.withLock([&](GeometryEditorModel& model) {
    // The member pointer picks the one setting to write; the other warp settings keep their
    // values.
    model.modifyComponent([&](GeometryComponent& c) { c.perspective.settings.value.*field = value; });
  });
}

Effect<SlidersModeFeature::Action> reduceSlidersMode(SlidersModeFeature::State& state, const SlidersModeFeature::Action& action) {
  if (const auto* a = std::get_if<SlidersModeFeature::warpDesqueezeChanged>(&action)) {
    setWarp(state, a->value, &PerspectiveWarpSettings::desqueeze);
  } else if (const auto* a = std::get_if<SlidersModeFeature::warpLensShiftVChanged>(&action)) {
    setWarp(state, a->value, &PerspectiveWarpSettings::lensShiftV);
  } else if (const auto* a = std::get_if<SlidersModeFeature::warpLensShiftHChanged>(&action)) {
    setWarp(state, a->value, &PerspectiveWarpSettings::lensShiftH);
  } else if (const auto* a = std::get_if<SlidersModeFeature::warpShearChanged>(&action)) {
    setWarp(state, a->value, &PerspectiveWarpSettings::shear);
  } else if (std::holds_alternative<SlidersModeFeature::resetButtonTapped>(action)) {
    state.geometryModel.withLock([](GeometryEditorModel& model) {
      // The sliders never set the rotation, yet the reset clears it too. The other crop settings
      // stay as they are.
      model.modifyComponent([](GeometryComponent& c) { c.crop.settings.value.rotation = CropRotation::zero(); });
      model.modifyComponent([](GeometryComponent& c) { c.perspective = Perspective::defaultValue(); });
    });
  }
  return Effect<SlidersModeFeature::Action>::none();
}

}  // namespace

const std::vector<double>& SlidersModeFeature::desqueezePresets() {
  // Static, so the returned reference stays valid after the call.
  static const std::vector<double> presets{1.25, 1.3, 1.33, 1.5, 1.6, 1.8, 2.0};
  return presets;
}

Effect<SlidersModeFeature::Action> SlidersModeFeature::reduce(State& state, const Action& action) const {
  // Built on the first call and shared by every later one.
  static const auto body = combine(bindingReducer<SlidersModeFeature>(&binding::action), reducer<SlidersModeFeature>(&reduceSlidersMode));
  return body.reduce(state, action);
}

}  // namespace pelora
