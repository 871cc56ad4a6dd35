/*
 * Puts four sliders over one shared sharpening control and routes the editor's actions. The core
 * state takes the control and the chain first, and each slider is then derived from them. An
 * action passes through one combined reducer, in which each slider's scope takes its own case and
 * the last step takes the switch, the reset and the whole-value write.
 */
#include "EditorPanelsFeature/Editors/SharpenEditorFeature.h"

namespace pelora {

namespace {
// Each slider spans its setting's own range and edits the stored amount
// itself: no mapping, no debounce.
template <class Setting>
typename SliderControlFeature<Control<Setting>>::State sharpenAmountSlider(const SharpenEditorFeature::State& editor,
                                                                    Control<Setting> Sharpen::*member) {
  return editor.slider(member, keyPath(&Setting::amount), settingRange<Setting>());
}
}  // namespace

// The base part must be complete before the sliders: each is built from `*this`, and the helper
// may read only `control` and `context`, since later members do not exist yet.
SharpenEditorFeature::State::State(Shared<Control<Sharpen>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_),
      strength(sharpenAmountSlider(*this, &Sharpen::amount)),
      size(sharpenAmountSlider(*this, &Sharpen::size)),
      power(sharpenAmountSlider(*this, &Sharpen::power)),
      offset(sharpenAmountSlider(*this, &Sharpen::offset)) {}

Effect<SharpenEditorFeature::Action> SharpenEditorFeature::reduce(State& state, const Action& action) const {
  using F = SharpenEditorFeature;
  // Built at the first call and reused: the state comes in with each call, so one body serves
  // every sharpen editor.
  static const auto body =
      combine(scope<F>(&State::strength, &F::strength::action, StrengthSlider{}),
              scope<F>(&State::size, &F::size::action, SizeSlider{}),
              scope<F>(&State::power, &F::power::action, PowerSlider{}),
              scope<F>(&State::offset, &F::offset::action, OffsetSlider{}),
              reducer<F>([](State& s, const Action& a) { return Editor::reduceHeader(s, a); }));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(SharpenEditorFeature)
PELORA_STATE_DEFINITION(SharpenEditorFeature)
SharpenEditorFeature::State::State(const State&) = default;
SharpenEditorFeature::State::State(State&&) noexcept = default;
SharpenEditorFeature::State& SharpenEditorFeature::State::operator=(const State&) = default;
SharpenEditorFeature::State& SharpenEditorFeature::State::operator=(State&&) noexcept = default;
SharpenEditorFeature::State::~State() = default;

}  // namespace pelora
