/*
 * Tests the contrast and film response editors on two levels: reducers through a TestStore that
 * checks each step's state, and real views built over a fixture's store and read back as widgets.
 * The helpers at the top find slider rows by position and label and read or type their numbers. In
 * the view tests the Shared control is the common ground: typed numbers and clicks end up in it,
 * and the test can also write to it directly. Widgets catch up with such a change through the main
 * queue, so drainMainQueue comes between a write and a look at them.
 */
#include <gtest/gtest.h>

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <cmath>
#include <functional>

#include "EditorControls/EditableNumberField.h"
#include "EditorControls/Labels.h"
#include "EditorControls/ResettableSliderWidget.h"
#include "EditorControls/RangedSliderControl.h"
#include "EditorControls/SliderColorScheme.h"
#include "EditorControls/ToolLayouts.h"
#include "EditorPanelsFeature/Controls/PickerControlView.h"
#include "EditorPanelsFeature/Controls/SliderControlView.h"
#include "EditorPanelsFeature/Editors/ContrastEditorView.h"
#include "EditorPanelsFeature/Editors/FilmResponseEditorView.h"
#include "EditorPanelsFeature/SharedEditValues.h"
#include "FeatureStoreTesting/TestStore.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using testing::drainMainQueue;
using testing::Fixture;
using testing::ofType;

// ---------------------------------------------------------------------------
// What the view tests read off the widgets.

int top(QWidget* widget, QWidget* within) { return widget->mapTo(within, QPoint(0, 0)).y(); }

// The slider rows under `widget`, top to bottom.
std::vector<SliderControlRow*> sliderRows(QWidget& widget) {
  auto rows = ofType<SliderControlRow>(widget);
  // Rows sit at different depths, so their own y() values have different origins; mapping each to
  // the common widget makes them comparable. The order is that of the layout, so the widget has to
  // be laid out first.
  std::stable_sort(rows.begin(), rows.end(),
                   [&](QWidget* a, QWidget* b) { return top(a, &widget) < top(b, &widget); });
  return rows;
}

std::vector<std::string> rowLabels(QWidget& widget) {
  std::vector<std::string> out;
  // A row without a label text gives an empty string, which keeps the list as long as the rows.
  for (SliderControlRow* row : sliderRows(widget)) out.push_back(row->label().string().value_or("").toStdString());
  return out;
}

// Counts occurrences from zero, top to bottom. The && lowers the count just for rows whose label
// matches: for "Temp" and 1, the first Temp row takes it to 0 and the second is returned. Without
// a match the failure is recorded and the result is null.
SliderControlRow* row(QWidget& widget, const std::string& label, int occurrence = 0) {
  for (SliderControlRow* r : sliderRows(widget))
    if (r->label().string() == QString::fromStdString(label) && occurrence-- == 0) return r;
  ADD_FAILURE() << "no row " << label;
  return nullptr;
}

// The number input of a row, plain or mapped.
LabelInput* input(SliderControlRow* row) {
  // The mapped kind is tried first; whatever is left is cast without a check, so a third kind of
  // row would need its own branch here.
  if (auto* mapped = dynamic_cast<RangeMappedSliderControl*>(row)) return mapped->input()->input();
  return static_cast<RangedSliderControl*>(row)->input()->input();
}

std::string toneShownNumber(SliderControlRow* row) {
  // Reads the formatted text, so tests compare what the user sees, such as "0.40", and not the
  // stored double. The cast is unchecked and needs the field's content to be a FloatLabel.
  return static_cast<FloatLabel*>(input(row)->field()->content())->text().toStdString();
}

