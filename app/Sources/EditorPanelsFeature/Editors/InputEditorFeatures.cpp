#include "EditorPanelsFeature/Editors/InputCIRAWEditorFeature.h"
#include "EditorPanelsFeature/Editors/InputLibRAWEditorFeature.h"

namespace pelora {

namespace {

// A header reset replaces the whole value: a denoise drag still resting must
// not land on top of it afterwards (the slider's own check cannot tell when
// the reset writes what the drag started from, the defaults). So the
// sliders' held numbers are dropped and their pending writes cancelled.
template <class F>
Effect<typename F::Action> dropPendingDenoiseWrites(typename F::State& state) {
  using S = typename F::State;
  state.denoise.blurRadius.debouncingValue.reset();
  state.denoise.lumContribution.debouncingValue.reset();
  state.denoise.chromContribution.debouncingValue.reset();
  return Effect<typename F::Action>(
      detail::makeCancelPath(ScopePath({AnyID(FieldKey<S, DenoiseToolFeature::State>{&S::denoise})})));
}

// The held number of the denoise slider whose held-back write `action`
// brings, if it brings one.
std::optional<double>* arrivingDenoiseNumber(DenoiseToolFeature::State& state,
                                             const DenoiseToolFeature::Action& action) {
  using D = DenoiseToolFeature;
  if (const auto* a = std::get_if<D::blurRadius>(&action))
    return std::holds_alternative<D::BlurRadiusSlider::currentValueChangedDebounced>(a->action)
               ? &state.blurRadius.debouncingValue
               : nullptr;
  if (const auto* a = std::get_if<D::lumContribution>(&action))
    return std::holds_alternative<D::LumContributionSlider::currentValueChangedDebounced>(a->action)
               ? &state.lumContribution.debouncingValue
               : nullptr;
  if (const auto* a = std::get_if<D::chromContribution>(&action))
    return std::holds_alternative<D::ChromContributionSlider::currentValueChangedDebounced>(a->action)
               ? &state.chromContribution.debouncingValue
               : nullptr;
  return nullptr;
}

// Drops (answering true) a denoise slider's held-back write that arrives
// while the header's audition holds the editor at its defaults, before the
// tools see it. The audition's press and release are two
// `setValue`s, the press writing the defaults over a modified value. A
// denoise drag resting meanwhile lands when the release came before its
// rest ended (the control then reads as the drag found it) and gives way
// while the defaults are held. The slider's own check sees that, except
// when the drag started at the very numbers the press wrote: so its
// held-back write is dropped here while the defaults are held. Any action
// but a `setValue` or a held-back write ends the hold, so a release that
// never came cannot hold back later drags.
template <class F>
bool dropsWhileAuditioning(typename F::State& state, const typename F::Action& action) {
  const auto* denoise = std::get_if<typename F::denoise>(&action);
  if (std::optional<double>* arriving = denoise ? arrivingDenoiseNumber(state.denoise, denoise->action) : nullptr) {
    if (!state.audition.holdsDefaults) return false;
    arriving->reset();
    return true;
  }
  if (!std::holds_alternative<typename F::setValue>(action)) state.audition.holdsDefaults = false;
  return false;
}

// The header's own actions of an input editor; the tools have handled
// theirs already.
template <class F>
Effect<typename F::Action> reduceHeader(typename F::State& state, const typename F::Action& action) {
  if (const auto* enabled = std::get_if<typename F::isEnabled>(&action)) {
    state.setEnabled(enabled->value);
  } else if (const auto* set = std::get_if<typename F::setValue>(&action)) {
    const bool wasModified = state.isModified();
    state.setValue(set->value);
    state.audition.holdsDefaults = wasModified && set->value == F::Value::defaultValue();
  } else if (std::holds_alternative<typename F::resetButtonTapped>(action)) {
    // Written even at the defaults: the reset never asks whether it is needed.
    state.setValue(F::Value::defaultValue());
    return dropPendingDenoiseWrites<F>(state);
  }
  return {};
}

// The decoder's defaults in EditInputs, with the default lens corrections.
template <class Value, class Decoder>
Value defaultInputValue(Decoder EditInputs::*decoder, Decoder Value::*covered) {
  const EditInputs& inputs = EditInputs::defaultValue();
  Value out;
  out.*covered = inputs.*decoder;
  out.denoise = inputs.denoise;
  out.isEnabled = inputs.isEnabled;
  out.lensCorrections = EditLensCorrections::defaultValue();
  return out;
}

}  // namespace

template <class Value, auto decoder, auto covered>
InputEditor<Value, decoder, covered>::State::State(Shared<EditInputs> control_,
                                                   Shared<EditLensCorrections> lensCorrectionsControl_,
                                                   const EnabledContext& parent)
    : control(std::move(control_)),
      lensCorrectionsControl(std::move(lensCorrectionsControl_)),
      context(parent.appending(control.field(&EditInputs::isEnabled))) {}

template <class Value, auto decoder, auto covered>
DenoiseToolFeature::State InputEditor<Value, decoder, covered>::State::denoiseTool() const {
  return DenoiseToolFeature::State(control.field(&EditInputs::denoise), context);
}

template <class Value, auto decoder, auto covered>
LensCorrectionsToolFeature::State InputEditor<Value, decoder, covered>::State::lensCorrectionsTool(
    Shared<std::optional<LensCorrectionType>> lensCorrectionType,
    SharedReader<std::optional<LensCorrectionsMetadata>> lensCorrectionsMetadata) const {
  return LensCorrectionsToolFeature::State(lensCorrectionsControl, std::move(lensCorrectionType),
                                           std::move(lensCorrectionsMetadata), context);
}

template <class Value, auto decoder, auto covered>
Value InputEditor<Value, decoder, covered>::State::value() const {
  Value out;
  control.read([&](const EditInputs& i) {
    out.*covered = i.*decoder;
    out.denoise = i.denoise;
    out.isEnabled = i.isEnabled;
  });
  out.lensCorrections = lensCorrectionsControl.get();
  return out;
}

template <class Value, auto decoder, auto covered>
void InputEditor<Value, decoder, covered>::State::setValue(const Value& value) {
  control.withLock([&](EditInputs& i) {
    i.*decoder = value.*covered;
    i.denoise = value.denoise;
    i.isEnabled = value.isEnabled;
  });
  lensCorrectionsControl.set(value.lensCorrections);
}

template <class Value, auto decoder, auto covered>
void InputEditor<Value, decoder, covered>::State::setEnabled(bool isEnabled) {
  control.withLock([&](EditInputs& i) { i.isEnabled = isEnabled; });
  lensCorrectionsControl.withLock([&](EditLensCorrections& l) { l.isEnabled = isEnabled; });
}

template <class Value, auto decoder, auto covered>
bool InputEditor<Value, decoder, covered>::State::isModified() const {
  return !(value() == defaultValue());
}

template struct InputEditor<InputCIRAWEditorFeature::Value, &EditInputs::openDomainFromCIRAW,
                            &InputCIRAWEditorFeature::Value::openDomainFromCIRAW>;
template struct InputEditor<InputLibRAWEditorFeature::Value, &EditInputs::openDomainFromLibRAW,
                            &InputLibRAWEditorFeature::Value::openDomainFromLibRAW>;

const InputCIRAWEditorFeature::Value& InputCIRAWEditorFeature::Value::defaultValue() {
  static const Value kDefault = defaultInputValue(&EditInputs::openDomainFromCIRAW, &Value::openDomainFromCIRAW);
  return kDefault;
}

InputCIRAWEditorFeature::State::State(Shared<EditInputs> control_,
                                      Shared<std::optional<LensCorrectionType>> lensCorrectionType,
                                      Shared<EditLensCorrections> lensCorrectionsControl_,
                                      SharedReader<std::optional<LensCorrectionsMetadata>> lensCorrectionsMetadata,
                                      const EnabledContext& parent)
    : Editor::State(std::move(control_), std::move(lensCorrectionsControl_), parent),
      denoise(denoiseTool()),
      lensCorrections(lensCorrectionsTool(std::move(lensCorrectionType), std::move(lensCorrectionsMetadata))) {}

Effect<InputCIRAWEditorFeature::Action> InputCIRAWEditorFeature::reduce(State& state, const Action& action) const {
  using F = InputCIRAWEditorFeature;
  static const auto body =
      combine(scope<F>(&State::denoise, &F::denoise::action, DenoiseToolFeature{}),
              scope<F>(&State::lensCorrections, &F::lensCorrections::action, LensCorrectionsToolFeature{}),
              reducer<F>([](State& s, const Action& a) { return reduceHeader<F>(s, a); }));
  if (dropsWhileAuditioning<F>(state, action)) return {};
  return body.reduce(state, action);
}

const InputLibRAWEditorFeature::Value& InputLibRAWEditorFeature::Value::defaultValue() {
  static const Value kDefault = defaultInputValue(&EditInputs::openDomainFromLibRAW, &Value::openDomainFromLibRAW);
  return kDefault;
}

InputLibRAWEditorFeature::State::State(Shared<EditInputs> control_,
                                       std::optional<AvailableColorMatrices> availableMatrices,
                                       Shared<std::optional<LensCorrectionType>> lensCorrectionType,
                                       Shared<EditLensCorrections> lensCorrectionsControl_,
                                       SharedReader<std::optional<LensCorrectionsMetadata>> lensCorrectionsMetadata,
                                       const EnabledContext& parent)
    : Editor::State(std::move(control_), std::move(lensCorrectionsControl_), parent),
      denoise(denoiseTool()),
      highlights(control.field(&EditInputs::openDomainFromLibRAW), context),
      colorMatrix(control.field(&EditInputs::openDomainFromLibRAW), std::move(availableMatrices), context),
      lensCorrections(lensCorrectionsTool(std::move(lensCorrectionType), std::move(lensCorrectionsMetadata))) {}

Effect<InputLibRAWEditorFeature::Action> InputLibRAWEditorFeature::reduce(State& state, const Action& action) const {
  using F = InputLibRAWEditorFeature;
  static const auto body =
      combine(scope<F>(&State::denoise, &F::denoise::action, DenoiseToolFeature{}),
              scope<F>(&State::highlights, &F::highlights::action, LibRAWHighlightsToolFeature{}),
              scope<F>(&State::colorMatrix, &F::colorMatrix::action, LibRAWColorMatrixToolFeature{}),
              scope<F>(&State::lensCorrections, &F::lensCorrections::action, LensCorrectionsToolFeature{}),
              reducer<F>([](State& s, const Action& a) { return reduceHeader<F>(s, a); }));
  if (dropsWhileAuditioning<F>(state, action)) return {};
  return body.reduce(state, action);
}

template std::string dumpValue<InputCIRAWEditorFeature::Value>(const InputCIRAWEditorFeature::Value&);
PELORA_ACTION_DEFINITION(InputCIRAWEditorFeature)
PELORA_STATE_DEFINITION(InputCIRAWEditorFeature)
InputCIRAWEditorFeature::State::State(const State&) = default;
InputCIRAWEditorFeature::State::State(State&&) noexcept = default;
InputCIRAWEditorFeature::State& InputCIRAWEditorFeature::State::operator=(const State&) = default;
InputCIRAWEditorFeature::State& InputCIRAWEditorFeature::State::operator=(State&&) noexcept = default;
InputCIRAWEditorFeature::State::~State() = default;
template std::string dumpValue<InputLibRAWEditorFeature::Value>(const InputLibRAWEditorFeature::Value&);
PELORA_ACTION_DEFINITION(InputLibRAWEditorFeature)
PELORA_STATE_DEFINITION(InputLibRAWEditorFeature)
InputLibRAWEditorFeature::State::State(const State&) = default;
InputLibRAWEditorFeature::State::State(State&&) noexcept = default;
InputLibRAWEditorFeature::State& InputLibRAWEditorFeature::State::operator=(const State&) = default;
InputLibRAWEditorFeature::State& InputLibRAWEditorFeature::State::operator=(State&&) noexcept = default;
InputLibRAWEditorFeature::State::~State() = default;

}  // namespace pelora
