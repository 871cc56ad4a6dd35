/*
 * Ties eleven sliders to the settings of one shared formations record and runs their actions. The
 * state's constructor first hands the record to the base editor, then derives from it a narrowed
 * reference for every slider, so the sliders edit the same record and not copies. The reducer
 * offers an action to the slider reducers and then to the header's. The model functions treat the
 * settings and the switch as one value, which is what a reset replaces.
 */
#include "EditorPanelsFeature/Editors/Formation2499EditorFeature.h"

namespace pelora {

namespace {

using Using2499 = FormationUsing2499;

// A slider over the amount of one setting of the formation, reached from
// the formations through `path` (a member, or a group and its member). It
// spans the setting's own range, is not debounced, and its chain is the
// editor's followed by the setting's own switch.
template <class Setting, class... Path>
typename Formation2499EditorFeature::template Slider<Setting>::State formation2499AmountSlider(
    const Formation2499EditorFeature::State& editor, Path... path) {
  using Model = Formation2499EditorFeature::Model;
  // For desaturationRed the path is attenuation, then red, so the slider's control is
  // using2499.attenuation.red and the number it moves is that setting's amount. Setting cannot be
  // deduced from the path's end; the caller names it, and the two must agree.
  return {Model::settings(editor.control).field(path...), editor.context, keyPath(&Setting::amount),
          settingRange<Setting>(), false};
}

}  // namespace

const Formation2499EditorFeature::Value& Formation2499EditorFeature::Value::defaultValue() {
  // Built on the first call and kept for the rest of the program, so the returned reference stays
  // valid. It is taken through value(), so it follows the defaults of EditFormations with no
  // second list to maintain.
  static const Value kDefault = Model::value(EditFormations::defaultValue());
  return kDefault;
}

Formation2499EditorFeature::Value Formation2499EditorFeature::Model::value(const Root& root) {
  // The order must match the members of Value. The result is a copy: later edits to the formations
  // do not show in it.
  return {root.using2499, root.isEnabled};
}
// The mirror of value(): a field added to one belongs in the other too, or a reset would leave
// that field as it was.
void Formation2499EditorFeature::Model::setValue(Root& root, const Value& value) {
  root.using2499 = value.using2499;
  root.isEnabled = value.isEnabled;
}
// Goes through setValue instead of assigning a default EditFormations, which would also wipe the
// lookup-table settings.
void Formation2499EditorFeature::Model::reset(Root& root) { setValue(root, defaultValue()); }
Shared<Formation2499EditorFeature::Model::Settings> Formation2499EditorFeature::Model::settings(
    const Shared<Root>& formations) {
  return formations.field(&Root::using2499);
}

// The base must come first: it takes over the formations by move, and the slider helper reads
// control and context from it through *this. A later initializer that used the parameter would
// find it moved from. The sliders themselves are initialized in the order the header declares
// them, whatever the order here.
Formation2499EditorFeature::State::State(Shared<EditFormations> formations, const EnabledContext& context_)
    : Editor::State(std::move(formations), context_),
      saturation(formation2499AmountSlider<Using2499::Saturation>(*this, &Using2499::saturation)),
      desaturationRed(formation2499AmountSlider<Using2499::Attenuation::Red>(*this, &Using2499::attenuation,
                                                                             &Using2499::Attenuation::red)),
      desaturationGreen(formation2499AmountSlider<Using2499::Attenuation::Green>(*this, &Using2499::attenuation,
                                                                                 &Using2499::Attenuation::green)),
      desaturationBlue(formation2499AmountSlider<Using2499::Attenuation::Blue>(*this, &Using2499::attenuation,
                                                                               &Using2499::Attenuation::blue)),
      density(formation2499AmountSlider<Using2499::Density>(*this, &Using2499::density)),
      baseHueRed(formation2499AmountSlider<Using2499::Base::Red>(*this, &Using2499::base, &Using2499::Base::red)),
      baseHueGreen(formation2499AmountSlider<Using2499::Base::Green>(*this, &Using2499::base, &Using2499::Base::green)),
      baseHueBlue(formation2499AmountSlider<Using2499::Base::Blue>(*this, &Using2499::base, &Using2499::Base::blue)),
      specularHueRed(formation2499AmountSlider<Using2499::Highlights::Red>(*this, &Using2499::highlights,
                                                                           &Using2499::Highlights::red)),
      specularHueGreen(formation2499AmountSlider<Using2499::Highlights::Green>(*this, &Using2499::highlights,
                                                                               &Using2499::Highlights::green)),
      specularHueBlue(formation2499AmountSlider<Using2499::Highlights::Blue>(*this, &Using2499::highlights,
                                                                             &Using2499::Highlights::blue)) {}

Effect<Formation2499EditorFeature::Action> Formation2499EditorFeature::reduce(State& state,
                                                                            const Action& action) const {
  using F = Formation2499EditorFeature;
  // Built once and shared by every editor of this kind, so the reducers in it must keep nothing
  // per editor; what changes lives in the state passed in. A new slider needs a line here as well
  // as its state field and action case, or its actions would reach no slider reducer.
  static const auto body =
      combine(scope<F>(&State::saturation, &saturation::action, SaturationSlider{}),
              scope<F>(&State::desaturationRed, &desaturationRed::action, DesaturationRedSlider{}),
              scope<F>(&State::desaturationGreen, &desaturationGreen::action, DesaturationGreenSlider{}),
              scope<F>(&State::desaturationBlue, &desaturationBlue::action, DesaturationBlueSlider{}),
              scope<F>(&State::density, &density::action, DensitySlider{}),
              scope<F>(&State::baseHueRed, &baseHueRed::action, BaseHueRedSlider{}),
              scope<F>(&State::baseHueGreen, &baseHueGreen::action, BaseHueGreenSlider{}),
              scope<F>(&State::baseHueBlue, &baseHueBlue::action, BaseHueBlueSlider{}),
              scope<F>(&State::specularHueRed, &specularHueRed::action, SpecularHueRedSlider{}),
              scope<F>(&State::specularHueGreen, &specularHueGreen::action, SpecularHueGreenSlider{}),
              scope<F>(&State::specularHueBlue, &specularHueBlue::action, SpecularHueBlueSlider{}),
              reducer<F>([](State& s, const Action& a) { return Editor::reduceHeader(s, a); }));
  return body.reduce(state, action);
}

// Covers only part of the action's generated code; the dumps, and the state's definitions and
// copies, are compiled in Formation2499EditorFeatureDump.cpp.
PELORA_ACTION_VALUE_DEFINITION(Formation2499EditorFeature)

}  // namespace pelora
