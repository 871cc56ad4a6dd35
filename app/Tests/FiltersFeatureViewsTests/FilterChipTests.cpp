// The chip's texts and clear button, and the popover's sections and clicks.
#include <gtest/gtest.h>

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTest>

#include "FiltersFeatureViews/FilterChip.h"
#include "PeloraStyles/ColorSchemes.h"
#include "TestSupport/TestSupport.h"
#include "ViewTesting.h"

namespace pelora {
namespace {

// Options 0 and 1 form the March section, 2 and 3 the April one. Tests below name options by these
// positions, so reordering the list changes what they mean.
std::vector<ChipOption> twoSections() {
  return {{"Mar 5, 2024", "March 2024", 3},
          {"Mar 9, 2024", "March 2024", 1},
          {"Apr 1, 2024", "April 2024", 0},
          {"Apr 2, 2024", "April 2024", 2}};
}

// Records each selection the chip asks to store but does not feed it back; a test plays the
// store's part by calling setContent itself. The callback captures this, so a Harness must stay
// where it was built, and writes is declared first so that it outlives the chip.
struct Harness {
  std::vector<std::set<int>> writes;
  FilterChip chip{"Camera", "Cameras", ChipActions{[this](const std::set<int>& s) { writes.push_back(s); }, {}, {}}};
};

// Zero gives the bare singular name, one the count with the singular, and more the count with the
// plural. Digits are not grouped, so 1200 stays "1200".
TEST(FilterChip, LabelCountsTheWholeSelection) {
  struct Case {
    int count;
    const char* label;
  };
  for (const Case& c : {Case{0, "Camera"}, Case{1, "1 Camera"}, Case{3, "3 Cameras"}, Case{1200, "1200 Cameras"}})
    EXPECT_EQ(chipLabel("Camera", "Cameras", c.count), c.label);
}

TEST(FilterChip, HelpSaysFixedNothingOrThePickedTitlesInOptionOrder) {
  ChipContent content{{{"A", {}, 1}, {"C", {}, 1}, {"B", {}, 1}}, {}, 0, false};
  EXPECT_EQ(chipHelp("Camera", content), "No camera filters are enabled");
  // Positions 0 and 2 are A and B, since C sits between them. The help therefore reads "A, B" and
  // leaves C out.
  content.selected = {2, 0};
  content.selectionCount = 3;  // one value has no option and adds nothing
  EXPECT_EQ(chipHelp("Camera", content), "Filtering to: A, B");
  // Being fixed wins over the picked titles, although the selection is still there.
  content.isFixed = true;
  EXPECT_EQ(chipHelp("Camera", content), "Camera is set by the sidebar selection");
}

TEST(FilterChip, ClearButtonOnlyForAnUnfixedSelectionAndItEmptiesIt) {
  testing::application();
  Harness h;
  h.chip.show();
  // isHidden asks about the button's own hidden flag, so the answer does not depend on whether its
  // parents are on screen.
  EXPECT_TRUE(h.chip.clearButton()->isHidden());
  EXPECT_EQ(h.chip.labelText(), "Camera");
  h.chip.setContent({{{"A", {}, 1}, {"B", {}, 1}}, {0, 1}, 2, false});
  EXPECT_FALSE(h.chip.clearButton()->isHidden());
  EXPECT_EQ(h.chip.labelText(), "2 Cameras");
  QTest::mouseClick(h.chip.clearButton(), Qt::LeftButton);
  // Clearing is one write of an empty set, not one write for each removed option.
  ASSERT_EQ(h.writes.size(), 1u);
  EXPECT_TRUE(h.writes[0].empty());

  // The same selection, now fixed: the label still counts it, but the user can no longer clear it.
  // The look reads active, fixed, not hovered.
  h.chip.setContent({{{"A", {}, 1}, {"B", {}, 1}}, {0, 1}, 2, true});
  EXPECT_TRUE(h.chip.clearButton()->isHidden());
  EXPECT_EQ(h.chip.labelText(), "2 Cameras");
  EXPECT_EQ(h.chip.look(), (ChipLook{true, true, false}));
  EXPECT_EQ(h.chip.removeTitle(), "Remove Camera Filter");
}

TEST(FilterChip, LongLabelsStayWithin180) {
  testing::application();
  FilterChip chip("An Extremely Long Facet Name That Never Ends", "Names", {});
  chip.show();
  // adjustSize gives the chip the size it asks for itself, so the width checked is its own wish
  // and not one imposed by a layout.
  chip.adjustSize();
  EXPECT_LE(chip.width(), 180);
}

TEST(FilterChip, SectionsAreRunsOfAdjacentEqualSections) {
  // X occurs at position 1 and again at 3 and 4 with Y between them, so it yields two sections.
  // Options are neither reordered nor merged, and the leading option without a section gets a
  // group with an empty title.
  std::vector<ChipOption> options = {{"a", {}, 0}, {"b", "X", 0}, {"c", "Y", 0}, {"d", "X", 0}, {"e", "X", 0}};
  const std::vector<PopoverSection> expected = {{{}, {0}}, {"X", {1}}, {"Y", {2}}, {"X", {3, 4}}};
  EXPECT_EQ(popoverSections(options), expected);
}

TEST(FilterChip, HeaderClicks) {
  const PopoverSection april{"April 2024", {2, 3}};
  // Holds the selection before the click, whether Ctrl was down, and the selection expected after
  // it. Option 0 lies outside the April section, so it shows what happens to picks made elsewhere.
  struct Case {
    std::set<int> before;
    bool ctrl;
    std::set<int> after;
  };
  const Case cases[] = {
      {{0, 2}, false, {2, 3}},    // a plain click replaces everything
      {{0, 2}, true, {0, 2, 3}},  // Ctrl adds the rest of the section
      {{0, 2, 3}, true, {0}},     // and with all of it picked removes it
      {{}, true, {2, 3}},
  };
  for (const Case& c : cases) EXPECT_EQ(headerClickSelection(april, c.before, c.ctrl), c.after);
}

TEST(FilterChip, PopoverHeadersActOnClickAndAreNoRowsOfTheSelection) {
  testing::application();
  Harness h;
  h.chip.setContent({twoSections(), {0, 2}, 2, false});
  h.chip.show();
  h.chip.openPopover();
  PopoverView* popover = h.chip.popover();
  ASSERT_TRUE(popover->isVisible());
  EXPECT_EQ(popover->size(), QSize(280, 220));
  QListWidget* list = popover->list();
  EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
  // Section 1 is April. Headers are items of the same list as the options, so an option's position
  // is not its row; optionItem and headerItem do the lookup.
  QListWidgetItem* april = popover->headerItem(1);
  ASSERT_NE(april, nullptr);
  EXPECT_FALSE(april->flags().testFlag(Qt::ItemIsSelectable));

  // visualItemRect answers in viewport coordinates, which is why the clicks go to the viewport and
  // not to the list. The point is reused below, where the options stay the same and only the
  // selection changes.
  const QPoint header = list->visualItemRect(april).center();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, header);
  ASSERT_EQ(h.writes.size(), 1u);
  EXPECT_EQ(h.writes.back(), (std::set<int>{0, 2, 3}));
  EXPECT_TRUE(popover->optionItem(3)->isSelected());

