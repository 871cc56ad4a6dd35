#include "EditorPanelsFeature/Editors/Formation2499EditorFeature.h"

namespace pelora {

namespace {

using F = Formation2499EditorFeature;
using FU = FormationUsing2499;

// A slider over the amount of one setting of the formation, reached from
// the formations through `path` (a member, or a group and its member). It
// spans the setting's own range, is not debounced, and its chain is the
// editor's followed by the setting's own switch.
template <class Setting, class... Path>
typename F::template Slider<Setting>::State amountSlider(const F::State& editor, Path... path) {
  return {F::Model::settings(editor.control).field(path...), editor.context, keyPath(&Setting::amount),
          settingRange<Setting>(), false};
}

}  // namespace

const F::Value& F::Value::defaultValue() {
  static const Value kDefault = Model::value(EditFormations::defaultValue());
  return kDefault;
}

F::Value F::Model::value(const Root& root) { return {root.using2499, root.isEnabled}; }
void F::Model::setValue(Root& root, const Value& value) {
  root.using2499 = value.using2499;
  root.isEnabled = value.isEnabled;
}
void F::Model::reset(Root& root) { setValue(root, defaultValue()); }
Shared<F::Model::Settings> F::Model::settings(const Shared<Root>& formations) {
  return formations.field(&Root::using2499);
}

F::State::State(Shared<EditFormations> formations, const EnabledContext& context_)
    : Editor::State(std::move(formations), context_),
      saturation(amountSlider<FU::Saturation>(*this, &FU::saturation)),
      desaturationRed(amountSlider<FU::Attenuation::Red>(*this, &FU::attenuation, &FU::Attenuation::red)),
      desaturationGreen(amountSlider<FU::Attenuation::Green>(*this, &FU::attenuation, &FU::Attenuation::green)),
      desaturationBlue(amountSlider<FU::Attenuation::Blue>(*this, &FU::attenuation, &FU::Attenuation::blue)),
      density(amountSlider<FU::Density>(*this, &FU::density)),
      baseHueRed(amountSlider<FU::Base::Red>(*this, &FU::base, &FU::Base::red)),
      baseHueGreen(amountSlider<FU::Base::Green>(*this, &FU::base, &FU::Base::green)),
      baseHueBlue(amountSlider<FU::Base::Blue>(*this, &FU::base, &FU::Base::blue)),
      specularHueRed(amountSlider<FU::Highlights::Red>(*this, &FU::highlights, &FU::Highlights::red)),
      specularHueGreen(amountSlider<FU::Highlights::Green>(*this, &FU::highlights, &FU::Highlights::green)),
      specularHueBlue(amountSlider<FU::Highlights::Blue>(*this, &FU::highlights, &FU::Highlights::blue)) {}

Effect<F::Action> F::reduce(State& state, const Action& action) const {
  static const auto body =
      combine(scope<F>(&State::saturation, &F::saturation::action, SaturationSlider{}),
              scope<F>(&State::desaturationRed, &F::desaturationRed::action, DesaturationRedSlider{}),
              scope<F>(&State::desaturationGreen, &F::desaturationGreen::action, DesaturationGreenSlider{}),
              scope<F>(&State::desaturationBlue, &F::desaturationBlue::action, DesaturationBlueSlider{}),
              scope<F>(&State::density, &F::density::action, DensitySlider{}),
              scope<F>(&State::baseHueRed, &F::baseHueRed::action, BaseHueRedSlider{}),
              scope<F>(&State::baseHueGreen, &F::baseHueGreen::action, BaseHueGreenSlider{}),
              scope<F>(&State::baseHueBlue, &F::baseHueBlue::action, BaseHueBlueSlider{}),
              scope<F>(&State::specularHueRed, &F::specularHueRed::action, SpecularHueRedSlider{}),
              scope<F>(&State::specularHueGreen, &F::specularHueGreen::action, SpecularHueGreenSlider{}),
              scope<F>(&State::specularHueBlue, &F::specularHueBlue::action, SpecularHueBlueSlider{}),
              reducer<F>([](State& s, const Action& a) { return Editor::reduceHeader(s, a); }));
  return body.reduce(state, action);
}

PELORA_ACTION_VALUE_DEFINITION(Formation2499EditorFeature)

}  // namespace pelora