// The groups of an editor's body, in order.
std::vector<QWidget*> groups(ToolEditorBody& body) {
  std::vector<QWidget*> out;
  // Direct children alone, so that widgets nested in a group are not counted as groups.
  // isVisibleTo asks whether a child would show if the body did, which leaves out hidden ones
  // without needing a window on screen. Being siblings, they can be sorted by plain y().
  for (QWidget* child : body.stack()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    if (child->isVisibleTo(&body)) out.push_back(child);
  std::stable_sort(out.begin(), out.end(), [&](QWidget* a, QWidget* b) { return a->y() < b->y(); });
  return out;
}

double opacity(QWidget* widget) {
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
  // A widget with no effect, or with a disabled one, is painted unchanged and so counts as fully
  // opaque.
  return effect && effect->isEnabled() ? effect->opacity() : 1.0;
}

// ---------------------------------------------------------------------------
// Contrast

using CF = ContrastEditorFeature;

// One child of the contrast editor: a move of its slider as an editor
// action, and what that move writes into the tool.
struct ContrastChild {
  const char* name;
  // Takes the stored number, not the shown one: the reducer writes it as it comes, without a
  // mapping.
  std::function<CF::Action(double)> move;
  std::function<void(Contrast&, double)> write;
};

// Nests a move twice: the slider's own action goes into the editor's case for that child, and the
// case into the editor's action. The pair of types given must belong together.
template <class Case, class Slider>
std::function<CF::Action(double)> contrastMove() {
  return [](double v) { return CF::Action(Case{typename Slider::currentValueChanged{v}}); };
}

// Built once, on first use. Two cases do not carry the name of the member they write: shadows goes
// to shadow, and contrast to contrastAmount.
const std::vector<ContrastChild>& contrastChildren() {
  static const std::vector<ContrastChild> children{
      {"gain", contrastMove<CF::gain, CF::GainSlider>(), [](Contrast& c, double v) { c.gain.value.amount = v; }},
      {"power", contrastMove<CF::power, CF::PowerSlider>(), [](Contrast& c, double v) { c.power.value.amount = v; }},
      {"lift", contrastMove<CF::lift, CF::LiftSlider>(), [](Contrast& c, double v) { c.lift.value.amount = v; }},
      {"offset", contrastMove<CF::offset, CF::OffsetSlider>(),
       [](Contrast& c, double v) { c.offset.value.amount = v; }},
      {"shadows", contrastMove<CF::shadows, CF::ShadowsSlider>(),
       [](Contrast& c, double v) { c.shadow.value.amount = v; }},
      {"highlight", contrastMove<CF::highlight, CF::HighlightSlider>(),
       [](Contrast& c, double v) { c.highlight.value.amount = v; }},
      {"contrast", contrastMove<CF::contrast, CF::ContrastSlider>(),
       [](Contrast& c, double v) { c.contrastAmount.value.amount = v; }},
      {"contrastPivot", contrastMove<CF::contrastPivot, CF::PivotSlider>(),
       [](Contrast& c, double v) { c.contrastPivot.value.amount = v; }},
      {"saturation", contrastMove<CF::saturation, CF::SaturationSlider>(),
       [](Contrast& c, double v) { c.saturation.value.amount = v; }},
  };
  return children;
}

TEST(ContrastEditor, EachSliderWritesOnlyItsOwnAmountAtOnceAndStartsNothing) {
  for (const ContrastChild& child : contrastChildren()) {
    SCOPED_TRACE(child.name);
    // A new control and store for each child, so that what one child wrote cannot hide a wrong
    // write by the next.
    Shared<Control<Contrast>> control;
    TestStore<CF> store(CF::State(control, true));
    // Every step is checked whole: any other member written fails it, and
    // an effect left running fails the store's end.
    store.send(child.move(0.07), [&](auto&) {
      control.withLock([&](Control<Contrast>& c) { child.write(c.value, 0.07); });
    });
    // No time passes between the two moves. A debounced slider would still be holding back the
    // first number here instead of having written both.
    store.send(child.move(0.05), [&](auto&) {
      control.withLock([&](Control<Contrast>& c) { child.write(c.value, 0.05); });
    });
  }
}

TEST(ContrastEditor, MappedSlidersWorkOnTheShownValueOverTheSettingsOwnScale) {
  Shared<Control<Contrast>> control;
  const CF::State state(control, true);
  // Passes both ends of the stored range through realToView, which gives the range the slider
  // works on. It reads the mapping unchecked, so it suits mapped sliders alone.
  const auto viewRange = [](const auto& slider) {
    return RangeMappedSliderControl::mappedRange(slider.range, slider.rangeMappedConfiguration->realToView);
  };
  // The power scale keeps its four-decimal constants, so its ends are not
  // quite symmetric; the gain scale's are exactly ±10/3.
  EXPECT_NEAR(viewRange(state.power).lowerBound, -3.33323, 1e-5);
  EXPECT_NEAR(viewRange(state.power).upperBound, 3.33326, 1e-5);
  EXPECT_NEAR(viewRange(state.gain).lowerBound, -10.0 / 3, 1e-12);
  EXPECT_NEAR(viewRange(state.gain).upperBound, 10.0 / 3, 1e-12);
  // Points at the optionals inside the state, which outlives the loop, so nothing is copied.
  for (const auto* mapping : {&state.gain.rangeMappedConfiguration, &state.power.rangeMappedConfiguration,
                              &state.lift.rangeMappedConfiguration, &state.offset.rangeMappedConfiguration,
                              &state.shadows.rangeMappedConfiguration, &state.highlight.rangeMappedConfiguration,
                              &state.contrast.rangeMappedConfiguration}) {
    ASSERT_TRUE(mapping->has_value());
    EXPECT_TRUE((*mapping)->isDisplayViewValue);
  }
  // Pivot and saturation have no mapping: the shown number is the stored one, and their ranges are
  // used directly.
  EXPECT_FALSE(state.contrastPivot.rangeMappedConfiguration);
  EXPECT_FALSE(state.saturation.rangeMappedConfiguration);
  EXPECT_EQ(state.contrastPivot.range, (ClosedRange{-4, 4}));
  EXPECT_EQ(state.saturation.range, (ClosedRange{0, 2}));
}

struct ShownNumber {
  const char* label;
  // Applied to a default contrast, so an empty function stands for the defaults themselves.
  std::function<void(Contrast&)> set;
  const char* shown;
};

TEST(ContrastEditorView, RowsShowTheirNumbersOnTheShownScale) {
  // The mapped scales are tried at both ends, apart from Highlights, and at their defaults.
  // Contrast shows why the middle needs its own entry: 0.1 is shown as -1.00, the default 1.0 as
  // 0.00 and 2.0 as 1.00, so the stored distance is 0.9 below the default and 1.0 above it.
  const std::vector<ShownNumber> cases{
      {"Gain", [](Contrast& c) { c.gain.value.amount = 0.2; }, "-3.33"},
      {"Gain", [](Contrast& c) { c.gain.value.amount = 2.0; }, "3.33"},
      {"Power", [](Contrast& c) { c.power.value.amount = 0.2; }, "-3.33"},
      {"Power", [](Contrast& c) { c.power.value.amount = 3.0; }, "3.33"},
      {"Lift", [](Contrast& c) { c.lift.value.amount = -0.15; }, "-1.00"},
      {"Lift", [](Contrast& c) { c.lift.value.amount = 0.15; }, "1.00"},
      {"Offset", [](Contrast& c) { c.offset.value.amount = -0.2; }, "-1.00"},
      {"Offset", [](Contrast& c) { c.offset.value.amount = 0.2; }, "1.00"},
      {"Shadows", [](Contrast& c) { c.shadow.value.amount = -0.09; }, "-1.00"},
      {"Shadows", [](Contrast& c) { c.shadow.value.amount = 0.09; }, "1.00"},
      {"Contrast", [](Contrast& c) { c.contrastAmount.value.amount = 0.1; }, "-1.00"},
      {"Contrast", [](Contrast& c) { c.contrastAmount.value.amount = 2.0; }, "1.00"},
      {"Highlights", [](Contrast& c) { c.highlight.value.amount = 0.37; }, "0.37"},
      // At the defaults (power's shown value is -0.0 there).
      {"Gain", [](Contrast&) {}, "0.00"},
      {"Power", [](Contrast&) {}, "0.00"},
      {"Lift", [](Contrast&) {}, "0.00"},
      {"Offset", [](Contrast&) {}, "0.00"},
      {"Shadows", [](Contrast&) {}, "0.00"},
      {"Highlights", [](Contrast&) {}, "0.00"},
      {"Contrast", [](Contrast&) {}, "0.00"},
      {"Pivot", [](Contrast&) {}, "0.00"},
      {"Saturation", [](Contrast&) {}, "1.00"},
  };
  for (const ShownNumber& c : cases) {
    SCOPED_TRACE(std::string(c.label) + " " + c.shown);
    Contrast value = Contrast::defaultValue();
    c.set(value);
    Shared<Control<Contrast>> control(Control<Contrast>{value, true});
    // The view is built on a control that already holds the value, so the first display is what is
    // tested, not an update.
    Fixture<CF> f(CF::State(control, true));
    auto* view = f.show(new ContrastEditorView(f.store->view()));
    EXPECT_EQ(toneShownNumber(row(*view, c.label)), c.shown);
  }
}

TEST(ContrastEditorView, TypedNumbersAreStoredThroughTheSettingsInverse) {
  Shared<Control<Contrast>> control;
  Fixture<CF> f(CF::State(control, true));
  auto* view = f.show(new ContrastEditorView(f.store->view()));
  // The typed -1 is a shown number. It is turned back into the stored 0.1, the lower end of
  // contrast's scale.
  input(row(*view, "Contrast"))->commit(-1);
  // The control can be read straight after the commit: the write happens during it, and only
  // widgets have to wait for the queue.
  EXPECT_DOUBLE_EQ(control.get().value.contrastAmount.value.amount, 0.1);
  input(row(*view, "Lift"))->commit(1);
  EXPECT_DOUBLE_EQ(control.get().value.lift.value.amount, 0.15);
  // Past the shown end: held at it.
  input(row(*view, "Offset"))->commit(7);
  // 7 is held at the shown end 1.00 before it is turned back, which gives 0.2, the same number
  // that a typed 1 would store.
  EXPECT_DOUBLE_EQ(control.get().value.offset.value.amount, 0.2);
  input(row(*view, "Pivot"))->commit(0.5);
  EXPECT_DOUBLE_EQ(control.get().value.contrastPivot.value.amount, 0.5);
  // One action for each of the four commits, the one that was held at its end included.
  EXPECT_EQ(f.sent().size(), 4u);
}

TEST(ContrastEditorView, ThePivotRowIsFadedOnlyWhileContrastAndPivotSitAtTheirDefaults) {
  struct Case {
    double contrast, pivot, opacity;
  };
  Shared<Control<Contrast>> control;
  Fixture<CF> f(CF::State(control, true));
  auto* view = f.show(new ContrastEditorView(f.store->view()));
  auto* pivot = ofType<SliderControlView<Control<Contrast::ContrastPivot>>>(*view).at(0);
  EXPECT_EQ(styleEnvironment(pivot->sliderRow()).value<SliderColorSchemeEnvironmentKey>(), SliderColorScheme::dot());
  // 1.0000001 must already bring the row back: the comparison with the default is exact and not on
  // the displayed two decimals. The first case returns at the end to show that the row also fades
  // again after having been opaque.
  for (const Case& c : {Case{1.0, 0.0, 0.3}, Case{1.0000001, 0.0, 1.0}, Case{1.0, 0.5, 1.0}, Case{0.5, 0.0, 1.0},
                        Case{1.0, 0.0, 0.3}}) {
    control.withLock([&](Control<Contrast>& v) {
      v.value.contrastAmount.value.amount = c.contrast;
      v.value.contrastPivot.value.amount = c.pivot;
    });
    drainMainQueue();
    EXPECT_DOUBLE_EQ(opacity(pivot), c.opacity) << c.contrast << " " << c.pivot;
  }
  // Faded, the row still takes a drag: a press on the bar's right part
  // moves the pivot, and the row comes back to full opacity.
  auto* slider = ofType<ResettableSliderWidget>(*pivot).at(0);
  // Pivot runs from -4 to 4 with 0 in the middle, so three quarters of the way across lies on the
  // positive side. The last case above left it at 0, which makes any number above 0 the work of
  // this press.
  const QPoint at(slider->width() * 3 / 4, slider->height() / 2);
  QTest::mousePress(slider, Qt::LeftButton, {}, at);
  QTest::mouseRelease(slider, Qt::LeftButton, {}, at);
  drainMainQueue();
  EXPECT_GT(control.get().value.contrastPivot.value.amount, 0.0);
  // Contrast is still at its default here, so it is the moved pivot alone that ends the fade.
  EXPECT_DOUBLE_EQ(opacity(pivot), 1.0);
}

TEST(ContrastEditorView, ResetTurnsASwitchedOffSettingBackOnAndTheToolsSwitchDisablesEverything) {
  Shared<Control<Contrast>> control;
  Fixture<CF> f(CF::State(control, true));
  auto* view = f.show(new ContrastEditorView(f.store->view()));
  auto* resetButton = new ContrastResetButton(f.store->view());
  f.show(resetButton);
  EXPECT_FALSE(resetButton->button()->isModified());

  // The lift row's own "Enabled" item switches lift off, and only lift.
  auto* lift = ofType<SliderControlView<Control<Contrast::Lift>>>(*view).at(0);
  // The caller owns the menu it is given; the unique_ptr frees it at the end of the test.
  std::unique_ptr<ControlActions> menu(lift->makeContextMenu());
  menu->enabledItem()->trigger();
  // A second change, to the gain setting, gives the reset a number to restore as well as a flag.
  input(row(*view, "Gain"))->commit(1);
  drainMainQueue();
  EXPECT_FALSE(control.get().value.lift.isEnabled);
  // isRowEnabled is the row's own notion of a setting that is switched on. The tool's switch is
  // checked further down with the ordinary isEnabled of QWidget.
  EXPECT_FALSE(lift->sliderRow()->isRowEnabled());
  EXPECT_TRUE(ofType<SliderControlView<Control<Contrast::Gain>>>(*view).at(0)->sliderRow()->isRowEnabled());
  EXPECT_TRUE(resetButton->button()->isModified());

  // Switches the whole tool off before the click: the reset has to work then too, and it turns the
  // tool back on.
  control.withLock([](Control<Contrast>& c) { c.isEnabled = false; });
  drainMainQueue();
  QTest::mouseClick(resetButton->button(), Qt::LeftButton);
  drainMainQueue();
  // Compares the whole control, and so covers lift's flag, gain's number and the tool's flag at
  // once.
  EXPECT_EQ(control.get(), (Control<Contrast>{Contrast::defaultValue(), true}));
  EXPECT_TRUE(lift->sliderRow()->isRowEnabled());
  EXPECT_FALSE(resetButton->button()->isModified());

  auto* note = view->findChild<QLabel*>("saturationNote");
  ASSERT_TRUE(note);
  // Checked before the switch as well, so that the false below is known to come from the tool
  // being turned off.
  EXPECT_TRUE(note->isEnabled());
  control.withLock([](Control<Contrast>& c) { c.isEnabled = false; });
  drainMainQueue();
  EXPECT_FALSE(note->isEnabled());
  // In Qt a widget is disabled as soon as an ancestor is, so this holds whether the rows are
  // disabled singly or through their container.
  for (SliderControlRow* r : sliderRows(*view)) EXPECT_FALSE(r->isEnabled());
}

TEST(ContrastEditorView, FourPartsThirtyApartWithTheNoteUnderSaturation) {
  Shared<Control<Contrast>> control;
  Fixture<CF> f(CF::State(control, true));
  auto* view = f.show(new ContrastEditorView(f.store->view()));
  // The note wraps in a narrow panel: give it the height it asks for then.
  f.panel.resize(260, std::max(f.panel.height(), f.panel.heightForWidth(260)));
  // Delivers the layout requests that are still queued, so the geometry read below is that of the
  // new size.
  QCoreApplication::sendPostedEvents();
  const auto parts = groups(*view);
  // Asserted, because the loop uses the parts' count to index the labels.
  ASSERT_EQ(parts.size(), 4u);
  const std::vector<std::vector<std::string>> labels{
      {"Contrast", "Pivot"}, {"Highlights", "Shadows"}, {"Gain", "Power", "Lift", "Offset"}, {"Saturation"}};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    EXPECT_EQ(rowLabels(*parts[i]), labels[i]) << i;
    // A part that is not a group box passes unchecked here; for the ones that are, no header may
    // be present.
    if (auto* box = dynamic_cast<ControlsGroupBox*>(parts[i])) EXPECT_EQ(box->header(), nullptr) << i;
    // QRect's bottom() is the last row inside the rectangle, hence the extra 1. A part at y 0 and
    // 50 high has bottom 49; with the next one at y 80 the gap is 80 - 49 - 1 = 30.
    if (i > 0) EXPECT_EQ(parts[i]->y() - parts[i - 1]->geometry().bottom() - 1, ToolsStack::spacing) << i;
  }
  auto* note = parts[3]->findChild<QLabel*>("saturationNote");
  ASSERT_TRUE(note);
  EXPECT_EQ(note->text().toStdString(),
            "Changes in contrast can affect image saturation.\nUse the Saturation slider to maintain balance.");
  // Both positions are taken within the same part, since the note and the row may have different
  // parents.
  EXPECT_GT(top(note, parts[3]), top(row(*parts[3], "Saturation"), parts[3]));
  EXPECT_TRUE(note->alignment() & Qt::AlignHCenter);
  // The label is at least as high as its wrapped text needs at this width, so no line is cut off.
  EXPECT_GE(note->height(), note->heightForWidth(note->width()));
  // Inline rows, labels leading, all four parts reserving one placeholder
  // for their label column.
  for (SliderControlRow* r : sliderRows(*view)) {
    EXPECT_TRUE(r->style().isInline()) << r->label().string()->toStdString();
    EXPECT_EQ(styleEnvironment(r).value<InlineSliderAlignmentKey>(), Qt::AlignLeading);
    // Every row names the same text, also in groups that have no Highlights row; a group measuring
    // its own labels would start its bars at another x.
    EXPECT_EQ(r->placeholder(), "Highlights");
  }
  f.save("contrast-editor.png");
}

