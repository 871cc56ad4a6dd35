/*
 * Drives a TokenTemplateEditor in a real, active window with simulated keys and clicks, and checks
 * its text, its caret and its list of tokens. An opening brace starts a completion, further
 * letters filter the list, the arrows or a click preview a row in the text, and Return or a double
 * click commits it. The fixture's bound string holds what the editor last reported through its
 * change callback, so the tests can tell typing, which is reported, from setText, which is not. A
 * hidden list and an ended completion are separate states and are checked separately.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QVBoxLayout>
#include <memory>

#include "TokenTemplateField/TokenTemplateEditor.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

// The window owns the editor and the line edit as its Qt children, so the raw pointers hold until
// the window is reset.
class AutocompleteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::application();
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    editor = new TokenTemplateEditor(window.get());
    other = new QLineEdit(window.get());
    layout->addWidget(editor);
    layout->addWidget(other);
    editor->setTokenSet(testing::exportLikeSet());
    editor->setOnTextChanged([this](const QString& text) { bound = text; });
    window->resize(500, 120);
    window->show();
    // Keyboard focus takes effect only in an active window, so the test waits for activation
    // before it gives the editor the focus.
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    editor->setFocus();
    QCoreApplication::processEvents();
  }
  // Deletes the editor while bound, which its callback writes to, still exists.
  void TearDown() override { window.reset(); }

  AutocompleteController& list() { return editor->autocomplete(); }
  int caret() const { return editor->textCursor().position(); }
  // A row of -1 turns into a huge index, so at() throws when no row is selected, just as for a row
  // past the end.
  QString key(int row) { return QString::fromStdString(list().filtered().at(std::size_t(row)).key); }
  // Finds the point of a text position through the rectangle of a cursor placed there. The click
  // goes to the viewport, since that is the widget that receives the mouse in a scroll area.
  void clickAt(int position) {
    QTextCursor cursor(editor->document());
    cursor.setPosition(position);
    QTest::mouseClick(editor->viewport(), Qt::LeftButton, {}, editor->cursorRect(cursor).center());
    QCoreApplication::processEvents();
  }

  std::unique_ptr<QWidget> window;
  TokenTemplateEditor* editor = nullptr;
  QLineEdit* other = nullptr;
  QString bound;
};

TEST_F(AutocompleteTest, AnOpeningBraceOffersEveryTokenWithTheFirstSelected) {
  QTest::keyClicks(editor, "{");
  EXPECT_TRUE(list().isShown());
  EXPECT_EQ(list().filtered().size(), 6u);
  EXPECT_EQ(list().selectedRow(), 0);
  EXPECT_EQ(bound, "{");
}

TEST_F(AutocompleteTest, TypingNarrowsByKeyOrLabelInAnyCase) {
  QTest::keyClicks(editor, "{dA");
  ASSERT_TRUE(list().isShown());
  ASSERT_EQ(list().filtered().size(), 2u);
  EXPECT_EQ(key(0), "date");
  EXPECT_EQ(key(1), "exif:date");
  EXPECT_EQ(list().selectedRow(), 0);
}

// After "{da" the rows are date (0) and exif:date (1). Down selects row 1 and writes the whole
// token, 11 characters long, with the caret at 10.
TEST_F(AutocompleteTest, DownPreviewsReturnCommitsAndEscapeRestores) {
  QTest::keyClicks(editor, "{da");
  QTest::keyClick(editor, Qt::Key_Down);
  EXPECT_EQ(editor->text(), "{exif:date}");
  EXPECT_EQ(bound, "{exif:date}");
  EXPECT_EQ(caret(), 10);  // before "}"
  EXPECT_TRUE(list().isShown());
  // The preview does not filter again: the rows still follow the typed "da", not the key now
  // between the braces.
  EXPECT_EQ(list().filtered().size(), 2u);

  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(editor->text(), "{exif:date}");
  // Committing moves the caret from 10 past the closing brace to 11 and ends the completion.
  EXPECT_EQ(caret(), 11);
  EXPECT_FALSE(list().isShown());
  EXPECT_FALSE(editor->completion());
  EXPECT_EQ(editor->document()->blockCount(), 1);
}

TEST_F(AutocompleteTest, EscapeRestoresTheTextOfTheMomentTheListOpened) {
  editor->setText("a/");
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, "{da");
  QTest::keyClick(editor, Qt::Key_Down);
  ASSERT_EQ(editor->text(), "a/{exif:date}");
  QTest::keyClick(editor, Qt::Key_Escape);
  // The list opened at the brace, so the letters "da" typed after that go together with the
  // preview.
  EXPECT_EQ(editor->text(), "a/{");
  EXPECT_EQ(bound, "a/{");
  EXPECT_FALSE(list().isShown());
}

TEST_F(AutocompleteTest, ClickingIntoATokenSelectsItsKeyAndReturnKeepsTheText) {
  editor->setText("x{date}y");
  // In "x{date}y" position 4 lies between the "a" and the "t" of the key.
  clickAt(4);
  ASSERT_TRUE(list().isShown());
  // A list opened by a click is not filtered by the key around the caret: it offers all six tokens
  // and only selects the matching one.
  EXPECT_EQ(list().filtered().size(), 6u);
  EXPECT_EQ(key(list().selectedRow()), "date");
  QTest::keyClick(editor, Qt::Key_Return);
  EXPECT_EQ(editor->text(), "x{date}y");
  EXPECT_EQ(caret(), 7);
  EXPECT_FALSE(list().isShown());
}

TEST_F(AutocompleteTest, TheCaretAfterAClosingBraceOpensNothing) {
  editor->setText("{date}");
  editor->moveCursor(QTextCursor::End);
  QCoreApplication::processEvents();
  EXPECT_FALSE(list().isShown());
  EXPECT_FALSE(editor->completion());
}

TEST_F(AutocompleteTest, ArrowsPastEitherEndAreConsumedAndChangeNothing) {
  QTest::keyClicks(editor, "{da");
  // Up on the first row does not preview it: the text stays "{da" and not "{date}". The caret
  // stays at 3 too, so the key has not reached the editor's own caret movement.
  QTest::keyClick(editor, Qt::Key_Up);
  EXPECT_EQ(list().selectedRow(), 0);
  EXPECT_EQ(editor->text(), "{da");
  EXPECT_EQ(caret(), 3);
  QTest::keyClick(editor, Qt::Key_Down);
  const QString previewed = editor->text();
  const int at = caret();
  // Row 1 is the last of the two matches, so a second Down has nowhere to go and does not wrap
  // round to row 0.
  QTest::keyClick(editor, Qt::Key_Down);
  EXPECT_EQ(list().selectedRow(), 1);
  EXPECT_EQ(editor->text(), previewed);
  EXPECT_EQ(caret(), at);
  EXPECT_TRUE(list().isShown());
}

TEST_F(AutocompleteTest, ReturnWithoutTheListInsertsNoLineBreak) {
  QTest::keyClicks(editor, "abc");
  // Return is the main key and Enter the one on the keypad; Qt reports them as different keys, so
  // both are tried.
  QTest::keyClick(editor, Qt::Key_Return);
  QTest::keyClick(editor, Qt::Key_Enter);
  EXPECT_EQ(editor->text(), "abc");
  EXPECT_EQ(editor->document()->blockCount(), 1);
}

TEST_F(AutocompleteTest, EightRowsShowAtMostWithAScrollBarBeyond) {
  // The height one row takes in the list's window: twelve tokens are cut to 8 strides, three
  // tokens take 3.
  const int stride = list().rowHeight() + 2;
  editor->setTokenSet(testing::numberedSet(12));
  QTest::keyClicks(editor, "{");
  ASSERT_TRUE(list().isShown());
  EXPECT_EQ(list().window()->height(), 8 * stride);
  EXPECT_TRUE(list().list()->verticalScrollBar()->isVisible());
  QTest::keyClick(editor, Qt::Key_Escape);

  editor->setTokenSet(testing::numberedSet(3));
  QTest::keyClicks(editor, "{");
  ASSERT_TRUE(list().isShown());
  EXPECT_EQ(list().window()->height(), 3 * stride);
  EXPECT_FALSE(list().list()->verticalScrollBar()->isVisible());
}

TEST_F(AutocompleteTest, TheListHangsUnderTheOpeningBrace) {
  editor->setText("abc");
  editor->moveCursor(QTextCursor::End);
  QTest::keyClicks(editor, "{");
  ASSERT_TRUE(list().isShown());
  QTextCursor brace(editor->document());
  brace.setPosition(3);
  const QRect rect = editor->cursorRect(brace);
  // The list is a window of its own, so its position is compared in global coordinates. The brace
  // is character 3, and the cursor rectangle at position 3 starts at its left edge.
  const QPoint below = editor->viewport()->mapToGlobal(rect.bottomLeft());
  EXPECT_EQ(list().window()->x(), below.x());
  EXPECT_GT(list().window()->y(), below.y() - 1);
}

TEST_F(AutocompleteTest, ClickingARowPreviewsItWhileTheEditorKeepsTheFocus) {
  QTest::keyClicks(editor, "{");
  ASSERT_TRUE(list().isShown());
  ASSERT_TRUE(QTest::qWaitFor([&] { return editor->hasFocus(); }));
  QListWidget* rows = list().list();
  // Rows count from 0, so item 2 is the third row, the "ext" token.
  const QRect third = rows->visualItemRect(rows->item(2));
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, third.center());
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(list().selectedRow(), 2);
  EXPECT_EQ(editor->text(), "{ext}");
  EXPECT_TRUE(editor->hasFocus());
  EXPECT_TRUE(list().isShown());

  // A double click: a press and release, then the double click.
  const QPoint fourth = rows->visualItemRect(rows->item(3)).center();
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, fourth);
  QTest::mouseDClick(rows->viewport(), Qt::LeftButton, {}, fourth);
  QCoreApplication::processEvents();
  EXPECT_EQ(editor->text(), "{preset}");
  EXPECT_FALSE(list().isShown());
  // The caret stands behind the 8 characters of "{preset}": a double click commits as Return does,
  // while the single click above left the list open.
  EXPECT_EQ(caret(), 8);
}

TEST_F(AutocompleteTest, APressElsewhereClosesTheListAndKeepsThePreview) {
  QTest::keyClicks(editor, "{");
  // The first row is selected on opening, so one Down previews the second row, date.
  QTest::keyClick(editor, Qt::Key_Down);
  ASSERT_EQ(editor->text(), "{date}");
  QTest::mouseClick(other, Qt::LeftButton, {}, other->rect().center());
  QCoreApplication::processEvents();
  EXPECT_FALSE(list().isShown());
  EXPECT_FALSE(editor->completion());
  EXPECT_EQ(editor->text(), "{date}");
  EXPECT_EQ(bound, "{date}");
}

// The list goes with the window of its editor (a settings window closed
// while it is up), and with the editor itself.
TEST_F(AutocompleteTest, TheListGoesWhenItsEditorOrItsWindowLeavesTheScreen) {
  QTest::keyClicks(editor, "{");
  ASSERT_TRUE(list().isShown());
  // Closing only hides this window, so the editor survives and is used again below.
  window->close();
  QCoreApplication::processEvents();
  EXPECT_FALSE(list().isShown());
  EXPECT_FALSE(editor->completion());

  window->show();
  editor->setFocus();
  QCoreApplication::processEvents();
  // Clears the brace of the first half, so the second half starts from an empty text.
  editor->setText("");
  QTest::keyClicks(editor, "{");
  ASSERT_TRUE(list().isShown());
  editor->hide();
  QCoreApplication::processEvents();
  EXPECT_FALSE(list().isShown());
}

TEST_F(AutocompleteTest, AListThatFilteredToNothingComesBack) {
  QTest::keyClicks(editor, "{zz");
  EXPECT_FALSE(list().isShown());
  // With no match the list is hidden but the completion goes on, so deleting both letters brings
  // the list back with no new brace typed.
  EXPECT_TRUE(editor->completion());
  QTest::keyClick(editor, Qt::Key_Backspace);
  QTest::keyClick(editor, Qt::Key_Backspace);
  EXPECT_TRUE(list().isShown());
  EXPECT_EQ(list().filtered().size(), 6u);
}

// However a window manager treats the list's window, a key that reaches
// it goes on to the editor, in order, and the editor keeps the focus.
TEST_F(AutocompleteTest, KeysThatReachTheListsWindowGoOnToTheEditor) {
  QTest::keyClicks(editor, "{");
  ASSERT_TRUE(list().isShown());
  QTest::keyClicks(list().window(), "da");
  EXPECT_EQ(editor->text(), "{da");
  ASSERT_TRUE(list().isShown());
  // Row 0 of the rows filtered by "da" is date, so Return commits it with no arrow pressed before.
  QTest::keyClick(list().window(), Qt::Key_Return);
  EXPECT_EQ(editor->text(), "{date}");
  EXPECT_EQ(bound, "{date}");
  EXPECT_FALSE(list().isShown());
  EXPECT_TRUE(editor->hasFocus());
}

// The binding gives back what the editor sent, some time later: a value
// given back after newer keys leaves the newer text, caret and list alone;
// a value the editor never sent is a change from outside and replaces it.
TEST_F(AutocompleteTest, ValuesTheBindingGivesBackLateLeaveNewerTyping) {
  QTest::keyClicks(editor, "a{d");
  ASSERT_TRUE(list().isShown());
  // Typing sent "a", "a{" and "a{d". The first two come back here, and "a{d" is still on its way.
  for (const char* late : {"a", "a{"}) {
    editor->setText(QString::fromLatin1(late));
    EXPECT_EQ(editor->text(), "a{d");
    EXPECT_EQ(caret(), 3);
    EXPECT_TRUE(list().isShown());
  }
  // Each Backspace sends a value as well, "a{" and then "a", so three values are now on their way.
  QTest::keyClick(editor, Qt::Key_Backspace);
  QTest::keyClick(editor, Qt::Key_Backspace);
  ASSERT_EQ(editor->text(), "a");
  // Sent so far and not given back: "a{d", "a{", "a". The older "a{" comes
  // back after "a{d" and must not bring the brace back.
  for (const char* late : {"a{d", "a{", "a"}) {
    editor->setText(QString::fromLatin1(late));
    EXPECT_EQ(editor->text(), "a") << late;
  }
  // Everything given back: the same texts from outside now count.
  editor->setText("a{");
  // All five sent values have come back, so "a{" no longer counts as an echo and replaces the
  // text.
  EXPECT_EQ(editor->text(), "a{");
  editor->setText("xyz");
  EXPECT_EQ(editor->text(), "xyz");
  EXPECT_EQ(bound, "a");  // nothing sent back
}

TEST_F(AutocompleteTest, AShorterTextFromTheBindingClampsTheSelection) {
  editor->setText("abcdef");
  editor->moveCursor(QTextCursor::End);
  editor->setText("ab");
  // The caret stood at 6, past the end of the new text, and moves to its end at 2.
  EXPECT_EQ(caret(), 2);
  EXPECT_EQ(bound, "");  // nothing sent back
}

}  // namespace
}  // namespace pelora
