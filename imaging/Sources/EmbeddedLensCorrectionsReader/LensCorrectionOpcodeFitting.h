// Maker corrections drawn by the DNG opcode kernels: the spline's three
// distortion curves fitted by least squares to a three-plane rectilinear
// warp (one plane per channel, so lateral chromatic aberration is corrected
// too), and its brightness curve to a radial vignette. Radii are normalised
// as in the spline (1 = half the diagonal), which is the opcodes' own
// normalisation with the centre at the image centre.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "DNGOpcodeReader/DNGOpcodeInstruction.h"
#include "EmbeddedLensCorrectionsReader/EmbeddedLensCorrectionSpline.h"

namespace pelora {

// Per channel (red, green, blue), k0…k3 of the ratio k0 + k1 r² + k2 r⁴ + k3 r⁶
// fitted to the channel's curve at 400 radii r_i = 1.05 i / 399.
struct WarpRectilinearFit {
  std::array<std::array<double, 4>, 3> planeCoefficients{};
  explicit WarpRectilinearFit(const EmbeddedLensCorrectionSpline& spline);
};

// k0…k4 of the gain 1 + k0 r² + … + k4 r¹⁰ fitted to 1 / brightness − 1 at
// the same radii: the gain undoes the fall-off, and is exactly 1 at the
// centre (the basis has no constant term).
struct VignetteRadialFit {
  std::array<double, 5> coefficients{};
  explicit VignetteRadialFit(const EmbeddedLensCorrectionSpline& spline);
};

namespace LensCorrectionOpcodeFitting {

// Exactly two: `rectilinear1` with three planes of (k0…k3, 0, 0) in the order
// red, green, blue and centre (0.5, 0.5), then `vignetteRadial` with the five
// fitted coefficients and centre (0.5, 0.5).
std::vector<DNGOpcodeInstruction> instructions(const EmbeddedLensCorrectionSpline& spline);

// Least squares through the normal equations M = Σ x xᵀ, v = Σ y x
// (accumulated in sample order), solved by Gauss–Jordan elimination with
// partial pivoting (the first largest pivot on ties). Nothing when a pivot's
// magnitude is 1e-12 or less.
std::optional<std::vector<double>> solveLeastSquares(const std::vector<std::vector<double>>& rows,
                                                     const std::vector<double>& targets);
std::optional<std::vector<double>> solveLinearSystem(std::vector<std::vector<double>> matrix, std::vector<double> vector);

}  // namespace LensCorrectionOpcodeFitting

}  // namespace pelora