// ---------------------------------------------------------------------------
// Film response

using FF = FilmResponseEditorFeature;

// Has the shape of ContrastChild, but needs its own type because the editor action and the tool
// value differ.
struct FilmChild {
  const char* name;
  std::function<FF::Action(double)> move;
  std::function<void(FilmResponse&, double)> write;
};

template <class Case, class Slider>
std::function<FF::Action(double)> filmMove() {
  return [](double v) { return FF::Action(Case{typename Slider::currentValueChanged{v}}); };
}

TEST(FilmResponseEditor, EachChildWritesOnlyItsOwnMemberAtOnceAndStartsNothing) {
  using FR = FilmResponse;
  // The case names follow the panel and the members follow the tool, so the pairs are worth
  // reading closely: highlightPeak writes displayWhiteTarget, splitToningStrength writes
  // shadowMix, highlightsStrength writes highMix and desaturate writes saturation.
  const std::vector<FilmChild> children{
      {"contrast", filmMove<FF::contrast, FF::ContrastSlider>(), [](FR& r, double v) { r.contrast.value.amount = v; }},
      {"highlightPeak", filmMove<FF::highlightPeak, FF::HighlightPeakSlider>(),
       [](FR& r, double v) { r.displayWhiteTarget.value.amount = v; }},
      {"shadowLift", filmMove<FF::shadowLift, FF::ShadowLiftSlider>(),
       [](FR& r, double v) { r.displayBlackTarget.value.amount = v; }},
      {"splitToningTemp", filmMove<FF::splitToningTemp, FF::SplitToningTempSlider>(),
       [](FR& r, double v) { r.temperatureSkew.value.amount = v; }},
      {"splitToningTint", filmMove<FF::splitToningTint, FF::SplitToningTintSlider>(),
       [](FR& r, double v) { r.tintSkew.value.amount = v; }},
      {"splitToningStrength", filmMove<FF::splitToningStrength, FF::SplitToningStrengthSlider>(),
       [](FR& r, double v) { r.shadowMix.value.amount = v; }},
      {"highlightsTemp", filmMove<FF::highlightsTemp, FF::HighlightsTempSlider>(),
       [](FR& r, double v) { r.temperature.value.amount = v; }},
      {"highlightsTint", filmMove<FF::highlightsTint, FF::HighlightsTintSlider>(),
       [](FR& r, double v) { r.tint.value.amount = v; }},
      {"highlightsStrength", filmMove<FF::highlightsStrength, FF::HighlightsStrengthSlider>(),
       [](FR& r, double v) { r.highMix.value.amount = v; }},
      {"baseCurveStrength", filmMove<FF::baseCurveStrength, FF::BaseCurveStrengthSlider>(),
       [](FR& r, double v) { r.baseCurveMix.value.amount = v; }},
      {"desaturate", filmMove<FF::desaturate, FF::DesaturateSlider>(),
       [](FR& r, double v) { r.saturation.value.amount = v; }},
  };
  for (const FilmChild& child : children) {
    SCOPED_TRACE(child.name);
    Shared<Control<FR>> control;
    TestStore<FF> store(FF::State(control, true));
    // 0.55 is none of the defaults, which the default view further down shows as 0.00 or 1.00, so
    // the move is a real change for each child. It lies past shadow lift's upper end of 0.5 and is
    // stored all the same: the reducer does not clamp.
    store.send(child.move(0.55), [&](auto&) {
      control.withLock([&](Control<FR>& c) { child.write(c.value, 0.55); });
    });
  }
  // The curve alone: its strength stays as it is.
  Shared<Control<FR>> control;
  TestStore<FF> store(FF::State(control, true));
  // The picker has its own action type and carries an option instead of a number, so it stands
  // outside the table.
  store.send(FF::baseCurve{FF::BaseCurvePicker::currentValueChanged{FR::BaseCurveOption::nippon}}, [&](auto&) {
    control.withLock([](Control<FR>& c) { c.value.baseCurve.value.selection = FR::BaseCurveOption::nippon; });
  });
}

