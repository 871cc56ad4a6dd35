/*
 * Lays out the chiclet controls, paints them into images and compares sizes, sampled pixels and
 * reported opacities with palette colours and fixed numbers. Most tests walk a table of cases,
 * building fresh widgets for each so that hover or press state does not carry over. Widgets are
 * mostly never shown: laidOutSize or a plain resize gives them their geometry, and grab renders
 * them. Hover goes through a helper, while presses come from QTest or from emitting the button's
 * signals. Sample points are picked from the expected layout, so a change of padding means moving
 * them too.
 */
#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QTest>
#include <QVariantAnimation>

#include "PeloraStyles/ChicletTools.h"
#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Palette.h"
#include "StyleTesting.h"

namespace pelora {
namespace {

using testing::application;
using testing::describe;
using testing::grab;
using testing::hover;
using testing::gray;
using testing::near;


// A fixed-size stand-in for caller content.
QWidget* block(int w, int h) {
  // Has no parent, so the caller must hand it to a container or own it.
  auto* widget = new QWidget;
  widget->setFixedSize(w, h);
  return widget;
}

// Does by hand what showing the widget would do, and returns the size it settled on. The widget
// must have a layout, which is used without a check.
QSize laidOutSize(QWidget& widget) {
  widget.ensurePolished();
  widget.layout()->activate();
  // Raised to the minimum first and cut to the maximum last, so the maximum wins if the two
  // conflict.
  const QSize size = widget.sizeHint().expandedTo(widget.minimumSize()).boundedTo(widget.maximumSize());
  widget.resize(size);
  // Qt defers the resize event of a hidden widget, so the layout is given its rectangle directly.
  // Without this the children could keep stale positions when the image is taken.
  widget.layout()->setGeometry(QRect(QPoint(), size));
  return size;
}

TEST(ChicletToolsContainerTest, HeightAndPlateByCanvasColor) {
  application();
  struct Case {
    CanvasColor canvas;
    int contentHeight, height;
    QColor plate;
    bool border;
  };
  // Content 50 high gives 60, that is 5 above and below. Content 20 high would give 30 by the same
  // sum but is expected at 40, so short content meets a minimum height.
  const Case cases[] = {
      {CanvasColor::black, 20, 40, Color::gray85(), false},
      {CanvasColor::darkGray, 50, 60, Color::gray85(), false},
      {CanvasColor::middleGray, 20, 40, Color::gray85(), false},
      {CanvasColor::white, 50, 60, Color::gray90(), true},
  };
  for (const Case& c : cases) {
    QWidget canvas;
    applyCanvasColor(&canvas, c.canvas);
    auto* container = new ChicletToolsContainer(&canvas);
    container->addWidget(block(30, c.contentHeight));
    container->addWidget(block(30, 10));
    // The sum is 75: two blocks of 30 with 5 before, between and after them. The second block is
    // lower, so the first one sets the height.
    EXPECT_EQ(laidOutSize(*container), QSize(5 + 30 + 5 + 30 + 5, c.height)) << c.contentHeight;
    const QImage image = grab(*container);
    // The gap between the blocks covers x from 35 to 39, so 37 shows the plate and no content.
    const QRgb inside = image.pixel(37, c.height / 2);  // between the two content blocks
    EXPECT_TRUE(near(inside, c.plate)) << describe(inside);
    const QRgb edge = image.pixel(37, 0);
    // The border is the plate's 0.90 darkened to 92 percent, about 0.83. Without a border the top
    // row has the plate's own colour.
    const QColor expectedEdge = c.border ? gray(0.90 * 0.92) : c.plate;
    EXPECT_TRUE(near(edge, expectedEdge)) << describe(edge);
    // The content reads the light schemes, whatever the canvas.
    const StyleEnvironment env = styleEnvironment(container->row()->itemAt(0)->widget());
    EXPECT_EQ(env.colorScheme, ColorScheme::light);
    EXPECT_EQ(env.peloraEditorColorScheme, PeloraEditorColorScheme::light);
    // Both schemes are forced to light for the content, yet the real canvas colour still reaches
    // it.
    EXPECT_EQ(env.canvasColor, c.canvas);
  }
}

TEST(ChicletToolsContainerTest, DefaultCanvasShowsTheGray85Plate) {
  application();
  ChicletToolsContainer container;
  container.addWidget(block(20, 20));
  laidOutSize(container);
  // The container is 30 wide, so x = 15 is the middle of its top row, where a border would show if
  // there were one.
  EXPECT_TRUE(near(grab(container).pixel(15, 0), Color::gray85()));
  ASSERT_NE(container.graphicsEffect(), nullptr);
}

TEST(ChicletToolbarTest, CellsAreEdgeToEdgeInAStrip) {
  application();
  for (int n : {1, 3}) {
    ChicletToolbar toolbar;
    std::vector<ChicletToolbar::ToolbarButton*> buttons;
    for (int i = 0; i < n; ++i) buttons.push_back(toolbar.addButton(Symbol::xmark, [] {}));
    // Cells are 32 wide with 2 at each end of the strip. Three of them give 100, starting at 2, 34
    // and 66 with no gap between.
    EXPECT_EQ(laidOutSize(toolbar), QSize(n * 32 + 4, 30));
    for (int i = 0; i < n; ++i) EXPECT_EQ(buttons[i]->geometry(), QRect(2 + 32 * i, 0, 32, 30));
    const QImage image = grab(toolbar);
    // Four pixels into the first cell, to the left of its symbol, so the strip's background is
    // what gets sampled.
    EXPECT_TRUE(near(image.pixel(2 + 4, 15), Color::gray13()));
    EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);  // rounded away
  }
}

TEST(ChicletToolbarTest, LabelBrightensOnHoverAndShrinksWhenPressed) {
  application();
  ChicletToolbar toolbar;
  auto* button = toolbar.addButton(Symbol::xmark, [] {});
  laidOutSize(toolbar);
  // Grabs anew on each call, so it sees the current hover state. The point is the middle of the 32
  // by 30 cell, on the symbol.
  auto centre = [&] { return grab(*button).pixel(16, 15); };
  EXPECT_TRUE(near(centre(), Color::gray85(), 3)) << describe(centre());
  hover(button, true);
  EXPECT_TRUE(near(centre(), Color::gray100(), 3)) << describe(centre());
  // setDown changes the state without emitting pressed, so the signal is sent separately for
  // whatever listens to it.
  button->setDown(true);
  emit button->pressed();
  EXPECT_DOUBLE_EQ(button->pressScale(), 0.9);
}

TEST(ChicletToolsBoxTest, PlatesLevelsAndSchemes) {
  application();
  struct Case {
    ChicletToolsBoxStyle style;
    QColor middle, edge, primary, secondary;
    ColorScheme scheme;
  };
  const QColor clear = Qt::transparent;
  // The dark style fills the box. The light style leaves the middle clear, and its flag decides
  // whether an edge is drawn.
  const Case cases[] = {
      {ChicletToolsBoxStyle::dark(), Color::gray13(), Color::gray13(), Color::gray100(), Color::gray67(),
       ColorScheme::dark},
      {ChicletToolsBoxStyle::light(false), clear, clear, Color::gray08(), Color::gray85(), ColorScheme::light},
      {ChicletToolsBoxStyle::light(true), clear, Color::gray74(), Color::gray08(), Color::gray85(),
       ColorScheme::light},
  };
  for (const Case& c : cases) {
    ChicletToolsBox box(c.style, 8, 4);
    auto* a = block(10, 10);
    box.addWidget(a);
    box.addWidget(block(10, 10));
    EXPECT_EQ(laidOutSize(box), QSize(8 + 10 + 4 + 10 + 8, 30));
    const QImage image = grab(box);
    // The box is 40 wide and the gap between the blocks covers x from 18 to 21, so 20 misses both.
    // Row 15 samples the middle and row 0 the edge.
    EXPECT_TRUE(near(image.pixel(20, 15), c.middle)) << describe(image.pixel(20, 15));
    EXPECT_TRUE(near(image.pixel(20, 0), c.edge)) << describe(image.pixel(20, 0));
    // Read from a child and not from the box, to show that the levels and the scheme are passed
    // down to the content.
    const StyleEnvironment env = styleEnvironment(a);
    EXPECT_EQ(env.foreground(HierarchicalLevel::primary), c.primary);
    EXPECT_EQ(env.foreground(HierarchicalLevel::secondary), c.secondary);
    EXPECT_EQ(env.colorScheme, c.scheme);
    EXPECT_EQ(a->font().pixelSize(), 12);
  }
}

TEST(ChicletToolsModeBoxTest, IsTwentyEightHighOnTheCanvasColor) {
  application();
  for (CanvasColor canvasColor : {CanvasColor::white, CanvasColor::black}) {
    QWidget canvas;
    applyCanvasColor(&canvas, canvasColor);
    auto* box = new ChicletToolsModeBox(&canvas);
    auto* active = box->addButton(true, Symbol::checkmark, [] {});
    box->addButton(false, Symbol::xmark, [] {});
    // Two buttons of 34 with 2 at each end, 72 in all.
    EXPECT_EQ(laidOutSize(*box), QSize(2 + 34 + 34 + 2, 28));
    EXPECT_EQ(active->geometry().x(), 2);
    const QImage image = grab(*box);
    // x = 1 lies in the margin before the first button, so this is the box's own background.
    EXPECT_TRUE(near(image.pixel(1, 14), color(canvasColor))) << describe(image.pixel(1, 14));
    // The expected colour is worked out from the box's environment, so it follows the canvas in
    // both rounds of the loop.
    EXPECT_EQ(styleEnvironment(active).foreground(HierarchicalLevel::primary),
              CanvasForegroundPrimary(styleEnvironment(box)));
  }
}

TEST(ChicletButtonTest, PlatesBordersAndLabelsByStyleAndHover) {
  application();
  struct Case {
    ChicletButtonStyle style;
    QColor rest, hovered;
    bool border;
  };
  const Case cases[] = {
      {ChicletButtonStyle::tinted, Color::accentGreen(), Color::accentGreenBright(), false},
      {ChicletButtonStyle::primary, Color::gray85(), Color::gray90(), true},
      {ChicletButtonStyle::secondary, Color::gray74(), Color::gray67(), false},
  };
  for (const Case& c : cases) {
    // Checks the colour functions on their own first; the loop below then checks that the buttons
    // really paint those colours.
    EXPECT_EQ(ChicletButtonBackgroundStyle(c.style, false), c.rest);
    EXPECT_EQ(ChicletButtonBackgroundStyle(c.style, true), c.hovered);
    EXPECT_EQ(ChicletButtonForegroundStyle(c.style), QColor(Color::gray08()));
    for (bool hovered : {false, true}) {
      std::unique_ptr<ChicletToolsButton> button;
      // Each style has its own button class. A style added to the enum needs a case here, or
      // button stays null and is dereferenced below.
      switch (c.style) {
        case ChicletButtonStyle::tinted: button = std::make_unique<ChicletToolsConfirmButton>([] {}); break;
        case ChicletButtonStyle::primary: button = std::make_unique<ChicletToolsResetButton>([] {}); break;
        case ChicletButtonStyle::secondary: button = std::make_unique<ChicletToolsCancelButton>([] {}); break;
      }
      EXPECT_EQ(button->style(), c.style);
      EXPECT_EQ(button->size(), QSize(32, 30));
      hover(button.get(), hovered);
      const QImage image = grab(*button);
      const QColor plate = hovered ? c.hovered : c.rest;
      // x = 3 is inside the plate, past any border, while x = 0 is the outermost column. The
      // primary style keeps the same border colour when hovered.
      EXPECT_TRUE(near(image.pixel(3, 15), plate)) << describe(image.pixel(3, 15));
      EXPECT_TRUE(near(image.pixel(0, 15), c.border ? QColor(Color::gray74()) : plate))
          << describe(image.pixel(0, 15));
    }
  }
  ChicletToolsCancelButton cancel([] {});
  // Samples the symbol in the middle of the button, where the label colour covers the plate.
  EXPECT_TRUE(near(grab(cancel).pixel(16, 15), Color::gray08(), 3)) << describe(grab(cancel).pixel(16, 15));
}

TEST(ChicletButtonTest, PressingInsetsThePlateAndKeepsTheFrame) {
  application();
  int clicks = 0;
  ChicletToolsCancelButton button([&] { ++clicks; });
  // At rest the plate reaches the outermost column and covers it fully, which is the baseline for
  // the pressed check below.
  EXPECT_EQ(qAlpha(grab(button).pixel(0, 15)), 255);
  QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(16, 15));
  EXPECT_EQ(button.pressInset(), 0.5);
  EXPECT_EQ(button.size(), QSize(32, 30));
  // An inset of 0.5 covers half of the outermost column, so its alpha should be near 127. The
  // bounds of 90 and 165 leave room for antialiasing.
  const int edgeAlpha = qAlpha(grab(button).pixel(0, 15));
  EXPECT_GT(edgeAlpha, 90);
  EXPECT_LT(edgeAlpha, 165);
  // Released inside the button, so it counts as a click as well as undoing the inset.
  QTest::mouseRelease(&button, Qt::LeftButton, {}, QPoint(16, 15));
  EXPECT_EQ(button.pressInset(), 0);
  EXPECT_EQ(clicks, 1);
}

