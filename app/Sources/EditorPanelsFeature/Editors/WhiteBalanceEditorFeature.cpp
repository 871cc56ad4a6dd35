/*
 * Sets up the white balance editor's state and routes its actions: each slider's reducer works on
 * its own field, and a third reducer passes the action to the header logic.
 */
#include "EditorPanelsFeature/Editors/WhiteBalanceEditorFeature.h"

namespace pelora {

// The base is initialised first and control_ is moved into it, so the slider initialisers must not
// read that parameter.
WhiteBalanceEditorFeature::State::State(Shared<Control<WhiteBalance>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_),
      temperature(slider(&WhiteBalance::temperature, keyPath(&WhiteBalance::Temperature::amount), {-1.0, 1.0})),
      tint(slider(&WhiteBalance::tint, keyPath(&WhiteBalance::Tint::amount), {-1.0, 1.0})) {}

Effect<WhiteBalanceEditorFeature::Action> WhiteBalanceEditorFeature::reduce(State& state, const Action& action) const {
  using F = WhiteBalanceEditorFeature;
  // Built on the first call and shared by all later ones, for every editor of this kind; it must
  // therefore hold no state of a single editor.
  static const auto body =
      combine(scope<F>(&State::temperature, &F::temperature::action, TemperatureSlider{}),
              scope<F>(&State::tint, &F::tint::action, TintSlider{}),
              reducer<F>([](State& s, const Action& a) { return Editor::reduceHeader(s, a); }));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(WhiteBalanceEditorFeature)
PELORA_STATE_DEFINITION(WhiteBalanceEditorFeature)
WhiteBalanceEditorFeature::State::State(const State&) = default;
WhiteBalanceEditorFeature::State::State(State&&) noexcept = default;
WhiteBalanceEditorFeature::State& WhiteBalanceEditorFeature::State::operator=(const State&) = default;
WhiteBalanceEditorFeature::State& WhiteBalanceEditorFeature::State::operator=(State&&) noexcept = default;
WhiteBalanceEditorFeature::State::~State() = default;

}  // namespace pelora
