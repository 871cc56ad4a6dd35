/*
 * Darkens, brightens or tints an image toward its corners through a soft shape. VignetteInput
 * turns the tool's values into channel multipliers, and the filter passes these with the shape,
 * the crop and a normalisation N to the kernel as thirteen positional arguments. The kernel builds
 * one table of weights per application, then multiplies each pixel by a factor read from it.
 * Filter and kernel each build a VignetteShape from the same numbers, so N fits the profile the
 * kernel evaluates. The argument list in outputImage and the indices in makeVignetteKernel have to
 * change together.
 */
#include "EffectKernels/Vignette.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "EffectKernels/ToolRows.h"

namespace pelora {

// The last step maps y into −1…1, so large inputs level off as erf does. At x = 1, y is about
// 1.564 and the result about 0.842.
double approximateErf(double x) {
  const double t = 1.1283791670955126 * x;
  const double t2 = t * t;
  const double y = t + t2 * t * (0.24295 + t2 * (0.03395 + 0.0104 * t2));
  return y / std::sqrt(y * y + 1);
}

VignetteShape::VignetteShape(double W, double H, double s, double A, double C, double a, double soft)
    : soft(soft), axisWeight(a), landscape(W >= H) {
  // Fits a box of aspect A into the image, in units of the image's height. With s = 0.4 and A = 1,
  // a 1500 × 1000 image gives 0.4 × 0.4; a 1000 × 1500 one is limited by its width and gives about
  // 0.267 × 0.267.
  const double r = W / H;
  if (r < A) {
    hx = s * r;
    hy = hx / A;
  } else {
    hx = s * A;
    hy = s;
  }
  R = H * C;
  m = std::min(hx, hy);
  const double half = m / 2;
  const double U = std::sqrt((1.15 * soft) * (1.15 * soft) + R * R);
  const double V = std::sqrt(4 * soft * soft + R * R);
  // V is at least U, so where half ≤ U both minima pick half and n is exactly 2, which the n == 2
  // tests rely on. As rho is at most half, the offsets hx / 2 − rho and hy / 2 − rho are never
  // negative.
  rho = std::min(half, V);
  n = 2 * rho / std::min(half, U);
  // A factor common to the whole profile: it cancels in the ratios to the centre, and matters only
  // when it is 0 and the callers' centre == 0 cases apply.
  amp = 0.5 * approximateErf((std::max(hx, hy) / soft - R / 2) / 2);
}

double VignetteShape::distance(double px, double py) const {
  const double qx = px - (hx / 2 - rho), qy = py - (hy / 2 - rho);
  const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
  // n = 2 (every circular shape): the same values without pow.
  const bool square = n == 2;
  double X = square ? ox * ox : std::pow(ox, n), Y = square ? oy * oy : std::pow(oy, n);
  // Dividing along the image's longer axis stretches the rounded part that way. With n = 2 and
  // axisWeight 2.25, a landscape contour that crosses y at 0.2 crosses x at 0.3 when both corner
  // offsets are 0.
  if (landscape) {
    X /= axisWeight;
  } else {
    Y /= axisWeight;
  }
  return std::min(std::max(qx, qy), 0.0) + (square ? std::sqrt(X + Y) : std::pow(X + Y, 1 / n)) - rho;
}

// The difference of two soft steps, one at d = −m and one at d = 0, each blurred over soft. It
// falls toward 0 as d grows past the edge, which is what makes the weight rise toward the corners.
double VignetteShape::profile(double d) const {
  double e1 = approximateErf((m + d) / soft);
  if (e1 == 0) e1 = 1;
  return amp * (e1 - approximateErf(d / soft));
}

double VignetteShape::normalisation(double W, double H) const {
  const double corner = profile(distance(W / H / 2, 0.5));
  const double centre = profile(distance(0, 0));
  const double N = centre == 0 ? 1 : std::abs(corner / centre);
  // The cap keeps the kernel's divisor 1 − N at 0.5 or more. A NaN passes through this std::min
  // and then fails the kernel's N < 1 test, which gives weight 0.
  return std::min(N, 0.5);
}

// Result in stops, not symmetric about 0: 3 gives 3, while −3 gives −6. Inputs need to stay above
// −9, where the denominator reaches 0.
double VignetteInput::exposureCurve() const { return exposure * 12 / (exposure + 9); }

// Red carries the exposure alone; tint acts on green and temperature on blue. A tint of 0.5 halves
// green relative to red.
std::array<double, 3> VignetteInput::colourMultiplier() const {
  const double G = std::exp2(exposureCurve());
  return {G, G * std::exp2(-2 * tint), G * std::exp2(-2 * temperature)};
}

ImagePtr VignetteInput::apply(const ImagePtr& image) const { return applyToolFilter<CIVignetteFilter>(*this, image); }

ImagePtr VignetteInput::applyIfNeeded(const ImagePtr& image) const {
  return exposure != 0 || temperature != 0 || tint != 0 ? apply(image) : image;
}

namespace {

// A function of d tabulated at kSteps equal steps over [low, high] and read
// with linear interpolation (clamped at both ends).
class WeightTable {
 public:
  static constexpr int kSteps = 16384;
  template <class F>
  WeightTable(double low, double high, F&& f) : low_(low), values_(kSteps + 2) {
    // An empty or NaN range gets scale 0: every entry is then f(low) and every lookup reads entry
    // 0.
    const double span = high > low ? high - low : 0;
    scale_ = span > 0 ? kSteps / span : 0;
    for (int i = 0; i <= kSteps; ++i) {
      values_[static_cast<std::size_t>(i)] = static_cast<float>(f(low + span * i / kSteps));
    }
    // At the high end t equals kSteps and the lookup still reads v[1], so one entry past the last
    // is needed.
    values_[kSteps + 1] = values_[kSteps];
  }
  float operator()(double d) const {
    double t = (d - low_) * scale_;
    t = t > 0 ? (t < kSteps ? t : kSteps) : 0;  // NaN reads as the low end
    const auto i = static_cast<int>(t);  // a signed conversion is one instruction
    const auto f = static_cast<float>(t - i);
    const float* v = values_.data() + i;
    return v[0] + (v[1] - v[0]) * f;
  }
  const float* values() const { return values_.data(); }
  double low() const { return low_; }
  double scale() const { return scale_; }

