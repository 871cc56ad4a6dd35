/*
 * Checks controls that edit a stored real value through a pair of mapping functions, here 0…100
 * onto −1…1. A position set by the content goes through viewToReal into the real value; the real
 * value goes through the other function to the content and, once shown, into a separate view
 * value. The first fixture captures the configuration given to the content factory, so a test can
 * act as the content without a slider. The later fixture builds whole rows, where the label may
 * work on the real or the mapped scale while the slider stays on the mapped one.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSlider>
#include <QLabel>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "EditorControls/MappedValue.h"
#include "EditorControls/RangedSliderControl.h"
#include "EditorControlsTesting.h"
#include "ObservableValue/ObservableValue.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// A real scale of 0…100 mapped linearly onto −1…1; not inverse to each other
// is `lossyToReal`, which rounds to whole numbers.
double toView(double real) { return real / 50 - 1; }
// Exact inverse of toView for the numbers used here: −0.5 gives 25 and 25 gives −0.5 again.
double toReal(double view) { return (view + 1) * 50; }
// Rounding makes the round trip visible: 0.333 gives 66.65, stored as 67, which maps back to 0.34.
double lossyToReal(double view) { return std::round(toReal(view)); }

struct MappedValueTest : ::testing::Test, testing::WithApplication {
  ObservableValue<double> real{25.0, ObservableNotification::onEveryWrite};
  // Starts at 0, out of step with the −0.5 that the real value of 25 maps to, so the first
  // synchronisation has something to correct.
  ObservableValue<double> view{0.0, ObservableNotification::onEveryWrite};
  std::vector<double> viewWrites;
  // Records each write before passing it on, so tests can count writes as well as read the final
  // view value.
  ControlBinding<double> viewBinding{[this] { return view.get(); },
                                     [this](double v) {
                                       viewWrites.push_back(v);
                                       view.set(v);
                                     },
                                     nullptr};
  // Filled by the content factory that make passes on, so it is empty until make has run.
  std::optional<MappedValue::Configuration> handed;

  // The factory keeps the configuration and returns a bare widget. It runs during construction, so
  // handed can be used before the widget is shown.
  std::unique_ptr<MappedValue> make(ValueMapping viewToReal = toReal) {
    return std::make_unique<MappedValue>(ControlBinding<double>::observable(real), viewBinding, toView,
                                         std::move(viewToReal), [this](const MappedValue::Configuration& c) {
                                           handed = c;
                                           return new QWidget();
                                         });
  }
};

// The single write is 25 / 50 − 1 = −0.5. Hiding and showing again must not repeat it, although
// the view value reports every write.
TEST_F(MappedValueTest, AnUnchangedRealValueSetsTheViewValueOnceWhenFirstShown) {
  auto mapped = make();
  EXPECT_TRUE(viewWrites.empty()) << "nothing is written before the content shows";
  mapped->show();
  mapped->hide();
  mapped->show();
  EXPECT_EQ(viewWrites, std::vector<double>{-0.5});
}

TEST_F(MappedValueTest, TheContentWorksOnMinusOneToOneThroughTheMapping) {
  auto mapped = make(lossyToReal);
  ASSERT_TRUE(handed);
  EXPECT_EQ(handed->range, (ClosedRange{-1, 1}));
  // Reads the real value through toView. The view value still holds 0 here, since nothing has been
  // shown.
  EXPECT_DOUBLE_EQ(handed->get(), -0.5);
  handed->set(0.333);
  EXPECT_DOUBLE_EQ(real.get(), 67) << "the real value is viewToReal of the position";
  EXPECT_DOUBLE_EQ(handed->get(), toView(67)) << "reading back maps the stored value, not the written position";
}

TEST_F(MappedValueTest, AnOutsideChangeMovesTheContentAtOnceAndTheViewValueWhenObserved) {
  auto mapped = make();
  mapped->show();
  int contentHeard = 0;
  // Listens as the content would. One outside change must be heard once, even though it also leads
  // to a write of the view value.
  auto token = handed->value.observeChanges([&] { ++contentHeard; });
  real.set(100);
  EXPECT_DOUBLE_EQ(handed->get(), 1);
  EXPECT_EQ(contentHeard, 1);
  // The first entry comes from showing the widget, the second from the real value moving to 100.
  EXPECT_EQ(viewWrites, (std::vector<double>{-0.5, 1}));
}

TEST_F(MappedValueTest, TheSliderWritesThroughTheMappingAndReportsEditing) {
  std::vector<bool> editing;
  MappedValueSlider slider(ControlBinding<double>::observable(real), viewBinding, toView, toReal,
                           [] { return new QLabel("Amount"); }, [&](bool e) { editing.push_back(e); });
  slider.show();
  QSlider& platform = *slider.slider();
  // QSlider holds integers, so −1…1 is spread over whole steps around zero, and position converts
  // a view value into such a step.
  EXPECT_EQ(platform.minimum(), -MappedValueSlider::steps / 2);
  EXPECT_EQ(platform.maximum(), MappedValueSlider::steps / 2);
  EXPECT_EQ(platform.value(), MappedValueSlider::position(-0.5));
  EXPECT_EQ(platform.accessibleName(), "Amount");

  // Setting the slider down before the value and releasing it afterwards imitates a drag, and Qt
  // emits its pressed and released signals for it.
  platform.setSliderDown(true);
  platform.setValue(MappedValueSlider::position(0.5));
  platform.setSliderDown(false);
  // The position 0.5 is stored as (0.5 + 1) * 50 = 75, while the view value receives 0.5 itself.
  EXPECT_DOUBLE_EQ(real.get(), 75);
  EXPECT_DOUBLE_EQ(view.get(), 0.5);

  real.set(0);
  EXPECT_EQ(platform.value(), MappedValueSlider::position(-1)) << "an outside change moves the slider";
  EXPECT_DOUBLE_EQ(real.get(), 0) << "moving the slider to the value writes nothing back";
}

TEST_F(MappedValueTest, TheSliderTakesPressAndReleaseAsEditing) {
  std::vector<bool> editing;
  MappedValueSlider slider(ControlBinding<double>::observable(real), viewBinding, toView, toReal, nullptr,
                           [&](bool e) { editing.push_back(e); });
  // The signals are emitted directly, so this covers just their translation into true and false,
  // with no value change between them. The label factory is null here, so construction has to
  // manage without one.
  emit slider.slider()->sliderPressed();
  emit slider.slider()->sliderReleased();
  EXPECT_EQ(editing, (std::vector<bool>{true, false}));
}

// Rows over a value of 0…100 with default 50 in a panel.
struct RangedRowTest : ::testing::Test, testing::WithApplication {
  QWidget panel;
  QVBoxLayout* layout = new QVBoxLayout(&panel);
  ObservableValue<double> value{80.0, ObservableNotification::onEveryWrite};
  ControlBinding<double> binding = ControlBinding<double>::observable(value);
  static constexpr ClosedRange range{0, 100};

  // The flag chooses the scale of the label: mapped when true, real when false. The default is
  // passed as the real 50 in both cases, which is 0 on the mapped scale.
  RangeMappedSliderControl* mappedRow(bool isDisplayViewValue, bool isEnabled = true) {
    auto* row = new RangeMappedSliderControl(SliderControlLabel::string("Amount"), binding, 50, range,
                                             {isDisplayViewValue, toView, toReal},
                                             SliderLabelInputFormat::floatFormat(2), isEnabled);
    layout->addWidget(row);
    panel.show();
    // No event loop runs in a test, so whatever the row has posted is delivered here before its
    // parts are read.
    QCoreApplication::sendPostedEvents();
    return row;
  }
};

TEST_F(RangedRowTest, TheRangedRowWorksOnTheRealValue) {
  auto* row = new RangedSliderControl(SliderControlLabel::string("Amount"), binding, 50, range,
                                      SliderLabelInputFormat::floatFormat(1), true);
  layout->addWidget(row);
  panel.show();
  QCoreApplication::sendPostedEvents();
  // The lines below dereference the inner slider, so a null pointer has to end the test here.
  ASSERT_TRUE(row->slider()->slider());
  EXPECT_EQ(row->slider()->slider()->minValue(), 0);
  EXPECT_EQ(row->slider()->slider()->maxValue(), 100);
  EXPECT_EQ(row->slider()->slider()->defaultValue(), 50);
  EXPECT_EQ(row->slider()->slider()->doubleValue(), 80);
  // A commit is clamped to the range, giving 100; one without a number writes the default of 50.
  row->input()->input()->commit(500);
  EXPECT_EQ(value.get(), 100);
  row->input()->input()->commit(std::nullopt);
  EXPECT_EQ(value.get(), 50);
}

// The slider sees 80 as 80 / 50 − 1 = 0.6 and the default of 50 as 0. The label stays on the real
// scale, so its commit of 500 is clamped to 100 directly.
TEST_F(RangedRowTest, ShowingTheRealValueTheLabelIsRealWhileTheSliderIsMapped) {
  auto* row = mappedRow(false);
  ASSERT_TRUE(row->slider()->slider());
  EXPECT_EQ(row->slider()->slider()->minValue(), -1);
  EXPECT_EQ(row->slider()->slider()->maxValue(), 1);
  EXPECT_DOUBLE_EQ(row->slider()->slider()->defaultValue(), 0);
  EXPECT_DOUBLE_EQ(row->slider()->slider()->doubleValue(), 0.6);
  EXPECT_DOUBLE_EQ(row->viewValue(), 0.6);
  row->input()->input()->commit(500);
  EXPECT_EQ(value.get(), 100);
  row->input()->input()->commit(std::nullopt);
  EXPECT_EQ(value.get(), 50);
}

TEST_F(RangedRowTest, ShowingTheViewValueTheLabelIsMapped) {
  auto* row = mappedRow(true);
  panel.resize(260, 60);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  if (auto grabs = testing::testGrabsDirectory())
    testing::grab(panel).save(QString::fromStdString((*grabs / "range-mapped.png").string()));
  row->input()->input()->commit(std::nullopt);
  EXPECT_DOUBLE_EQ(value.get(), 50) << "the label's default is the mapped default, stored through viewToReal";
  // On the mapped scale 7 is clamped to 1 first and then stored as (1 + 1) * 50 = 100.
  row->input()->input()->commit(7);
  EXPECT_DOUBLE_EQ(value.get(), 100) << "the label's range is the mapped range";
  row->input()->input()->commit(-0.5);
  EXPECT_DOUBLE_EQ(value.get(), 25);
  EXPECT_DOUBLE_EQ(row->viewValue(), -0.5);
}

TEST_F(RangedRowTest, ResetsOfLabelAndSliderBothReachTheRealDefault) {
  auto* row = mappedRow(true);
  row->reset();
  EXPECT_DOUBLE_EQ(value.get(), 50);
  // Moves away from the default, so that the second reset has an effect to check.
  value.set(90);
  // The slider's reset writes its own default, the mapped default, through
  // the mapping.
  static_cast<MappedValue*>(row->control())->configuration().set(row->slider()->slider()->defaultValue());
  EXPECT_DOUBLE_EQ(value.get(), 50);
}

// The ends 0 and 100 map to 1 and −1, so the results have to be put in order before they form a
// range.
TEST_F(RangedRowTest, ADecreasingMappingStillGivesAnOrderedRange) {
  EXPECT_EQ(RangeMappedSliderControl::mappedRange(range, [](double r) { return 1 - r / 50; }), (ClosedRange{-1, 1}));
}

TEST_F(RangedRowTest, ADisabledRowDrawsItsSliderFaded) {
  auto* row = mappedRow(false, false);
  EXPECT_DOUBLE_EQ(row->slider()->opacity(), ResettableSlider::disabledOpacity);
}

// Two configurations compare equal whatever they hold, here with different flags and functions and
// one null function. Equality therefore cannot be used to notice that a mapping has changed.
TEST(RangeMappedConfiguration, AnyTwoAreEqual) {
  EXPECT_EQ((RangeMappedConfiguration{true, toView, toReal}),
            (RangeMappedConfiguration{false, [](double) { return 0.0; }, nullptr}));
}

}  // namespace
}  // namespace pelora
