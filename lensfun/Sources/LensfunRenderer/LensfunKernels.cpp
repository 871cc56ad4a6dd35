/*
 * Implements two image kernels: one resamples the picture to undo lens distortion and colour
 * fringes, the other divides out the darkening towards the corners. The argument builders at the
 * end flatten the render parameters into a vector of numbers, and the kernels unpack it by index,
 * so both sides must keep the same layout. The geometric kernel works backwards, from an output
 * pixel to the source points of red, green and blue. Its process() and regionOfInterest() share
 * that mapping, which keeps the requested source area in step with the pixels read. registerAll()
 * adds both kernels to the shared registry.
 */
#include "LensfunRenderer/LensfunKernels.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>

#include "ImageEngine/Geometry.h"

namespace pelora {

namespace {

using K = ArgumentKind;

// Has static lifetime because pixelAt() returns a pointer to it for positions outside the tile.
const float kClear[4] = {0, 0, 0, 0};

// A position outside the tile reads as transparent black, not as the nearest edge pixel. Clamping
// to the image is done earlier, in tap(), and the tile must cover what regionOfInterest() asked
// for.
inline const float* pixelAt(const ConstTileView& t, std::int64_t x, std::int64_t y) {
  if (x < t.rect.x || y < t.rect.y || x >= t.rect.maxX() || y >= t.rect.maxY()) return kClear;
  return t.pixel(x, y);
}

// A vector shorter than expected reads as if padded with zeros.
double valueAt(const std::vector<double>& values, std::size_t index) {
  return index < values.size() ? values[index] : 0.0;
}

struct Point {
  double x, y;
};

// The geometric mapping of one image.
struct Geometry {
  std::int64_t width = 0, height = 0;
  // Half the shorter image side in pixels, the unit of radius for all the polynomials below. A
  // 4000 × 3000 image has half = 1500, so its corners lie at radius 2500 / 1500 ≈ 1.67.
  double half = 1;
  std::array<double, 8> k{};
  // Holds red and blue in pairs: even indices belong to red, odd ones to blue.
  std::array<double, 12> t{};
  double scale = 1;
  std::uint32_t distortion = 0, tca = 0;

  // Maps a normalised point of the corrected image to the point of the distorted source. An
  // unknown model number leaves the point where it is.
  Point distort(Point q) const {
    const double r2 = q.x * q.x + q.y * q.y;
    switch (distortion) {
      // The constant part keeps the factor at 1 for radius 1, so points there do not move. With
      // k[0] = 0.1 and r2 = 0.25 the factor is 0.9 + 0.025 = 0.925.
      case 1: {
        const double f = 1 - k[0] + k[0] * r2;
        return {q.x * f, q.y * f};
      }
      // Here the factor is 1 at the centre, not at radius 1.
      case 2: {
        const double f = 1 + k[0] * r2 + k[1] * r2 * r2;
        return {q.x * f, q.y * f};
      }
      // Subtracting the three coefficients makes the factor 1 at radius 1. For k = (0.01, −0.02,
      // 0) and r = 0.5 it is 0.00125 − 0.005 + 1.01 = 1.00625.
      case 3: {
        const double r = std::sqrt(r2);
        const double f = k[0] * r2 * r + k[1] * r2 + k[2] * r + 1 - k[0] - k[1] - k[2];
        return {q.x * f, q.y * f};
      }
      // k[3] and k[4] add a shift that depends on direction, so the mapping is no longer purely
      // radial. With only k[4] = 0.01 set, the point (1, 0) goes to 1.02 + 0.01 = 1.03.
      case 4: {
        const double radial = 1 + k[0] * r2 + k[1] * r2 * r2 + k[2] * r2 * r2 * r2 + 2 * (k[3] * q.y + k[4] * q.x);
        return {q.x * radial + k[4] * r2, q.y * radial + k[3] * r2};
      }
      default:
        return q;
    }
  }

