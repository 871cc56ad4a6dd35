/*
 * Measures the gaps, header and row heights that ControlsGroupBox and ToolsStack produce in a 240
 * × 400 panel without margins. place() adds the widget under test with a stretch below it and
 * flushes the layout, after which top() and bottom() give edges in the coordinates of a chosen
 * ancestor. The last test leaves the stretch out, so that the tools themselves are offered the
 * spare room.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "EditorControls/ToolLayouts.h"
#include "EditorControlsTesting.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/StyleEnvironment.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// With a fixed height the expected positions can be worked out exactly; the width is still left to
// the layout.
QWidget* rowOf(int height) {
  auto* row = new QLabel("Row");
  row->setFixedHeight(height);
  return row;
}

struct ToolLayoutsTest : ::testing::Test, testing::WithApplication {
  QWidget panel;
  QVBoxLayout* layout = new QVBoxLayout(&panel);

  ToolLayoutsTest() {
    layout->setContentsMargins(0, 0, 0, 0);
    peloraEditorColorScheme(&panel, PeloraEditorColorScheme::dark);
    panel.resize(240, 400);
  }
  void place(QWidget* widget) {
    layout->addWidget(widget);
    // The stretch takes the height left over, so the widget isn't offered more than it asks for.
    layout->addStretch(1);
    panel.show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  }
  // The second widget must be an ancestor of the first, as mapTo() requires.
  static int top(QWidget* w, QWidget* in) { return w->mapTo(in, QPoint(0, 0)).y(); }
  // One past the last row, unlike QRect::bottom(), so a difference between top and bottom is the
  // gap itself with no correction by 1.
  static int bottom(QWidget* w, QWidget* in) { return top(w, in) + w->height(); }
};

TEST_F(ToolLayoutsTest, AGroupWithoutHeaderStartsAtTheTopAtFullWidth) {
  auto* first = rowOf(20);
  auto* box = new ControlsGroupBox({first, rowOf(20)});
  place(box);
  EXPECT_EQ(box->header(), nullptr);
  EXPECT_EQ(top(first, box), 0);
  EXPECT_EQ(first->width(), 240);
}

TEST_F(ToolLayoutsTest, ATrailingWidgetAloneMakesAHeaderWithAnEmptyLabel) {
  auto* button = new QPushButton("x");
  auto* first = rowOf(20);
  // The label is null and only the trailing widget is given; the group then supplies an empty
  // label of its own.
  auto* box = new ControlsGroupBox(false, nullptr, button, {first});
  place(box);
  ASSERT_NE(box->header(), nullptr);
  ASSERT_NE(box->label(), nullptr);
  EXPECT_TRUE(static_cast<QLabel*>(box->label())->text().isEmpty());
  EXPECT_EQ(button->mapTo(box, QPoint(button->width(), 0)).x(), 240) << "pushed to the trailing edge";
  EXPECT_EQ(top(first, box) - bottom(box->header(), box), ControlsGroupBox::headerSpacing);
}

TEST_F(ToolLayoutsTest, AHeaderTextShowsInUpperCaseSecondaryAndMedium) {
  auto* title = new QLabel("Colour grading");
  auto* box = new ControlsGroupBox(false, title, {rowOf(20)});
  place(box);
  // The group rewrites the text of the label it is given, so the caller's widget itself now reads
  // in capitals.
  EXPECT_EQ(title->text(), "COLOUR GRADING");
  EXPECT_EQ(title->font().weight(), QFont::Medium);
  EXPECT_EQ(title->palette().color(QPalette::WindowText),
            styleEnvironment(&panel).foreground(HierarchicalLevel::secondary));
  auto* empty = new QLabel("");
  EXPECT_NE(ControlsGroupBox(true, empty, {}).header(), nullptr) << "an empty text still makes a header";
}

TEST_F(ToolLayoutsTest, GapsBetweenGroupsRowsAndAcrossASpacer) {
  auto* a = rowOf(20);
  auto* b = rowOf(20);
  auto* c = rowOf(20);
  // Rows of 20 land at a 0–20, b 30–50 and, across the spacer, c 70–90. The next group then starts
  // at 90 + 30 = 120.
  auto* first = new ControlsGroupBox({a, b, new ControlSpacer(), c});
  auto* tightTitle = new QLabel("Tight");
  auto* tightRow = rowOf(20);
  // The first argument picks the gap under the header: 8 when true, 16 when false.
  auto* tight = new ControlsGroupBox(true, tightTitle, {tightRow});
  auto* looseTitle = new QLabel("Loose");
  auto* looseRow = rowOf(20);
  auto* loose = new ControlsGroupBox(false, looseTitle, {looseRow});
  auto* tools = new ToolsStack({first, tight, loose});
  place(tools);
  if (auto grabs = testing::testGrabsDirectory())
    testing::grab(panel).save(QString::fromStdString((*grabs / "layouts.png").string()));
  EXPECT_EQ(top(b, tools) - bottom(a, tools), 10);
  EXPECT_EQ(top(c, tools) - bottom(b, tools), 20);
  EXPECT_EQ(top(tight, tools) - bottom(first, tools), 30);
  EXPECT_EQ(top(loose, tools) - bottom(tight, tools), 30);
  EXPECT_EQ(top(tightRow, tools) - bottom(tight->header(), tools), 8);
  EXPECT_EQ(top(looseRow, tools) - bottom(loose->header(), tools), 16);
}

TEST_F(ToolLayoutsTest, ARoomierPlaceKeepsTheGapsAndTheRowsAtTheirHeight) {
  // Rows that would grow if offered room, in a panel much taller than the
  // tools, with nothing else to take the room.
  auto* a = new QLabel("A");
  auto* b = new QLabel("B");
  auto* title = new QLabel("Group");
  auto* row = new QLabel("Row");
  auto* first = new ControlsGroupBox({a, b});
  auto* second = new ControlsGroupBox(false, title, {row});
  auto* tools = new ToolsStack({first, second});
  layout->addWidget(tools);
  panel.show();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
  // Makes sure that at least 100 points really are spare; without them the checks below would hold
  // even if rows could grow.
  ASSERT_GT(panel.height(), tools->sizeHint().height() + 100);
  EXPECT_EQ(top(a, tools), 0);
  EXPECT_EQ(a->height(), a->sizeHint().height());
  EXPECT_EQ(top(b, tools) - bottom(a, tools), 10);
  EXPECT_EQ(top(second, tools) - bottom(first, tools), 30);
  EXPECT_EQ(second->header()->height(), second->header()->sizeHint().height());
  EXPECT_EQ(top(row, tools) - bottom(second->header(), tools), 16);
}

}  // namespace
}  // namespace pelora