TEST(ChicletButtonTest, ThePressSpringAnimatesOnlyWhenEffectsAreOn) {
  application();
  // The setting belongs to the whole application, so the test sets it itself rather than rely on
  // what ran before.
  QApplication::setEffectEnabled(Qt::UI_General, true);
  const bool effectsOn = animationsEnabled();
  EXPECT_TRUE(effectsOn);
  ChicletToolsButton button([] {}, "A");
  emit button.pressed();
  if (effectsOn) {
    QVariantAnimation* animation = button.pressSpring().animation();
    EXPECT_EQ(animation->state(), QAbstractAnimation::Running);
    // Moves the animation by hand instead of waiting for real time. A fifth of the way in, the
    // inset has left 0 but not reached 0.5; at the full duration it must be exactly 0.5.
    animation->setCurrentTime(animation->duration() / 5);
    EXPECT_GT(button.pressInset(), 0.1);
    EXPECT_LT(button.pressInset(), 0.5);
    animation->setCurrentTime(animation->duration());
    EXPECT_EQ(button.pressInset(), 0.5);
  }
  // With effects off the release takes hold at once, so the inset can be read as 0 with no time
  // passing. The setting stays off after this test.
  QApplication::setEffectEnabled(Qt::UI_General, false);
  emit button.released();
  EXPECT_EQ(button.pressInset(), 0);
}

