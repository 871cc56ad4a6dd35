/*
 * Draws gradients, histograms and waveforms into 8-bit four-channel buffers. Fills write
 * premultiplied bytes in the bitmap's own channel order, and reads map that order back to r, g, b,
 * a, so bitmaps of both formats can be combined. Histogram8 and Waveform8 collect counts or column
 * sums from pixels() and later plot one mark per bucket through fillRect. RGBWaveform8 draws three
 * such plots on clear layers and multiplies them onto one background.
 */
#include "PhotographyCore/Bitmap8888.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "PhotographyCore/BlendMath.h"

namespace pelora {

namespace {
// The range test must come before the cast, because converting NaN, a negative or a huge double to
// an integer is undefined. A value of 2.9 gives 2, while -0.5 throws instead of truncating to 0.
std::size_t truncatedCount(double value) {
  if (!std::isfinite(value) || value < 0 || value > 1e12) throw std::invalid_argument("Bitmap size out of range");
  return static_cast<std::size_t>(value);
}

// Clamping first keeps the rounded result within a byte: 0.5 becomes 127.5 and rounds to 128, and
// 1.2 is stored as 255.
std::uint8_t toByte(double v) { return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0, 1.0) * 255)); }

// Byte offsets of r, g, b, a within a pixel.
std::array<int, 4> layout(Pixel8888Format format) {
  // In argb, red (component 0) sits at byte 1 and alpha (component 3) at byte 0.
  return format == Pixel8888Format::rgba ? std::array<int, 4>{0, 1, 2, 3} : std::array<int, 4>{1, 2, 3, 0};
}
}  // namespace

std::uint8_t channelValue(const PixelXY8888& p, Pixel8888Channel channel) {
  switch (channel) {
    case Pixel8888Channel::r: return p.r;
    case Pixel8888Channel::g: return p.g;
    case Pixel8888Channel::b: return p.b;
    case Pixel8888Channel::a: return p.a;
  }
  return 0;
}

// The product is truncated, not each side, so 2.5 × 2 holds 5 pixels although pixelWidth() is 2.
// Zeroed bytes mean transparent black in both formats.
Bitmap8888::Bitmap8888(Pixel8888Format format, SizeD size)
    : format(format), size(size), bitmap(truncatedCount(size.width * size.height) * 4, 0) {}

// The y reported here is the buffer row counted from the top, not the upward y of the drawing
// calls.
std::vector<PixelXY8888> Bitmap8888::pixels() const {
  const std::size_t w = truncatedCount(size.width), h = truncatedCount(size.height);
  const auto at = layout(format);
  std::vector<PixelXY8888> out;
  out.reserve(w * h);
  for (std::size_t x = 0; x < w; ++x)
    for (std::size_t y = 0; y < h; ++y) {
      // The row stride follows the floating-point width, as the buffer does.
      const std::size_t offset = static_cast<std::size_t>((static_cast<double>(y) * size.width + x)) * 4;
      // Checking the pixel's last byte with at() covers all four: a pixel that would run past the
      // buffer throws before any byte is read.
      const std::uint8_t* p = &bitmap.at(offset + 3) - 3;
      out.push_back({format, static_cast<int>(x), static_cast<int>(y), p[at[0]], p[at[1]], p[at[2]], p[at[3]]});
    }
  return out;
}

// Bytes come back as stored, without division by alpha: half-transparent red drawn by fillRect
// reads as 128, 0, 0, 128.
std::array<std::uint8_t, 4> Bitmap8888::rgbaAt(int x, int row) const {
  const auto at = layout(format);
  const std::uint8_t* p = &bitmap.at((static_cast<std::size_t>(row) * pixelWidth() + x) * 4 + 3) - 3;
  return {p[at[0]], p[at[1]], p[at[2]], p[at[3]]};
}

void Bitmap8888::fill(const ColorRGBA& colour) { fillRect(0, 0, size.width, size.height, colour); }

