// The DNG opcodes as general kernels of the image engine, and the parameter
// records they take.
//
// Coordinates. The opcodes measure the image top-down in pixel indices: a
// pixel's column u and row v (0 at the top). A normalised centre (cx, cy)
// sits at pixel (px, py) = (cx (W − 1), cy (H − 1)), and radii are measured
// in units of m, the distance from that pixel to the farthest corner pixel:
//   m = √(max(px, W − 1 − px)² + max(py, H − 1 − py)²),
//   Δx = (u − px) / m, Δy = (v − py) / m, r² = Δx² + Δy².
// The engine's rows run bottom-up, so engine pixel (x, y) is u = x,
// v = H − 1 − y; every kernel converts at its edges, which keeps the
// tangential terms right (flipping only the centre would not).
//
// Warps ("fisheye", "rectilinear", "rectilinear2") give, for each output
// pixel and colour channel, the point its value is taken from; channel c
// uses plane min(c, planes − 1) (one plane serves every channel; alpha goes
// with green). Sampling is bilinear, clamped to the image's edge pixels.
// The displacement is computed as a difference from the pixel itself, so
// identity coefficients (kr0 = 1, the rest 0) read every pixel exactly.
//   fisheye:      θ = atan r, s = (kr0 θ + kr1 θ³ + kr2 θ⁵ + kr3 θ⁷) / r,
//                 source = pixel + m (s − 1) Δ   (none when r ≤ 1e-10)
//   rectilinear:  f = kr0 + kr1 r² + kr2 r⁴ + kr3 r⁶,
//                 source u = u + m ((f − 1) Δx + 2 kt0 Δx Δy + kt1 (r² + 2Δx²)),
//                 source v = v + m ((f − 1) Δy + kt0 (r² + 2Δy²) + 2 kt1 Δx Δy)
//   rectilinear2: as rectilinear with f = Σ_{i<15} kr_i r^(2i), r first
//                 clamped to the valid range [min, max] when max > min, and
//                 f replaced by 1 / f when `useReciprocal` (and f ≠ 0).
// "vignetteRadial" multiplies colour by 1 + k0 r² + k1 r⁴ + k2 r⁶ + k3 r⁸ + k4 r¹⁰
// (alpha kept; all zeros multiply by exactly 1).
// "gainMap" multiplies channel c of each pixel inside [left, right) ×
// [top, bottom) on the row and column pitches, for plane ≤ c < plane +
// planes, by the gain bilinearly interpolated in map plane min(c − plane, 2)
// at the pixel's relative position ((v + 0.5) / H, (u + 0.5) / W), measured
// from the map's origin in steps of its spacing and clamped to the grid.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "DNGOpcodeReader/DNGOpcodeInstruction.h"
#include "ImageEngine/Kernel.h"

namespace pelora {

// The kernel parameters of each opcode, with the values and filling rules
// the kernels rely on. 32-bit floats and unsigned counts.
struct FisheyeKernelParams {
  float centerX = 0, centerY = 0;  // normalised
  std::uint32_t planeCount = 0;     // sets in the instruction (planes used: at most 3)
  float pixelCenterX = 0, pixelCenterY = 0, cornerDistance = 0;
  std::array<std::array<float, 4>, 3> planes{};  // a short set is completed with kr0 = 1, the rest 0

  static FisheyeKernelParams make(const FisheyeInstruction& instruction, std::int64_t width, std::int64_t height);
};

struct RectilinearKernelParams {
  float centerX = 0, centerY = 0;
  std::uint32_t mapPlanes = 0;
  std::array<std::array<float, 6>, 3> planes{};  // missing coefficients 0

  static RectilinearKernelParams make(const Rectilinear1Instruction& instruction);
};

struct Rectilinear2KernelParams {
  float centerX = 0, centerY = 0;
  std::uint32_t mapPlanes = 0;
  std::uint32_t useReciprocal = 0;
  std::array<std::array<float, 19>, 3> planes{};

  static Rectilinear2KernelParams make(const Rectilinear2Instruction& instruction);
};

struct VignetteRadialKernelParams {
  float centerX = 0, centerY = 0;
  std::array<float, 5> k{};  // the first five coefficients, missing ones 0

  static VignetteRadialKernelParams make(const VignetteRadialInstruction& instruction);
};

struct GainMapKernelParams {
  std::uint32_t top = 0, left = 0, bottom = 0, right = 0, plane = 0, planes = 0, rowPitch = 0, colPitch = 0,
                mapPointsV = 0, mapPointsH = 0;
  float mapSpacingV = 0, mapSpacingH = 0, mapOriginV = 0, mapOriginH = 0;
  std::uint32_t mapPlanes = 0;

  static GainMapKernelParams make(const GainMapInstruction& instruction);
  // The three gain planes of `mapPointsV` × `mapPointsH` values: plane t of
  // the map for t < mapPlanes, the last map plane repeated after it. Nothing
  // (draw nothing) for an empty grid, no map planes, or fewer gain values
  // than the grid needs.
  static std::optional<std::array<std::vector<float>, 3>> gainPlanes(const GainMapInstruction& instruction);
};

// The five kernels, registered in the engine's registry on first use.
namespace DNGOpcodeKernels {
void registerAll();
// Arguments of each kernel: the record's values, then the image's W and H
// (and for "gainMap" the three gain planes, one after another).
KernelArguments arguments(const FisheyeKernelParams& params, std::int64_t width, std::int64_t height);
KernelArguments arguments(const RectilinearKernelParams& params, std::int64_t width, std::int64_t height);
KernelArguments arguments(const Rectilinear2KernelParams& params, std::int64_t width, std::int64_t height);
KernelArguments arguments(const VignetteRadialKernelParams& params, std::int64_t width, std::int64_t height);
KernelArguments arguments(const GainMapKernelParams& params, const std::array<std::vector<float>, 3>& gains,
                          std::int64_t width, std::int64_t height);
}  // namespace DNGOpcodeKernels

}  // namespace pelora
