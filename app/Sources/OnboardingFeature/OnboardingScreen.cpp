/*
 * Provides the three shared backgrounds, each built on first use and returned by reference, and
 * the hash of a screen.
 */
#include "OnboardingFeature/OnboardingScreen.h"

#include "Coding/Hashing.h"

namespace pelora {

const OnboardingScreen& OnboardingScreen::blank() {
  static const OnboardingScreen screen{std::nullopt, OnboardingBlendMode::normal, 0.5};
  return screen;
}

const OnboardingScreen& OnboardingScreen::setup() {
  static const OnboardingScreen screen{OnboardingImage::tree, OnboardingBlendMode::normal, 0.8};
  return screen;
}

const OnboardingScreen& OnboardingScreen::finished() {
  static const OnboardingScreen screen{OnboardingImage::moab, OnboardingBlendMode::normal, 0.75};
  return screen;
}

std::size_t OnboardingScreen::hashValue() const {
  Hasher hasher;
  hasher.combineBits(image ? 1 : 0);
  if (image) hasher.combineBits(static_cast<int>(*image));
  hasher.combineBits(static_cast<int>(blendMode));
  // `-0.0 == 0` is true, so both zeros are hashed as 0.0; their differing bits could otherwise
  // give equal screens different hashes.
  hasher.combine(opacity == 0 ? 0.0 : opacity);
  return hasher.finalize();
}

}  // namespace pelora
