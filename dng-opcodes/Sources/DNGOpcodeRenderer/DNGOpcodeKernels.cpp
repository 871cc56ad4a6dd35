/*
 * Turns parsed lens-correction instructions into parameter records, flattens those records into
 * kernel arguments, and runs the kernels that apply them to image tiles. An instruction first
 * becomes a record through its make function; arguments() then lays the record out as a flat
 * vector of doubles followed by the image size, and the kernel factory reads that vector back by
 * position. The layout is therefore a contract between arguments() and the matching factory, and
 * both sides must change together. Warps compute a source point for each output pixel and report a
 * widened input region, while vignetting and gain maps read just the pixel they write. Frame
 * supplies the shared centre and radius, and registerAll puts the five kernels into the engine's
 * registry.
 */
#include "DNGOpcodeRenderer/DNGOpcodeKernels.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ImageEngine/Geometry.h"

namespace pelora {

namespace {

using K = ArgumentKind;

// The opcodes' frame for an image of W × H: the centre in pixel indices and
// the corner distance m (see the header).
struct Frame {
  std::int64_t width = 0, height = 0;
  double px = 0, py = 0, m = 0, invM = 0;

  // The centre is scaled by size minus one because positions are pixel indices. For 101 × 51 with
  // centre (0.5, 0.5), px is 50, py is 25 and m is √(2500 + 625) ≈ 55.9, so a corner pixel has
  // radius 1. With an off-centre optical axis the farther edge on each axis is taken, which keeps
  // radii inside the image at 1 or below.
  static Frame make(double cx, double cy, std::int64_t width, std::int64_t height) {
    Frame f;
    f.width = width;
    f.height = height;
    f.px = cx * static_cast<double>(width - 1);
    f.py = cy * static_cast<double>(height - 1);
    const double ex = std::max(std::abs(f.px), std::abs(static_cast<double>(width - 1) - f.px));
    const double ey = std::max(std::abs(f.py), std::abs(static_cast<double>(height - 1) - f.py));
    f.m = std::sqrt(ex * ex + ey * ey);
    // A one-pixel image has no radius: nothing moves and nothing is scaled.
    f.invM = f.m > 0 && std::isfinite(f.m) ? 1 / f.m : 0;
    return f;
  }
};

const float kClear[4] = {0, 0, 0, 0};

// The pixel at engine (x, y) of a tile, clear outside it.
inline const float* pixelAt(const ConstTileView& t, std::int64_t x, std::int64_t y) {
  // A read outside the tile yields clear instead of touching foreign memory. A region of interest
  // that is too small therefore shows up as transparent pixels, not as a crash.
  if (x < t.rect.x || y < t.rect.y || x >= t.rect.maxX() || y >= t.rect.maxY()) return kClear;
  return t.pixel(x, y);
}

// Where a bilinear read at source index point (su, sv) falls: the four
// pixels and weights, clamped to the image's edge pixels.
struct Tap {
  std::int64_t x0, y0, x1, y1;
  float fx, fy;
  bool exact;
};

// Converts a top-down source point to engine rows and splits it into whole pixels and fractions.
// In a 4 × 3 image, (1.25, 0.5) becomes y = 2 − 0.5 = 1.5, giving x0 = 1, x1 = 2, fx = 0.25 and y0
// = 1, y1 = 2, fy = 0.5. Clamping comes before the integer casts, so infinite or huge coordinates
// never reach them.
inline Tap tapAt(double su, double sv, const Frame& f) {
  const double maxU = static_cast<double>(f.width - 1), maxV = static_cast<double>(f.height - 1);
  if (!(su > 0)) su = 0;  // NaN included
  if (su > maxU) su = maxU;
  double y = maxV - sv;  // engine rows run bottom-up
  if (!(y > 0)) y = 0;
  if (y > maxV) y = maxV;
  const double iu = std::floor(su), iy = std::floor(y);
  Tap t;
  t.x0 = static_cast<std::int64_t>(iu);
  t.y0 = static_cast<std::int64_t>(iy);
  t.fx = static_cast<float>(su - iu);
  t.fy = static_cast<float>(y - iy);
  // In the last column or row the neighbour would lie outside the image, so it falls back to the
  // same pixel; the fraction there is 0 anyway.
  t.x1 = std::min(t.x0 + 1, f.width - 1);
  t.y1 = std::min(t.y0 + 1, f.height - 1);
  t.exact = t.fx == 0 && t.fy == 0;
  return t;
}

// The four pixels of a tap, fetched once for every channel read from it.
struct Taps {
  const float *p00, *p10, *p01, *p11;
  float fx, fy;
  bool exact;

