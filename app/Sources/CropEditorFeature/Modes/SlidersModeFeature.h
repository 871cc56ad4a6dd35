// The manual perspective mode of the geometry editor: four sliders set the
// warp directly (vertical and horizontal lens shift, shear, and desqueeze,
// shown as "Aspect", with an input and a menu of presets), and a reset
// returns the crop rotation and the warp to their defaults. It edits only the
// shared working copy; the editor commits.
#pragma once

#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "CropEditorFeature/GeometryEditorModel.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "SharedState/Shared.h"

namespace pelora {

struct SlidersModeFeature {
  struct State {
    Shared<GeometryEditorModel> geometryModel;
    PELORA_RECORD(State, geometryModel)
  };

  // 1.25, 1.3, 1.33, 1.5, 1.6, 1.8, 2.0.
  static const std::vector<double>& desqueezePresets();

  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  struct warpDesqueezeChanged {
    double value = 1;
    PELORA_CASE(warpDesqueezeChanged, "warpDesqueezeChanged", value)
  };
  struct warpLensShiftVChanged {
    double value = 0;
    PELORA_CASE(warpLensShiftVChanged, "warpLensShiftVChanged", value)
  };
  struct warpLensShiftHChanged {
    double value = 0;
    PELORA_CASE(warpLensShiftHChanged, "warpLensShiftHChanged", value)
  };
  struct warpShearChanged {
    double value = 0;
    PELORA_CASE(warpShearChanged, "warpShearChanged", value)
  };
  struct resetButtonTapped {
    PELORA_EMPTY_CASE(resetButtonTapped, "resetButtonTapped")
  };
  using Action = std::variant<binding, warpDesqueezeChanged, warpLensShiftVChanged, warpLensShiftHChanged,
                              warpShearChanged, resetButtonTapped>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
