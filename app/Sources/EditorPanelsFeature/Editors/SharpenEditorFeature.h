// The editor of a look-graph node holding sharpening: four sliders, each
// writing its amount into the node's shared control at once, and the tool's
// switch, its reset and its audition in the header, on the tool-editor core.
// The child `strength` edits the model's `amount` (shown as "Halo
// Reduction"); the row shown as "Strength" is the child `power`.
#pragma once

#include <variant>

#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Tools/Sharpen.h"
#include "FeatureStore/Action.h"

namespace pelora {

struct SharpenEditorFeature {
  using Editor = ToolEditor<ToolControlModel<Sharpen>>;
  using Value = Sharpen;

  using StrengthSlider = SliderControlFeature<Control<Sharpen::Amount>>;
  using SizeSlider = SliderControlFeature<Control<Sharpen::Size>>;
  using PowerSlider = SliderControlFeature<Control<Sharpen::Power>>;
  using OffsetSlider = SliderControlFeature<Control<Sharpen::Offset>>;

  struct State : Editor::State {
    StrengthSlider::State strength;
    SizeSlider::State size;
    PowerSlider::State power;
    OffsetSlider::State offset;

    State(Shared<Control<Sharpen>> control, const EnabledContext& context);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, context, strength, size, power, offset)
  };

  PELORA_CONTROL_CASE(strength, StrengthSlider)
  PELORA_CONTROL_CASE(size, SizeSlider)
  PELORA_CONTROL_CASE(power, PowerSlider)
  PELORA_CONTROL_CASE(offset, OffsetSlider)
  using isEnabled = Editor::isEnabled;
  using resetButtonTapped = Editor::resetButtonTapped;
  using setValue = Editor::setValue;
  struct Action : std::variant<strength, size, power, offset, isEnabled, resetButtonTapped, setValue> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
