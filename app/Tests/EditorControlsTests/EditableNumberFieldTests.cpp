/*
 * Drives an inline number field with synthetic key, mouse and focus events and checks what it
 * reports. The fixture records both callbacks in lists, so a test opens an edit, types, ends it by
 * Return, Escape or a loss of focus, and compares the lists. Text that is no finite number falls
 * back to the number before it, while an emptied field submits nullopt. The last two tests cover
 * label visibility, which children inherit, and the text colour that follows emphasis and enabled
 * state.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <vector>

#include "EditorControls/EditableNumberField.h"
#include "EditorControls/LabelVisibility.h"
#include "EditorControls/NumberFormat.h"
#include "EditorControlsTesting.h"
#include "PeloraStyles/ColorSchemes.h"

namespace pelora {
namespace {

using testing::application;

// A field in an active window, beside another widget that can take focus.
struct FieldTest : ::testing::Test, testing::WithApplication {
  // The base WithApplication is constructed before the members, so the QApplication exists by the
  // time this widget is made.
  QWidget window;
  QLabel* readout = new QLabel();
  EditableNumberField* field;
  QLineEdit* elsewhere = new QLineEdit(&window);
  std::vector<std::optional<double>> submitted;
  std::vector<bool> editing;

  FieldTest() {
    // Starts at 1.25 with 2 digits. The read-out formats with QString::number, not with the
    // field's digits, so 2 reads "2" there.
    field = new EditableNumberField(1.25, 2, {readout, [this](double v) { readout->setText(QString::number(v)); }},
                                    &window);
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(field);
    layout->addWidget(elsewhere);
    field->setOnSubmit([this](std::optional<double> v) { submitted.push_back(v); });
    field->setOnEditingChanged([this](bool e) { editing.push_back(e); });
    window.show();
    // Qt gives keyboard focus only inside the active window; without this the hasFocus and
    // lost-focus checks would depend on the platform.
    QApplication::setActiveWindow(&window);
  }

  // Replaces the whole text. An empty string sends no keys, so Backspace is needed to delete the
  // selection in that case.
  void type(const QString& text) {
    field->textField()->selectAll();
    QTest::keyClicks(field->textField(), text);
    if (text.isEmpty()) QTest::keyClick(field->textField(), Qt::Key_Backspace);
  }
};

TEST_F(FieldTest, EditingShowsTheValueWithItsDigitsFocused) {
  EXPECT_EQ(readout->text(), "1.25");
  field->setEditing(true);
  EXPECT_TRUE(field->textField()->isVisible());
  EXPECT_FALSE(readout->isVisible());
  EXPECT_EQ(field->textField()->text(), "1.25");
  EXPECT_TRUE(field->textField()->hasFocus());
  EXPECT_EQ(editing, std::vector<bool>{true});
}

// Ending the edit also takes the focus from the text field; the single entry in submitted shows
// that this doesn't submit a second time.
TEST_F(FieldTest, ReturnSubmitsTheTypedValueOnce) {
  field->setEditing(true);
  type("3.5");
  QTest::keyClick(field->textField(), Qt::Key_Return);
  EXPECT_EQ(submitted, (std::vector<std::optional<double>>{3.5}));
  EXPECT_FALSE(field->isEditing());
  EXPECT_EQ(editing, (std::vector<bool>{true, false}));
  // Until the value changes, the read-out shows what was submitted.
  EXPECT_EQ(readout->text(), "3.5");
  // A new value from outside replaces the submitted number in the read-out.
  field->setValue(2);
  EXPECT_EQ(readout->text(), "2");
}

TEST_F(FieldTest, EscapeSubmitsNothingAndShowsTheValue) {
  field->setEditing(true);
  type("9");
  QTest::keyClick(field->textField(), Qt::Key_Escape);
  EXPECT_TRUE(submitted.empty());
  EXPECT_FALSE(field->isEditing());
  EXPECT_EQ(readout->text(), "1.25");
  // The focus that went with the field submits nothing either.
  elsewhere->setFocus();
  EXPECT_TRUE(submitted.empty());
}

TEST_F(FieldTest, LosingFocusSubmits) {
  field->setEditing(true);
  type("4");
  QTest::mouseClick(elsewhere, Qt::LeftButton);
  // Moves the focus explicitly after the click; one entry in submitted shows that the two together
  // submit once.
  elsewhere->setFocus(Qt::MouseFocusReason);
  EXPECT_EQ(submitted, (std::vector<std::optional<double>>{4.0}));
  EXPECT_FALSE(field->isEditing());
}

TEST_F(FieldTest, APopupOrAnInactiveWindowTakesTheFocusWithoutEndingTheEdit) {
  field->setEditing(true);
  for (Qt::FocusReason reason : {Qt::PopupFocusReason, Qt::ActiveWindowFocusReason}) {
    // Only the event is sent, the real focus stays put, so the reason it carries is the one thing
    // under test.
    QFocusEvent out(QEvent::FocusOut, reason);
    QApplication::sendEvent(field->textField(), &out);
    EXPECT_TRUE(field->isEditing()) << reason;
  }
  EXPECT_TRUE(submitted.empty());
}

TEST_F(FieldTest, TextThatIsNotANumberKeepsTheNumberBeforeIt) {
  // Pasted as a whole, as typing "1e999" passes through 1e99 on its way.
  for (const char* text : {"abc", "nan", "inf", "1e999", "1.2.3"}) {
    // Every round ends by submitting 1.25, so the number to fall back on is the same for the next
    // text. "1e999" is beyond the largest double, about 1.8e308, and so counts as no number, like
    // "abc".
    submitted.clear();
    field->setEditing(true);
    field->textField()->selectAll();
    field->textField()->insert(text);
    QTest::keyClick(field->textField(), Qt::Key_Return);
    EXPECT_EQ(submitted, (std::vector<std::optional<double>>{1.25})) << text;
  }
}

// An empty field is not a failed parse: it gives nullopt, where "abc" above gives the earlier
// 1.25.
TEST_F(FieldTest, AnEmptiedFieldSubmitsNone) {
  field->setEditing(true);
  field->textField()->selectAll();
  QTest::keyClick(field->textField(), Qt::Key_Delete);
  QTest::keyClick(field->textField(), Qt::Key_Return);
  EXPECT_EQ(submitted, (std::vector<std::optional<double>>{std::nullopt}));
}

TEST_F(FieldTest, AValueSetWhileEditingIsSubmittedAsItIsNotAsItsText) {
  field->setEditing(true);
  // 0.125 is exact in binary and lies halfway between 0.12 and 0.13, and the tie goes to the even
  // digit. Reading the text back would submit 0.12, so untouched text must yield the stored value.
  field->setValue(0.125);  // shows "0.12"
  EXPECT_EQ(field->textField()->text(), "0.12");
  QTest::keyClick(field->textField(), Qt::Key_Return);
  EXPECT_EQ(submitted, (std::vector<std::optional<double>>{0.125}));
}

TEST_F(FieldTest, AnotherLocalesSeparatorsAreShownAndRead) {
  // The whole edit runs inside the override, since the locale matters both when the text is shown
  // and when it is read on Return.
  withDependencies([](DependencyValues& values) { values.set<NumberLocaleKey>([] { return Locale{"de_DE"}; }); },
                   [&] {
                     field->setEditing(true);
                     EXPECT_EQ(field->textField()->text(), "1,25");
                     type("2,75");
                     QTest::keyClick(field->textField(), Qt::Key_Return);
                   });
  EXPECT_EQ(submitted, (std::vector<std::optional<double>>{2.75}));
}

// A widget takes the setting of the nearest wrapper at or above it: inner follows control's
// hidden, outer above them is unaffected, and automatic set on inner itself outranks the hidden
// further up.
TEST(LabelsVisibility, IsAutomaticUnlessAWrapperHidesIt) {
  application();
  QWidget outer;
  auto* control = new QWidget(&outer);
  auto* inner = new QWidget(control);
  EXPECT_EQ(backportLabelsVisibility(inner), LabelsVisibility::automatic);
  EXPECT_EQ(backport(control).labelsVisibility(LabelsVisibility::hidden), control);
  EXPECT_EQ(backportLabelsVisibility(inner), LabelsVisibility::hidden);
  EXPECT_EQ(backportLabelsVisibility(&outer), LabelsVisibility::automatic);
  backport(inner).labelsVisibility(LabelsVisibility::automatic);
  EXPECT_EQ(backportLabelsVisibility(inner), LabelsVisibility::automatic);
}

// Disabled wins over emphasis: both disabled cases are tertiary, and primary counts only while
// enabled.
TEST(ForegroundStyleModifier, TakesTheLevelOfEmphasisAndEnabledState) {
  application();
  struct Case {
    bool enabled, primary;
    HierarchicalLevel level;
  } cases[] = {{true, true, HierarchicalLevel::primary},
               {true, false, HierarchicalLevel::secondary},
               {false, true, HierarchicalLevel::tertiary},
               {false, false, HierarchicalLevel::tertiary}};
  for (const auto& c : cases) {
    QWidget panel;
    peloraEditorColorScheme(&panel, PeloraEditorColorScheme::dark);
    auto* row = new QWidget(&panel);
    auto* text = new QLabel("Exposure", row);
    auto* modifier = new ForegroundStyleModifier(row, c.primary);
    // Changed after the modifier was made, so the level has to follow the row's state and not just
    // its state at construction.
    row->setEnabled(c.enabled);
    EXPECT_EQ(modifier->level(), c.level);
    // What the label draws with: the panel's colour of that level.
    EXPECT_EQ(text->palette().color(QPalette::WindowText), styleEnvironment(&panel).foreground(c.level))
        << c.enabled << c.primary;
  }
}

}  // namespace
}  // namespace pelora
