/*
 * Maps the seven amounts of a border to sliders over one shared control. The state builds its
 * tool-editor base first and then derives each slider from it; the reducer gives each slider's
 * actions to that slider's own reducer and leaves the switch, reset and set-value actions to the
 * header step of the tool-editor core.
 */
#include "EditorPanelsFeature/Editors/BorderEditorFeature.h"

namespace pelora {

namespace {
// Each slider spans its setting's own range and edits the stored amount
// itself: no mapping, no debounce.
template <class Setting>
typename SliderControlFeature<Control<Setting>>::State borderAmountSlider(const BorderEditorFeature::State& editor,
                                                                    Control<Setting> Border::*member) {
  // Runs while the editor's state is still being constructed: its base is complete, but the
  // sliders may not be, so only the inherited part may be used here.
  return editor.slider(member, keyPath(&Setting::amount), settingRange<Setting>());
}
}  // namespace

BorderEditorFeature::State::State(Shared<Control<Border>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_),
      exposure(borderAmountSlider(*this, &Border::exposure)),
      temperature(borderAmountSlider(*this, &Border::temperature)),
      tint(borderAmountSlider(*this, &Border::tint)),
      blur(borderAmountSlider(*this, &Border::blur)),
      thickness(borderAmountSlider(*this, &Border::thickness)),
      radius(borderAmountSlider(*this, &Border::radius)),
      aspectRatio(borderAmountSlider(*this, &Border::aspectRatio)) {}

Effect<BorderEditorFeature::Action> BorderEditorFeature::reduce(State& state, const Action& action) const {
  using F = BorderEditorFeature;
  // Built once and shared by every border editor. A new slider needs its `scope` line here as well
  // as its state member and action case; without it no slider reducer would run for its actions.
  static const auto body =
      combine(scope<F>(&State::exposure, &F::exposure::action, Slider<Border::Exposure>{}),
              scope<F>(&State::temperature, &F::temperature::action, Slider<Border::Temperature>{}),
              scope<F>(&State::tint, &F::tint::action, Slider<Border::Tint>{}),
              scope<F>(&State::blur, &F::blur::action, Slider<Border::Blur>{}),
              scope<F>(&State::thickness, &F::thickness::action, Slider<Border::Thickness>{}),
              scope<F>(&State::radius, &F::radius::action, Slider<Border::Radius>{}),
              scope<F>(&State::aspectRatio, &F::aspectRatio::action, Slider<Border::AspectRatio>{}),
              reducer<F>([](State& s, const Action& a) { return Editor::reduceHeader(s, a); }));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(BorderEditorFeature)
PELORA_STATE_DEFINITION(BorderEditorFeature)
BorderEditorFeature::State::State(const State&) = default;
// The moves are declared noexcept, so an exception from moving a member would terminate the
// program instead of reaching the caller.
BorderEditorFeature::State::State(State&&) noexcept = default;
BorderEditorFeature::State& BorderEditorFeature::State::operator=(const State&) = default;
BorderEditorFeature::State& BorderEditorFeature::State::operator=(State&&) noexcept = default;
BorderEditorFeature::State::~State() = default;

}  // namespace pelora
