#include "EditorPanelsFeature/Editors/ContrastEditorFeature.h"

namespace pelora {

namespace {
// The slider and its number show the setting's own view value; the stored
// amount is computed back through the setting's inverse.
template <class Setting>
RangeMappedConfiguration shownValueMapping() {
  return RangeMappedConfiguration{true, &Setting::realToView, &Setting::viewToReal};
}
}  // namespace

ContrastEditorFeature::State::State(Shared<Control<Contrast>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_),
      gain(slider(&Contrast::gain, keyPath(&Contrast::Gain::amount), settingRange<Contrast::Gain>(),
                  shownValueMapping<Contrast::Gain>())),
      power(slider(&Contrast::power, keyPath(&Contrast::Power::amount), settingRange<Contrast::Power>(),
                   shownValueMapping<Contrast::Power>())),
      lift(slider(&Contrast::lift, keyPath(&Contrast::Lift::amount), settingRange<Contrast::Lift>(),
                  shownValueMapping<Contrast::Lift>())),
      offset(slider(&Contrast::offset, keyPath(&Contrast::Offset::amount), settingRange<Contrast::Offset>(),
                    shownValueMapping<Contrast::Offset>())),
      shadows(slider(&Contrast::shadow, keyPath(&Contrast::Shadow::amount), settingRange<Contrast::Shadow>(),
                     shownValueMapping<Contrast::Shadow>())),
      highlight(slider(&Contrast::highlight, keyPath(&Contrast::Highlight::amount),
                       settingRange<Contrast::Highlight>(), shownValueMapping<Contrast::Highlight>())),
      contrast(slider(&Contrast::contrastAmount, keyPath(&Contrast::ContrastAmount::amount),
                      settingRange<Contrast::ContrastAmount>(), shownValueMapping<Contrast::ContrastAmount>())),
      contrastPivot(slider(&Contrast::contrastPivot, keyPath(&Contrast::ContrastPivot::amount),
                           settingRange<Contrast::ContrastPivot>())),
      saturation(slider(&Contrast::saturation, keyPath(&Contrast::Saturation::amount),
                        settingRange<Contrast::Saturation>())) {}

Effect<ContrastEditorFeature::Action> ContrastEditorFeature::reduce(State& state, const Action& action) const {
  using F = ContrastEditorFeature;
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

}  // namespace pelora
