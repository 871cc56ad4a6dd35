/*
 * Smooths noise while keeping edges, by running a self-guided filter on one brightness plane and
 * two colour planes. DenoiseInput::apply packs the arguments, applyTiled splits the image and runs
 * the kernel over each tile with a margin, and the kernel's processor rebuilds the settings and
 * calls denoiseCompute. The radius follows from the whole image's extent, so the tiles share one
 * filter. Plane values are rounded to integers before they are summed, which keeps a pixel's
 * result from depending on where its tile begins.
 */
#include "MPSKernels/Denoise.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace pelora {

namespace {

constexpr double kQuantum = 65536.0;        // plane values: steps of 2⁻¹⁶
constexpr double kSlopeQuantum = 16777216;  // a: steps of 2⁻²⁴
// Bounds the sums: 64 is 2²² steps, its square 2⁴⁴, and the largest window (61 × 61 = 3721 values)
// stays below 2⁵⁶, well inside 64 bits. Raising this limit, the quantum or the largest radius uses
// up that room.
constexpr double kPlaneLimit = 64;

// Window sums of a row-major w × h grid of integers over (2ρ + 1)² windows
// centred on the grid points (ρ, ρ) … (w − ρ − 1, h − ρ − 1): a grid of
// (w − 2ρ) × (h − 2ρ) sums. Running sums of integers are exact, so the sum at
// a point does not depend on where the grid starts.
std::vector<std::int64_t> windowSums(const std::vector<std::int64_t>& grid, std::int64_t w, std::int64_t h,
                                     std::int64_t rho) {
  // Both sides must be greater than 2ρ, or there is no full window to sum. With w = 7 and ρ = 1
  // the span is 3 and each row gives 5 sums.
  const std::int64_t ow = w - 2 * rho, oh = h - 2 * rho, span = 2 * rho + 1;
  std::vector<std::int64_t> rows(static_cast<std::size_t>(ow * h));
  for (std::int64_t y = 0; y < h; ++y) {
    const std::int64_t* in = grid.data() + y * w;
    std::int64_t* target = rows.data() + y * ow;
    std::int64_t sum = 0;
    for (std::int64_t k = 0; k < span; ++k) sum += in[k];
    target[0] = sum;
    for (std::int64_t x = 1; x < ow; ++x) {
      // Sliding by one adds the entering value and drops the leaving one: for 1, 2, 3, 4 and span
      // 3 the sums are 6, then 6 + 4 - 1 = 9. The cost per point therefore does not grow with ρ.
      sum += in[x + span - 1] - in[x - 1];
      target[x] = sum;
    }
  }
  std::vector<std::int64_t> sums(static_cast<std::size_t>(ow * oh));
  // Holds, for each x, the sum of the row sums in the current window; it starts with the first
  // span rows and then slides down like the pass above.
  std::vector<std::int64_t> column(rows.begin(), rows.begin() + ow);
  for (std::int64_t k = 1; k < span; ++k) {
    for (std::int64_t x = 0; x < ow; ++x) column[static_cast<std::size_t>(x)] += rows[static_cast<std::size_t>(k * ow + x)];
  }
  std::copy(column.begin(), column.end(), sums.begin());
  for (std::int64_t y = 1; y < oh; ++y) {
    const std::int64_t* add = rows.data() + (y + span - 1) * ow;
    const std::int64_t* remove = rows.data() + (y - 1) * ow;
    std::int64_t* target = sums.data() + y * ow;
    for (std::int64_t x = 0; x < ow; ++x) {
      column[static_cast<std::size_t>(x)] += add[x] - remove[x];
      target[x] = column[static_cast<std::size_t>(x)];
    }
  }
  return sums;
}

// The self-guided filter of one plane given over the region R = O grown by
// 2ρ (w × h): the change P' − P at every pixel of O, row-major.
std::vector<float> guidedChange(const std::vector<float>& plane, std::int64_t w, std::int64_t h, std::int64_t rho,
                                double epsilon) {
  const double n = static_cast<double>((2 * rho + 1) * (2 * rho + 1));
  std::vector<std::int64_t> values(plane.size()), squares(plane.size());
  for (std::size_t i = 0; i < plane.size(); ++i) {
    // Limits only what enters the sums; the plane itself keeps its values for stage two.
    const double v = std::clamp(static_cast<double>(plane[i]), -kPlaneLimit, kPlaneLimit);
    values[i] = std::llround(v * kQuantum);
    squares[i] = values[i] * values[i];
  }
  // Stage one over S = O grown by ρ.
  const std::int64_t sw = w - 2 * rho, sh = h - 2 * rho;
  const std::vector<std::int64_t> sum = windowSums(values, w, h, rho);
  const std::vector<std::int64_t> sumOfSquares = windowSums(squares, w, h, rho);
  std::vector<std::int64_t> slopes(sum.size()), offsets(sum.size());
  for (std::size_t i = 0; i < sum.size(); ++i) {
    const double s1 = static_cast<double>(sum[i]), s2 = static_cast<double>(sumOfSquares[i]);
    const double mean = s1 / (n * kQuantum);
    // The variance as (n·Σv² - (Σv)²) / n², with the quantum divided out. For eight zeros and a
    // single 1 in a 3 × 3 window it is (9 - 1) / 81, about 0.099. The sums are converted to
    // double, and rounding could push a flat window slightly below zero, hence the max.
    const double variance = std::max(0.0, (n * s2 - s1 * s1) / (n * n * kQuantum * kQuantum));
    // A flat window gives a = 0 and so its mean; a window whose variance far exceeds epsilon gives
    // a near 1 and keeps its detail. With variance 0.099 and epsilon 0.01, a is about 0.91.
    // Epsilon must be positive, since a flat window would otherwise divide 0 by 0.
    const double a = variance / (variance + epsilon);
    const double b = std::clamp(mean * (1 - a), -kPlaneLimit, kPlaneLimit);
    // The coefficients are rounded to integers too, so the second round of sums is as independent
    // of the grid's start as the first.
    slopes[i] = std::llround(a * kSlopeQuantum);
    offsets[i] = std::llround(b * kQuantum);
  }
  // Stage two over O.
  const std::vector<std::int64_t> slopeSums = windowSums(slopes, sw, sh, rho);
  const std::vector<std::int64_t> offsetSums = windowSums(offsets, sw, sh, rho);
  const std::int64_t ow = sw - 2 * rho, oh = sh - 2 * rho;
  std::vector<float> change(static_cast<std::size_t>(ow * oh));
  for (std::int64_t y = 0; y < oh; ++y) {
    for (std::int64_t x = 0; x < ow; ++x) {
      const auto i = static_cast<std::size_t>(y * ow + x);
      // The plane starts 2ρ before O in both directions, so the pixel's own value lies that far
      // in.
      const double p = plane[static_cast<std::size_t>((y + 2 * rho) * w + x + 2 * rho)];
      const double a = static_cast<double>(slopeSums[i]) / (n * kSlopeQuantum);
      const double b = static_cast<double>(offsetSums[i]) / (n * kQuantum);
      change[i] = static_cast<float>(a * p + b - p);
    }
  }
  return change;
}

void denoiseCompute(const DenoiseKernelParameters& parameters, const ConstTileView& in, const TileView& out) {
  const PixelRect& O = out.rect;
  // With no input pixel to clamp to, the output becomes transparent black.
  if (in.rect.width <= 0 || in.rect.height <= 0) {
    for (std::int64_t y = O.y; y < O.maxY(); ++y) std::fill(out.row(y), out.row(y) + O.width * 4, 0.0f);
    return;
  }
  // Clamped here as well, because the window size sets both the divisor and the headroom of the
  // integer sums.
  const std::int64_t rho = std::clamp<std::int64_t>(parameters.radius, 1, 30);
  const double inverse = parameters.inverseBSigmaSquared;
  const double lum = parameters.lumContribution, chrom = parameters.chromContribution;
  // The inverse is about 100, so a contribution of 0.5 gives epsilon 0.25 / 100 = 0.0025. Larger
  // contributions flatten stronger detail, and both colour planes share one value.
  const double epsilons[3] = {lum * lum / inverse, chrom * chrom / inverse, chrom * chrom / inverse};

  // The planes over O grown by 2ρ, read clamped to the given pixels.
  const std::int64_t w = O.width + 4 * rho, h = O.height + 4 * rho;
  std::vector<float> planes[3];
  for (auto& plane : planes) plane.resize(static_cast<std::size_t>(w * h));
  for (std::int64_t ry = 0; ry < h; ++ry) {
    // Beyond the input's edge the nearest row is repeated, and columns are treated alike, so
    // border pixels also get full windows.
    const std::int64_t y = std::clamp(O.y - 2 * rho + ry, in.rect.y, in.rect.maxY() - 1);
    for (std::int64_t rx = 0; rx < w; ++rx) {
      const std::int64_t x = std::clamp(O.x - 2 * rho + rx, in.rect.x, in.rect.maxX() - 1);
      const float* p = in.pixel(x, y);
      const auto i = static_cast<std::size_t>(ry * w + rx);
      planes[0][i] = (p[0] + p[1] + p[2]) / 3;
      planes[1][i] = (p[0] - p[2]) / 2;
      planes[2][i] = (p[0] - 2 * p[1] + p[2]) / 4;
    }
  }
  std::vector<float> changes[3];
  for (int c = 0; c < 3; ++c) {
    // A contribution of 0 leaves its change empty, which counts as 0 below, and saves the filter
    // run.
    if (epsilons[c] > 0) changes[c] = guidedChange(planes[c], w, h, rho, epsilons[c]);
  }
  for (std::int64_t y = O.y; y < O.maxY(); ++y) {
    float* target = out.row(y);
    const std::int64_t sy = std::clamp(y, in.rect.y, in.rect.maxY() - 1);
    for (std::int64_t x = O.x; x < O.maxX(); ++x, target += 4) {
      const float* p = in.pixel(std::clamp(x, in.rect.x, in.rect.maxX() - 1), sy);
      const auto i = static_cast<std::size_t>((y - O.y) * O.width + (x - O.x));
      const float dY = changes[0].empty() ? 0.0f : changes[0][i];
      const float dU = changes[1].empty() ? 0.0f : changes[1][i];
      const float dV = changes[2].empty() ? 0.0f : changes[2][i];
      // These weights invert the plane formulas above. Pixel (0.9, 0.3, 0.3) has planes 0.5, 0.3,
      // 0.15, and 0.5 + 0.3 + 0.1 = 0.9, 0.5 - 0.2 = 0.3, 0.5 - 0.3 + 0.1 = 0.3. Adding changes to
      // the source pixel, not rebuilding it from the planes, leaves it exact where the changes are
      // 0.
      target[0] = p[0] + (dY + dU + dV * (2.0f / 3));
      target[1] = p[1] + (dY - dV * (4.0f / 3));
      target[2] = p[2] + (dY - dU + dV * (2.0f / 3));
      target[3] = p[3];
    }
  }
}

std::int32_t roundedHalfAway(double value) { return static_cast<std::int32_t>(std::round(value)); }

std::vector<double> extentVector(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The kernel's arguments from the map: empty vectors for missing ones.
KernelArguments kernelArguments(const DenoiseArguments& arguments) {
  std::vector<double> extent, input;
  std::int64_t device = 0;
  if (auto found = arguments.find("extent"); found != arguments.end()) {
    // The pointer form of any_cast gives null for another type, so a wrongly typed entry is
    // treated like a missing one.
    if (const Rect* r = std::any_cast<Rect>(&found->second)) extent = extentVector(*r);
  }
  if (auto found = arguments.find("input"); found != arguments.end()) {
    if (const auto* i = std::any_cast<DenoiseInput>(&found->second)) {
      input = {i->blurRadius, i->lumContribution, i->chromContribution};
    }
  }
  if (auto found = arguments.find("device"); found != arguments.end()) {
    // The identifier travels as a signed integer and is cast back to unsigned in the kernel, which
    // restores the same bits.
    if (const auto* d = std::any_cast<KernelDevice>(&found->second)) device = static_cast<std::int64_t>(d->registryID);
  }
  return {extent, input, device};
}

ImagePtr runKernel(const ImagePtr& clamped, const Rect& region, const KernelArguments& arguments) {
  // The region is both the area computed and the crop of the input, so the kernel sees no pixels
  // outside it.
  return toolGeneralKernel("denoiseComputeKernel")->apply(region, {clamped->croppedTo(region)}, arguments);
}

}  // namespace

// ---------------------------------------------------------------- host arithmetic

DenoiseGeometry DenoiseGeometry::make(const Rect& extent, const DenoiseInput& input) {
  const double diagonal = std::hypot(extent.width, extent.height);
  // Needs a blurRadius that is not negative, which apply checks. Sigma follows the square root of
  // the diagonal, so four times the diagonal doubles it.
  const double sigma = std::sqrt(input.blurRadius * 0.04 * diagonal);
  const std::int64_t r = std::llround(sigma);
  const auto third = static_cast<std::int64_t>(3 * sigma);
  // The margin has to cover the 2ρ pixels that the two filter stages reach. A 3000 × 4000 extent
  // with blurRadius 0.5 gives sigma √(0.5 · 0.04 · 5000) = 10, so the margin is max(12, 30) = 30
  // against a reach of 20. The +2 serves small sigmas.
  return {std::max(std::max<std::int64_t>(r, 1) + 2, third), extent};
}

std::optional<DenoiseGeometry> DenoiseGeometry::make(const DenoiseArguments& arguments) {
  const auto extent = arguments.find("extent");
  const auto input = arguments.find("input");
  if (extent == arguments.end() || input == arguments.end()) return std::nullopt;
  const Rect* rect = std::any_cast<Rect>(&extent->second);
  const auto* record = std::any_cast<DenoiseInput>(&input->second);
  if (!rect || !record) return std::nullopt;
  return make(*rect, *record);
}

std::vector<Rect> tileRects(const Rect& rect, double tileSize) {
  // The negated test also catches a NaN size; such a size, or a rectangle that fits in one tile,
  // gives the rectangle back whole.
  if (!(tileSize > 0) || (rect.width <= tileSize && rect.height <= tileSize)) return {rect};
  std::vector<Rect> tiles;
  for (double y = rect.minY(); y < rect.maxY(); y += tileSize) {
    for (double x = rect.minX(); x < rect.maxX(); x += tileSize) {
      // The last column and row are cut to what remains: width 1000 in tiles of 512 gives 512 and
      // 488. Tiles thus end exactly on the rectangle's edge, which paddedRegion's comparisons rely
      // on.
      tiles.push_back(Rect{x, y, std::min(tileSize, rect.maxX() - x), std::min(tileSize, rect.maxY() - y)});
    }
  }
  return tiles;
}

Rect paddedRegion(const Rect& rect, const DenoiseGeometry& geometry) {
  const Rect& E = geometry.extent;
  // This is the region applyWhole runs on; it already takes in the whole image and needs no
  // margin.
  if (rect == E.insetBy(-1, -1)) return rect;
  const auto m = static_cast<double>(geometry.margin);
  const auto pad = [m](double& origin, double& size, bool lowOnEdge, bool highOnEdge) {
    // Sides on the image's edge are not padded, because denoiseCompute repeats the edge pixels
    // itself. For an extent 0 to 1000 and margin 30, the tile 0 to 512 becomes 0 to 542, and 512
    // to 1000 becomes 482 to 1000.
    if (lowOnEdge && highOnEdge) return;
    if (lowOnEdge) {
      size += m;
    } else if (highOnEdge) {
      origin -= m, size += m;
    } else {
      // An inner side close to the edge may be padded past the extent; the clamped image made in
      // applyTiled has pixels there.
      origin -= m, size += 2 * m;
    }
  };
  Rect padded = rect;
  pad(padded.x, padded.width, rect.minX() == E.minX(), rect.maxX() == E.maxX());
  pad(padded.y, padded.height, rect.minY() == E.minY(), rect.maxY() == E.maxY());
  return padded;
}

DenoiseKernelParameters DenoiseKernelParameters::make(const Rect& extent, const DenoiseInput& input,
                                                      std::int32_t xOffset, std::int32_t yOffset) {
  DenoiseKernelParameters p;
  p.width = static_cast<float>(extent.width);
  p.height = static_cast<float>(extent.height);
  p.diagonal = std::sqrt(p.width * p.width + p.height * p.height);
  p.blurRadius = static_cast<float>(input.blurRadius);
  p.lumContribution = static_cast<float>(input.lumContribution);
  p.chromContribution = static_cast<float>(input.chromContribution);
  const float bsigma = 0.1f, ssigma = 10;
  p.inverseBSigmaSquared = 1 / (bsigma * bsigma);
  p.inverseSSigmaSquared = 1 / (ssigma * ssigma);
  p.sigma = std::sqrt(p.blurRadius * 0.04f * p.diagonal);
  // The lower bound keeps a tiny sigma from giving a window of one pixel, which would change
  // nothing.
  p.radius = std::clamp(static_cast<std::int32_t>(std::round(p.sigma)), 1, 30);
  p.xOffset = xOffset;
  p.yOffset = yOffset;
  return p;
}

// ---------------------------------------------------------------- denoiser

MPSDenoiser::MPSDenoiser(const KernelDevice& device, const Arguments&) {
  // Kernels are compiled into the program for the CPU engine alone.
  if (device != KernelDevice::systemDefault()) {
    throw MetalLibInitializationError("no compute library for device " + std::to_string(device.registryID),
                                      "MPSKernels compute library");
  }
  // Set only once the device has been accepted, so a constructed denoiser has a function to call.
  computePipelineState = denoiseCompute;
}

KernelCache<MPSDenoiser>& MPSDenoiser::kernelCache() {
  static KernelCache<MPSDenoiser> cache;
  return cache;
}

// ---------------------------------------------------------------- kernel

ImagePtr MTLDenoiseKernel::applyTiled(const ImagePtr& image, const DenoiseArguments& arguments) {
  const auto geometry = DenoiseGeometry::make(arguments);
  const std::vector<Rect> tiles = tileRects(image->extent());
  // Missing or mistyped arguments also go to the whole pass, where the kernel reports them and
  // fills its output with zeros.
  if (!geometry || tiles.size() <= 1) return applyWhole(image, arguments);
  const KernelArguments values = kernelArguments(arguments);
  const ImagePtr clamped = image->clampedToExtent();
  ImagePtr accumulated;
  for (const Rect& tile : tiles) {
    // The margin is computed along with the tile but cropped away, because its outer pixels lack
    // true neighbours.
    const ImagePtr part = runKernel(clamped, paddedRegion(tile, *geometry), values)->croppedTo(tile);
    // The cropped tiles do not overlap, so the order of compositing does not affect the picture.
    accumulated = accumulated ? part->composited(accumulated) : part;
  }
  return accumulated;
}

ImagePtr MTLDenoiseKernel::applyWhole(const ImagePtr& image, const DenoiseArguments& arguments) {
  const Rect extent = image->extent();
  // The region is one pixel larger than the image on each side; the ring comes from the clamped
  // input and is cropped off again.
  return runKernel(image->clampedToExtent(), extent.insetBy(-1, -1), kernelArguments(arguments))->croppedTo(extent);
}

GeneralKernelRef makeDenoiseKernel() {
  using K = ArgumentKind;
  // The argument order (extent, input, device) has to match the list that kernelArguments returns,
  // as the values are read by position.
  return GeneralKernel::make(
      "denoiseComputeKernel", 1, {K::vector, K::vector, K::integer}, [](const KernelArguments& a) {
        GeneralKernel::Processor processor;
        const auto& extent = a.vector(0);
        const auto& input = a.vector(1);
        if (extent.size() != 4 || input.size() != 3) {
          // Nothing is read from the input in this case, so the output's own region is enough.
          processor.regionOfInterest = [](std::size_t, const Rect& output) { return output; };
          processor.process = [](const TileView& out, std::span<const ConstTileView>) {
            std::printf("MTLDenoiseKernel missing args\n");
            std::fflush(stdout);
            for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
              std::fill(out.row(y), out.row(y) + out.rect.width * 4, 0.0f);
            }
          };
          return processor;
        }
        const Rect E{extent[0], extent[1], extent[2], extent[3]};
        const DenoiseInput record{input[0], input[1], input[2]};
        const DenoiseGeometry geometry = DenoiseGeometry::make(E, record);
        // Made (once per device) when the kernel is applied, so a device
        // without a compute library fails the request, not a render.
        const auto denoiser = MPSDenoiser::kernelCache().kernel(KernelDevice{static_cast<std::uint64_t>(a.integer(2))});
        // Asks for the output plus its margin, so the filter finds real neighbours when only part
        // of a tile is rendered. The geometry is captured by value because the arguments may be
        // gone by then.
        processor.regionOfInterest = [geometry](std::size_t, const Rect& output) {
          return paddedRegion(output, geometry);
        };
        processor.process = [denoiser, E, record](const TileView& out, std::span<const ConstTileView> inputs) {
          const ConstTileView& in = inputs[0];
          // Offsets of the output within the input (the input's upper edge
          // minus the output's, y growing upwards).
          const auto xOffset = roundedHalfAway(static_cast<double>(out.rect.x - in.rect.x));
          const auto yOffset = roundedHalfAway(static_cast<double>(in.rect.maxY() - out.rect.maxY()));
          // E is the whole image's extent, not the rendered rectangle's, so the radius is the same
          // however the work is divided. An input starting at x = 482 for an output at 512 gives
          // xOffset 30.
          denoiser->computePipelineState(DenoiseKernelParameters::make(E, record, xOffset, yOffset), in, out);
        };
        return processor;
      });
}

// ---------------------------------------------------------------- entry points

ImagePtr DenoiseInput::apply(const ImagePtr& image, const KernelDevice& device) const {
  // Written as a negated comparison so that NaN, like zero and negative radii, returns the image
  // untouched and does not reach the square root.
  if (!(blurRadius > 0) || !hasUsableExtent(image)) return image;
  const DenoiseArguments arguments{{"extent", image->extent()}, {"input", *this}, {"device", device}};
  try {
    // Standard exceptions raised while the tiles are set up are printed, and the caller gets the
    // input image back, so it continues without denoising.
    return MTLDenoiseKernel::applyTiled(image, arguments);
  } catch (const std::exception& error) {
    std::printf("MTLDenoiseKernel failed %s\n", error.what());
    std::fflush(stdout);
    return image;
  }
}

ImagePtr denoised(const ImagePtr& image, double blurRadius, double lumContribution, double chromContribution) {
  return DenoiseInput{blurRadius, lumContribution, chromContribution}.apply(image);
}

}  // namespace pelora