  // The pointers refer into the input tile and are valid only while it is. An exact tap points all
  // four at one pixel, saving three bounds checks. The initialisers test t.exact because the
  // member of that name is declared last and is not yet set at that point.
  Taps(const ConstTileView& in, const Tap& t)
      : p00(pixelAt(in, t.x0, t.y0)),
        p10(t.exact ? p00 : pixelAt(in, t.x1, t.y0)),
        p01(t.exact ? p00 : pixelAt(in, t.x0, t.y1)),
        p11(t.exact ? p00 : pixelAt(in, t.x1, t.y1)),
        fx(t.fx),
        fy(t.fy),
        exact(t.exact) {}

  float channel(int c) const {
    // Returning early does more than save work: an infinite or NaN neighbour multiplied by a zero
    // weight would still turn the result into NaN.
    if (exact) return p00[c];
    const float bottom = p00[c] + (p10[c] - p00[c]) * fx;
    const float top = p01[c] + (p11[c] - p01[c]) * fx;
    return bottom + (top - bottom) * fy;
  }
};

// A warp: `displace(plane, dx, dy, ox, oy)` gives, for the normalised offset
// (dx, dy) of an output pixel from the centre, how far (in the same units)
// the source lies from it.
template <class Displace>
struct Warp {
  // The same source() feeds both regionOfInterest and process, so the region asked for and the
  // pixels read follow one mapping.
  Frame frame;
  int planes;  // 1…3
  Displace displace;

  // The source of output index (u, v) in plane q, in index units.
  void source(int q, double u, double v, double& su, double& sv) const {
    const double dx = (u - frame.px) * frame.invM, dy = (v - frame.py) * frame.invM;
    // The offsets must start at zero, because a displacement may return without writing them, as
    // the fisheye does near the centre.
    double ox = 0, oy = 0;
    displace(q, dx, dy, ox, oy);
    // Adding a displacement to u, instead of rebuilding the position from the normalised offset,
    // keeps rounding out: a zero displacement gives back u itself.
    su = u + frame.m * ox;
    sv = v + frame.m * oy;
  }

  // The source pixels of an output rectangle, from its image on a grid of at
  // most 32-pixel steps, widened by the largest step between neighbouring
  // grid points (the warps are smooth) and two pixels for the bilinear taps.
  Rect regionOfInterest(const Rect& output) const {
    const PixelRect out = PixelRect::covering(output);
    if (out.isEmpty()) return Rect{};
    const double u0 = static_cast<double>(out.x), u1 = static_cast<double>(out.maxX() - 1);
    // The vertical range is flipped into top-down rows. With height 100 and engine rows 10 to 29,
    // v0 is 70 and v1 is 89.
    const double v0 = static_cast<double>(frame.height - out.maxY()), v1 = static_cast<double>(frame.height - 1 - out.y);
    // Counts grid points, not steps: a 100-pixel width spans 99, needs ceil(99 / 32) = 4 steps and
    // so gets 5 points. The cap of 64 steps bounds the cost for large outputs; their steps grow
    // longer instead, and the margin grows with them since it is measured from the mapped grid.
    const int nu = static_cast<int>(std::min<double>(64, std::ceil((u1 - u0) / 32))) + 1;
    const int nv = static_cast<int>(std::min<double>(64, std::ceil((v1 - v0) / 32))) + 1;
    const double maxU = static_cast<double>(frame.width - 1), maxV = static_cast<double>(frame.height - 1);
    double minSU = std::numeric_limits<double>::infinity(), maxSU = -minSU, minSV = minSU, maxSV = -minSU;
    double step = 0;
    // Holds the (su, sv) pairs of the grid row above. The buffer is reused across planes, and the
    // j > 0 test below keeps a plane's first row from being compared with the previous plane's
    // last one.
    std::vector<double> previousRow(static_cast<std::size_t>(2 * nu));
    for (int q = 0; q < planes; ++q) {
      for (int j = 0; j < nv; ++j) {
        const double v = nv == 1 ? v0 : v0 + (v1 - v0) * j / (nv - 1);
        double lastU = 0, lastV = 0;
        for (int i = 0; i < nu; ++i) {
          const double u = nu == 1 ? u0 : u0 + (u1 - u0) * i / (nu - 1);
          double su, sv;
          source(q, u, v, su, sv);
          // Clamped as tapAt clamps, so that the bounds describe pixels that will really be read.
          // NaN is handled first because std::clamp would pass it through and spoil the minimum
          // and maximum.
          su = std::isnan(su) ? 0 : std::clamp(su, 0.0, maxU);
          sv = std::isnan(sv) ? 0 : std::clamp(sv, 0.0, maxV);
          minSU = std::min(minSU, su), maxSU = std::max(maxSU, su);
          minSV = std::min(minSV, sv), maxSV = std::max(maxSV, sv);
          if (i > 0) step = std::max(step, std::hypot(su - lastU, sv - lastV));
          // Must run before the two stores below, which overwrite the entry of the row above with
          // the current point.
          if (j > 0) step = std::max(step, std::hypot(su - previousRow[2 * i], sv - previousRow[2 * i + 1]));
          previousRow[2 * i] = lastU = su;
          previousRow[2 * i + 1] = lastV = sv;
        }
      }
    }
    // For an identity warp of a 100 × 100 output at the origin, neighbouring grid points are 24.75
    // apart, so the margin is 25 + 2 = 27 and the columns run from −27 up to 127. The region may
    // reach past the image, which does no harm because taps are clamped to it.
    const double margin = std::ceil(step) + 2;
    const double x0 = std::floor(minSU) - margin, x1 = std::ceil(maxSU) + 1 + margin;
    // Flips back to engine rows, so the largest source v gives the lowest y.
    const double y0 = std::floor(maxV - maxSV) - margin, y1 = std::ceil(maxV - minSV) + 1 + margin;
    return Rect{x0, y0, x1 - x0, y1 - y0};
  }

