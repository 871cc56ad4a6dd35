// The straighten mode of the geometry editor: the photo is levelled by a
// guide line dragged onto an edge that should be level or upright, solved
// into the crop rotation that makes it horizontal or vertical (whichever is
// nearer), or by a typed or stepped angle. It writes only the crop rotation
// of the shared working copy (and the guide's ends in its perspective view
// model); the editor commits.
#pragma once

#include <cstddef>
#include <variant>

#include "Coding/Coding.h"
#include "CropEditorFeature/GeometryEditorModel.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "SharedState/Shared.h"

namespace pelora {

struct StraightenModeFeature {
  struct State {
    Shared<GeometryEditorModel> geometryModel;

    // The rotation is not 0 or the guide has left its default place.
    bool hasChanges() const;
    PELORA_RECORD(State, geometryModel)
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
  // The solved rotation, degrees.
  struct calculationResponse {
    double rotation = 0;
    PELORA_CASE(calculationResponse, "calculationResponse", rotation)
  };
  struct cropRotationDegreesChanged {
    double degrees = 0;
    PELORA_CASE(cropRotationDegreesChanged, "cropRotationDegreesChanged", degrees)
  };
  // An end of the guide dragged (index 0 left, 1 right), and released.
  struct quadPointChanged {
    std::size_t index = 0;
    double x = 0, y = 0;
    PELORA_CASE(quadPointChanged, "quadPointChanged", index, x, y)
  };
  struct quadPointCommit {
    std::size_t index = 0;
    double x = 0, y = 0;
    PELORA_CASE(quadPointCommit, "quadPointCommit", index, x, y)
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
  using Action = std::variant<binding, calculationResponse, cropRotationDegreesChanged, quadPointChanged,
                              quadPointCommit, confirmButtonTapped, delegate, resetButtonTapped>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
