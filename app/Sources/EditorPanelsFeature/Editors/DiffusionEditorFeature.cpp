/*
 * Puts the diffusion editor's state together and routes its actions. Five sliders are made by one
 * helper from the members of the shared control, and `reduce` sends each slider's case to its own
 * reducer and the header's cases to the tool-editor core. Sliders and header meet in that control,
 * which is why a reset needs no slider-by-slider code here.
 */
#include "EditorPanelsFeature/Editors/DiffusionEditorFeature.h"

namespace pelora {

namespace {
// Each slider spans its setting's own range and edits the stored amount
// itself: no mapping, no debounce.
template <class Setting>
typename SliderControlFeature<Control<Setting>>::State diffusionAmountSlider(
    const DiffusionEditorFeature::State& editor, Control<Setting> Diffusion::*member) {
  // `Setting` is deduced from the member pointer, so the key path and the range cannot belong to
  // different settings. `editor` is still under construction when this runs: its base is complete,
  // its sliders are not, so only the base may be used.
  return editor.slider(member, keyPath(&Setting::amount), settingRange<Setting>());
}
}  // namespace

DiffusionEditorFeature::State::State(Shared<Control<Diffusion>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_),
      strength(diffusionAmountSlider(*this, &Diffusion::amount)),
      radius(diffusionAmountSlider(*this, &Diffusion::radius)),
      hueShiftRed(diffusionAmountSlider(*this, &Diffusion::red)),
      hueShiftGreen(diffusionAmountSlider(*this, &Diffusion::green)),
      hueShiftBlue(diffusionAmountSlider(*this, &Diffusion::blue)) {}

Effect<DiffusionEditorFeature::Action> DiffusionEditorFeature::reduce(State& state, const Action& action) const {
  using F = DiffusionEditorFeature;
  // One chain serves all diffusion editors, so it must hold no state of its own.
  static const auto body =
      combine(scope<F>(&State::strength, &F::strength::action, Slider<Diffusion::Amount>{}),
              scope<F>(&State::radius, &F::radius::action, Slider<Diffusion::Radius>{}),
              scope<F>(&State::hueShiftRed, &F::hueShiftRed::action, Slider<Diffusion::Red>{}),
              scope<F>(&State::hueShiftGreen, &F::hueShiftGreen::action, Slider<Diffusion::Green>{}),
              scope<F>(&State::hueShiftBlue, &F::hueShiftBlue::action, Slider<Diffusion::Blue>{}),
              reducer<F>([](State& s, const Action& a) { return Editor::reduceHeader(s, a); }));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(DiffusionEditorFeature)
PELORA_STATE_DEFINITION(DiffusionEditorFeature)
DiffusionEditorFeature::State::State(const State&) = default;
// Spelled out because the declared destructor and copies would otherwise leave the state without
// moves.
DiffusionEditorFeature::State::State(State&&) noexcept = default;
DiffusionEditorFeature::State& DiffusionEditorFeature::State::operator=(const State&) = default;
DiffusionEditorFeature::State& DiffusionEditorFeature::State::operator=(State&&) noexcept = default;
DiffusionEditorFeature::State::~State() = default;

}  // namespace pelora
