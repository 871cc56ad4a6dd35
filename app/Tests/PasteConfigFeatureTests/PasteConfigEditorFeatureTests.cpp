/*
 * Checks the paste editor's state logic without widgets: the toggle lists, the key presses, and
 * what Cancel and Save leave behind. The shared paste configuration is the one value everything
 * acts on: setScopes writes it, makeStore builds a state over it, presses and sent bindings change
 * it, and scopes reads it back. A test that needs a particular opening value calls setScopes
 * before makeStore, because the state remembers the value it opened with and Cancel goes back to
 * it.
 */
#include <gtest/gtest.h>

#include "FeatureStoreTesting/TestStore.h"
#include "GlobalKeyPress/GlobalKeyPress.h"
#include "PasteConfigFeature/PasteConfigEditorFeature.h"
#include "PasteFixture.h"

namespace pelora {
namespace {

using F = PasteConfigEditorFeature;

// The defaults describe a plain key going down. isRepeat is left as GlobalKeyPress sets it, and
// the held-key check changes it by hand.
GlobalKeyPress key(char32_t character, EventModifiers modifiers = {},
                   GlobalKeyPress::Phase phase = GlobalKeyPress::Phase::down) {
  GlobalKeyPress press;
  press.phase = phase;
  press.key = KeyEquivalent{character};
  press.modifiers = modifiers;
  return press;
}

class PasteConfigEditor : public testing::PasteFixture {
 protected:
  std::unique_ptr<TestStore<F>> makeStore() {
    return run([] {
      auto store = std::make_unique<TestStore<F>>(F::State());
      // With exhaustivity off, a test need not spell out each state change and received action; it
      // checks just the results it cares about.
      store->setExhaustivity(Exhaustivity::off);
      return store;
    });
  }
  void setScopes(EditingScopes scopes) {
    run([&] { sharedPasteConfig().withLock([&](PasteConfig& c) { c.scope = std::move(scopes); }); });
  }
  EditingScopes scopes() { return run([] { return sharedPasteConfig().get().scope; }); }
  // The state is const, yet a handled key changes the shared configuration behind it. Tests
  // therefore look for the effect in scopes().
  KeyPressResult press(const F::State& state, const GlobalKeyPress& p) {
    return run([&] { return state.handleKeyPress(p); });
  }
  // Counts the balance scopes alone, so crop or input being on adds nothing. The group has seven
  // members: 7 means the whole group is on, 0 that it is off.
  static std::size_t balanceOn(const EditingScopes& scopes) {
    std::size_t n = 0;
    for (const EditingScope& scope : EditingScope::allBalanceCases()) n += scopes.contains(scope) ? 1 : 0;
    return n;
  }
};

TEST_F(PasteConfigEditor, TheListsReadTheConfigurationInTheSheetsOrder) {
  setScopes({EditingScope::balance(BalanceID::tint), EditingScope::crop(), EditingScope::input()});
  auto store = makeStore();
  const auto balance = store->state().balanceToggles();
  std::vector<std::string> names;
  std::string keys;
  for (const auto& t : balance) {
    names.push_back(t.name);
    // Dereferenced without a check, so each balance row has to have a shortcut key.
    keys += *t.shortcutKey;
    EXPECT_EQ(t.isOn, t.id == BalanceID::tint) << t.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Exposure", "Temperature", "Tint", "Contrast", "Shadows", "Highlights",
                                             "Saturation"}));
  // The case tells which letter of the name is meant. Temperature and Shadows have T and S, so
  // Tint is reached by its "n" and Saturation by its first "a".
  EXPECT_EQ(keys, "ETnCSHa");
  const auto edits = store->state().editsToggles();
  // Input is switched on but has no row, so this list has two entries.
  ASSERT_EQ(edits.size(), 2u);
  EXPECT_EQ(edits[0], (F::State::EditsToggle{false, EditingScope::imageStack(), "Image Stack", 'I'}));
  EXPECT_EQ(edits[1], (F::State::EditsToggle{true, EditingScope::crop(), "Crop", 'r'}));
  EXPECT_EQ(store->state().initialValue.scope, scopes());
}

