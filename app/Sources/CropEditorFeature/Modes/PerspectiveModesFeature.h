// The guide-based perspective modes of the geometry editor (full,
// horizontal, vertical): four guides joined into a quadrilateral are laid
// along edges that ought to be upright or level, and "Apply Perspective"
// solves, off the main thread, the crop rotation and warp settings that make
// them so. It edits only the shared working copy; the editor commits.
#pragma once

#include <cstddef>
#include <variant>

#include "Coding/Coding.h"
#include "CropEditorFeature/GeometryEditorModel.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "SharedState/Shared.h"

namespace pelora {

// The warp is not the identity, the crop is turned, or a guide has moved.
bool hasPerspectiveChanges(const GeometryEditorModel& model);

// full for fullPerspective, horizontal for horizontalPerspective, vertical
// for every other tools mode.
PerspectiveCorrectionMode correctionMode(GeometryEditorToolsMode toolsMode);

struct PerspectiveModesFeature {
  struct State {
    Shared<GeometryEditorModel> geometryModel;
    Shared<GeometryEditorToolsMode> toolsMode;

    explicit State(Shared<GeometryEditorModel> model)
        : geometryModel(std::move(model)), toolsMode(geometryToolsModePreference()) {}
    PELORA_RECORD(State, geometryModel, toolsMode)
  };

  struct Delegate {
    struct didCalculate {
      PELORA_EMPTY_CASE(didCalculate, "didCalculate")
    };
    using Case = std::variant<didCalculate>;
  };

  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  // The solved rotation (degrees), lens shifts (degrees) and shear.
  struct perspectiveCorrectionCalculationFinished {
    double rotation = 0, lensShiftV = 0, lensShiftH = 0, shear = 0;
    PELORA_CASE(perspectiveCorrectionCalculationFinished, "perspectiveCorrectionCalculationFinished", rotation,
                lensShiftV, lensShiftH, shear)
  };
  // A guide (0 tl, 1 tr, 2 br, 3 bl) dragged to a centred display position.
  struct quadPointMoved {
    std::size_t index = 0;
    double x = 0, y = 0;
    PELORA_CASE(quadPointMoved, "quadPointMoved", index, x, y)
  };
  struct confirmButtonTapped {
    PELORA_EMPTY_CASE(confirmButtonTapped, "confirmButtonTapped")
  };
  struct delegate {
    Delegate::Case message;
    PELORA_CASE(delegate, "delegate", message)
  };
  struct resetButtonTapped {
    PELORA_EMPTY_CASE(resetButtonTapped, "resetButtonTapped")
  };
  using Action = std::variant<binding, perspectiveCorrectionCalculationFinished, quadPointMoved, confirmButtonTapped,
                              delegate, resetButtonTapped>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
