/*
 * Builds the drawing cell for a slider colour scheme, hashes schemes, supplies the ready-made ones
 * and resolves the neutral slider colours. A scheme is a variant, and makeCell visits it with one
 * overload per case, taking the scheme's own colours together with neutral styles looked up in the
 * style environment. The finished cell is handed plain colours rather than the environment, so it
 * does not follow a later change of the editor colour scheme by itself.
 */
#include "EditorControls/SliderColorScheme.h"

#include <QColor>

#include "EditorControls/HorizontalSlider.h"

namespace pelora {

namespace {

constexpr qreal kDotKnob = 14;
constexpr qreal kKnob = 16;
constexpr double kFadedOpacity = 0.4;
constexpr double kGradientDeltaBackgroundOpacity = 0.1;
constexpr double kGradientDefaultKnobOpacity = 0.7;

// The shifted seed goes into the sum, so the same values combined in another order generally give
// another hash.
void combine(std::size_t& seed, std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); }

std::vector<QColor> qColors(const std::vector<SRGBColor>& colors) {
  std::vector<QColor> out;
  out.reserve(colors.size());
  for (const SRGBColor& color : colors) out.push_back(color.qColor());
  return out;
}

SRGBColor rgb(double red, double green, double blue) { return {red, green, blue, 1}; }

}  // namespace

const SliderColorScheme& SliderColorScheme::defaultScheme() {
  // Built on the first call, with initialisation that C++ guarantees to run once; callers get a
  // reference and must not expect a copy of their own.
  static const SliderColorScheme scheme = delta({});
  return scheme;
}

SliderColorScheme SliderColorScheme::fadedGradient(const std::vector<SRGBColor>& colors) {
  std::vector<SRGBColor> faded;
  faded.reserve(colors.size());
  // The caller's colours stay as they are: a colour of opacity 0.5 enters the gradient at 0.2, a
  // fully transparent one stays at 0.
  for (const SRGBColor& color : colors) faded.push_back(color.withOpacity(color.opacity * kFadedOpacity));
  return gradient(std::move(faded));
}

std::unique_ptr<SliderCell> SliderColorScheme::makeCell(const StyleEnvironment& environment) const {
  // Borrows the environment for the length of the visit only. A case added to the variant without
  // an overload here fails to compile.
  struct Maker {
    const StyleEnvironment& env;
    // The active knob is gray100 in every editor colour scheme, while the bar and the default knob
    // follow the environment.
    std::unique_ptr<SliderCell> operator()(const Dot&) const {
      return std::make_unique<HorizontalSliderCell>(
          HorizontalSliderCell::Colors{
              .bar = PeloraEditorColorSchemeSliderBarBackgroundStyle(env),
              .defaultKnob = PeloraEditorColorSchemeSliderDefaultKnobStyle(env),
              .activeKnob = Color::gray100(),
          },
          kDotKnob);
    }
    std::unique_ptr<SliderCell> operator()(const Delta& delta) const {
      return std::make_unique<HorizontalSliderDeltaCell>(
          HorizontalSliderDeltaCell::Colors{
              .baseBar = PeloraEditorColorSchemeSliderBarBackgroundStyle(env),
              .overlayBar = qColors(delta.colors),
              .deltaBar = PeloraEditorColorSchemeSliderDeltaBarStyle(env),
              .defaultKnob = PeloraEditorColorSchemeSliderDefaultKnobStyle(env),
              .activeKnob = PeloraEditorColorSchemeSliderActiveKnobStyle(env),
          },
          kKnob);
    }
    // Only the background bar follows the environment; both knobs are gray100, and the default one
    // is told apart by its opacity of 0.7.
    std::unique_ptr<SliderCell> operator()(const Gradient& gradient) const {
      return std::make_unique<HorizontalSliderGradientCell>(
          HorizontalSliderGradientCell::Colors{
              .gradientBar = qColors(gradient.colors),
              .backgroundBar = PeloraEditorColorSchemeSliderBarBackgroundStyle(env),
              .deltaBackgroundOpacity = kGradientDeltaBackgroundOpacity,
              .defaultKnob = Color::gray100().withOpacity(kGradientDefaultKnobOpacity),
              .activeKnob = Color::gray100(),
          },
          kKnob);
    }
  };
  return std::visit(Maker{environment}, value);
}