// Replaces pixels and does not composite, so filling with a clear colour erases what was there.
void Bitmap8888::fillRect(double x, double y, double width, double height, const ColorRGBA& c) {
  const int w = pixelWidth(), h = pixelHeight();
  // Pixels whose centres lie inside the rectangle.
  const int x0 = std::max(0, static_cast<int>(std::ceil(x - 0.5))), x1 = std::min(w, static_cast<int>(std::ceil(x + width - 0.5)));
  // Ranges are half-open: y = 2.4 with height 1 gives rows 2 to 3, so only row 2, whose centre is
  // 2.5. Rectangles that share an edge therefore never fill the same pixel twice. One lying
  // outside the bitmap yields an empty loop.
  const int y0 = std::max(0, static_cast<int>(std::ceil(y - 0.5))), y1 = std::min(h, static_cast<int>(std::ceil(y + height - 0.5)));
  const auto at = layout(format);
  const std::array<std::uint8_t, 4> bytes{toByte(c.r * c.a), toByte(c.g * c.a), toByte(c.b * c.a), toByte(c.a)};
  for (int yy = y0; yy < y1; ++yy) {
    // Flips to top-first storage: with h = 4, drawing row 0 is buffer row 3.
    const int row = h - 1 - yy;
    for (int xx = x0; xx < x1; ++xx) {
      std::uint8_t* p = &bitmap[(static_cast<std::size_t>(row) * w + xx) * 4];
      for (int ch = 0; ch < 4; ++ch) p[at[ch]] = bytes[ch];
    }
  }
}

// Pixels are paired by buffer index, not by position, so both bitmaps need the same width for
// columns to line up. The smaller buffer sets the count, which keeps both reads in bounds.
void Bitmap8888::multiply(const Bitmap8888& layer) {
  const std::size_t n = std::min(bitmap.size(), layer.bitmap.size()) / 4;
  const auto at = layout(format), lt = layout(layer.format);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint8_t* d = &bitmap[i * 4];
    const std::uint8_t* s = &layer.bitmap[i * 4];
    const PixelF lower{d[at[0]] / 255.0f, d[at[1]] / 255.0f, d[at[2]] / 255.0f, d[at[3]] / 255.0f};
    const PixelF upper{s[lt[0]] / 255.0f, s[lt[1]] / 255.0f, s[lt[2]] / 255.0f, s[lt[3]] / 255.0f};
    // A fully clear layer pixel returns the lower one unchanged, which is how the background
    // survives between waveform marks.
    const PixelF out = blendPremultiplied(ImageBlendMode::multiply, upper, lower);
    for (int ch = 0; ch < 4; ++ch) d[at[ch]] = toByte(component(out, ch));
  }
}

Bitmap8888 LinearGradientRGB::bitmap() const {
  auto isSRGB = [](const std::optional<RGBColorSpace>& space) {
    // Compares the colour spaces pointed to, not the pointers, so two separate but equal objects
    // match.
    return !space || *space->cgColorSpace == *RGBColorSpace::sRGB().cgColorSpace;
  };
  if (!isSRGB(contextColorSpace) || !isSRGB(gradientColorSpace)) return bitmapInColorSpaces();
  Bitmap8888 out(Pixel8888Format::argb, size);
  const int w = out.pixelWidth(), h = out.pixelHeight();
  for (int x = 0; x < w; ++x) {
    // Sampled at pixel centres: width 4 gives 0.125, 0.375, 0.625 and 0.875, so neither end colour
    // is reached exactly.
    const double t = std::clamp((x + 0.5) / size.width, 0.0, 1.0);
    const ColorRGBA c{color1.r + (color2.r - color1.r) * t, color1.g + (color2.g - color1.g) * t,
                      color1.b + (color2.b - color1.b) * t, color1.a + (color2.a - color1.a) * t};
    out.fillRect(x, 0, 1, h, c);
  }
  return out;
}

Histogram8::Histogram8(const Bitmap8888& bitmap, Pixel8888Channel channel, ColorRGBA background,
                       ColorRGBA foreground)
    : Histogram8(background, foreground) {
  // The delegated constructor has already zeroed the 256 buckets, so counting can start at once.
  for (const auto& p : bitmap.pixels()) append(channelValue(p, channel));
}