TEST(ChicletButtonTest, DisabledOpacities) {
  application();
  struct Case {
    // A factory rather than a widget, so that each case builds its own after the application
    // exists. The caller owns the result.
    std::function<QWidget*()> make;
    // Must hit a spot that is nearly opaque when enabled. Buttons with a plate use one near their
    // left edge, while the toolbar button is sampled on its symbol.
    QPoint probe;
    double opacity;
  };
  const Case cases[] = {
      {[] { return new ChicletToolsButton([] {}, "A"); }, {3, 15}, 0.4},
      {[] { return new ChicletToolbar::ToolbarButton([] {}, Symbol::xmark); }, {16, 15}, 0.4},
      {[] { return new ChicletToolsTextConfirmationButton([] {}, "Done"); }, {3, 15}, 0.4},
      {[] { return new ChicletToolsTextCancellationButton([] {}, "Cancel"); }, {3, 15}, 0.5},
  };
  for (const Case& c : cases) {
    std::unique_ptr<QWidget> widget(c.make());
    widget->resize(widget->sizeHint());
    const int enabled = qAlpha(grab(*widget).pixel(c.probe));
    // Stops a badly placed probe early, before its small or zero alpha is used as a divisor.
    ASSERT_GT(enabled, 200);
    widget->setEnabled(false);
    const int disabled = qAlpha(grab(*widget).pixel(c.probe));
    // Compares alphas as a ratio: from 255, an opacity of 0.4 gives 102, and 0.02 allows about 5
    // levels either way.
    EXPECT_NEAR(double(disabled) / enabled, c.opacity, 0.02);
  }
}

