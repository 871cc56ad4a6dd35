/*
 * Checks the sizes, colours, opacities and shortcut captions of the button widgets, plus the
 * status label and the lined sections box. Widgets are never shown: a test sizes or lays them out
 * by hand, sets their state through calls such as setDown(), setEnabled() and hover(), then grabs
 * an image and samples chosen pixels. Sample points matter, since x = 0 hits the outline, x = 3
 * the fill, and other spots the label. Scheme and button style come from the surrounding widget
 * environment, as set on a parent or on the widget itself.
 */
#include <gtest/gtest.h>

#include <memory>

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>

#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/LinedSections.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/PrimaryButtons.h"
#include "StyleTesting.h"

namespace pelora {
namespace {

using testing::application;
using testing::describe;
using testing::grab;
using testing::hover;
using testing::gray;
using testing::near;


// Lays a widget out alone in a row of the given width.
void placeInRow(QWidget& host, QWidget* widget, int width) {
  // Passing the host installs the layout on it, and addWidget() makes the host the widget's
  // parent, so the host also deletes it.
  auto* row = new QHBoxLayout(&host);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(widget);
  host.resize(width, 60);
  // The host is never shown, and Qt lays out hidden widgets late, so the geometry is applied by
  // hand. Without this the widget's width would not yet reflect the row.
  row->setGeometry(host.rect());
}

// The horizontal extent of pixels in a colour-agnostic way: any pixel that
// differs from the one at `background`.
std::pair<int, int> inkSpan(const QImage& image, int y0, int y1, QRgb background) {
  // Starting at {width, -1} makes a blank area come back with left greater than right. The row
  // range excludes y1, while the returned right column is itself an ink pixel.
  int left = image.width(), right = -1;
  for (int y = y0; y < y1; ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixel(x, y) != background) left = std::min(left, x), right = std::max(right, x);
  return {left, right};
}

TEST(PrimaryBrightButtonTest, WidthRules) {
  application();
  {
    QWidget host;
    auto* button = new PrimaryBrightButton("OK", PrimaryBrightButtonStyle::bordered(), [] {});
    placeInRow(host, button, 400);
    // The row offers 400, but a bordered button stays at 100 unless its style raises maxWidth, as
    // the next block does.
    EXPECT_EQ(button->width(), 100);
    // The label is centred in the button.
    EXPECT_NEAR(button->labelRect().center().x(), 50, 0.5);
    const QImage image = grab(*button);
    const auto [left, right] = inkSpan(image, 8, button->height() - 8, image.pixel(50, 3));
    // The right column is inclusive, so 1 is added before halving: a span from 40 to 59 has its
    // middle at (40 + 59 + 1) / 2 = 50.
    EXPECT_NEAR((left + right + 1) / 2.0, 50, 1.5);
  }
  {
    QWidget host;
    PrimaryBrightButtonStyle style = PrimaryBrightButtonStyle::bordered();
    style.maxWidth = 300;
    auto* button = new PrimaryBrightButton("OK", style, [] {});
    placeInRow(host, button, 400);
    EXPECT_EQ(button->width(), 300);
  }
  {
    PrimaryBrightButton longTitle("A title much longer than the minimum width", PrimaryBrightButtonStyle::solid(),
                                  [] {});
    // The 100 is a floor, not a fixed width; a long title pushes the size hint past it.
    EXPECT_GT(longTitle.sizeHint().width(), 100);
  }
}

TEST(PrimaryBrightButtonTest, AnIconSitsAtTheTrailingEndAndTheLabelAtTheLeading) {
  application();
  PrimaryBrightButtonStyle style = PrimaryBrightButtonStyle::solid();
  style.icon = PrimaryBrightButtonStyle::ShortcutIcon{"E", Qt::ControlModifier | Qt::ShiftModifier};
  // Raised to the full row so that a wide gap opens between label and icon. The background colour
  // is sampled in that gap, at x = 200.
  style.maxWidth = 400;
  QWidget host;
  auto* button = new PrimaryBrightButton("Export", style, [] {});
  placeInRow(host, button, 400);
  EXPECT_EQ(button->width(), 400);
  EXPECT_EQ(button->labelRect().left(), 10);
  const QImage image = grab(*button);
  const auto [left, right] = inkSpan(image, 8, button->height() - 8, image.pixel(200, button->height() / 2));
  // The label rectangle starts at 10; up to 4 more pixels are allowed for the blank space at the
  // side of the first glyph. The icon must reach into the last 20 pixels on the other end.
  EXPECT_LT(left, 14);
  EXPECT_GT(right, 380);
}

TEST(PrimaryBrightButtonTest, OpacitiesWhenDisabledAndPressed) {
  application();
  // Column 3 is past the outline but short of the label. Half the height keeps both probes away
  // from the corners.
  auto fillAlpha = [](QWidget& button) { return qAlpha(grab(button).pixel(3, button.height() / 2)); };
  auto edgeAlpha = [](QWidget& button) { return qAlpha(grab(button).pixel(0, button.height() / 2)); };

  PrimaryBrightButton bordered("Go", PrimaryBrightButtonStyle::bordered(), [] {});
  bordered.resize(bordered.sizeHint());
  EXPECT_EQ(edgeAlpha(bordered), 255);
  // setDown() gives the pressed look without a mouse event.
  bordered.setDown(true);
  EXPECT_NEAR(edgeAlpha(bordered), 0.7 * 255, 2);
  bordered.setDown(false);
  bordered.setEnabled(false);
  EXPECT_NEAR(edgeAlpha(bordered), 0.55 * 255, 2);

  PrimaryBrightButton solid("Go", PrimaryBrightButtonStyle::solid(), [] {});
  solid.resize(solid.sizeHint());
  EXPECT_TRUE(near(grab(solid).pixel(3, solid.height() / 2), Color::accentGreen()));
  solid.setEnabled(false);
  EXPECT_NEAR(fillAlpha(solid), 0.55 * 255, 2);
  // The two factors multiply: 0.55 * 0.7 * 255 is about 98. The order of calls matters, because a
  // Qt button drops its down state when it is disabled.
  solid.setDown(true);
  EXPECT_NEAR(fillAlpha(solid), 0.55 * 0.7 * 255, 2);

  PrimaryBrightSolidButton wide("Continue", [] {});
  wide.resize(300, wide.sizeHint().height());
  EXPECT_EQ(wide.sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  hover(&wide);
  EXPECT_TRUE(near(grab(wide).pixel(3, wide.height() / 2), Color::accentGreenBright()));
  wide.setEnabled(false);
  // This button fades to 0.4 when disabled, alpha 102, not to the 0.55 of the plain solid style.
  // It is still hovered here, so disabling must win over the hover look.
  EXPECT_NEAR(fillAlpha(wide), 0.4 * 255, 2);
}

TEST(PrimaryBrightButtonTest, TheLabelKeepsFullOpacityOnADisabledSolidButton) {
  application();
  PrimaryBrightButton solid("MMMM", PrimaryBrightButtonStyle::solid(), [] {});
  solid.resize(solid.sizeHint());
  solid.setEnabled(false);
  const QImage image = grab(solid);
  int darkest = 255;
  // The disabled fill is translucent, so pixels with alpha 255 can come only from the label. Were
  // the label faded too, none would qualify and darkest would stay at 255, failing the check. The
  // wide strokes of the M's give enough fully covered pixels.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qAlpha(image.pixel(x, y)) == 255) darkest = std::min(darkest, qGray(image.pixel(x, y)));
  EXPECT_LE(darkest, testing::level8(0.13) + 3);  // gray13 text, opaque
}

TEST(PrimaryBrightButtonTest, OutlineIsOneDevicePixelOrTwoThirdsOfAPoint) {
  application();
  PrimaryBrightButton bordered("Go", PrimaryBrightButtonStyle::bordered(), [] {});
  bordered.resize(bordered.sizeHint());
  // At scale 1, two thirds of a point would be less than one device pixel, so the outline is
  // widened to a whole one: column 0 opaque, column 1 empty.
  const QImage one = grab(bordered, 1.0);
  const int mid = bordered.height() / 2;
  EXPECT_EQ(qAlpha(one.pixel(0, mid)), 255);
  EXPECT_EQ(qAlpha(one.pixel(1, mid)), 0);
  const QImage two = grab(bordered, 2.0);
  // 2/3 of a point is 4/3 device pixels: one whole, a third of the next.
  EXPECT_EQ(qAlpha(two.pixel(0, 2 * mid)), 255);
  // A third of 255 is 85; the tolerance leaves room for rounding in the smoothing.
  EXPECT_NEAR(qAlpha(two.pixel(1, 2 * mid)), 85, 12);
  EXPECT_EQ(qAlpha(two.pixel(2, 2 * mid)), 0);
}

TEST(ShortcutCaptionTest, WordsAndOrder) {
  application();
  struct Case {
    QString key;
    Qt::KeyboardModifiers modifiers;
    QString words;
  };
  // Control and Shift are spelled out in that order. Alt and Meta add no words, so Alt with E
  // leaves just the key.
  const Case bright[] = {
      {"E", Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+"},
      {"E", Qt::AltModifier, ""},
      {"E", Qt::MetaModifier | Qt::ShiftModifier, "Shift+"},
  };
  for (const Case& c : bright) {
    const ShortcutCaption caption = primaryBrightShortcutCaption(c.key, c.modifiers);
    EXPECT_EQ(caption.modifiers, c.words);
    EXPECT_EQ(caption.key, "E");
    EXPECT_EQ(caption.modifierFont.pixelSize(), 11);
    EXPECT_EQ(caption.keyFont.pixelSize(), 12);
  }

  struct ActionCase {
    QKeySequence shortcut;
    QString words, key;
    bool returnSymbol;
  };
  // The action button's caption puts Shift before Ctrl, the reverse of the table above, so the two
  // functions cannot share their expected strings. Return has no key text; it is drawn as a symbol
  // instead.
  const ActionCase action[] = {
      {QKeySequence(Qt::CTRL | Qt::Key_Return), "Ctrl+", "", true},
      {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), "Shift+Ctrl+", "E", false},
      {QKeySequence(Qt::ALT | Qt::META | Qt::Key_K), "", "K", false},
  };
  for (const ActionCase& c : action) {
    const ShortcutCaption caption = primaryActionShortcutCaption(c.shortcut);
    EXPECT_EQ(caption.modifiers, c.words);
    EXPECT_EQ(caption.key, c.key);
    EXPECT_EQ(caption.keySymbol.has_value(), c.returnSymbol);
    // A symbol is set at 11 pixels, the size of the modifier words above, and a letter at 12.
    EXPECT_EQ(caption.keyFont.pixelSize(), c.returnSymbol ? 11 : 12);
  }
}

TEST(PrimaryActionButtonTest, FilledLooks) {
  application();
  QWidget window;
  auto* button = new PrimaryActionButton("Export", QKeySequence(Qt::CTRL | Qt::Key_Return), [] {}, &window);
  button->resize(240, button->sizeHint().height());
  EXPECT_EQ(button->height(), 30);
  EXPECT_EQ(button->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
  // Nothing was set on the window, so this pins filled as the default style.
  EXPECT_EQ(styleEnvironment(button).primaryActionButtonStyle, PrimaryActionButtonStyle::filled);
  const int mid = 15;
  struct Case {
    bool hovered, pressed, enabled;
    QColor fill;
  };
  QColor pressedFill = Color::gray85();
  pressedFill.setAlphaF(0.8f);
  // In order: at rest, hovered, pressed, disabled. Pressing makes the fill translucent, while
  // disabling swaps it for another opaque gray.
  const Case cases[] = {
      {false, false, true, Color::gray85()},
      {true, false, true, Color::gray90()},
      {false, true, true, pressedFill},
      {false, false, false, Color::gray32()},
  };
  for (const Case& c : cases) {
    // A new button for each case keeps hover and pressed state from carrying over. The window owns
    // them and deletes them at the end.
    auto* b = new PrimaryActionButton("Export", QKeySequence(Qt::CTRL | Qt::Key_Return), [] {}, &window);
    b->resize(240, 30);
    if (c.hovered) hover(b);
    b->setDown(c.pressed);
    b->setEnabled(c.enabled);
    const QImage image = grab(*b);
    EXPECT_TRUE(near(image.pixel(3, mid), c.fill)) << describe(image.pixel(3, mid));
    // The title is gray08 in every state.
    int darkest = 255;
    // The rectangle covers the leading part of the title. Unpremultiplying restores the colour of
    // translucent pixels, so the pressed fill's 0.8 alpha is not mistaken for a darker shade.
    for (int y = 8; y < 22; ++y)
      for (int x = 10; x < 60; ++x) darkest = std::min(darkest, qGray(qUnpremultiply(image.pixel(x, y))));
    EXPECT_LE(darkest, testing::level8(0.08) + 4);
    // Disabling dims the shortcut hint to half while the title keeps its colour.
    EXPECT_EQ(b->hintOpacity(), c.enabled ? 1.0 : 0.5);
  }
}

TEST(PrimaryActionButtonTest, BorderedOutlineAndWash) {
  application();
  QWidget window;
  // The style is set on the window before the button exists, so the button has to pick it up from
  // its parent.
  environment::setPrimaryActionButtonStyle(&window, PrimaryActionButtonStyle::bordered);
  peloraEditorColorScheme(&window, PeloraEditorColorScheme::dark);
  auto* button = new PrimaryActionButton("Export", std::nullopt, [] {}, &window);
  button->resize(200, 30);
  EXPECT_FALSE(button->hint().has_value());
  // Painting one translucent layer over another multiplies what each lets through: 0.5 * 0.97 =
  // 0.485 stays clear, so the alpha is about 131.
  const QImage one = grab(*button, 1.0);
  // The outline: gray85 at 50 %, over the 3 % wash.
  EXPECT_NEAR(qAlpha(one.pixel(0, 15)), 255 * (1 - 0.5 * 0.97), 4);
  // At scale 2 column 0 is outline and column 1 already wash, at about 0.03 * 255 = 8. The line is
  // thus one device pixel at either scale, unlike the two thirds of a point on the bright button.
  const QImage two = grab(*button, 2.0);
  EXPECT_GT(qAlpha(two.pixel(0, 30)), 100);
  EXPECT_LT(qAlpha(two.pixel(1, 30)), 20);  // only the wash
  EXPECT_NEAR(qAlpha(one.pixel(100, 2)), 0.03 * 255, 2);
  button->setEnabled(false);
  // Hovering comes after disabling, so the check shows that a disabled button ignores the pointer.
  hover(button);
  EXPECT_NEAR(qAlpha(grab(*button).pixel(100, 2)), 0.03 * 255, 2);  // no brighter wash when disabled
}

TEST(StatusLabelTest, IconThenTitle) {
  application();
  StatusLabel label(Symbol::checkmark, "Ready");
  // Set before sizeHint() is read, since both the symbol and the text are measured in this font.
  label.setFont(systemFont(12));
  label.resize(label.sizeHint());
  const QFontMetricsF metrics(label.font());
  // Symbol, a gap of 5, then the text. Rounding up gives a fractional sum enough room: 50.4 would
  // become 51.
  EXPECT_EQ(label.width(), int(std::ceil(symbolSize(label.font()).width() + 5 + metrics.horizontalAdvance("Ready"))));
  EXPECT_FALSE(grab(label).isNull());
}

TEST(LinedSectionsTest, BoxFillsBySchemeAndRows) {
  application();
  struct Case {
    PeloraEditorColorScheme scheme;
    QColor fill;
  };
  const Case cases[] = {
      {PeloraEditorColorScheme::dark, gray(0.16)},
      {PeloraEditorColorScheme::darkest, gray(0.13)},
      {PeloraEditorColorScheme::light, Color::systemYellow()},
      {PeloraEditorColorScheme::mid, Color::systemGreen()},
  };
  for (const Case& c : cases) {
    QWidget window;
    // Only the environment value is set, without the rest of the editor dressing, so the box has
    // to look up its fill from the scheme itself.
    environment::setPeloraEditorColorScheme(&window, c.scheme);
    auto* sections = new LinedSections(&window);
    auto* content = new QWidget;
    content->setFixedSize(40, 20);
    // The three lists are header, content and footer. Empty ones take up no height or spacing, so
    // the box is 10 + 20 + 10 = 40 high.
    QWidget* box = sections->addSection({{}, {content}, {}});
    sections->resize(200, 100);
    testing::layOut(*sections);
    // Only the content, padded 10.
    EXPECT_EQ(box->height(), 40);
    EXPECT_EQ(content->geometry(), QRect(10, 10, 40, 20));
    const QImage image = grab(*box);
    // The content ends at x = 50, so this point shows the box's own fill.
    EXPECT_TRUE(near(image.pixel(100, 20), c.fill, 3)) << describe(image.pixel(100, 20));
    EXPECT_EQ(LinedSections::sectionBackground(c.scheme), c.fill);
  }
}

TEST(LinedSectionsTest, HeaderAndFooterRowsWithTheFooterInTheSecondaryLevel) {
  application();
  QWidget window;
  peloraEditorColorScheme(&window, PeloraEditorColorScheme::dark);
  auto* sections = new LinedSections(&window);
  auto* header = new QLabel("Header");
  auto* body = new QWidget;
  body->setFixedSize(40, 20);
  auto* footer = new QLabel("Footer");
  sections->addSection({{header}, {body}, {footer}});
  sections->resize(200, 200);
  testing::layOut(*sections);
  // Header and footer are measured through their parent widget and the body directly, because each
  // label sits in a row of its own; the label's own y would be relative to that row.
  EXPECT_EQ(body->y() - (header->parentWidget()->y() + header->parentWidget()->height()), 15);
  EXPECT_EQ(footer->parentWidget()->y() - (body->y() + body->height()), 15);
  EXPECT_EQ(header->font().pixelSize(), 12);
  EXPECT_EQ(styleEnvironment(footer).foreground(HierarchicalLevel::primary), gray(0.55));
  // The footer's restyled level must also reach the Qt palette, or a plain QLabel would still draw
  // in the header's colour.
  EXPECT_EQ(footer->palette().color(QPalette::WindowText), gray(0.55));
  EXPECT_EQ(header->palette().color(QPalette::WindowText), gray(1.0));
  window.resize(220, 220);
  testing::saveGrab(grab(window, 2), "lined-sections.png");
}

TEST(LinedSectionsTest, ExpandingViewsTakeTheWholeWidth) {
  application();
  auto* sections = new LinedSections;
  // There is no parent to delete the sections here, so the unique_ptr does, along with the widgets
  // added to them.
  std::unique_ptr<QWidget> owner(sections);
  auto* header = new QWidget;
  // The horizontal Expanding policy is what makes a view stretch to 200 less the padding of 10 on
  // each side. The fixed 40-wide view keeps its size and sits at the leading edge.
  header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  header->setMinimumHeight(10);
  auto* wide = new QWidget;
  wide->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  wide->setMinimumHeight(10);
  auto* narrow = new QWidget;
  narrow->setFixedSize(40, 10);
  sections->addSection({{header}, {wide, narrow}, {}});
  sections->resize(200, 200);
  testing::layOut(*sections);
  EXPECT_EQ(header->width(), 200 - 20);
  EXPECT_EQ(wide->width(), 200 - 20);
  EXPECT_EQ(narrow->width(), 40);
  EXPECT_EQ(narrow->x(), 10);
}

// Makes no assertions: it runs the layout and painting of the buttons together and saves the
// picture.
TEST(PrimaryButtonsGalleryTest, Draws) {
  application();
  QWidget window;
  peloraEditorColorScheme(&window, PeloraEditorColorScheme::dark);
  auto* column = new QVBoxLayout(&window);
  column->addWidget(new PrimaryBrightButton("Bordered", PrimaryBrightButtonStyle::bordered(), [] {}));
  PrimaryBrightButtonStyle iconStyle = PrimaryBrightButtonStyle::solid();
  iconStyle.icon = PrimaryBrightButtonStyle::ShortcutIcon{"E", Qt::ControlModifier | Qt::ShiftModifier};
  iconStyle.minWidth = 200;
  column->addWidget(new PrimaryBrightButton("Export", iconStyle, [] {}));
  column->addWidget(new PrimaryBrightSolidButton("Continue", [] {}));
  column->addWidget(new PrimaryActionButton("Export 3 Photos", QKeySequence(Qt::CTRL | Qt::Key_Return), [] {}));
  auto* bordered = new PrimaryActionButton("Open", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O), [] {});
  // Set on this one button, so the action button added before it keeps the filled default.
  environment::setPrimaryActionButtonStyle(bordered, PrimaryActionButtonStyle::bordered);
  column->addWidget(bordered);
  column->addWidget(new StatusLabel(Symbol::checkmark, "Saved"));
  window.resize(300, 260);
  // Has to come after the resize and before the grab, so that the column's widgets have their
  // final places when drawn.
  testing::layOut(window);
  testing::saveGrab(grab(window, 2), "primary-buttons.png");
}

}  // namespace
}  // namespace pelora
