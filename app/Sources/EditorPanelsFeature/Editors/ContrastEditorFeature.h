// The editor of a look-graph node holding the contrast tool (the node named
// "Grading"): nine sliders, one per grading amount, each writing its
// member's `amount` into the tool's shared control at once, plus the tool's
// switch, its reset and its audition in the header, on the tool-editor
// core. The sliders of the non-linear amounts move the shown value (0 at
// every default) and store it through the setting's own mapping.
#pragma once

#include <variant>

#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Tools/Contrast.h"
#include "FeatureStore/Action.h"

namespace pelora {

struct ContrastEditorFeature {
  using Editor = ToolEditor<ToolControlModel<Contrast>>;
  using Value = Contrast;

  template <class Setting>
  using Slider = SliderControlFeature<Control<Setting>>;
  using GainSlider = Slider<Contrast::Gain>;
  using PowerSlider = Slider<Contrast::Power>;
  using LiftSlider = Slider<Contrast::Lift>;
  using OffsetSlider = Slider<Contrast::Offset>;
  using ShadowsSlider = Slider<Contrast::Shadow>;
  using HighlightSlider = Slider<Contrast::Highlight>;
  using ContrastSlider = Slider<Contrast::ContrastAmount>;
  using PivotSlider = Slider<Contrast::ContrastPivot>;
  using SaturationSlider = Slider<Contrast::Saturation>;

  struct State : Editor::State {
    GainSlider::State gain;
    PowerSlider::State power;
    LiftSlider::State lift;
    OffsetSlider::State offset;
    ShadowsSlider::State shadows;
    HighlightSlider::State highlight;
    ContrastSlider::State contrast;
    PivotSlider::State contrastPivot;
    SaturationSlider::State saturation;

    State(Shared<Control<Contrast>> control, const EnabledContext& context);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, context, gain, power, lift, offset, shadows, highlight, contrast, contrastPivot,
                  saturation)
  };

  PELORA_CONTROL_CASE(gain, GainSlider)
  PELORA_CONTROL_CASE(power, PowerSlider)
  PELORA_CONTROL_CASE(lift, LiftSlider)
  PELORA_CONTROL_CASE(offset, OffsetSlider)
  PELORA_CONTROL_CASE(shadows, ShadowsSlider)
  PELORA_CONTROL_CASE(highlight, HighlightSlider)
  PELORA_CONTROL_CASE(contrast, ContrastSlider)
  PELORA_CONTROL_CASE(contrastPivot, PivotSlider)
  PELORA_CONTROL_CASE(saturation, SaturationSlider)
  using isEnabled = Editor::isEnabled;
  using resetButtonTapped = Editor::resetButtonTapped;
  using setValue = Editor::setValue;
  struct Action : std::variant<gain, power, lift, offset, shadows, highlight, contrast, contrastPivot, saturation,
                              isEnabled, resetButtonTapped, setValue> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
