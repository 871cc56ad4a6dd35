/*
 * Builds the halation editor's state and runs its actions. Each child control is bound to one
 * setting inside the shared halation control, so an edit in any of them lands in the same value.
 * Actions of a child are routed to its slider or toggle by a scope, and the switch, reset and
 * set-value actions go to the header reducer of the tool-editor core.
 */
#include "EditorPanelsFeature/Editors/HalationEditorFeature.h"

namespace pelora {

namespace {
// Each slider spans its setting's own range and edits the stored amount
// itself: no mapping, no debounce.
template <class Setting>
typename SliderControlFeature<Control<Setting>>::State halationAmountSlider(const HalationEditorFeature::State& editor,
                                                                    Control<Setting> Halation::*member) {
  return editor.slider(member, keyPath(&Setting::amount), settingRange<Setting>());
}
}  // namespace

// Editor::State is constructed before the members, so slider() and toggle() can already be called
// on the partly built *this. They must not touch the child members, which do not exist yet at that
// point.
HalationEditorFeature::State::State(Shared<Control<Halation>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_),
      strength(halationAmountSlider(*this, &Halation::amount)),
      size(halationAmountSlider(*this, &Halation::size)),
      clipNegative(toggle(&Halation::clipNegative, keyPath(&Halation::ClipNegative::isOn))),
      hueShiftRed(halationAmountSlider(*this, &Halation::red)),
      hueShiftGreen(halationAmountSlider(*this, &Halation::green)),
      hueShiftBlue(halationAmountSlider(*this, &Halation::blue)) {}

Effect<HalationEditorFeature::Action> HalationEditorFeature::reduce(State& state, const Action& action) const {
  using F = HalationEditorFeature;
  // Built on the first call and then shared by every halation editor, so nothing belonging to one
  // editor may be captured here; it has to come in through `state`. Each scope pairs a child's
  // state with the action case of the same child.
  static const auto body =
      combine(scope<F>(&State::strength, &F::strength::action, Slider<Halation::Amount>{}),
              scope<F>(&State::size, &F::size::action, Slider<Halation::Size>{}),
              scope<F>(&State::clipNegative, &F::clipNegative::action, ClipNegativeToggle{}),
              scope<F>(&State::hueShiftRed, &F::hueShiftRed::action, Slider<Halation::Red>{}),
              scope<F>(&State::hueShiftGreen, &F::hueShiftGreen::action, Slider<Halation::Green>{}),
              scope<F>(&State::hueShiftBlue, &F::hueShiftBlue::action, Slider<Halation::Blue>{}),
              reducer<F>([](State& s, const Action& a) { return Editor::reduceHeader(s, a); }));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(HalationEditorFeature)
PELORA_STATE_DEFINITION(HalationEditorFeature)
HalationEditorFeature::State::State(const State&) = default;
HalationEditorFeature::State::State(State&&) noexcept = default;
HalationEditorFeature::State& HalationEditorFeature::State::operator=(const State&) = default;
HalationEditorFeature::State& HalationEditorFeature::State::operator=(State&&) noexcept = default;
HalationEditorFeature::State::~State() = default;

}  // namespace pelora
