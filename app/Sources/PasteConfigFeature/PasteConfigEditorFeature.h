// The sheet that chooses which parts of an edit are pasted. The sheet edits
// the shared paste configuration in place, so every window sees the choice
// at once; Cancel puts back the value the sheet opened with. It dismisses
// itself; the presenting feature only presents it.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "BalanceModel/BalanceConfigs.h"
#include "Coding/Coding.h"
#include "EditingComponents/EditingScope.h"
#include "FeatureStore/Action.h"
#include "FeatureStore/Binding.h"
#include "FeatureStore/Effect.h"
#include "PasteConfigFeature/PasteConfig.h"
#include "SharedState/Shared.h"

namespace pelora {

struct GlobalKeyPress;
enum class KeyPressResult;

struct PasteConfigEditorFeature {
  struct State {
    // One row of the sheet: whether its scope is in the configuration, its
    // label and the key that switches it (none: no key).
    template <class ID>
    struct Toggle {
      bool isOn = false;
      ID id{};
      std::string name;
      std::optional<char> shortcutKey;
      bool operator==(const Toggle&) const = default;
    };
    using BalanceToggle = Toggle<BalanceID>;
    using EditsToggle = Toggle<EditingScope>;

    PasteConfig initialValue;
    Shared<PasteConfig> pasteConfig;
    // The keys that switch the whole balance group and the editing group.
    std::string balanceShortcutKey;
    std::string editsShortcutKey;

    // Binds the shared configuration and remembers its current value.
    State();

    // The balance rows (Exposure, Temperature, Tint, Contrast, Shadows,
    // Highlights, Saturation) and the editing rows (Image Stack, Crop), read
    // from the live configuration. Assigning a list inserts or removes each
    // row's scope, in order, in one locked change; scopes without a row
    // (input, input type, lens corrections) stay as they are.
    std::vector<BalanceToggle> balanceToggles() const;
    void setBalanceToggles(const std::vector<BalanceToggle>& toggles) const;
    std::vector<EditsToggle> editsToggles() const;
    void setEditsToggles(const std::vector<EditsToggle>& toggles) const;

    // A key of the window while the sheet shows: a row's key switches its
    // scope, "b" the seven balance scopes, "d" image stack, input and crop
    // together (all off when all are on, else all on), Ctrl+A the default
    // configuration. Upper and lower case match alike; any other modifier,
    // a release or a key without character is ignored. Writes the shared
    // configuration at once, outside the reducer.
    KeyPressResult handleKeyPress(const GlobalKeyPress& press) const;

    PELORA_STATE(State, initialValue, pasteConfig, balanceShortcutKey, editsShortcutKey)
  };

  // The bindings of the two lists: a view sends
  //   binding{BindingAction<State>::set(balanceTogglesBinding(), toggles)}
  static const BindingSetter<State, std::vector<State::BalanceToggle>>& balanceTogglesBinding();
  static const BindingSetter<State, std::vector<State::EditsToggle>>& editsTogglesBinding();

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
