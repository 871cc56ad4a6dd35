/*
 * Keeps the vignette's controls in step with a style stored as one of two cases. The chosen
 * style's slider works through a computed view of the stored mode, which reads a default and
 * refuses writes while the other style is stored. In the editor's reducer the child scopes come
 * first; its own step then either stores a newly chosen style or passes the action to the shared
 * header handling. Where the stored case may have moved, that step rebuilds the selection and the
 * mode child from the shared control, which holds the actual values.
 */
#include "EditorPanelsFeature/Editors/VignetteEditorFeature.h"

#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {

using Mode = Vignette::Mode;
using LensMode = Vignette::LensMode;
using PrintMode = Vignette::PrintMode;

// Whatever is not print counts as lens: a third style added to the model would show as lens here
// without a compile error.
VignetteModeOption optionOf(const Mode& mode) {
  return mode.asPrint() ? VignetteModeOption::print : VignetteModeOption::lens;
}

Mode::Case caseOf(VignetteModeOption option) {
  return option == VignetteModeOption::print ? Mode::Case::print : Mode::Case::lens;
}

// Reads the payload of `Payload`'s case, or its default; writes only into
// that case.
template <class Payload>
Shared<Payload> caseProjection(const Shared<Control<Mode>>& mode, const char* name) {
  // `name` is captured as a bare pointer and read at a later write, so it must outlive the
  // projection; the string literals passed in this file do.
  return mode.computed(
      [](const Control<Mode>& stored) -> Payload {
        // The lookup goes by type, so the two styles must keep distinct payload types.
        const auto* payload = std::get_if<Payload>(&stored.value.value);
        // With print stored, a lens view gives the lens default, so a slider left over from before
        // the switch still has a value to read.
        return payload ? *payload : Payload::defaultValue();
      },
      [name](Control<Mode>& stored, const Payload& payload) {
        if (auto* current = std::get_if<Payload>(&stored.value.value)) {
          *current = payload;
        } else {
          reportIssue(std::string("A write to the vignette's ") + name +
                      " style was dropped: the stored style is another one.");
        }
      });
}

// A style's slider: no mapping, no debounce, over the setting's own range.
template <class Setting, class Payload>
typename SliderControlFeature<Control<Setting>>::State styleSlider(const Shared<Payload>& payload,
                                                                   Control<Setting> Payload::*member,
                                                                   const EnabledContext& context) {
  // The field is taken from the projection, not from the stored mode, so a slider's write is
  // dropped in the same way when the other style is stored.
  return {payload.field(member), context, keyPath(&Setting::amount), settingRange<Setting>(), false};
}

template <class Setting>
typename SliderControlFeature<Control<Setting>>::State vignetteAmountSlider(const VignetteEditorFeature::State& editor,
                                                                    Control<Setting> Vignette::*member) {
  return editor.slider(member, keyPath(&Setting::amount), settingRange<Setting>());
}

// Steps past the tool's own switch but keeps the mode's: the result is the mode with its flag,
// still inside the node's control.
Shared<Control<Mode>> modeControl(const Shared<Control<Vignette>>& control) {
  return control.field(&Control<Vignette>::value).field(&Vignette::mode);
}

}  // namespace

// The slider is built from the member `control`, which is declared first and so is ready; the
// parameter `control_` has already been moved from.
LensModeFeature::State::State(Shared<LensMode> control_, const EnabledContext& context)
    : control(std::move(control_)), aspectRatio(styleSlider(control, &LensMode::aspectRatio, context)) {}

Effect<LensModeFeature::Action> LensModeFeature::reduce(State& state, const Action& action) const {
  using F = LensModeFeature;
  static const auto body = scope<F>(&State::aspectRatio, &F::aspectRatio::action, Slider{});
  return body.reduce(state, action);
}

PrintModeFeature::State::State(Shared<PrintMode> control_, const EnabledContext& context)
    : control(std::move(control_)), cornerRadius(styleSlider(control, &PrintMode::cornerRadius, context)) {}

Effect<PrintModeFeature::Action> PrintModeFeature::reduce(State& state, const Action& action) const {
  using F = PrintModeFeature;
  static const auto body = scope<F>(&State::cornerRadius, &F::cornerRadius::action, Slider{});
  return body.reduce(state, action);
}

Shared<LensMode> VignetteModeFeature::lensProjection(const Shared<Control<Mode>>& mode) {
  return caseProjection<LensMode>(mode, "lens");
}

Shared<PrintMode> VignetteModeFeature::printProjection(const Shared<Control<Mode>>& mode) {
  return caseProjection<PrintMode>(mode, "print");
}

// The case is read once and not followed afterwards. When the stored style changes, the caller
// must build a new child, or the old one goes on reading its default and losing its writes.
VignetteModeFeature::State VignetteModeFeature::make(const Shared<Control<Mode>>& mode,
                                                     const EnabledContext& context) {
  const bool isPrint = mode.read([](const Control<Mode>& stored) { return stored.value.asPrint() != nullptr; });
  if (isPrint) return PrintModeFeature::State(printProjection(mode), context);
  return LensModeFeature::State(lensProjection(mode), context);
}