// Rows off one by one leave the scopes without a row.
TEST_F(PasteConfigEditor, AssigningAListChangesOnlyItsScopes) {
  auto store = makeStore();
  for (std::size_t i = 0; i < 2; ++i) {
    // Read afresh in each round, because the binding assigns the whole list. A copy taken before
    // the loop would switch the image stack back on when crop is switched off.
    auto toggles = store->state().editsToggles();
    toggles[i].isOn = false;
    store->send(F::binding{BindingAction<F::State>::set(F::editsTogglesBinding(), toggles)});
  }
  // No scopes were set in this test, so the expectation starts from the defaults the configuration
  // opens with.
  EditingScopes expected = EditingScope::defaultScopes();
  expected.erase(EditingScope::imageStack());
  expected.erase(EditingScope::crop());
  EXPECT_EQ(scopes(), expected);
  EXPECT_TRUE(scopes().contains(EditingScope::input()));
  EXPECT_TRUE(scopes().contains(EditingScope::lensCorrections()));

  auto balance = store->state().balanceToggles();
  // One row on and six off go in as a single assignment. Lens corrections are outside this list
  // and have to survive it.
  for (auto& t : balance) t.isOn = t.id == BalanceID::exposure;
  store->send(F::binding{BindingAction<F::State>::set(F::balanceTogglesBinding(), balance)});
  EXPECT_EQ(balanceOn(scopes()), 1u);
  EXPECT_TRUE(scopes().contains(EditingScope::balance(BalanceID::exposure)));
  EXPECT_TRUE(scopes().contains(EditingScope::lensCorrections()));
}

TEST_F(PasteConfigEditor, GroupKeysTurnAllOnUnlessAllAreOn) {
  setScopes({EditingScope::balance(BalanceID::tint), EditingScope::balance(BalanceID::shadows),
             EditingScope::imageStack(), EditingScope::crop(), EditingScope::lensCorrections()});
  auto store = makeStore();
  const F::State& state = store->state();
  // Two of the seven balance scopes are on at first. A partly switched-on group counts as not on,
  // so the first press gives 7 and the second 0. Lower and upper case do the same.
  EXPECT_EQ(press(state, key(U'b')), KeyPressResult::handled);
  EXPECT_EQ(balanceOn(scopes()), 7u);
  EXPECT_EQ(press(state, key(U'B')), KeyPressResult::handled);
  EXPECT_EQ(balanceOn(scopes()), 0u);

  // Input is off: "d" turns all three on, then all three off.
  EXPECT_EQ(press(state, key(U'd')), KeyPressResult::handled);
  for (const EditingScope& s : {EditingScope::imageStack(), EditingScope::input(), EditingScope::crop()})
    EXPECT_TRUE(scopes().contains(s));
  EXPECT_EQ(press(state, key(U'd')), KeyPressResult::handled);
  // Lens corrections belong to neither group, so they are what remains after both groups have been
  // switched off.
  EXPECT_EQ(scopes(), EditingScopes{EditingScope::lensCorrections()});
}

