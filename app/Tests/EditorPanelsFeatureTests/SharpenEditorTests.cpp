/*
 * Tests the sharpen editor in two layers: the feature, by sending actions through a TestStore, and
 * the views, by committing numbers and pressing the mouse in a fixture. The state under test is a
 * shared Control holding the Sharpen settings and the tool's flag, while each setting inside has a
 * value and a flag of its own. Expected values are built from the defaults with a small change and
 * compared whole, so a stray write shows. In the view tests, model writes are followed by a drain
 * of the main queue before the view is used again.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QTest>
#include <functional>
#include <memory>

#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Editors/SharpenEditorView.h"
#include "FeatureStoreTesting/TestStore.h"
#include "EditorTestSupport.h"

namespace pelora {
namespace {

using testing::altKey;
using testing::drainMainQueue;
using testing::Fixture;
using testing::isAuditioning;
using testing::mouse;
using testing::ofType;
using SharpenEditor = SharpenEditorFeature;

// Hands the callback a fresh copy of the defaults, so a test names only the members that differ
// from them.
Sharpen withSharpen(const std::function<void(Sharpen&)>& change) {
  Sharpen value = Sharpen::defaultValue();
  change(value);
  return value;
}

TEST(SharpenEditor, EachChildWritesItsOwnModelFieldOverTheSettingsRange) {
  // One row per slider: the action to send, the matching write to the model, the range expected
  // and the range the state really has.
  struct Child {
    const char* name;
    SharpenEditor::Action move;
    std::function<void(Sharpen&)> write;
    ClosedRange range;
    ClosedRange stateRange;
  };
  Shared<Control<Sharpen>> control;
  // Used for reading ranges and chains only; the actions below run on separate controls.
  const SharpenEditor::State state(control, true);
  const std::vector<Child> children{
      {"strength", SharpenEditor::strength{SharpenEditor::StrengthSlider::currentValueChanged{0.7}},
       [](Sharpen& s) { s.amount.value.amount = 0.7; }, {0, 1}, state.strength.range},
      {"size", SharpenEditor::size{SharpenEditor::SizeSlider::currentValueChanged{0.7}}, [](Sharpen& s) { s.size.value.amount = 0.7; },
       {0, 1}, state.size.range},
      {"power", SharpenEditor::power{SharpenEditor::PowerSlider::currentValueChanged{2.5}}, [](Sharpen& s) { s.power.value.amount = 2.5; },
       {0, 3}, state.power.range},
      {"offset", SharpenEditor::offset{SharpenEditor::OffsetSlider::currentValueChanged{0.7}}, [](Sharpen& s) { s.offset.value.amount = 0.7; },
       {0, 1}, state.offset.range},
  };
  for (const Child& child : children) {
    SCOPED_TRACE(child.name);
    EXPECT_EQ(child.stateRange, child.range);
    // A new control for each child keeps one slider's write out of the next one's expected value,
    // which is the defaults plus a single change.
    Shared<Control<Sharpen>> fresh;
    TestStore<SharpenEditor> store(SharpenEditor::State(fresh, true));
    // Checked whole: another member written fails the step, an effect left
    // running fails the store's end.
    store.send(child.move, [&](auto&) { fresh.set(Control<Sharpen>{withSharpen(child.write), true}); });
  }
  // Every child: not mapped, not debounced, its chain the editor's and its own flag.
  for (const auto* chain : {&state.strength.context, &state.size.context, &state.power.context, &state.offset.context})
    EXPECT_EQ(chain->chain().size(), 3u);
  EXPECT_FALSE(state.power.rangeMappedConfiguration || state.power.isDebounced);
}

// One header step of the editor: where it starts, what it sends, what the
// control holds after it, and what the header then shows.
struct HeaderCase {
  const char* name;
  Control<Sharpen> start;
  // The flag of the context above the tool, which no header action may write.
  bool host;
  SharpenEditor::Action action;
  Control<Sharpen> after;
  bool modified;  // the reset button is enabled
  bool enabled;   // the switch reads on
};

TEST(SharpenEditor, HeaderActionsAreOneWriteEachAndStartNothing) {
  const Sharpen defaults = Sharpen::defaultValue();
  const Sharpen offsetOff = withSharpen([](Sharpen& s) { s.offset.isEnabled = false; });
  const Sharpen sizeChanged = withSharpen([](Sharpen& s) { s.size.value.amount = 0.2; });
  // Differs from the defaults in three settings, and the size setting is also switched off, so a
  // reset has both values and a flag to restore.
  const Sharpen changed = withSharpen([](Sharpen& s) {
    s.size = {{0.3}, false};
    s.power.value.amount = 2;
    s.amount.value.amount = 0.4;
  });
  const HeaderCase cases[] = {
      {"reset of a switched-off tool switches it on at its defaults", {changed, false}, true, SharpenEditor::resetButtonTapped{},
       {defaults, true}, false, true},
      {"reset at the defaults writes them again", {defaults, true}, true, SharpenEditor::resetButtonTapped{}, {defaults, true},
       false, true},
      {"at the defaults the tool's own switch does not count", {defaults, true}, true, SharpenEditor::isEnabled{false},
       {defaults, false}, false, false},
      {"one setting's switch off counts", {defaults, true}, true, SharpenEditor::setValue{offsetOff}, {offsetOff, true}, true,
       true},
      {"reset switches that setting on again", {offsetOff, true}, true, SharpenEditor::resetButtonTapped{}, {defaults, true},
       false, true},
      {"setValue keeps the tool's switch", {defaults, false}, true, SharpenEditor::setValue{sizeChanged}, {sizeChanged, false},
       true, false},
      {"with the host off, the switch writes the tool's flag only", {defaults, false}, false, SharpenEditor::isEnabled{true},
       {defaults, true}, false, false},
      {"the Frequency row's reset restores 0.1 and its switch, the rest kept", {changed, false}, true,
       SharpenEditor::size{SharpenEditor::SizeSlider::resetButtonTapped{}}, {withSharpen([&](Sharpen& s) {
          // Replaces the defaults passed in by withSharpen with the changed settings, then
          // restores size alone: power 2 and amount 0.4 stay, and so does the tool's flag, which
          // is off.
          s = changed;
          s.size = {{0.1}, true};
        }),
                                                      false},
       true, false},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.name);
    Shared<bool> host(c.host);
    Shared<Control<Sharpen>> control(c.start);
    TestStore<SharpenEditor> store(SharpenEditor::State(control, EnabledContext(host)));
    // When start and after are equal, as in the reset at the defaults, the action is sent without
    // a closure and the state has to stay as it was.
    if (c.after == c.start)
      store.send(c.action);
    else
      store.send(c.action, [&](auto&) { control.set(c.after); });
    EXPECT_EQ(store.state().isModified(), c.modified);
    // Host and tool flag combined: with the host off and the tool switched on, after.isEnabled is
    // true but the state still reads disabled.
    EXPECT_EQ(store.state().isEnabled(), c.enabled);
    EXPECT_TRUE(host.get() == c.host);
  }
}

TEST(SharpenEditorView, FourStandardRowsInOneGroupWithoutHeader) {
  Shared<Control<Sharpen>> control;
  Fixture<SharpenEditor> f(SharpenEditor::State(control, true));
  auto* view = f.show(new SharpenEditorView(f.store->view()));
  const auto groups = testing::stacked(view->stack());
  // Stops the test here if the group is missing, since groups[0] is read next.
  ASSERT_EQ(groups.size(), 1u);
  auto* box = dynamic_cast<ControlsGroupBox*>(groups[0]);
  ASSERT_TRUE(box);
  EXPECT_EQ(box->header(), nullptr);
  EXPECT_EQ(testing::rowLabels(*view), (std::vector<std::string>{"Strength", "Frequency", "Halo Reduction",
                                                                  "Grain Overshoot Reduction"}));
  const auto rows = testing::sliderRows(*view);
  // In row order these are the defaults of power 0, size 0.1, amount 0 and offset 0.5. That order
  // differs from the names in the model, so an index into rows must follow the labels.
  const std::vector<std::string> shown{"0.00", "0.10", "0.00", "0.50"};
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_FALSE(rows[i]->style().isInline()) << i;
    EXPECT_EQ(testing::shownNumber(rows[i]), shown[i]) << i;
  }

  // "Strength" is the model's power and goes up to 3; "Halo Reduction" is
  // its amount and stops at 1.
  testing::plainInput(rows[0])->commit(5);
  testing::plainInput(rows[2])->commit(5);
  // Both entries of 5 are held to the upper end of their slider's range, giving 3 and 1. The whole
  // value is compared, so size and offset must still be at their defaults.
  EXPECT_EQ(control.get().value, withSharpen([](Sharpen& s) {
              s.power.value.amount = 3;
              s.amount.value.amount = 1;
            }));

  // The tool switched off: every row disabled; the numbers stay.
  control.withLock([](Control<Sharpen>& c) { c.isEnabled = false; });
  drainMainQueue();
  EXPECT_FALSE(view->stack()->isEnabled());
  // In Qt a disabled parent disables its child widgets, so the rows follow the stack here without
  // a switch of their own being off.
  for (SliderControlRow* row : rows) EXPECT_FALSE(row->isEnabled());
  // The tool goes back on first, so that the disabled row checked below can only come from the
  // offset setting's own flag.
  control.withLock([](Control<Sharpen>& c) { c.isEnabled = true; });
  drainMainQueue();
  // A setting's own switch disables its row alone.
  control.withLock([](Control<Sharpen>& c) { c.value.offset.isEnabled = false; });
  drainMainQueue();
  EXPECT_FALSE(rows[3]->isRowEnabled());
  EXPECT_TRUE(rows[0]->isRowEnabled());
  f.save("sharpen-editor.png");
}

TEST(SharpenEditorView, AnAltPressOnTheTitleAuditionsTheDefaults) {
  Shared<Control<Sharpen>> control;
  Fixture<SharpenEditor> f(SharpenEditor::State(control, true));
  auto* label = f.show(new SharpenAuditioningLabelViewModifier(f.store->view(), new QLabel("Sharpen")));
  QWidget& press = *label->modifier()->widget();
  // Performs a full press and release and returns whether an audition was running while the button
  // was down. Reading it after the release would miss it, because the audition ends there.
  const auto pressAndRelease = [&](bool alt) {
    if (alt) {
      // Alt goes down before the press and comes up after the release, so it is held for the whole
      // click.
      altKey(f.panel, true);
      mouse(press, QEvent::MouseButtonPress);
      const bool during = isAuditioning();
      mouse(press, QEvent::MouseButtonRelease);
      altKey(f.panel, false);
      return during;
    }
    QTest::mousePress(&press, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    const bool during = isAuditioning();
    QTest::mouseRelease(&press, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));
    return during;
  };

  // At the defaults, nothing to audition.
  EXPECT_FALSE(pressAndRelease(true));
  EXPECT_TRUE(f.sent().empty());

  const Sharpen saved = withSharpen([](Sharpen& s) { s.size.value.amount = 0.2; });
  // Replaces the settings only and keeps the tool's flag. Size is now 0.2 instead of the default
  // 0.1, which gives the audition something to compare.
  control.withLock([&](Control<Sharpen>& c) { c.value = saved; });
  drainMainQueue();
  // Without Alt, nothing either.
  EXPECT_FALSE(pressAndRelease(false));
  EXPECT_TRUE(f.sent().empty());

  altKey(f.panel, true);
  mouse(press, QEvent::MouseButtonPress);
  EXPECT_TRUE(isAuditioning());
  // The audition works by writing the model: while the button is held, the control really contains
  // the defaults.
  EXPECT_EQ(control.get().value, Sharpen::defaultValue());
  mouse(press, QEvent::MouseButtonRelease);
  altKey(f.panel, false);
  EXPECT_FALSE(isAuditioning());
  // Exactly two actions for one audition: the defaults on press, then the saved settings on
  // release. The earlier presses added nothing to this list.
  EXPECT_EQ(f.sent(), (std::vector<std::string>{dumpValue(SharpenEditor::Action(SharpenEditor::setValue{Sharpen::defaultValue()})),
                                                dumpValue(SharpenEditor::Action(SharpenEditor::setValue{saved}))}));
  // Size is back at 0.2 and the tool is still on, because setValue replaces the settings without
  // touching the flag.
  EXPECT_EQ(control.get(), (Control<Sharpen>{saved, true}));
}

}  // namespace
}  // namespace pelora