Bitmap8888 Histogram8::draw() const {
  Bitmap8888 out(Pixel8888Format::argb, {255, 255});
  out.fill(backgroundColor);
  const std::int64_t largest = *std::max_element(buckets.begin(), buckets.end());
  // Leaves before the division below, which would be 0 / 0.
  if (largest <= 0) return out;
  for (std::size_t i = 0; i < buckets.size(); ++i) {
    // Heights are relative to the fullest bucket: 50 against a largest of 200 gives 63.75,
    // truncated to 63. A whole number makes the 1 × 1 mark cover exactly one pixel.
    const double y = std::trunc(static_cast<double>(buckets[i]) / static_cast<double>(largest) * 255);
    out.fillRect(static_cast<double>(i), y, 1, 1, foregroundColor);
  }
  return out;
}

// Buckets are initialised before the size member, so the count has to come from the parameter, as
// it does here.
Waveform8::Waveform8(SizeD size) : buckets(truncatedCount(size.width), 0), size(size) {}

Waveform8::Waveform8(const Bitmap8888& bitmap, Pixel8888Channel channel) : Waveform8(bitmap.size) {
  for (const auto& p : bitmap.pixels()) append(p.x, channelValue(p, channel));
}

Bitmap8888 Waveform8::draw(ColorRGBA foreground, ColorRGBA background) const {
  Bitmap8888 out(Pixel8888Format::argb, size);
  out.fill(background);
  // Integer division turns the sum into whole fully lit pixels: 637 marks y = 2.
  for (std::size_t i = 0; i < buckets.size(); ++i)
    out.fillRect(static_cast<double>(i), static_cast<double>(buckets[i] / 255), 1, 1, foreground);
  return out;
}

// A zero sum lies on the bottom edge, at y = rect height. For size height 100, a sum of 12800
// averages 128, so a 50-high rectangle puts the point at y = 25.
std::vector<std::array<double, 2>> Waveform8::path(SizeD rect) const {
  std::vector<std::array<double, 2>> points;
  points.reserve(buckets.size());
  for (std::size_t i = 0; i < buckets.size(); ++i)
    points.push_back({static_cast<double>(i) / size.width * rect.width,
                      rect.height + (static_cast<double>(buckets[i]) / size.height) * (-1.0 / 256) * rect.height});
  return points;
}

RGBWaveform8::RGBWaveform8(const Bitmap8888& bitmap)
    : r(bitmap, Pixel8888Channel::r), g(bitmap, Pixel8888Channel::g), b(bitmap, Pixel8888Channel::b) {}

// For 4 × 2 the column sums are 64, 192, 318 and 446 in each channel.
RGBWaveform8 RGBWaveform8::linear(SizeD size) {
  return RGBWaveform8(LinearGradientRGB{size, RGBColorSpace::sRGB(), RGBColorSpace::sRGB(), {0, 0, 0, 1}, {1, 1, 1, 1}}
                          .bitmap());
}

// The canvas takes the red waveform's size; green and blue may differ, since they can be supplied
// separately.
Bitmap8888 RGBWaveform8::draw(ColorRGBA background) const {
  Bitmap8888 out(Pixel8888Format::argb, r.size);
  out.fill(background);
  const ColorRGBA colours[3] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
  const Waveform8* waves[3] = {&r, &g, &b};
  for (int i = 0; i < 3; ++i) {
    Bitmap8888 layer = waves[i]->draw(colours[i], ColorRGBA::clear());
    // multiply pairs pixels by index, so a layer of another width must first be copied onto a
    // canvas of the output's size.
    Bitmap8888 sized(Pixel8888Format::argb, r.size);
    // Each layer is drawn at its own size into the lower-left corner.
    const int w = std::min(sized.pixelWidth(), layer.pixelWidth()), h = std::min(sized.pixelHeight(), layer.pixelHeight());
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        // Both sides count rows up from their own bottom, which keeps the baselines aligned when
        // heights differ.
        const auto src = layer.rgbaAt(x, layer.pixelHeight() - 1 - y);
        std::uint8_t* d = &sized.bitmap[(static_cast<std::size_t>(sized.pixelHeight() - 1 - y) * sized.pixelWidth() + x) * 4];
        d[0] = src[3], d[1] = src[0], d[2] = src[1], d[3] = src[2];
      }
    out.multiply(sized);
  }
  return out;
}

}  // namespace pelora
