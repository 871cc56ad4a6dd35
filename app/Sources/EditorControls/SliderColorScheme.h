// Which cell a slider of the editing panels gets, and with which colours:
// the slider colour scheme, passed down a widget subtree through the style
// environment and turned into a cell once, when a slider is made. Also the
// four neutral slider styles that follow the window's editor colour scheme.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

#include "EditorControls/ResettableSliderWidget.h"
#include "PeloraStyles/Palette.h"
#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

struct SliderColorScheme {
  // Plain bar and knob, knob 14.
  struct Dot {
    bool operator==(const Dot&) const = default;
  };
  // A band of `colors` over the bar and a delta band from default to value.
  struct Delta {
    std::vector<SRGBColor> colors;
    bool operator==(const Delta&) const = default;
  };
  // A bar filled with the gradient of `colors`.
  struct Gradient {
    std::vector<SRGBColor> colors;
    bool operator==(const Gradient&) const = default;
  };
  std::variant<Dot, Delta, Gradient> value;

  static SliderColorScheme dot() { return {Dot{}}; }
  static SliderColorScheme delta(std::vector<SRGBColor> colors) { return {Delta{std::move(colors)}}; }
  static SliderColorScheme gradient(std::vector<SRGBColor> colors) { return {Gradient{std::move(colors)}}; }

  // A delta scheme without colours; made once and shared.
  static const SliderColorScheme& defaultScheme();
  // A gradient of `colors` with each opacity multiplied by 0.4.
  static SliderColorScheme fadedGradient(const std::vector<SRGBColor>& colors);

  // A new cell for this scheme, its colours resolved in `environment`.
  std::unique_ptr<SliderCell> makeCell(const StyleEnvironment& environment) const;

  // Same case and, for delta and gradient, equal colours in the same order.
  bool operator==(const SliderColorScheme&) const = default;
};

// Combines the case, the number of colours and each colour.
std::size_t hashValue(const SliderColorScheme& scheme);

// The named schemes of the editor panels: two-colour delta schemes built anew
// on every use, their colours given by hue, saturation and brightness.
struct EditorControls {
  static SliderColorScheme temperatureGradientColors();  // blue to orange
  static SliderColorScheme tintGradientColors();         // green to magenta
  static SliderColorScheme redGradientColors();          // transparent black to red
  static SliderColorScheme greenGradientColors();
  static SliderColorScheme blueGradientColors();
};

// The environment key of the slider colour scheme; the default scheme where
// nothing sets it.
struct SliderColorSchemeEnvironmentKey {
  using Value = SliderColorScheme;
  static Value defaultValue() { return SliderColorScheme::defaultScheme(); }
};
// Sets the slider colour scheme of `widget` and its subtree.
void sliderColorScheme(QWidget* widget, SliderColorScheme scheme);

// The neutral slider colours of the editor colour scheme in effect.
//                    light              mid                         dark, darkest
//   bar background   gray74             gray32                      gray18
//   default knob     white 0.6          gray55                      gray55
//   active knob      (0, 0.64, 0.47)    accentGreen                 accentGreen
//   delta bar        (0.12, 0.75, 0.59) accentGreenDark             accentGreenDark
QColor PeloraEditorColorSchemeSliderBarBackgroundStyle(const StyleEnvironment& environment);
QColor PeloraEditorColorSchemeSliderDefaultKnobStyle(const StyleEnvironment& environment);
QColor PeloraEditorColorSchemeSliderActiveKnobStyle(const StyleEnvironment& environment);
QColor PeloraEditorColorSchemeSliderDeltaBarStyle(const StyleEnvironment& environment);

}  // namespace pelora

template <>
struct std::hash<pelora::SliderColorScheme> {
  std::size_t operator()(const pelora::SliderColorScheme& scheme) const { return pelora::hashValue(scheme); }
};
