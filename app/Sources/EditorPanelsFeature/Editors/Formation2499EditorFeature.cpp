#include "EditorPanelsFeature/Editors/Formation2499EditorFeature.h"

namespace pelora {

namespace {

using Using2499 = FormationUsing2499;

// A slider over the amount of one setting of the formation, reached from
// the formations through `path` (a member, or a group and its member). It
// spans the setting's own range, is not debounced, and its chain is the
// editor's followed by the setting's own switch.
template <class Setting, class... Path>
typename Formation2499EditorFeature::template Slider<Setting>::State formation2499AmountSlider(const Formation2499EditorFeature::State& editor, Path... path) {
  return {Formation2499EditorFeature::Model::settings(editor.control).field(path...), editor.context, keyPath(&Setting::amount),
          settingRange<Setting>(), false};
}

}  // namespace

const Formation2499EditorFeature::Value& Formation2499EditorFeature::Value::defaultValue() {
  static const Value kDefault = Model::value(EditFormations::defaultValue());
  return kDefault;
}

Formation2499EditorFeature::Value Formation2499EditorFeature::Model::value(const Root& root) { return {root.using2499, root.isEnabled}; }
void Formation2499EditorFeature::Model::setValue(Root& root, const Value& value) {
  root.using2499 = value.using2499;
  root.isEnabled = value.isEnabled;
}
void Formation2499EditorFeature::Model::reset(Root& root) { setValue(root, defaultValue()); }
Shared<Formation2499EditorFeature::Model::Settings> Formation2499EditorFeature::Model::settings(const Shared<Root>& formations) {
  return formations.field(&Root::using2499);
}

Formation2499EditorFeature::State::State(Shared<EditFormations> formations, const EnabledContext& context_)
    : Editor::State(std::move(formations), context_),
      saturation(formation2499AmountSlider<Using2499::Saturation>(*this, &Using2499::saturation)),
      desaturationRed(formation2499AmountSlider<Using2499::Attenuation::Red>(*this, &Using2499::attenuation, &Using2499::Attenuation::red)),
      desaturationGreen(formation2499AmountSlider<Using2499::Attenuation::Green>(*this, &Using2499::attenuation, &Using2499::Attenuation::green)),
      desaturationBlue(formation2499AmountSlider<Using2499::Attenuation::Blue>(*this, &Using2499::attenuation, &Using2499::Attenuation::blue)),
      density(formation2499AmountSlider<Using2499::Density>(*this, &Using2499::density)),
      baseHueRed(formation2499AmountSlider<Using2499::Base::Red>(*this, &Using2499::base, &Using2499::Base::red)),
      baseHueGreen(formation2499AmountSlider<Using2499::Base::Green>(*this, &Using2499::base, &Using2499::Base::green)),
      baseHueBlue(formation2499AmountSlider<Using2499::Base::Blue>(*this, &Using2499::base, &Using2499::Base::blue)),
      specularHueRed(formation2499AmountSlider<Using2499::Highlights::Red>(*this, &Using2499::highlights, &Using2499::Highlights::red)),
      specularHueGreen(formation2499AmountSlider<Using2499::Highlights::Green>(*this, &Using2499::highlights, &Using2499::Highlights::green)),
      specularHueBlue(formation2499AmountSlider<Using2499::Highlights::Blue>(*this, &Using2499::highlights, &Using2499::Highlights::blue)) {}

Effect<Formation2499EditorFeature::Action> Formation2499EditorFeature::reduce(State& state, const Action& action) const {
  static const auto body =
      combine(scope<Formation2499EditorFeature>(&State::saturation, &Formation2499EditorFeature::saturation::action, SaturationSlider{}),
              scope<Formation2499EditorFeature>(&State::desaturationRed, &Formation2499EditorFeature::desaturationRed::action, DesaturationRedSlider{}),
              scope<Formation2499EditorFeature>(&State::desaturationGreen, &Formation2499EditorFeature::desaturationGreen::action, DesaturationGreenSlider{}),
              scope<Formation2499EditorFeature>(&State::desaturationBlue, &Formation2499EditorFeature::desaturationBlue::action, DesaturationBlueSlider{}),
              scope<Formation2499EditorFeature>(&State::density, &Formation2499EditorFeature::density::action, DensitySlider{}),
              scope<Formation2499EditorFeature>(&State::baseHueRed, &Formation2499EditorFeature::baseHueRed::action, BaseHueRedSlider{}),
              scope<Formation2499EditorFeature>(&State::baseHueGreen, &Formation2499EditorFeature::baseHueGreen::action, BaseHueGreenSlider{}),
              scope<Formation2499EditorFeature>(&State::baseHueBlue, &Formation2499EditorFeature::baseHueBlue::action, BaseHueBlueSlider{}),
              scope<Formation2499EditorFeature>(&State::specularHueRed, &Formation2499EditorFeature::specularHueRed::action, SpecularHueRedSlider{}),
              scope<Formation2499EditorFeature>(&State::specularHueGreen, &Formation2499EditorFeature::specularHueGreen::action, SpecularHueGreenSlider{}),
              scope<Formation2499EditorFeature>(&State::specularHueBlue, &Formation2499EditorFeature::specularHueBlue::action, SpecularHueBlueSlider{}),
              reducer<Formation2499EditorFeature>([](State& s, const Action& a) { return Editor::reduceHeader(s, a); }));
  return body.reduce(state, action);
}

PELORA_ACTION_VALUE_DEFINITION(Formation2499EditorFeature)

}  // namespace pelora
