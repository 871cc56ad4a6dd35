/*
 * The first two tests call BalanceSlider::Parameters::make directly and check plain numbers, with
 * no widgets. The others put a BalanceSlider in a bare QWidget, feed it from a shared value and a
 * shared context, and read back the row's position, text and menu. RecordedValue logs what the
 * slider writes, which lets a test tell an edit from a mere redraw. A later change to the shared
 * value or context reaches the row through the main queue, so the tests drain it before they look
 * again.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <memory>
#include <vector>

#include "EditorControls/Labels.h"
#include "EditorControls/RangedSliderControl.h"
#include "EditorPanelsFeature/BalanceSlider.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

using testing::drainMainQueue;

// A value that keeps every number written to it.
struct RecordedValue {
  Shared<double> value;
  // Held by shared_ptr so that the binding's lambda and the test append to and read the same
  // vector. Only writes through binding() land here; a test that calls value.set() itself leaves
  // no entry.
  std::shared_ptr<std::vector<double>> writes = std::make_shared<std::vector<double>>();

  explicit RecordedValue(double initial) : value(initial) {}
  ControlBinding<double> binding() const {
    ControlBinding<double> out = ControlBinding<double>::shared(value);
    // Logs first, then stores. Both captures are copies, so the lambda keeps no pointer to this
    // RecordedValue.
    out.write = [value = value, writes = writes](double v) {
      writes->push_back(v);
      value.set(v);
    };
    return out;
  }
};

// The number a row shows (its value label, not the hidden one that sizes it).
QString shownNumber(QWidget& row) {
  // The search goes through all descendants. isVisibleTo(&row) ignores whether the row's own
  // ancestors are shown, and with no match the empty string returned fails any comparison with a
  // number.
  for (QLabel* label : row.findChildren<QLabel*>())
    if (dynamic_cast<NumberLabel*>(label) && label->isVisibleTo(&row)) return label->text();
  return {};
}

struct ParametersCase {
  BalanceID id;
  BalanceContext context;
  double defaultValue;
  ClosedRange range;
  bool mapped;
  SliderLabelInputFormat format;
};

// Temperature and tint take their defaults from the context: libRAW(5000, 3) gives 5000 and 3,
// display(0.1, -0.2) gives 0.1 and -0.2. The other adjustments have fixed defaults, 1 for contrast
// and saturation and 0 for the rest. A raw tint uses the kelvin format but keeps a plain, unmapped
// range.
TEST(BalanceSliderTests, EachAdjustmentTakesItsDefaultRangeScaleAndFormatFromTheContext) {
  const auto raw = BalanceContext::libRAW(5000, 3);
  const auto ci = BalanceContext::ciRAW(6100, -4);
  const auto display = BalanceContext::display(0.1, -0.2);
  const auto two = SliderLabelInputFormat::floatFormat(2);
  const auto kelvin = SliderLabelInputFormat::kelvin();
  const std::vector<ParametersCase> cases = {
      {BalanceID::exposure, raw, 0, {-6, 6}, false, two},
      {BalanceID::temperature, raw, 5000, {2000, 20000}, true, kelvin},
      {BalanceID::temperature, ci, 6100, {2000, 20000}, true, kelvin},
      {BalanceID::temperature, display, 0.1, {-0.6, 0.6}, false, two},
      {BalanceID::tint, raw, 3, {-150, 150}, false, kelvin},
      {BalanceID::tint, display, -0.2, {-0.6, 0.6}, false, two},
      {BalanceID::contrast, display, 1, {0.1, 2}, true, two},
      {BalanceID::shadows, raw, 0, {-0.09, 0.09}, true, two},
      {BalanceID::highlights, raw, 0, {-1, 1}, true, two},
      {BalanceID::saturation, display, 1, {0, 2}, false, two},
  };
  for (const ParametersCase& c : cases) {
    SCOPED_TRACE(std::string(enumText(c.id)) + " in " + std::string(enumText(c.context.type())));
    const auto p = BalanceSlider::Parameters::make(c.id, c.context);
    EXPECT_EQ(p.defaultValue, c.defaultValue);
    EXPECT_EQ(p.range.lowerBound, c.range.lowerBound);
    EXPECT_EQ(p.range.upperBound, c.range.upperBound);
    EXPECT_EQ(p.rangeMappedConfiguration.has_value(), c.mapped);
    EXPECT_EQ(p.valueFormat, c.format);
    // The number beside a slider always shows the stored value.
    if (p.rangeMappedConfiguration) {
      EXPECT_FALSE(p.rangeMappedConfiguration->isDisplayViewValue);
    }
  }
}

TEST(BalanceSliderTests, MappedScalesTakeTheEndsOfTheRangeToMinusOneAndOne) {
  struct Point {
    BalanceID id;
    double stored, position;
  };
  const auto raw = BalanceContext::ciRAW(5000, 0);
  for (const Point& p : std::vector<Point>{{BalanceID::temperature, 2000, -1},
                                           {BalanceID::temperature, 5000, 0},
                                           {BalanceID::temperature, 6500, 0.25},
                                           {BalanceID::temperature, 20000, 1},
                                           {BalanceID::contrast, 0.1, -1},
                                           {BalanceID::contrast, 1, 0},
                                           {BalanceID::contrast, 2, 1},
                                           {BalanceID::shadows, -0.09, -1},
                                           {BalanceID::shadows, 0.09, 1},
                                           {BalanceID::highlights, -0.4, -0.4}}) {
    SCOPED_TRACE(std::string(enumText(p.id)) + " at " + std::to_string(p.stored));
    // The optional is dereferenced unchecked, so each adjustment in the list must have a mapped
    // scale; a saturation point would be undefined behaviour here. The mapping is copied out
    // because the Parameters object is a temporary.
    const auto mapping = *BalanceSlider::Parameters::make(p.id, raw).rangeMappedConfiguration;
    EXPECT_NEAR(mapping.realToView(p.stored), p.position, 1e-12);
    // The tolerance is looser than for positions because stored values reach 20000, where a double
    // carries fewer decimals.
    EXPECT_NEAR(mapping.viewToReal(p.position), p.stored, 1e-9);
  }
}

// The develop panel's rows for one edit row show the stored numbers, as the
// grid's balance panel does (BalanceButtonPanelTests).
TEST(BalanceSliderTests, OneEditRowsRowsShowTheStoredNumbers) {
  testing::WithApplication app;
  Shared<BalanceContext> context(BalanceContext::display());
  struct Case {
    BalanceID id;
    double stored;
    QString text;
  };
  // In decimal, 0.005 lies halfway between 0.00 and 0.01. The lower one is expected, so a
  // formatter that rounds such ties up fails here.
  for (const Case& c : {Case{BalanceID::contrast, 1.05, "1.05"}, Case{BalanceID::shadows, 0.005, "0.00"},
                        Case{BalanceID::saturation, 1.0, "1.00"}}) {
    SCOPED_TRACE(enumText(c.id));
    RecordedValue value(c.stored);
    QWidget panel;
    // The panel owns the slider. Locals are destroyed in reverse order, so the widgets go before
    // the value, the context and the application.
    auto* slider = new BalanceSlider(value.binding(), c.id, context.reader(), &panel);
    panel.resize(260, 40);
    panel.show();
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(shownNumber(*slider), c.text);
    // Showing a row must not write back, or the rounded text could replace the stored 0.005.
    EXPECT_TRUE(value.writes->empty());
  }
}

TEST(BalanceSliderTests, ARawTemperatureRowMovesOnTheKelvinScale) {
  testing::WithApplication app;
  RecordedValue value(6500);
  Shared<BalanceContext> context(BalanceContext::libRAW(5000, 3));
  QWidget panel;
  auto* slider = new BalanceSlider(value.binding(), BalanceID::temperature, context.reader(), &panel);
  panel.resize(260, 40);
  panel.show();
  QCoreApplication::sendPostedEvents();

  auto* row = dynamic_cast<RangeMappedSliderControl*>(slider->row());
  ASSERT_TRUE(row);
  EXPECT_TRUE(row->isRowEnabled());
  EXPECT_EQ(row->label().string(), "Temp");
  ASSERT_TRUE(row->slider()->slider());
  EXPECT_EQ(row->slider()->slider()->minValue(), -1);
  EXPECT_EQ(row->slider()->slider()->maxValue(), 1);
  // The inner slider works in positions from -1 to 1, so 6500 appears as 0.25 while the label
  // still shows the stored value.
  EXPECT_DOUBLE_EQ(row->slider()->slider()->doubleValue(), 0.25);
  EXPECT_EQ(shownNumber(*slider), "6.5K");

  value.value.set(5000);
  drainMainQueue();
  EXPECT_DOUBLE_EQ(row->slider()->slider()->doubleValue(), 0);
  EXPECT_TRUE(value.writes->empty());
}

TEST(BalanceSliderTests, ADisplayTemperatureRowIsLinearAndKeepsFractions) {
  testing::WithApplication app;
  RecordedValue value(0.3);
  Shared<BalanceContext> context(BalanceContext::display());
  QWidget panel;
  auto* slider = new BalanceSlider(value.binding(), BalanceID::temperature, context.reader(), &panel);
  panel.resize(260, 40);
  panel.show();
  QCoreApplication::sendPostedEvents();

  auto* row = dynamic_cast<RangedSliderControl*>(slider->row());
  ASSERT_TRUE(row);
  ASSERT_TRUE(row->slider()->slider());
  EXPECT_EQ(row->slider()->slider()->minValue(), -0.6);
  EXPECT_EQ(row->slider()->slider()->maxValue(), 0.6);
  EXPECT_DOUBLE_EQ(row->slider()->slider()->doubleValue(), 0.3);
  EXPECT_EQ(shownNumber(*slider), "0.30");

  // A committed number must reach the binding once and with its fraction intact; comparing the
  // whole vector catches a second write.
  row->input()->input()->commit(-0.25);
  EXPECT_EQ(*value.writes, std::vector<double>{-0.25});
}

TEST(BalanceSliderTests, ARowFollowsAChangeOfContextAndResetsToTheDefaultItReadsThen) {
  testing::WithApplication app;
  RecordedValue value(5600);
  Shared<BalanceContext> context(BalanceContext::libRAW(5000, 3));
  QWidget panel;
  auto* slider = new BalanceSlider(value.binding(), BalanceID::temperature, context.reader(), &panel);
  panel.show();
  EXPECT_EQ(slider->modifier()->defaultValue(), 5000);

  context.set(BalanceContext::libRAW(5400, 8));
  drainMainQueue();
  EXPECT_EQ(slider->parameters().defaultValue, 5400);
  {
    // The menu is built after the context change, so Reset must write the new 5400 and not the
    // 5000 read at construction.
    std::unique_ptr<QMenu> menu(slider->modifier()->makeContextMenu());
    menu->actions().at(0)->trigger();
  }
  EXPECT_EQ(*value.writes, std::vector<double>{5400});

  context.set(BalanceContext::display());
  // This direct set is not logged, so the Reset below adds only the display default, 0, after the
  // earlier 5400.
  value.value.set(0.3);
  drainMainQueue();
  EXPECT_TRUE(dynamic_cast<RangedSliderControl*>(slider->row()));
  EXPECT_EQ(slider->parameters().range.upperBound, 0.6);
  EXPECT_EQ(shownNumber(*slider), "0.30");
  {
    std::unique_ptr<QMenu> menu(slider->modifier()->makeContextMenu());
    menu->actions().at(0)->trigger();
  }
  EXPECT_EQ(*value.writes, (std::vector<double>{5400, 0}));
}

TEST(BalanceSliderTests, TheRowsMenuHoldsOnlyResetAndOpensOnARightClick) {
  testing::WithApplication app;
  RecordedValue value(0.5);
  Shared<BalanceContext> context(BalanceContext::ciRAW(5000, 0));
  QWidget panel;
  auto* slider = new BalanceSlider(value.binding(), BalanceID::highlights, context.reader(), &panel);
  panel.show();
  {
    std::unique_ptr<QMenu> menu(slider->modifier()->makeContextMenu());
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().at(0)->text(), "Reset");
  }

  QWidget* label = slider->row()->labelWidget();
  const QPoint at(2, 2);
  QContextMenuEvent click(QContextMenuEvent::Mouse, at, label->mapToGlobal(at));
  QApplication::sendEvent(label, &click);
  // The first menu was destroyed with its block, so the one found here was opened by the click. It
  // belongs to the row's widget tree and is closed, not deleted.
  auto* menu = slider->row()->findChild<QMenu*>();
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->isVisible());
  menu->actions().at(0)->trigger();
  menu->close();
  EXPECT_EQ(*value.writes, std::vector<double>{0});
}

}  // namespace
}  // namespace pelora
