/*
 * Clicks, presses and draws checkbox rows that are all bound to the fixture's single boolean, then
 * compares that value with what the row shows. row() adds a row, shows the panel and flushes the
 * layout, so click positions can be computed from real sizes right after it returns. A plain click
 * flips the value, while with Alt held a press writes the default until release. Alt is sent to
 * the panel as a separate key event before the press, and the fixture releases it at the end.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include "EditorControls/ToggleControl.h"
#include "EditorControlsTesting.h"
#include "ObservableValue/ObservableValue.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Palette.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

void altKey(QWidget& target, bool down) {
  QKeyEvent event(down ? QEvent::KeyPress : QEvent::KeyRelease, Qt::Key_Alt, down ? Qt::AltModifier : Qt::NoModifier);
  QApplication::sendEvent(&target, &event);
}

struct ToggleControlTest : ::testing::Test, testing::WithApplication {
  QWidget panel;
  QVBoxLayout* layout = new QVBoxLayout(&panel);
  // Shared by every row of a test. Notifying on every write means that setting the same value
  // again still reaches the rows.
  ObservableValue<bool> value{false, ObservableNotification::onEveryWrite};

  ToggleControlTest() {
    peloraEditorColorScheme(&panel, PeloraEditorColorScheme::dark);
    panel.resize(240, 60);
  }
  // A test may end with Alt still held. The body runs before the members are destroyed, so the
  // panel can still take the release.
  ~ToggleControlTest() override { altKey(panel, false); }

  ToggleControl* row(bool isEnabled = true, bool defaultValue = false) {
    // The label comes from a function, so each row gets a widget of its own.
    auto* toggle = new ToggleControl(ControlBinding<bool>::observable(value), defaultValue, isEnabled,
                                     [] { return new QLabel("Soften"); });
    layout->addWidget(toggle);
    panel.show();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    return toggle;
  }
};

TEST_F(ToggleControlTest, AClickAnywhereFlipsAndAgainFlipsBack) {
  auto* toggle = row();
  const std::vector<std::pair<QWidget*, QPoint>> targets = {
      {toggle->checkbox(), {6, 6}},
      {toggle->label(), {3, 3}},
      {toggle, {toggle->width() - 3, toggle->height() / 2}},  // the empty space
      {toggle, {toggle->width() / 2, 0}},                      // the padding
  };
  bool expected = false;
  for (const auto& [widget, at] : targets) {
    // Two clicks per target bring the value back to false, so every target starts from the same
    // state.
    for (int i = 0; i < 2; ++i) {
      QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, at);
      expected = !expected;
      EXPECT_EQ(value.get(), expected) << widget->metaObject()->className() << " " << at.x() << "," << at.y();
      EXPECT_EQ(toggle->checkbox()->isOn(), expected);
    }
  }
}

TEST_F(ToggleControlTest, WithAltHeldNothingFlipsAndAPressAuditionsTheDefault) {
  // The default is true while the value starts false, so the row counts as changed and has
  // something to audition.
  auto* toggle = row(true, true);
  altKey(panel, true);
  QTest::mousePress(toggle, Qt::LeftButton, Qt::AltModifier, {toggle->width() - 3, 5});
  EXPECT_TRUE(value.get()) << "a changed row shows its default while held";
  EXPECT_TRUE(toggle->checkbox()->isOn());
  QTest::mouseRelease(toggle, Qt::LeftButton, Qt::AltModifier, {toggle->width() - 3, 5});
  EXPECT_FALSE(value.get()) << "and its own value after release, without a flip";

  altKey(panel, true);
  // The value is already false after the release; this write still notifies, and the posted events
  // are flushed before the colour is read.
  value.set(false);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(toggle->label()->palette().color(QPalette::WindowText),
            PeloraEditorColorSchemeTint(styleEnvironment(toggle)))
      << "a changed row's label is drawn in the tint while Alt is held";

  value.set(true);  // now at its default: the press is masked, the click reaches the row
  QTest::mouseClick(toggle, Qt::LeftButton, Qt::AltModifier, {toggle->width() - 3, 5});
  EXPECT_TRUE(value.get());
}

TEST_F(ToggleControlTest, ADisabledRowIsFadedDimmedAndTakesNoClicks) {
  struct Case {
    bool isEnabled;
    bool surroundingsEnabled;
  };
  // The row's own flag and the enabled state of its surroundings each suffice to disable it, and
  // both together look no different.
  for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
    panel.setEnabled(c.surroundingsEnabled);
    auto* toggle = row(c.isEnabled);
    EXPECT_DOUBLE_EQ(toggle->checkbox()->opacity(), ToggleControl::disabledOpacity);
    EXPECT_EQ(toggle->labelLevel(), HierarchicalLevel::tertiary);
    QTest::mouseClick(toggle, Qt::LeftButton, Qt::NoModifier, {5, 5});
    altKey(panel, true);
    // True differs from the default false, so an audition would show up as false after the press.
    value.set(true);
    QTest::mousePress(toggle, Qt::LeftButton, Qt::AltModifier, {5, 5});
    EXPECT_TRUE(value.get()) << "no audition either";
    QTest::mouseRelease(toggle, Qt::LeftButton, Qt::AltModifier, {5, 5});
    altKey(panel, false);
    // The value outlives the row, so it is put back for the next case.
    value.set(false);
    EXPECT_FALSE(value.get());
    delete toggle;
  }
}

TEST_F(ToggleControlTest, TheCheckboxKeepsItsSizeAndTheRowItsPadding) {
  auto* toggle = new ToggleControl(ControlBinding<bool>::observable(value), false, true, [] {
    auto* big = new QLabel("Tall");
    // A label of 40 makes the row 40 + 4 = 44 high while the checkbox stays at 13. With a label
    // lower than 13 the checkbox would set the height, giving 17.
    big->setMinimumHeight(40);
    return big;
  });
  layout->addWidget(toggle);
  auto* small = row();
  for (ToggleControl* t : {toggle, small}) {
    EXPECT_EQ(t->checkbox()->size(), QSize(13, 13));
    EXPECT_EQ(t->height(), std::max(13, t->label()->height()) + 4);
  }
  EXPECT_EQ(toggle->height(), 44);
}

TEST_F(ToggleControlTest, DrawsTheCheckboxOnAndOff) {
  auto* on = row();
  value.set(true);
  QImage image = testing::grab(*on);
  if (auto grabs = testing::testGrabsDirectory())
    image.save(QString::fromStdString((*grabs / "toggle-on.png").string()));
  // The picture covers the whole row, so checkbox coordinates have to be shifted by its position
  // in the row.
  const QPoint origin = on->checkbox()->mapTo(on, QPoint(0, 0));
  // A point in the lower left of the box, outside the area searched for the check mark below, so
  // it shows the plain fill.
  EXPECT_TRUE(testing::near(image.pixel(origin + QPoint(2, 10)), PrimaryBright(styleEnvironment(on)), 3))
      << testing::describe(image.pixel(origin + QPoint(2, 10)));
  // Takes the darkest green level in the 7 × 7 block from 3 to 9, so the check mark is found
  // without relying on its exact pixels.
  int darkest = 255;
  for (int y = 3; y < 10; ++y)
    for (int x = 3; x < 10; ++x) darkest = std::min(darkest, qGreen(image.pixel(origin + QPoint(x, y))));
  EXPECT_LT(darkest, 40) << "a black check mark";
  value.set(false);
  image = testing::grab(*on);
  if (auto grabs = testing::testGrabsDirectory())
    image.save(QString::fromStdString((*grabs / "toggle-off.png").string()));
  EXPECT_EQ(qAlpha(image.pixel(origin + QPoint(6, 6))), 0) << "off is an outline only";
  EXPECT_GT(qAlpha(image.pixel(origin + QPoint(0, 6))), 100);
}

}  // namespace
}  // namespace pelora