TEST(FilmResponseEditor, ThePickerOffersTheThirteenCurvesAndTheRangesAreTheEditorsOwn) {
  Shared<Control<FilmResponse>> control;
  const FF::State state(control, true);
  std::vector<std::string> texts;
  // Collected in the order offered, so the comparison covers the order of the menu as well as its
  // texts.
  for (const auto& option : state.baseCurve.options) texts.push_back(option.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"None", "Cinema Negative", "Classic Print 1", "Classic Print 2",
                                             "Classic Print 3", "Classic Print 4", "Classic Print 5",
                                             "Classic Reversal", "C Print", "Cristal", "Instant Film", "Nippon",
                                             "Strong B&W"}));
  // Ties the texts to their ids at both ends of the list: "None" is the linear curve and "Strong
  // B&W" is strongBW.
  EXPECT_EQ(state.baseCurve.options.front().id, FilmResponse::BaseCurveOption::linear);
  EXPECT_EQ(state.baseCurve.options.back().id, FilmResponse::BaseCurveOption::strongBW);
  // The two temperature sliders share the row label Temp but not the range: highlights stop at 0.6
  // where split toning goes to 1.
  EXPECT_EQ(state.highlightsTemp.range, (ClosedRange{-0.6, 0.6}));
  EXPECT_EQ(state.splitToningTemp.range, (ClosedRange{-1, 1}));
  EXPECT_EQ(state.highlightPeak.range, (ClosedRange{0.5, 1}));
  EXPECT_EQ(state.shadowLift.range, (ClosedRange{0, 0.5}));
  EXPECT_EQ(state.baseCurveStrength.range, (ClosedRange{0, 1}));
}

