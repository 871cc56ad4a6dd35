/*
 * Tests the balance editor first as a feature, by sending actions to a TestStore, and then through
 * its views in a Fixture that records the actions sent. The balance values, the photo's context
 * and a parent flag are shared storage, so the state, the views and the test all see each other's
 * writes. The context decides the defaults, so the same numbers can count as modified for one
 * photo and not for another. Views catch up through the main queue, hence the drainMainQueue()
 * calls between a change and the checks on a view.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QToolButton>

#include "EditorControls/RangedSliderControl.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/BalanceSlider.h"
#include "EditorPanelsFeature/Editors/BalanceEditorFeature.h"
#include "EditorPanelsFeature/Editors/BalanceEditorView.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using BalanceEditor = BalanceEditorFeature;
using ID = WhiteBalancePreset::ID;

// Returns a reference into the values passed in, so callers can read or assign through it as long
// as that object lives.
double& number(BalanceValues& values, BalanceID id) {
  switch (id) {
    case BalanceID::contrast: return values.contrast.value;
    case BalanceID::exposure: return values.exposure.value;
    case BalanceID::highlights: return values.highlights.value;
    case BalanceID::saturation: return values.saturation.value;
    case BalanceID::shadows: return values.shadows.value;
    case BalanceID::temperature: return values.temperature.value;
    case BalanceID::tint: return values.tint.value;
  }
  // Reached only by an id outside the enumerators. The switch has no default, so a compiler can
  // warn when a new id isn't handled.
  std::abort();
}

struct StepCase {
  BalanceContext context;
  BalanceID id;
  BalanceDirection direction;
  double from;
  // None: the number stays (the step is clamped back to where it was).
  std::optional<double> to;
};

TEST(BalanceEditorTests, AStepChangesOnlyItsAdjustmentByItsConfiguredSizeWithinItsRange) {
  // The two numbers are the photo's as-shot temperature and tint, as the preset tests below show.
  const auto raw = BalanceContext::libRAW(5000, 3);
  const auto display = BalanceContext::display();
  // Sizes and ranges depend on the context: a temperature step in raw is 200, a tint step in
  // display is 0.05. Exposure at -6, temperature at 2000 and tint at 0.6 already sit on a limit
  // and stay put. Saturation at 0.02 has less than a full step left and stops at 0.
  const std::vector<StepCase> cases = {
      {raw, BalanceID::exposure, BalanceDirection::up, 0, 1.0 / 3},
      {raw, BalanceID::exposure, BalanceDirection::down, -6, std::nullopt},
      {raw, BalanceID::temperature, BalanceDirection::up, 5000, 5200},
      {raw, BalanceID::temperature, BalanceDirection::down, 2000, std::nullopt},
      {display, BalanceID::tint, BalanceDirection::up, 0, 0.05},
      {display, BalanceID::tint, BalanceDirection::up, 0.6, std::nullopt},
      {display, BalanceID::saturation, BalanceDirection::down, 0.02, 0},
  };
  for (const StepCase& c : cases) {
    // The cases share the same assertions, so the trace tells which one failed.
    SCOPED_TRACE(std::string(enumText(c.id)) + " " + std::string(enumText(c.direction)) + " from " +
                 std::to_string(c.from) + " in " + std::string(enumText(c.context.type())));
    BalanceValues initial = BalanceValues::defaultValue(c.context);
    number(initial, c.id) = c.from;
    // A copy of this handle goes into the state and both refer to one storage, so values.get()
    // below sees what the action wrote.
    Shared<BalanceValues> values(initial);
    TestStore<BalanceEditor> store(BalanceEditor::State(values, Shared<BalanceContext>(c.context).reader(), true));
    if (c.to)
      store.send(BalanceEditor::stepButtonTapped{c.id, c.direction}, [&](BalanceEditor::State& s) {
        // The closure writes the expected change into the state that the store compares with the
        // real one. The send without a closure expects no change at all.
        s.balanceValues.withLock([&](BalanceValues& v) { number(v, c.id) = *c.to; });
      });
    else
      store.send(BalanceEditor::stepButtonTapped{c.id, c.direction});
    // Nothing else changes, the step is exact and the flag stays.
    BalanceValues expected = initial;
    // Starting from the initial values and changing a single number proves that the other numbers
    // and the flag were left alone.
    number(expected, c.id) = c.to.value_or(c.from);
    EXPECT_EQ(values.get(), expected);
  }
}

TEST(BalanceEditorTests, PresetsWriteTheirNumbersAndAsShotReadsTheContextWhenTapped) {
  Shared<BalanceContext> context(BalanceContext::libRAW(5000, 3));
  // The flag is off and every number is set, so a preset that touched more than temperature and
  // tint would be noticed.
  BalanceValues initial = BalanceValues::make(false, context.get(), 1.2, 0.5, -0.3, 1.4, 0.02, 4000, -20);
  Shared<BalanceValues> values(initial);
  TestStore<BalanceEditor> store(BalanceEditor::State(values, context.reader(), true));

  auto withWhiteBalance = [&](double temperature, double tint) {
    // Built from the initial values each time, so the other five numbers must survive the whole
    // series of presets.
    BalanceValues out = initial;
    out.temperature.value = temperature;
    out.tint.value = tint;
    return out;
  };
  // The photo's context as the layer editors change it; the store asserts it
  // with the step that follows.
  BalanceContext changed = context.get();
  auto expect = [&](double temperature, double tint) {
    // The returned closure runs after this call has ended, so it copies the two parameters. The
    // rest are locals of the test and can be held by reference.
    return [&, temperature, tint](BalanceEditor::State& s) {
      s.balanceValues.set(withWhiteBalance(temperature, tint));
      context.set(changed);
    };
  };
  store.send(BalanceEditor::whiteBalanceButtonTapped{ID::daylight}, expect(5500, 10));
  // A zero tint is a number of the preset, not a missing one.
  store.send(BalanceEditor::whiteBalanceButtonTapped{ID::tungsten}, expect(2856, 0));
  // As shot, and no preset at all, take the context as it reads then.
  context.set(changed = BalanceContext::libRAW(5400, 8));
  // The expected 5400 and 8 come from the context set just before, not from the 5000 and 3 that
  // the store started with.
  store.send(BalanceEditor::whiteBalanceButtonTapped{ID::asShot}, expect(5400, 8));
  // Moves the values away from the as-shot numbers, so the tap without a preset below has
  // something to change.
  store.send(BalanceEditor::whiteBalanceButtonTapped{ID::flash}, expect(5500, 0));
  context.set(changed = BalanceContext::libRAW(6100, -4));
  store.send(BalanceEditor::whiteBalanceButtonTapped{std::nullopt}, expect(6100, -4));
  EXPECT_FALSE(values.get().isEnabled);
}

TEST(BalanceEditorTests, TheSwitchWritesOnlyTheOwnFlagAndAResetEnablesTheDefaults) {
  Shared<bool> layer(false);
  Shared<BalanceContext> context(BalanceContext::ciRAW(5000, 0));
  // Starts modified in two ways, with the flag off and an exposure of 1, so the reset has both to
  // undo.
  Shared<BalanceValues> values(BalanceValues::make(false, context.get(), std::nullopt, 1.0));
  TestStore<BalanceEditor> store(BalanceEditor::State(values, context.reader(), EnabledContext(layer)));

  store.send(BalanceEditor::isEnabled{true}, [](BalanceEditor::State& s) { s.setEnabled(true); });
  EXPECT_TRUE(values.get().isEnabled);
  // The effective state needs the balance's own flag and the layer's flag: true under false reads
  // as false.
  EXPECT_FALSE(store.state().isEnabled());
  EXPECT_FALSE(layer.get());

  layer.set(true);
  store.send(BalanceEditor::isEnabled{false}, [&](BalanceEditor::State& s) {
    s.setEnabled(false);
    // The layer flag was changed outside the store, so the expected state has to include it along
    // with the action's own change.
    layer.set(true);
  });
  EXPECT_TRUE(store.state().isModified());
  // The default values carry an enabled flag of true, so a reset also switches the balance back
  // on.
  store.send(BalanceEditor::resetButtonTapped{}, [&](BalanceEditor::State& s) { s.balanceValues.set(BalanceValues::defaultValue(context.get())); });
  EXPECT_TRUE(values.get().isEnabled);
  EXPECT_TRUE(store.state().isEnabled());
  EXPECT_FALSE(store.state().isModified());
}

TEST(BalanceEditorTests, SetValueStoresTheWholeValueUnclamped) {
  Shared<BalanceValues> values;
  TestStore<BalanceEditor> store(BalanceEditor::State(values, Shared<BalanceContext>(BalanceContext::display()).reader(), true));
  BalanceValues outside;
  // A step would stop saturation at 0, while setValue keeps -1 as given. The same holds for the
  // other numbers and the flag, whatever the context.
  outside.exposure.value = 9;
  outside.temperature.value = 7000;
  outside.saturation.value = -1;
  outside.isEnabled = false;
  store.send(BalanceEditor::setValue{outside}, [&](BalanceEditor::State& s) { s.balanceValues.set(outside); });
  EXPECT_EQ(values.get(), outside);
}

using testing::drainMainQueue;
using testing::Fixture;

// Wraps the values in an Action before dumping, so the text has the same form as the entries of
// sent().
std::string sentSetValue(const BalanceValues& values) { return dumpValue(BalanceEditor::Action(BalanceEditor::setValue{values})); }

// The slider labels of each group of the body, top to bottom.
std::vector<std::vector<std::string>> groupLabels(QWidget& body) {
  std::vector<std::vector<std::string>> out;
  // These widgets have no meta-objects of their own, so they are told apart
  // by their C++ types.
  for (auto* group : body.findChildren<QWidget*>()) {
    auto* box = dynamic_cast<ControlsGroupBox*>(group);
    if (!box) continue;
    std::vector<std::string> labels;
    // The search covers all descendants, so sliders are found however deep the group nests them. A
    // group without sliders still adds an empty list.
    for (auto* child : box->findChildren<QWidget*>())
      if (auto* slider = dynamic_cast<BalanceSlider*>(child))
        labels.push_back(slider->row()->label().string().value_or("").toStdString());
    out.push_back(labels);
  }
  return out;
}

TEST(BalanceEditorViewsTests, TheBodyShowsThreeGroupsAndASliderSendsItsNumberInTheWholeValue) {
  Shared<BalanceContext> context(BalanceContext::libRAW(5000, 3));
  const BalanceValues initial = BalanceValues::make(true, context.get(), 1.2, 0.5);
  Shared<BalanceValues> values(initial);
  Fixture<BalanceEditor> f(BalanceEditor::State(values, context.reader(), true));
  auto* body = f.show(new BalanceEditorView(f.store->view()));
  EXPECT_EQ(groupLabels(*body), (std::vector<std::vector<std::string>>{
                                    {"Exposure", "Temp", "Tint", "Contrast"}, {"Shadows", "Highlights"}, {"Saturation"}}));
  EXPECT_EQ(body->slider(BalanceID::temperature)->row()->style(), SliderControlStyle::inlineStyle());
  f.save("balance-editor-raw.png");

  // The slider hands out its row by a general type; the cast is needed to reach the input field.
  auto* exposure = static_cast<RangedSliderControl*>(body->slider(BalanceID::exposure)->row());
  // Commits a number as the input field would. The action then carries all the values, with only
  // the exposure changed.
  exposure->input()->input()->commit(1.5);
  BalanceValues moved = initial;
  moved.exposure.value = 1.5;
  EXPECT_EQ(values.get(), moved);

  // A row's Reset writes its default alone, in one whole value.
  {
    // The test owns the menu that was made, so it is held in a unique_ptr and deleted at the end
    // of the block.
    std::unique_ptr<QMenu> menu(body->slider(BalanceID::contrast)->modifier()->makeContextMenu());
    menu->actions().at(0)->trigger();
  }
  BalanceValues reset = moved;
  reset.contrast.value = 1;
  EXPECT_EQ(values.get(), reset);
  // Exactly one action for each gesture, in order, each with the complete values.
  EXPECT_EQ(f.sent(), (std::vector<std::string>{sentSetValue(moved), sentSetValue(reset)}));

  // Another photo in the display domain: temperature is a linear offset.
  context.set(BalanceContext::display());
  // Made after the context has changed, because the numbers left out are filled in from the
  // context passed here.
  values.set(BalanceValues::make(true, context.get(), std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                                 std::nullopt, 0.3));
  drainMainQueue();
  // The row is asked for again after the switch instead of keeping a pointer from the raw photo.
  auto* temperature = dynamic_cast<RangedSliderControl*>(body->slider(BalanceID::temperature)->row());
  ASSERT_TRUE(temperature);
  EXPECT_EQ(temperature->input()->format(), SliderLabelInputFormat::floatFormat(2));
  // Lets pending layout and paint events run before the picture is taken.
  QCoreApplication::sendPostedEvents();
  f.save("balance-editor-display.png");
}

// Goes to the panel in the test below, while the mouse events go to the label.
void balanceAltKey(QWidget& target, bool down) {
  QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Alt, down ? Qt::AltModifier : Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

// The held buttons describe the state after the event, so a release reports none. Alt is set on
// press and release alike.
void balanceMouse(QWidget& target, QEvent::Type type) {
  const QPointF at(2, 2);
  const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, target.mapToGlobal(at), Qt::LeftButton, held, Qt::AltModifier);
  QApplication::sendEvent(&target, &event);
}

TEST(BalanceEditorViewsTests, TheHeaderFollowsTheChainAndComparesWithTheContextsDefault) {
  Shared<bool> layer(false);
  Shared<BalanceContext> context(BalanceContext::libRAW(5000, 3));
  Shared<BalanceValues> values(BalanceValues::defaultValue(context.get()));
  Fixture<BalanceEditor> f(BalanceEditor::State(values, context.reader(), EnabledContext(layer)));
  auto* body = f.show(new BalanceEditorView(f.store->view()));
  auto* toggle = f.show(new BalanceEnabledToggle(f.store->view()));
  auto* reset = f.show(new BalanceResetButton(f.store->view()));
  // The modifier wraps the label and makes it the place to press for auditioning the whole
  // balance.
  auto* label = f.show(new BalanceAuditioningLabelViewModifier(f.store->view(), new QLabel("Balance")));

  // The balance's own flag on under a parent that is off: all of it reads off.
  f.store->send(BalanceEditor::isEnabled{true});
  drainMainQueue();
  EXPECT_TRUE(values.get().isEnabled);
  EXPECT_FALSE(toggle->toggle()->isChecked());
  EXPECT_FALSE(body->stack()->isEnabled());
  EXPECT_FALSE(label->modifier()->row()->isEnabled());
  // The default has its own flag on as well, so the values still equal it. The parent's flag plays
  // no part in this comparison.
  EXPECT_FALSE(reset->button()->isModified());
  layer.set(true);
  drainMainQueue();
  EXPECT_TRUE(toggle->toggle()->isChecked());
  EXPECT_TRUE(body->stack()->isEnabled());

  // Switching off modifies; a reset restores; a slider move modifies again.
  toggle->toggle()->click();
  // The click changes the shared values at once, but the button is updated through the queue.
  drainMainQueue();
  EXPECT_FALSE(values.get().isEnabled);
  EXPECT_TRUE(reset->button()->isModified());
  reset->button()->click();
  drainMainQueue();
  EXPECT_EQ(values.get(), BalanceValues::defaultValue(context.get()));
  EXPECT_FALSE(reset->button()->isModified());
  static_cast<RangedSliderControl*>(body->slider(BalanceID::saturation)->row())->input()->input()->commit(1.5);
  drainMainQueue();
  EXPECT_TRUE(reset->button()->isModified());

  // Another photo: the button and the audition compare with its as-shot balance.
  context.set(BalanceContext::libRAW(5400, 8));
  // The default for this photo has temperature 5400 and tint 8. Keeping the old 5000 and 3 would
  // make the button read as modified.
  values.set(BalanceValues::defaultValue(context.get()));
  drainMainQueue();
  EXPECT_FALSE(reset->button()->isModified());
  EXPECT_EQ(label->modifier()->defaultValue(), BalanceValues::defaultValue(context.get()));
  // Moves the exposure off its default, so that the audition has a difference to show and values
  // to bring back.
  values.withLock([](BalanceValues& v) { v.exposure.value = 1; });
  drainMainQueue();
  const BalanceValues saved = values.get();
  // Drops the actions of the earlier steps, so the list compared below holds those of the audition
  // alone.
  f.sent().clear();
  balanceAltKey(f.panel, true);
  balanceMouse(*label->modifier()->widget(), QEvent::MouseButtonPress);
  EXPECT_EQ(values.get(), BalanceValues::defaultValue(context.get()));
  balanceMouse(*label->modifier()->widget(), QEvent::MouseButtonRelease);
  balanceAltKey(f.panel, false);
  // An audition is two ordinary setValue actions: the context's default on the press, the
  // remembered values on the release.
  EXPECT_EQ(f.sent(), (std::vector<std::string>{sentSetValue(BalanceValues::defaultValue(context.get())),
                                                sentSetValue(saved)}));
  EXPECT_EQ(values.get(), saved);
}

std::vector<std::string> menuItems(QMenu& menu) {
  std::vector<std::string> out;
  // A separator can carry text, which the menu uses as a section title; the "--" prefix sets it
  // apart from an item.
  for (QAction* a : menu.actions()) out.push_back((a->isSeparator() ? "--" : "") + a->text().toStdString());
  return out;
}

TEST(BalanceEditorViewsTests, TheMenuOffersThePresetsInRawContextsOnly) {
  Shared<BalanceContext> context(BalanceContext::display());
  Shared<BalanceValues> values(BalanceValues::defaultValue(context.get()));
  Fixture<BalanceEditor> f(BalanceEditor::State(values, context.reader(), true));
  auto* view = f.show(new BalanceMenu(f.store->view()));
  // Outside raw contexts the view has no button at all, rather than a disabled one.
  EXPECT_EQ(view->button(), nullptr);

  context.set(BalanceContext::ciRAW(5000, 3));
  // The button is created when the context change arrives through the queue, so asking for it
  // earlier would still give null.
  drainMainQueue();
  ASSERT_TRUE(view->button());
  EXPECT_EQ(view->button()->text(), "Balance Presets");
  EXPECT_EQ(view->menu()->title(), "Balance Presets");
  EXPECT_EQ(menuItems(*view->menu()), (std::vector<std::string>{"--Color Temperature", "As Shot", "Daylight", "Cloudy",
                                                                 "Shade", "Tungsten", "Fluorescent", "Flash"}));
  f.save("balance-menu.png");
  // Index 0 is the section title, so 1 is As Shot and 2 is Daylight.
  view->menu()->actions().at(1)->trigger();
  view->menu()->actions().at(2)->trigger();
  EXPECT_EQ(f.sent(), (std::vector<std::string>{dumpValue(BalanceEditor::Action(BalanceEditor::whiteBalanceButtonTapped{ID::asShot})),
                                                dumpValue(BalanceEditor::Action(BalanceEditor::whiteBalanceButtonTapped{ID::daylight}))}));
  // Daylight was triggered last, so its 5500 replaces the as-shot 5000.
  EXPECT_EQ(values.get().temperature.value, 5500);

  // Going back to a display context takes the button away again, so a pointer to it must not be
  // kept across the change.
  context.set(BalanceContext::display(0.1, 0));
  drainMainQueue();
  EXPECT_EQ(view->button(), nullptr);
}

}  // namespace
}  // namespace pelora