  // Channel 0 red, 1 blue.
  Point aberrate(Point d, int channel) const {
    const double r2 = d.x * d.x + d.y * d.y;
    switch (tca) {
      case 1: {
        const double f = t[static_cast<std::size_t>(channel)];
        return {d.x * f, d.y * f};
      }
      // The coefficients come in pairs for the constant, r and r² terms, so blue uses t[1], t[3]
      // and t[5].
      case 2: {
        const auto c = static_cast<std::size_t>(channel);
        const double r = std::sqrt(r2);
        const double f = t[4 + c] * r2 + t[2 + c] * r + t[c];
        return {d.x * f, d.y * f};
      }
      case 3: {
        // a(i) picks the channel's value from pair i; a(0) scales the whole result, and a(4) and
        // a(5) are the direction-dependent terms.
        auto a = [&](std::size_t i) { return t[2 * i + static_cast<std::size_t>(channel)]; };
        const double radial = 1 + a(1) * r2 + a(2) * r2 * r2 + a(3) * r2 * r2 * r2 + 2 * (a(4) * d.y + a(5) * d.x);
        return {a(0) * (d.x * radial + a(5) * r2), a(0) * (d.y * radial + a(4) * r2)};
      }
      default:
        return d;
    }
  }

  // The source points (top-down pixel units) of red, green and blue for the
  // output point (u, v).
  std::array<Point, 3> sources(double u, double v) const {
    const Point n{(u - 0.5 * static_cast<double>(width)) / half, (v - 0.5 * static_cast<double>(height)) / half};
    // Dividing moves the source point inwards for a scale above 1, which enlarges the picture. The
    // division comes before the distortion, so the model is evaluated at the radius really
    // sampled.
    const Point q = scale == 1 ? n : Point{n.x / scale, n.y / scale};
    const Point d = distort(q);
    // Red and blue start from the distorted point, which is itself used for green: the fringe
    // correction is relative to green.
    const Point red = aberrate(d, 0), blue = aberrate(d, 1);
    // Adds the displacement to (u, v) instead of rebuilding the position from the centre. An
    // unmoved point thus returns exactly (u, v), and tap() can recognise it as a whole pixel.
    auto at = [&](Point p) { return Point{u + half * (p.x - n.x), v + half * (p.y - n.y)}; };
    return {at(red), at(d), at(blue)};
  }

  // Bilinear read of channel c at top-down point p, clamped to the edges.
  struct Tap {
    const float *p00, *p10, *p01, *p11;
    float fx, fy;
    bool exact;
    float channel(int c) const {
      // A whole-pixel position is copied without arithmetic, so an unmoved pixel keeps its exact
      // value.
      if (exact) return p00[c];
      const float bottom = p00[c] + (p10[c] - p00[c]) * fx;
      const float top = p01[c] + (p11[c] - p01[c]) * fx;
      return bottom + (top - bottom) * fy;
    }
  };

  Tap tap(const ConstTileView& in, Point p) const {
    const double maxX = static_cast<double>(width - 1), maxY = static_cast<double>(height - 1);
    // Pixel centres sit at .5 and engine rows count upwards. In an image 100 high, v = 99.5
    // becomes row 0.
    double sx = p.x - 0.5, sy = static_cast<double>(height) - p.y - 0.5;  // engine index space
    if (!(sx > 0)) sx = 0;  // NaN included
    if (sx > maxX) sx = maxX;
    if (!(sy > 0)) sy = 0;
    if (sy > maxY) sy = maxY;
    // The clamping above must come first, since converting NaN or an out-of-range number to an
    // integer is undefined.
    const double ix = std::floor(sx), iy = std::floor(sy);
    const auto x0 = static_cast<std::int64_t>(ix), y0 = static_cast<std::int64_t>(iy);
    // In the last column or row the neighbour is the pixel itself, so nothing beyond the image is
    // read.
    const std::int64_t x1 = std::min(x0 + 1, width - 1), y1 = std::min(y0 + 1, height - 1);
    Tap t{};
    t.fx = static_cast<float>(sx - ix);
    t.fy = static_cast<float>(sy - iy);
    t.exact = t.fx == 0 && t.fy == 0;
    t.p00 = pixelAt(in, x0, y0);
    t.p10 = t.exact ? t.p00 : pixelAt(in, x1, y0);
    t.p01 = t.exact ? t.p00 : pixelAt(in, x0, y1);
    t.p11 = t.exact ? t.p00 : pixelAt(in, x1, y1);
    return t;
  }