  void process(const TileView& out, const ConstTileView& in) const {
    for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
      float* target = out.row(y);
      const double v = static_cast<double>(frame.height - 1 - y);
      for (std::int64_t x = out.rect.x; x < out.rect.maxX(); ++x, target += 4) {
        const double u = static_cast<double>(x);
        double su, sv;
        source(0, u, v, su, sv);
        // With one plane a single tap serves all four channels, which avoids repeating the
        // displacement for each colour.
        const Taps first(in, tapAt(su, sv, frame));
        if (planes == 1) {
          for (int c = 0; c < 4; ++c) target[c] = first.channel(c);
          continue;
        }
        // Each plane's source is computed and tapped before su and sv are reused for the next one.
        // Alpha shares the green tap, so no separate position is worked out for it.
        target[0] = first.channel(0);
        source(1, u, v, su, sv);
        const Taps second(in, tapAt(su, sv, frame));
        target[1] = second.channel(1);
        target[3] = second.channel(3);
        if (planes > 2) {
          source(2, u, v, su, sv);
          target[2] = Taps(in, tapAt(su, sv, frame)).channel(2);
        } else {
          // With two planes blue has none of its own and takes plane 1, the last one present.
          target[2] = second.channel(2);
        }
      }
    }
  }
};

template <class Displace>
GeneralKernel::Processor warpProcessor(const Frame& frame, int planes, Displace displace) {
  // Both callbacks share one immutable warp, which keeps it alive after this function returns and
  // guarantees that they use the same frame and coefficients. The clamp keeps the plane index
  // within the three coefficient sets.
  auto warp = std::make_shared<const Warp<Displace>>(Warp<Displace>{frame, std::clamp(planes, 1, 3), displace});
  GeneralKernel::Processor processor;
  processor.regionOfInterest = [warp](std::size_t, const Rect& output) { return warp->regionOfInterest(output); };
  processor.process = [warp](const TileView& out, std::span<const ConstTileView> inputs) {
    warp->process(out, inputs[0]);
  };
  return processor;
}

// Declares that an output pixel depends on the input pixel at the same place. A body that read a
// neighbour would find clear values at tile borders, since no margin is requested.
GeneralKernel::Processor pointProcessor(std::function<void(const TileView&, const ConstTileView&)> body) {
  GeneralKernel::Processor processor;
  processor.regionOfInterest = [](std::size_t, const Rect& output) { return output; };
  processor.process = [body = std::move(body)](const TileView& out, std::span<const ConstTileView> inputs) {
    body(out, inputs[0]);
  };
  return processor;
}

// Narrows to 32-bit float, which loses nothing for entries that came from float fields. An index
// past the end reads as 0, so a short argument vector gives zero coefficients instead of an
// out-of-range read.
float valueAt(const std::vector<double>& values, std::size_t index) {
  return index < values.size() ? static_cast<float>(values[index]) : 0.0f;
}

GeneralKernelRef fisheyeKernel() {
  // Vector layout: centre at 0 and 1, plane count at 2, pixel centre at 3 and 4, corner distance
  // at 5, then three sets of four coefficients from 6.
  return GeneralKernel::make("fisheye", 1, {K::vector, K::integer, K::integer}, [](const KernelArguments& a) {
    const auto& v = a.vector(0);
    Frame frame = Frame::make(valueAt(v, 0), valueAt(v, 1), a.integer(1), a.integer(2));
    // The record's own centre and corner distance.
    frame.px = valueAt(v, 3), frame.py = valueAt(v, 4), frame.m = valueAt(v, 5);
    // The inverse must be recomputed here, because the one from Frame::make belongs to the
    // distance just replaced.
    frame.invM = frame.m > 0 ? 1 / frame.m : 0;
    std::array<std::array<double, 4>, 3> k{};
    for (std::size_t p = 0; p < 3; ++p)
      for (std::size_t i = 0; i < 4; ++i) k[p][i] = valueAt(v, 6 + 4 * p + i);
    // The minimum is taken as a double before the cast, because a count can be as large as 2³² −
    // 1, which an int cannot hold.
    const int planes = static_cast<int>(std::min<double>(3, valueAt(v, 2)));
    return warpProcessor(frame, planes, [k](int q, double dx, double dy, double& ox, double& oy) {
      const double r = std::sqrt(dx * dx + dy * dy);
      // Guards the division by r below. Written as a negated comparison, it also catches a NaN
      // radius, and the offsets then stay at zero.
      if (!(r > 1e-10)) return;
      const auto& c = k[static_cast<std::size_t>(q)];
      const double t = std::atan(r), t2 = t * t;
      // With coefficients 1, 0, 0, 0 and r = 1, t and s are both about 0.785, so the source lies
      // about 21 percent of the radius nearer the centre.
      const double s = t * (c[0] + t2 * (c[1] + t2 * (c[2] + t2 * c[3]))) / r;
      ox = (s - 1) * dx;
      oy = (s - 1) * dy;
    });
  });
}

GeneralKernelRef rectilinearKernel() {
  // Vector layout: centre at 0 and 1, plane count at 2, then three sets of six from 3, each with
  // four radial terms followed by two tangential ones.
  return GeneralKernel::make("rectilinear", 1, {K::vector, K::integer, K::integer}, [](const KernelArguments& a) {
    const auto& v = a.vector(0);
    const Frame frame = Frame::make(valueAt(v, 0), valueAt(v, 1), a.integer(1), a.integer(2));
    std::array<std::array<double, 6>, 3> k{};
    for (std::size_t p = 0; p < 3; ++p)
      for (std::size_t i = 0; i < 6; ++i) k[p][i] = valueAt(v, 3 + 6 * p + i);
    const int planes = static_cast<int>(std::min<double>(3, valueAt(v, 2)));
    return warpProcessor(frame, planes, [k](int q, double dx, double dy, double& ox, double& oy) {
      const auto& c = k[static_cast<std::size_t>(q)];
      const double r2 = dx * dx + dy * dy;
      // Subtracting 1 from the constant term first makes identity come out as exactly 0. With c[0]
      // = 1, c[1] = 0.1, dx = 0.5 and dy = 0, r2 is 0.25, f1 is 0.025 and ox is 0.0125; for m =
      // 1000 the source lies 12.5 pixels further out.
      const double f1 = (c[0] - 1) + r2 * (c[1] + r2 * (c[2] + r2 * c[3]));
      ox = f1 * dx + 2 * c[4] * dx * dy + c[5] * (r2 + 2 * dx * dx);
      oy = f1 * dy + c[4] * (r2 + 2 * dy * dy) + 2 * c[5] * dx * dy;
    });
  });
}

GeneralKernelRef rectilinear2Kernel() {
  // Vector layout: centre at 0 and 1, plane count at 2, reciprocal flag at 3, then three sets of
  // nineteen from 4: fifteen radial terms, two tangential ones, and the lower and upper radius
  // limits.
  return GeneralKernel::make("rectilinear2", 1, {K::vector, K::integer, K::integer}, [](const KernelArguments& a) {
    const auto& v = a.vector(0);
    const Frame frame = Frame::make(valueAt(v, 0), valueAt(v, 1), a.integer(1), a.integer(2));
    const bool reciprocal = valueAt(v, 3) != 0;
    std::array<std::array<double, 19>, 3> k{};
    for (std::size_t p = 0; p < 3; ++p)
      for (std::size_t i = 0; i < 19; ++i) k[p][i] = valueAt(v, 4 + 19 * p + i);
    const int planes = static_cast<int>(std::min<double>(3, valueAt(v, 2)));
    return warpProcessor(frame, planes, [k, reciprocal](int q, double dx, double dy, double& ox, double& oy) {
      const auto& c = k[static_cast<std::size_t>(q)];
      const double r2 = dx * dx + dy * dy;
      double rr2 = r2;
      // Equal limits, such as two zeros, leave the radius unlimited. The test also meets
      // std::clamp's demand that the lower bound not exceed the upper. Only the radial factor uses
      // the limited radius; the tangential terms below keep r2.
      if (c[18] > c[17]) {
        const double r = std::clamp(std::sqrt(r2), c[17], c[18]);
        rr2 = r * r;
      }
      double f1 = 0;  // f − 1, kept apart so that identity adds nothing
      // Horner's scheme from the highest term down: c[i] is multiplied by rr2 exactly i times, and
      // c[0] is added afterwards.
      for (int i = 14; i >= 1; --i) f1 = rr2 * (c[static_cast<std::size_t>(i)] + f1);
      f1 += c[0] - 1;
      // f1 holds f − 1, so 1 is added back before inverting and removed again after. For f1 =
      // 0.025 the result is 1 / 1.025 − 1 ≈ −0.0244.
      if (reciprocal && f1 + 1 != 0) f1 = 1 / (f1 + 1) - 1;
      ox = f1 * dx + 2 * c[15] * dx * dy + c[16] * (r2 + 2 * dx * dx);
      oy = f1 * dy + c[15] * (r2 + 2 * dy * dy) + 2 * c[16] * dx * dy;
    });
  });
}

GeneralKernelRef vignetteKernel() {
  return GeneralKernel::make("vignetteRadial", 1, {K::vector, K::integer, K::integer}, [](const KernelArguments& a) {
    const auto& v = a.vector(0);
    const Frame frame = Frame::make(valueAt(v, 0), valueAt(v, 1), a.integer(1), a.integer(2));
    std::array<double, 5> k{};
    for (std::size_t i = 0; i < 5; ++i) k[i] = valueAt(v, 2 + i);
    return pointProcessor([frame, k](const TileView& out, const ConstTileView& in) {
      for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
        float* target = out.row(y);
        const double dy = (static_cast<double>(frame.height - 1 - y) - frame.py) * frame.invM;
        for (std::int64_t x = out.rect.x; x < out.rect.maxX(); ++x, target += 4) {
          const double dx = (static_cast<double>(x) - frame.px) * frame.invM;
          const double r2 = dx * dx + dy * dy;
          // At the farthest corner r2 is 1, so the gain there is 1 plus the sum of the
          // coefficients. With k[0] = 0.4 alone it is 1.4 at that corner and 1.1 at half the
          // radius. The product is not clamped, so colour may exceed 1.
          const auto g = static_cast<float>(1 + r2 * (k[0] + r2 * (k[1] + r2 * (k[2] + r2 * (k[3] + r2 * k[4])))));
          const float* source = pixelAt(in, x, y);
          target[0] = source[0] * g;
          target[1] = source[1] * g;
          target[2] = source[2] * g;
          target[3] = source[3];
        }
      }
    });
  });
}

