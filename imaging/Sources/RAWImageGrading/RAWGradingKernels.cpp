// The two grading kernels; their maths is described in RAWGrading.h.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "ImageEngine/ColorMath.h"
#include "RAWImageGrading/RAWGrading.h"
#include "RAWImageGrading/RAWGradingRows.h"

namespace pelora {

namespace {

using engine::Matrix3;

struct Vec3 {
  double v[3];
};

// Matrices are row-major: element (r, c) is at index r * 3 + c.
Vec3 times(const Matrix3& m, const Vec3& a) {
  Vec3 out{};
  for (int r = 0; r < 3; ++r) out.v[r] = m[r * 3] * a.v[0] + m[r * 3 + 1] * a.v[1] + m[r * 3 + 2] * a.v[2];
  return out;
}

// The Bradford matrix, taking XYZ to cone responses; white balance scales the colour in that
// space.
const Matrix3 kBradford{0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296};

// The working-space matrix that renders the white W (working RGB) neutral by
// way of the reference white: M⁻¹ · B⁻¹ · diag(ρ) · B · M, where ρ holds the
// cone ratios (W → reference) · (reference → D65). Null when ρ is 1 (within
// rounding), so neutral gains change nothing.
std::optional<Matrix3> whiteBalanceMatrix(const Vec3& whiteRGB, const Vec3& reference) {
  const Matrix3 toXYZ = engine::rgbToXYZ(engine::primariesSpec(engine::Primaries::rec709));
  Vec3 white = times(toXYZ, whiteRGB);
  Vec3 d65 = times(toXYZ, Vec3{{1, 1, 1}});
  // Written as a negated comparison so that NaN is rejected too. A gain of 0 makes its reciprocal
  // infinite and ends here, leaving the balance out.
  if (!(white.v[1] > 0) || !std::isfinite(white.v[1])) return std::nullopt;
  const double whiteY = white.v[1], d65Y = d65.v[1];
  // Scaling both whites to Y = 1 removes a common factor of the gains: (2, 2, 2) gives the white
  // (0.5, 0.5, 0.5), which becomes D65 itself and so counts as neutral.
  for (double& c : white.v) c /= whiteY;
  for (double& c : d65.v) c /= d65Y;
  const Vec3 coneWhite = times(kBradford, white);
  const Vec3 coneReference = times(kBradford, reference);
  const Vec3 coneD65 = times(kBradford, d65);
  Matrix3 scale{};
  bool identity = true;
  for (int i = 0; i < 3; ++i) {
    // The reference cone value cancels apart from rounding, so the ratio amounts to D65 over W. A
    // reference cone value of zero makes the product NaN, which the next check turns into no
    // matrix.
    const double ratio = (coneReference.v[i] / coneWhite.v[i]) * (coneD65.v[i] / coneReference.v[i]);
    if (!std::isfinite(ratio) || ratio <= 0) return std::nullopt;
    if (std::abs(ratio - 1) > 1e-12) identity = false;
    // Indices 0, 4 and 8 are the diagonal; the other elements stay zero from the initialisation.
    scale[i * 4] = ratio;
  }
  if (identity) return std::nullopt;
  // `forward` is B · M, so its inverse is M⁻¹ · B⁻¹ and a single inversion covers both steps back.
  const Matrix3 forward = engine::multiply(kBradford, toXYZ);
  return engine::multiply(engine::inverse(forward), engine::multiply(scale, forward));
}

// The matrix is worked out in double and narrowed once at the end, as the row settings hold
// floats.
std::array<float, 9> narrow(const Matrix3& m) {
  std::array<float, 9> out{};
  std::transform(m.begin(), m.end(), out.begin(), [](double v) { return static_cast<float>(v); });
  return out;
}

// The exposure and saturation settings of a grading pass, each skipped when
// neutral.
void setExposureSaturation(raw_grading::RowSettings& settings, double ev, double s) {
  // The flags test the double values before narrowing. An EV of 1 gives a gain of 2, and an EV of
  // 0 gives a gain of 1 with the step switched off.
  settings.exposes = ev != 0;
  settings.exposureGain = static_cast<float>(std::exp2(ev));
  settings.saturates = s != 1;
  settings.saturation = static_cast<float>(s);
}

ColorKernelRef makeCIRAWKernel() {
  using K = ArgumentKind;
  // The outer function checks the arguments and does the matrix work once per argument list; the
  // row function it returns holds its own copy of the settings and just grades pixels. Arguments
  // are 0 exposure, 1 saturation, 2 gains, 3 reference white.
  return ColorKernel::make(
      "ciraw_grading", {K::number, K::number, K::vector, K::vector}, [](const KernelArguments& a) {
        const auto& gains = a.vector(2);
        const auto& reference = a.vector(3);
        if (gains.size() != 3 || reference.size() != 3)
          throw KernelError("Kernel 'ciraw_grading' expects gains and a white of three numbers");
        raw_grading::RowSettings settings;
        setExposureSaturation(settings, a.number(0), a.number(1));
        // The white that the gains make neutral is their reciprocal: gains (2, 1, 1.6) stand for
        // the white (0.5, 1, 0.625).
        if (const auto m = whiteBalanceMatrix(Vec3{{1 / gains[0], 1 / gains[1], 1 / gains[2]}},
                                              Vec3{{reference[0], reference[1], reference[2]}})) {
          settings.applyMatrix = true;
          settings.matrix = narrow(*m);
        }
        return ColorKernel::RowFunction([settings](const PlanarRow& row) {
          raw_grading::gradeRows(settings, row.r, row.g, row.b, row.count);
        });
      });
}

ColorKernelRef makeLibRAWKernel() {
  using K = ArgumentKind;
  std::vector<ArgumentKind> signature{K::number, K::number, K::integer, K::vector, K::vector};
  // The nine matrix elements are separate numbers after the five leading arguments, which makes
  // fourteen in all and puts the matrix at indices 5 to 13.
  signature.insert(signature.end(), 9, K::number);
  return ColorKernel::make("libraw_grading", signature, [](const KernelArguments& a) {
    const auto& g = a.vector(3);
    const auto& h = a.vector(4);
    if (g.size() != 3 || h.size() != 3)
      throw KernelError("Kernel 'libraw_grading' expects gains and a balance of three numbers");
    const std::int64_t mode = a.integer(2);
    const std::array<float, 3> gains{static_cast<float>(g[0]), static_cast<float>(g[1]), static_cast<float>(g[2])};
    const std::array<float, 3> balance{static_cast<float>(h[0]), static_cast<float>(h[1]), static_cast<float>(h[2])};
    std::array<float, 9> matrix{};
    for (std::size_t i = 0; i < 9; ++i) matrix[i] = static_cast<float>(a.number(5 + i));
    raw_grading::RowSettings settings;
    // An integer outside the known modes falls back to 0, so a mode of 7 leaves highlights
    // unchanged.
    settings.mode = mode == 1 || mode == 2 ? static_cast<int>(mode) : 0;
    settings.gains = gains;
    // Neutrality is judged after narrowing, so a gain of 1 + 1e-9 becomes exactly 1 and the step
    // is skipped.
    settings.applyGains = gains != std::array<float, 3>{1, 1, 1};
    // The lowest balanced channel white, for the clip mode: gains (2, 1, 1.6) give 1.
    settings.white = std::min({gains[0], gains[1], gains[2]});
    settings.balance = balance;
    settings.matrix = matrix;
    settings.applyMatrix = matrix != std::array<float, 9>{1, 0, 0, 0, 1, 0, 0, 0, 1};
    setExposureSaturation(settings, a.number(0), a.number(1));
    return ColorKernel::RowFunction([settings](const PlanarRow& row) {
      raw_grading::gradeRows(settings, row.r, row.g, row.b, row.count);
    });
  });
}

[[noreturn]] void missingKernel(const char* name) {
  std::fprintf(stderr, "Fatal error: no kernel named \"%s\" in the kernel registry\n", name);
  std::abort();
}

ColorKernelRef required(const char* name) {
  // Registration must come before the lookup, or the first request would find no kernel and abort
  // the process.
  registerRAWGradingKernels();
  if (auto kernel = KernelRegistry::shared().colorKernel(name)) return kernel;
  missingKernel(name);
}

}  // namespace

void registerRAWGradingKernels() {
  static std::once_flag once;
  // A thread that arrives during the first registration waits for it to finish, so both kernels
  // are in the registry whenever this function returns.
  std::call_once(once, [] {
    KernelRegistry::shared().add(makeCIRAWKernel());
    KernelRegistry::shared().add(makeLibRAWKernel());
  });
}

const ColorKernelRef& CIRAWGradingFilter::kernel() {
  // The registry is searched on the first call; later calls return a reference to the same static,
  // which lasts until program exit.
  static const ColorKernelRef instance = required("ciraw_grading");
  return instance;
}

const ColorKernelRef& LibRAWGradingFilter::kernel() {
  static const ColorKernelRef instance = required("libraw_grading");
  return instance;
}

}  // namespace pelora
