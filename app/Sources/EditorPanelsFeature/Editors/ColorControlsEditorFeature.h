// The editor of a look-graph node holding the colour controls (base saturation and seven colour ranges): the tool's switch, its
// reset and its audition in the header, on the tool-editor core. The rows
// of its settings come with the editor's own layout.
#pragma once

#include <variant>

#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Tools/ColorControls.h"

namespace pelora {

// How the colour ranges are presented: all three dimensions of every range,
// or one dimension of every range. Feature state only, never stored.
enum class HueVsStyle { hsl, hue, sat, lum };

struct ColorControlsEditorFeature {
  using Editor = ToolEditor<ToolControlModel<ColorControls>>;
  using Value = ColorControls;

  struct State : Editor::State {
    // Every new editor starts with the style its host passes.
    HueVsStyle style = HueVsStyle::hsl;

    State(HueVsStyle style, Shared<Control<ColorControls>> control, const EnabledContext& context);

    PELORA_RECORD(State, control, context, style)
  };

  using isEnabled = Editor::isEnabled;
  using resetButtonTapped = Editor::resetButtonTapped;
  using setValue = Editor::setValue;
  using Action = std::variant<isEnabled, resetButtonTapped, setValue>;

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
