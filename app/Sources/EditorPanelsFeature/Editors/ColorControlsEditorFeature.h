// The editor of a look-graph node holding the colour controls: a base
// saturation and seven colour ranges (red, skin, yellow, green, cyan, blue,
// magenta), each a hue, a saturation and a luminance, 22 sliders over one
// shared control. The tool's switch, its reset and its audition sit in the
// header, on the tool-editor core. A style menu chooses whether the six hue
// ranges show all three of their dimensions or one dimension each; the
// skin range always shows its three.
#pragma once

#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Tools/ColorControls.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"

namespace pelora {

// How the colour ranges are presented: all three dimensions of every range,
// or one dimension of every range. Feature state only, never stored.
enum class HueVsStyle { hsl, hue, sat, lum };
PELORA_ENUM_TEXTS(HueVsStyle, {hsl, "hsl"}, {hue, "hue"}, {sat, "sat"}, {lum, "lum"})

// Which colour range a range feature edits: the range's member of the tool.
using ColorRangeKeyPath = KeyPath<ColorControls, ColorControls::Dim>;

// One colour range: its three sliders, each writing through its own shared
// control into the editor's tool control. No step of its own.
struct ColorRangeFeature {
  using HueSlider = SliderControlFeature<Control<ColorControls::Hue>>;
  using SatSlider = SliderControlFeature<Control<ColorControls::Sat>>;
  using LumSlider = SliderControlFeature<Control<ColorControls::Lum>>;

  struct State {
    // The range's three settings inside the tool.
    Shared<ColorControls::Dim> control;
    // Shown as it is, never looked up for translation.
    std::string name;
    // A copy of the editor's style, written only by the editor.
    HueVsStyle style = HueVsStyle::hsl;
    HueSlider::State hue;
    SatSlider::State sat;
    LumSlider::State lum;
    // Which range this is; its views pick their track colours by it.
    ColorRangeKeyPath keyPath;

    // `settings` is the tool's settings record, `context` the editor's chain
    // (the host's followed by the tool's switch); each slider appends the
    // switch of its own setting.
    State(const Shared<ColorControls>& settings, const EnabledContext& context, std::string name, HueVsStyle style,
          ColorControls::Dim ColorControls::*member);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, name, style, hue, sat, lum, keyPath)
  };

  PELORA_CONTROL_CASE(hue, HueSlider)
  PELORA_CONTROL_CASE(sat, SatSlider)
  PELORA_CONTROL_CASE(lum, LumSlider)
  struct Action : std::variant<hue, sat, lum> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

struct ColorControlsEditorFeature {
  using Editor = ToolEditor<ToolControlModel<ColorControls>>;
  using Value = ColorControls;
  using SatSlider = SliderControlFeature<Control<ColorControls::Sat>>;

  struct State : Editor::State {
    // Every new editor starts with the style its host passes.
    HueVsStyle style = HueVsStyle::hsl;
    SatSlider::State baseSat;
    ColorRangeFeature::State red;
    ColorRangeFeature::State skin;
    ColorRangeFeature::State yellow;
    ColorRangeFeature::State green;
    ColorRangeFeature::State cyan;
    ColorRangeFeature::State blue;
    ColorRangeFeature::State magenta;

    State(HueVsStyle style, Shared<Control<ColorControls>> control, const EnabledContext& context);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, context, style, baseSat, red, skin, yellow, green, cyan, blue, magenta)
  };

  // Sent by the style menu, always for `style`.
  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  PELORA_CONTROL_CASE(baseSat, SatSlider)
  PELORA_CONTROL_CASE(red, ColorRangeFeature)
  PELORA_CONTROL_CASE(skin, ColorRangeFeature)
  PELORA_CONTROL_CASE(yellow, ColorRangeFeature)
  PELORA_CONTROL_CASE(green, ColorRangeFeature)
  PELORA_CONTROL_CASE(cyan, ColorRangeFeature)
  PELORA_CONTROL_CASE(blue, ColorRangeFeature)
  PELORA_CONTROL_CASE(magenta, ColorRangeFeature)
  using isEnabled = Editor::isEnabled;
  using resetButtonTapped = Editor::resetButtonTapped;
  using setValue = Editor::setValue;
  struct Action : std::variant<binding, baseSat, red, skin, yellow, green, cyan, blue, magenta, isEnabled,
                              resetButtonTapped, setValue> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
