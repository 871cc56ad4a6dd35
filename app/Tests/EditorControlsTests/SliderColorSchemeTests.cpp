/*
 * Checks the colour schemes as plain values, then the cells they make, the neutral colours chosen
 * by the editor's colour scheme, and the dimming of a disabled slider. A scheme is a variant of
 * dot, delta and gradient, compared and hashed by its case and its ordered colours. Given a style
 * environment it makes the cell that carries the resolved colours and sizes, which is where the
 * environment enters.
 */
#include "EditorControls/SliderColorScheme.h"

#include <gtest/gtest.h>

#include <functional>

#include "EditorControls/HorizontalSlider.h"
#include "EditorControls/ResettableSlider.h"
#include "EditorControlsTesting.h"

namespace pelora {
namespace {

// Two opaque primaries that differ in every channel but green, so a swapped order shows up in any
// comparison.
const SRGBColor red{1, 0, 0, 1}, blue{0, 0, 1, 1};

// Each unequal row changes one thing, such as the order, the case, the number of colours or an
// opacity. The empty delta against the dot shows that having no colours does not make two cases
// equal.
TEST(SliderColorScheme, EqualityAndHashingFollowCaseAndColoursInOrder) {
  struct Case {
    SliderColorScheme a, b;
    bool equal;
  };
  const Case cases[] = {
      {SliderColorScheme::dot(), SliderColorScheme::dot(), true},
      {SliderColorScheme::delta({red, blue}), SliderColorScheme::delta({red, blue}), true},
      {SliderColorScheme::delta({red, blue}), SliderColorScheme::delta({blue, red}), false},
      {SliderColorScheme::delta({red, blue}), SliderColorScheme::gradient({red, blue}), false},
      {SliderColorScheme::delta({red}), SliderColorScheme::delta({red, red}), false},
      {SliderColorScheme::delta({}), SliderColorScheme::dot(), false},
      {SliderColorScheme::delta({red.withOpacity(0.5)}), SliderColorScheme::delta({red}), false},
  };
  const std::hash<SliderColorScheme> hash;
  for (const Case& c : cases) {
    EXPECT_EQ(c.a == c.b, c.equal);
    // Equal schemes must hash alike; for unequal ones a collision is allowed in general, so the
    // rows ask nothing of them. Below, one reversed pair is required to differ, which a hash blind
    // to order would fail.
    if (c.equal) EXPECT_EQ(hash(c.a), hash(c.b));
  }
  EXPECT_NE(hash(SliderColorScheme::delta({red, blue})), hash(SliderColorScheme::delta({blue, red})));
  // Comparing addresses shows that both calls return the same object, not just equal ones.
  EXPECT_EQ(&SliderColorScheme::defaultScheme(), &SliderColorScheme::defaultScheme());
  EXPECT_EQ(SliderColorScheme::defaultScheme(), SliderColorScheme::delta({}));
}

// The factor is 0.4 and multiplies the opacity a colour already has: 0.5 becomes 0.2 and 1 becomes
// 0.4. The result is an ordinary gradient, not a case of its own.
TEST(SliderColorScheme, FadedGradientMultipliesEachOpacityKeepingTheOrder) {
  const SliderColorScheme faded = SliderColorScheme::fadedGradient({red.withOpacity(0.5), blue});
  ASSERT_TRUE(std::holds_alternative<SliderColorScheme::Gradient>(faded.value));
  const auto& colors = std::get<SliderColorScheme::Gradient>(faded.value).colors;
  ASSERT_EQ(colors.size(), 2u);
  EXPECT_DOUBLE_EQ(colors[0].opacity, 0.2);
  EXPECT_EQ(colors[0].red, 1);
  EXPECT_DOUBLE_EQ(colors[1].opacity, 0.4);
  EXPECT_EQ(colors[1].blue, 1);
}

TEST(SliderColorScheme, NamedSchemesAreTwoColourDeltasFromHueSaturationBrightness) {
  // Copies the colours out, so they stay valid whether or not the scheme is a temporary. The
  // access throws if the scheme is not a delta.
  const auto temperature = std::get<SliderColorScheme::Delta>(EditorControls::temperatureGradientColors().value).colors;
  ASSERT_EQ(temperature.size(), 2u);
  // The channels come from a hue conversion and may be off by rounding, so they get a tolerance;
  // the opacity is passed through and compared exactly.
  EXPECT_NEAR(temperature[0].red, 0.2, 1e-12);
  EXPECT_NEAR(temperature[0].blue, 1, 1e-12);
  EXPECT_EQ(temperature[0].opacity, 0.2);
  // This local name hides the colour constant of the same name for the rest of the test.
  const auto red = std::get<SliderColorScheme::Delta>(EditorControls::redGradientColors().value).colors;
  EXPECT_EQ(red[0], (SRGBColor{0, 0, 0, 0})) << "channel schemes start at transparent black";
  EXPECT_EQ(red[1], (SRGBColor{1, 0, 0, 0.25}));
  EXPECT_EQ(EditorControls::blueGradientColors(), EditorControls::blueGradientColors());
}

// The type of the cell follows the case of the scheme. The dot's knob is 14 points in a 16-point
// bar, while the other two fill the height with 16.
TEST(SliderColorScheme, EachSchemeMakesItsCell) {
  testing::application();
  StyleEnvironment environment;  // dark
  {
    auto cell = SliderColorScheme::dot().makeCell(environment);
    auto* dot = dynamic_cast<HorizontalSliderCell*>(cell.get());
    ASSERT_TRUE(dot);
    EXPECT_EQ(dot->knobSize(), 14);
    EXPECT_EQ(dot->barHeight(), 16);
    EXPECT_EQ(dot->defaultValue(), 0);
    EXPECT_EQ(dot->colors().bar, Color::gray18().qColor());
    EXPECT_EQ(dot->colors().activeKnob, Color::gray100().qColor());
  }
  {
    auto cell = SliderColorScheme::delta({red, blue}).makeCell(environment);
    auto* delta = dynamic_cast<HorizontalSliderDeltaCell*>(cell.get());
    ASSERT_TRUE(delta);
    EXPECT_EQ(delta->knobSize(), 16);
    // The scheme's colours arrive converted but in their given order, which decides the direction
    // of the drawn gradient.
    EXPECT_EQ(delta->colors().overlayBar, (std::vector<QColor>{red.qColor(), blue.qColor()}));
    EXPECT_EQ(delta->colors().deltaBar, Color::accentGreenDark().qColor());
  }
  {
    auto cell = SliderColorScheme::gradient({red, blue}).makeCell(environment);
    auto* gradient = dynamic_cast<HorizontalSliderGradientCell*>(cell.get());
    ASSERT_TRUE(gradient);
    EXPECT_EQ(gradient->knobSize(), 16);
    EXPECT_EQ(gradient->barHeight(), 16);
    EXPECT_DOUBLE_EQ(gradient->colors().deltaBackgroundOpacity, 0.1);
    EXPECT_EQ(gradient->colors().gradientBar, (std::vector<QColor>{red.qColor(), blue.qColor()}));
  }
}

TEST(SliderColorScheme, NeutralStylesFollowTheEditorColorScheme) {
  testing::application();
  using Style = QColor (*)(const StyleEnvironment&);
  // The order here is the index into the colour tables below: bar background, default knob, active
  // knob, delta bar. Adding or moving a style means changing each table and the loop's bound as
  // well.
  const Style styles[] = {PeloraEditorColorSchemeSliderBarBackgroundStyle, PeloraEditorColorSchemeSliderDefaultKnobStyle,
                          PeloraEditorColorSchemeSliderActiveKnobStyle, PeloraEditorColorSchemeSliderDeltaBarStyle};
  auto in = [](PeloraEditorColorScheme scheme) {
    StyleEnvironment environment;
    environment.peloraEditorColorScheme = scheme;
    return environment;
  };
  const QColor light[] = {Color::gray74(), Color::white(0.6), testing::rgb(0, 0.64, 0.47), testing::rgb(0.12, 0.75, 0.59)};
  const QColor mid[] = {Color::gray32(), Color::gray55(), Color::accentGreen(), Color::accentGreenDark()};
  // Serves both dark and darkest. The mid table differs from it in the bar background alone.
  const QColor dark[] = {Color::gray18(), Color::gray55(), Color::accentGreen(), Color::accentGreenDark()};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(styles[i](in(PeloraEditorColorScheme::light)), light[i]) << i;
    EXPECT_EQ(styles[i](in(PeloraEditorColorScheme::mid)), mid[i]) << i;
    EXPECT_EQ(styles[i](in(PeloraEditorColorScheme::dark)), dark[i]) << i;
    EXPECT_EQ(styles[i](in(PeloraEditorColorScheme::darkest)), dark[i]) << i;
  }
}

// The opacity follows the enabled state inherited from the window, and is checked both as a
// property and in the drawn pixels.
TEST(ResettableSlider, IsDrawnAtFourTenthsOpacityWhileDisabled) {
  testing::application();
  ObservableValue<double> value(0.8);
  QWidget window;
  auto* slider = new ResettableSlider(ControlBinding<double>::observable(value), 0, {0, 1}, &window);
  slider->resize(216, 16);
  window.resize(216, 16);
  window.show();
  QApplication::processEvents();  // the layouts take in the slider made at the show
  ASSERT_TRUE(slider->slider());
  // The pixel below is looked up in the inner slider but read from a grab of the outer one, so the
  // two must have the same size.
  ASSERT_EQ(slider->slider()->size(), QSize(216, 16));
  const QPoint knob = slider->slider()->cell().knobRect(true).center().toPoint();
  EXPECT_EQ(slider->opacity(), 1);
  // The knob is opaque when enabled, so its alpha in the grab equals the view's opacity: 255 here,
  // and 0.4 * 255 = 102 once disabled.
  EXPECT_EQ(qAlpha(testing::grab(*slider).pixel(knob)), 255);
  window.setEnabled(false);
  EXPECT_DOUBLE_EQ(slider->opacity(), 0.4);
  EXPECT_NEAR(qAlpha(testing::grab(*slider).pixel(knob)), 0.4 * 255, 2);
  window.setEnabled(true);
  EXPECT_EQ(slider->opacity(), 1);
}

}  // namespace
}  // namespace pelora