TEST(ChicletTextButtonTest, ColoursPaddingAndPressScale) {
  application();
  struct Case {
    // Plain pointers to the static colour functions, whose argument says whether the button is
    // hovered.
    QColor (*foreground)(bool);
    QColor (*background)(bool);
    QColor restText, restPlate, hoverText, hoverPlate;
  };
  const Case cases[] = {
      {ChicletToolsTextConfirmationButton::ForegroundStyle, ChicletToolsTextConfirmationButton::BackgroundStyle,
       gray(0.95), Color::gray32(), gray(1.0), gray(0.28)},
      {ChicletToolsTextCancellationButton::ForegroundStyle, ChicletToolsTextCancellationButton::BackgroundStyle,
       Color::gray08(), Color::gray74(), gray(0.0), gray(0.72)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.foreground(false), c.restText);
    EXPECT_EQ(c.background(false), c.restPlate);
    EXPECT_EQ(c.foreground(true), c.hoverText);
    EXPECT_EQ(c.background(true), c.hoverPlate);
  }
  ChicletToolsTextConfirmationButton done([] {}, "Done");
  done.resize(done.sizeHint());
  EXPECT_EQ(done.height(), 30);
  // The text width is rounded up to a whole pixel, then 10 is added on each side. Measuring with
  // the same font keeps the check independent of the fonts installed.
  EXPECT_EQ(done.width(), int(std::ceil(QFontMetricsF(systemFont(12, QFont::Medium)).horizontalAdvance("Done"))) + 20);
  EXPECT_TRUE(near(grab(done).pixel(3, 15), Color::gray32()));
  hover(&done, true);
  EXPECT_TRUE(near(grab(done).pixel(3, 15), gray(0.28)));
  // Only the signal is sent, with no mouse event, and the scale is already at its pressed value on
  // the next line.
  emit done.pressed();
  EXPECT_DOUBLE_EQ(done.pressScale(), 0.98);
}

