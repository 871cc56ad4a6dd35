/*
 * Fits polynomials in the squared radius to a spline's sampled curves and packs the coefficients
 * into two DNG opcode instructions. instructions() constructs both fits; each samples the spline
 * at the same radii, builds one row of powers per sample and calls solveLeastSquares, which
 * reduces the problem to a small square system for solveLinearSystem. No state is shared, so calls
 * are independent of each other.
 */
#include "EmbeddedLensCorrectionsReader/LensCorrectionOpcodeFitting.h"

#include <cmath>

namespace pelora {

namespace {

constexpr int kSamples = 400;

// A fit through a non-finite target (a brightness of 0) has no use: it
// counts as singular, so the plane or vignette does nothing.
bool allFinite(const std::vector<double>& values) {
  for (double v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

// Runs from 0 at i = 0 to 1.05 at i = 399, so the fit is also held to the curve slightly beyond
// the image corner.
float sampleRadius(int i) { return static_cast<float>(i) * 1.05f / static_cast<float>(kSamples - 1); }

}  // namespace

namespace LensCorrectionOpcodeFitting {

// Both arguments are copies because the elimination works in place. The matrix must be square with
// as many rows as v has entries; an empty system gives an empty solution.
std::optional<std::vector<double>> solveLinearSystem(std::vector<std::vector<double>> m, std::vector<double> v) {
  const std::size_t n = v.size();
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t pivot = i;
    for (std::size_t row = i + 1; row < n; ++row)
      if (std::abs(m[row][i]) > std::abs(m[pivot][i])) pivot = row;
    // Written as a negated comparison so that a NaN pivot is refused too.
    if (!(std::abs(m[pivot][i]) > 1e-12)) return std::nullopt;
    std::swap(m[pivot], m[i]);
    std::swap(v[pivot], v[i]);
    // The pivot is copied first, since the division below overwrites m[i][i] with 1.
    const double p = m[i][i];
    for (auto& entry : m[i]) entry /= p;
    v[i] /= p;
    // Clears the column above and below the pivot, so no back substitution is needed and v ends as
    // the solution. For rows (2, 1) and (1, 3) with v = (5, 10), the first step leaves (1, 0.5 |
    // 2.5) and (0, 2.5 | 7.5), the second gives 1 and 3.
    for (std::size_t l = 0; l < n; ++l) {
      const double factor = m[l][i];
      if (l == i || factor == 0) continue;
      for (std::size_t c = 0; c < n; ++c) m[l][c] -= factor * m[i][c];
      v[l] -= factor * v[i];
    }
  }
  return v;
}

std::optional<std::vector<double>> solveLeastSquares(const std::vector<std::vector<double>>& rows,
                                                     const std::vector<double>& targets) {
  // The first row sets the number of unknowns: every row must be that long, and targets needs an
  // entry for each row.
  const std::size_t n = rows.empty() ? 0 : rows[0].size();
  std::vector<std::vector<double>> m(n, std::vector<double>(n, 0));
  std::vector<double> v(n, 0);
  for (std::size_t s = 0; s < rows.size(); ++s) {
    for (std::size_t i = 0; i < n; ++i) {
      for (std::size_t j = 0; j < n; ++j) m[i][j] += rows[s][i] * rows[s][j];
      v[i] += targets[s] * rows[s][i];
    }
  }
  return solveLinearSystem(std::move(m), std::move(v));
}

std::vector<DNGOpcodeInstruction> instructions(const EmbeddedLensCorrectionSpline& spline) {
  const WarpRectilinearFit warp(spline);
  const VignetteRadialFit vignette(spline);
  Rectilinear1Instruction rectilinear;
  rectilinear.mapPlanes = 3;
  for (const auto& plane : warp.planeCoefficients) {
    // Each plane takes six numbers, the four fitted radial terms and two zeros for the tangential
    // terms, which makes 18 for the three planes.
    rectilinear.coefficients.insert(rectilinear.coefficients.end(), plane.begin(), plane.end());
    rectilinear.coefficients.insert(rectilinear.coefficients.end(), {0.0, 0.0});
  }
  rectilinear.imageCenter = {0.5, 0.5};
  VignetteRadialInstruction radial;
  radial.coefficients.assign(vignette.coefficients.begin(), vignette.coefficients.end());
  radial.center = {0.5, 0.5};
  return {rectilinear, radial};
}

}  // namespace LensCorrectionOpcodeFitting

WarpRectilinearFit::WarpRectilinearFit(const EmbeddedLensCorrectionSpline& spline) {
  // The rows depend only on the radii, so one set serves all three channels.
  std::vector<std::vector<double>> rows;
  rows.reserve(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    const double r2 = static_cast<double>(sampleRadius(i)) * static_cast<double>(sampleRadius(i));
    rows.push_back({1.0, r2, r2 * r2, r2 * r2 * r2});
  }
  // A spline breaking its invariants reads its missing channels as empty
  // curves (ratio 1): the lookup never leaves its arrays.
  const std::vector<float> none;
  for (std::size_t c = 0; c < 3; ++c) {
    const auto& channel = c < spline.corRGB.size() ? spline.corRGB[c] : none;
    std::vector<double> targets;
    targets.reserve(kSamples);
    for (int i = 0; i < kSamples; ++i)
      targets.push_back(EmbeddedLensCorrectionSpline::value(spline.knotsZare, channel, spline.nc, sampleRadius(i)));
    auto solution = LensCorrectionOpcodeFitting::solveLeastSquares(rows, targets);
    if (solution && allFinite(*solution))
      for (std::size_t k = 0; k < 4; ++k) planeCoefficients[c][k] = (*solution)[k];
  }
}

VignetteRadialFit::VignetteRadialFit(const EmbeddedLensCorrectionSpline& spline) {
  std::vector<std::vector<double>> rows;
  std::vector<double> targets;
  rows.reserve(kSamples);
  targets.reserve(kSamples);
  for (int i = 0; i < kSamples; ++i) {
    const double r2 = static_cast<double>(sampleRadius(i)) * static_cast<double>(sampleRadius(i));
    // The powers start at r², with no column of ones, so coefficients[0] belongs to r² here but to
    // the constant term in the warp.
    rows.push_back({r2, r2 * r2, r2 * r2 * r2, r2 * r2 * r2 * r2, r2 * r2 * r2 * r2 * r2});
    const double brightness = EmbeddedLensCorrectionSpline::value(spline.knotsVig, spline.vig, spline.ncVig, sampleRadius(i));
    // The target is the gain less its fixed 1: a brightness of 0.8 gives 0.25, a gain of 1.25. A
    // brightness of 0 gives infinity, which allFinite catches after solving.
    targets.push_back(1.0 / brightness - 1.0);
  }
  auto solution = LensCorrectionOpcodeFitting::solveLeastSquares(rows, targets);
  // Otherwise the coefficients stay zero, which is a gain of 1 everywhere.
  if (solution && allFinite(*solution))
    for (std::size_t k = 0; k < 5; ++k) coefficients[k] = (*solution)[k];
}

}  // namespace pelora
