#include "PasteConfigFeature/PasteConfigEditorFeature.h"

namespace pelora {

PasteConfigEditorFeature::State::State()
    : pasteConfig(sharedPasteConfig()), balanceShortcutKey("B"), editsShortcutKey("d") {
  initialValue = pasteConfig.get();
}

Effect<PasteConfigEditorFeature::Action> PasteConfigEditorFeature::reduce(State& state, const Action& action) const {
  auto dismiss = [] { return Effect<Action>::run([](Send<Action>) { dependency<DismissEffect>()(); }); };
  if (std::holds_alternative<saveButtonTapped>(action)) return dismiss();
  if (std::holds_alternative<cancelButtonTapped>(action)) {
    state.pasteConfig.withLock([&](PasteConfig& config) { config = state.initialValue; });
    return dismiss();
  }
  return Effect<Action>::none();
}

}  // namespace pelora
