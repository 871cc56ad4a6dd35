// The editor of an image formation using the 2499 transform: eleven
// sliders in three sections (the base saturation, the desaturation of each
// primary and the density of the most saturated colours; the hue shifts of
// the primaries; the same in the highlights), each writing its amount into
// the photo's shared formations at once. Its value is the formation's
// settings together with the formations' switch, so the switch counts for
// the reset button and takes its default while the title is auditioned; the
// lookup-table formation's settings are never read or written.
#pragma once

#include <string>
#include <variant>

#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Edits.h"
#include "EditsModel/FormationUsing2499.h"
#include "FeatureStore/Action.h"

namespace pelora {

struct Formation2499EditorFeature {
  struct Value {
    FormationUsing2499 using2499;
    bool isEnabled = true;

    PELORA_RECORD(Value, using2499, isEnabled)
    // The default formations' settings and switch.
    static const Value& defaultValue();
  };

  struct Model {
    using Root = EditFormations;
    using Value = Formation2499EditorFeature::Value;
    using Settings = FormationUsing2499;
    // Defined with the feature: they copy the formation's whole record.
    static Value value(const Root& root);
    // The other formation's settings stay as they are.
    static void setValue(Root& root, const Value& value);
    static const Value& defaultValue() { return Value::defaultValue(); }
    static void reset(Root& root);
    static Shared<Settings> settings(const Shared<Root>& formations);
  };
  using Editor = ToolEditor<Model>;

  using FU = FormationUsing2499;
  template <class Setting>
  using Slider = SliderControlFeature<Control<Setting>>;
  using SaturationSlider = Slider<FU::Saturation>;
  using DesaturationRedSlider = Slider<FU::Attenuation::Red>;
  using DesaturationGreenSlider = Slider<FU::Attenuation::Green>;
  using DesaturationBlueSlider = Slider<FU::Attenuation::Blue>;
  using DensitySlider = Slider<FU::Density>;
  using BaseHueRedSlider = Slider<FU::Base::Red>;
  using BaseHueGreenSlider = Slider<FU::Base::Green>;
  using BaseHueBlueSlider = Slider<FU::Base::Blue>;
  using SpecularHueRedSlider = Slider<FU::Highlights::Red>;
  using SpecularHueGreenSlider = Slider<FU::Highlights::Green>;
  using SpecularHueBlueSlider = Slider<FU::Highlights::Blue>;

  struct State : Editor::State {
    SaturationSlider::State saturation;
    DesaturationRedSlider::State desaturationRed;
    DesaturationGreenSlider::State desaturationGreen;
    DesaturationBlueSlider::State desaturationBlue;
    DensitySlider::State density;
    BaseHueRedSlider::State baseHueRed;
    BaseHueGreenSlider::State baseHueGreen;
    BaseHueBlueSlider::State baseHueBlue;
    SpecularHueRedSlider::State specularHueRed;
    SpecularHueGreenSlider::State specularHueGreen;
    SpecularHueBlueSlider::State specularHueBlue;

    State(Shared<EditFormations> formations, const EnabledContext& context);

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, context, saturation, desaturationRed, desaturationGreen, desaturationBlue, density,
                  baseHueRed, baseHueGreen, baseHueBlue, specularHueRed, specularHueGreen, specularHueBlue)
  };

  PELORA_CONTROL_CASE(saturation, SaturationSlider)
  PELORA_CONTROL_CASE(desaturationRed, DesaturationRedSlider)
  PELORA_CONTROL_CASE(desaturationGreen, DesaturationGreenSlider)
  PELORA_CONTROL_CASE(desaturationBlue, DesaturationBlueSlider)
  PELORA_CONTROL_CASE(density, DensitySlider)
  PELORA_CONTROL_CASE(baseHueRed, BaseHueRedSlider)
  PELORA_CONTROL_CASE(baseHueGreen, BaseHueGreenSlider)
  PELORA_CONTROL_CASE(baseHueBlue, BaseHueBlueSlider)
  PELORA_CONTROL_CASE(specularHueRed, SpecularHueRedSlider)
  PELORA_CONTROL_CASE(specularHueGreen, SpecularHueGreenSlider)
  PELORA_CONTROL_CASE(specularHueBlue, SpecularHueBlueSlider)
  using isEnabled = Editor::isEnabled;
  using resetButtonTapped = Editor::resetButtonTapped;
  using setValue = Editor::setValue;
  struct Action : std::variant<saturation, desaturationRed, desaturationGreen, desaturationBlue, density, baseHueRed,
                              baseHueGreen, baseHueBlue, specularHueRed, specularHueGreen, specularHueBlue, isEnabled,
                              resetButtonTapped, setValue> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

// Shown by the header's views and tests; compiled with the feature.
extern template std::string dumpValue<Formation2499EditorFeature::Value>(const Formation2499EditorFeature::Value&);

}  // namespace pelora
