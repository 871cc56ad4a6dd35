/*
 * Drives the generic picker and toggle features against shared Control values, each of which pairs
 * a value with its own on/off flag. A key path picks the member the feature reads and writes, and
 * an enabled context decides whether the control counts as on. Read-only checks build a State
 * directly; the others send actions through a TestStore, with a closure that makes the change the
 * action is expected to make.
 */
#include <gtest/gtest.h>

#include "EditorPanelsFeature/Controls/PickerControlFeature.h"
#include "EditorPanelsFeature/Controls/ToggleControlFeature.h"
#include "EditorPanelsTesting.h"
#include "EditsModel/InputUsingLibRAW.h"
#include "FeatureStoreTesting/TestStore.h"

namespace pelora {
namespace {

using Mode = InputUsingLibRAW::HighlightsMode;
using Option = InputUsingLibRAW::HighlightsModeOption;
using P = PickerControlFeature<Control<Mode>, Option>;
using testing::Clipping;
using T = ToggleControlFeature<Control<Clipping>>;

// Writes through the shared control, because the selection lives there and not in a field of the
// picker's state. The control's own flag is left as it is.
void select(P::State& s, Option option) {
  s.control.withLock([&](Control<Mode>& c) { c.value.selection = option; });
}

TEST(PickerControlFeatureTests, AnOptionedModelListsItsOptionsInOrder) {
  Shared<Control<Mode>> control;
  const P::State state(control, true, keyPath(&Mode::selection));
  EXPECT_EQ(state.options, (std::vector<P::Option>{
                               {Option::fixClip, "Fix Clipping"}, {Option::clip, "Clip"}, {Option::nothing, "Do Nothing"}}));
  EXPECT_EQ(state.selectionText(), "Fix Clipping");
  EXPECT_EQ(state.defaultValue(), Option::fixClip);
  // Two links: the constant true passed in as the root, then the control's own flag, which the
  // state adds itself.
  EXPECT_EQ(state.context.chain().size(), 2u);
}

TEST(PickerControlFeatureTests, TheSelectionTextIsTheFirstMatchingOptionsText) {
  Shared<Control<Mode>> control;
  struct Case {
    std::vector<P::Option> options;
    Option stored;
    std::string text;
  };
  const Case cases[] = {
      {{{Option::clip, "Clip"}, {Option::nothing, "Nothing"}}, Option::fixClip, ""},  // no option matches
      {{{Option::clip, "First"}, {Option::clip, "Second"}}, Option::clip, "First"},  // duplicate ids
      {{}, Option::clip, ""},
  };
  for (const Case& c : cases) {
    control.set(Control<Mode>{{c.stored}, true});
    // With this constructor the caller supplies the options, and here also appends the control to
    // the context.
    const P::State state(control, EnabledContext(true).appending(control), keyPath(&Mode::selection), c.options);
    EXPECT_EQ(state.selectionText(), c.text);
  }
}

TEST(PickerControlFeatureTests, AChoiceWritesTheMemberAndResetRestoresTheDefaultSwitchedOn) {
  Shared<Control<Mode>> control(Control<Mode>{{Option::fixClip}, false});
  // The control starts switched off but at the default selection, so it is disabled without being
  // modified.
  TestStore<P> store(P::State(control, true, keyPath(&Mode::selection)));
  EXPECT_FALSE(store.state().isModified());
  store.send(P::currentValueChanged{Option::clip}, [](P::State& s) { select(s, Option::clip); });
  EXPECT_TRUE(store.state().isModified());
  EXPECT_EQ(store.state().selectionText(), "Clip");
  EXPECT_FALSE(control.get().isEnabled);
  store.send(P::currentValueChanged{Option::clip});  // the same again: nothing changes
  store.send(P::copyButtonTapped{});
  // Reset replaces the whole control, flag included, so it does more than choose the default
  // option again.
  store.send(P::resetButtonTapped{}, [](P::State& s) { s.control.set(Control<Mode>::defaultValue()); });
}

TEST(PickerControlFeatureTests, WithAnAncestorOffTheSwitchWritesOnlyTheControlsOwnFlag) {
  Shared<bool> ancestor(false);
  Shared<Control<Mode>> control(Control<Mode>{{Option::clip}, false});
  TestStore<P> store(P::State(control, EnabledContext(ancestor), keyPath(&Mode::selection)));
  store.send(P::isEnabledChanged{true},
             [](P::State& s) { s.control.withLock([](Control<Mode>& c) { c.isEnabled = true; }); });
  // The whole chain has to be on: the ancestor is false, so the control's own true still gives
  // false.
  EXPECT_FALSE(store.state().isEnabled());
  EXPECT_FALSE(ancestor.get());
  EXPECT_EQ(control.get().value.selection, Option::clip);
}

TEST(ToggleControlFeatureTests, TheMemberAndTheSwitchNeverChangeEachOther) {
  Shared<Control<Clipping>> control;
  TestStore<T> store(T::State(control, true, keyPath(&Clipping::isOn)));
  EXPECT_TRUE(store.state().currentValue());
  EXPECT_TRUE(store.state().defaultValue());
  store.send(T::currentValueChanged{false},
             [](T::State& s) { s.control.withLock([](Control<Clipping>& c) { c.value.isOn = false; }); });
  // The member isOn and the flag isEnabled are separate booleans: here the value is already false
  // while the control still counts as enabled.
  EXPECT_TRUE(store.state().isEnabled());
  EXPECT_TRUE(store.state().isModified());
  store.send(T::isEnabledChanged{false},
             [](T::State& s) { s.control.withLock([](Control<Clipping>& c) { c.isEnabled = false; }); });
  EXPECT_FALSE(store.state().currentValue());
  EXPECT_FALSE(store.state().isEnabled());
  store.send(T::copyButtonTapped{});
  store.send(T::resetButtonTapped{}, [](T::State& s) { s.control.set(Control<Clipping>::defaultValue()); });
  EXPECT_FALSE(store.state().isModified());
}

TEST(ToggleControlFeatureTests, ASwitchOffAtItsDefaultIsNotModified) {
  Shared<Control<Clipping>> control(Control<Clipping>{{true}, false});
  const T::State state(control, true, keyPath(&Clipping::isOn));
  // The value true equals the default, and the flag being false is not a modification by itself.
  EXPECT_FALSE(state.isModified());
  EXPECT_FALSE(state.isEnabled());
}

}  // namespace
}  // namespace pelora
