// The backgrounds of the first-run screens: a picture of the module's
// resources darkened by a black layer of a given blend mode and opacity, or
// no picture at all. A step publishes the screen it wants; the window's root
// draws it and moves from one screen to the next.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "Coding/Coding.h"

namespace pelora {

// The pictures of the module's resources.
enum class OnboardingImage { tree, moab };
PELORA_ENUM_TEXTS(OnboardingImage, {tree, "tree"}, {moab, "moab"})

// How the black layer is blended onto the picture.
enum class OnboardingBlendMode { normal, multiply, screen, overlay };
PELORA_ENUM_TEXTS(OnboardingBlendMode, {normal, "normal"}, {multiply, "multiply"}, {screen, "screen"},
                  {overlay, "overlay"})

struct OnboardingScreen {
  std::optional<OnboardingImage> image;
  OnboardingBlendMode blendMode = OnboardingBlendMode::normal;
  // Of the black layer, 0 to 1; it shows only over a picture.
  double opacity = 0.5;

  // No picture (the default of the preference).
  static const OnboardingScreen& blank();
  // "tree" under black at 0.8: the settings and import sources steps.
  static const OnboardingScreen& setup();
  // "moab" under black at 0.75: the finished step.
  static const OnboardingScreen& finished();

  // The presence of a picture and the picture, the blend mode, then the
  // opacity (0 and -0 alike), agreeing with equality.
  std::size_t hashValue() const;

  PELORA_RECORD(OnboardingScreen, image, blendMode, opacity)
};

// What a step view publishes for the window's root: one screen; a value
// published later in view order replaces an earlier one.
struct OnboardingScreenPreferenceKey {
  using Value = OnboardingScreen;
  static const Value& defaultValue() { return OnboardingScreen::blank(); }
  static void reduce(Value& value, const Value& next) { value = next; }
};

}  // namespace pelora

template <>
struct std::hash<pelora::OnboardingScreen> {
  std::size_t operator()(const pelora::OnboardingScreen& screen) const noexcept { return screen.hashValue(); }
};
