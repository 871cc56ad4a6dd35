/*
 * Smooths noise with a self-guided filter run separately on one brightness and two
 * colour-difference planes. An entry call packs extent, settings and device into an argument map,
 * and the image is filtered either whole or as padded tiles that are cropped and joined. The
 * kernel factory decodes the map's values, fetches the cached denoiser and has it compute each
 * output tile. Host geometry decides how many surrounding pixels are requested, and this must
 * cover the filter's reach of two radii. Scratch memory is kept per thread, so tiles on different
 * threads do not share buffers.
 */
#include "EffectKernels/Denoise.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace pelora {

namespace {

constexpr double kQuantum = 65536.0;        // plane values: steps of 2⁻¹⁶
constexpr double kSlopeQuantum = 16777216;  // a: steps of 2⁻²⁴
// The limit bounds the 32-bit row sums: 64 · 65536 is 2²², and a window row has at most 61 samples
// because the radius stops at 30. Raising the limit, a quantum or the radius cap means checking
// those sums again.
constexpr double kPlaneLimit = 64;

// Working buffers of one thread, kept from tile to tile so that a render
// does not allocate (and fault in) fresh pages for every tile.
struct Scratch {
  // Indexed as brightness, then the two colour differences. The integer buffers below are reused
  // for each plane in turn, and columnSums and columnSquares serve both stages.
  std::vector<float> planes[3];
  std::vector<float> changes[3];
  std::vector<std::int32_t> quantisedRow, rowSums, slopes, offsets, slopeRows, offsetRows;
  std::vector<std::int64_t> squareRowSums, columnSums, columnSquares;
};

Scratch& scratch() {
  // One set per thread makes concurrent tiles independent, but two computations interleaved on one
  // thread would overwrite each other.
  thread_local Scratch buffers;
  return buffers;
}

// Round half away from zero to an integer (inlined, unlike llround).
inline std::int64_t quantised(double value) { return static_cast<std::int64_t>(value + (value < 0 ? -0.5 : 0.5)); }

// Grows the buffer and does not shrink it. Old contents remain, so callers must write before they
// read, and a pointer from an earlier call dies if the same buffer grows again.
template <class T>
T* sized(std::vector<T>& buffer, std::int64_t count) {
  if (buffer.size() < static_cast<std::size_t>(count)) buffer.resize(static_cast<std::size_t>(count));
  return buffer.data();
}

// The self-guided filter of one plane given over the region R = O grown by
// 2ρ (w × h): the change P' − P at every pixel of O, row-major, into
// `change`. Every window sum is a running sum of integers (exact), taken
// first along rows and then down columns, so the sum at a point does not
// depend on where the region starts. Stage one runs over S = O grown by ρ,
// stage two over O.
void guidedChange(const float* plane, std::int64_t w, std::int64_t h, std::int64_t rho, double epsilon,
                  float* change, Scratch& buffers) {
  // The window is square: rho 10 gives a span of 21 and n = 441 samples.
  const std::int64_t span = 2 * rho + 1;
  const double n = static_cast<double>(span * span);
  // These turn integer sums straight into means, undoing the quantum and dividing by n in one
  // factor.
  const double meanScale = 1 / (n * kQuantum), slopeScale = 1 / (n * kSlopeQuantum);
  // Each stage uses up rho pixels per side: for a 100-pixel output and rho 10, w is 140, sw is 120
  // and ow is 100.
  const std::int64_t sw = w - 2 * rho, sh = h - 2 * rho;  // S
  const std::int64_t ow = sw - 2 * rho, oh = sh - 2 * rho;  // O

  // Row sums of Q (|Q| ≤ 2²², 61 of them fit 32 bits) and of Q² over R's rows.
  std::int32_t* q = sized(buffers.quantisedRow, w);
  std::int32_t* rowSums = sized(buffers.rowSums, sw * h);
  std::int64_t* squareRowSums = sized(buffers.squareRowSums, sw * h);
  for (std::int64_t y = 0; y < h; ++y) {
    const float* in = plane + y * w;
    for (std::int64_t x = 0; x < w; ++x) {
      // Clamping affects only the statistics; the final step reads the unclamped plane value.
      q[x] = static_cast<std::int32_t>(
          quantised(std::clamp(static_cast<double>(in[x]), -kPlaneLimit, kPlaneLimit) * kQuantum));
    }
    std::int32_t* sums = rowSums + y * sw;
    std::int64_t* squares = squareRowSums + y * sw;
    std::int32_t s1 = 0;
    std::int64_t s2 = 0;
    for (std::int64_t k = 0; k < span; ++k) s1 += q[k], s2 += std::int64_t{q[k]} * q[k];
    sums[0] = s1, squares[0] = s2;
    // The window moves one pixel by adding the sample that enters and removing the one that
    // leaves, so the cost does not grow with rho. Integers leave no rounding error to pile up
    // along the row.
    for (std::int64_t x = 1; x < sw; ++x) {
      const std::int64_t added = q[x + span - 1], removed = q[x - 1];
      s1 += static_cast<std::int32_t>(added - removed);
      s2 += added * added - removed * removed;
      sums[x] = s1, squares[x] = s2;
    }
  }
  // Down the columns: the window statistics at every point of S, and its
  // coefficients a (steps of 2⁻²⁴) and b (steps of 2⁻¹⁶).
  std::int32_t* slopes = sized(buffers.slopes, sw * sh);
  std::int32_t* offsets = sized(buffers.offsets, sw * sh);
  std::int64_t* c1 = sized(buffers.columnSums, sw);
  std::int64_t* c2 = sized(buffers.columnSquares, sw);
  std::fill(c1, c1 + sw, 0);
  std::fill(c2, c2 + sw, 0);
  // Only span - 1 rows are loaded up front. The loop below adds the last row of the window before
  // using the sums and removes the top row afterwards.
  for (std::int64_t k = 0; k < span - 1; ++k) {
    for (std::int64_t x = 0; x < sw; ++x) c1[x] += rowSums[k * sw + x], c2[x] += squareRowSums[k * sw + x];
  }
  for (std::int64_t y = 0; y < sh; ++y) {
    const std::int32_t* add1 = rowSums + (y + span - 1) * sw;
    const std::int64_t* add2 = squareRowSums + (y + span - 1) * sw;
    for (std::int64_t x = 0; x < sw; ++x) {
      c1[x] += add1[x], c2[x] += add2[x];
      const double s1 = static_cast<double>(c1[x]), s2 = static_cast<double>(c2[x]);
      const double mean = s1 * meanScale;
      // The variance is the mean of squares less the square of the mean, written over n². Rounding
      // in doubles can push a flat window slightly below zero, hence the floor.
      const double variance = std::max(0.0, (n * s2 - s1 * s1) * (meanScale * meanScale));
      // Flat areas give a near 0 and take the window mean; strong detail gives a near 1 and is
      // kept. With epsilon 0.01, a variance of 0.03 gives 0.75. Epsilon must be positive, or a
      // window of zero variance would divide zero by zero.
      const double a = variance / (variance + epsilon);
      slopes[y * sw + x] = static_cast<std::int32_t>(quantised(a * kSlopeQuantum));
      offsets[y * sw + x] =
          static_cast<std::int32_t>(quantised(std::clamp(mean * (1 - a), -kPlaneLimit, kPlaneLimit) * kQuantum));
    }
    if (y + 1 < sh) {
      const std::int32_t* remove1 = rowSums + y * sw;
      const std::int64_t* remove2 = squareRowSums + y * sw;
      for (std::int64_t x = 0; x < sw; ++x) c1[x] -= remove1[x], c2[x] -= remove2[x];
    }
  }
  // Stage two: row sums of a (≤ 61 · 2²⁴) and b over S's rows, then down the
  // columns to every pixel of O.
  std::int32_t* slopeRows = sized(buffers.slopeRows, ow * sh);
  std::int32_t* offsetRows = sized(buffers.offsetRows, ow * sh);
  for (std::int64_t y = 0; y < sh; ++y) {
    const std::int32_t* a = slopes + y * sw;
    const std::int32_t* b = offsets + y * sw;
    std::int32_t sa = 0, sb = 0;
    for (std::int64_t k = 0; k < span; ++k) sa += a[k], sb += b[k];
    std::int32_t* ra = slopeRows + y * ow;
    std::int32_t* rb = offsetRows + y * ow;
    ra[0] = sa, rb[0] = sb;
    for (std::int64_t x = 1; x < ow; ++x) {
      sa += a[x + span - 1] - a[x - 1];
      sb += b[x + span - 1] - b[x - 1];
      ra[x] = sa, rb[x] = sb;
    }
  }
  // The column buffers change meaning here: c1 now sums slopes and c2 sums offsets. They must be
  // cleared of stage one's leftovers.
  std::fill(c1, c1 + ow, 0);
  std::fill(c2, c2 + ow, 0);
  for (std::int64_t k = 0; k < span - 1; ++k) {
    for (std::int64_t x = 0; x < ow; ++x) c1[x] += slopeRows[k * ow + x], c2[x] += offsetRows[k * ow + x];
  }
  for (std::int64_t y = 0; y < oh; ++y) {
    const std::int32_t* addA = slopeRows + (y + span - 1) * ow;
    const std::int32_t* addB = offsetRows + (y + span - 1) * ow;
    // Skips the 2ρ border, so p[0] is the plane value under the first output pixel of this row.
    const float* p = plane + (y + 2 * rho) * w + 2 * rho;
    float* target = change + y * ow;
    for (std::int64_t x = 0; x < ow; ++x) {
      c1[x] += addA[x], c2[x] += addB[x];
      const double a = static_cast<double>(c1[x]) * slopeScale;
      // Offsets are stored in the same steps as plane values, so they share meanScale rather than
      // slopeScale.
      const double b = static_cast<double>(c2[x]) * meanScale;
      // Returning the difference lets the caller add it to the original pixel, and a plane that is
      // skipped then counts as zero.
      target[x] = static_cast<float>(a * p[x] + b - p[x]);
    }
    if (y + 1 < oh) {
      const std::int32_t* removeA = slopeRows + y * ow;
      const std::int32_t* removeB = offsetRows + y * ow;
      for (std::int64_t x = 0; x < ow; ++x) c1[x] -= removeA[x], c2[x] -= removeB[x];
    }
  }
}

void denoiseCompute(const DenoiseKernelParameters& parameters, const ConstTileView& in, const TileView& out) {
  const PixelRect& O = out.rect;
  // With no input pixels there is nothing to clamp to, so the output is filled with transparent
  // black.
  if (in.rect.width <= 0 || in.rect.height <= 0) {
    for (std::int64_t y = O.y; y < O.maxY(); ++y) std::fill(out.row(y), out.row(y) + O.width * 4, 0.0f);
    return;
  }
  // Repeats the limit from DenoiseKernelParameters::make, because the 32-bit sums in guidedChange
  // depend on it whatever the caller passes.
  const std::int64_t rho = std::clamp<std::int64_t>(parameters.radius, 1, 30);
  const double inverse = parameters.inverseBSigmaSquared;
  const double lum = parameters.lumContribution, chrom = parameters.chromContribution;
  // The inverse is about 100, so a contribution of 1 gives epsilon 0.01 and 0.5 gives 0.0025.
  // Larger values smooth stronger detail.
  const double epsilons[3] = {lum * lum / inverse, chrom * chrom / inverse, chrom * chrom / inverse};

  // The planes over O grown by 2ρ, read clamped to the given pixels.
  Scratch& buffers = scratch();
  const std::int64_t w = O.width + 4 * rho, h = O.height + 4 * rho;
  float* planes[3] = {sized(buffers.planes[0], w * h), sized(buffers.planes[1], w * h),
                      sized(buffers.planes[2], w * h)};
  for (std::int64_t ry = 0; ry < h; ++ry) {
    // Coordinates past the input repeat its edge pixel, which gives full windows at the image
    // border, where no padding is requested.
    const std::int64_t y = std::clamp(O.y - 2 * rho + ry, in.rect.y, in.rect.maxY() - 1);
    const float* row = in.row(y);
    for (std::int64_t rx = 0; rx < w; ++rx) {
      const std::int64_t x = std::clamp(O.x - 2 * rho + rx, in.rect.x, in.rect.maxX() - 1);
      const float* p = row + (x - in.rect.x) * 4;
      const std::int64_t i = ry * w + rx;
      // The transform is undone exactly in theory by the weights at the end: (0.9, 0.3, 0.3) gives
      // 0.5, 0.3 and 0.15, and red returns as 0.5 + 0.3 + 0.15 · 2/3 = 0.9.
      planes[0][i] = (p[0] + p[1] + p[2]) / 3;
      planes[1][i] = (p[0] - p[2]) / 2;
      planes[2][i] = (p[0] - 2 * p[1] + p[2]) / 4;
    }
  }
  const float* changes[3] = {nullptr, nullptr, nullptr};
  for (int c = 0; c < 3; ++c) {
    // A zero contribution gives epsilon 0, and the plane is left out; the negated test skips NaN
    // as well. This keeps guidedChange's need for a positive epsilon.
    if (!(epsilons[c] > 0)) continue;
    float* change = sized(buffers.changes[c], O.width * O.height);
    guidedChange(planes[c], w, h, rho, epsilons[c], change, buffers);
    changes[c] = change;
  }
  for (std::int64_t y = O.y; y < O.maxY(); ++y) {
    float* target = out.row(y);
    const std::int64_t sy = std::clamp(y, in.rect.y, in.rect.maxY() - 1);
    for (std::int64_t x = O.x; x < O.maxX(); ++x, target += 4) {
      const float* p = in.pixel(std::clamp(x, in.rect.x, in.rect.maxX() - 1), sy);
      const auto i = static_cast<std::size_t>((y - O.y) * O.width + (x - O.x));
      const float dY = changes[0] ? changes[0][i] : 0.0f;
      const float dU = changes[1] ? changes[1][i] : 0.0f;
      const float dV = changes[2] ? changes[2][i] : 0.0f;
      // Only the changes go through the inverse transform. If all three are zero the pixel keeps
      // its colour without a round trip through the planes.
      target[0] = p[0] + (dY + dU + dV * (2.0f / 3));
      target[1] = p[1] + (dY - dV * (4.0f / 3));
      target[2] = p[2] + (dY - dU + dV * (2.0f / 3));
      // Alpha is copied and plays no part in the statistics.
      target[3] = p[3];
    }
  }
}

std::int32_t roundedHalfAway(double value) { return static_cast<std::int32_t>(std::round(value)); }

std::vector<double> extentVector(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The kernel's arguments from the map: empty vectors for missing ones.
KernelArguments kernelArguments(const DenoiseArguments& arguments) {
  // An entry of another type counts as missing, since any_cast to a pointer gives null unless the
  // type matches exactly. The empty vectors are recognised by their size in makeDenoiseKernel.
  std::vector<double> extent, input;
  std::int64_t device = 0;
  if (auto found = arguments.find("extent"); found != arguments.end()) {
    if (const Rect* r = std::any_cast<Rect>(&found->second)) extent = extentVector(*r);
  }
  if (auto found = arguments.find("input"); found != arguments.end()) {
    if (const auto* i = std::any_cast<DenoiseInput>(&found->second)) {
      input = {i->blurRadius, i->lumContribution, i->chromContribution};
    }
  }
  if (auto found = arguments.find("device"); found != arguments.end()) {
    if (const auto* d = std::any_cast<KernelDevice>(&found->second)) device = static_cast<std::int64_t>(d->registryID);
  }
  return {extent, input, device};
}

ImagePtr runKernel(const ImagePtr& clamped, const Rect& region, const KernelArguments& arguments) {
  // The crop makes the region finite again after clamping has extended the image without bound.
  return toolGeneralKernel("denoiseComputeKernel")->apply(region, {clamped->croppedTo(region)}, arguments);
}

}  // namespace

// ---------------------------------------------------------------- host arithmetic

DenoiseGeometry DenoiseGeometry::make(const Rect& extent, const DenoiseInput& input) {
  // An extent of 3000 × 4000 has diagonal 5000; blurRadius 0.5 gives sigma √100 = 10, so r is 10
  // and the margin is max(12, 30) = 30. That covers the 2 · 10 pixels the filter reaches. The
  // margin has no upper cap, unlike the kernel radius.
  const double diagonal = std::hypot(extent.width, extent.height);
  const double sigma = std::sqrt(input.blurRadius * 0.04 * diagonal);
  const std::int64_t r = std::llround(sigma);
  const auto third = static_cast<std::int64_t>(3 * sigma);
  return {std::max(std::max<std::int64_t>(r, 1) + 2, third), extent};
}

std::optional<DenoiseGeometry> DenoiseGeometry::make(const DenoiseArguments& arguments) {
  const auto extent = arguments.find("extent");
  const auto input = arguments.find("input");
  // Both entries are required; without them the caller falls back to the untiled path.
  if (extent == arguments.end() || input == arguments.end()) return std::nullopt;
  const Rect* rect = std::any_cast<Rect>(&extent->second);
  const auto* record = std::any_cast<DenoiseInput>(&input->second);
  if (!rect || !record) return std::nullopt;
  return make(*rect, *record);
}

std::vector<Rect> tileRects(const Rect& rect, double tileSize) {
  // A size of zero or NaN must return here, because the loops below would not advance properly
  // with it.
  if (!(tileSize > 0) || (rect.width <= tileSize && rect.height <= tileSize)) return {rect};
  std::vector<Rect> tiles;
  for (double y = rect.minY(); y < rect.maxY(); y += tileSize) {
    for (double x = rect.minX(); x < rect.maxX(); x += tileSize) {
      // The last tile in each direction is cut to fit: a width of 2500 with tile size 1000 gives
      // 1000, 1000 and 500. Tiles do not overlap.
      tiles.push_back(Rect{x, y, std::min(tileSize, rect.maxX() - x), std::min(tileSize, rect.maxY() - y)});
    }
  }
  return tiles;
}

Rect paddedRegion(const Rect& rect, const DenoiseGeometry& geometry) {
  const Rect& E = geometry.extent;
  // The untiled path asks for exactly this rectangle. Its sides lie outside the extent's edges, so
  // without the test it would be padded all round.
  if (rect == E.insetBy(-1, -1)) return rect;
  const auto m = static_cast<double>(geometry.margin);
  const auto pad = [m](double& origin, double& size, bool lowOnEdge, bool highOnEdge) {
    // Sides on the image edge get no padding. For margin 30 and an extent from 0 to 3000, a tile
    // at 0 of width 1000 becomes 0 to 1030, and one at 1000 becomes 970 to 2030.
    if (lowOnEdge && highOnEdge) return;
    if (lowOnEdge) {
      size += m;
    } else if (highOnEdge) {
      origin -= m, size += m;
    } else {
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
  // Rounded and limited to 1…30: even a tiny blur uses a 3 × 3 window, and a sigma of 40 is
  // treated as radius 30.
  p.radius = std::clamp(static_cast<std::int32_t>(std::round(p.sigma)), 1, 30);
  p.xOffset = xOffset;
  p.yOffset = yOffset;
  return p;
}

// ---------------------------------------------------------------- denoiser

Denoiser::Denoiser(const KernelDevice& device, const Arguments&) {
  // Kernels are compiled into the program for the CPU engine alone.
  if (device != KernelDevice::systemDefault()) {
    // The exception leaves through the kernel's application, and DenoiseInput::apply answers it by
    // returning the image unfiltered.
    throw KernelLibraryInitializationError("no compute library for device " + std::to_string(device.registryID),
                                      "EffectKernels compute library");
  }
  computePipelineState = denoiseCompute;
}

KernelCache<Denoiser>& Denoiser::kernelCache() {
  // Created on first use and shared by later calls; the language makes this initialisation
  // thread-safe.
  static KernelCache<Denoiser> cache;
  return cache;
}

// ---------------------------------------------------------------- kernel

ImagePtr DenoiseKernel::applyTiled(const ImagePtr& image, const DenoiseArguments& arguments) {
  const auto geometry = DenoiseGeometry::make(arguments);
  const std::vector<Rect> tiles = tileRects(image->extent());
  // Missing arguments also go to the whole-image path, where the kernel reports them.
  if (!geometry || tiles.size() <= 1) return applyWhole(image, arguments);
  const KernelArguments values = kernelArguments(arguments);
  // Clamped once for all tiles, so regions that reach over the image edge find repeated edge
  // pixels.
  const ImagePtr clamped = image->clampedToExtent();
  ImagePtr accumulated;
  for (const Rect& tile : tiles) {
    // The padding supplies true neighbours, and cropping drops the outer pixels whose windows were
    // incomplete. Cropping to the padded region instead would let those pixels overwrite good ones
    // in the next tile.
    const ImagePtr part = runKernel(clamped, paddedRegion(tile, *geometry), values)->croppedTo(tile);
    accumulated = accumulated ? part->composited(accumulated) : part;
  }
  return accumulated;
}

ImagePtr DenoiseKernel::applyWhole(const ImagePtr& image, const DenoiseArguments& arguments) {
  const Rect extent = image->extent();
  // The one-pixel growth must stay the same as in paddedRegion's first test, which recognises this
  // rectangle by equality.
  return runKernel(image->clampedToExtent(), extent.insetBy(-1, -1), kernelArguments(arguments))->croppedTo(extent);
}

GeneralKernelRef makeDenoiseKernel() {
  using K = ArgumentKind;
  return GeneralKernel::make(
      "denoiseComputeKernel", 1, {K::vector, K::vector, K::integer}, [](const KernelArguments& a) {
        GeneralKernel::Processor processor;
        const auto& extent = a.vector(0);
        const auto& input = a.vector(1);
        // Four numbers for the extent and three for the settings; this is where absent or mistyped
        // map entries come to light.
        if (extent.size() != 4 || input.size() != 3) {
          processor.regionOfInterest = [](std::size_t, const Rect& output) { return output; };
          processor.process = [](const TileView& out, std::span<const ConstTileView>) {
            std::printf("DenoiseKernel missing args\n");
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
        const auto denoiser = Denoiser::kernelCache().kernel(KernelDevice{static_cast<std::uint64_t>(a.integer(2))});
        // Requests the surrounding pixels the filter needs, by the same rule that applyTiled uses
        // for its regions.
        processor.regionOfInterest = [geometry](std::size_t, const Rect& output) {
          return paddedRegion(output, geometry);
        };
        processor.process = [denoiser, E, record](const TileView& out, std::span<const ConstTileView> inputs) {
          const ConstTileView& in = inputs[0];
          // Offsets of the output within the input (the input's upper edge
          // minus the output's, y growing upwards).
          const auto xOffset = roundedHalfAway(static_cast<double>(out.rect.x - in.rect.x));
          const auto yOffset = roundedHalfAway(static_cast<double>(in.rect.maxY() - out.rect.maxY()));
          denoiser->computePipelineState(DenoiseKernelParameters::make(E, record, xOffset, yOffset), in, out);
        };
        return processor;
      });
}

// ---------------------------------------------------------------- entry points

ImagePtr DenoiseInput::apply(const ImagePtr& image, const KernelDevice& device) const {
  // A blur of zero, below zero or NaN returns the image itself, which also keeps negative values
  // from the square root in the geometry.
  if (!(blurRadius > 0) || !hasUsableExtent(image)) return image;
  const DenoiseArguments arguments{{"extent", image->extent()}, {"input", *this}, {"device", device}};
  try {
    // Errors thrown while the kernel is applied end in a message and the original image, so a
    // caller cannot tell a failure from an unchanged result by the return value.
    return DenoiseKernel::applyTiled(image, arguments);
  } catch (const std::exception& error) {
    std::printf("DenoiseKernel failed %s\n", error.what());
    std::fflush(stdout);
    return image;
  }
}

ImagePtr denoised(const ImagePtr& image, double blurRadius, double lumContribution, double chromContribution) {
  return DenoiseInput{blurRadius, lumContribution, chromContribution}.apply(image);
}

}  // namespace pelora