  void process(const TileView& out, const ConstTileView& in) const {
    for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
      float* target = out.row(y);
      // Converts the upward row number to the top-down centre coordinate that sources() expects;
      // tap() converts back.
      const double v = static_cast<double>(height - y) - 0.5;
      for (std::int64_t x = out.rect.x; x < out.rect.maxX(); ++x, target += 4) {
        const auto s = sources(static_cast<double>(x) + 0.5, v);
        const Tap green = tap(in, s[1]);
        target[1] = green.channel(1);
        // Alpha follows the green point, even when red and blue are read elsewhere.
        target[3] = green.channel(3);
        // Without fringe correction the three points coincide, so one tap serves all channels.
        if (tca == 0) {
          target[0] = green.channel(0);
          target[2] = green.channel(2);
        } else {
          target[0] = tap(in, s[0]).channel(0);
          target[2] = tap(in, s[2]).channel(2);
        }
      }
    }
  }

  // The source pixels of an output rectangle: its image on a grid of at most
  // 32-pixel steps, widened by the largest step between neighbouring grid
  // points (the mapping is smooth) and two pixels for the bilinear taps.
  Rect regionOfInterest(const Rect& output) const {
    const PixelRect o = PixelRect::covering(output);
    if (o.isEmpty()) return Rect{};
    // The grid runs between the centres of the outermost pixels, the same positions process()
    // evaluates.
    const double u0 = static_cast<double>(o.x) + 0.5, u1 = static_cast<double>(o.maxX()) - 0.5;
    // The vertical axis flips, so the rectangle's upper limit gives the smaller v. In an image 100
    // high, rows 0 to 9 span v from 90.5 to 99.5.
    const double v0 = static_cast<double>(height - o.maxY()) + 0.5, v1 = static_cast<double>(height - o.y) - 0.5;
    // A width of 100 spans 99, giving ceil(99 / 32) = 4 steps and 5 points. The count stops at 64
    // steps; larger rectangles get longer steps, and the margin grows with them through the
    // measured step.
    const int nu = static_cast<int>(std::min<double>(64, std::ceil((u1 - u0) / 32))) + 1;
    const int nv = static_cast<int>(std::min<double>(64, std::ceil((v1 - v0) / 32))) + 1;
    const double maxU = static_cast<double>(width), maxV = static_cast<double>(height);
    double minSU = std::numeric_limits<double>::infinity(), maxSU = -minSU, minSV = minSU, maxSV = -minSU;
    double step = 0;
    std::vector<std::array<Point, 3>> previousRow(static_cast<std::size_t>(nu));
    for (int j = 0; j < nv; ++j) {
      // A single grid row would make the divisor zero, hence the separate case; the columns do the
      // same.
      const double v = nv == 1 ? v0 : v0 + (v1 - v0) * j / (nv - 1);
      for (int i = 0; i < nu; ++i) {
        const double u = nu == 1 ? u0 : u0 + (u1 - u0) * i / (nu - 1);
        auto s = sources(u, v);
        for (int c = 0; c < 3; ++c) {
          auto& p = s[static_cast<std::size_t>(c)];
          // Limits the points to the image, as tap() does with its reads, so a point mapped far
          // outside does not inflate the region.
          p.x = std::isnan(p.x) ? 0 : std::clamp(p.x, 0.0, maxU);
          p.y = std::isnan(p.y) ? 0 : std::clamp(p.y, 0.0, maxV);
          minSU = std::min(minSU, p.x), maxSU = std::max(maxSU, p.x);
          minSV = std::min(minSV, p.y), maxSV = std::max(maxSV, p.y);
          const auto& below = previousRow[static_cast<std::size_t>(i)][static_cast<std::size_t>(c)];
          if (j > 0) step = std::max(step, std::hypot(p.x - below.x, p.y - below.y));
        }
        if (i > 0) {
          // Horizontal neighbour: the point just computed in this row.
          const auto& before = previousRow[static_cast<std::size_t>(i - 1)];
          for (int c = 0; c < 3; ++c) {
              const auto& a = s[static_cast<std::size_t>(c)];
              const auto& b = before[static_cast<std::size_t>(c)];
              step = std::max(step, std::hypot(a.x - b.x, a.y - b.y));
            }
        }
        // Must stay last in the loop. Until here entry i still holds the previous row, while
        // entries before i already hold this one, and both comparisons above depend on that.
        previousRow[static_cast<std::size_t>(i)] = s;
      }
    }
    // A largest step of 33.4 pixels gives a margin of 34 + 2 = 36.
    const double margin = std::ceil(step) + 2;
    const double x0 = std::floor(minSU) - margin, x1 = std::ceil(maxSU) + margin;
    // Flips back to upward rows, so the largest v yields the lowest row. The margin may carry the
    // rectangle past the image borders.
    const double y0 = std::floor(maxV - maxSV) - margin, y1 = std::ceil(maxV - minSV) + margin;
    return Rect{x0, y0, x1 - x0, y1 - y0};
  }
};

// Unpacks the arguments once into a Geometry that both callbacks share and cannot modify; their
// shared pointers keep it alive as long as either exists.
GeneralKernelRef geometricKernel() {
  return GeneralKernel::make(
      "lensfunCorrection", 1, {K::vector, K::integer, K::integer}, [](const KernelArguments& a) {
        const auto& v = a.vector(0);
        auto g = std::make_shared<Geometry>();
        g->width = a.integer(1);
        g->height = a.integer(2);
        g->half = std::max(1.0, 0.5 * static_cast<double>(std::min(g->width, g->height)));
        for (std::size_t i = 0; i < 8; ++i) g->k[i] = valueAt(v, i);
        // Coefficients occupy 0 to 7 and 8 to 19, followed by three vignetting values not used
        // here, the scale at 23 and the model numbers from 24. These offsets fit
        // geometricArguments() only while its counts are 8, 12 and 3.
        for (std::size_t i = 0; i < 12; ++i) g->t[i] = valueAt(v, 8 + i);
        const double scale = valueAt(v, 23);
        // sources() divides by the scale, so zero, negative, NaN, infinite or absent values become
        // 1.
        g->scale = scale > 0 && std::isfinite(scale) ? scale : 1;
        g->distortion = static_cast<std::uint32_t>(valueAt(v, 24));
        g->tca = static_cast<std::uint32_t>(valueAt(v, 25));
        std::shared_ptr<const Geometry> geometry = std::move(g);
        GeneralKernel::Processor processor;
        processor.regionOfInterest = [geometry](std::size_t, const Rect& output) {
          return geometry->regionOfInterest(output);
        };
        processor.process = [geometry](const TileView& out, std::span<const ConstTileView> inputs) {
          geometry->process(out, inputs[0]);
        };
        return processor;
      });
}

GeneralKernelRef vignettingKernel() {
  return GeneralKernel::make(
      "applyVignetting", 1, {K::vector, K::integer, K::integer}, [](const KernelArguments& a) {
        const auto& v = a.vector(0);
        const std::array<double, 3> k{valueAt(v, 0), valueAt(v, 1), valueAt(v, 2)};
        const std::int64_t width = a.integer(1), height = a.integer(2);
        const double cx = 0.5 * static_cast<double>(width), cy = 0.5 * static_cast<double>(height);
        // Radius is measured here in half diagonals, unlike the geometric kernel: r2 is 0 at the
        // centre and reaches 1 at the image corners.
        const double invDiagonal2 = 1 / (cx * cx + cy * cy);
        GeneralKernel::Processor processor;
        // Each output pixel depends on the source pixel at the same place, so no margin is needed.
        processor.regionOfInterest = [](std::size_t, const Rect& output) { return output; };
        processor.process = [=](const TileView& out, std::span<const ConstTileView> inputs) {
          const auto& in = inputs[0];
          for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
            float* target = out.row(y);
            // No vertical flip is needed, because the squared distance from the centre is the same
            // either way.
            const double dy = static_cast<double>(y) + 0.5 - cy;
            for (std::int64_t x = out.rect.x; x < out.rect.maxX(); ++x, target += 4) {
              const double dx = static_cast<double>(x) + 0.5 - cx;
              const double r2 = (dx * dx + dy * dy) * invDiagonal2;
              // With k = (−0.5, 0, 0) the gain at r2 = 0.5 is 0.75, and dividing by it brightens
              // the pixel by a third.
              const double gain = 1 + r2 * (k[0] + r2 * (k[1] + r2 * k[2]));
              const float* source = pixelAt(in, x, y);
              // A zero, negative or NaN gain is replaced by 1, which leaves the pixel as it was.
              const float g = gain > 0 ? static_cast<float>(gain) : 1.0f;
              target[0] = source[0] / g;
              target[1] = source[1] / g;
              target[2] = source[2] / g;
              target[3] = source[3];
            }
          }
        };
        return processor;
      });
}

}  // namespace