 private:
  double low_, scale_ = 0;
  std::vector<float> values_;
};

struct ShapeArguments {
  double A = 1, C = 1, a = 1;
};

// A circular mode's aspectRatio only sets the axis weight: 0 gives weight 1, an unstretched
// circle.
ShapeArguments shapeOf(const VignetteFilterMode& mode) {
  if (const auto* squircle = std::get_if<VignetteSquircular>(&mode))
    return {squircle->aspectRatio, squircle->cornerRadius, 1};
  return {1, 1, std::get<VignetteCircular>(mode).aspectRatio + 1};
}

}  // namespace

ImagePtr CIVignetteFilter::outputImage() const {
  if (!inputImage) return nullptr;
  if (!hasUsableExtent(inputImage)) return inputImage;
  const VignetteInput& c = input;
  const Rect E = inputImage->extent();
  const double W = E.width, H = E.height;
  // The profile divides by soft, so it must not reach 0.
  const double s = std::max(c.size, 0.01), soft = std::max(c.softness, 0.011);
  const ShapeArguments shape = shapeOf(c.mode);
  const double N = VignetteShape(W, H, s, shape.A, shape.C, shape.a, soft).normalisation(W, H);
  const auto colour = c.colourMultiplier();
  // Without a crop the vignette is centred on the whole image and measured in its height.
  const Rect crop = c.cropRect.value_or(Rect{0, 0, W, H});
  // The kernel measures positions from the extent's corner.
  const bool moved = E.x != 0 || E.y != 0;
  const ImagePtr atOrigin = moved ? inputImage->transformed(AffineTransform::translation(-E.x, -E.y)) : inputImage;
  ImagePtr output = toolGeneralKernel("vignette")->apply(
      atOrigin->extent(), {atOrigin},
      {std::vector<double>{W, H}, c.exposureCurve(), std::vector<double>{colour[0], colour[1], colour[2]},
       std::vector<double>{s, s}, shape.A, shape.C, shape.a, soft, std::vector<double>{crop.x, crop.y},
       std::vector<double>{crop.width, crop.height}, c.cropRotation.value_or(0), c.cropScale.value_or(1), N});
  return moved ? output->transformed(AffineTransform::translation(E.x, E.y)) : output;
}

GeneralKernelRef makeVignetteKernel() {
  using K = ArgumentKind;
  return GeneralKernel::make(
      "vignette", 1,
      {K::vector, K::number, K::vector, K::vector, K::number, K::number, K::number, K::number, K::vector, K::vector,
       K::number, K::number, K::number},
      [](const KernelArguments& a) {
        const auto& size = a.vector(0);
        const auto& colourArgument = a.vector(2);
        const auto& sizes = a.vector(3);
        const auto& origin = a.vector(8);
        const auto& cropSize = a.vector(9);
        // The argument kinds above give no lengths, so they are checked here before anything is
        // indexed.
        if (size.size() != 2 || colourArgument.size() != 3 || sizes.size() != 2 || origin.size() != 2 ||
            cropSize.size() != 2)
          throw KernelError("Kernel 'vignette' expects vectors of 2, 3, 2, 2 and 2 numbers");
        const std::array<float, 3> colour{static_cast<float>(colourArgument[0]), static_cast<float>(colourArgument[1]),
                                          static_cast<float>(colourArgument[2])};
        // Compared after rounding to float, so a multiplier that rounds to 1 also counts as
        // neutral.
        const bool neutral = colour == std::array<float, 3>{1, 1, 1};
        const VignetteShape shape(size[0], size[1], sizes[0], a.number(4), a.number(5), a.number(6), a.number(7));
        const double N = a.number(12);
        const double centre = shape.profile(shape.distance(0, 0));
        const double rotation = a.number(10), scale = a.number(11) != 0 ? a.number(11) : 1;
        const double cosR = std::cos(-rotation), sinR = std::sin(-rotation);
        // The crop rectangle is the crop tool's: origin at the image's top-left
        // corner, y downward; pixel rows here count upward from the bottom.
        const double cx = origin[0] + cropSize[0] / 2, cy = size[1] - (origin[1] + cropSize[1] / 2);
        // The unit is a divisor, hence the fallbacks for a zero scale and an empty crop. For an
        // image 1000 high and a crop 600 high starting 100 from the top, cy and unit are both 600
        // at scale 1; a point 300 above the centre, on the crop's top edge, has dy = 0.5.
        const double unit = cropSize[1] > 0 ? cropSize[1] * scale : 1;
        // With N = 0.5, a profile at 0.75 of the centre's gives weight 0.25 / 0.5 = 0.5. A zero
        // centre gives t = 1, hence weight 0.
        const auto weightAt = [=](double d) {
          const double t = centre != 0 ? shape.profile(d) / centre : 1;
          return N < 1 ? std::clamp((1 - t) / (1 - N), 0.0, 1.0) : 0.0;
        };
        // k depends on the pixel only through d, which over the image runs
        // from d(0, 0) up to its value at the farthest pixel centre: k is
        // tabulated over that range and read with linear interpolation.
        double farthest = shape.distance(0, 0);
        // The four corner pixel centres suffice, because the distance does not fall as ux or uy
        // grows and both are largest at corners. The inner max keeps an image under one pixel from
        // giving positions below 0.5.
        for (const double px : {0.5, std::max(0.5, size[0] - 0.5)}) {
          for (const double py : {0.5, std::max(0.5, size[1] - 0.5)}) {
            const double dx = (px - cx) / unit, dy = (py - cy) / unit;
            const double ux = std::abs(cosR * dx - sinR * dy), uy = std::abs(sinR * dx + cosR * dy);
            farthest = std::max(farthest, shape.distance(ux, uy));
          }
        }
        auto table = std::make_shared<WeightTable>(shape.distance(0, 0), farthest, weightAt);
        // VignetteShape::distance for n = 2, inlined in the pixel loop.
        const bool circular = shape.n == 2;
        const double cornerX = shape.hx / 2 - shape.rho, cornerY = shape.hy / 2 - shape.rho;
        const double inverseWeightX = shape.landscape ? 1 / shape.axisWeight : 1;
        const double inverseWeightY = shape.landscape ? 1 : 1 / shape.axisWeight;
        const double inverseUnit = 1 / unit;
        const auto circularDistance = [=](double px, double py) {
          const double qx = px - cornerX, qy = py - cornerY;
          const double ox = std::max(qx, 0.0), oy = std::max(qy, 0.0);
          return std::min(std::max(qx, qy), 0.0) + std::sqrt(ox * ox * inverseWeightX + oy * oy * inverseWeightY) -
                 shape.rho;
        };

        // The same distance and table, a vector of pixels at a time.
        toolrows::VignetteCircle circle;
        circle.centreX = cx;
        circle.inverseUnit = inverseUnit;
        circle.cosR = cosR;
        circle.sinR = sinR;
        circle.cornerX = cornerX;
        circle.cornerY = cornerY;
        circle.weightX = inverseWeightX;
        circle.weightY = inverseWeightY;
        circle.rho = shape.rho;
        // A raw pointer into the table. The process lambda keeps the table alive by capturing the
        // shared_ptr, and [=] captures only what the body names, so its use of *table further down
        // has to stay.
        circle.values = table->values();
        circle.low = table->low();
        circle.scale = table->scale();
        circle.steps = WeightTable::kSteps;

        GeneralKernel::Processor processor;
        processor.regionOfInterest = [](std::size_t, const Rect& output) { return output; };
        processor.process = [=](const TileView& out, std::span<const ConstTileView> inputs) {
          const ConstTileView& in = inputs[0];
          const bool inside = in.rect.contains(out.rect);
          if (inside && circular && !neutral) {
            // Rows of weights, then the pixels scaled by them.
            const float m0 = colour[0] - 1, m1 = colour[1] - 1, m2 = colour[2] - 1;
            std::vector<float> k(static_cast<std::size_t>(out.rect.width));
            for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
              const double dy = (static_cast<double>(y) + 0.5 - cy) * inverseUnit;
              toolrows::vignetteWeights(circle, dy, out.rect.x, k.size(), k.data());
              float* target = out.row(y);
              const float* source = in.pixel(out.rect.x, y);
              for (std::size_t x = 0; x < k.size(); ++x, target += 4, source += 4) {
                // m0 is the multiplier less 1: for colour 0.25 and weight 0.5 the factor is 1 −
                // 0.75 · 0.5 = 0.625.
                target[0] = source[0] * (1 + m0 * k[x]);
                target[1] = source[1] * (1 + m1 * k[x]);
                target[2] = source[2] * (1 + m2 * k[x]);
                target[3] = source[3];
              }
            }
            return;
          }
          // Locals, so that the pixel stores cannot make the compiler read
          // them again from the closure on every pixel.
          const float m0 = colour[0] - 1, m1 = colour[1] - 1, m2 = colour[2] - 1;
          const double x0 = cx, y0 = cy, scale = inverseUnit, c = cosR, s = sinR;
          const bool isNeutral = neutral, isCircular = circular;
          const WeightTable& weights = *table;
          const auto distanceAt = circularDistance;  // its constants, copied out of the closure
          for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
            float* target = out.row(y);
            // A null source marks a tile not fully covered by the input; its pixels go through
            // in.read one by one.
            const float* source = inside ? in.pixel(out.rect.x, y) : nullptr;
            const double dy = (static_cast<double>(y) + 0.5 - y0) * scale;
            for (std::int64_t x = out.rect.x; x < out.rect.maxX(); ++x, target += 4) {
              const PixelF p = source ? PixelF{source[0], source[1], source[2], source[3]} : in.read(x, y);
              if (source) source += 4;
              // Neutral settings always reach this loop, and the pixel is copied before any weight
              // is worked out.
              if (isNeutral) {
                target[0] = p.r, target[1] = p.g, target[2] = p.b, target[3] = p.a;
                continue;
              }
              const double dx = (static_cast<double>(x) + 0.5 - x0) * scale;
              const double ux = std::abs(c * dx - s * dy), uy = std::abs(s * dx + c * dy);
              // Circular shapes use the same reciprocal form of the distance as the row path, so a
              // pixel's weight does not depend on how the image is tiled.
              const float k = weights(isCircular ? distanceAt(ux, uy) : shape.distance(ux, uy));
              target[0] = p.r * (1 + m0 * k);
              target[1] = p.g * (1 + m1 * k);
              target[2] = p.b * (1 + m2 * k);
              target[3] = p.a;
            }
          }
        };
    return processor;
      });
}

}  // namespace pelora
