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

  struct exposure {
    Slider<Border::Exposure>::Action action;
    PELORA_CASE(exposure, "exposure", action)
  };
  struct temperature {
    Slider<Border::Temperature>::Action action;
    PELORA_CASE(temperature, "temperature", action)
  };
  struct tint {
    Slider<Border::Tint>::Action action;
    PELORA_CASE(tint, "tint", action)
  };
  struct blur {
    Slider<Border::Blur>::Action action;
    PELORA_CASE(blur, "blur", action)
  };
  struct thickness {
    Slider<Border::Thickness>::Action action;
    PELORA_CASE(thickness, "thickness", action)
  };
  struct radius {
    Slider<Border::Radius>::Action action;
    PELORA_CASE(radius, "radius", action)
  };
  struct aspectRatio {
    Slider<Border::AspectRatio>::Action action;
    PELORA_CASE(aspectRatio, "aspectRatio", action)
  };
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