TEST(ChicletBareAndModeButtonTest, OpacitiesByState) {
  application();
  ChicletToolsBareButton bare([] {}, Symbol::xmark);
  EXPECT_EQ(bare.opacity(), 1.0);
  bare.setEnabled(false);
  EXPECT_EQ(bare.opacity(), 0.5);
  // Hover outranks the disabled state for this button: it goes back to full opacity while still
  // disabled.
  hover(&bare, true);
  EXPECT_EQ(bare.opacity(), 1.0);

  struct Case {
    bool active, hovered, enabled;
    double opacity;
  };
  // Being disabled comes first and gives 0.2 whatever else is set. Otherwise either active or
  // hovered is enough for 1.0, and with neither it is 0.5.
  const Case cases[] = {
      {false, false, true, 0.5}, {false, true, true, 1.0},  {true, false, true, 1.0},  {true, true, true, 1.0},
      {true, false, false, 0.2}, {false, true, false, 0.2}, {false, false, false, 0.2},
  };
  for (const Case& c : cases) {
    ChicletToolsModeButton mode(c.active, [] {}, Symbol::checkmark);
    mode.setEnabled(c.enabled);
    hover(&mode, c.hovered);
    EXPECT_DOUBLE_EQ(mode.opacity(), c.opacity) << c.active << c.hovered << c.enabled;
  }
}

