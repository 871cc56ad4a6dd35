// Denoise: an edge-preserving smoothing of the decoded photo at native size,
// run before any look. Large images are split into tiles of at most 4096
// pixels a side, each read with a margin on its inner sides, so a tiled
// render equals a whole one pixel for pixel.
//
// Host arithmetic, for an extent of W × H pixels, D = √(W² + H²):
//   σ = √(blurRadius · 0.04 · D); r = σ rounded half away from zero;
//   margin = max(max(r, 1) + 2, ⌊3σ⌋);
//   the kernel's radius ρ = r clamped to 1…30 (σ in single precision).
//
// Kernel "denoiseComputeKernel" (general kernel over one image; arguments
// the extent (x, y, w, h), the input (blurRadius, lum, chrom) and the
// device's registry identifier; an empty vector stands for a missing
// argument): a self-guided filter (He et al.) on luminance and chrominance,
// whose cost does not depend on ρ. Per pixel, in the colour basis
//   Y = (r + g + b) / 3,  U = (r − b) / 2,  V = (r − 2g + b) / 4
// (inverse r = Y + U + 2V/3, g = Y − 4V/3, b = Y − U + 2V/3), each plane P
// with ε = (c · 0.1)² (c the plane's contribution, lum for Y, chrom for U
// and V; the block's 1/bsigma² is 1 / 0.1²) becomes
//   a = var_ρ(P) / (var_ρ(P) + ε),  b = mean_ρ(P) · (1 − a)   per window,
//   P' = mean_ρ(a) · P + mean_ρ(b),
// where mean_ρ and var_ρ run over the (2ρ + 1)² window, reading the input
// clamped to the pixels it was given (edge pixels repeated). A pixel thus
// depends on the input within 2ρ ≤ margin of it. Window sums are taken of
// fixed-point values (P clamped to ±64 in steps of 2⁻¹⁶, a in steps of
// 2⁻²⁴), exact in 64-bit integers, so every tiling sums alike. The colour
// change is added to the input pixel: a plane with ε = 0 changes nothing,
// and both contributions 0 leave every pixel exactly as it was. Alpha is
// kept.
#pragma once

#include <any>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "KernelCaching/KernelCache.h"
#include "LibRAW/ComputeDevice.h"
#include "EffectKernels/ToolFilter.h"

namespace pelora {

struct DenoiseInput {
  double blurRadius = 0;
  double lumContribution = 0;
  double chromContribution = 0;

  // The denoised image; the image itself when blurRadius ≤ 0, for an empty
  // or infinite extent, and when the kernel fails ("DenoiseKernel failed
  // <error>" goes to standard output).
  ImagePtr apply(const ImagePtr& image, const KernelDevice& device = KernelDevice::systemDefault()) const;
  bool operator==(const DenoiseInput&) const = default;
};

// The native-domain renderer's entry: DenoiseInput{...}.apply(image).
ImagePtr denoised(const ImagePtr& image, double blurRadius, double lumContribution, double chromContribution);

// The denoise kernel's arguments: "extent" (a Rect), "input" (a
// DenoiseInput) and, optionally, "device" (a KernelDevice; the system
// default when absent).
using DenoiseArguments = std::map<std::string, std::any, std::less<>>;

struct DenoiseGeometry {
  std::int64_t margin = 0;
  Rect extent;

  // None without both arguments of the right types.
  static std::optional<DenoiseGeometry> make(const DenoiseArguments& arguments);
  static DenoiseGeometry make(const Rect& extent, const DenoiseInput& input);
};

// Tiles of at most `tileSize` a side, row by row from the lower edge, left to
// right, cut at the right and upper edges; the rectangle itself when it fits
// (or tileSize ≤ 0).
std::vector<Rect> tileRects(const Rect& rect, double tileSize = 4096);

// The input a region needs: grown by the margin on every side that does not
// lie on the extent's own edge; the extent grown by one pixel comes back
// unchanged.
Rect paddedRegion(const Rect& rect, const DenoiseGeometry& geometry);

// The 56-byte block the compute function reads (little-endian, packed).
struct DenoiseKernelParameters {
  float width = 0;
  float height = 0;
  float diagonal = 0;
  float blurRadius = 0;
  float lumContribution = 0;
  float chromContribution = 0;
  float inverseBSigmaSquared = 99.99999237060547f;
  float inverseSSigmaSquared = 0.01f;
  float gaussianNorm = 0.25066426396369934f;
  float gaussianScale = 25.066425323486328f;
  float sigma = 0;
  std::int32_t radius = 1;
  std::int32_t xOffset = 0;
  std::int32_t yOffset = 0;

  static DenoiseKernelParameters make(const Rect& extent, const DenoiseInput& input, std::int32_t xOffset = 0,
                                      std::int32_t yOffset = 0);
};
static_assert(sizeof(DenoiseKernelParameters) == 56);

// The compiled denoiser of one device, made once through its kernel cache.
struct Denoiser {
  using Arguments = KernelCacheableNoArguments;
  // Computes every pixel of `output` from `input` (see above).
  using ComputeFunction =
      std::function<void(const DenoiseKernelParameters&, const ConstTileView& input, const TileView& output)>;

  // The compute library has no "denoiseComputeKernel".
  struct ComputeSetupError : std::exception {
    const char* what() const noexcept override { return "The compute library has no function denoiseComputeKernel"; }
  };

  ComputeFunction computePipelineState;
  float bsigma = 0.1f;
  float ssigma = 10;

  // Throws KernelLibraryInitializationError when the device has no compute
  // library (only the CPU engine, registry identifier 0, has one), and
  // ComputeSetupError when the function is missing from it.
  Denoiser(const KernelDevice& device, const Arguments& arguments);

  static KernelCache<Denoiser>& kernelCache();
};

// The denoise as an engine kernel over regions of an image.
struct DenoiseKernel {
  // Tiles of 4096 (see tileRects), each run over its padded region of the
  // clamped image and cropped back, composited in order; one tile, or
  // arguments without a geometry, run applyWhole. Throws what applying the
  // kernel throws.
  static ImagePtr applyTiled(const ImagePtr& image, const DenoiseArguments& arguments);
  // One run over the extent grown by a pixel, cropped back to the extent.
  static ImagePtr applyWhole(const ImagePtr& image, const DenoiseArguments& arguments);
};

GeneralKernelRef makeDenoiseKernel();

}  // namespace pelora
