// The sheet that chooses which parts of an edit are pasted. The sheet edits
// the shared paste configuration in place, so every window sees the choice
// at once; Cancel puts back the value the sheet opened with. It dismisses
// itself; the presenting feature only presents it.
#pragma once

#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "PasteConfigFeature/PasteConfig.h"
#include "SharedState/Shared.h"

namespace pelora {

struct PasteConfigEditorFeature {
  struct State {
    PasteConfig initialValue;
    Shared<PasteConfig> pasteConfig;
    // The key labels of the two paste commands, shown beside their choices.
    std::string balanceShortcutKey;
    std::string editsShortcutKey;

    // Binds the shared configuration and remembers its current value.
    State();

    PELORA_STATE(State, initialValue, pasteConfig, balanceShortcutKey, editsShortcutKey)
  };

  // The sheet's controls bind the parts to paste. Such a binding writes the
  // shared configuration itself, so every window sees the choice at once:
  //   send(binding{PasteConfigEditorFeature::bindScope(scopes)})
  static BindingAction<State> bindScope(EditingScopes scope);

  struct binding {
    BindingAction<State> action;
    PELORA_CASE(binding, "binding", action)
  };
  struct saveButtonTapped {
    PELORA_EMPTY_CASE(saveButtonTapped, "saveButtonTapped")
  };
  struct cancelButtonTapped {
    PELORA_EMPTY_CASE(cancelButtonTapped, "cancelButtonTapped")
  };
  struct Action : std::variant<binding, saveButtonTapped, cancelButtonTapped> {
    PELORA_ACTION(Action)
  };

  Effect<Action> reduce(State& state, const Action& action) const;
};

}  // namespace pelora
