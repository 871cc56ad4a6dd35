/*
 * The first half drives the editor's state through a TestStore, and the second builds the real
 * view over a store and inspects its rows and menu. The amounts and switches live in one shared
 * Control<ColorControls> from which the state is made, so a test can change the tool directly and
 * see the result in the state. The style is kept in the editor's state, outside that shared tool,
 * and decides which rows appear. View tests drain the main queue after a change before they read
 * any widget.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVariantAnimation>
#include <set>

#include "EditorControls/SliderControl.h"
#include "EditorPanelsFeature/Editors/ColorControlsEditorFeature.h"
#include "EditorPanelsFeature/Editors/ColorControlsEditorView.h"
#include "FeatureStoreTesting/TestStore.h"
#include "EditorTestSupport.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using ColorControlsEditor = ColorControlsEditorFeature;
using Dim = ColorControls::Dim;

// Lists the seven ranges, skin included, but not the base saturation, which is a single slider.
// The pointers lead into s, so s has to outlive the result.
std::vector<const ColorRangeFeature::State*> rangesOf(const ColorControlsEditor::State& s) {
  return {&s.red, &s.skin, &s.yellow, &s.green, &s.cyan, &s.blue, &s.magenta};
}

ColorControlsEditor::binding chooseStyle(HueVsStyle style) { return {BindingAction<ColorControlsEditor::State>::set(&ColorControlsEditor::State::style, style)}; }

// The eight are the editor's own style and the copies held by the seven ranges. Each copy has to
// change in the same action, since the closure below states the whole expected state.
TEST(ColorControlsEditor, ANewEditorHoldsItsStyleInEveryRangeAndChoosingOneSetsAllEightAtOnce) {
  Shared<Control<ColorControls>> control;
  TestStore<ColorControlsEditor> store(ColorControlsEditor::State(HueVsStyle::hsl, control, true));
  for (const ColorRangeFeature::State* range : rangesOf(store.state())) EXPECT_EQ(range->style, HueVsStyle::hsl);
  EXPECT_EQ(store.state().skin.name, "Skin");
  EXPECT_EQ(store.state().magenta.keyPath, ColorRangeKeyPath(&ColorControls::magenta));

  // The skin range takes the style too, though it never shows it.
  store.send(chooseStyle(HueVsStyle::sat), [](ColorControlsEditor::State& s) {
    s.style = HueVsStyle::sat;
    for (ColorRangeFeature::State* range : {&s.red, &s.skin, &s.yellow, &s.green, &s.cyan, &s.blue, &s.magenta})
      range->style = HueVsStyle::sat;
  });
  // The entry already chosen changes nothing.
  store.send(chooseStyle(HueVsStyle::sat));
  // Choosing a style edits nothing: the shared tool still equals a default one.
  EXPECT_EQ(control.get(), Control<ColorControls>{});
}

// Seven ranges with hue, saturation and luminance make 21 sliders, and the base saturation is the
// 22nd. Saturation rests at 1 in a range of 0 to 2, the other two at 0 in a range of -1 to 1.
TEST(ColorControlsEditor, TwentyTwoSlidersStartAtTheDefaultsWithTheirRanges) {
  Shared<Control<ColorControls>> control;
  const ColorControlsEditor::State state(HueVsStyle::hsl, control, true);
  EXPECT_EQ(state.baseSat.currentValue(), 1.0);
  EXPECT_EQ(state.baseSat.range, (ClosedRange{0, 2}));
  for (const ColorRangeFeature::State* range : rangesOf(state)) {
    SCOPED_TRACE(range->name);
    EXPECT_EQ(range->hue.currentValue(), 0.0);
    EXPECT_EQ(range->sat.currentValue(), 1.0);
    EXPECT_EQ(range->lum.currentValue(), 0.0);
    EXPECT_EQ(range->hue.range, (ClosedRange{-1, 1}));
    EXPECT_EQ(range->sat.range, (ClosedRange{0, 2}));
    EXPECT_EQ(range->lum.range, (ClosedRange{-1, 1}));
    EXPECT_FALSE(range->hue.isDebounced || range->sat.isDebounced || range->lum.isDebounced);
    EXPECT_FALSE(range->hue.rangeMappedConfiguration.has_value());
  }
  EXPECT_FALSE(state.isModified());
  // A range's own switch counts as a change to the tool.
  control.withLock([](Control<ColorControls>& c) { c.value.green.hue.isEnabled = false; });
  EXPECT_TRUE(state.isModified());
}

TEST(ColorControlsEditor, ARangeSliderWritesOnlyItsOwnAmountAndFollowsThreeSwitches) {
  Shared<bool> host(true);
  Shared<Control<ColorControls>> control;
  TestStore<ColorControlsEditor> store(ColorControlsEditor::State(HueVsStyle::hsl, control, EnabledContext(host)));
  // The action is nested the way the state is: the outer type picks the range, the next one the
  // slider, and the innermost carries the new amount.
  store.send(ColorControlsEditor::yellow{ColorRangeFeature::sat{ColorRangeFeature::SatSlider::currentValueChanged{1.6}}},
             [&](auto&) { control.withLock([](Control<ColorControls>& c) { c.value.yellow.sat.value.amount = 1.6; }); });
  ColorControls expected;
  expected.yellow.sat.value.amount = 1.6;
  // Comparing the complete value means that a write to any other range or dimension fails too.
  EXPECT_EQ(control.get().value, expected);
  // The range's own control has to show the same change, as it reads a part of the shared tool and
  // not a separate copy.
  EXPECT_EQ(store.state().yellow.control.get(), expected.yellow);

  // The green hue's own switch turns off only that slider; the tool's
  // switch and the host's chain turn off every one.
  control.withLock([](Control<ColorControls>& c) { c.value.green.hue.isEnabled = false; });
  EXPECT_FALSE(store.state().green.hue.isEnabled());
  EXPECT_TRUE(store.state().green.sat.isEnabled());
  EXPECT_TRUE(store.state().isEnabled());
  control.withLock([](Control<ColorControls>& c) { c.isEnabled = false; });
  EXPECT_FALSE(store.state().red.lum.isEnabled());
  EXPECT_FALSE(store.state().baseSat.isEnabled());
  // The tool goes back on first, so that the disabled slider below can only be due to the host.
  control.withLock([](Control<ColorControls>& c) { c.isEnabled = true; });
  host.set(false);
  EXPECT_FALSE(store.state().skin.sat.isEnabled());
}

// The tool starts with two changed amounts, a blue luminance that is both changed and switched
// off, and its own switch off. Reset must undo all of it in one action.
TEST(ColorControlsEditor, ResetOnATurnedOffToolRestoresEveryAmountAndSwitchAndTurnsItOn) {
  ColorControls changed;
  changed.baseSat.value.amount = 0.3;
  changed.blue.lum = {{0.5}, false};
  changed.skin.hue.value.amount = -0.2;
  Shared<Control<ColorControls>> control(Control<ColorControls>{changed, false});
  TestStore<ColorControlsEditor> store(ColorControlsEditor::State(HueVsStyle::lum, control, true));
  store.send(ColorControlsEditor::resetButtonTapped{}, [&](auto&) { control.set(Control<ColorControls>{}); });
  // The audition's write keeps the tool's switch.
  store.send(ColorControlsEditor::isEnabled{false}, [&](auto&) { control.withLock([](auto& c) { c.isEnabled = false; }); });
  // The tool was turned off just above, so the expected control pairs the new value with false:
  // setValue replaces the amounts and the sliders' switches but not the tool's own.
  store.send(ColorControlsEditor::setValue{changed}, [&](auto&) { control.set(Control<ColorControls>{changed, false}); });
  // The store began with the luminance style, and none of the three actions may touch it.
  EXPECT_EQ(store.state().style, HueVsStyle::lum);
}

TEST(ColorControlsEditor, SliderColorSchemesFollowTheRangeAndTheDimension) {
  // Each stop is hue, saturation and brightness from 0 to 1, drawn at 0.4 opacity. Hue wraps round
  // at 1, which is how red, at 0, can have 0.8 on one side and 0.1 on the other.
  const auto faded = [](std::vector<std::array<double, 3>> stops) {
    std::vector<SRGBColor> colors;
    for (const auto& [h, s, b] : stops) colors.push_back(Color::hsb(h, s, b).withOpacity(0.4));
    return SliderColorScheme::gradient(colors);
  };
  // A function pointer and a member pointer let one table pair any of the three schemes with any
  // range.
  struct Case {
    const char* name;
    SliderColorScheme (*scheme)(const ColorRangeKeyPath&);
    Dim ColorControls::*range;
    SliderColorScheme expected;
  };
  const Case cases[] = {
      {"red hue", hueSliderColorScheme, &ColorControls::red, faded({{0.8, 1, 0.8}, {0, 1, 1}, {0.1, 1, 1}})},
      {"skin hue", hueSliderColorScheme, &ColorControls::skin, faded({{0, 1, 0.8}, {0.08, 1, 1}, {0.15, 1, 1}})},
      {"blue saturation", satSliderColorScheme, &ColorControls::blue, faded({{0.55, 0.4, 1}, {0.65, 1, 0.8}})},
      {"green saturation", satSliderColorScheme, &ColorControls::green, faded({{0.4, 0.3, 1}, {0.4, 1, 1}})},
      {"magenta luminance", lumSliderColorScheme, &ColorControls::magenta, faded({{0.8, 1, 0.2}, {0.8, 1, 1}})},
      {"cyan luminance", lumSliderColorScheme, &ColorControls::cyan, faded({{0.5, 1, 0.2}, {0.5, 1, 1}})},
  };
  for (const Case& c : cases) EXPECT_EQ(c.scheme(ColorRangeKeyPath(c.range)), c.expected) << c.name;
}

// ---------------------------------------------------------------------------
// Views, offscreen.

// The shared tool comes first: the store's state is made from it.
struct ToolHolder {
  // This has to be a base class and not a member of the fixture. Bases are built in the order
  // listed and before all members, so a member would not exist yet when the Fixture base makes its
  // state from it.
  Shared<Control<ColorControls>> control;
};
struct ColorControlsViews : ::testing::Test, ToolHolder, testing::Fixture<ColorControlsEditor> {
  ColorControlsEditorView* view;
  ColorControlsViews() : Fixture(ColorControlsEditor::State(HueVsStyle::hsl, control, true)) {
    view = show(new ColorControlsEditorView(store->view()));
  }
  // The rows are no QObject subclasses of their own, so they are found by type.
  static std::vector<SliderControlRow*> visibleRows(QWidget* within) {
    std::vector<SliderControlRow*> rows;
    for (QWidget* widget : within->findChildren<QWidget*>())
      if (auto* row = dynamic_cast<SliderControlRow*>(widget); row && row->isVisibleTo(within)) rows.push_back(row);
    return rows;
  }
  // A row whose label has no string yields "text" or "?", so it shows up as a mismatch in the
  // compared list and is not silently skipped.
  std::vector<QString> visibleLabels(QWidget* within) {
    std::vector<QString> labels;
    for (SliderControlRow* row : visibleRows(within))
      labels.push_back(row->label().string().value_or(qobject_cast<QLabel*>(row->labelWidget()) ? "text" : "?"));
    return labels;
  }
  // Equal widths collapse in the set, so a size of one means that the label columns line up.
  std::set<int> columnWidths(QWidget* within) {
    std::set<int> widths;
    for (SliderControlRow* row : visibleRows(within)) widths.insert(row->labelColumnWidth());
    return widths;
  }
  // Triggers the entry with exactly this title, then lets the view catch up. An unknown title does
  // nothing, and the failure appears only in the checks that follow.
  void choose(const QString& title) {
    for (QAction* action : view->styleMenu()->menu()->actions())
      if (action->text() == title) action->trigger();
    testing::drainMainQueue();
  }
};

TEST_F(ColorControlsViews, TheStyleDecidesWhatTheHueRangesShowAndTheSkinKeepsItsThreeRows) {
  // The six hue ranges, in the order of the headers checked below; the skin range sits in its own
  // view. Index 2 is therefore green and index 3 cyan.
  const auto& ranges = view->hueVs()->ranges();
  EXPECT_FALSE(view->hueVs()->header()->isVisibleTo(view));
  std::vector<QString> headers;
  for (ColorRangeView* range : ranges) {
    EXPECT_TRUE(range->header()->isVisibleTo(view));
    headers.push_back(range->header()->text());
    EXPECT_EQ(visibleLabels(range), (std::vector<QString>{"Hue", "Sat", "Lum"}));
  }
  EXPECT_EQ(headers, (std::vector<QString>{"RED", "YELLOW", "GREEN", "CYAN", "BLUE", "MAGENTA"}));
  const std::set<int> hslWidths = columnWidths(view->hueVs());
  EXPECT_EQ(hslWidths.size(), 1u);
  EXPECT_EQ(columnWidths(view->skinRanges()), hslWidths);
  save("color-controls-hsl.png");

  choose("Hue");
  EXPECT_EQ(view->styleMenu()->button()->text(), "Hue");
  EXPECT_TRUE(view->hueVs()->header()->isVisibleTo(view));
  EXPECT_EQ(view->hueVs()->header()->text(), "HUE");
  EXPECT_EQ(visibleLabels(view->hueVs()),
            (std::vector<QString>{"Red", "Yellow", "Green", "Cyan", "Blue", "Magenta"}));
  for (ColorRangeView* range : ranges) EXPECT_FALSE(range->header()->isVisibleTo(view));
  const std::set<int> nameWidths = columnWidths(view->hueVs());
  ASSERT_EQ(nameWidths.size(), 1u);
  // With one dimension chosen, the rows are labelled by colour name, and "Magenta" needs a wider
  // column than "Hue" or "Lum".
  EXPECT_GT(*nameWidths.begin(), *hslWidths.begin());
  // The skin range keeps its rows and its narrower column.
  EXPECT_EQ(visibleLabels(view->skinRanges()).size(), 3u);
  EXPECT_EQ(columnWidths(view->skinRanges()), hslWidths);
  save("color-controls-hue.png");

  choose("Luminance");
  EXPECT_EQ(view->hueVs()->header()->text(), "LUMINANCE");
  EXPECT_TRUE(ranges[2]->lumRow()->isVisibleTo(view));
  EXPECT_FALSE(ranges[2]->hueRow()->isVisibleTo(view));
  // Luminance rows carry the same colour names, so moving between single dimensions must not shift
  // the column.
  EXPECT_EQ(columnWidths(view->hueVs()), nameWidths);
}

TEST_F(ColorControlsViews, TheMenuSendsOnlyBindingsAndChecksTheChosenStyle) {
  QMenu* menu = view->styleMenu()->menu();
  std::vector<QString> entries;
  for (QAction* action : menu->actions()) entries.push_back(action->isSeparator() ? "-" : action->text());
  // The separator takes index 1, which puts Saturation at index 3 in the checks below.
  EXPECT_EQ(entries, (std::vector<QString>{"HSL", "-", "Hue", "Saturation", "Luminance"}));
  EXPECT_TRUE(menu->actions()[0]->isChecked());
  EXPECT_TRUE(view->styleMenu()->button()->autoRaise());
  EXPECT_EQ(view->styleMenu()->button()->x(), ColorRangesStyleMenu::xOffset);
  // Moved right, but not past the row's end, where the panel would cut it.
  EXPECT_TRUE(testing::isDrawnWhole(view->styleMenu()->button(), view));

  // Empties the log so that it holds only what the menu choice sends.
  sent().clear();
  choose("Saturation");
  EXPECT_EQ(sent(), (std::vector<std::string>{".binding(action: style = .sat)"}));
  EXPECT_TRUE(menu->actions()[3]->isChecked());
  EXPECT_FALSE(menu->actions()[0]->isChecked());
  EXPECT_EQ(store->state().skin.style, HueVsStyle::sat);
  // The longer title gets its room too.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(view->styleMenu()->button()->text(), "Saturation");
  EXPECT_TRUE(testing::isDrawnWhole(view->styleMenu()->button(), view));
}

TEST_F(ColorControlsViews, TurningTheToolOffDisablesTheBodyAndTheMenuAndKeepsValuesAndStyle) {
  choose("Saturation");
  // Cyan is the range whose row is checked below, so the same slider proves both that it is
  // disabled and that its amount survives.
  control.withLock([](Control<ColorControls>& c) { c.value.cyan.sat.value.amount = 0.5; });
  store->send(ColorControlsEditor::isEnabled{false});
  testing::drainMainQueue();
  EXPECT_FALSE(view->styleMenu()->isEnabledTo(view));
  EXPECT_FALSE(view->baseSatRow()->isEnabledTo(view));
  EXPECT_FALSE(view->hueVs()->ranges()[3]->satRow()->isEnabledTo(view));
  EXPECT_EQ(store->state().style, HueVsStyle::sat);
  EXPECT_EQ(control.get().value.cyan.sat.value.amount, 0.5);
  store->send(ColorControlsEditor::isEnabled{true});
  testing::drainMainQueue();
  EXPECT_TRUE(view->styleMenu()->isEnabledTo(view));
}

TEST_F(ColorControlsViews, AStyleChangeRunsNoAnimationWhileEffectsAreOff) {
  // The effects setting belongs to the whole application, so it is saved here and put back at the
  // end. The checks between are EXPECT and not ASSERT, because an early return would leave it
  // changed for later tests.
  const bool effects = QApplication::isEffectEnabled(Qt::UI_General);
  QApplication::setEffectEnabled(Qt::UI_General, false);
  choose("Hue");
  EXPECT_NE(view->hueVs()->styleAnimation()->state(), QAbstractAnimation::Running);
  // Turned on explicitly, so the second half does not depend on the platform's own setting.
  QApplication::setEffectEnabled(Qt::UI_General, true);
  choose("HSL");
  // The choice is a real change, from Hue back to HSL, and the animation must still be running
  // once the queue has been drained.
  EXPECT_EQ(view->hueVs()->styleAnimation()->state(), QAbstractAnimation::Running);
  QApplication::setEffectEnabled(Qt::UI_General, effects);
}

}  // namespace
}  // namespace pelora
