#include "EditorPanelsFeature/Editors/BalanceEditorFeature.h"

namespace pelora {

BalanceEditorFeature::State::State(Shared<BalanceValues> balanceValues_, SharedReader<BalanceContext> balanceContext_,
                                   const EnabledContext& context_)
    : balanceContext(std::move(balanceContext_)),
      balanceValues(std::move(balanceValues_)),
      balanceConfigs(pelora::balanceConfigs()),
      context(context_.appending(balanceValues)),
      whiteBalancePresets(WhiteBalancePreset::allCases()) {}

void BalanceEditorFeature::State::setEnabled(bool isEnabled) const {
  balanceValues.withLock([&](BalanceValues& values) { values.isEnabled = isEnabled; });
}

Effect<BalanceEditorFeature::Action> BalanceEditorFeature::reduce(State& state, const Action& action) const {
  if (const auto* enabled = std::get_if<isEnabled>(&action)) {
    state.setEnabled(enabled->value);
  } else if (const auto* set = std::get_if<setValue>(&action)) {
    state.balanceValues.set(set->value);
  } else if (std::holds_alternative<resetButtonTapped>(action)) {
    // The context's default as it reads at the moment of the reset.
    state.balanceValues.set(state.defaultValue());
  }
  return {};
}

}  // namespace pelora
