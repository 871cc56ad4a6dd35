/*
 * Checks the whole template field in a shown window: the editor, the resolved sample beside it and
 * the list of problems. A text typed or set goes through the token set, the sample resolver and
 * the fallback, and the tests read the result from the views. The last test also paints the field
 * with its open list into one image, which is saved only on request.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

#include "TestSupport/TestSupport.h"
#include "TokenTemplateField/TokenTemplateEditor.h"
#include "TokenTemplateField/TokenTemplateField.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

// The window owns the field through its layout's parent, so the raw pointer holds as long as the
// window does.
class TokenTemplateFieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::application();
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->setContentsMargins(20, 20, 20, 20);
    field = new TokenTemplateField(window.get());
    layout->addWidget(field);
    layout->addStretch();
    field->setTokenSet(testing::exportLikeSet());
    // The sample values come from a resolver built on the same set; a key it has no definition for
    // samples as the literal fallback set next.
    field->setResolver(std::make_shared<SampleTokenResolver>(testing::exportLikeSet()));
    field->setFallback(TokenFallback::literal("Unknown"));
    window->resize(520, 200);
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
  }

  std::unique_ptr<QWidget> window;
  TokenTemplateField* field = nullptr;
};

TEST_F(TokenTemplateFieldTest, AnEmptyTemplateShowsAnEmptySampleAndNoProblems) {
  EXPECT_EQ(field->resolvedView()->sample(), "");
  EXPECT_EQ(field->resolvedView()->sampleLabel()->text(), "Sample");
  EXPECT_TRUE(field->resolvedView()->sampleLabel()->isVisible());
  EXPECT_FALSE(field->errorsView()->isVisible());
  EXPECT_TRUE(field->errorsView()->messages().isEmpty());
}

TEST_F(TokenTemplateFieldTest, AnUnknownKeyIsAProblemAndSamplesAsTheFallback) {
  field->setText("{preset}/{x}");
  // {preset} samples as "Archival". The key x is not in the set, so the fallback takes its place
  // and one problem is listed.
  EXPECT_EQ(field->resolvedView()->sample(), "Archival/Unknown");
  ASSERT_EQ(field->errorsView()->messages(), QStringList{"Unknown token 'x'"});
  EXPECT_TRUE(field->errorsView()->isVisible());
  EXPECT_EQ(field->errorsView()->lines().front()->palette().color(QPalette::WindowText), field->fieldStyle().errorColor);
}

TEST_F(TokenTemplateFieldTest, TwoEqualProblemsAreBothListedAndParseErrorsComeFirst) {
  field->setText("{x}{x}{");
  // The unmatched brace is the last character of the text but its message comes first, and the two
  // equal messages for x are not merged.
  EXPECT_EQ(field->errorsView()->messages(),
            (QStringList{"Unmatched '{'", "Unknown token 'x'", "Unknown token 'x'"}));
}

TEST_F(TokenTemplateFieldTest, TypingUpdatesTheSampleAndTheBinding) {
  std::string bound;
  field->setOnTextChanged([&](const std::string& text) { bound = text; });
  field->editor()->setFocus();
  // The keys go to the inner editor, so this covers the way from there through the field to both
  // the sample and the callback.
  QTest::keyClicks(field->editor(), "a-");
  EXPECT_EQ(bound, "a-");
  EXPECT_EQ(field->resolvedView()->sample(), "a-");
  field->setText("{filename}.{ext}");
  EXPECT_EQ(bound, "a-");  // a text from the binding is not sent back
  EXPECT_EQ(field->resolvedView()->sample(), "DSC01.jpg");
}

TEST_F(TokenTemplateFieldTest, ALongPathIsElidedInTheMiddle) {
  field->setText("first-folder-of-many/second-folder/third-folder/fourth-folder/fifth-folder/{filename}.{ext}");
  // The margins of 20 on each side leave 280 of the 320 pixels, too few for the path in one line.
  window->resize(320, 200);
  QCoreApplication::processEvents();
  const QString shown = field->resolvedView()->displayedSample();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_TRUE(shown.startsWith("first")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("DSC01.jpg")) << shown.toStdString();
  const QRect sampleWord = field->resolvedView()->sampleLabel()->geometry();
  // QRect::right() is x + width - 1, so a label flush with the edge gives width - 1; one pixel
  // less is accepted.
  EXPECT_GE(sampleWord.right(), field->resolvedView()->width() - 2);  // at the trailing edge
}

TEST_F(TokenTemplateFieldTest, GrabWithAnOpenList) {
  field->setText("{preset}/{exif:date}/{filename}.{ext}");
  field->editor()->setFocus();
  QTextCursor cursor = field->editor()->textCursor();
  // "{preset}/" takes positions 0 to 8 and the next brace is at 9, so 12 falls between the "x" and
  // the "i" of exif.
  cursor.setPosition(12);  // inside {exif:date}
  field->editor()->setTextCursor(cursor);
  QCoreApplication::processEvents();
  AutocompleteController& list = field->editor()->autocomplete();
  ASSERT_TRUE(list.isShown());

  // The window grows only after the list has opened, to leave room for it in the image; the events
  // are processed so that the new layout is in place before painting.
  window->resize(560, 400);
  QCoreApplication::processEvents();
  QImage image(window->size(), QImage::Format_ARGB32);
  image.fill(window->palette().color(QPalette::Window));
  {
    QPainter painter(&image);
    window->render(&painter);
    // The list is a separate window that render() does not reach, so it is grabbed and drawn where
    // it stands relative to this one.
    painter.drawPixmap(window->mapFromGlobal(list.window()->pos()), list.window()->grab());
  }
  // Without a folder for grabs nothing is written, and the test has checked only that the list
  // opens.
  if (auto grabs = testing::testGrabsDirectory()) {
    const QString path = QString::fromStdString((*grabs / "token-template-field.png").string());
    ASSERT_TRUE(image.save(path));
    std::printf("grab: %s\n", qPrintable(path));
  }
}

}  // namespace
}  // namespace pelora