GeneralKernelRef gainMapKernel() {
  return GeneralKernel::make(
      "gainMap", 1, {K::vector, K::integer, K::integer, K::vector}, [](const KernelArguments& a) {
        const auto& v = a.vector(0);
        const std::int64_t width = a.integer(1), height = a.integer(2);
        // Reads the doubles directly instead of through valueAt, because a float cannot hold every
        // 32-bit integer: 16777217 would become 16777216.
        auto u32 = [&](std::size_t i) { return static_cast<std::int64_t>(i < v.size() ? v[i] : 0); };
        // Pitches are raised to at least 1 because they are divisors in the remainder tests below.
        const std::int64_t top = u32(0), left = u32(1), bottom = u32(2), right = u32(3), plane = u32(4),
                           planes = u32(5), rowPitch = std::max<std::int64_t>(1, u32(6)),
                           colPitch = std::max<std::int64_t>(1, u32(7)), pointsV = u32(8), pointsH = u32(9);
        const double spacingV = valueAt(v, 10), spacingH = valueAt(v, 11), originV = valueAt(v, 12),
                     originH = valueAt(v, 13);
        // Held through a shared pointer so that copies of the processor's closure share one gain
        // table and keep it alive.
        const auto gains = std::make_shared<const std::vector<double>>(a.vector(3));
        const auto planeSize = static_cast<std::size_t>(pointsV * pointsH);
        // The interpolation below indexes the table without checks, so a grid without points or a
        // table shorter than three planes falls back to copying the input.
        if (pointsV < 1 || pointsH < 1 || gains->size() < 3 * planeSize)
          return pointProcessor([](const TileView& out, const ConstTileView& in) {
            for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y)
              for (std::int64_t x = out.rect.x; x < out.rect.maxX(); ++x)
                std::copy_n(pixelAt(in, x, y), 4, out.pixel(x, y));
          });
        // Grid position along one axis: clamped to the grid, nothing between
        // points when the spacing cannot be divided by.
        auto gridPosition = [](double relative, double origin, double spacing, std::int64_t points) {
          if (points < 2 || !(spacing != 0) || !std::isfinite(spacing)) return 0.0;
          // With origin 0, spacing 0.25 and 5 points, a relative position of 0.5 lands on grid
          // point 2. Clamping here keeps the later integer casts and table indices in range.
          const double p = (relative - origin) / spacing;
          return std::isnan(p) ? 0.0 : std::clamp(p, 0.0, static_cast<double>(points - 1));
        };
        return pointProcessor([=](const TileView& out, const ConstTileView& in) {
          for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
            const std::int64_t row = height - 1 - y;
            // With top 10, bottom 20 and pitch 4, rows 10, 14 and 18 qualify. The pitch counts
            // from the area's own top, not from the image's.
            const bool rowIn = row >= top && row < bottom && (row - top) % rowPitch == 0;
            const double gv = gridPosition((static_cast<double>(row) + 0.5) / static_cast<double>(height), originV,
                                           spacingV, pointsV);
            const auto j0 = static_cast<std::int64_t>(gv);
            // On the last grid row j1 equals j0 and fy is 0, so no row beyond the table is read.
            const std::int64_t j1 = std::min(j0 + 1, pointsV - 1);
            const double fy = gv - static_cast<double>(j0);
            for (std::int64_t x = out.rect.x; x < out.rect.maxX(); ++x) {
              const float* source = pixelAt(in, x, y);
              float* target = out.pixel(x, y);
              // Copying comes first so that pixels outside the area or off the pitch, channels the
              // map does not cover, and alpha all pass through unchanged.
              std::copy_n(source, 4, target);
              if (!rowIn || x < left || x >= right || (x - left) % colPitch != 0) continue;
              const double gh = gridPosition((static_cast<double>(x) + 0.5) / static_cast<double>(width), originH,
                                             spacingH, pointsH);
              const auto i0 = static_cast<std::int64_t>(gh);
              const std::int64_t i1 = std::min(i0 + 1, pointsH - 1);
              const double fx = gh - static_cast<double>(i0);
              // Stopping at 3 keeps alpha out. With plane 1 and planes 2, green uses map plane 0
              // and blue map plane 1.
              for (std::int64_t c = std::max<std::int64_t>(0, plane); c < 3 && c < plane + planes; ++c) {
                const auto t = static_cast<std::size_t>(std::min<std::int64_t>(c - plane, 2));
                const double* g = gains->data() + t * planeSize;
                auto at = [&](std::int64_t j, std::int64_t i) { return g[j * pointsH + i]; };
                const double gain = (at(j0, i0) * (1 - fx) + at(j0, i1) * fx) * (1 - fy) +
                                    (at(j1, i0) * (1 - fx) + at(j1, i1) * fx) * fy;
                target[c] = static_cast<float>(source[c] * gain);
              }
            }
          }
        });
      });
}