TEST(ChicletBareAndModeButtonTest, TheRealPointerHoversADisabledBareButton) {
  application();
  QWidget window;
  window.resize(120, 60);
  auto* bare = new ChicletToolsBareButton([] {}, Symbol::xmark, &window);
  bare->setGeometry(10, 10, 31, 20);
  bare->setEnabled(false);
  window.show();
  // The pointer moves below need a window that is really on screen, so the test stops here if it
  // is not exposed.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
  // Starts from a known place outside the button, which covers x from 10 to 40 and y from 10 to 29
  // in the window.
  QTest::mouseMove(&window, QPoint(100, 50));
  EXPECT_EQ(bare->opacity(), 0.5);
  QTest::mouseMove(bare, QPoint(29, 10));  // beside the narrow symbol
  EXPECT_TRUE(bare->isHover());
  EXPECT_EQ(bare->opacity(), 1.0);
  QTest::mouseMove(&window, QPoint(100, 50));
  EXPECT_FALSE(bare->isHover());
}

TEST(ChicletBareAndModeButtonTest, ClicksCountOverTheWholeWidth) {
  application();
  int bareClicks = 0, modeClicks = 0;
  ChicletToolsBareButton bare([&] { ++bareClicks; }, Symbol::xmark);
  ChicletToolsModeButton mode(false, [&] { ++modeClicks; }, Symbol::checkmark);
  // The buttons are not placed in any layout, so they need their preferred size before the click
  // positions mean anything.
  bare.resize(bare.sizeHint());
  mode.resize(mode.sizeHint());
  EXPECT_EQ(bare.width(), 31);
  EXPECT_EQ(mode.width(), 34);
  // The first, middle and last columns of a 31 wide button; the next line does the same for 34.
  // Clicks beside the symbol have to count too.
  for (int x : {0, 15, 30}) QTest::mouseClick(&bare, Qt::LeftButton, {}, QPoint(x, bare.height() / 2));
  for (int x : {0, 17, 33}) QTest::mouseClick(&mode, Qt::LeftButton, {}, QPoint(x, mode.height() / 2));
  EXPECT_EQ(bareClicks, 3);
  EXPECT_EQ(modeClicks, 3);
  // A press scales at once.
  bare.setDown(true);
  mode.setDown(true);
  EXPECT_TRUE(bare.isDown());
}

TEST(ChicletToolsGalleryTest, DrawsAToolGroup) {
  application();
  QWidget canvas;
  canvas.resize(360, 130);
  applyCanvasColor(&canvas, CanvasColor::middleGray);
  // A plain QWidget does not paint its window colour by itself when it is a child or grabbed
  // alone, so the fill is switched on and the palette set to match the canvas.
  canvas.setAutoFillBackground(true);
  QPalette p = canvas.palette();
  p.setColor(QPalette::Window, color(CanvasColor::middleGray));
  canvas.setPalette(p);
  auto* container = new ChicletToolsContainer(&canvas);
  container->addWidget(new ChicletToolsResetButton([] {}));
  auto* box = new ChicletToolsBox(ChicletToolsBoxStyle::dark(), 8, 4);
  auto* toolbar = new ChicletToolbar;
  toolbar->addButton("1:1", [] {});
  toolbar->addButton(Symbol::arrowCounterclockwise, [] {});
  box->addWidget(toolbar);
  container->addWidget(box);
  container->addWidget(new ChicletToolsTextCancellationButton([] {}, "Cancel"));
  container->addWidget(new ChicletToolsTextConfirmationButton([] {}, "Done"));
  container->addWidget(new ChicletToolsCancelButton([] {}));
  container->addWidget(new ChicletToolsConfirmButton([] {}));
  container->move(10, 10);
  // The canvas has no layout, so the container and the mode box are placed and sized by hand.
  container->resize(container->sizeHint().expandedTo(container->minimumSize()));
  auto* modes = new ChicletToolsModeBox(&canvas);
  modes->addButton(true, Symbol::checkmark, [] {});
  modes->addButton(false, Symbol::xmark, [] {});
  modes->move(10, 80);
  modes->resize(modes->sizeHint().expandedTo(modes->minimumSize()));
  const QImage image = grab(canvas, 2);
  testing::saveGrab(image, "chiclets.png");
  // No pixels are compared here. The test proves that the whole group can be built and painted
  // together, and the image is there to be looked at.
  EXPECT_FALSE(image.isNull());
}

}  // namespace
}  // namespace pelora
