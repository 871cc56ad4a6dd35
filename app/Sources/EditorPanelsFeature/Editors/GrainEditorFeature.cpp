#include "EditorPanelsFeature/Editors/GrainEditorFeature.h"

namespace pelora {

namespace {

// A slider over the amount of one setting, reached from the record through
// `path` (a member, or the gains and their member). It spans the setting's
// own range, is not debounced, and its chain is the editor's followed by the
// setting's own switch.
template <class Setting, class... Path>
typename GrainEditorFeature::template Slider<Setting>::State grainAmountSlider(const GrainEditorFeature::State& editor,
                                                                               Path... path) {
  return {GrainEditorFeature::Model::settings(editor.control).field(path...), editor.context, keyPath(&Setting::amount),
          settingRange<Setting>(), false};
}

// The gesture the editing controls hold while a label auditions its
// control (the same name as theirs; this module's features keep Qt out).
bool isAuditioning(const GrainEditorFeature::State& state) {
  static const InteractionID auditioning = InteractionID::gesture("auditioning");
  return state.interactionTracker.get().isActive(auditioning);
}

double storedSoftness(const GrainEditorFeature::State& state) { return state.grain().preGrainBlur.value.amount; }

}  // namespace

GrainEditorFeature::State::State(Shared<Control<Grain>> control_, const EnabledContext& context_)
    : Editor::State(std::move(control_), context_),
      size(grainAmountSlider<Grain::Size>(*this, &Grain::size)),
      blendOverall(grainAmountSlider<Grain::Gains::Base>(*this, &Grain::gains, &Grain::Gains::base)),
      blendTonalBias(grainAmountSlider<Grain::TonalBias>(*this, &Grain::tonalBias)),
      colorGrain(grainAmountSlider<Grain::ColorGrain>(*this, &Grain::colorGrain)),
      preGrainBlur(grainAmountSlider<Grain::PreGrainBlur>(*this, &Grain::preGrainBlur)),
      strengthRed(grainAmountSlider<Grain::Gains::Red>(*this, &Grain::gains, &Grain::Gains::red)),
      strengthGreen(grainAmountSlider<Grain::Gains::Green>(*this, &Grain::gains, &Grain::Gains::green)),
      strengthBlue(grainAmountSlider<Grain::Gains::Blue>(*this, &Grain::gains, &Grain::Gains::blue)),
      interactionTracker(pelora::interactionTracker()) {
  lastPreGrainBlur = storedSoftness(*this);
}

Effect<GrainEditorFeature::Action> GrainEditorFeature::reduce(State& state, const Action& action) const {
  using F = GrainEditorFeature;
  const auto storedSize = [](const State& s) { return s.grain().size.value.amount; };
  static const auto body = combine(
      // A size change of the row draws a new pattern and, with auto-soften
      // on, a softness that follows it.
      scope<F>(&State::size, &size::action, Slider<Grain::Size>{})
          .onChange(storedSize,
                    [](double, State& s) -> Effect<Action> {
                      // Read before the control's lock: the two are never held together.
                      if (isAuditioning(s)) return {};
                      s.control.withLock([](Control<Grain>& c) {
                        c.value.newSeed();
                        c.value.applyAutoSoften();
                      });
                      s.lastPreGrainBlur = storedSoftness(s);
                      return {};
                    }),
      scope<F>(&State::blendOverall, &blendOverall::action, Slider<Grain::Gains::Base>{}),
      scope<F>(&State::blendTonalBias, &blendTonalBias::action, Slider<Grain::TonalBias>{}),
      scope<F>(&State::colorGrain, &colorGrain::action, Slider<Grain::ColorGrain>{}),
      // A softness set by hand takes over from auto-soften.
      scope<F>(&State::preGrainBlur, &preGrainBlur::action, Slider<Grain::PreGrainBlur>{})
          .onChange([](const State& s) { return storedSoftness(s); },
                    [](double, State& s) -> Effect<Action> {
                      if (isAuditioning(s)) return {};
                      s.control.withLock([](Control<Grain>& c) { c.value.autoSoften.value.isOn = false; });
                      s.lastPreGrainBlur = storedSoftness(s);
                      return {};
                    }),
      scope<F>(&State::strengthRed, &strengthRed::action, Slider<Grain::Gains::Red>{}),
      scope<F>(&State::strengthGreen, &strengthGreen::action, Slider<Grain::Gains::Green>{}),
      scope<F>(&State::strengthBlue, &strengthBlue::action, Slider<Grain::Gains::Blue>{}),
      reducer<F>([](State& s, const Action& a) -> Effect<Action> {
        if (const auto* soften = std::get_if<autoSoftenValueChanged>(&a)) {
          if (soften->value) {
            // `lastPreGrainBlur` keeps the softness from before the switch came on.
            s.control.withLock([](Control<Grain>& c) {
              c.value.autoSoften.value.isOn = true;
              c.value.applyAutoSoften();
            });
          } else {
            // Only an audition's write-back puts the remembered softness
            // back; unticked by hand, the softness stays where it was.
            const bool auditioning = isAuditioning(s);
            const double remembered = s.lastPreGrainBlur;
            s.control.withLock([&](Control<Grain>& c) {
              c.value.autoSoften.value.isOn = false;
              if (auditioning) c.value.preGrainBlur.value.amount = remembered;
            });
          }
          return {};
        }
        return Editor::reduceHeader(s, a);
      }));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(GrainEditorFeature)
PELORA_STATE_DEFINITION(GrainEditorFeature)
GrainEditorFeature::State::State(const State&) = default;
GrainEditorFeature::State::State(State&&) noexcept = default;
GrainEditorFeature::State& GrainEditorFeature::State::operator=(const State&) = default;
GrainEditorFeature::State& GrainEditorFeature::State::operator=(State&&) noexcept = default;
GrainEditorFeature::State::~State() = default;

}  // namespace pelora