struct RangeEnd {
  const char* label;
  // Zero-based, from the top. Temp appears twice: 0 is the split toning row and 1 the highlights
  // row below it.
  int occurrence;
  double typed;
  // Reads the one member that the row should have written, so a mix-up of the two Temp rows shows
  // as a wrong number.
  std::function<double(const FilmResponse&)> stored;
  double expected;
};

TEST(FilmResponseEditorView, RowsStopAtTheirRangesEnds) {
  const std::vector<RangeEnd> cases{
      {"Temp", 1, -5, [](const FilmResponse& r) { return r.temperature.value.amount; }, -0.6},
      {"Temp", 1, 5, [](const FilmResponse& r) { return r.temperature.value.amount; }, 0.6},
      {"Temp", 0, -5, [](const FilmResponse& r) { return r.temperatureSkew.value.amount; }, -1},
      {"Temp", 0, 5, [](const FilmResponse& r) { return r.temperatureSkew.value.amount; }, 1},
      {"Highlight Peak", 0, 0, [](const FilmResponse& r) { return r.displayWhiteTarget.value.amount; }, 0.5},
      {"Shadow Lift", 0, 1, [](const FilmResponse& r) { return r.displayBlackTarget.value.amount; }, 0.5},
  };
  Shared<Control<FilmResponse>> control;
  Fixture<FF> f(FF::State(control, true));
  auto* view = f.show(new FilmResponseEditorView(f.store->view()));
  // All cases run on one view, one after the other. Both ends of a Temp row follow each other, so
  // -0.6 has to become 0.6 and the second check cannot pass on what the first one left.
  for (const RangeEnd& c : cases) {
    input(row(*view, c.label, c.occurrence))->commit(c.typed);
    EXPECT_DOUBLE_EQ(c.stored(control.get().value), c.expected) << c.label << " " << c.typed;
  }
}

