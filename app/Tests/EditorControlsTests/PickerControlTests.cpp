/*
 * Checks a picker row made of a label line above a face that shows the selection text and opens a
 * menu. Two ways of writing are kept apart: a double-click on the label writes the default through
 * the row's binding, while menu choices go wherever the caller's actions send them. The panel
 * around the row supplies the colour scheme, the label visibility and possibly a disabled state,
 * and the tests read the effect from colours, opacities and geometry. Posted events have to be
 * delivered before geometry is read.
 */
#include <gtest/gtest.h>

#include <QActionGroup>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>
#include <QVBoxLayout>

#include "EditorControls/PickerControl.h"
#include "EditorControls/SliderColorScheme.h"
#include "EditorControlsTesting.h"
#include "ObservableValue/ObservableValue.h"
#include "PeloraStyles/ColorSchemes.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// Sends one event straight to the widget, so a double-click can be delivered without the presses
// before it. A release reports no button as still held, while the other types report the left one.
void mouse(QWidget& target, QEvent::Type type) {
  const QPointF at(3, 3);
  QMouseEvent event(type, at, target.mapToGlobal(at), Qt::LeftButton,
                    type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

// A picker over three modes in a panel of an editor scheme; the menu's
// choices write through their own binding.
struct PickerControlTest : ::testing::Test, testing::WithApplication {
  QWidget panel;
  QVBoxLayout* layout = new QVBoxLayout(&panel);
  // Starts away from the rows' default of 0, so that writing the default is visible.
  ObservableValue<int> value{2, ObservableNotification::onEveryWrite};
  // Choices are recorded here and leave value alone, which shows whether the row writes anything
  // by itself.
  std::vector<int> menuWrites;

  PickerControlTest() {
    peloraEditorColorScheme(&panel, PeloraEditorColorScheme::dark);
    panel.resize(200, 80);
  }

  PickerControl<int>* row(bool isEnabled = true, QString text = "Natural") {
    auto* picker = new PickerControl<int>(
        ControlBinding<int>::observable(value), 0, isEnabled, std::move(text), [] { return new QLabel("Mode"); },
        [this](QMenu* menu) {
          // The check mark comes from the value at the moment the menu is filled. Each action
          // captures its own choice by copy, because the loop variable is gone when it triggers.
          for (int choice : {0, 1, 2}) {
            QAction* action = menu->addAction(QString("Choice %1").arg(choice));
            action->setCheckable(true);
            action->setChecked(choice == value.get());
            QObject::connect(action, &QAction::triggered, [this, choice] { menuWrites.push_back(choice); });
          }
        });
    layout->addWidget(picker);
    panel.show();
    QCoreApplication::sendPostedEvents();
    // Delivering the first batch can post new layout requests; this second call handles them, so
    // geometry is settled when the row is returned.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return picker;
  }
  int gap(PickerControl<int>* picker) const {
    // QRect::bottom is the last row inside the rectangle, hence the −1: a label ending at 15 and a
    // face starting at 20 leave a gap of 4.
    return picker->face()->geometry().top() - picker->labelLine()->geometry().bottom() - 1;
  }
};

TEST_F(PickerControlTest, HiddenLabelsLeaveTheFaceAlone) {
  // Set on the panel before the row exists, and the row picks it up from there.
  backport(&panel).labelsVisibility(LabelsVisibility::hidden);
  auto* picker = row();
  EXPECT_FALSE(picker->labelLine()->isVisible());
  // A top of 0 shows that the hidden label leaves no spacing behind.
  EXPECT_EQ(picker->face()->geometry().top(), 0);
  EXPECT_EQ(picker->height(), picker->face()->height());
}

TEST_F(PickerControlTest, ADoubleClickOnTheLabelWritesTheDefaultASingleClickNothing) {
  auto* picker = row();
  mouse(*picker->label(), QEvent::MouseButtonPress);
  mouse(*picker->label(), QEvent::MouseButtonRelease);
  EXPECT_EQ(value.get(), 2);
  mouse(*picker->label(), QEvent::MouseButtonDblClick);
  EXPECT_EQ(value.get(), 0);
}

// The text is what the caller passed in, so a new value does not change it. The ampersand stays as
// written and is not taken as a mnemonic marker.
TEST_F(PickerControlTest, TheFaceShowsTheSelectionTextWhateverTheValue) {
  auto* picker = row(true, "Anything & more");
  value.set(1);
  EXPECT_EQ(picker->face()->shownText(), "Anything & more");
}

TEST_F(PickerControlTest, ADisabledRowIsDimmedAndTakesNoClicks) {
  // Covers both ways of being disabled: first the row itself in an enabled panel, then an enabled
  // row in a disabled panel. Both must look and behave alike.
  for (bool surroundingsDisabled : {false, true}) {
    panel.setEnabled(!surroundingsDisabled);
    auto* picker = row(surroundingsDisabled);
    EXPECT_EQ(picker->labelLevel(), HierarchicalLevel::tertiary);
    EXPECT_EQ(picker->face()->level(), HierarchicalLevel::tertiary);
    EXPECT_DOUBLE_EQ(picker->face()->chevronOpacity(), 0.3);
    EXPECT_DOUBLE_EQ(picker->face()->backgroundOpacity(), 0.5);
    QTest::mouseClick(picker->face(), Qt::LeftButton, Qt::NoModifier, {10, 5});
    EXPECT_FALSE(picker->menu()->isVisible());
    mouse(*picker->label(), QEvent::MouseButtonDblClick);
    EXPECT_EQ(value.get(), 2);
    const QImage image = testing::grab(*picker);
    const QColor bar = PeloraEditorColorSchemeSliderBarBackgroundStyle(styleEnvironment(picker));
    // Probes the bar near the left edge of the face. Its opacity of 0.5 makes the alpha about 128,
    // and the stored red is scaled by that alpha, so it is unpremultiplied before being compared
    // with the scheme's colour.
    const QRgb at = image.pixel(picker->face()->geometry().topLeft() + QPoint(3, 12));
    EXPECT_NEAR(qAlpha(at), 128, 3) << testing::describe(at);
    EXPECT_NEAR(qRed(qUnpremultiply(at)), bar.red(), 3);
    delete picker;
  }
}

TEST_F(PickerControlTest, ALabelEnabledAgainWhileAltIsHeldIsTinted) {
  auto* picker = row();
  auto alt = [&](bool down) {
    QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Alt, down ? Qt::AltModifier : Qt::NoModifier);
    // The key goes to the panel, not to the label, so the label has to learn of Alt from its
    // surroundings.
    QApplication::sendEvent(&panel, &event);
  };
  const QColor tint = PeloraEditorColorSchemeTint(styleEnvironment(picker));
  const QColor primary = styleEnvironment(&panel).foreground(HierarchicalLevel::primary);
  const QColor tertiary = styleEnvironment(&panel).foreground(HierarchicalLevel::tertiary);
  auto labelColor = [&] { return picker->label()->palette().color(QPalette::WindowText); };
  // Emphasis and highlight both follow the enabled state, in either order.
  alt(true);
  EXPECT_EQ(labelColor(), tint);
  // Disabling wins over the held key and gives the tertiary colour. Enabling again must bring back
  // the tint and not the primary colour, since Alt has not been released.
  panel.setEnabled(false);
  EXPECT_EQ(labelColor(), tertiary);
  panel.setEnabled(true);
  EXPECT_EQ(labelColor(), tint);
  alt(false);
  EXPECT_EQ(labelColor(), primary);
}

TEST_F(PickerControlTest, TheLabelSitsCloserUnderDarkSchemes) {
  const std::pair<PeloraEditorColorScheme, int> cases[] = {{PeloraEditorColorScheme::light, 4},
                                                           {PeloraEditorColorScheme::mid, 4},
                                                           {PeloraEditorColorScheme::dark, 3},
                                                           {PeloraEditorColorScheme::darkest, 3}};
  for (const auto& [scheme, expected] : cases) {
    peloraEditorColorScheme(&panel, scheme);
    auto* picker = row();
    EXPECT_EQ(gap(picker), expected) << int(scheme);
    delete picker;
  }
  // The loop above builds a new row for each scheme; from here a single row stays shown while the
  // scheme changes under it.
  auto* shown = row();
  for (const auto& [scheme, expected] : cases) {
    peloraEditorColorScheme(&panel, scheme);
    // The new spacing takes effect with the layout, so pending requests are delivered before
    // measuring.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    EXPECT_EQ(gap(shown), expected) << "a shown row follows a change of scheme " << int(scheme);
  }
}

TEST_F(PickerControlTest, ALongTextKeepsTheChevronAtTheTrailingEdge) {
  auto* shortRow = row(true, "A");
  auto* longRow = row(true, QString("Very long selection text ").repeated(6));
  for (auto* picker : {shortRow, longRow}) {
    const auto* face = picker->face();
    // Short or long, the text must not affect the width: the face fills the panel between the
    // layout's margins.
    EXPECT_EQ(face->width(), panel.contentsRect().width() - layout->contentsMargins().left() -
                                 layout->contentsMargins().right());
    EXPECT_NEAR(face->chevronRect().right(), face->width() - 5, 0.01);
    // shownText is the text after shortening, so it has to fit the text area even for the long
    // row, where it ends in an ellipsis.
    EXPECT_LE(QFontMetrics(face->font()).horizontalAdvance(face->shownText()), face->textRect().width());
  }
  EXPECT_TRUE(longRow->face()->shownText().endsWith(QChar(0x2026)));
  EXPECT_GE(shortRow->face()->height(), 24) << "minimum height 16 plus padding";
  if (auto grabs = testing::testGrabsDirectory())
    testing::grab(panel).save(QString::fromStdString((*grabs / "picker.png").string()));
}

TEST_F(PickerControlTest, AClickOnTheFaceOpensTheMenuWhoseChoicesWriteThroughTheCallersBinding) {
  auto* picker = row();
  // Clicks at the far right of the face, away from the text, since the whole face opens the menu.
  // The menu is still visible once the click has returned, so opening it does not block.
  QTest::mouseClick(picker->face(), Qt::LeftButton, Qt::NoModifier, {picker->face()->width() - 4, 20});
  ASSERT_TRUE(picker->menu()->isVisible());
  EXPECT_EQ(picker->menu()->actions().size(), 3);
  EXPECT_TRUE(picker->menu()->actions()[2]->isChecked());
  picker->menu()->actions()[1]->trigger();
  // Triggering an action from code does not close the menu, so it is hidden explicitly.
  picker->menu()->hide();
  EXPECT_EQ(menuWrites, std::vector<int>{1});
  EXPECT_EQ(value.get(), 2) << "the row itself writes nothing for a choice";
}

}  // namespace
}  // namespace pelora
