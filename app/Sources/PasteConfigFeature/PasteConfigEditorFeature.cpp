/*
 * Turns the sheet's switches, keys and buttons into changes of one shared paste configuration. Two
 * fixed tables give the rows their order, names and keys, and the toggle lists are rebuilt from
 * these tables and the live value on each call, so no switch state is stored apart from the
 * configuration. Key presses write the shared value directly, while list edits arrive as binding
 * actions and go through the setters. The value copied at construction is what the cancel action
 * restores before it dismisses.
 */
#include "PasteConfigFeature/PasteConfigEditorFeature.h"

#include <array>
#include <string>

#include "FeatureStore/Reducer.h"
#include "GlobalKeyPress/GlobalKeyPress.h"

namespace pelora {

namespace {

using F = PasteConfigEditorFeature;
using BalanceToggle = F::State::BalanceToggle;
using EditsToggle = F::State::EditsToggle;

struct Row {
  const char* name;
  char key;
};

// The balance rows in the sheet's order.
constexpr std::array<std::pair<BalanceID, Row>, 7> kBalanceRows{{
    {BalanceID::exposure, {"Exposure", 'E'}},
    {BalanceID::temperature, {"Temperature", 'T'}},
    {BalanceID::tint, {"Tint", 'n'}},
    {BalanceID::contrast, {"Contrast", 'C'}},
    {BalanceID::shadows, {"Shadows", 'S'}},
    {BalanceID::highlights, {"Highlights", 'H'}},
    {BalanceID::saturation, {"Saturation", 'a'}},
}};

const std::array<std::pair<EditingScope, Row>, 2>& editsRows() {
  static const std::array<std::pair<EditingScope, Row>, 2> rows{{
      {EditingScope::imageStack(), {"Image Stack", 'I'}},
      {EditingScope::crop(), {"Crop", 'r'}},
  }};
  return rows;
}

// Folds ASCII letters only: 'T' is 84, and 84 + 32 gives 116, 't'. Other characters come back
// unchanged.
char32_t lowered(char32_t c) { return c >= U'A' && c <= U'Z' ? c + (U'a' - U'A') : c; }

// The second argument must already be lowered, since only the key is folded here. An absent key
// matches nothing. The cast through unsigned char keeps a char above 127 from being sign-extended
// into a huge char32_t.
bool matches(std::optional<char> key, char32_t lowerCharacter) {
  return key && lowered(char32_t(static_cast<unsigned char>(*key))) == lowerCharacter;
}

// Relies on erase reporting whether the scope was there: a present scope is removed, an absent one
// is inserted.
void toggle(EditingScopes& scopes, const EditingScope& scope) {
  if (!scopes.erase(scope)) scopes.insert(scope);
}

// Removes every one of `group` when all are present, else inserts them all.
template <class Scopes>
void toggleGroup(EditingScopes& scopes, const Scopes& group) {
  bool all = true;
  // Membership is settled for the whole group before anything changes. Deciding scope by scope
  // would invert a mixed group instead of turning it fully on.
  for (const EditingScope& scope : group) all = all && scopes.contains(scope);
  for (const EditingScope& scope : group) {
    if (all)
      scopes.erase(scope);
    else
      scopes.insert(scope);
  }
}

}  // namespace

F::State::State() : pasteConfig(sharedPasteConfig()), balanceShortcutKey("B"), editsShortcutKey("d") {
  // Must run after pasteConfig is bound, because this copy is what cancelling writes back.
  initialValue = pasteConfig.get();
}

std::vector<BalanceToggle> F::State::balanceToggles() const {
  // One snapshot serves all rows, so a write from elsewhere cannot produce a list that mixes two
  // configurations.
  const PasteConfig config = pasteConfig.get();
  std::vector<BalanceToggle> toggles;
  for (const auto& [id, row] : kBalanceRows)
    toggles.push_back({config.scope.contains(EditingScope::balance(id)), id, row.name, row.key});
  return toggles;
}

void F::State::setBalanceToggles(const std::vector<BalanceToggle>& toggles) const {
  pasteConfig.withLock([&](PasteConfig& config) {
    for (const BalanceToggle& toggle : toggles) {
      if (toggle.isOn)
        config.scope.insert(EditingScope::balance(toggle.id));
      else
        config.scope.erase(EditingScope::balance(toggle.id));
    }
  });
}

std::vector<EditsToggle> F::State::editsToggles() const {
  const PasteConfig config = pasteConfig.get();
  std::vector<EditsToggle> toggles;
  for (const auto& [scope, row] : editsRows()) toggles.push_back({config.scope.contains(scope), scope, row.name, row.key});
  return toggles;
}

void F::State::setEditsToggles(const std::vector<EditsToggle>& toggles) const {
  pasteConfig.withLock([&](PasteConfig& config) {
    for (const EditsToggle& toggle : toggles) {
      if (toggle.isOn)
        config.scope.insert(toggle.id);
      else
        config.scope.erase(toggle.id);
    }
  });
}

KeyPressResult F::State::handleKeyPress(const GlobalKeyPress& press) const {
  if (press.phase != GlobalKeyPress::Phase::down || !press.key) return KeyPressResult::ignored;
  const char32_t character = press.key->character;
  // Has to come before the modifier test below, which would reject it. A plain "a" does not match
  // here and goes on to the Saturation row.
  if (character == U'a' && press.modifiers == EventModifiers(EventModifiers::command)) {
    pasteConfig.withLock([](PasteConfig& config) { config = PasteConfig::defaultValue(); });
    return KeyPressResult::handled;
  }
  if (!press.modifiers.isEmpty()) return KeyPressResult::ignored;
  const char32_t k = lowered(character);
  // Rows are tried before the group keys, so a row would win if it shared its key with a group.
  for (const auto& [id, row] : kBalanceRows) {
    if (!matches(row.key, k)) continue;
    pasteConfig.withLock([&, id = id](PasteConfig& config) { toggle(config.scope, EditingScope::balance(id)); });
    return KeyPressResult::handled;
  }
  for (const auto& [scope, row] : editsRows()) {
    if (!matches(row.key, k)) continue;
    pasteConfig.withLock([&, &scope = scope](PasteConfig& config) { toggle(config.scope, scope); });
    return KeyPressResult::handled;
  }
  // An empty shortcut string yields no key, which turns that group's shortcut off; calling front()
  // on it would be undefined.
  auto first = [](const std::string& key) { return key.empty() ? std::nullopt : std::optional<char>(key.front()); };
  if (matches(first(balanceShortcutKey), k)) {
    pasteConfig.withLock([](PasteConfig& config) { toggleGroup(config.scope, EditingScope::allBalanceCases()); });
    return KeyPressResult::handled;
  }
  if (matches(first(editsShortcutKey), k)) {
    // Input is switched only by this key, as it has no row. With image stack and crop on but input
    // off, the group is not complete, so the press adds input; the next press removes all three.
    // Static storage lets the lambda below use the array without capturing it.
    static const std::array<EditingScope, 3> group{EditingScope::imageStack(), EditingScope::input(),
                                                   EditingScope::crop()};
    pasteConfig.withLock([](PasteConfig& config) { toggleGroup(config.scope, group); });
    return KeyPressResult::handled;
  }
  return KeyPressResult::ignored;
}

// The setter is built once and returned by reference, so each sender shares the same instance and
// identifier.
const BindingSetter<F::State, std::vector<BalanceToggle>>& F::balanceTogglesBinding() {
  static const BindingSetter<State, std::vector<BalanceToggle>> setter{
      AnyID(std::string("balanceToggles")),
      [](State& state, const std::vector<BalanceToggle>& toggles) { state.setBalanceToggles(toggles); }};
  return setter;
}

const BindingSetter<F::State, std::vector<EditsToggle>>& F::editsTogglesBinding() {
  static const BindingSetter<State, std::vector<EditsToggle>> setter{
      AnyID(std::string("editsToggles")),
      [](State& state, const std::vector<EditsToggle>& toggles) { state.setEditsToggles(toggles); }};
  return setter;
}

Effect<F::Action> F::reduce(State& state, const Action& action) const {
  // The binding reducer applies a setter to the state, and the second reducer handles the two
  // buttons. The combined reducer is static because it holds no state of its own.
  static const auto body = combine(bindingReducer<F>(&binding::action),
                                   reducer<F>([](State& state, const Action& action) -> Effect<Action> {
                                     auto dismiss = [] {
                                       return Effect<Action>::run(
                                           [](Send<Action>) { dependency<DismissEffect>()(); });
                                     };
                                     if (std::holds_alternative<saveButtonTapped>(action)) return dismiss();
                                     if (std::holds_alternative<cancelButtonTapped>(action)) {
                                       // The old value is written back before the dismiss effect
                                       // is returned, so the sheet does not close on the edited
                                       // configuration.
                                       state.pasteConfig.withLock(
                                           [&](PasteConfig& config) { config = state.initialValue; });
                                       return dismiss();
                                     }
                                     // A binding wrote the configuration through its setter.
                                     return Effect<Action>::none();
                                   }));
  return body.reduce(state, action);
}

PELORA_ACTION_DEFINITION(PasteConfigEditorFeature)
PELORA_STATE_DEFINITION(PasteConfigEditorFeature)

}  // namespace pelora
