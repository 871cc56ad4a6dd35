#include "PasteConfigFeature/PasteConfigEditorFeature.h"

#include <string>

namespace pelora {

namespace {

using F = PasteConfigEditorFeature;

// The key of the scope binding. Its value lives in the shared configuration,
// which a reference into the state cannot reach; the reduce writes it there.
const AnyID& scopeBindingKey() {
  static const AnyID key(std::string("pasteConfig.scope"));
  return key;
}

}  // namespace

F::State::State() : pasteConfig(sharedPasteConfig()), balanceShortcutKey("B"), editsShortcutKey("d") {
  initialValue = pasteConfig.get();
}

BindingAction<F::State> F::bindScope(EditingScopes scope) {
  // Never applied through this reference: the reduce writes the shared value.
  static thread_local EditingScopes unused;
  return BindingAction<State>::set(
      BindingLens<State, EditingScopes>{scopeBindingKey(), [](State&) -> EditingScopes& { return unused; }},
      std::move(scope));
}

Effect<F::Action> F::reduce(State& state, const Action& action) const {
  auto dismiss = [] { return Effect<Action>::run([](Send<Action>) { dependency<DismissEffect>()(); }); };
  if (const auto* bound = std::get_if<binding>(&action)) {
    if (bound->action.field() == scopeBindingKey())
      if (const auto* scope = bound->action.value<EditingScopes>())
        state.pasteConfig.withLock([&](PasteConfig& config) { config.scope = *scope; });
    return Effect<Action>::none();
  }
  if (std::holds_alternative<saveButtonTapped>(action)) return dismiss();
  if (std::holds_alternative<cancelButtonTapped>(action)) {
    state.pasteConfig.withLock([&](PasteConfig& config) { config = state.initialValue; });
    return dismiss();
  }
  return Effect<Action>::none();
}

PELORA_ACTION_DEFINITION(PasteConfigEditorFeature)
PELORA_STATE_DEFINITION(PasteConfigEditorFeature)

}  // namespace pelora
