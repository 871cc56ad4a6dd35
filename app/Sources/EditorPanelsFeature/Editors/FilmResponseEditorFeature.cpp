/*
 * Puts the film response editor's state together and routes its actions. The constructor ties
 * eleven sliders and the base curve picker to members of one shared control, giving each slider a
 * range from the constants below. `reduce` passes an action through a chain with one reducer per
 * child and the tool-editor core's for the header. Since no reducer in the chain spans two
 * children, a change to one control leaves the others' amounts alone.
 */
#include "EditorPanelsFeature/Editors/FilmResponseEditorFeature.h"

namespace pelora {

namespace {
// The ranges the sliders offer, fixed with the editor; they agree with the
// model's own (the highlights' temperature spans -0.6 to 0.6, not -1 to 1).
constexpr ClosedRange kSigned{-1.0, 1.0};
// For the three strengths and the desaturation, which have no negative side.
constexpr ClosedRange kUnit{0.0, 1.0};
// This floor equals the ceiling of `kShadowLift`, so the sliders can bring the white and black
// targets together at 0.5 but never cross them. Widening either range would allow a black target
// above the white one.
constexpr ClosedRange kHighlightPeak{0.5, 1.0};
constexpr ClosedRange kShadowLift{0.0, 0.5};
// For `highlightsTemp` only; the split toning's temperature keeps the full `kSigned`.
constexpr ClosedRange kHighlightsTemp{-0.6, 0.6};

using FR = FilmResponse;
}  // namespace

// The children's names differ from the model's, so check each pair when editing: split toning uses
// the two skews and `shadowMix`, the highlights use plain `temperature`, `tint` and `highMix`, and
// `desaturate` edits `saturation`. The ranges all have one type, so the compiler accepts a wrong
// constant. The picker takes none, as it selects an option and not an amount.
FilmResponseEditorFeature::State::State(Shared<Control<FilmResponse>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_),
      contrast(slider(&FR::contrast, keyPath(&FR::Contrast::amount), kSigned)),
      highlightPeak(slider(&FR::displayWhiteTarget, keyPath(&FR::DisplayWhiteTarget::amount), kHighlightPeak)),
      shadowLift(slider(&FR::displayBlackTarget, keyPath(&FR::DisplayBlackTarget::amount), kShadowLift)),
      splitToningTemp(slider(&FR::temperatureSkew, keyPath(&FR::TemperatureSkew::amount), kSigned)),
      splitToningTint(slider(&FR::tintSkew, keyPath(&FR::TintSkew::amount), kSigned)),
      splitToningStrength(slider(&FR::shadowMix, keyPath(&FR::ShadowMix::amount), kUnit)),
      highlightsTemp(slider(&FR::temperature, keyPath(&FR::Temperature::amount), kHighlightsTemp)),
      highlightsTint(slider(&FR::tint, keyPath(&FR::Tint::amount), kSigned)),
      highlightsStrength(slider(&FR::highMix, keyPath(&FR::HighMix::amount), kUnit)),
      baseCurve(picker(&FR::baseCurve, keyPath(&FR::BaseCurve::selection))),
      baseCurveStrength(slider(&FR::baseCurveMix, keyPath(&FR::BaseCurveMix::amount), kUnit)),
      desaturate(slider(&FR::saturation, keyPath(&FR::Saturation::amount), kUnit)) {}

Effect<FilmResponseEditorFeature::Action> FilmResponseEditorFeature::reduce(State& state, const Action& action) const {
  using F = FilmResponseEditorFeature;
  // Thirteen reducers, built once at the first call and reused for every film response editor.
  // `baseCurve` is the one child scoped to a picker; giving a child the reducer of another setting
  // would not fit its state.
  static const auto body =
      combine(scope<F>(&State::contrast, &F::contrast::action, ContrastSlider{}),
              scope<F>(&State::highlightPeak, &F::highlightPeak::action, HighlightPeakSlider{}),
              scope<F>(&State::shadowLift, &F::shadowLift::action, ShadowLiftSlider{}),
              scope<F>(&State::splitToningTemp, &F::splitToningTemp::action, SplitToningTempSlider{}),
              scope<F>(&State::splitToningTint, &F::splitToningTint::action, SplitToningTintSlider{}),
              scope<F>(&State::splitToningStrength, &F::splitToningStrength::action, SplitToningStrengthSlider{}),
              scope<F>(&State::highlightsTemp, &F::highlightsTemp::action, HighlightsTempSlider{}),
              scope<F>(&State::highlightsTint, &F::highlightsTint::action, HighlightsTintSlider{}),
              scope<F>(&State::highlightsStrength, &F::highlightsStrength::action, HighlightsStrengthSlider{}),
              scope<F>(&State::baseCurve, &F::baseCurve::action, BaseCurvePicker{}),
              scope<F>(&State::baseCurveStrength, &F::baseCurveStrength::action, BaseCurveStrengthSlider{}),
              scope<F>(&State::desaturate, &F::desaturate::action, DesaturateSlider{}),
              reducer<F>([](State& s, const Action& a) { return Editor::reduceHeader(s, a); }));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(FilmResponseEditorFeature)
PELORA_STATE_DEFINITION(FilmResponseEditorFeature)
FilmResponseEditorFeature::State::State(const State&) = default;
// `noexcept` matters to containers: a growing `std::vector` moves its elements only if that cannot
// throw, and otherwise copies them where it can.
FilmResponseEditorFeature::State::State(State&&) noexcept = default;
FilmResponseEditorFeature::State& FilmResponseEditorFeature::State::operator=(const State&) = default;
FilmResponseEditorFeature::State& FilmResponseEditorFeature::State::operator=(State&&) noexcept = default;
FilmResponseEditorFeature::State::~State() = default;

}  // namespace pelora