// Plane p takes coefficients N p … N p + N − 1 of the flat list (with one
// plane, the first N), for the first three planes; missing ones are 0.
template <std::size_t N>
void fillPlanes(std::array<std::array<float, N>, 3>& planes, const std::vector<double>& coefficients,
                std::uint32_t mapPlanes) {
  // Planes at or past the count keep their initial zeros; with a count of 1 or 2 the warps do not
  // read them.
  for (std::size_t plane = 0; plane < std::min<std::uint32_t>(mapPlanes, 3); ++plane)
    for (std::size_t i = 0; i < N; ++i) {
      const std::size_t at = N * plane + i;
      planes[plane][i] = at < coefficients.size() ? static_cast<float>(coefficients[at]) : 0.0f;
    }
}

void push(std::vector<double>& out, const auto& values) {
  for (auto v : values) out.push_back(static_cast<double>(v));
}

}  // namespace

FisheyeKernelParams FisheyeKernelParams::make(const FisheyeInstruction& instruction, std::int64_t width,
                                              std::int64_t height) {
  FisheyeKernelParams p;
  p.centerX = static_cast<float>(instruction.imageCenter.x);
  p.centerY = static_cast<float>(instruction.imageCenter.y);
  // Saturates instead of wrapping, so a huge set count cannot turn into a small one.
  p.planeCount = static_cast<std::uint32_t>(std::min<std::size_t>(instruction.coefficientSets.size(), 0xffffffffu));
  // Built from the centre already rounded to float, so that the derived pixel centre matches the
  // centre stored in the record.
  const Frame frame = Frame::make(static_cast<double>(p.centerX), static_cast<double>(p.centerY), width, height);
  p.pixelCenterX = static_cast<float>(frame.px);
  p.pixelCenterY = static_cast<float>(frame.py);
  p.cornerDistance = static_cast<float>(frame.m);
  for (std::size_t s = 0; s < 3 && s < instruction.coefficientSets.size(); ++s) {
    const auto& set = instruction.coefficientSets[s];
    // Starts from a unit first term, then overwrites what the set supplies: a set holding just 0.9
    // becomes 0.9, 0, 0, 0.
    p.planes[s] = {1, 0, 0, 0};
    for (std::size_t i = 0; i < 4 && i < set.size(); ++i) p.planes[s][i] = static_cast<float>(set[i]);
  }
  return p;
}