  // Hands the written selection back as a store would. April is now picked completely, so the same
  // Ctrl click removes 2 and 3 and leaves 0.
  h.chip.setContent({twoSections(), {0, 2, 3}, 3, false});
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier, header);
  EXPECT_EQ(h.writes.back(), (std::set<int>{0}));

  // Without Ctrl the header's section replaces the whole selection, so option 0 is gone.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, header);
  EXPECT_EQ(h.writes.back(), (std::set<int>{2, 3}));
  EXPECT_EQ(h.writes.size(), 3u);

  // A plain click on an option picks it alone; Ctrl adds another.
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, list->visualItemRect(popover->optionItem(1)).center());
  EXPECT_EQ(h.writes.back(), (std::set<int>{1}));
  QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::ControlModifier,
                    list->visualItemRect(popover->optionItem(0)).center());
  EXPECT_EQ(h.writes.back(), (std::set<int>{0, 1}));
  popover->hide();
}

TEST(FilterChip, PopoverShowsTheEmptyTextAndTheFixedNote) {
  testing::application();
  Harness h;
  h.chip.show();
  h.chip.openPopover();
  // isVisible is true only when the parents are shown too, so the popover has to be open for these
  // checks.
  EXPECT_TRUE(h.chip.popover()->emptyLabel()->isVisible());
  EXPECT_EQ(h.chip.popover()->emptyLabel()->text(), "No Cameras");
  EXPECT_FALSE(h.chip.popover()->fixedNote()->isVisible());
  // The content changes while the popover is open, and the open popover must follow: one option
  // removes the empty text, and being fixed brings up the note.
  h.chip.setContent({{{"A", {}, 1}}, {}, 0, true});
  EXPECT_FALSE(h.chip.popover()->emptyLabel()->isVisible());
  EXPECT_TRUE(h.chip.popover()->fixedNote()->isVisible());
  h.chip.popover()->hide();
}

