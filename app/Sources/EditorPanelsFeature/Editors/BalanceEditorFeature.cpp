/*
 * Turns step, preset and header actions into writes of the shared balance values, which the state
 * holds as a `Shared` and not as a copy of its own. Binding actions are applied first, then the
 * editor's own step, which returns no effect. The default is computed from the balance context on
 * each call, so the reset and the modified test both follow the context when it changes.
 */
#include "EditorPanelsFeature/Editors/BalanceEditorFeature.h"

namespace pelora {

// `context` is built from the member `balanceValues`, since the parameter has been moved from by
// then; the members must therefore stay declared in this order.
BalanceEditorFeature::State::State(Shared<BalanceValues> balanceValues_, SharedReader<BalanceContext> balanceContext_,
                                   const EnabledContext& context_)
    : balanceContext(std::move(balanceContext_)),
      balanceValues(std::move(balanceValues_)),
      balanceConfigs(pelora::balanceConfigs()),
      context(context_.appending(balanceValues)),
      whiteBalancePresets(WhiteBalancePreset::allCases()) {}

// Const because the write goes through the shared values and changes no member of the state.
void BalanceEditorFeature::State::setEnabled(bool isEnabled) const {
  balanceValues.withLock([&](BalanceValues& values) { values.isEnabled = isEnabled; });
}

BalanceValues BalanceEditorFeature::State::defaultValue() const {
  return BalanceValues::defaultValue(balanceContext.get());
}
BalanceValues BalanceEditorFeature::State::value() const { return balanceValues.get(); }
bool BalanceEditorFeature::State::isModified() const { return !(value() == defaultValue()); }

namespace {

// The editor's own step; the binding reducer has run before it. Each case
// writes the shared values at most once and starts nothing.
Effect<BalanceEditorFeature::Action> reduceOwn(BalanceEditorFeature::State& state,
                                               const BalanceEditorFeature::Action& action) {
  using F = BalanceEditorFeature;
  if (const auto* step = std::get_if<F::stepButtonTapped>(&action)) {
    // Context and configurations are copied before the lock, so the whole step works from one
    // reading of each.
    const BalanceContext context = state.balanceContext.get();
    const BalanceConfigs configs = state.balanceConfigs.get();
    state.balanceValues.withLock([&](BalanceValues& values) {
      values.step(step->id, context, configs, step->direction, BalanceModifier::normal);
    });
  } else if (const auto* tapped = std::get_if<F::whiteBalanceButtonTapped>(&action)) {
    const WhiteBalancePreset* preset = nullptr;
    for (const WhiteBalancePreset& candidate : state.whiteBalancePresets)
      if (tapped->id && candidate.id == *tapped->id) {
        preset = &candidate;
        break;
      }
    double temperature, tint;
    // A preset counts only with both numbers: one with temperature 5000 and no tint takes both
    // values from the context, not 5000 beside the context's tint. A missing id, or one that no
    // preset has, leaves `preset` null and ends in the same branch.
    if (preset && preset->temperature && preset->tint) {
      temperature = *preset->temperature;
      tint = *preset->tint;
    } else {
      const BalanceContext context = state.balanceContext.get();
      temperature = context.defaultTemperature();
      tint = context.defaultTint();
    }
    state.balanceValues.withLock([&](BalanceValues& values) {
      values.temperature.value = temperature;
      values.tint.value = tint;
    });
  } else if (const auto* enabled = std::get_if<F::isEnabled>(&action)) {
    state.setEnabled(enabled->value);
  } else if (const auto* set = std::get_if<F::setValue>(&action)) {
    state.balanceValues.set(set->value);
  } else if (std::holds_alternative<F::resetButtonTapped>(action)) {
    // The context's default as it reads at the moment of the reset.
    state.balanceValues.set(state.defaultValue());
  }
  return {};
}

}  // namespace

Effect<BalanceEditorFeature::Action> BalanceEditorFeature::reduce(State& state, const Action& action) const {
  using F = BalanceEditorFeature;
  // Built once, on the first call, and used for every balance editor, so nothing that belongs to a
  // single editor may be kept in it.
  static const auto body = combine(bindingReducer<F>(&F::binding::action), reducer<F>(reduceOwn));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(BalanceEditorFeature)
PELORA_STATE_DEFINITION(BalanceEditorFeature)
BalanceEditorFeature::State::State(const State&) = default;
BalanceEditorFeature::State::State(State&&) noexcept = default;
BalanceEditorFeature::State& BalanceEditorFeature::State::operator=(const State&) = default;
BalanceEditorFeature::State& BalanceEditorFeature::State::operator=(State&&) noexcept = default;
BalanceEditorFeature::State::~State() = default;

}  // namespace pelora