TEST(FilmResponseEditorView, TheDefaultRecordAndTheCurvesStrength) {
  Shared<Control<FilmResponse>> control;
  Fixture<FF> f(FF::State(control, true));
  auto* view = f.show(new FilmResponseEditorView(f.store->view()));
  auto* resetButton = f.show(new FilmResponseResetButton(f.store->view()));
  EXPECT_FALSE(resetButton->button()->isModified());
  using CurvePicker = PickerControlView<Control<FilmResponse::BaseCurve>, FilmResponse::BaseCurveOption>;
  auto* picker = ofType<CurvePicker>(*view).at(0);
  EXPECT_EQ(picker->pickerRow()->face()->selectionText().toStdString(), "None");
  // Top to bottom, with three rows called Strength. The first is the base curve's; the others
  // close the split toning and highlights groups.
  const std::vector<std::pair<std::string, std::string>> shown{
      {"Strength", "1.00"}, {"Contrast", "0.00"}, {"Highlight Peak", "1.00"}, {"Shadow Lift", "0.00"},
      {"Temp", "0.00"},     {"Tint", "0.00"},     {"Strength", "1.00"},       {"Temp", "0.00"},
      {"Tint", "0.00"},     {"Strength", "1.00"}, {"Desaturate", "1.00"}};
  const auto rows = sliderRows(*view);
  // Asserted, because the loop indexes both lists with one counter.
  ASSERT_EQ(rows.size(), shown.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i]->label().string()->toStdString(), shown[i].first) << i;
    EXPECT_EQ(toneShownNumber(rows[i]), shown[i].second) << i;
  }
  QWidget* strength = ofType<SliderControlView<Control<FilmResponse::BaseCurveMix>>>(*view).at(0);
  // With no curve chosen there is nothing for the strength to act on, so its view is disabled
  // although the control is on.
  EXPECT_FALSE(strength->isEnabled());
  // Starts at 1 because row 0 is the strength row just found disabled.
  for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_TRUE(rows[i]->isEnabled()) << i;

  // Triggers the menu entry with this text as a click on it would, and returns at the first match;
  // the failure is reached when no entry has the text.
  const auto choose = [&](const char* text) {
    for (QAction* item : picker->pickerRow()->menu()->actions())
      if (item->text() == text) return item->trigger();
    ADD_FAILURE() << "no entry " << text;
  };
  // Written while the curve is still None, so the number must be kept and shown by a row that is
  // disabled at that moment.
  control.withLock([](Control<FilmResponse>& c) { c.value.baseCurveMix.value.amount = 0.4; });
  choose("Cinema Negative");
  drainMainQueue();
  EXPECT_EQ(control.get().value.baseCurve.value.selection, FilmResponse::BaseCurveOption::cinemaNegative);
  EXPECT_TRUE(strength->isEnabled());
  EXPECT_EQ(toneShownNumber(rows[0]), "0.40");
  EXPECT_EQ(picker->pickerRow()->face()->selectionText().toStdString(), "Cinema Negative");
  choose("None");
  drainMainQueue();
  EXPECT_FALSE(strength->isEnabled());
  // Going back to None disables the strength but does not reset it: 0.4 is still there, and shown,
  // for the next curve.
  EXPECT_EQ(control.get().value.baseCurveMix.value.amount, 0.4);
  EXPECT_EQ(toneShownNumber(rows[0]), "0.40");
}

