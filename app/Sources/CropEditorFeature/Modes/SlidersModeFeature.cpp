#include "CropEditorFeature/Modes/SlidersModeFeature.h"

#include <cmath>

#include "FeatureStore/Reducer.h"

namespace pelora {

namespace {

using F = SlidersModeFeature;

// Stores a warp value as it comes (the controls keep it in range). A value
// that is not finite would reach the database: it is ignored.
void setWarp(F::State& state, double value, double PerspectiveWarpSettings::*field) {
  if (!std::isfinite(value)) return;
  state.geometryModel.withLock([&](GeometryEditorModel& model) {
    model.modifyComponent([&](GeometryComponent& c) { c.perspective.settings.value.*field = value; });
  });
}

Effect<F::Action> reduceCore(F::State& state, const F::Action& action) {
  if (const auto* a = std::get_if<F::warpDesqueezeChanged>(&action)) {
    setWarp(state, a->value, &PerspectiveWarpSettings::desqueeze);
  } else if (const auto* a = std::get_if<F::warpLensShiftVChanged>(&action)) {
    setWarp(state, a->value, &PerspectiveWarpSettings::lensShiftV);
  } else if (const auto* a = std::get_if<F::warpLensShiftHChanged>(&action)) {
    setWarp(state, a->value, &PerspectiveWarpSettings::lensShiftH);
  } else if (const auto* a = std::get_if<F::warpShearChanged>(&action)) {
    setWarp(state, a->value, &PerspectiveWarpSettings::shear);
  } else if (std::holds_alternative<F::resetButtonTapped>(action)) {
    state.geometryModel.withLock([](GeometryEditorModel& model) {
      model.modifyComponent([](GeometryComponent& c) { c.crop.settings.value.rotation = CropRotation::zero(); });
      model.modifyComponent([](GeometryComponent& c) { c.perspective = Perspective::defaultValue(); });
    });
  }
  return Effect<F::Action>::none();
}

}  // namespace

const std::vector<double>& F::desqueezePresets() {
  static const std::vector<double> presets{1.25, 1.3, 1.33, 1.5, 1.6, 1.8, 2.0};
  return presets;
}

Effect<F::Action> F::reduce(State& state, const Action& action) const {
  static const auto body = combine(bindingReducer<F>(&binding::action), reducer<F>(&reduceCore));
  return body.reduce(state, action);
}

}  // namespace pelora
