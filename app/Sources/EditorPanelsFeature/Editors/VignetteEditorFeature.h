// The editor of a look-graph node holding the vignette: exposure, size and
// softness, the style ("Optical" lens or "Print") with the chosen style's
// own slider, and a temperature and tint shift, each child writing into the
// node's shared control at once, with the tool's switch, reset and audition
// in the header, on the tool-editor core.
//
// The style is stored as one case of `Vignette::Mode`. The editor keeps the
// picker's `selection` and a mode child (`VignetteModeFeature`, one case per
// style) in step with the stored case: both are rebuilt from the store when
// the state is built, after a style is chosen, and after a reset or a
// whole-value write that leaves the stored case other than the selection.
#pragma once

#include <variant>

#include "EditorPanelsFeature/Editors/ToolEditor.h"
#include "EditsModel/Tools/Vignette.h"
#include "FeatureStore/Action.h"

namespace pelora {

// The style the picker shows and sends.
enum class VignetteModeOption { lens, print };
PELORA_ENUM_TEXTS(VignetteModeOption, {lens, "lens"}, {print, "print"})

// A style's own slider over a shared view of that style's payload inside
// the stored mode (`VignetteModeFeature::projection`).
struct LensModeFeature {
  using Slider = SliderControlFeature<Control<Vignette::LensMode::AspectRatio>>;
  struct State {
    Shared<Vignette::LensMode> control;
    Slider::State aspectRatio;
    State(Shared<Vignette::LensMode> control, const EnabledContext& context);
    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, aspectRatio)
  };
  PELORA_CONTROL_CASE(aspectRatio, Slider)
  struct Action : std::variant<aspectRatio> {
    PELORA_ACTION(Action)
  };
  Effect<Action> reduce(State& state, const Action& action) const;
};

struct PrintModeFeature {
  using Slider = SliderControlFeature<Control<Vignette::PrintMode::CornerRadius>>;
  struct State {
    Shared<Vignette::PrintMode> control;
    Slider::State cornerRadius;
    State(Shared<Vignette::PrintMode> control, const EnabledContext& context);
    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, cornerRadius)
  };
  PELORA_CONTROL_CASE(cornerRadius, Slider)
  struct Action : std::variant<cornerRadius> {
    PELORA_ACTION(Action)
  };
  Effect<Action> reduce(State& state, const Action& action) const;
};

// The chosen style's child: the case the stored mode held when it was built.
struct VignetteModeFeature {
  using State = std::variant<LensModeFeature::State, PrintModeFeature::State>;
  PELORA_CONTROL_CASE(lens, LensModeFeature)
  PELORA_CONTROL_CASE(print, PrintModeFeature)
  struct Action : std::variant<lens, print> {
    PELORA_ACTION(Action)
  };

  // A store of the case the state holds (VignetteEditorView.h, for the views).
  struct CaseScope;

  // One style's payload seen through the stored mode: reading gives the
  // stored payload while the mode holds this style and the style's default
  // otherwise; a write lands in the stored mode only while it holds this
  // style (the mode's own flag untouched) and is reported and dropped
  // otherwise, so a child left over from another style never switches it.
  static Shared<Vignette::LensMode> lensProjection(const Shared<Control<Vignette::Mode>>& mode);
  static Shared<Vignette::PrintMode> printProjection(const Shared<Control<Vignette::Mode>>& mode);

  // The child of the stored style, its slider's chain being `context`
  // followed by the style setting's own flag.
  static State make(const Shared<Control<Vignette::Mode>>& mode, const EnabledContext& context);

  Effect<Action> reduce(State& state, const Action& action) const;
};

struct VignetteEditorFeature {
  using Editor = ToolEditor<ToolControlModel<Vignette>>;
  using Value = Vignette;

  template <class Setting>
  using Slider = SliderControlFeature<Control<Setting>>;

  struct State : Editor::State {
    VignetteModeOption selection = VignetteModeOption::lens;
    VignetteModeFeature::State mode;
    Slider<Vignette::Exposure>::State exposure;
    Slider<Vignette::Size>::State size;
    Slider<Vignette::Softness>::State softness;
    Slider<Vignette::Temperature>::State temperature;
    Slider<Vignette::Tint>::State tint;

    State(Shared<Control<Vignette>> control, const EnabledContext& context);

    // The stored style's case.
    VignetteModeOption storedOption() const;
    // `selection` and `mode` rebuilt from the stored style.
    void syncModeFromControl();

    // Out of line: left implicit, every unit that copies the editor's state
    // compiled the copies of all its controls.
    State(const State&);
    State(State&&) noexcept;
    State& operator=(const State&);
    State& operator=(State&&) noexcept;
    ~State();

    PELORA_STATE(State, control, context, selection, mode, exposure, size, softness, temperature, tint)
  };

  struct selectionChanged {
    VignetteModeOption value;
    PELORA_CASE(selectionChanged, "selectionChanged", value)
  };
  PELORA_CONTROL_CASE(mode, VignetteModeFeature)
  PELORA_CONTROL_CASE(exposure, Slider<Vignette::Exposure>)
  PELORA_CONTROL_CASE(size, Slider<Vignette::Size>)
  PELORA_CONTROL_CASE(softness, Slider<Vignette::Softness>)
  PELORA_CONTROL_CASE(temperature, Slider<Vignette::Temperature>)
  PELORA_CONTROL_CASE(tint, Slider<Vignette::Tint>)
  using isEnabled = Editor::isEnabled;
  using resetButtonTapped = Editor::resetButtonTapped;
  using setValue = Editor::setValue;
  struct Action : std::variant<selectionChanged, mode, exposure, size, softness, temperature, tint, isEnabled,
                              resetButtonTapped, setValue> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