TEST(FilmResponseEditorView, ResetRestoresEveryMemberAndTheToolsSwitchKeepsTheValues) {
  FilmResponse changed = FilmResponse::defaultValue();
  changed.baseCurve.value.selection = FilmResponse::BaseCurveOption::cprint;
  // The inner braces are the amount and false is the setting's own flag, so this member differs
  // from its default in both.
  changed.tint = {{0.3}, false};
  changed.displayWhiteTarget.value.amount = 0.7;
  changed.saturation = {{0.2}, false};
  Shared<Control<FilmResponse>> control(Control<FilmResponse>{changed, false});
  Fixture<FF> f(FF::State(control, true));
  auto* view = f.show(new FilmResponseEditorView(f.store->view()));
  auto* resetButton = f.show(new FilmResponseResetButton(f.store->view()));
  // The tool itself starts switched off, and that disables the stack holding all the groups.
  EXPECT_FALSE(view->stack()->isEnabled());
  EXPECT_TRUE(resetButton->button()->isModified());

  QTest::mouseClick(resetButton->button(), Qt::LeftButton);
  drainMainQueue();
  // One comparison covers the curve, the amounts, the two nested flags and the tool's own flag,
  // which the reset turns on again.
  EXPECT_EQ(control.get(), (Control<FilmResponse>{FilmResponse::defaultValue(), true}));
  EXPECT_TRUE(view->stack()->isEnabled());
  EXPECT_FALSE(resetButton->button()->isModified());

  // Puts the changes back with the tool on, so that the click below has a switch to turn off.
  control.set(Control<FilmResponse>{changed, true});
  auto* toggle = f.show(new FilmResponseEnabledToggle(f.store->view()));
  toggle->toggle()->click();
  drainMainQueue();
  // The click changes the outer flag and nothing else: tint and saturation keep their amounts and
  // remain switched off on their own account.
  EXPECT_EQ(control.get(), (Control<FilmResponse>{changed, false}));
  EXPECT_FALSE(view->stack()->isEnabled());
  for (SliderControlRow* r : sliderRows(*view)) EXPECT_FALSE(r->isEnabled());
}

