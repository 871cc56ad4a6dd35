// The editor of a look-graph node holding film grain: size, softness (the
// blur before the grain), the auto-soften switch, the blend, colour grain and
// a strength per channel, on the tool-editor core.
//
// Every change of the size made through its row draws a new seed, so the
// pattern is regenerated; with auto-soften on, the softness follows as the
// cube of the size. Moving Softness by hand switches auto-soften off. The
// editor remembers the softness as the Size and Softness rows last left it
// (`lastPreGrainBlur`), so unticking auto-soften at the end of an audition
// puts a hand-set softness back.
//
// An audition of the Size or Softness row writes the default and then the
// saved number through the row; those two writes are not the user's, so
// both observers stand aside while the "auditioning" gesture is held, and
// the audition leaves the seed, the softness and the switch as they were.
#pragma once

#include <variant>

#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Tools/Grain.h"
#include "FeatureStore/Action.h"
#include "InteractionTracking/InteractionTracker.h"

namespace pelora {

struct GrainEditorFeature {
  using Editor = ToolEditor<ToolControlModel<Grain>>;
  using Value = Grain;
  using Model = ToolControlModel<Grain>;

  template <class Setting>
  using Slider = SliderControlFeature<Control<Setting>>;

  struct State : Editor::State {
    Slider<Grain::Size>::State size;
    Slider<Grain::Gains::Base>::State blendOverall;
    Slider<Grain::TonalBias>::State blendTonalBias;
    Slider<Grain::ColorGrain>::State colorGrain;
    Slider<Grain::PreGrainBlur>::State preGrainBlur;
    Slider<Grain::Gains::Red>::State strengthRed;
    Slider<Grain::Gains::Green>::State strengthGreen;
    Slider<Grain::Gains::Blue>::State strengthBlue;
    // The softness as the Size and Softness rows last left it; never stored.
    double lastPreGrainBlur = 0.0;
    Shared<InteractionTracker> interactionTracker;

    State(Shared<Control<Grain>> control, const EnabledContext& context);

    // The stored record and its auto-soften switch.
    Grain grain() const { return value(); }
    bool isAutoSoftenOn() const { return grain().autoSoften.value.isOn; }
    bool isAutoSoftenEnabled() const { return grain().autoSoften.isEnabled; }

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, context, size, blendOverall, blendTonalBias, colorGrain, preGrainBlur,
                  strengthRed, strengthGreen, strengthBlue, lastPreGrainBlur)
  };

  PELORA_CONTROL_CASE(size, Slider<Grain::Size>)
  PELORA_CONTROL_CASE(blendOverall, Slider<Grain::Gains::Base>)
  PELORA_CONTROL_CASE(blendTonalBias, Slider<Grain::TonalBias>)
  PELORA_CONTROL_CASE(colorGrain, Slider<Grain::ColorGrain>)
  PELORA_CONTROL_CASE(preGrainBlur, Slider<Grain::PreGrainBlur>)
  PELORA_CONTROL_CASE(strengthRed, Slider<Grain::Gains::Red>)
  PELORA_CONTROL_CASE(strengthGreen, Slider<Grain::Gains::Green>)
  PELORA_CONTROL_CASE(strengthBlue, Slider<Grain::Gains::Blue>)
  struct autoSoftenValueChanged {
    bool value;
    PELORA_CASE(autoSoftenValueChanged, "autoSoftenValueChanged", value)
  };
  using isEnabled = Editor::isEnabled;
  using resetButtonTapped = Editor::resetButtonTapped;
  using setValue = Editor::setValue;
  struct Action : std::variant<size, blendOverall, blendTonalBias, colorGrain, preGrainBlur, strengthRed, strengthGreen,
                              strengthBlue, autoSoftenValueChanged, isEnabled, resetButtonTapped, setValue> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
