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

  struct contrast {
    ContrastSlider::Action action;
    PELORA_CASE(contrast, "contrast", action)
  };
  struct highlightPeak {
    HighlightPeakSlider::Action action;
    PELORA_CASE(highlightPeak, "highlightPeak", action)
  };
  struct shadowLift {
    ShadowLiftSlider::Action action;
    PELORA_CASE(shadowLift, "shadowLift", action)
  };
  struct splitToningTemp {
    SplitToningTempSlider::Action action;
    PELORA_CASE(splitToningTemp, "splitToningTemp", action)
  };
  struct splitToningTint {
    SplitToningTintSlider::Action action;
    PELORA_CASE(splitToningTint, "splitToningTint", action)
  };
  struct splitToningStrength {
    SplitToningStrengthSlider::Action action;
    PELORA_CASE(splitToningStrength, "splitToningStrength", action)
  };
  struct highlightsTemp {
    HighlightsTempSlider::Action action;
    PELORA_CASE(highlightsTemp, "highlightsTemp", action)
  };
  struct highlightsTint {
    HighlightsTintSlider::Action action;
    PELORA_CASE(highlightsTint, "highlightsTint", action)
  };
  struct highlightsStrength {
    HighlightsStrengthSlider::Action action;
    PELORA_CASE(highlightsStrength, "highlightsStrength", action)
  };
  struct baseCurve {
    BaseCurvePicker::Action action;
    PELORA_CASE(baseCurve, "baseCurve", action)
  };
  struct baseCurveStrength {
    BaseCurveStrengthSlider::Action action;
    PELORA_CASE(baseCurveStrength, "baseCurveStrength", action)
  };
  struct desaturate {
    DesaturateSlider::Action action;
    PELORA_CASE(desaturate, "desaturate", action)
  };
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
