/*
 * Drives the editable number labels through Qt mouse and key events and checks what reaches an
 * observable value. The fixture records each write, builds an input over the value, clicks its
 * content to begin editing, then sends arrow keys or replaces the text and presses Return.
 * Expectations are mostly whole lists of writes, so an extra or missing write fails just as a
 * wrong number does. Arrow keys count only while the input is editing, which fixes the order:
 * make, startEditing, then key or commitText. Other tests look at widths, at rendered pixels and
 * at the swap of the inner input when its format changes kind.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QImage>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <limits>
#include <vector>

#include "EditorControls/LabelInput.h"
#include "EditorControls/Labels.h"
#include "EditorControls/NumberFormat.h"
#include "EditorControlsTesting.h"
#include "ObservableValue/ObservableValue.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// An input over an observable value, in an active window with another
// widget to click.
struct InputTest : ::testing::Test, testing::WithApplication {
  // Notifies even when the written value equals the stored one. The case that steps up from 100
  // and still expects a write of 100 depends on this.
  ObservableValue<double> value{0.0, ObservableNotification::onEveryWrite};
  std::vector<double> writes;
  // Declared after value and writes, so it is destroyed before both of them; its callback touches
  // each.
  ObservationToken token = value.observe([this] { writes.push_back(value.get()); });
  // Declared after value, so the window and the inputs it owns go while the value they are bound
  // to still exists.
  QWidget window;
  QLineEdit* elsewhere = new QLineEdit(&window);
  QVBoxLayout* layout = new QVBoxLayout(&window);

  // The extra arguments land between the binding and the text, so each input type gets its own
  // list: digits, alignment, default and range for floats, the same without digits for kelvin.
  template <class Input, class... Args>
  Input* make(double start, Args&&... args) {
    // Setting the start also reaches the observer, so the record is emptied right after it and
    // holds just what happens once the input exists.
    value.set(start);
    writes.clear();
    auto* input = new Input(ControlBinding<double>::observable(value), std::forward<Args>(args)..., QString("Exposure"), &window);
    layout->addWidget(input);
    layout->addWidget(elsewhere);
    window.show();
    QApplication::setActiveWindow(&window);
    return input;
  }

  static void startEditing(LabelInput& input) { QTest::mouseClick(input.field()->content(), Qt::LeftButton); }
  // The event is built by hand so that autoRepeat can be set. It goes straight to the text field
  // without regard to focus, so it arrives even when the input is not editing.
  static void key(LabelInput& input, Qt::Key key, Qt::KeyboardModifiers modifiers = {}, bool autoRepeat = false) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), autoRepeat);
    QApplication::sendEvent(input.field()->textField(), &press);
  }
  // Inserting over a full selection replaces the old text. With an empty string it just deletes
  // the selection, which is how the empty commit comes about.
  static void commitText(LabelInput& input, const QString& text) {
    input.field()->textField()->selectAll();
    input.field()->textField()->insert(text);
    QTest::keyClick(input.field()->textField(), Qt::Key_Return);
  }
};

// The default is clamped like typed numbers: an empty text with default 150 writes 100. The texts
// inf and nan are refused as numbers, and the commit then writes the unchanged start of 30, not
// the default of 0.
TEST_F(InputTest, ACommitIsClampedIntoTheRangeAndAnEmptyOneGivesTheDefault) {
  struct Case {
    const char* typed;
    double defaultValue;
    double expected;
  } cases[] = {
      {"", 20, 20}, {"", 150, 100}, {"150", 0, 100}, {"-5", 0, 0}, {"42.5", 0, 42.5}, {"inf", 0, 30}, {"nan", 0, 30},
  };
  for (const auto& c : cases) {
    auto* input = make<FloatLabelInput>(30, 1, Qt::AlignTrailing, c.defaultValue, ClosedRange{0, 100});
    startEditing(*input);
    ASSERT_TRUE(input->isEditing()) << c.typed;
    commitText(*input, c.typed);
    EXPECT_EQ(writes, std::vector<double>{c.expected}) << "typed \"" << c.typed << "\"";
    EXPECT_FALSE(input->isEditing());
    // The window would delete the input later, but by then the inputs of earlier cases would share
    // the layout and the value with the current one.
    delete input;
  }
}

TEST_F(InputTest, AnArrowOnAValueThatIsNotANumberWritesTheDefault) {
  // Clamping cannot place a NaN: it would reach the stored value as it is.
  auto* input = make<FloatLabelInput>(std::numeric_limits<double>::quiet_NaN(), 2, Qt::AlignTrailing, 20.0,
                                      ClosedRange{0, 100});
  startEditing(*input);
  key(*input, Qt::Key_Up);
  // The default is written with no step on top of it: 20, not 20.1.
  EXPECT_EQ(writes, std::vector<double>{20});
  // Infinities have an order, unlike NaN, so the clamp puts them at the ends of the range and the
  // default of 20 plays no part.
  EXPECT_EQ(clampedCommit(std::numeric_limits<double>::infinity(), 20, ClosedRange{0, 100}), 100);
  EXPECT_EQ(clampedCommit(-std::numeric_limits<double>::infinity(), 20, ClosedRange{0, 100}), 0);
}

// A plain arrow steps by 0.1, Shift by 0.5 and Alt by a hundredth; with both held, Shift wins.
// Results are compared exactly, so the Alt step has to be the double that 0.1 * 0.1 gives. At an
// end of the range the step is clamped but still written.
TEST_F(InputTest, ArrowsStepByTheirModifiersAndStayInTheRange) {
  struct Case {
    double start;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    double expected;
  } cases[] = {
      {1, Qt::Key_Up, {}, 1 + 0.1},
      {1, Qt::Key_Down, {}, 1 - 0.1},
      {1, Qt::Key_Up, Qt::ShiftModifier, 1.5},
      {1, Qt::Key_Up, Qt::ShiftModifier | Qt::AltModifier, 1.5},
      {1, Qt::Key_Up, Qt::AltModifier, 1 + 0.010000000000000002},
      {100, Qt::Key_Up, {}, 100},
      {0, Qt::Key_Down, Qt::ShiftModifier, 0},
  };
  for (const auto& c : cases) {
    auto* input = make<FloatLabelInput>(c.start, 2, Qt::AlignTrailing, 0.0, ClosedRange{0, 100});
    // Not editing: the arrows are not the input's.
    key(*input, c.key, c.modifiers);
    EXPECT_TRUE(writes.empty());
    startEditing(*input);
    key(*input, c.key, c.modifiers);
    EXPECT_EQ(writes, std::vector<double>{c.expected}) << c.start << " " << int(c.key) << " " << c.modifiers;
    delete input;
  }
}

// The two repeated presses add nothing, so the value stops at 0.225. Its text is 0.22, as the tie
// goes to the even digit; committing that text would lose the remainder, while the second write
// below is 0.225 again.
TEST_F(InputTest, AHeldArrowStepsOnceAndAStepThenReturnCommitsTheStep) {
  auto* input = make<FloatLabelInput>(0.125, 2, Qt::AlignTrailing, 0.0, ClosedRange{-1, 1});
  startEditing(*input);
  key(*input, Qt::Key_Up);
  key(*input, Qt::Key_Up, {}, true);
  key(*input, Qt::Key_Up, {}, true);
  EXPECT_EQ(writes, std::vector<double>{0.125 + 0.1});
  // The field shows the step at once; Return commits the value, not its text.
  EXPECT_EQ(input->field()->textField()->text(), "0.22");
  QTest::keyClick(input->field()->textField(), Qt::Key_Return);
  EXPECT_EQ(writes, (std::vector<double>{0.125 + 0.1, 0.125 + 0.1}));
}

// The field shows the whole number with its group separator, not a shortened form such as 5.0K. A
// step is still 0.1, so 5000.1 is stored although the text stays the same.
TEST_F(InputTest, KelvinStepsLikeFloatsAndShowsWholeNumbers) {
  auto* input = make<KelvinLabelInput>(5000, Qt::AlignTrailing, 6500.0, ClosedRange{2000, 50000});
  startEditing(*input);
  EXPECT_EQ(input->field()->textField()->text(), "5,000");
  EXPECT_EQ(input->field()->textField()->placeholderText(), "6,500");
  key(*input, Qt::Key_Up);
  EXPECT_EQ(writes, std::vector<double>{5000.1});
  EXPECT_EQ(input->field()->textField()->text(), "5,000");
}

TEST_F(InputTest, ThePlaceholderIsTheDefaultInTheLocale) {
  auto* input = make<FloatLabelInput>(1, 2, Qt::AlignTrailing, 0.0, ClosedRange{-1, 1});
  EXPECT_EQ(input->field()->textField()->placeholderText(), "0.00");
  delete input;
  // The override holds for what runs inside the second lambda, so the German input has to be made
  // there.
  withDependencies([](DependencyValues& values) { values.set<NumberLocaleKey>([] { return Locale{"de_DE"}; }); },
                   [&] {
                     auto* german = make<FloatLabelInput>(1, 2, Qt::AlignTrailing, 0.0, ClosedRange{-1, 1});
                     EXPECT_EQ(german->field()->textField()->placeholderText(), "0,00");
                   });
}

TEST_F(InputTest, KeepsTheWidthOfTheDefaultsLabelShowingAndEditing) {
  auto* input = make<KelvinLabelInput>(0, Qt::AlignTrailing, 12345.0, ClosedRange{0, 50000});
  // Measured on a separate label reading 12K, so the expected width follows the font in use. The
  // input itself holds 0 and would need less room.
  const int defaultWidth = KelvinLabel(12345).sizeHint().width();
  EXPECT_GE(input->sizeHint().width(), defaultWidth);
  startEditing(*input);
  EXPECT_GE(input->width(), defaultWidth);
  EXPECT_GE(input->sizeHint().width(), defaultWidth);
  EXPECT_GE(input->field()->textField()->width(), defaultWidth);
  if (auto grabs = testing::testGrabsDirectory())
    testing::grab(window).save(QString::fromStdString((*grabs / "label-input-editing.png").string()));
}

TEST_F(InputTest, EditingShowsTheWholeValueSignIncluded) {
  // The read-out is exactly as wide as its text; the field draws its text
  // inside margins of its own and must not scroll the sign out of sight.
  for (double start : {-12.5, -0.5}) {
    auto* input = make<FloatLabelInput>(start, 2, Qt::AlignTrailing, 0.0, ClosedRange{-100, 100});
    // Delivers pending layout requests so that the input has its laid-out size before editing
    // begins.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    startEditing(*input);
    QLineEdit* field = input->field()->textField();
    // A selection highlight would count as ink. With the cursor at the end, a field too narrow for
    // its text scrolls and pushes the sign out on the left.
    field->deselect();
    field->end(false);
    QImage image(field->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    field->render(&image, {}, {}, QWidget::DrawChildren);
    // The top right corner serves as the background colour, and a pixel that differs from it
    // counts as ink.
    const QRgb background = image.pixel(image.width() - 1, 0);
    int firstInk = image.width();
    // Columns are searched from the left. The inner break leaves one column, and the outer
    // condition ends the search once firstInk is set.
    for (int x = 0; x < image.width() && firstInk == image.width(); ++x)
      for (int y = 0; y < image.height(); ++y)
        if (image.pixel(x, y) != background) {
          firstInk = x;
          break;
        }
    EXPECT_GT(firstInk, 0) << field->text().toStdString() << " starts at the field's edge: its start is cut off";
    delete input;
  }
}

TEST_F(InputTest, AFormatChangeBetweenKindsShowsANewInputNotEditing) {
  value.set(5000);
  auto* input = new SliderLabelInput(ControlBinding<double>::observable(value), SliderLabelInputFormat::floatFormat(1),
                                     Qt::AlignTrailing, 0, ClosedRange{0, 10000}, "Temperature", &window);
  layout->addWidget(input);
  window.show();
  QApplication::setActiveWindow(&window);
  ASSERT_NE(dynamic_cast<FloatLabelInput*>(input->input()), nullptr);
  startEditing(*input->input());
  ASSERT_TRUE(input->input()->isEditing());
  // Emptied after editing has begun, so that a write made by the format change alone would show
  // up.
  writes.clear();
  input->setFormat(SliderLabelInputFormat::kelvin());
  // A change of kind replaces the inner input, so it is fetched anew here; a pointer taken earlier
  // would refer to the one that went.
  auto* kelvin = dynamic_cast<KelvinLabelInput*>(input->input());
  ASSERT_NE(kelvin, nullptr);
  EXPECT_FALSE(kelvin->isEditing());
  EXPECT_EQ(static_cast<KelvinLabel*>(kelvin->field()->content())->text(), "5.0K");
  EXPECT_TRUE(writes.empty()) << "the input that went committed nothing";
  // Digits change in place.
  input->setFormat(SliderLabelInputFormat::floatFormat(2));
  input->setFormat(SliderLabelInputFormat::floatFormat(3));
  EXPECT_EQ(static_cast<FloatLabel*>(input->input()->field()->content())->text(), "5,000.000");
}

TEST(SliderLabelInputFormat, EqualsByCaseAndDigits) {
  using F = SliderLabelInputFormat;
  EXPECT_EQ(F::floatFormat(2), F::floatFormat(2));
  EXPECT_NE(F::floatFormat(2), F::floatFormat(1));
  // Zero digits do not make a float format equal to kelvin: the case counts as well as the digits,
  // in the hash too.
  EXPECT_NE(F::floatFormat(0), F::kelvin());
  EXPECT_NE(std::hash<F>()(F::floatFormat(0)), std::hash<F>()(F::kelvin()));
}

}  // namespace
}  // namespace pelora
