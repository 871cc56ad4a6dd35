/*
 * Shows slider, picker and toggle rows over a shared control and checks traffic in both
 * directions. A user gesture has to become an action, recorded as text by the fixture, and in the
 * end a write to the control; a write by another holder has to change the row without an action.
 * The row tests build a Shared control, wrap it in a feature state and show a view over the
 * fixture's store. After a write that bypasses the store, the main queue is drained before the
 * row's widgets are checked. The last test drives the header widgets directly through closures,
 * with no store.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>

#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "EditorControls/Labels.h"
#include "EditorControls/RangedSliderControl.h"
#include "EditorPanelsFeature/ControlActions.h"
#include "EditorPanelsFeature/Controls/PickerControlView.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Controls/ToggleControlView.h"
#include "EditorPanelsTesting.h"
#include "TestSupport/TestSupport.h"
#include "ViewTesting.h"
#include "EditsModel/InputUsingLibRAW.h"
#include "FeatureStore/Store.h"
#include "PeloraStyles/ColorSchemes.h"

namespace pelora {
namespace {

using testing::Balance;
using testing::Clipping;
using BalanceControl = Control<Balance>;
using Mode = InputUsingLibRAW::HighlightsMode;
using Option = InputUsingLibRAW::HighlightsModeOption;
using testing::application;
using testing::drainMainQueue;
using testing::Fixture;
using testing::WithApplication;


// A plain copy of one QAction, so that a whole menu can be compared in a single EXPECT_EQ. The
// expected lists fill the fields by position: text, checkable, checked, enabled, separator.
struct MenuItem {
  std::string text;
  bool checkable, checked, enabled, separator;
  bool operator==(const MenuItem&) const = default;
};

// Keeps the menu's own order and gives a separator an entry of its own, which is why the expected
// lists contain {"", false, false, true, true} between Copy and Reset.
std::vector<MenuItem> items(QMenu& menu) {
  std::vector<MenuItem> out;
  for (QAction* a : menu.actions())
    out.push_back({a->text().toStdString(), a->isCheckable(), a->isChecked(), a->isEnabled(), a->isSeparator()});
  return out;
}

// The number a slider row shows (its value label, not the hidden one that sizes it).
QString controlShownNumber(QWidget& row) {
  // isVisibleTo(&row) asks whether the label would show if the row did, so the answer does not
  // depend on the row's window being on screen. The first label that passes both tests wins.
  for (QLabel* label : row.findChildren<QLabel*>())
    if (dynamic_cast<FloatLabel*>(label) && label->isVisibleTo(&row)) return label->text();
  // With no matching label the result is an empty string, which differs from every number the
  // tests expect, so the check fails instead of crashing.
  return {};
}

using Slider = SliderControlFeature<BalanceControl>;

TEST(ControlViewsTests, ASliderRowShowsTheNumberAndFollowsOtherWritersWithoutSending) {
  // The outer braces hold the value and then the enabled flag; the second number of the value is
  // the tint, which the row shows as 0.25.
  Shared<BalanceControl> control(BalanceControl{{6000, 0.25}, true});
  // The last argument is the debounce switch. With false a committed number goes to the control
  // without a rest, so no clock has to be advanced in this test.
  Fixture<Slider> f(Slider::State(control, true, keyPath(&Balance::tint), {-1, 1}, false));
  auto* view = f.show(new SliderControlView<BalanceControl>(f.store->view(), SliderControlLabel::string("Tint")));
  EXPECT_EQ(controlShownNumber(*view), "0.25");
  // The static_cast further down relies on this type, so a mismatch must end the test here.
  ASSERT_TRUE(dynamic_cast<RangedSliderControl*>(view->sliderRow()));
  f.save("editor-panels-slider-row.png");

  // This write goes past the store, so the row can learn of it just by observing the shared
  // control. The number comes back with two decimals: -0.5 shows as "-0.50".
  control.withLock([](BalanceControl& c) { c.value.tint = -0.5; });
  drainMainQueue();
  EXPECT_EQ(controlShownNumber(*view), "-0.50");
  EXPECT_TRUE(f.sent().empty());

  // A number the user commits reaches the reducer and the control.
  static_cast<RangedSliderControl*>(view->sliderRow())->input()->input()->commit(0.75);
  drainMainQueue();
  EXPECT_EQ(f.sent(), std::vector<std::string>{".currentValueChanged(value: 0.75)"});
  EXPECT_EQ(control.get().value.tint, 0.75);
}

// The state gets no range here, unlike the plain slider's {-1, 1}, and the view has to answer with
// the range-mapped control. The control is left at its default, for which the row shows 0.25.
TEST(ControlViewsTests, AMappedSliderRowIsTheMappedControl) {
  using M = SliderControlFeature<Control<testing::Radius>>;
  Shared<Control<testing::Radius>> control;
  Fixture<M> f(M::State(control, true, keyPath(&testing::Radius::amount), false, true));
  auto* view = f.show(new SliderControlView<Control<testing::Radius>>(f.store->view(), SliderControlLabel::string("Radius")));
  EXPECT_TRUE(dynamic_cast<RangeMappedSliderControl*>(view->sliderRow()));
  EXPECT_EQ(controlShownNumber(*view), "0.25");
}

TEST(ControlViewsTests, TheRowsMenuReadsEnabledCopyAndResetAndSendsEachAction) {
  Shared<BalanceControl> control;
  Fixture<Slider> f(Slider::State(control, true, keyPath(&Balance::tint), {-1, 1}, false));
  auto* view = f.show(new SliderControlView<BalanceControl>(f.store->view(), SliderControlLabel::string("Tint")));
  {
    // The test owns the menu that makeContextMenu() returns. The inner block destroys it before
    // the row is checked again, and a new menu is built later to read the changed state.
    std::unique_ptr<ControlActions> menu(view->makeContextMenu());
    // Reset is disabled because the control still equals its default value; Enabled is the one
    // entry with a check mark.
    EXPECT_EQ(items(*menu), (std::vector<MenuItem>{{"Enabled", true, true, true, false},
                                                   {"Copy", false, false, true, false},
                                                   {"", false, false, true, true},
                                                   {"Reset", false, false, false, false}}));
    EXPECT_FALSE(menu->resetItem()->icon().isNull());
    menu->adjustSize();
    if (auto grabs = testing::testGrabsDirectory())
      menu->grab().save(QString::fromStdString((*grabs / "editor-panels-menu.png").string()));
    // The order of these triggers is the order of the recorded actions below. Copy leaves the
    // control alone, while triggering the checkable Enabled entry flips it from on to off.
    menu->copyItem()->trigger();
    menu->enabledItem()->trigger();
    EXPECT_FALSE(menu->enabledItem()->isChecked());
  }
  EXPECT_EQ(f.sent(), (std::vector<std::string>{".copyButtonTapped", ".isEnabledChanged(isEnabled: false)"}));
  EXPECT_FALSE(control.get().isEnabled);
  // The control's flag has already changed at this point; the row is checked once the queue has
  // been drained.
  drainMainQueue();
  EXPECT_FALSE(view->sliderRow()->isEnabled());

  // The control now differs from its default in two ways, tint 0.5 and the flag off, so the test
  // can tell a full reset from one that restores just the number.
  control.withLock([](BalanceControl& c) { c.value.tint = 0.5; });
  {
    std::unique_ptr<ControlActions> menu(view->makeContextMenu());
    EXPECT_FALSE(menu->enabledItem()->isChecked());
    ASSERT_TRUE(menu->resetItem()->isEnabled());
    menu->resetItem()->trigger();
  }
  EXPECT_EQ(f.sent().back(), ".resetButtonTapped");
  // Reset restores the flag along with the value, which is why the row ends up enabled again.
  EXPECT_EQ(control.get(), BalanceControl::defaultValue());
  drainMainQueue();
  EXPECT_TRUE(view->sliderRow()->isEnabled());
}

// A debounced row shows the dragged number at once; Reset during the rest
// shows the default at once, and nothing lands afterwards.
TEST(ControlViewsTests, ResetDuringARestShowsTheDefaultAtOnce) {
  Shared<BalanceControl> control(BalanceControl{{6000, 0.25}, true});
  // The last argument, true, makes the row debounced: a commit is held in the feature's state
  // first and reaches the control after a rest.
  Fixture<Slider> f(Slider::State(control, true, keyPath(&Balance::tint), {-1, 1}, true));
  auto* view = f.show(new SliderControlView<BalanceControl>(f.store->view(), SliderControlLabel::string("Tint")));
  static_cast<RangedSliderControl*>(view->sliderRow())->input()->input()->commit(0.75);
  drainMainQueue();
  EXPECT_EQ(controlShownNumber(*view), "0.75");
  // During the rest the two differ: the row shows the held 0.75 while the control still has 0.25.
  EXPECT_EQ(control.get().value.tint, 0.25);
  {
    std::unique_ptr<ControlActions> menu(view->makeContextMenu());
    ASSERT_TRUE(menu->resetItem()->isEnabled());
    menu->resetItem()->trigger();
  }
  drainMainQueue();
  EXPECT_EQ(controlShownNumber(*view), "0.00");
  // Time is a TestClock here and moves when advance() is called, so the reset above falls inside
  // the rest however slowly the test runs.
  auto clock = std::dynamic_pointer_cast<TestClock>(dependency<ContinuousClockKey>());
  // If the reset had left the held 0.75 waiting, it could land during this second and overwrite
  // the default.
  clock->advance(std::chrono::seconds(1));
  drainMainQueue();
  EXPECT_EQ(control.get(), BalanceControl::defaultValue());
  EXPECT_EQ(controlShownNumber(*view), "0.00");
  EXPECT_EQ(f.sent(), (std::vector<std::string>{".currentValueChanged(value: 0.75)", ".resetButtonTapped"}));
}

TEST(ControlViewsTests, ARowIsDisabledWhileItsChainIsOff) {
  // The control's own flag is on by default, so the row is disabled by this ancestor flag alone.
  Shared<bool> ancestor(false);
  Shared<BalanceControl> control;
  Fixture<Slider> f(Slider::State(control, EnabledContext(ancestor), keyPath(&Balance::tint), {-1, 1}, false));
  auto* view = f.show(new SliderControlView<BalanceControl>(f.store->view(), SliderControlLabel::string("Tint")));
  EXPECT_FALSE(view->sliderRow()->isEnabled());
  f.save("editor-panels-slider-row-disabled.png");
  {
    // The switch reads the whole chain; writing it touches only the control's flag.
    std::unique_ptr<ControlActions> menu(view->makeContextMenu());
    EXPECT_FALSE(menu->enabledItem()->isChecked());
    // The entry reads off, so the trigger asks for on and sends isEnabled: true. The ancestor is
    // still off, so the check mark has to fall back to off.
    menu->enabledItem()->trigger();
    EXPECT_FALSE(menu->enabledItem()->isChecked());
  }
  EXPECT_EQ(f.sent(), std::vector<std::string>{".isEnabledChanged(isEnabled: true)"});
  EXPECT_FALSE(ancestor.get());
  // Switching the ancestor on is enough to enable the row, since the control's own flag is on.
  ancestor.set(true);
  drainMainQueue();
  EXPECT_TRUE(view->sliderRow()->isEnabled());
}

TEST(ControlViewsTests, ARightClickAnywhereOnTheRowOpensItsMenu) {
  Shared<BalanceControl> control;
  Fixture<Slider> f(Slider::State(control, true, keyPath(&Balance::tint), {-1, 1}, false));
  auto* view = f.show(new SliderControlView<BalanceControl>(f.store->view(), SliderControlLabel::string("Tint")));
  // The event is sent to the label inside the row, not to the view that owns the menu, so it has
  // to find its way up from a child widget.
  QWidget* label = view->sliderRow()->labelWidget();
  const QPoint at(2, 2);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, label->mapToGlobal(at));
  QApplication::sendEvent(label, &click);
  // The menu must be a child of the view and already open when sendEvent() returns. A menu that
  // blocked until closed would keep the test from getting here.
  auto* menu = view->findChild<ControlActions*>();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->isVisible());
  // An open popup takes over mouse and keyboard input in Qt, so it is closed before other tests
  // send events.
  menu->close();
}

using Picker = PickerControlFeature<Control<Mode>, Option>;

TEST(ControlViewsTests, APickerRowShowsTheSelectionListsTheOptionsAndSendsChoices) {
  // Starts on Clip, which is not the default; the double click further down shows the default to
  // be fixClip.
  Shared<Control<Mode>> control(Control<Mode>{{Option::clip}, true});
  Fixture<Picker> f(Picker::State(control, true, keyPath(&Mode::selection)));
  auto* view = f.show(new PickerControlView<Control<Mode>, Option>(f.store->view(), [] { return new QLabel("Mode"); }));
  EXPECT_EQ(view->pickerRow()->face()->selectionText(), "Clip");
  f.save("editor-panels-picker-row.png");
  EXPECT_EQ(items(*view->pickerRow()->menu()), (std::vector<MenuItem>{{"Fix Clipping", true, false, true, false},
                                                                     {"Clip", true, true, true, false},
                                                                     {"Do Nothing", true, false, true, false}}));
  // Entry 2 is "Do Nothing". The face is read without draining the queue, so a choice made through
  // the row has to show as soon as it is sent.
  view->pickerRow()->menu()->actions().at(2)->trigger();
  EXPECT_EQ(f.sent(), std::vector<std::string>{".currentValueChanged(value: .nothing)"});
  EXPECT_EQ(view->pickerRow()->face()->selectionText(), "Do Nothing");

  // A double click on the label writes the default.
  QTest::mouseDClick(view->pickerRow()->label(), Qt::LeftButton);
  EXPECT_EQ(f.sent().back(), ".currentValueChanged(value: .fixClip)");
  EXPECT_EQ(control.get().value.selection, Option::fixClip);

  // Another holder's write shows without a send.
  control.withLock([](Control<Mode>& c) { c.value.selection = Option::clip; });
  drainMainQueue();
  EXPECT_EQ(view->pickerRow()->face()->selectionText(), "Clip");
  // The two actions are the menu choice and the double click; the outside write added none.
  EXPECT_EQ(f.sent().size(), 2u);

  control.withLock([](Control<Mode>& c) { c.isEnabled = false; });
  drainMainQueue();
  EXPECT_FALSE(view->pickerRow()->isEnabled());
}

using Toggle = ToggleControlFeature<Control<Clipping>>;

TEST(ControlViewsTests, AToggleRowClickSendsTheFlippedFlag) {
  Shared<Control<Clipping>> control;
  Fixture<Toggle> f(Toggle::State(control, true, keyPath(&Clipping::isOn)));
  auto* view = f.show(new ToggleControlView<Control<Clipping>>(f.store->view(), [] { return new QLabel("Clip Negatives"); }));
  EXPECT_TRUE(view->toggleRow()->checkbox()->isOn());
  f.save("editor-panels-toggle-row.png");
  // The click goes to the row itself, near its corner, and not to the check box, so the row as a
  // whole has to act as the switch.
  QTest::mouseClick(view->toggleRow(), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(f.sent(), std::vector<std::string>{".currentValueChanged(value: false)"});
  EXPECT_FALSE(control.get().value.isOn);
  EXPECT_FALSE(view->toggleRow()->checkbox()->isOn());

  // Replaces value and flag together: isOn goes back to true while the control is switched off.
  control.set(Control<Clipping>{{true}, false});
  drainMainQueue();
  EXPECT_FALSE(view->toggleRow()->isEnabled());
  // Qt does not deliver clicks to a disabled widget's handlers, so the count stays at the one
  // action from the first click.
  QTest::mouseClick(view->toggleRow(), Qt::LeftButton, {}, QPoint(4, 4));
  EXPECT_EQ(f.sent().size(), 1u);
  f.save("editor-panels-toggle-row-disabled.png");
}

TEST(ControlViewsTests, TheHeaderPiecesFollowTheirInputs) {
  // No Fixture is used here, and Qt needs its application object before the first widget is built.
  application();
  bool flag = true;
  int resets = 0;
  // The closures capture flag and resets by reference; both are declared before the widgets and so
  // outlive them.
  EnabledToggle toggle(ControlBinding<bool>{[&] { return flag; }, [&](bool b) { flag = b; }, nullptr});
  EXPECT_EQ(toggle.text(), "Enabled");
  EXPECT_TRUE(toggle.isChecked());
  QTest::mouseClick(&toggle, Qt::LeftButton, {}, QPoint(4, toggle.height() / 2));
  EXPECT_FALSE(flag);
  EXPECT_FALSE(toggle.isChecked());

  ResetButton reset(false, [&] { ++resets; }, new QLabel("Reset"));
  // No layout sizes this button, so it takes its size hint; that puts the click at (2, 2) inside
  // it.
  reset.resize(reset.sizeHint());
  QTest::mouseClick(&reset, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(resets, 0);
  reset.setModified(true);
  QTest::mouseClick(&reset, Qt::LeftButton, {}, QPoint(2, 2));
  EXPECT_EQ(resets, 1);

  // In a header that is switched off as a whole the button still knows
  // whether its value is modified, and takes it up again when switched on.
  QWidget header;
  auto* inHeader = new ResetButton(true, [&] { ++resets; }, new QLabel("Reset"), &header);
  // Qt disables the children together with the parent, so isEnabled() on the button now reads
  // false whatever its value. The modified state therefore has to be kept apart from it.
  header.setEnabled(false);
  EXPECT_TRUE(inHeader->isModified());
  // Set while the header is off. When the header comes back on, Qt re-enables just those children
  // that were not disabled on their own account, so the button has to stay off.
  inHeader->setModified(false);
  header.setEnabled(true);
  EXPECT_FALSE(inHeader->isModified());
  EXPECT_FALSE(inHeader->isEnabled());
}

}  // namespace
}  // namespace pelora
