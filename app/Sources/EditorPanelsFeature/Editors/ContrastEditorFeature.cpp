/*
 * Puts the contrast editor's state together and routes its actions. The constructor makes a child
 * slider for each grading amount out of the one shared control held by the base state, so the
 * sliders and the header's reset and audition work on the same value. `reduce` then passes an
 * action through a fixed chain in which a slider's case goes to that slider's reducer and the
 * header's cases to the tool-editor core. The state's copy, move and destruction are compiled here
 * once.
 */
#include "EditorPanelsFeature/Editors/ContrastEditorFeature.h"

namespace pelora {

namespace {
// Shown on the setting's own scale: the slider and its number move the view
// value (0 at every default) and the stored amount is computed back, over
// the setting's own range. Never debounced: every move is written at once.
constexpr bool kShowsViewValue = true;
constexpr bool kDebounced = false;
}  // namespace

// The base is built first, and the children rely on that: they take `context` and the control from
// it, not from the parameters, since `control_` has been moved away by then. The pivot and
// saturation go through `slider` with the setting's range, so they edit the stored amount and not
// a view value.
ContrastEditorFeature::State::State(Shared<Control<Contrast>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_),
      gain(settingControl(&Contrast::gain), context, keyPath(&Contrast::Gain::amount),
           kShowsViewValue, kDebounced),
      power(settingControl(&Contrast::power), context, keyPath(&Contrast::Power::amount),
            kShowsViewValue, kDebounced),
      lift(settingControl(&Contrast::lift), context, keyPath(&Contrast::Lift::amount),
           kShowsViewValue, kDebounced),
      offset(settingControl(&Contrast::offset), context, keyPath(&Contrast::Offset::amount),
             kShowsViewValue, kDebounced),
      shadows(settingControl(&Contrast::shadow), context, keyPath(&Contrast::Shadow::amount),
              kShowsViewValue, kDebounced),
      highlight(settingControl(&Contrast::highlight), context, keyPath(&Contrast::Highlight::amount),
                kShowsViewValue, kDebounced),
      contrast(settingControl(&Contrast::contrastAmount), context, keyPath(&Contrast::ContrastAmount::amount),
               kShowsViewValue, kDebounced),
      contrastPivot(slider(&Contrast::contrastPivot, keyPath(&Contrast::ContrastPivot::amount),
                           settingRange<Contrast::ContrastPivot>())),
      saturation(slider(&Contrast::saturation, keyPath(&Contrast::Saturation::amount),
                        settingRange<Contrast::Saturation>())) {}

Effect<ContrastEditorFeature::Action> ContrastEditorFeature::reduce(State& state, const Action& action) const {
  using F = ContrastEditorFeature;
  // Built at the first call and shared by every contrast editor, so the reducers must keep nothing
  // of their own between actions; whatever belongs to one editor lives in `state`. A new slider
  // needs its line here as well as its state member, its case and its place in `Action`.
  static const auto body =
      combine(scope<F>(&State::gain, &F::gain::action, GainSlider{}),
              scope<F>(&State::power, &F::power::action, PowerSlider{}),
              scope<F>(&State::lift, &F::lift::action, LiftSlider{}),
              scope<F>(&State::offset, &F::offset::action, OffsetSlider{}),
              scope<F>(&State::shadows, &F::shadows::action, ShadowsSlider{}),
              scope<F>(&State::highlight, &F::highlight::action, HighlightSlider{}),
              scope<F>(&State::contrast, &F::contrast::action, ContrastSlider{}),
              scope<F>(&State::contrastPivot, &F::contrastPivot::action, PivotSlider{}),
              scope<F>(&State::saturation, &F::saturation::action, SaturationSlider{}),
              reducer<F>([](State& s, const Action& a) { return Editor::reduceHeader(s, a); }));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(ContrastEditorFeature)
PELORA_STATE_DEFINITION(ContrastEditorFeature)
ContrastEditorFeature::State::State(const State&) = default;
// The declared copies and destructor suppress the implicit moves; without this a move would fall
// back to copying all nine sliders.
ContrastEditorFeature::State::State(State&&) noexcept = default;
ContrastEditorFeature::State& ContrastEditorFeature::State::operator=(const State&) = default;
ContrastEditorFeature::State& ContrastEditorFeature::State::operator=(State&&) noexcept = default;
ContrastEditorFeature::State::~State() = default;

}  // namespace pelora