Effect<VignetteModeFeature::Action> VignetteModeFeature::reduce(State& state, const Action& action) const {
  using F = VignetteModeFeature;
  static const auto body =
      oneOf<F>(enumCase(&F::lens::action, LensModeFeature{}), enumCase(&F::print::action, PrintModeFeature{}));
  return body.reduce(state, action);
}

VignetteEditorFeature::State::State(Shared<Control<Vignette>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_),
      mode(VignetteModeFeature::make(modeControl(control), context)),
      exposure(vignetteAmountSlider(*this, &Vignette::exposure)),
      size(vignetteAmountSlider(*this, &Vignette::size)),
      softness(vignetteAmountSlider(*this, &Vignette::softness)),
      temperature(vignetteAmountSlider(*this, &Vignette::temperature)),
      tint(vignetteAmountSlider(*this, &Vignette::tint)) {
  // Replaces the member's initial lens: with print stored, the picker has to open on print to
  // match the mode child built above.
  selection = storedOption();
}

VignetteModeOption VignetteEditorFeature::State::storedOption() const {
  return control.read([](const Control<Vignette>& c) { return optionOf(c.value.mode.value); });
}

// Call this after the write, as both lines read the stored mode. The old mode child is discarded
// with whatever state its slider held, even if the style is the same.
void VignetteEditorFeature::State::syncModeFromControl() {
  selection = storedOption();
  mode = VignetteModeFeature::make(modeControl(control), context);
}

Effect<VignetteEditorFeature::Action> VignetteEditorFeature::reduce(State& state, const Action& action) const {
  using F = VignetteEditorFeature;
  static const auto body = combine(
      scope<F>(&State::mode, &F::mode::action, VignetteModeFeature{}),
      scope<F>(&State::exposure, &F::exposure::action, Slider<Vignette::Exposure>{}),
      scope<F>(&State::size, &F::size::action, Slider<Vignette::Size>{}),
      scope<F>(&State::softness, &F::softness::action, Slider<Vignette::Softness>{}),
      scope<F>(&State::temperature, &F::temperature::action, Slider<Vignette::Temperature>{}),
      scope<F>(&State::tint, &F::tint::action, Slider<Vignette::Tint>{}),
      reducer<F>([](State& s, const Action& a) -> Effect<Action> {
        if (const auto* chosen = std::get_if<selectionChanged>(&a)) {
          // Every switch starts the chosen style from its default, even the
          // style already stored; the style's own flag stays as it is.
          s.control.withLock(
              [&](Control<Vignette>& c) { c.value.mode.value = Mode::defaultOf(caseOf(chosen->value)); });
          // Unconditional, unlike the rebuild below: choosing print while print is stored leaves
          // the case equal, yet the style was put back to its default and its child starts afresh
          // too.
          s.syncModeFromControl();
          return {};
        }
        // This has to run before the comparison below, which looks at the case the write leaves
        // behind. Say the selection is print and a `setValue` carries a lens style: the stored
        // option is then lens, the two differ, and the child is rebuilt for lens. If the value
        // carries print, the child stays and reads the new payload through its projection.
        Effect<Action> effect = Editor::reduceHeader(s, a);
        // A reset or a whole-value write can change the stored style under
        // the picker; a child left on the other style would write nothing.
        if ((std::holds_alternative<resetButtonTapped>(a) || std::holds_alternative<setValue>(a)) &&
            s.storedOption() != s.selection)
          s.syncModeFromControl();
        return effect;
      }));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(LensModeFeature)
PELORA_STATE_DEFINITION(LensModeFeature)
LensModeFeature::State::State(const State&) = default;
// `std::variant` holds this state as one of the mode child's cases, and its move constructor is
// `noexcept` only if those of both styles' states are.
LensModeFeature::State::State(State&&) noexcept = default;
LensModeFeature::State& LensModeFeature::State::operator=(const State&) = default;
LensModeFeature::State& LensModeFeature::State::operator=(State&&) noexcept = default;
LensModeFeature::State::~State() = default;
PELORA_ACTION_DEFINITION(PrintModeFeature)
PELORA_STATE_DEFINITION(PrintModeFeature)
PrintModeFeature::State::State(const State&) = default;
PrintModeFeature::State::State(State&&) noexcept = default;
PrintModeFeature::State& PrintModeFeature::State::operator=(const State&) = default;
PrintModeFeature::State& PrintModeFeature::State::operator=(State&&) noexcept = default;
PrintModeFeature::State::~State() = default;
PELORA_ACTION_DEFINITION(VignetteModeFeature)
PELORA_ACTION_DEFINITION(VignetteEditorFeature)
PELORA_STATE_DEFINITION(VignetteEditorFeature)
VignetteEditorFeature::State::State(const State&) = default;
// The promise covers the mode child and every slider: an exception from moving one of them would
// end the program through `std::terminate`.
VignetteEditorFeature::State::State(State&&) noexcept = default;
VignetteEditorFeature::State& VignetteEditorFeature::State::operator=(const State&) = default;
VignetteEditorFeature::State& VignetteEditorFeature::State::operator=(State&&) noexcept = default;
VignetteEditorFeature::State::~State() = default;

}  // namespace pelora