RectilinearKernelParams RectilinearKernelParams::make(const Rectilinear1Instruction& instruction) {
  RectilinearKernelParams p;
  p.centerX = static_cast<float>(instruction.imageCenter.x);
  p.centerY = static_cast<float>(instruction.imageCenter.y);
  p.mapPlanes = instruction.mapPlanes;
  fillPlanes(p.planes, instruction.coefficients, instruction.mapPlanes);
  return p;
}

Rectilinear2KernelParams Rectilinear2KernelParams::make(const Rectilinear2Instruction& instruction) {
  Rectilinear2KernelParams p;
  p.centerX = static_cast<float>(instruction.imageCenter.x);
  p.centerY = static_cast<float>(instruction.imageCenter.y);
  p.mapPlanes = instruction.mapPlanes;
  p.useReciprocal = instruction.useReciprocal ? 1 : 0;
  fillPlanes(p.planes, instruction.coefficients, instruction.mapPlanes);
  return p;
}

VignetteRadialKernelParams VignetteRadialKernelParams::make(const VignetteRadialInstruction& instruction) {
  VignetteRadialKernelParams p;
  p.centerX = static_cast<float>(instruction.center.x);
  p.centerY = static_cast<float>(instruction.center.y);
  for (std::size_t i = 0; i < 5 && i < instruction.coefficients.size(); ++i)
    p.k[i] = static_cast<float>(instruction.coefficients[i]);
  return p;
}