std::size_t hashValue(const SliderColorScheme& scheme) {
  // Starting from the case index keeps a delta and a gradient of the same colours apart; a dot
  // returns just its index, 0.
  std::size_t seed = scheme.value.index();
  const std::vector<SRGBColor>* colors = nullptr;
  if (const auto* delta = std::get_if<SliderColorScheme::Delta>(&scheme.value)) colors = &delta->colors;
  if (const auto* gradient = std::get_if<SliderColorScheme::Gradient>(&scheme.value)) colors = &gradient->colors;
  if (!colors) return seed;
  combine(seed, colors->size());
  // Equal schemes must hash alike for unordered containers; std::hash gives 0.0 and -0.0, which
  // compare equal, the same value.
  const std::hash<double> hash;
  for (const SRGBColor& color : *colors)
    for (double component : {color.red, color.green, color.blue, color.opacity}) combine(seed, hash(component));
  return seed;
}

SliderColorScheme EditorControls::temperatureGradientColors() {
  // Hues are fractions of the colour circle: 2/3 is 240 degrees, 0.1 is 36 degrees.
  return SliderColorScheme::delta({Color::hsb(2.0 / 3, 0.8, 1, 0.2), Color::hsb(0.1, 1, 1, 0.2)});
}
SliderColorScheme EditorControls::tintGradientColors() {
  return SliderColorScheme::delta({Color::hsb(1.0 / 3, 0.8, 1, 0.2), Color::hsb(0.83, 0.8, 1, 0.2)});
}
SliderColorScheme EditorControls::redGradientColors() {
  return SliderColorScheme::delta({Color::hsb(0, 1, 0, 0), Color::hsb(0, 1, 1, 0.25)});
}
SliderColorScheme EditorControls::greenGradientColors() {
  // At brightness 0 the hue does not show; both ends share it, so only brightness and opacity
  // change along the band.
  return SliderColorScheme::delta({Color::hsb(1.0 / 3, 1, 0, 0), Color::hsb(1.0 / 3, 1, 1, 0.23)});
}
SliderColorScheme EditorControls::blueGradientColors() {
  // Saturation 0.8 at full brightness leaves 0.2 of red and green in the blue end, giving (0.2,
  // 0.2, 1).
  return SliderColorScheme::delta({Color::hsb(2.0 / 3, 1, 0, 0), Color::hsb(2.0 / 3, 0.8, 1, 0.35)});
}

void sliderColorScheme(QWidget* widget, SliderColorScheme scheme) {
  // Cells are made once per slider, so the scheme has to be set before the sliders below are made.
  environment::set<SliderColorSchemeEnvironmentKey>(widget, std::move(scheme));
}

QColor PeloraEditorColorSchemeSliderBarBackgroundStyle(const StyleEnvironment& environment) {
  switch (environment.peloraEditorColorScheme) {
    case PeloraEditorColorScheme::light: return Color::gray74();
    case PeloraEditorColorScheme::mid: return Color::gray32();
    // Any scheme not named above lands here, including one added to the enum later.
    default: return Color::gray18();
  }
}

QColor PeloraEditorColorSchemeSliderDefaultKnobStyle(const StyleEnvironment& environment) {
  if (environment.peloraEditorColorScheme == PeloraEditorColorScheme::light) return Color::white(0.6);
  return Color::gray55();
}

QColor PeloraEditorColorSchemeSliderActiveKnobStyle(const StyleEnvironment& environment) {
  if (environment.peloraEditorColorScheme == PeloraEditorColorScheme::light) return rgb(0, 0.64, 0.47);
  return Color::accentGreen();
}

QColor PeloraEditorColorSchemeSliderDeltaBarStyle(const StyleEnvironment& environment) {
  if (environment.peloraEditorColorScheme == PeloraEditorColorScheme::light) return rgb(0.12, 0.75, 0.59);
  return Color::accentGreenDark();
}

}  // namespace pelora
