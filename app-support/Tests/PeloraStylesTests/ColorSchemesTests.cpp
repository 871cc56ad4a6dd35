/*
 * Checks colour values and how styling set on one widget reaches the widgets below it. A typical
 * test builds a small tree under a stack-allocated parent, sets a scheme, canvas colour, theme or
 * key on an upper widget, then calls styleEnvironment() on a lower one and compares what it
 * resolves to. Style functions take that environment as their argument, so one function yields
 * different colours in different places. Where Qt has to see the result, the test reads the
 * widget's palette or grabs an image and samples its pixels.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>

#include "PeloraStyles/ColorSchemes.h"
#include "PeloraStyles/Marks.h"
#include "StyleTesting.h"

namespace pelora {
namespace {

using testing::application;
using testing::gray;
using testing::grab;

TEST(PaletteTest, EntriesAreExactSRGBValues) {
  // Comparing addresses pins that the accessor hands out one lasting object by reference rather
  // than a fresh value per call.
  EXPECT_EQ(&Color::gray08(), &Color::gray08());
  EXPECT_EQ(Color::gray08(), (SRGBColor{0.08, 0.08, 0.08, 1}));
  // The three literals are 227/255, 223/255 and 210/255 written out. They are compared with
  // EXPECT_EQ, so the palette must hold the very same doubles, not rounded ones.
  EXPECT_EQ(Color::warmGray().red, 0.8901960784313725);
  EXPECT_EQ(Color::warmGray().green, 0.8745098039215686);
  EXPECT_EQ(Color::warmGray().blue, 0.8235294117647058);
  EXPECT_EQ(Color::accentGreenDeep(), (SRGBColor{0, 115.0 / 255, 78.0 / 255, 1}));
  // Two oranges, apart only in green.
  const SRGBColor a = Color::warningOrange(), b = Color::warningOrangeAlt();
  EXPECT_EQ(a.red, b.red);
  EXPECT_EQ(a.blue, b.blue);
  EXPECT_EQ(a.green, 0.62);
  EXPECT_EQ(b.green, 0.63);
  EXPECT_EQ(Color::primaryBright(), Color::accentGreen());
}

TEST(PaletteTest, HueSaturationBrightnessColours) {
  struct Case {
    double hue, saturation, brightness;
    SRGBColor expected;
  };
  // Hue is a fraction of a full turn, split into six parts. Hue 0.1 lies 0.6 of the way through
  // the first part, so red is 1 and green 0.6. Hue 1.25 wraps to 0.25, halfway through the second
  // part, giving red 0.5 and green 1. The smallest channel is brightness * (1 - saturation): at
  // saturation 0.8 and brightness 1 that is 0.2. With saturation 0 the hue drops out and a gray
  // remains.
  const Case cases[] = {
      {0, 1, 1, {1, 0, 0, 1}},         {1.0 / 3, 1, 1, {0, 1, 0, 1}},         {2.0 / 3, 0.8, 1, {0.2, 0.2, 1, 1}},
      {0.1, 1, 1, {1, 0.6, 0, 1}},     {0.5, 0.5, 0.5, {0.25, 0.5, 0.5, 1}},  {2.0 / 3, 1, 0, {0, 0, 0, 1}},
      {1.25, 1, 1, {0.5, 1, 0, 1}},    {0.9, 0, 0.7, {0.7, 0.7, 0.7, 1}},
  };
  for (const Case& c : cases) {
    // The channels go through arithmetic on thirds and tenths that doubles cannot hold exactly,
    // hence the tolerance. Opacity is passed straight through and must match exactly.
    const SRGBColor color = Color::hsb(c.hue, c.saturation, c.brightness, 0.3);
    EXPECT_NEAR(color.red, c.expected.red, 1e-12) << c.hue;
    EXPECT_NEAR(color.green, c.expected.green, 1e-12) << c.hue;
    EXPECT_NEAR(color.blue, c.expected.blue, 1e-12) << c.hue;
    EXPECT_EQ(color.opacity, 0.3);
  }
}

TEST(PaletteTest, PrimaryBrightIgnoresTheColorScheme) {
  // Qt requires a QApplication before the first QWidget is constructed, so this call has to
  // precede the widget declarations.
  application();
  QWidget root;
  // Children are allocated with new and given a parent, which deletes them when it goes out of
  // scope. The same holds for the parented widgets in the tests below.
  QWidget* light = new QWidget(&root);
  QWidget* dark = new QWidget(&root);
  environment::setColorScheme(light, ColorScheme::light);
  environment::setColorScheme(dark, ColorScheme::dark);
  for (QWidget* w : {light, dark})
    EXPECT_EQ(PrimaryBright(styleEnvironment(w)), QColor(Color::accentGreen()));
}

TEST(CanvasColorEnvironmentTest, DefaultsToMiddleGrayAndAppliesTheMatchingScheme) {
  application();
  QWidget root;
  auto* content = new QWidget(&root);
  // The leaf never sets anything itself, so whatever it reports must have come from an ancestor or
  // a default.
  auto* leaf = new QWidget(content);
  EXPECT_EQ(styleEnvironment(leaf).canvasColor, CanvasColor::middleGray);

  applyCanvasColor(content, CanvasColor::white);
  EXPECT_EQ(styleEnvironment(leaf).canvasColor, CanvasColor::white);
  EXPECT_EQ(styleEnvironment(leaf).colorScheme, ColorScheme::light);
  EXPECT_EQ(leaf->palette().color(QPalette::Window), colorSchemePalette(ColorScheme::light).color(QPalette::Window));
  // The value applies to content and what lies below it; the parent above keeps the default.
  EXPECT_EQ(styleEnvironment(&root).canvasColor, CanvasColor::middleGray);

  applyCanvasColor(content, CanvasColor::middleGray);
  EXPECT_EQ(styleEnvironment(leaf).colorScheme, ColorScheme::dark);
  EXPECT_EQ(leaf->palette().color(QPalette::Window), colorSchemePalette(ColorScheme::dark).color(QPalette::Window));
  // The palette comparison above would also hold if the dark palette were a light one. This bound
  // rules that out.
  EXPECT_LT(colorSchemePalette(ColorScheme::dark).color(QPalette::Window).lightnessF(), 0.5);

  // color() and grayLevel() are two views of the same canvas colour and have to agree for each
  // listed value.
  for (CanvasColor c : kAllCanvasColors) EXPECT_EQ(color(c), gray(grayLevel(c)));
}

TEST(ColorSchemesTest, BothSchemesDefaultToDark) {
  application();
  QWidget plain;
  const StyleEnvironment env = styleEnvironment(&plain);
  EXPECT_EQ(PeloraEditorColorSchemeBackground(env), gray(0.13));
  EXPECT_EQ(PeloraContentColorSchemeBackground(env), gray(0.13));
}

TEST(ColorSchemesTest, DressingSetsStylesTintAndSystemScheme) {
  application();
  QWidget window;
  auto* editor = new QWidget(&window);
  auto* label = new QWidget(editor);
  peloraEditorColorScheme(editor, PeloraEditorColorScheme::mid);
  StyleEnvironment env = styleEnvironment(label);
  EXPECT_EQ(PeloraEditorColorSchemeBackground(env), gray(0.23));
  EXPECT_EQ(env.foreground(HierarchicalLevel::primary), gray(1.0));
  EXPECT_EQ(env.foreground(HierarchicalLevel::secondary), gray(0.67));
  EXPECT_EQ(env.foreground(HierarchicalLevel::tertiary), gray(0.55));
  // QColor equality compares stored channels, so the expected tint is built through the same float
  // conversion instead of from 8-bit numbers.
  EXPECT_EQ(env.tint(), QColor::fromRgbF(0.12f, 0.88f, 0.64f));
  EXPECT_EQ(env.colorScheme, ColorScheme::dark);
  EXPECT_EQ(editor->palette().color(QPalette::Window), gray(0.23));
  // Qt does not paint a child widget's Window colour by itself. Without autoFillBackground the
  // palette entry would be set but the parent would show through.
  EXPECT_TRUE(editor->autoFillBackground());

  // This is a sibling of the editor under an undressed window, so nothing from the mid scheme can
  // reach it.
  auto* content = new QWidget(&window);
  peloraContentColorScheme(content, PeloraContentColorScheme::light);
  env = styleEnvironment(content);
  EXPECT_EQ(PeloraContentColorSchemeBackground(env), QColor(Color::warmGray()));
  EXPECT_EQ(env.tint(), QColor::fromRgbF(0, 115.f / 255, 78.f / 255));
  EXPECT_EQ(env.colorScheme, ColorScheme::light);
  EXPECT_EQ(content->palette().color(QPalette::Window), QColor(Color::warmGray()));
  // Window holds the dressing's own colour while Base matches the light system palette, so
  // dressing lays its roles over that palette instead of replacing it.
  EXPECT_EQ(content->palette().color(QPalette::Base), colorSchemePalette(ColorScheme::light).color(QPalette::Base));
}

TEST(ColorSchemesTest, QtWidgetsKeepTheirDisabledLookUnderADressedScheme) {
  application();
  for (PeloraEditorColorScheme scheme : kAllPeloraEditorColorSchemes) {
    QWidget window;
    peloraEditorColorScheme(&window, scheme);
    const QPalette palette = window.palette();
    const QColor primary = styleEnvironment(&window).foreground(HierarchicalLevel::primary);
    // These are the text roles. The scheme's primary colour must land in the Active and Inactive
    // groups and stay out of Disabled; setting a role for all groups at once would make disabled
    // controls look enabled.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
      EXPECT_EQ(palette.color(QPalette::Active, role), primary) << int(scheme) << " " << role;
      EXPECT_EQ(palette.color(QPalette::Inactive, role), primary) << int(scheme) << " " << role;
      // A disabled label or field does not read like an enabled one.
      EXPECT_NE(palette.color(QPalette::Disabled, role), primary) << int(scheme) << " " << role;
    }
  }
}

TEST(ColorSchemesTest, ANestedSchemeWinsForItsSubtree) {
  application();
  QWidget window;
  peloraEditorColorScheme(&window, PeloraEditorColorScheme::dark);
  auto* panel = new QWidget(&window);
  // The panel sits inside a dark window but has its own scheme. Its child must see light and the
  // panel's sibling must still see dark, which shows that the nearest setter decides.
  peloraEditorColorScheme(panel, PeloraEditorColorScheme::light);
  auto* inner = new QWidget(panel);
  auto* sibling = new QWidget(&window);

  const StyleEnvironment in = styleEnvironment(inner), out = styleEnvironment(sibling);
  EXPECT_EQ(PeloraEditorColorSchemeBackground(in), gray(0.85));
  EXPECT_EQ(in.foreground(HierarchicalLevel::primary), gray(0.13));
  // Light: secondary darker than tertiary; dark: the other way round.
  EXPECT_LT(in.foreground(HierarchicalLevel::secondary).lightnessF(),
            in.foreground(HierarchicalLevel::tertiary).lightnessF());
  // Checked on the sibling as well, because the order of the two lesser levels flips between
  // schemes: code that assumes secondary is always the lighter one is wrong for light.
  EXPECT_GT(out.foreground(HierarchicalLevel::secondary).lightnessF(),
            out.foreground(HierarchicalLevel::tertiary).lightnessF());
  EXPECT_EQ(in.colorScheme, ColorScheme::light);
  EXPECT_EQ(out.colorScheme, ColorScheme::dark);
  EXPECT_EQ(PeloraEditorColorSchemeBackground(out), gray(0.13));
}

TEST(ColorSchemesTest, PartsUsedAloneFollowALaterSchemeChange) {
  application();
  QWidget window;
  auto* panel = new QWidget(&window);
  // Only the background and tint are applied, without choosing a scheme for the panel, so the
  // default record's 0.13 shows first.
  peloraEditorBackground(panel);
  peloraEditorTint(panel);
  EXPECT_EQ(panel->palette().color(QPalette::Window), gray(0.13));
  // The scheme changes on the parent after the panel was styled. The panel's palette has to be
  // resolved again, from 0.13 to 0.85; a colour copied when the background was applied would stay
  // dark.
  environment::setPeloraEditorColorScheme(&window, PeloraEditorColorScheme::light);
  EXPECT_EQ(panel->palette().color(QPalette::Window), gray(0.85));
  // The tint ends up in the palette's Highlight role, which Qt uses for selections.
  EXPECT_EQ(panel->palette().color(QPalette::Highlight), gray(0.32));
  // Roles the panel does not set still come from above.
  environment::setColorScheme(&window, ColorScheme::light);
  EXPECT_EQ(panel->palette().color(QPalette::Base), colorSchemePalette(ColorScheme::light).color(QPalette::Base));
  environment::setColorScheme(&window, ColorScheme::dark);
  EXPECT_EQ(panel->palette().color(QPalette::Base), colorSchemePalette(ColorScheme::dark).color(QPalette::Base));
}

// A key declared outside the style kit.
struct ExampleLengthKey {
  using Value = double;
  // A key is a type with a Value alias and a static defaultValue(). The default is what a lookup
  // returns when neither the widget nor an ancestor has set the key.
  static Value defaultValue() { return 4; }
};
// A second key with another Value type, to show that values are stored per key and need not share
// a type.
struct ExampleNameKey {
  using Value = std::string;
  static Value defaultValue() { return "none"; }
};

TEST(StyleEnvironmentTest, KeyedValuesComeFromTheNearestSetterElseTheirDefault) {
  application();
  QWidget outer;
  auto* middle = new QWidget(&outer);
  auto* inner = new QWidget(middle);
  EXPECT_EQ(styleEnvironment(inner).value<ExampleLengthKey>(), 4);

  environment::set<ExampleLengthKey>(&outer, 10);
  environment::set<ExampleNameKey>(&outer, "outer");
  // The middle setter hides the outer 10 for inner but leaves the outer widget's own reading
  // alone. The name key is not set here, so its lookup carries on up to the outer widget.
  environment::set<ExampleLengthKey>(middle, 20);
  const StyleEnvironment env = styleEnvironment(inner);
  EXPECT_EQ(env.value<ExampleLengthKey>(), 20);
  EXPECT_EQ(env.value<ExampleNameKey>(), "outer") << "keys are independent";
  EXPECT_EQ(styleEnvironment(&outer).value<ExampleLengthKey>(), 10);

  // Reparenting takes inner out from under middle, so the 20 is no longer on its path and the
  // outer 10 applies. A value cached by widget would fail here.
  inner->setParent(&outer);
  EXPECT_EQ(styleEnvironment(inner).value<ExampleLengthKey>(), 10) << "read where the widget is now";
}

TEST(CanvasStylesTest, LevelsFollowTheCanvasColor) {
  application();
  struct Case {
    // Each style is a plain function of the environment, which lets the table hold function
    // pointers and run them against the same environment.
    QColor (*style)(const StyleEnvironment&);
    std::array<double, 4> levels;  // black, dark gray, middle gray, white
  };
  const Case cases[] = {
      {CanvasForegroundPrimary, {1.0, 1.0, 1.0, 0.08}},
      {CanvasForegroundSecondary, {0.8, 0.8, 0.9, 0.4}},
      {CanvasForegroundTertiary, {0.6, 0.6, 0.8, 0.5}},
      {CanvasOverlayPrimaryLowContrast, {0.8, 0.8, 0.8, 0.4}},
      {CanvasOverlaySecondaryLowContrast, {0.24, 0.32, 0.4, 0.9}},
      {CanvasSurfacePrimary, {1.0, 1.0, 1.0, 0.08}},
      {CanvasSurfaceSecondary, {0.8, 0.8, 0.9, 0.4}},
      {CanvasSurfaceTertiary, {0.6, 0.6, 0.8, 0.5}},
  };
  QWidget canvas;
  auto* text = new QWidget(&canvas);
  // Installed once, before the loop changes the canvas. The later check of the secondary level
  // passes only if the styles are evaluated against the current canvas colour, not the one at
  // installation.
  canvasForegroundStyles(text);
  for (std::size_t i = 0; i < kAllCanvasColors.size(); ++i) {
    applyCanvasColor(&canvas, kAllCanvasColors[i]);
    const StyleEnvironment env = styleEnvironment(text);
    // The index serves both arrays, so the columns of a row must keep the order of
    // kAllCanvasColors. At i = 3 the canvas is white and the primary foreground is expected at
    // 0.08, where the other canvases give 1.0.
    for (const Case& c : cases) EXPECT_EQ(c.style(env), gray(c.levels[i])) << i;
    EXPECT_EQ(env.foreground(HierarchicalLevel::secondary), CanvasForegroundSecondary(env));
  }
}

TEST(CanvasStylesTest, SurfacesActiveAndInactive) {
  application();
  struct Case {
    CanvasColor canvas;
    bool active;
    QColor border, fill, hovered;
  };
  // Alpha 0 stands for "no border" in the table, and the loop below branches on it.
  const QColor clear = Qt::transparent;
  const Case cases[] = {
      {CanvasColor::black, false, clear, gray(0.12), gray(0.10)},
      {CanvasColor::darkGray, false, clear, gray(0.12), gray(0.10)},
      {CanvasColor::middleGray, false, clear, gray(0.37), gray(0.35)},
      {CanvasColor::white, false, gray(0.85), gray(0.92), gray(0.95)},
      {CanvasColor::black, true, gray(0.85), gray(0.74), gray(0.85)},
      {CanvasColor::middleGray, true, gray(0.85), gray(0.74), gray(0.85)},
      {CanvasColor::white, true, gray(0.85), gray(0.97), gray(1.0)},
  };
  for (const Case& c : cases) {
    QWidget canvas;
    applyCanvasColor(&canvas, c.canvas);
    environment::setCanvasSurfaceActive(&canvas, c.active);
    auto* surface = new CanvasSurfaceView(&canvas);
    const StyleEnvironment env = styleEnvironment(surface);
    // Alpha is compared first and the colour only when the border is visible, since the red, green
    // and blue of a fully transparent colour carry no meaning.
    EXPECT_EQ(CanvasSurfaceBorder(env).alpha(), c.border.alpha()) << int(c.canvas) << c.active;
    if (c.border.alpha()) {
      EXPECT_EQ(CanvasSurfaceBorder(env), c.border);
    }
    EXPECT_EQ(CanvasSurfaceBackground(env, false), c.fill) << int(c.canvas) << c.active;
    EXPECT_EQ(CanvasSurfaceBackground(env, true), c.hovered) << int(c.canvas) << c.active;

    // Drawn: the fill in the middle, the border (or fill) at the edge.
    surface->resize(60, 30);
    const QImage image = grab(*surface);
    EXPECT_TRUE(testing::near(image.pixel(30, 15), c.fill)) << testing::describe(image.pixel(30, 15));
    const QColor edge = c.border.alpha() ? c.border : c.fill;
    EXPECT_TRUE(testing::near(image.pixel(30, 0), edge)) << testing::describe(image.pixel(30, 0));
    // Switches the hover look directly, without a mouse event; the next grab must show the hovered
    // fill.
    surface->setHover(true);
    EXPECT_TRUE(testing::near(grab(*surface).pixel(30, 15), c.hovered));
  }
}

TEST(CanvasStylesTest, AnActiveSurfaceReadsTheLightEditorRecord) {
  application();
  QWidget canvas;
  // A scheme far from light is chosen on purpose: if the active surface took its levels from the
  // surrounding scheme, the light values below could not appear.
  peloraEditorColorScheme(&canvas, PeloraEditorColorScheme::darkest);
  environment::setCanvasSurfaceActive(&canvas, true);
  auto* content = new QWidget(&canvas);
  canvasSurfaceForegroundStyles(content);
  auto* text = new QLabel(content);
  const StyleEnvironment env = styleEnvironment(text);
  EXPECT_EQ(env.peloraEditorColorScheme, PeloraEditorColorScheme::light);
  EXPECT_EQ(env.foreground(HierarchicalLevel::primary), gray(0.13));
  // In the light record secondary is 0.55 and tertiary 0.67, the reverse of what the mid scheme
  // gives above.
  EXPECT_EQ(env.foreground(HierarchicalLevel::secondary), gray(0.55));
  EXPECT_EQ(env.foreground(HierarchicalLevel::tertiary), gray(0.67));
  EXPECT_EQ(CanvasSurfaceBackground(env, false), gray(0.74));
  EXPECT_EQ(CanvasSurfaceBackground(env, true), gray(0.85));
}

// A theme is a type with a static themeValues() returning style functions by position. The test
// below reads the first back as the background, the third as the secondary level and the fifth as
// the tint, so reordering them changes their meaning.
struct SecondaryGrayTheme {
  static ThemeValues themeValues() {
    return {[](const StyleEnvironment&) { return QColor(Color::gray13()); },
            [](const StyleEnvironment&) { return QColor(Color::gray100()); },
            [](const StyleEnvironment&) { return QColor(Color::gray55()); },
            [](const StyleEnvironment&) { return QColor(Color::gray32()); },
            [](const StyleEnvironment&) { return QColor(Color::accentGreen()); }};
  }
};

TEST(ThemeTest, ThemeLevelsAndSingleLevelForegrounds) {
  application();
  QWidget window;
  themeForegroundStyles<SecondaryGrayTheme>(&window);
  themeBackground<SecondaryGrayTheme>(&window);
  themeTint<SecondaryGrayTheme>(&window);
  auto* caption = new QWidget(&window);
  auto* text = new QWidget(caption);
  EXPECT_EQ(styleEnvironment(caption).foreground(HierarchicalLevel::secondary), gray(0.55));
  EXPECT_EQ(window.palette().color(QPalette::Window), gray(0.13));
  EXPECT_EQ(styleEnvironment(text).tint(), QColor(Color::accentGreen()));

  // Collapses the levels below caption into one: primary, secondary and tertiary each resolve to
  // the surrounding secondary, 0.55.
  uniformForegroundStyle(caption, HierarchicalLevel::secondary);
  for (HierarchicalLevel level : {HierarchicalLevel::primary, HierarchicalLevel::secondary,
                                  HierarchicalLevel::tertiary})
    EXPECT_EQ(styleEnvironment(text).foreground(level), gray(0.55));
  // Shifts the levels relative to the parent: the widget's primary becomes the tertiary it would
  // have inherited. That one was already flattened by caption, so the answer is 0.55 again.
  hierarchicalForegroundStyle(text, HierarchicalLevel::tertiary);
  EXPECT_EQ(styleEnvironment(text).foreground(HierarchicalLevel::primary), gray(0.55));  // caption's tertiary
}

TEST(MarksTest, RevealInFileManagerIconTakesTheSurroundingColourAndFont) {
  application();
  QWidget host;
  environment::setForegroundStyles(&host, [](const StyleEnvironment&) { return QColor(Qt::red); });
  auto* icon = new RevealInFileManagerIcon(&host);
  // The size is set on the host, not on the icon, so it must arrive through Qt's font inheritance.
  // The resize has to follow, because the size hint depends on the font: 20 pixels gives 23 by 23.
  QFont font = icon->font();
  font.setPixelSize(20);
  host.setFont(font);
  icon->resize(icon->sizeHint());
  EXPECT_EQ(icon->sizeHint(), QSize(23, 23));
  const QImage image = grab(*icon);
  int red = 0, other = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb p = image.pixel(x, y);
      // Smoothed edge pixels are only partly covered, so just the fully opaque ones are judged for
      // colour.
      if (qAlpha(p) < 255) continue;
      (qRed(p) == 255 && qGreen(p) == 0 && qBlue(p) == 0 ? red : other)++;
    }
  // The image has 23 * 23 = 529 pixels. The lower bound keeps an empty image from passing, as it
  // would have no wrongly coloured pixels either.
  EXPECT_GT(red, 150);
  EXPECT_EQ(other, 0);
  // The glass is cut out of the disc: clear pixels well inside its circle.
  int cut = 0;
  // The centre is 23 / 2 = 11.5, and 0.5 is added to measure from pixel centres. Radius 8 stays
  // 3.5 pixels inside the image edge, so the clear corners around the disc are not counted.
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      cut += std::hypot(x + 0.5 - 11.5, y + 0.5 - 11.5) < 8 && qAlpha(image.pixel(x, y)) < 64;
  EXPECT_GT(cut, 10);
}

TEST(MarksTest, PeloraMarkIsAspectFitAndCentred) {
  application();
  // An ASSERT, because the aspect ratio below divides by the image height and means nothing for a
  // null image.
  ASSERT_FALSE(peloraMarkImage().isNull());
  const QSize art = peloraMarkImage().size();
  PeloraMark mark;
  mark.resize(200, 50);
  const QRectF r = mark.markRect();
  EXPECT_NEAR(r.width() / r.height(), double(art.width()) / art.height(), 1e-6);
  // Aspect fit means one side fills the widget. Either may be the limiting one, depending on the
  // artwork's proportions.
  EXPECT_TRUE(qFuzzyCompare(r.height(), 50.0) || qFuzzyCompare(r.width(), 200.0));
  EXPECT_EQ(r.center(), QPointF(100, 25));
  const QImage image = grab(mark);
  EXPECT_EQ(qAlpha(image.pixel(5, 25)), 0);      // beside the mark
  EXPECT_GT(qAlpha(image.pixel(100, 25)), 200);  // the mark
}

TEST(CanvasColorPreviewTest, ButtonsSwitchTheCanvasAndUnderlineTheCurrentTitle) {
  application();
  auto* content = new QLabel("Photo");
  CanvasColorPreview preview(CanvasColor::black, content);
  preview.resize(420, 200);
  // The label was created without a parent, and the default would be middle gray. Reading black
  // shows that the preview has placed it below the widget carrying the canvas colour.
  EXPECT_EQ(styleEnvironment(content).canvasColor, CanvasColor::black);
  EXPECT_TRUE(preview.button(CanvasColor::black)->font().underline());
  EXPECT_EQ(preview.button(CanvasColor::white)->text(), "White");
  // click() runs the button's handlers before it returns, so the checks can follow without
  // spinning the event loop.
  preview.button(CanvasColor::white)->click();
  EXPECT_EQ(preview.canvasColor(), CanvasColor::white);
  EXPECT_EQ(styleEnvironment(content).colorScheme, ColorScheme::light);
  EXPECT_TRUE(preview.button(CanvasColor::white)->font().underline());
  EXPECT_FALSE(preview.button(CanvasColor::black)->font().underline());
  const QImage image = grab(preview);
  // A corner pixel, to show that the preview's own background turned white too.
  EXPECT_TRUE(testing::near(image.pixel(2, 2), gray(1.0)));
  testing::saveGrab(image, "canvas-color-preview.png");
}

}  // namespace
}  // namespace pelora
