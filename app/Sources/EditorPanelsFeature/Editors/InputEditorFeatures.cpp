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

void writeEnabled(const Shared<EditInputs>& inputs, const Shared<EditLensCorrections>& lens, bool isEnabled) {
  inputs.withLock([&](EditInputs& i) { i.isEnabled = isEnabled; });
  lens.withLock([&](EditLensCorrections& l) { l.isEnabled = isEnabled; });
}

// What an input editor covers: its decoder's settings (`decoder` in the
// inputs, `covered` in the value), denoise, the input's switch and the lens
// corrections.
template <class Value, class Decoder>
Value readValue(const Shared<EditInputs>& inputs, const Shared<EditLensCorrections>& lens,
                Decoder EditInputs::*decoder, Decoder Value::*covered) {
  Value out;
  inputs.read([&](const EditInputs& i) {
    out.*covered = i.*decoder;
    out.denoise = i.denoise;
    out.isEnabled = i.isEnabled;
  });
  out.lensCorrections = lens.get();
  return out;
}

// The inputs first, then the lens corrections, one locked write each.
template <class Value, class Decoder>
void writeValue(const Shared<EditInputs>& inputs, const Shared<EditLensCorrections>& lens,
                Decoder EditInputs::*decoder, Decoder Value::*covered, const Value& value) {
  inputs.withLock([&](EditInputs& i) {
    i.*decoder = value.*covered;
    i.denoise = value.denoise;
    i.isEnabled = value.isEnabled;
  });
  lens.set(value.lensCorrections);
}

}  // namespace

const InputCIRAWEditorFeature::Value& InputCIRAWEditorFeature::Value::defaultValue() {
  static const Value kDefault = [] {
    const EditInputs& inputs = EditInputs::defaultValue();
    return Value{inputs.openDomainFromCIRAW, inputs.denoise, inputs.isEnabled, EditLensCorrections::defaultValue()};
  }();
  return kDefault;
}

InputCIRAWEditorFeature::State::State(Shared<EditInputs> control_,
                                      Shared<std::optional<LensCorrectionType>> lensCorrectionType,
                                      Shared<EditLensCorrections> lensCorrectionsControl_,
                                      SharedReader<std::optional<LensCorrectionsMetadata>> lensCorrectionsMetadata,
                                      const EnabledContext& parent)
    : control(std::move(control_)),
      lensCorrectionsControl(std::move(lensCorrectionsControl_)),
      context(parent.appending(control.field(&EditInputs::isEnabled))),
      denoise(control.field(&EditInputs::denoise), context),
      lensCorrections(lensCorrectionsControl, std::move(lensCorrectionType), std::move(lensCorrectionsMetadata),
                      context) {}

InputCIRAWEditorFeature::Value InputCIRAWEditorFeature::State::value() const {
  return readValue(control, lensCorrectionsControl, &EditInputs::openDomainFromCIRAW, &Value::openDomainFromCIRAW);
}

void InputCIRAWEditorFeature::State::setValue(const Value& value) {
  writeValue(control, lensCorrectionsControl, &EditInputs::openDomainFromCIRAW, &Value::openDomainFromCIRAW, value);
}

void InputCIRAWEditorFeature::State::setEnabled(bool isEnabled) {
  writeEnabled(control, lensCorrectionsControl, isEnabled);
}

bool InputCIRAWEditorFeature::State::isModified() const { return !(value() == defaultValue()); }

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
  static const Value kDefault = [] {
    const EditInputs& inputs = EditInputs::defaultValue();
    return Value{inputs.openDomainFromLibRAW, inputs.denoise, inputs.isEnabled, EditLensCorrections::defaultValue()};
  }();
  return kDefault;
}

InputLibRAWEditorFeature::State::State(Shared<EditInputs> control_,
                                       std::optional<AvailableColorMatrices> availableMatrices,
                                       Shared<std::optional<LensCorrectionType>> lensCorrectionType,
                                       Shared<EditLensCorrections> lensCorrectionsControl_,
                                       SharedReader<std::optional<LensCorrectionsMetadata>> lensCorrectionsMetadata,
                                       const EnabledContext& parent)
    : control(std::move(control_)),
      lensCorrectionsControl(std::move(lensCorrectionsControl_)),
      context(parent.appending(control.field(&EditInputs::isEnabled))),
      denoise(control.field(&EditInputs::denoise), context),
      highlights(control.field(&EditInputs::openDomainFromLibRAW), context),
      colorMatrix(control.field(&EditInputs::openDomainFromLibRAW), std::move(availableMatrices), context),
      lensCorrections(lensCorrectionsControl, std::move(lensCorrectionType), std::move(lensCorrectionsMetadata),
                      context) {}

InputLibRAWEditorFeature::Value InputLibRAWEditorFeature::State::value() const {
  return readValue(control, lensCorrectionsControl, &EditInputs::openDomainFromLibRAW, &Value::openDomainFromLibRAW);
}

void InputLibRAWEditorFeature::State::setValue(const Value& value) {
  writeValue(control, lensCorrectionsControl, &EditInputs::openDomainFromLibRAW, &Value::openDomainFromLibRAW, value);
}

void InputLibRAWEditorFeature::State::setEnabled(bool isEnabled) {
  writeEnabled(control, lensCorrectionsControl, isEnabled);
}

bool InputLibRAWEditorFeature::State::isModified() const { return !(value() == defaultValue()); }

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
