// What the scopes measure of one photo: a histogram of each of red, green
// and blue, a waveform image and a colour plot image. Plain values, free of
// any windowing toolkit, so they can be computed on any thread and compared.
#pragma once

#include <optional>
#include <vector>

#include "ImageEngine/Bitmap.h"

namespace pelora {

// An 8-bit RGBA bitmap (row 0 the top row) with the rule its alpha follows.
// Two images are equal when their size, alpha rule and pixel bytes are
// equal, so a scope that measures the same again compares equal.
struct ScopeImage {
  Bitmap bitmap;
  AlphaMode alphaMode = AlphaMode::premultiplied;

  int width() const { return bitmap.width(); }
  int height() const { return bitmap.height(); }
  friend bool operator==(const ScopeImage& a, const ScopeImage& b);
};

struct ScopesResult {
  // 128 bin heights each in 0…1; empty when nothing could be measured.
  std::vector<double> histogramBinsR;
  std::vector<double> histogramBinsG;
  std::vector<double> histogramBinsB;
  // The waveform: as wide as the measured image (at most 256), 128 rows,
  // premultiplied alpha.
  std::optional<ScopeImage> waveformImage;
  // The colour plot: 64 × 64, straight alpha.
  std::optional<ScopeImage> colorWaveformImage;

  bool operator==(const ScopesResult&) const = default;
};

}  // namespace pelora