TEST(FilmResponseEditorView, FiveGroupsWithTwoHeadersAndColouredTempAndTintRows) {
  Shared<Control<FilmResponse>> control;
  Fixture<FF> f(FF::State(control, true));
  auto* view = f.show(new FilmResponseEditorView(f.store->view()));
  const auto parts = groups(*view);
  ASSERT_EQ(parts.size(), 5u);
  const std::vector<std::vector<std::string>> labels{{"Strength"},
                                                     {"Contrast", "Highlight Peak", "Shadow Lift"},
                                                     {"Temp", "Tint", "Strength"},
                                                     {"Temp", "Tint", "Strength"},
                                                     {"Desaturate"}};
  // An empty string stands for a group without a header.
  const std::vector<std::string> headers{"", "", "SPLIT TONING", "HIGHLIGHTS COLOR", ""};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    auto* box = dynamic_cast<ControlsGroupBox*>(parts[i]);
    // In this editor every part has to be a group box; the assertion also guards the uses of box
    // below.
    ASSERT_TRUE(box) << i;
    EXPECT_EQ(rowLabels(*box), labels[i]) << i;
    // A box may have no label widget at all; that, or one that is not a QLabel, reads as an empty
    // header in the next check.
    const auto* header = box->label() ? dynamic_cast<QLabel*>(box->label()) : nullptr;
    EXPECT_EQ(header ? header->text().toStdString() : "", headers[i]) << i;
    if (i > 0) EXPECT_EQ(parts[i]->y() - parts[i - 1]->geometry().bottom() - 1, ToolsStack::spacing) << i;
    for (SliderControlRow* r : sliderRows(*box)) {
      // Only the base curve's group is inline.
      EXPECT_EQ(r->style().isInline(), i == 0) << i;
      // Read from the row's style environment, so it is the scheme in force for that row, wherever
      // above it was set.
      const auto scheme = styleEnvironment(r).value<SliderColorSchemeEnvironmentKey>();
      const std::string name = r->label().string()->toStdString();
      // The Strength rows of the same two groups fall through to the default scheme, so the
      // gradients must be set on single rows and not on the group.
      if ((i == 2 || i == 3) && name == "Temp")
        EXPECT_EQ(scheme, EditorControls::temperatureGradientColors());
      else if ((i == 2 || i == 3) && name == "Tint")
        EXPECT_EQ(scheme, EditorControls::tintGradientColors());
      else
        EXPECT_EQ(scheme, SliderColorScheme::defaultScheme()) << i << name;
    }
  }
  using CurvePicker = PickerControlView<Control<FilmResponse::BaseCurve>, FilmResponse::BaseCurveOption>;
  // The picker is not a slider row and so is missing from the labels above; this places it in the
  // first group, next to the strength it governs.
  EXPECT_EQ(ofType<CurvePicker>(*parts[0]).size(), 1u);
  f.save("film-response-editor.png");
}

}  // namespace
}  // namespace pelora
