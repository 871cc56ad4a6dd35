// The editor of a look-graph node holding the film response: the base curve
// picker and eleven sliders, each writing its member into the tool's shared
// control at once, plus the tool's switch, its reset and its audition in the
// header, on the tool-editor core. Every slider edits the stored amount
// itself; none is coupled to another in state (choosing a curve leaves its
// strength as it is).
#pragma once

#include <variant>

#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Tools/FilmResponse.h"
#include "FeatureStore/Action.h"

namespace pelora {

struct FilmResponseEditorFeature {
  using Editor = ToolEditor<ToolControlModel<FilmResponse>>;
  using Value = FilmResponse;

  template <class Setting>
  using Slider = SliderControlFeature<Control<Setting>>;
  using ContrastSlider = Slider<FilmResponse::Contrast>;
  using HighlightPeakSlider = Slider<FilmResponse::DisplayWhiteTarget>;
  using ShadowLiftSlider = Slider<FilmResponse::DisplayBlackTarget>;
  using SplitToningTempSlider = Slider<FilmResponse::TemperatureSkew>;
  using SplitToningTintSlider = Slider<FilmResponse::TintSkew>;
  using SplitToningStrengthSlider = Slider<FilmResponse::ShadowMix>;
  using HighlightsTempSlider = Slider<FilmResponse::Temperature>;
  using HighlightsTintSlider = Slider<FilmResponse::Tint>;
  using HighlightsStrengthSlider = Slider<FilmResponse::HighMix>;
  using BaseCurvePicker = PickerControlFeature<Control<FilmResponse::BaseCurve>, FilmResponse::BaseCurveOption>;
  using BaseCurveStrengthSlider = Slider<FilmResponse::BaseCurveMix>;
  using DesaturateSlider = Slider<FilmResponse::Saturation>;

  struct State : Editor::State {
    ContrastSlider::State contrast;
    HighlightPeakSlider::State highlightPeak;
    ShadowLiftSlider::State shadowLift;
    SplitToningTempSlider::State splitToningTemp;
    SplitToningTintSlider::State splitToningTint;
    SplitToningStrengthSlider::State splitToningStrength;
    HighlightsTempSlider::State highlightsTemp;
    HighlightsTintSlider::State highlightsTint;
    HighlightsStrengthSlider::State highlightsStrength;
    BaseCurvePicker::State baseCurve;
    BaseCurveStrengthSlider::State baseCurveStrength;
    DesaturateSlider::State desaturate;

    State(Shared<Control<FilmResponse>> control, const EnabledContext& context);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, context, contrast, highlightPeak, shadowLift, splitToningTemp, splitToningTint,
                  splitToningStrength, highlightsTemp, highlightsTint, highlightsStrength, baseCurve,
                  baseCurveStrength, desaturate)
  };

  PELORA_CONTROL_CASE(contrast, ContrastSlider)
  PELORA_CONTROL_CASE(highlightPeak, HighlightPeakSlider)
  PELORA_CONTROL_CASE(shadowLift, ShadowLiftSlider)
  PELORA_CONTROL_CASE(splitToningTemp, SplitToningTempSlider)
  PELORA_CONTROL_CASE(splitToningTint, SplitToningTintSlider)
  PELORA_CONTROL_CASE(splitToningStrength, SplitToningStrengthSlider)
  PELORA_CONTROL_CASE(highlightsTemp, HighlightsTempSlider)
  PELORA_CONTROL_CASE(highlightsTint, HighlightsTintSlider)
  PELORA_CONTROL_CASE(highlightsStrength, HighlightsStrengthSlider)
  PELORA_CONTROL_CASE(baseCurve, BaseCurvePicker)
  PELORA_CONTROL_CASE(baseCurveStrength, BaseCurveStrengthSlider)
  PELORA_CONTROL_CASE(desaturate, DesaturateSlider)
  using isEnabled = Editor::isEnabled;
  using resetButtonTapped = Editor::resetButtonTapped;
  using setValue = Editor::setValue;
  struct Action : std::variant<contrast, highlightPeak, shadowLift, splitToningTemp, splitToningTint,
                              splitToningStrength, highlightsTemp, highlightsTint, highlightsStrength, baseCurve,
                              baseCurveStrength, desaturate, isEnabled, resetButtonTapped, setValue> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
