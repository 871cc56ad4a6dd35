/*
 * Checks the border, diffusion, halation and vignette editors twice over: their features through a
 * TestStore, and their views through a shown Fixture. In the feature tests an action is sent, and
 * the shared Control<T> must end equal to a value built from the defaults plus one change. In the
 * view tests the shared control is changed directly and the widgets must follow once the main
 * queue is drained. The helpers are templates over the feature type, so each TEST supplies little
 * more than its table of moves, labels and flags.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <functional>
#include <string>
#include <vector>

#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/ToggleControl.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Controls/ToggleControlView.h"
#include "EditorPanelsFeature/Editors/BorderEditorView.h"
#include "EditorPanelsFeature/Editors/DiffusionEditorView.h"
#include "EditorPanelsFeature/Editors/HalationEditorView.h"
#include "EditorPanelsFeature/Editors/VignetteEditorView.h"
#include "EditorPanelsFeature/SharedEditValues.h"
#include "FeatureStoreTesting/TestStore.h"
#include "EditorTestSupport.h"

namespace pelora {
namespace {

using testing::drainMainQueue;
using testing::Fixture;

// Builds an expected value: a copy of the type's defaults with one change applied, so whatever the
// change leaves alone stays at its default. T has to be named by the caller, because it can't be
// deduced from a lambda through std::function. For example, with<Border>([](Border& b) {
// b.blur.value.amount = 0.3; }) is the default border with only the blur moved.
template <class T>
T with(const std::function<void(T&)>& change) {
  T value = T::defaultValue();
  change(value);
  return value;
}

// One slider child of an editor: the move it sends, the model field it must
// write (and nothing else), and the range it must span.
template <class F>
struct ChildCase {
  const char* name;
  // The action as the editor receives it: the child's case wrapped around the slider's own action.
  typename F::Action move;
  // Runs on a default value to give the expected result, so it must hold the single assignment
  // that the move should cause. Its amount has to match the one in the move.
  std::function<void(typename F::Value&)> write;
  ClosedRange range;
  // A function, because each child keeps its range in a different member of the editor's state.
  std::function<ClosedRange(const typename F::State&)> stateRange;
};

// Takes each child through two checks: the range its state reports, then the write its move
// causes. SCOPED_TRACE adds the child's name to failures, which would otherwise all point at the
// same lines.
template <class F>
void expectChildrenWriteTheirOwnFields(const std::vector<ChildCase<F>>& children) {
  using T = typename F::Value;
  for (const ChildCase<F>& child : children) {
    SCOPED_TRACE(child.name);
    // Made anew for each child, so an earlier move can't leak into the next expectation. Declared
    // outside the loop, the second child would start from a value already changed by the first,
    // and with<T>, which starts from the defaults, would no longer match.
    Shared<Control<T>> control;
    const typename F::State state(control, true);
    EXPECT_EQ(child.stateRange(state), child.range);
    // The editor state holds the control as a Shared, so the expectation below is stated by
    // setting that control and the closure's own state argument goes unused.
    TestStore<F> store(typename F::State(control, true));
    // Checked whole: another member written fails the step.
    store.send(child.move, [&](auto&) { control.set(Control<T>{with<T>(child.write), true}); });
  }
}

// Wraps a number as the slider's "value changed" action. Slider can't be deduced from a double, so
// each call names the setting's slider type, and the result then fits only a case that takes that
// slider's action.
template <class Slider>
typename Slider::Action moveTo(double value) {
  return typename Slider::currentValueChanged{value};
}

TEST(BorderEditor, EachSliderWritesItsOwnSettingOverTheSettingsRange) {
  using F = BorderEditorFeature;
  using B = Border;
  // Each amount differs from the setting's default, or a move that wrote nothing would match the
  // expectation. The thickness, for instance, goes from 0.20 to 0.6 and the aspect ratio from 1.33
  // to 2.5. Keep that so when a default or a case changes.
  expectChildrenWriteTheirOwnFields<F>({
      {"exposure", F::exposure{moveTo<F::Slider<B::Exposure>>(0.4)}, [](B& b) { b.exposure.value.amount = 0.4; },
       {0, 1}, [](const F::State& s) { return s.exposure.range; }},
      {"temperature", F::temperature{moveTo<F::Slider<B::Temperature>>(-0.5)},
       [](B& b) { b.temperature.value.amount = -0.5; }, {-1, 1}, [](const F::State& s) { return s.temperature.range; }},
      {"tint", F::tint{moveTo<F::Slider<B::Tint>>(0.5)}, [](B& b) { b.tint.value.amount = 0.5; }, {-1, 1},
       [](const F::State& s) { return s.tint.range; }},
      {"blur", F::blur{moveTo<F::Slider<B::Blur>>(0.3)}, [](B& b) { b.blur.value.amount = 0.3; }, {0, 1},
       [](const F::State& s) { return s.blur.range; }},
      {"thickness", F::thickness{moveTo<F::Slider<B::Thickness>>(0.6)}, [](B& b) { b.thickness.value.amount = 0.6; },
       {0, 1}, [](const F::State& s) { return s.thickness.range; }},
      {"radius", F::radius{moveTo<F::Slider<B::Radius>>(0.9)}, [](B& b) { b.radius.value.amount = 0.9; }, {0, 1},
       [](const F::State& s) { return s.radius.range; }},
      // The aspect ratio never reaches 0: its range starts at 0.3.
      {"aspectRatio", F::aspectRatio{moveTo<F::Slider<B::AspectRatio>>(2.5)},
       [](B& b) { b.aspectRatio.value.amount = 2.5; }, {0.3, 3.0}, [](const F::State& s) { return s.aspectRatio.range; }},
  });
}

TEST(DiffusionEditor, EachSliderWritesItsOwnSettingOverTheSettingsRange) {
  using F = DiffusionEditorFeature;
  using D = Diffusion;
  // Action names and model fields part ways here: strength writes amount, and the three hue shifts
  // write red, green and blue. The channels span 0 to 2, so 1.5 and 1.8 are valid moves, while
  // halation's channels below end at 1.
  expectChildrenWriteTheirOwnFields<F>({
      {"strength", F::strength{moveTo<F::Slider<D::Amount>>(0.4)}, [](D& d) { d.amount.value.amount = 0.4; }, {0, 1},
       [](const F::State& s) { return s.strength.range; }},
      {"radius", F::radius{moveTo<F::Slider<D::Radius>>(0.2)}, [](D& d) { d.radius.value.amount = 0.2; }, {0, 1},
       [](const F::State& s) { return s.radius.range; }},
      {"hueShiftRed", F::hueShiftRed{moveTo<F::Slider<D::Red>>(1.5)}, [](D& d) { d.red.value.amount = 1.5; }, {0, 2},
       [](const F::State& s) { return s.hueShiftRed.range; }},
      {"hueShiftGreen", F::hueShiftGreen{moveTo<F::Slider<D::Green>>(0.5)}, [](D& d) { d.green.value.amount = 0.5; },
       {0, 2}, [](const F::State& s) { return s.hueShiftGreen.range; }},
      {"hueShiftBlue", F::hueShiftBlue{moveTo<F::Slider<D::Blue>>(1.8)}, [](D& d) { d.blue.value.amount = 1.8; }, {0, 2},
       [](const F::State& s) { return s.hueShiftBlue.range; }},
  });
}

TEST(HalationEditor, EachChildWritesItsOwnSettingOverTheSettingsRange) {
  using F = HalationEditorFeature;
  using H = Halation;
  // The size runs from 1 to 2 and its default is the lower end, so 1.5 tests a move in the only
  // direction the slider leaves open.
  expectChildrenWriteTheirOwnFields<F>({
      {"strength", F::strength{moveTo<F::Slider<H::Amount>>(0.4)}, [](H& h) { h.amount.value.amount = 0.4; }, {0, 1},
       [](const F::State& s) { return s.strength.range; }},
      {"size", F::size{moveTo<F::Slider<H::Size>>(1.5)}, [](H& h) { h.size.value.amount = 1.5; }, {1, 2},
       [](const F::State& s) { return s.size.range; }},
      {"hueShiftRed", F::hueShiftRed{moveTo<F::Slider<H::Red>>(0.5)}, [](H& h) { h.red.value.amount = 0.5; }, {0, 1},
       [](const F::State& s) { return s.hueShiftRed.range; }},
      {"hueShiftGreen", F::hueShiftGreen{moveTo<F::Slider<H::Green>>(0.9)}, [](H& h) { h.green.value.amount = 0.9; },
       {0, 1}, [](const F::State& s) { return s.hueShiftGreen.range; }},
      {"hueShiftBlue", F::hueShiftBlue{moveTo<F::Slider<H::Blue>>(0.1)}, [](H& h) { h.blue.value.amount = 0.1; },
       {0, 1}, [](const F::State& s) { return s.hueShiftBlue.range; }},
  });
  // The "Sharpness Conservation" toggle writes the clip-negative switch.
  Shared<Control<H>> control;
  // The control is a new one at its defaults, because the helper's controls are local to its loop.
  TestStore<F> store(F::State(control, true));
  // The switch is on by default, so sending false is what makes this a real change.
  store.send(F::clipNegative{F::ClipNegativeToggle::currentValueChanged{false}}, [&](auto&) {
    control.set(Control<H>{with<H>([](H& h) { h.clipNegative.value.isOn = false; }), true});
  });
  // A switch that differs from its default counts as a modification, just as a slider amount does.
  EXPECT_TRUE(store.state().isModified());
}

TEST(VignetteEditor, EachSliderWritesItsOwnSettingOverTheSettingsRange) {
  using F = VignetteEditorFeature;
  using V = Vignette;
  // The exposure and temperature moves are negative, which checks that ranges centred on zero take
  // values below it. As in the other tables, the amounts keep clear of the defaults: size 1.75
  // against 1.00, softness 0.1 against 0.50.
  expectChildrenWriteTheirOwnFields<F>({
      {"exposure", F::exposure{moveTo<F::Slider<V::Exposure>>(-2.5)}, [](V& v) { v.exposure.value.amount = -2.5; },
       {-3, 3}, [](const F::State& s) { return s.exposure.range; }},
      {"size", F::size{moveTo<F::Slider<V::Size>>(1.75)}, [](V& v) { v.size.value.amount = 1.75; }, {0, 2},
       [](const F::State& s) { return s.size.range; }},
      {"softness", F::softness{moveTo<F::Slider<V::Softness>>(0.1)}, [](V& v) { v.softness.value.amount = 0.1; },
       {0, 1}, [](const F::State& s) { return s.softness.range; }},
      {"temperature", F::temperature{moveTo<F::Slider<V::Temperature>>(-0.4)},
       [](V& v) { v.temperature.value.amount = -0.4; }, {-1, 1}, [](const F::State& s) { return s.temperature.range; }},
      {"tint", F::tint{moveTo<F::Slider<V::Tint>>(0.6)}, [](V& v) { v.tint.value.amount = 0.6; }, {-1, 1},
       [](const F::State& s) { return s.tint.range; }},
  });
}

// The header of an editor over T: one setting's own flag off counts as
// modified, the tool's flag alone does not; a reset switches a tool that
// was off back on at its defaults; setValue keeps the tool's flag; with a
// host flag off, the switch writes only the tool's flag.
template <class F>
void expectHeaderBehaviour(const std::function<void(typename F::Value&)>& switchOneSettingOff,
                           const std::function<void(typename F::Value&)>& changeOneAmount) {
  using T = typename F::Value;
  // Three values feed the table: the defaults, the defaults with one setting's flag off, and those
  // with an amount changed as well. The last one makes the reset prove that it restores flags and
  // amounts alike.
  const T defaults = T::defaultValue();
  const T settingOff = with<T>(switchOneSettingOff);
  const T changed = with<T>([&](T& t) {
    switchOneSettingOff(t);
    changeOneAmount(t);
  });
  // One step from start to after. The flag in each Control is the tool's own, while host is a
  // separate flag above it; modified and enabled are what the state must report once the action is
  // done.
  struct Case {
    const char* name;
    Control<T> start;
    bool host;
    typename F::Action action;
    Control<T> after;
    bool modified;
    bool enabled;
  };
  // The enabled column is the tool's flag and the host's taken together. In the last case the tool
  // goes from off to on under a host that is off, so the control becomes {defaults, true} while
  // isEnabled() stays false.
  const Case cases[] = {
      {"reset of a switched-off, changed tool", {changed, false}, true, typename F::resetButtonTapped{},
       {defaults, true}, false, true},
      {"the tool's own flag alone does not count", {defaults, true}, true, typename F::isEnabled{false},
       {defaults, false}, false, false},
      {"one setting's flag off counts", {defaults, true}, true, typename F::setValue{settingOff}, {settingOff, true},
       true, true},
      {"setValue keeps a switched-off tool off", {defaults, false}, true, typename F::setValue{changed},
       {changed, false}, true, false},
      {"with the host off, the switch writes the tool's flag only", {defaults, false}, false,
       typename F::isEnabled{true}, {defaults, true}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Wrapped in an EnabledContext below, so the state reads this flag itself. Holding on to it
    // here lets the end of the loop check that it was not written.
    Shared<bool> host(c.host);
    Shared<Control<T>> control(c.start);
    TestStore<F> store(typename F::State(control, EnabledContext(host)));
    store.send(c.action, [&](auto&) { control.set(c.after); });
    EXPECT_EQ(store.state().isModified(), c.modified);
    EXPECT_EQ(store.state().isEnabled(), c.enabled);
    // The switch must stop at the tool's flag: turning a tool on may not turn its host on too.
    EXPECT_TRUE(host.get() == c.host);
  }
}

// Halation's clipNegative and vignette's mode are not among the slider moves tested above, so
// these cases show that the modified state also depends on settings beyond those amounts.
TEST(EffectEditors, HeaderActionsFollowTheToolAndSettingFlags) {
  {
    SCOPED_TRACE("border");
    expectHeaderBehaviour<BorderEditorFeature>([](Border& b) { b.radius.isEnabled = false; },
                                               [](Border& b) { b.aspectRatio.value.amount = 2; });
  }
  {
    SCOPED_TRACE("diffusion");
    expectHeaderBehaviour<DiffusionEditorFeature>([](Diffusion& d) { d.blue.isEnabled = false; },
                                                  [](Diffusion& d) { d.amount.value.amount = 0.5; });
  }
  {
    SCOPED_TRACE("halation");
    expectHeaderBehaviour<HalationEditorFeature>([](Halation& h) { h.clipNegative.isEnabled = false; },
                                                 [](Halation& h) { h.size.value.amount = 1.5; });
  }
  {
    SCOPED_TRACE("vignette");
    expectHeaderBehaviour<VignetteEditorFeature>([](Vignette& v) { v.mode.isEnabled = false; },
                                                 [](Vignette& v) { v.softness.value.amount = 0.9; });
  }
}

// Both lists run top to bottom and match by index: shown[i] is the text of the row labelled
// labels[i]. The numbers are compared as text, so the two decimals are part of the expectation.
struct RowsCase {
  std::vector<std::string> labels;
  std::vector<std::string> shown;
};

// The rows top to bottom with their numbers at the defaults; then the tool
// switched off disables every row, and a setting's own flag its row alone.
template <class F, class View>
void expectRows(const RowsCase& expected, const char* grab,
                const std::function<void(typename F::Value&)>& switchLastSettingOff) {
  using T = typename F::Value;
  Shared<Control<T>> control;
  Fixture<F> f(typename F::State(control, true));
  auto* view = f.show(new View(f.store->view()));
  EXPECT_EQ(testing::rowLabels(*view), expected.labels);
  // Collected once and used again after the flags change, so the view must update its rows in
  // place. If it rebuilt them, these pointers would dangle.
  const auto rows = testing::sliderRows(*view);
  // Fatal, because the loop indexes shown by row. It leaves this helper only, so the calls for the
  // other editors still run.
  ASSERT_EQ(rows.size(), expected.shown.size());
  for (std::size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(testing::shownNumber(rows[i]), expected.shown[i]) << i;
  f.save(grab);

  // Written straight to the shared control and not sent through the store: the view has to notice
  // a change made elsewhere.
  control.withLock([](Control<T>& c) { c.isEnabled = false; });
  // The change reaches the widgets through the main queue; without the drain the checks below
  // could still see the old state.
  drainMainQueue();
  EXPECT_FALSE(view->stack()->isEnabled());
  // In Qt isEnabled() is false for a widget whose ancestor is disabled, so switching off the stack
  // is enough to make each row inside it report this.
  for (SliderControlRow* row : rows) EXPECT_FALSE(row->isEnabled());
  // Both changes go in under one lock. The tool must be on again here, or the disabled stack would
  // hide whether the single row reacted to its own flag.
  control.withLock([&](Control<T>& c) {
    c.isEnabled = true;
    switchLastSettingOff(c.value);
  });
  drainMainQueue();
  EXPECT_TRUE(view->stack()->isEnabled());
  // The setting switched off by the caller has to be the one in the bottom row, as aspectRatio is
  // for the border. The front row is the counter-check that the flag stays with its own row.
  EXPECT_FALSE(rows.back()->isRowEnabled());
  EXPECT_TRUE(rows.front()->isRowEnabled());
}

TEST(EffectEditorsView, RowsShowTheDefaultsAndFollowTheFlags) {
  // Seven labels, seven numbers, and the last setting is the one switched off. A row added below
  // the aspect ratio would need all three changed together.
  expectRows<BorderEditorFeature, BorderEditorView>(
      {{"Exposure", "Temperature", "Tint", "Blur", "Thickness", "Radius", "Aspect Ratio"},
       {"0.00", "0.00", "0.00", "0.00", "0.20", "0.12", "1.33"}},
      "border-editor.png", [](Border& b) { b.aspectRatio.isEnabled = false; });
  expectRows<DiffusionEditorFeature, DiffusionEditorView>(
      {{"Strength", "Radius", "R", "G", "B"}, {"0.00", "1.00", "0.94", "1.00", "1.26"}}, "diffusion-editor.png",
      [](Diffusion& d) { d.blue.isEnabled = false; });
  // The "Sharpness Conservation" toggle is missing from these labels because the helper collects
  // slider rows only; blue is therefore still the last row.
  expectRows<HalationEditorFeature, HalationEditorView>(
      {{"Strength", "Size", "R", "G", "B"}, {"0.00", "1.00", "1.00", "0.28", "0.17"}}, "halation-editor.png",
      [](Halation& h) { h.blue.isEnabled = false; });
  // Six rows appear here although the move table above has five entries: "Lens Shape" is checked
  // for its place and its default number. The temperature label is the short "Temp", unlike the
  // border's.
  expectRows<VignetteEditorFeature, VignetteEditorView>(
      {{"Exposure", "Size", "Softness", "Lens Shape", "Temp", "Tint"}, {"0.00", "1.00", "0.50", "0.50", "0.00", "0.00"}},
      "vignette-editor.png", [](Vignette& v) { v.tint.isEnabled = false; });
}

// Border: one group without header. Diffusion and halation: an untitled
// inline group, then "Hue Shift" whose rows carry their channels' colours.
TEST(EffectEditorsView, GroupsAndChannelColours) {
  {
    Shared<Control<Border>> control;
    Fixture<BorderEditorFeature> f(BorderEditorFeature::State(control, true));
    auto* view = f.show(new BorderEditorView(f.store->view()));
    // Only visible direct children of the stack are counted, so a hidden group would not show up
    // in the size.
    const auto groups = testing::stacked(view->stack());
    ASSERT_EQ(groups.size(), 1u);
    auto* box = dynamic_cast<ControlsGroupBox*>(groups[0]);
    ASSERT_TRUE(box);
    EXPECT_EQ(box->header(), nullptr);
    for (SliderControlRow* row : testing::sliderRows(*view)) EXPECT_FALSE(row->style().isInline());
  }
  // Shared by the two editors with the same layout. A fatal check inside the lambda returns from
  // the lambda alone, so a failure for diffusion doesn't keep halation from being checked.
  const auto expectHueGroups = [](QWidget* view, QWidget* stack) {
    const auto groups = testing::stacked(stack);
    ASSERT_EQ(groups.size(), 2u);
    auto* first = dynamic_cast<ControlsGroupBox*>(groups[0]);
    auto* second = dynamic_cast<ControlsGroupBox*>(groups[1]);
    // Both casts are checked before use, since the headers are read through these pointers next.
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->header(), nullptr);
    ASSERT_NE(second->header(), nullptr);
    const auto* title = dynamic_cast<QLabel*>(second->header());
    if (title) {
      EXPECT_EQ(title->text().toStdString(), "Hue Shift");
    }
    const auto rows = testing::sliderRows(*view);
    // The inline style applies to the rows of both groups, including the untitled one, whereas the
    // border's rows have none of it.
    for (SliderControlRow* row : rows) EXPECT_TRUE(row->style().isInline());
    const std::vector<SliderColorScheme> channels{EditorControls::redGradientColors(),
                                                  EditorControls::greenGradientColors(),
                                                  EditorControls::blueGradientColors()};
    // The channels are the last three rows, in the order red, green, blue. With five rows the
    // index 5 - 3 + i gives 2, 3 and 4. The subtraction is unsigned, so the editor must have at
    // least three rows.
    for (std::size_t i = 0; i < 3; ++i)
      EXPECT_EQ(styleEnvironment(rows[rows.size() - 3 + i]).value<SliderColorSchemeEnvironmentKey>(), channels[i]) << i;
    // The first row keeps the default scheme, which shows that the channel colours are set per row
    // and do not spread over the whole editor.
    EXPECT_EQ(styleEnvironment(rows[0]).value<SliderColorSchemeEnvironmentKey>(), SliderColorScheme::defaultScheme());
  };
  {
    Shared<Control<Diffusion>> control;
    Fixture<DiffusionEditorFeature> f(DiffusionEditorFeature::State(control, true));
    auto* view = f.show(new DiffusionEditorView(f.store->view()));
    expectHueGroups(view, view->stack());
  }
  {
    Shared<Control<Halation>> control;
    Fixture<HalationEditorFeature> f(HalationEditorFeature::State(control, true));
    auto* view = f.show(new HalationEditorView(f.store->view()));
    expectHueGroups(view, view->stack());
  }
}

// "Sharpness Conservation" sits after "Size" in the first group, reads the
// clip-negative switch and is disabled with the tool.
TEST(HalationEditorView, SharpnessConservationFollowsTheSwitchAndTheTool) {
  Shared<Control<Halation>> control;
  Fixture<HalationEditorFeature> f(HalationEditorFeature::State(control, true));
  auto* view = f.show(new HalationEditorView(f.store->view()));
  const auto toggles = testing::ofType<ToggleControl>(*view);
  ASSERT_EQ(toggles.size(), 1u);
  ToggleControl* toggle = toggles[0];
  const auto rows = testing::sliderRows(*view);
  // In the sorted rows index 1 is "Size" and index 2 is "R", so the toggle has to lie between
  // them. Tops are measured in the view's coordinates because the widgets have different parents.
  EXPECT_GT(testing::top(toggle, view), testing::top(rows[1], view));
  EXPECT_LT(testing::top(toggle, view), testing::top(rows[2], view));
  EXPECT_TRUE(toggle->checkbox()->isOn());
  // This is the switch's value, not the setting's own isEnabled flag, so the checkbox must change
  // while the tool stays on.
  control.withLock([](Control<Halation>& c) { c.value.clipNegative.value.isOn = false; });
  drainMainQueue();
  EXPECT_FALSE(toggles[0]->checkbox()->isOn());
  control.withLock([](Control<Halation>& c) { c.isEnabled = false; });
  drainMainQueue();
  // Accepts either outcome for a switched-off tool, a hidden toggle or a disabled one; it fails
  // only if the toggle is both visible and enabled.
  EXPECT_FALSE(toggle->isVisibleTo(view) && toggle->isEnabled());
}

}  // namespace
}  // namespace pelora