namespace LensfunKernels {

// The static initialiser runs once, so repeated or simultaneous calls do not add the kernels
// again.
void registerAll() {
  static const bool registered = [] {
    auto& registry = KernelRegistry::shared();
    registry.add(geometricKernel());
    registry.add(vignettingKernel());
    return true;
  }();
  (void)registered;
}

// Coefficient lists are padded with zeros or cut to their fixed counts, so the values after them
// keep their positions. The order of the pushes is the layout geometricKernel() reads.
KernelArguments geometricArguments(const LensfunRenderParameters& p, std::int64_t width, std::int64_t height) {
  std::vector<double> v;
  v.reserve(26);
  for (std::size_t i = 0; i < LensfunRenderParameters::kDistortionCount; ++i)
    v.push_back(i < p.distortionCoeffs.size() ? p.distortionCoeffs[i] : 0.0);
  for (std::size_t i = 0; i < LensfunRenderParameters::kTCACount; ++i)
    v.push_back(i < p.tcaCoeffs.size() ? p.tcaCoeffs[i] : 0.0);
  for (std::size_t i = 0; i < LensfunRenderParameters::kVignettingCount; ++i)
    v.push_back(i < p.vignettingCoeffs.size() ? p.vignettingCoeffs[i] : 0.0);
  v.push_back(p.scalingFactor);
  // Model numbers travel as doubles in the same vector and are cast back to integers by the
  // kernel.
  v.push_back(static_cast<double>(p.distortionModel));
  v.push_back(static_cast<double>(p.tcaModel));
  v.push_back(static_cast<double>(p.vignettingModel));
  return KernelArguments{std::move(v), width, height};
}

// The vignetting values start at index 0 in this vector, not behind the other coefficients as in
// geometricArguments(), so the two vectors are not interchangeable.
KernelArguments vignettingArguments(const LensfunRenderParameters& p, std::int64_t width, std::int64_t height) {
  std::vector<double> v;
  for (std::size_t i = 0; i < LensfunRenderParameters::kVignettingCount; ++i)
    v.push_back(i < p.vignettingCoeffs.size() ? p.vignettingCoeffs[i] : 0.0);
  return KernelArguments{std::move(v), width, height};
}

}  // namespace LensfunKernels

}  // namespace pelora