TEST_F(PasteConfigEditor, RowKeysSwitchOneScopeAndModifiersStopThem) {
  setScopes({});
  auto store = makeStore();
  const F::State& state = store->state();
  struct Case {
    char32_t character;
    EditingScope scope;
  };
  const Case cases[] = {
      {U'e', EditingScope::balance(BalanceID::exposure)}, {U'E', EditingScope::balance(BalanceID::exposure)},
      {U't', EditingScope::balance(BalanceID::temperature)}, {U'n', EditingScope::balance(BalanceID::tint)},
      {U'c', EditingScope::balance(BalanceID::contrast)},   {U's', EditingScope::balance(BalanceID::shadows)},
      {U'h', EditingScope::balance(BalanceID::highlights)}, {U'a', EditingScope::balance(BalanceID::saturation)},
      {U'i', EditingScope::imageStack()},                    {U'R', EditingScope::crop()},
  };
  // The set is emptied before each round, so before is false and one press must leave exactly one
  // scope. Without the reset at the end, the previous row's scope would be counted too, and the
  // second exposure case would switch it off again.
  for (const Case& c : cases) {
    const bool before = scopes().contains(c.scope);
    EXPECT_EQ(press(state, key(c.character)), KeyPressResult::handled);
    EXPECT_NE(scopes().contains(c.scope), before) << char(c.character);
    EXPECT_EQ(scopes().size(), before ? 0u : 1u) << char(c.character);
    setScopes({});
  }
  // Ignored: modifiers but Ctrl+A, releases, keys without a character or
  // without a row.
  const GlobalKeyPress ignored[] = {
      key(U'e', EventModifiers::shift), key(U'e', EventModifiers::option), key(U'e', EventModifiers::control),
      key(U'e', EventModifiers::command), key(U'e', {}, GlobalKeyPress::Phase::up), key(U'x'),
      key(U'A', EventModifiers::command), key(U'a', EventModifiers::command | EventModifiers::shift),
      GlobalKeyPress{},
  };
  // The scopes are empty here, so a key that acted by mistake also shows in the check after the
  // loop. The select-all key is a lowercase "a" with command alone: a capital "A", or shift added,
  // is ignored.
  for (const GlobalKeyPress& p : ignored) EXPECT_EQ(press(state, p), KeyPressResult::ignored) << p.description();
  EXPECT_TRUE(scopes().empty());
  // A held key switches again on each repeat.
  GlobalKeyPress repeat = key(U'e');
  // The first press switches exposure on and the repeat switches it off, which leaves the set
  // empty. If repeats were ignored, exposure would remain.
  repeat.isRepeat = true;
  press(state, key(U'e'));
  press(state, repeat);
  EXPECT_TRUE(scopes().empty());

  EXPECT_EQ(press(state, key(U'a', EventModifiers::command)), KeyPressResult::handled);
  // Starting from an empty set, this key brings in the default scopes, including those without a
  // row.
  EXPECT_EQ(scopes(), EditingScope::defaultScopes());
}

TEST_F(PasteConfigEditor, CancelRestoresTheOpeningValueAndSaveKeepsTheChoice) {
  setScopes({EditingScope::crop(), EditingScope::input()});
  flush();
  const std::string opened = fileText();
  auto store = makeStore();
  // "b" switches all seven balance scopes on and "r" switches crop off, so the value differs from
  // the opening one in both directions before Cancel.
  press(store->state(), key(U'b'));
  press(store->state(), key(U'r'));
  store->send(F::cancelButtonTapped{});
  store->skipReceivedActions();
  EXPECT_EQ(*dismissals, 1);
  EXPECT_EQ(scopes(), (EditingScopes{EditingScope::crop(), EditingScope::input()}));
  flush();
  // Reading the configuration again after a flush shows that Cancel's result was stored too, not
  // merely held in memory.
  EXPECT_EQ(readAgain().scope, (EditingScopes{EditingScope::crop(), EditingScope::input()}));
  (void)opened;

  // The same store goes on after Cancel, so "t" adds temperature to the restored pair and Save's
  // dismissal is the second one counted.
  press(store->state(), key(U't'));
  store->send(F::saveButtonTapped{});
  store->skipReceivedActions();
  EXPECT_EQ(*dismissals, 2);
  const EditingScopes saved{EditingScope::crop(), EditingScope::input(), EditingScope::balance(BalanceID::temperature)};
  EXPECT_EQ(scopes(), saved);
  store.reset();
  // A new state takes its opening value from the shared configuration, so a later Cancel would
  // return to the saved three scopes.
  auto reopened = makeStore();
  EXPECT_EQ(reopened->state().initialValue.scope, saved);
}

}  // namespace
}  // namespace pelora