GainMapKernelParams GainMapKernelParams::make(const GainMapInstruction& g) {
  // Filled by position, so the order must follow the field declarations. Two swapped neighbours of
  // the same type would compile without complaint.
  return {g.top,
          g.left,
          g.bottom,
          g.right,
          g.plane,
          g.planes,
          g.rowPitch,
          g.colPitch,
          g.mapPointsV,
          g.mapPointsH,
          static_cast<float>(g.mapSpacingV),
          static_cast<float>(g.mapSpacingH),
          static_cast<float>(g.mapOriginV),
          static_cast<float>(g.mapOriginH),
          g.mapPlanes};
}

std::optional<std::array<std::vector<float>, 3>> GainMapKernelParams::gainPlanes(const GainMapInstruction& g) {
  // Widened before multiplying: 65536 × 65536 would wrap to 0 in 32 bits.
  const std::uint64_t grid = std::uint64_t{g.mapPointsV} * g.mapPointsH;
  if (grid == 0 || g.mapPlanes == 0) return std::nullopt;
  // Dividing avoids the overflow that grid times mapPlanes could cause. For a grid of 6 and 3
  // planes, 18 values pass, while 17 give 17 / 3 = 5 and are refused.
  if (grid > g.gainValues.size() / g.mapPlanes) return std::nullopt;  // short of values
  std::array<std::vector<float>, 3> planes;
  for (std::uint32_t t = 0; t < 3; ++t) {
    if (t >= g.mapPlanes) {
      // The index t − 1 is valid because mapPlanes is at least 1 here, so plane 0 is always filled
      // from the map.
      planes[t] = planes[t - 1];
      continue;
    }
    planes[t].reserve(grid);
    // Values are interleaved by plane within each grid point: with 2 map planes and 3 points,
    // plane 1 takes values 1, 3 and 5. The stride stays mapPlanes even when the map has more than
    // the three planes kept.
    for (std::uint64_t j = 0; j < grid; ++j) planes[t].push_back(g.gainValues[t + g.mapPlanes * j]);
  }
  return planes;
}

