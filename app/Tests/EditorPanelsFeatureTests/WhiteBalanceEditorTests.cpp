/*
 * Tests the white balance editor at two levels: its state and actions through a TestStore, and its
 * Qt views through a Fixture that shows the body, switch, reset button and title over one store.
 * The tests keep the Shared control that the state was built from, so a write made by an action
 * can be read back from it, and a write made to it shows in the state and the views. Checks on a
 * view after a change come after drainMainQueue(). The helpers in the middle send synthetic key
 * and mouse events, find the slider rows and read the style each row ends up with.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>

#include "EditorControls/RangedSliderControl.h"
#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Editors/WhiteBalanceEditorView.h"
#include "EditsModel/Tools/Contrast.h"
#include "FeatureStoreTesting/TestStore.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using WhiteBalanceEditor = WhiteBalanceEditorFeature;
using testing::drainMainQueue;
using testing::Fixture;
using WB = Control<WhiteBalance>;

TEST(WhiteBalanceEditorTests, TheSlidersAreLinearUndebouncedAndEachFollowsItsOwnSwitch) {
  Shared<bool> layer(true);
  Shared<WB> control;
  const WhiteBalanceEditor::State state(control, EnabledContext(layer));
  for (const auto* slider : {&state.temperature.range, &state.tint.range}) {
    EXPECT_EQ(slider->lowerBound, -1.0);
    EXPECT_EQ(slider->upperBound, 1.0);
  }
  // With no mapped configuration, the slider works on the stored amount itself, between -1 and 1.
  EXPECT_FALSE(state.temperature.rangeMappedConfiguration || state.tint.rangeMappedConfiguration);
  EXPECT_FALSE(state.temperature.isDebounced || state.tint.isDebounced);
  // The host's chain, the tool's switch, the setting's own.
  EXPECT_EQ(state.tint.context.chain().size(), 3u);

  // Only the last link of the tint's chain goes off here, so the tool and the temperature stay on.
  // The tool still counts as modified although neither amount was moved, because the settings' own
  // switches are part of the comparison.
  control.withLock([](WB& c) { c.value.tint.isEnabled = false; });
  EXPECT_TRUE(state.isEnabled());
  EXPECT_TRUE(state.temperature.isEnabled());
  EXPECT_FALSE(state.tint.isEnabled());
  EXPECT_TRUE(state.isModified());
}

TEST(WhiteBalanceEditorTests, SliderMovesWriteTheirMemberAndHeaderActionsKeepTheirOwn) {
  // The tool starts switched off, so an action that switched it on by accident would show. The
  // expectation after the tint move names only the new amount.
  Shared<WB> control(WB{WhiteBalance::defaultValue(), false});
  TestStore<WhiteBalanceEditor> store(WhiteBalanceEditor::State(control, true));
  store.send(WhiteBalanceEditor::tint{WhiteBalanceEditor::TintSlider::currentValueChanged{-0.4}},
             [](WhiteBalanceEditor::State& s) { s.control.withLock([](WB& c) { c.value.tint.value.amount = -0.4; }); });

  // A whole value with its settings switched off: the tool's switch stays.
  WhiteBalance off = WhiteBalance::defaultValue();
  // Both amounts stay at their default and only the two switches differ. That is enough for
  // isModified() below.
  off.temperature.isEnabled = false;
  off.tint.isEnabled = false;
  store.send(WhiteBalanceEditor::setValue{off}, [&](WhiteBalanceEditor::State& s) { s.control.withLock([&](WB& c) { c.value = off; }); });
  EXPECT_FALSE(control.get().isEnabled);
  EXPECT_TRUE(store.state().isModified());

  // A reset switches the tool on with both settings on at 0.
  store.send(WhiteBalanceEditor::resetButtonTapped{}, [](WhiteBalanceEditor::State& s) { s.control.set(WB{WhiteBalance::defaultValue(), true}); });
  EXPECT_FALSE(store.state().isModified());
}

TEST(ToolEditorCoreTests, AMappedSliderTakesTheSettingsRangeAndScaleAndShowsTheScaledNumber) {
  using Editor = ToolEditor<ToolControlModel<Contrast>>;
  Shared<Control<Contrast>> control;
  const Editor::State editor(control, true);
  // The first argument picks the setting inside the tool, the key path picks the number inside
  // that setting. Range and scale are not passed: they have to come from Contrast::Gain.
  const auto gain = editor.mappedSlider(&Contrast::gain, keyPath(&Contrast::Gain::amount));
  EXPECT_EQ(gain.range, (ClosedRange{0.2, 2.0}));
  ASSERT_TRUE(gain.rangeMappedConfiguration);
  EXPECT_TRUE(gain.rangeMappedConfiguration->isDisplayViewValue);
  // Each direction is compared with the setting's own function at one sample, so the test needs no
  // copy of the formula.
  EXPECT_EQ(gain.rangeMappedConfiguration->realToView(1.0), Contrast::Gain::realToView(1.0));
  EXPECT_EQ(gain.rangeMappedConfiguration->viewToReal(0.5), Contrast::Gain::viewToReal(0.5));
  EXPECT_FALSE(gain.isDebounced);
  EXPECT_EQ(gain.context.chain().size(), 3u);
}

// Delivers the Alt key straight to the target, and sendEvent returns only after it was handled, so
// no draining is needed in between. The modifiers describe the keyboard after the event: Alt is
// held after the press and no longer after the release.
void whiteBalanceAltKey(QWidget& target, bool down) {
  QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Alt, down ? Qt::AltModifier : Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

// Delivers a left-button event in the target's own coordinates. The Alt modifier is the default
// because the title's press needs it; the slider test passes NoModifier instead.
void whiteBalanceMouse(QWidget& target, QEvent::Type type, QPointF at = {2, 2}, Qt::KeyboardModifiers modifiers = Qt::AltModifier) {
  // Qt wants both the button that caused the event and the buttons still held after it. On a
  // release the left button is the cause but is no longer held.
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, target.mapToGlobal(at), Qt::LeftButton, held, modifiers);
  QApplication::sendEvent(&target, &event);
}

// Looks K up as it applies at this widget, so a test can compare what a row sees with what the
// stack around the group sees.
template <class K>
typename K::Value environmentValue(const QWidget* widget) {
  return styleEnvironment(widget).value<K>();
}

// The result is null when the view's row is of another type.
template <class C>
RangedSliderControl* rowOf(SliderControlView<C>* view) {
  return dynamic_cast<RangedSliderControl*>(view->sliderRow());
}

struct Views {
  WhiteBalanceEditorView* body;
  WhiteBalanceEnabledToggle* toggle;
  WhiteBalanceResetButton* reset;
  WhiteBalanceAuditioningLabelViewModifier* label;
  // Both stay null until showAll() finds the sliders inside the body, so a test can check that
  // they were built at all.
  SliderControlView<Control<WhiteBalance::Temperature>>* temperature = nullptr;
  SliderControlView<Control<WhiteBalance::Tint>>* tint = nullptr;
};

// Shows the four views over the same store, so a click in one is visible in the others. The braced
// list is evaluated from left to right, which makes the body the first view shown and the title
// the last.
Views showAll(Fixture<WhiteBalanceEditor>& f) {
  Views v{f.show(new WhiteBalanceEditorView(f.store->view())), f.show(new WhiteBalanceEnabledToggle(f.store->view())),
          f.show(new WhiteBalanceResetButton(f.store->view())),
          f.show(new WhiteBalanceAuditioningLabelViewModifier(f.store->view(), new QLabel("White Balance")))};
  // The search takes every QWidget and sorts them by dynamic_cast, since a class template cannot
  // carry Q_OBJECT and findChildren could not tell the two slider types apart.
  for (QWidget* child : v.body->findChildren<QWidget*>()) {
    if (auto* t = dynamic_cast<SliderControlView<Control<WhiteBalance::Temperature>>*>(child)) v.temperature = t;
    if (auto* t = dynamic_cast<SliderControlView<Control<WhiteBalance::Tint>>*>(child)) v.tint = t;
  }
  return v;
}

TEST(WhiteBalanceEditorViewsTests, OneTrailingInlineGroupOfTempAndTintInTheirColours) {
  Shared<WB> control;
  Fixture<WhiteBalanceEditor> f(WhiteBalanceEditor::State(control, true));
  Views v = showAll(f);
  ASSERT_TRUE(v.temperature && v.tint);
  EXPECT_EQ(rowOf(v.temperature)->label().string(), "Temp");
  EXPECT_EQ(rowOf(v.tint)->label().string(), "Tint");
  EXPECT_EQ(rowOf(v.temperature)->style(), SliderControlStyle::inlineStyle());
  EXPECT_EQ(environmentValue<InlineSliderAlignmentKey>(rowOf(v.tint)), Qt::AlignTrailing);
  // The colours are read at each row, because the two rows of one group must end up with different
  // gradients.
  EXPECT_EQ(environmentValue<SliderColorSchemeEnvironmentKey>(rowOf(v.temperature)),
            EditorControls::temperatureGradientColors());
  EXPECT_EQ(environmentValue<SliderColorSchemeEnvironmentKey>(rowOf(v.tint)), EditorControls::tintGradientColors());
  // No slider style on the stack itself: only the group sets it.
  EXPECT_EQ(environmentValue<SliderControlStyleKey>(v.body->stack()), SliderControlStyle::stacked());
  int groups = 0;
  // Each group box adds 1, so a separate box for each slider would give 2.
  for (QWidget* child : v.body->findChildren<QWidget*>()) groups += dynamic_cast<ControlsGroupBox*>(child) != nullptr;
  EXPECT_EQ(groups, 1);
  f.save("white-balance-editor.png");

}

TEST(WhiteBalanceEditorViewsTests, ASliderTakenToEitherEndStoresTheEndItself) {
  for (bool right : {false, true}) {
    SCOPED_TRACE(right ? "right" : "left");
    // A new control and new views for each end, so the second pass does not start from the value
    // the first one stored.
    Shared<WB> control;
    Fixture<WhiteBalanceEditor> f(WhiteBalanceEditor::State(control, true));
    Views v = showAll(f);
    ResettableSliderWidget* slider = rowOf(v.tint)->slider()->slider();
    ASSERT_TRUE(slider);
    // The right press lands on the last pixel inside the slider. On a slider 200 pixels wide that
    // is x = 199, where a plain x / width gives 0.995 and so an amount of 0.99; the exact
    // comparison below demands 1.0.
    const QPointF at(right ? slider->width() - 1 : 0, slider->height() / 2.0);
    whiteBalanceMouse(*slider, QEvent::MouseButtonPress, at, Qt::NoModifier);
    whiteBalanceMouse(*slider, QEvent::MouseButtonRelease, at, Qt::NoModifier);
    drainMainQueue();
    EXPECT_EQ(control.get().value.tint.value.amount, right ? 1.0 : -1.0);
    EXPECT_EQ(control.get().value.temperature, WhiteBalance::defaultValue().temperature);
  }
}

TEST(WhiteBalanceEditorViewsTests, TheHeaderAndRowsFollowTheToolsSwitchAndTheSettingsOwn) {
  // The tool starts off while both of its settings are on, which separates the tool's switch from
  // theirs in the checks that follow.
  Shared<WB> control(WB{WhiteBalance::defaultValue(), false});
  Fixture<WhiteBalanceEditor> f(WhiteBalanceEditor::State(control, true));
  Views v = showAll(f);
  EXPECT_FALSE(v.toggle->toggle()->isChecked());
  EXPECT_FALSE(v.body->stack()->isEnabled());
  EXPECT_FALSE(v.label->modifier()->row()->isEnabled());
  EXPECT_FALSE(rowOf(v.temperature)->isRowEnabled());
  // At 0 with both settings on the tool is not modified, on or off.
  EXPECT_FALSE(v.reset->button()->isModified());

  v.toggle->toggle()->click();
  drainMainQueue();
  EXPECT_TRUE(control.get().isEnabled);
  EXPECT_TRUE(v.body->stack()->isEnabled());
  EXPECT_FALSE(v.reset->button()->isModified());

  // The tint's own switch off: only its row goes off, and the tool is modified.
  control.withLock([](WB& c) { c.value.tint.isEnabled = false; });
  drainMainQueue();
  EXPECT_TRUE(rowOf(v.temperature)->isRowEnabled());
  EXPECT_FALSE(rowOf(v.tint)->isRowEnabled());
  EXPECT_TRUE(v.reset->button()->isModified());

  // An Alt-press on the title writes the default, the release the value before.
  const WhiteBalance saved = control.get().value;
  // Drops the actions of the earlier clicks, so the list compared below holds just those of the
  // Alt-press.
  f.sent().clear();
  // The key goes to the panel and the mouse to the title, in the order a user makes them: Alt
  // down, press, release, Alt up. The key events add no action of their own to the list.
  whiteBalanceAltKey(f.panel, true);
  whiteBalanceMouse(*v.label->modifier()->widget(), QEvent::MouseButtonPress);
  EXPECT_EQ(control.get().value, WhiteBalance::defaultValue());
  whiteBalanceMouse(*v.label->modifier()->widget(), QEvent::MouseButtonRelease);
  whiteBalanceAltKey(f.panel, false);
  EXPECT_EQ(f.sent(), (std::vector<std::string>{dumpValue(WhiteBalanceEditor::Action(WhiteBalanceEditor::setValue{WhiteBalance::defaultValue()})),
                                                dumpValue(WhiteBalanceEditor::Action(WhiteBalanceEditor::setValue{saved}))}));
  EXPECT_EQ(control.get().value, saved);

  // A reset of a switched-off tool turns it and the tint back on.
  control.withLock([](WB& c) { c.isEnabled = false; });
  v.reset->button()->click();
  drainMainQueue();
  EXPECT_EQ(control.get(), (WB{WhiteBalance::defaultValue(), true}));
  EXPECT_TRUE(rowOf(v.tint)->isRowEnabled());
  EXPECT_FALSE(v.reset->button()->isModified());
}

}  // namespace
}  // namespace pelora
