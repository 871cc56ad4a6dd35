// The editor of a look-graph node holding a border: seven sliders, each
// writing its amount into the node's shared control at once, and the tool's
// switch, its reset and its audition in the header, on the tool-editor core.
#pragma once

#include <variant>

#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Tools/Border.h"
#include "FeatureStore/Action.h"

namespace pelora {

struct BorderEditorFeature {
  using Editor = ToolEditor<ToolControlModel<Border>>;
  using Value = Border;

  template <class Setting>
  using Slider = SliderControlFeature<Control<Setting>>;

  struct State : Editor::State {
    Slider<Border::Exposure>::State exposure;
    Slider<Border::Temperature>::State temperature;
    Slider<Border::Tint>::State tint;
    Slider<Border::Blur>::State blur;
    Slider<Border::Thickness>::State thickness;
    Slider<Border::Radius>::State radius;
    Slider<Border::AspectRatio>::State aspectRatio;

    State(Shared<Control<Border>> control, const EnabledContext& context);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, context, exposure, temperature, tint, blur, thickness, radius, aspectRatio)
  };

  PELORA_CONTROL_CASE(exposure, Slider<Border::Exposure>)
  PELORA_CONTROL_CASE(temperature, Slider<Border::Temperature>)
  PELORA_CONTROL_CASE(tint, Slider<Border::Tint>)
  PELORA_CONTROL_CASE(blur, Slider<Border::Blur>)
  PELORA_CONTROL_CASE(thickness, Slider<Border::Thickness>)
  PELORA_CONTROL_CASE(radius, Slider<Border::Radius>)
  PELORA_CONTROL_CASE(aspectRatio, Slider<Border::AspectRatio>)
  using isEnabled = Editor::isEnabled;
  using resetButtonTapped = Editor::resetButtonTapped;
  using setValue = Editor::setValue;
  struct Action : std::variant<exposure, temperature, tint, blur, thickness, radius, aspectRatio, isEnabled,
                              resetButtonTapped, setValue> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