TEST(FilterChip, PopoverRunsTheTaskWhileShown) {
  testing::application();
  int started = 0;
  // The second action is the task of the popover. Counting its calls shows that showing the chip
  // starts nothing and that each opening starts it afresh.
  FilterChip chip("Lens", "Lenses", ChipActions{{}, [&] { ++started; return StoreTask(); }, {}});
  chip.show();
  EXPECT_EQ(started, 0);
  chip.openPopover();
  EXPECT_EQ(started, 1);
  EXPECT_TRUE(chip.look().isHover);  // highlighted while the popover is open
  chip.popover()->hide();
  EXPECT_FALSE(chip.look().isHover);
  chip.openPopover();
  EXPECT_EQ(started, 2);
  chip.popover()->hide();
}

}  // namespace
}  // namespace pelora

namespace pelora {
namespace {

// Chips and a popover drawn in the bar's container, for looking at.
TEST(FilterChip, DrawsInTheContainer) {
  testing::application();
  QWidget root;
  applyCanvasColor(&root, CanvasColor::darkGray);
  auto* container = new FiltersContainer(&root);
  auto* idle = new FilterChip("Lens", "Lenses", {}, container);
  auto* active = new FilterChip("Camera", "Cameras", {}, container);
  auto* fixed = new FilterChip("File Type", "File Types", {}, container);
  active->setContent({{{"A", {}, 1}, {"B", {}, 1}}, {0, 1}, 2, false});
  fixed->setContent({{{"JPEG", {}, 1}}, {0}, 1, true});
  for (FilterChip* chip : {idle, active, fixed}) container->row()->addWidget(chip);
  // The container takes its size from the chips, so this has to follow adding them to the row; the
  // root is then sized around it.
  container->adjustSize();
  root.resize(container->width() + 20, container->height() + 20);
  container->move(10, 5);
  root.show();
  const QImage image = root.grab().toImage();
  if (auto grabs = testing::testGrabsDirectory())
    image.save(QString::fromStdString((*grabs / "pelora-filter-chips.png").string()));
  // The idle chip is filled (the canvas grey at 40 % over the bar), the
  // active one only outlined (the bar shows through its middle).
  const QColor bar = image.pixelColor(container->x() + 3, container->y() + container->height() / 2);
  // A chip's geometry is relative to the container, so it is moved by the container's position to
  // give a point in the image. Widget and image coordinates agree only at a device pixel ratio of
  // 1.
  const QPoint activeMiddle = active->geometry().translated(container->pos()).center();
  // The sample lies nine pixels above the centre, still inside the outline, and must have exactly
  // the bar's colour.
  EXPECT_EQ(image.pixelColor(activeMiddle.x(), activeMiddle.y() - 9), bar);
  const QRect idleBox = idle->geometry().translated(container->pos());
  EXPECT_NE(image.pixelColor(idleBox.left() + 4, idleBox.center().y()), bar);

  auto options = twoSections();
  // The extra option has the same section as the last two, so it joins the April run as position
  // 4. Its long title shows how the popover draws text wider than its rows.
  options.push_back({"Acme Optical Super Telephoto 150-600mm F5-6.3 DG OS HSM Sports Edition", "April 2024", 12});
  fixed->setContent({options, {0}, 1, true});
  fixed->openPopover();
  // Lets pending layout and paint events run before the popover is grabbed.
  QCoreApplication::processEvents();
  if (auto grabs = testing::testGrabsDirectory())
    fixed->popover()->grab().save(QString::fromStdString((*grabs / "pelora-filter-popover.png").string()));
  fixed->popover()->hide();
}

}  // namespace
}  // namespace pelora
