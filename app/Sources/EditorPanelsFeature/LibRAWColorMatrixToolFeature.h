// The colour-matrix choice of the LibRaw input editor: "Best Available"
// (no key: the renderer picks) or one of the matrices the render service
// found for the photo, as a picker over the shared LibRaw settings. The
// options are fixed when the state is built; a photo with other matrices
// gets a new state.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "EditorPanelsFeature/Controls/PickerControlFeature.h"
#include "EditsModel/InputUsingLibRAW.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "PhotoRenderingClient/AvailableColorMatrices.h"

namespace pelora {

struct LibRAWColorMatrixToolFeature {
  using MatrixPicker = PickerControlFeature<Control<InputUsingLibRAW::ColorMatrix>, std::optional<ColorMatrixKey>>;

  struct State {
    Shared<InputUsingLibRAW> control;
    std::optional<AvailableColorMatrices> availableMatrices;
    MatrixPicker::State colorMatrix;

    State(Shared<InputUsingLibRAW> control, std::optional<AvailableColorMatrices> availableMatrices,
          const EnabledContext& parent);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, availableMatrices, colorMatrix)
  };

  // "Best Available" first, then one entry per available matrix in the
  // service's order, named by its type (two of one type read alike and
  // differ by key).
  static std::vector<MatrixPicker::Option> colorMatrixOptions(
      const std::optional<AvailableColorMatrices>& availableMatrices);

  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  struct colorMatrix {
    MatrixPicker::Action action;
    PELORA_CASE(colorMatrix, "colorMatrix", action)
  };
  struct Action : std::variant<binding, colorMatrix> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