namespace DNGOpcodeKernels {

void registerAll() {
  // The static's initialiser runs once even when several threads call this together, so repeated
  // calls do not add the kernels again.
  static const bool registered = [] {
    auto& registry = KernelRegistry::shared();
    registry.add(fisheyeKernel());
    registry.add(rectilinearKernel());
    registry.add(rectilinear2Kernel());
    registry.add(vignetteKernel());
    registry.add(gainMapKernel());
    return true;
  }();
  (void)registered;
}

KernelArguments arguments(const FisheyeKernelParams& p, std::int64_t width, std::int64_t height) {
  // Six leading values put the first coefficient set at index 6, where the fisheye kernel expects
  // it.
  std::vector<double> v{p.centerX, p.centerY, static_cast<double>(p.planeCount), p.pixelCenterX, p.pixelCenterY,
                        p.cornerDistance};
  for (const auto& plane : p.planes) push(v, plane);
  return KernelArguments{std::move(v), width, height};
}

KernelArguments arguments(const RectilinearKernelParams& p, std::int64_t width, std::int64_t height) {
  std::vector<double> v{p.centerX, p.centerY, static_cast<double>(p.mapPlanes)};
  for (const auto& plane : p.planes) push(v, plane);
  return KernelArguments{std::move(v), width, height};
}

KernelArguments arguments(const Rectilinear2KernelParams& p, std::int64_t width, std::int64_t height) {
  // The reciprocal flag takes index 3, so the coefficients start one place later than for the
  // plain rectilinear record.
  std::vector<double> v{p.centerX, p.centerY, static_cast<double>(p.mapPlanes), static_cast<double>(p.useReciprocal)};
  for (const auto& plane : p.planes) push(v, plane);
  return KernelArguments{std::move(v), width, height};
}

KernelArguments arguments(const VignetteRadialKernelParams& p, std::int64_t width, std::int64_t height) {
  std::vector<double> v{p.centerX, p.centerY};
  push(v, p.k);
  return KernelArguments{std::move(v), width, height};
}

KernelArguments arguments(const GainMapKernelParams& p, const std::array<std::vector<float>, 3>& gains,
                          std::int64_t width, std::int64_t height) {
  std::vector<double> v;
  // The order matches the positions the gain map kernel reads: ten integers at 0 to 9, then
  // spacing and origin at 10 to 13, vertical before horizontal.
  push(v, std::array<std::uint32_t, 10>{p.top, p.left, p.bottom, p.right, p.plane, p.planes, p.rowPitch, p.colPitch,
                                        p.mapPointsV, p.mapPointsH});
  push(v, std::array<float, 4>{p.mapSpacingV, p.mapSpacingH, p.mapOriginV, p.mapOriginH});
  v.push_back(p.mapPlanes);
  std::vector<double> g;
  // The planes are laid end to end, so plane t starts at t × mapPointsV × mapPointsH, the offset
  // the kernel computes.
  for (const auto& plane : gains) push(g, plane);
  return KernelArguments{std::move(v), width, height, std::move(g)};
}

}  // namespace DNGOpcodeKernels

}  // namespace pelora
