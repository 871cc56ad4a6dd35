/*
 * Tests how the vignette editor keeps three things in step: the style stored in the shared
 * `Control<Vignette>`, the picker's selection and the child behind the style's slider. The style
 * is either lens or print, so the child must be replaced when the stored case changes, whether by
 * the picker, a reset or a whole-value write. The state tests mostly send actions to a `TestStore`
 * and spell out the expected change. The view tests show the real widgets offscreen, trigger menu
 * actions or an Alt-press and drain the main queue before reading the widgets again.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <functional>

#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Editors/VignetteEditorView.h"
#include "FeatureStoreTesting/TestStore.h"
#include "EditorTestSupport.h"

namespace pelora {
namespace {

using testing::altKey;
using testing::drainMainQueue;
using testing::Fixture;
using testing::isAuditioning;
using testing::mouse;
using VignetteEditor = VignetteEditorFeature;
using VignetteModeTool = VignetteModeFeature;
using VignetteOption = VignetteModeOption;
using LensMode = Vignette::LensMode;
using PrintMode = Vignette::PrintMode;

// Starting from the defaults means that a comparison of whole vignettes also fails on a field the
// test did not name.
Vignette withVignette(const std::function<void(Vignette&)>& change) {
  Vignette value = Vignette::defaultValue();
  change(value);
  return value;
}

Vignette::Mode lens(double shape) {
  LensMode mode;
  mode.aspectRatio.value.amount = shape;
  return Vignette::Mode::lens(mode);
}

Vignette::Mode print(double curvature) {
  PrintMode mode;
  mode.cornerRadius.value.amount = curvature;
  return Vignette::Mode::print(mode);
}

// Projects twice, from the control to its value and on to the mode, so the result still carries
// the mode's own switch and writes through it land in `control`.
Shared<Control<Vignette::Mode>> modeOf(const Shared<Control<Vignette>>& control) {
  return control.field(&Control<Vignette>::value).field(&Vignette::mode);
}

// What the editor's state must hold after the stored style changed: the
// picker's selection and a mode child of the stored case.
void expectSynced(VignetteEditor::State& s, VignetteOption option) {
  // Call this after the expected `control.set`: `make` builds the child from the style stored at
  // that moment, and before the write it would build the old case.
  s.selection = option;
  s.mode = VignetteModeTool::make(modeOf(s.control), s.context);
}

// The number the style's slider reads, whichever case the child holds.
double styleAmount(const VignetteEditor::State& s) {
  // `get_if` gives null for a lens child, which leaves the lens case to `std::get`; that throws if
  // the child is not a lens state.
  if (const auto* p = std::get_if<PrintModeFeature::State>(&s.mode)) return p->cornerRadius.currentValue();
  return std::get<LensModeFeature::State>(s.mode).aspectRatio.currentValue();
}

VignetteEditor::Action choose(VignetteOption option) { return VignetteEditor::selectionChanged{option}; }

TEST(VignetteModes, ChoosingAStyleStartsItFromItsDefault) {
  // 0.8 differs from the lens default of 0.5, so the return to lens at the end can tell a fresh
  // start from a remembered shape.
  Shared<Control<Vignette>> control(Control<Vignette>{withVignette([](Vignette& v) { v.mode.value = lens(0.8); }), true});
  TestStore<VignetteEditor> store(VignetteEditor::State(control, true));
  EXPECT_EQ(store.state().selection, VignetteOption::lens);
  EXPECT_DOUBLE_EQ(styleAmount(store.state()), 0.8);

  store.send(choose(VignetteOption::print), [&](VignetteEditor::State& s) {
    control.set(Control<Vignette>{withVignette([](Vignette& v) { v.mode.value = print(0.25); }), true});
    expectSynced(s, VignetteOption::print);
  });
  ASSERT_TRUE(std::holds_alternative<PrintModeFeature::State>(store.state().mode));
  const auto& curvature = std::get<PrintModeFeature::State>(store.state().mode).cornerRadius;
  EXPECT_DOUBLE_EQ(curvature.currentValue(), 0.25);
  EXPECT_EQ(curvature.range, (ClosedRange{0, 0.5}));
  EXPECT_TRUE(control.get().value.mode.value.asPrint()->cornerRadius.isEnabled);
  // Print at its own default of 0.25 still counts as modified, because the vignette's default
  // style is lens.
  EXPECT_TRUE(store.state().isModified());

  // Back to "Optical": the default shape, not the 0.8 left behind.
  store.send(choose(VignetteOption::lens), [&](VignetteEditor::State& s) {
    control.set(Control<Vignette>{Vignette::defaultValue(), true});
    expectSynced(s, VignetteOption::lens);
  });
  EXPECT_EQ(std::get<LensModeFeature::State>(store.state().mode).aspectRatio.range, (ClosedRange{0, 1}));
}

// Choosing the style already stored resets its setting; the mode's own
// flag keeps its value through every switch.
TEST(VignetteModes, ReChoosingResetsTheSettingAndTheModeFlagStays) {
  // `stored` and `modeFlag` give the start, `chosen` the picker's choice and `after` the expected
  // mode. In the first row lens(0.8) is chosen as lens again and becomes lens(0.5); in the third,
  // lens(0.3) with the mode's flag off becomes print(0.25) with the flag still off.
  const struct {
    const char* name;
    Vignette::Mode stored;
    bool modeFlag;
    VignetteOption chosen;
    Vignette::Mode after;
  } cases[] = {
      {"lens again", lens(0.8), true, VignetteOption::lens, lens(0.5)},
      {"print again", print(0.1), true, VignetteOption::print, print(0.25)},
      {"to print with the mode's flag off", lens(0.3), false, VignetteOption::print, print(0.25)},
      {"to lens with the mode's flag off", print(0.4), false, VignetteOption::lens, lens(0.5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Builds the control before and after the choice from the same parts, so nothing but the mode
    // may differ. The exposure of 1.5 and the switched-off tool are there to expose a choice that
    // resets the whole vignette or turns the tool on.
    const auto stored = [&](const Vignette::Mode& mode) {
      return Control<Vignette>{withVignette([&](Vignette& v) {
                                 v.mode = Control<Vignette::Mode>{mode, c.modeFlag};
                                 v.exposure.value.amount = 1.5;
                               }),
                               false};
    };
    Shared<Control<Vignette>> control(stored(c.stored));
    TestStore<VignetteEditor> store(VignetteEditor::State(control, true));
    store.send(choose(c.chosen), [&](VignetteEditor::State& s) {
      control.set(stored(c.after));
      expectSynced(s, c.chosen);
    });
  }
}

// The style's slider writes into the stored style and nothing else.
TEST(VignetteModes, TheStyleSliderWritesTheStoredStyle) {
  Shared<Control<Vignette>> control(Control<Vignette>{withVignette([](Vignette& v) { v.mode.isEnabled = false; }), true});
  TestStore<VignetteEditor> store(VignetteEditor::State(control, true));
  // The action is nested the way the features are: editor, mode, lens, shape setting, slider. The
  // closure does not call `expectSynced`, since the stored case stays lens and the child needs no
  // replacing.
  store.send(VignetteEditor::mode{VignetteModeTool::lens{LensModeFeature::aspectRatio{LensModeFeature::Slider::currentValueChanged{0.8}}}},
             [&](auto&) {
               control.set(Control<Vignette>{withVignette([](Vignette& v) {
                                               v.mode = Control<Vignette::Mode>{lens(0.8), false};
                                             }),
                                             true});
             });
  store.send(choose(VignetteOption::print), [&](VignetteEditor::State& s) {
    control.set(Control<Vignette>{withVignette([](Vignette& v) { v.mode = Control<Vignette::Mode>{print(0.25), false}; }),
                                  true});
    expectSynced(s, VignetteOption::print);
  });
  // This relies on the choice of print just before it: the action is addressed to the print child,
  // which replaced the lens child in that step.
  store.send(
      VignetteEditor::mode{VignetteModeTool::print{PrintModeFeature::cornerRadius{PrintModeFeature::Slider::currentValueChanged{0.4}}}},
      [&](auto&) {
        control.set(Control<Vignette>{withVignette([](Vignette& v) { v.mode = Control<Vignette::Mode>{print(0.4), false}; }),
                                      true});
      });
}

// A case's view over the other stored case reads that case's default and
// drops its writes, with a report; over its own case it writes through.
TEST(VignetteModes, ACaseProjectionWritesOnlyItsOwnCase) {
  Shared<Control<Vignette>> control(Control<Vignette>{withVignette([](Vignette& v) { v.mode.value = lens(0.7); }), true});
  const Shared<PrintMode> printView = VignetteModeTool::printProjection(modeOf(control));
  const Shared<LensMode> lensView = VignetteModeTool::lensProjection(modeOf(control));
  EXPECT_DOUBLE_EQ(printView.get().cornerRadius.value.amount, 0.25);
  EXPECT_DOUBLE_EQ(lensView.get().aspectRatio.value.amount, 0.7);
  const Control<Vignette> before = control.get();
  {
    // The braces end the expectation right after the one mismatched write, so it does not cover
    // the later write through `lensView`.
    ExpectedIssues issue("the stored style is another one");
    printView.withLock([](PrintMode& p) { p.cornerRadius.value.amount = 0.1; });
    EXPECT_EQ(issue.matched(), 1);
  }
  EXPECT_EQ(control.get(), before);

  // The flag changes after `lensView` was made. The write of 0.2 must keep that change, so the
  // projection has to work on the current mode and not on a copy from its creation.
  modeOf(control).withLock([](Control<Vignette::Mode>& m) { m.isEnabled = false; });
  lensView.withLock([](LensMode& l) { l.aspectRatio.value.amount = 0.2; });
  EXPECT_EQ(control.get().value.mode, (Control<Vignette::Mode>{lens(0.2), false}));
}

// The style's slider is live only while the host, the tool and the style's
// own setting are all on.
TEST(VignetteModes, TheStyleSliderFollowsTheChainAndItsSettingsFlag) {
  const struct {
    const char* name;
    bool host;
    bool tool;
    bool setting;
    bool enabled;
  } cases[] = {
      {"all on", true, true, true, true},
      {"host off", false, true, true, false},
      {"tool off", true, false, true, false},
      {"setting off", true, true, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    for (const Vignette::Mode& mode : {lens(0.5), print(0.25)}) {
      Vignette value = Vignette::defaultValue();
      value.mode.value = mode;
      // `asLens` and `asPrint` give null for the other case, so one of the two lines applies. The
      // flag has to be set before `value` is copied into the control below.
      if (auto* l = value.mode.value.asLens()) l->aspectRatio.isEnabled = c.setting;
      if (auto* p = value.mode.value.asPrint()) p->cornerRadius.isEnabled = c.setting;
      Shared<bool> host(c.host);
      Shared<Control<Vignette>> control(Control<Vignette>{value, c.tool});
      const VignetteEditor::State state(control, EnabledContext(host));
      // The two child states name their slider differently. The lambda is generic, so the
      // `requires` test is resolved for each type and the branch naming a missing member is
      // discarded instead of failing to compile.
      const bool enabled = std::visit(
          [](const auto& s) {
            if constexpr (requires { s.aspectRatio; }) return s.aspectRatio.isEnabled();
            else return s.cornerRadius.isEnabled();
          },
          state.mode);
      EXPECT_EQ(enabled, c.enabled);
    }
  }
}

// A reset or a whole-value write that changes the stored style brings the
// picker and the style's slider along, so the slider never writes nothing.
TEST(VignetteEditor, ResetAndSetValueKeepThePickerOnTheStoredStyle) {
  const Vignette printed = withVignette([](Vignette& v) { v.mode.value = print(0.4); });
  Shared<Control<Vignette>> control(Control<Vignette>{printed, true});
  TestStore<VignetteEditor> store(VignetteEditor::State(control, true));
  EXPECT_EQ(store.state().selection, VignetteOption::print);

  store.send(VignetteEditor::resetButtonTapped{}, [&](VignetteEditor::State& s) {
    control.set(Control<Vignette>{Vignette::defaultValue(), true});
    expectSynced(s, VignetteOption::lens);
  });
  store.send(VignetteEditor::setValue{printed}, [&](VignetteEditor::State& s) {
    control.set(Control<Vignette>{printed, true});
    expectSynced(s, VignetteOption::print);
  });
  // The same style again: the child stays, reading the new value live.
  const Vignette other = withVignette([](Vignette& v) { v.mode.value = print(0.1); });
  // The closure ignores its argument because the editor's own state must not change: print
  // replaces print, and the existing child reads 0.1 through the shared control.
  store.send(VignetteEditor::setValue{other}, [&](auto&) { control.set(Control<Vignette>{other, true}); });
  EXPECT_DOUBLE_EQ(styleAmount(store.state()), 0.1);
  store.send(
      VignetteEditor::mode{VignetteModeTool::print{PrintModeFeature::cornerRadius{PrintModeFeature::Slider::currentValueChanged{0.3}}}},
      [&](auto&) {
        control.set(Control<Vignette>{withVignette([](Vignette& v) { v.mode.value = print(0.3); }), true});
      });
}

// ---------------------------------------------------------------------------
// Views

SliderControlRow* styleRow(QWidget& view) { return testing::ofType<SliderControlRow>(view).front(); }

// The rows are looked up at each call, so the label is that of the style shown now. With no rows
// the result is an empty string and the caller's comparison fails, where `front()` would be
// undefined behavior.
std::string styleLabel(VignetteEditorView& view) {
  const auto rows = testing::rowLabels(*view.modeView());
  return rows.empty() ? std::string() : rows.front();
}

TEST(VignetteEditorView, GroupsHeadersAndSchemes) {
  Shared<Control<Vignette>> control;
  Fixture<VignetteEditor> f(VignetteEditor::State(control, true));
  // The test does not delete the view: the layout makes it a child of the fixture's panel. The
  // panel is declared after the store, so panel and view are destroyed first and the store
  // outlives them.
  auto* view = f.show(new VignetteEditorView(f.store->view()));
  const auto groups = testing::stacked(view->stack());
  ASSERT_EQ(groups.size(), 3u);
  auto* first = dynamic_cast<ControlsGroupBox*>(groups[0]);
  auto* style = dynamic_cast<ControlsGroupBox*>(groups[1]);
  auto* shift = dynamic_cast<ControlsGroupBox*>(groups[2]);
  ASSERT_TRUE(first && style && shift);
  EXPECT_EQ(first->header(), nullptr);
  ASSERT_TRUE(style->label() && shift->label());
  EXPECT_EQ(static_cast<QLabel*>(style->label())->text().toStdString(), "STYLE");
  EXPECT_EQ(static_cast<QLabel*>(shift->label())->text().toStdString(), "HUE SHIFT");
  EXPECT_EQ(style->trailing(), view->stylePicker());

  // The rows are indexed across all groups: 0 to 2 come before the style's slider at 3, and 4 and
  // 5 carry the temperature and tint gradients.
  const auto rows = testing::sliderRows(*view);
  ASSERT_EQ(rows.size(), 6u);
  // Inline except the style's own slider.
  for (std::size_t i : {0u, 1u, 2u, 4u, 5u}) EXPECT_TRUE(rows[i]->style().isInline()) << i;
  EXPECT_FALSE(rows[3]->style().isInline());
  EXPECT_EQ(styleEnvironment(rows[4]).value<SliderColorSchemeEnvironmentKey>(),
            EditorControls::temperatureGradientColors());
  EXPECT_EQ(styleEnvironment(rows[5]).value<SliderColorSchemeEnvironmentKey>(), EditorControls::tintGradientColors());
  EXPECT_EQ(styleEnvironment(rows[0]).value<SliderColorSchemeEnvironmentKey>(), SliderColorScheme::defaultScheme());

  QToolButton* button = view->stylePicker()->button();
  EXPECT_TRUE(button->autoRaise());
  EXPECT_EQ(button->text().toStdString(), "Optical");
  EXPECT_EQ(button->x(), VignetteStylePicker::xOffset);
  const auto actions = view->stylePicker()->menu()->actions();
  ASSERT_EQ(actions.size(), 2);
  EXPECT_EQ(actions[0]->text().toStdString(), "Optical");
  EXPECT_EQ(actions[1]->text().toStdString(), "Print");
  EXPECT_TRUE(actions[0]->isChecked());
  EXPECT_FALSE(actions[1]->isChecked());
}

// "Print" from the menu shows "Curvature" at 0.25; choosing the checked
// "Print" again still resets it; switching the tool off disables the picker
// and the style's slider with everything else.
TEST(VignetteEditorView, ThePickerSwitchesTheStyleAndItsSlider) {
  Shared<Control<Vignette>> control(Control<Vignette>{withVignette([](Vignette& v) { v.mode.value = lens(0.8); }), true});
  Fixture<VignetteEditor> f(VignetteEditor::State(control, true));
  auto* view = f.show(new VignetteEditorView(f.store->view()));
  EXPECT_EQ(styleLabel(*view), "Lens Shape");
  EXPECT_EQ(testing::shownNumber(styleRow(*view->modeView())), "0.80");
  // Moved right, but not past the row's end, where the panel would cut it.
  EXPECT_TRUE(testing::isDrawnWhole(view->stylePicker()->button(), view));

  // These action pointers are used again after the style has changed, so the menu has to keep its
  // actions and move the check mark rather than rebuild them.
  const auto actions = view->stylePicker()->menu()->actions();
  actions[1]->trigger();
  // The main queue is a test scheduler here and runs its work when advanced, so each change is
  // drained before the widgets are read; without this they could still show the lens style.
  drainMainQueue();
  EXPECT_EQ(control.get().value.mode.value, print(0.25));
  EXPECT_EQ(view->stylePicker()->button()->text().toStdString(), "Print");
  EXPECT_TRUE(actions[1]->isChecked());
  EXPECT_EQ(styleLabel(*view), "Curvature");
  EXPECT_EQ(testing::shownNumber(styleRow(*view->modeView())), "0.25");
  QCoreApplication::sendPostedEvents();
  EXPECT_TRUE(testing::isDrawnWhole(view->stylePicker()->button(), view));
  f.save("vignette-editor-print.png");

  // Written straight to the shared control, as a change from outside the editor, so the slider has
  // to follow it and the second choice of print has something to reset.
  control.withLock([](Control<Vignette>& c) { c.value.mode.value = print(0.4); });
  drainMainQueue();
  EXPECT_EQ(testing::shownNumber(styleRow(*view->modeView())), "0.40");
  // The action is already checked, so the picker must respond to the trigger itself and not to a
  // change of selection: 0.40 goes back to 0.25.
  actions[1]->trigger();
  drainMainQueue();
  EXPECT_EQ(control.get().value.mode.value, print(0.25));
  EXPECT_EQ(testing::shownNumber(styleRow(*view->modeView())), "0.25");

  control.withLock([](Control<Vignette>& c) { c.isEnabled = false; });
  drainMainQueue();
  EXPECT_FALSE(view->stylePicker()->isEnabled());
  EXPECT_FALSE(styleRow(*view->modeView())->isEnabled());
  EXPECT_EQ(control.get().value.mode.value, print(0.25));
}

// An Alt-press of the title of a print vignette shows the default (lens)
// style while held and the print style with its curvature after.
TEST(VignetteEditorView, AHeaderAuditionOfAPrintVignetteComesBackToPrint) {
  const Vignette saved = withVignette([](Vignette& v) { v.mode.value = print(0.4); });
  Shared<Control<Vignette>> control(Control<Vignette>{saved, true});
  Fixture<VignetteEditor> f(VignetteEditor::State(control, true));
  auto* view = f.show(new VignetteEditorView(f.store->view()));
  auto* label = f.show(new VignetteAuditioningLabelViewModifier(f.store->view(), new QLabel("Vignette")));
  QWidget& press = *label->modifier()->widget();
  EXPECT_EQ(styleLabel(*view), "Curvature");

  // Alt goes down before the button and comes up after it, so the key is held for the whole press.
  altKey(f.panel, true);
  mouse(press, QEvent::MouseButtonPress);
  drainMainQueue();
  EXPECT_TRUE(isAuditioning());
  // The audition writes the default vignette to the shared control itself, so the stored case
  // turns from print to lens and the picker, the label and the slider must follow, the last to
  // 0.50.
  EXPECT_EQ(control.get().value, Vignette::defaultValue());
  EXPECT_EQ(view->stylePicker()->button()->text().toStdString(), "Optical");
  EXPECT_EQ(styleLabel(*view), "Lens Shape");
  EXPECT_EQ(testing::shownNumber(styleRow(*view->modeView())), "0.50");

  mouse(press, QEvent::MouseButtonRelease);
  altKey(f.panel, false);
  drainMainQueue();
  EXPECT_FALSE(isAuditioning());
  // The saved vignette returns whole, with its curvature of 0.4 and the tool still on. Its case
  // differs from the lens shown while held, so the picker and the slider have to switch a second
  // time.
  EXPECT_EQ(control.get(), (Control<Vignette>{saved, true}));
  EXPECT_EQ(view->stylePicker()->button()->text().toStdString(), "Print");
  EXPECT_EQ(styleLabel(*view), "Curvature");
  EXPECT_EQ(testing::shownNumber(styleRow(*view->modeView())), "0.40");
}

}  // namespace
}  // namespace pelora
