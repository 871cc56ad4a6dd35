// 8-bit four-channel bitmaps and the small drawing kit built on them: a
// horizontal gradient test pattern, an 8-bit histogram and column waveforms.
// Drawings use Core Graphics conventions: y grows upwards, so drawing row y
// lands in bitmap row height − 1 − y (bitmaps store the top row first).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "PhotographyCore/ColorSpaces.h"

namespace pelora {

enum class Pixel8888Format { rgba, argb };

struct SizeD {
  double width = 0, height = 0;
  bool operator==(const SizeD&) const = default;
};

// A colour in sRGB, components 0...1, alpha not premultiplied.
struct ColorRGBA {
  double r = 0, g = 0, b = 0, a = 1;
  static constexpr ColorRGBA clear() { return {0, 0, 0, 0}; }
  bool operator==(const ColorRGBA&) const = default;
};

struct PixelXY8888 {
  Pixel8888Format format = Pixel8888Format::rgba;
  int x = 0, y = 0;
  std::uint8_t r = 0, g = 0, b = 0, a = 0;
  bool operator==(const PixelXY8888&) const = default;
};

enum class Pixel8888Channel { r, g, b, a };
std::uint8_t channelValue(const PixelXY8888& pixel, Pixel8888Channel channel);

// 4 bytes a pixel, rows of width · 4 bytes, row y at byte y · width · 4.
// Pixels are premultiplied when drawn here.
struct Bitmap8888 {
  Pixel8888Format format = Pixel8888Format::rgba;
  SizeD size;
  std::vector<std::uint8_t> bitmap;

  Bitmap8888() = default;
  // A zeroed buffer of truncated(width · height) · 4 bytes.
  Bitmap8888(Pixel8888Format format, SizeD size);

  int pixelWidth() const { return static_cast<int>(size.width); }
  int pixelHeight() const { return static_cast<int>(size.height); }
  // Every pixel, column by column (x outer, y inner).
  std::vector<PixelXY8888> pixels() const;

  // Drawing in bottom-up coordinates; rectangles are clipped to the bitmap.
  void fill(const ColorRGBA& colour);
  void fillRect(double x, double y, double width, double height, const ColorRGBA& colour);
  // Composites `layer` (same size) over this bitmap with the multiply mode.
  void multiply(const Bitmap8888& layer);
  // The (unpremultiplied-looking) bytes of one pixel as r, g, b, a, top row 0.
  std::array<std::uint8_t, 4> rgbaAt(int x, int row) const;
};

// A horizontal gradient from `color1` at the left edge to `color2` at the
// right edge (colours given in sRGB), interpolated in `gradientColorSpace`
// and drawn into an `argb` bitmap in `contextColorSpace`; an absent space
// means sRGB.
struct LinearGradientRGB {
  SizeD size;
  std::optional<RGBColorSpace> contextColorSpace;
  std::optional<RGBColorSpace> gradientColorSpace;
  ColorRGBA color1, color2;
  Bitmap8888 bitmap() const;

 private:
  Bitmap8888 bitmapInColorSpaces() const;
};

struct Histogram8 {
  std::vector<std::int64_t> buckets = std::vector<std::int64_t>(256, 0);
  ColorRGBA backgroundColor, foregroundColor;

  Histogram8(ColorRGBA background = {}, ColorRGBA foreground = {1, 1, 1, 1})
      : backgroundColor(background), foregroundColor(foreground) {}
  Histogram8(const Bitmap8888& bitmap, Pixel8888Channel channel, ColorRGBA background = {},
             ColorRGBA foreground = {1, 1, 1, 1});
  void append(std::uint8_t lum) { ++buckets[lum]; }
  // 255 × 255 pixels: background, then for each bucket i a 1 × 1 mark at
  // x = i, y = truncated(bucket / largest · 255). With every bucket 0 only the
  // background shows.
  Bitmap8888 draw() const;
};

struct Waveform8 {
  std::vector<std::int64_t> buckets;  // one column sum per x
  SizeD size;

  explicit Waveform8(SizeD size = {});
  Waveform8(const Bitmap8888& bitmap, Pixel8888Channel channel);
  void append(int x, std::uint8_t lum) { buckets.at(static_cast<std::size_t>(x)) += lum; }
  // Background, then for each bucket i a 1 × 1 mark at x = i, y = bucket / 255.
  Bitmap8888 draw(ColorRGBA foreground, ColorRGBA background) const;
  // The points of the waveform's line in a rectangle of the given size
  // (y downwards, as views draw): x = i / width · rect width,
  // y = rect height − bucket / height / 256 · rect height.
  std::vector<std::array<double, 2>> path(SizeD rect) const;
  bool operator==(const Waveform8&) const = default;
};

struct RGBWaveform8 {
  Waveform8 r, g, b;
  explicit RGBWaveform8(const Bitmap8888& bitmap);
  RGBWaveform8(Waveform8 r, Waveform8 g, Waveform8 b) : r(std::move(r)), g(std::move(g)), b(std::move(b)) {}
  // The waveforms of a black-to-white gradient: three equal rising lines.
  static RGBWaveform8 linear(SizeD size);
  // Red, green and blue waveforms multiplied over the background.
  Bitmap8888 draw(ColorRGBA background) const;
  bool operator==(const RGBWaveform8&) const = default;
};

}  // namespace pelora
