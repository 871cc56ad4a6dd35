/*
 * Builds the kernels that convert rows of planar float colour between a profile's space and linear
 * sRGB, the working space, and between the working space and Lab. Named spaces are computed from a
 * transfer function and a 3x3 matrix, while ICC spaces go through an ICCShaper or an lcms2
 * transform that the ColorProfile owns. On the way in, values are decoded before the matrix is
 * applied; on the way out the matrix comes first, then clamping, then encoding. Rows are changed
 * in place, and the row functions of ICC spaces hold the profile so that its handles outlive them.
 */
#include "ImageEngine/ColorMatching.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

#include "ImageEngine/ColorMath.h"
#include "ImageEngine/ICCShaper.h"
#include "ImageEngine/RowOperations.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora::engine {

namespace {

// Matrices are worked out in double and narrowed once here, keeping their row-major order, so rows
// are multiplied in float.
std::array<float, 9> toFloat(const Matrix3& m) {
  std::array<float, 9> result{};
  std::transform(m.begin(), m.end(), result.begin(), [](double v) { return static_cast<float>(v); });
  return result;
}

// Compares exactly, without a tolerance. That works because matrixToLinearSRGB returns a literal
// identity for the rec709 primaries instead of a computed, slightly rounded one.
bool isIdentity(const Matrix3& m) { return m == Matrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}; }

// Luminance of linear sRGB, the Y row of its XYZ matrix.
constexpr float kLuminance[3] = {0.2126390059f, 0.7151686788f, 0.0721923154f};

// Runs an lcms2 transform over the colour planes of a row (planar float).
void runLcms(void* transform, const PlanarRow& row, bool grayIn, bool grayOut) {
  // Without a transform the row keeps its values.
  if (transform == nullptr) return;
  // Distance between planes in bytes, as lcms2 wants it: planes 1024 floats apart give 4096. The
  // subtraction needs g to lie after r in memory.
  const std::size_t stride = static_cast<std::size_t>(row.g - row.r) * sizeof(float);
  // The planes are equally spaced by contract; lcms2 needs that spacing.
  std::vector<float> grey;
  // Grey input is one plane of floats, so the input plane spacing is 0 and the result spreads over
  // r, g and b. Running in place works because a pixel is read from r before its own three results
  // are written.
  if (grayIn) {
    cmsDoTransformLineStride(static_cast<cmsHTRANSFORM>(transform), row.r, row.r,
                             static_cast<cmsUInt32Number>(row.count), 1, 0, 0, 0,
                             static_cast<cmsUInt32Number>(stride));
    return;
  }
  // The transform gives one value per pixel. It is collected apart and then copied to all three
  // planes, so a grey result is still a full RGB row.
  if (grayOut) {
    grey.resize(row.count);
    cmsDoTransformLineStride(static_cast<cmsHTRANSFORM>(transform), row.r, grey.data(),
                             static_cast<cmsUInt32Number>(row.count), 1, 0, 0,
                             static_cast<cmsUInt32Number>(stride), 0);
    std::copy(grey.begin(), grey.end(), row.r);
    std::copy(grey.begin(), grey.end(), row.g);
    std::copy(grey.begin(), grey.end(), row.b);
    return;
  }
  // Scratch planes are packed without gaps: for 100 pixels they start at bytes 0, 400 and 800,
  // whatever the spacing of the row itself.
  std::vector<float> out(row.count * 3);
  cmsDoTransformLineStride(static_cast<cmsHTRANSFORM>(transform), row.r, out.data(),
                           static_cast<cmsUInt32Number>(row.count), 1, 0, 0, static_cast<cmsUInt32Number>(stride),
                           static_cast<cmsUInt32Number>(row.count * sizeof(float)));
  std::copy(out.begin(), out.begin() + row.count, row.r);
  std::copy(out.begin() + row.count, out.begin() + 2 * row.count, row.g);
  std::copy(out.begin() + 2 * row.count, out.end(), row.b);
}

// Prefers the profile's shaper and falls back on its lcms2 transform. Both are raw pointers into
// the profile.
ColorKernelRef iccToWorking(const ColorProfileRef& space) {
  return ColorKernel::make("colorMatchToWorkingSpace", {}, [space](const KernelArguments&) {
    // Matrix/curve profiles convert through tables; lcms2 converts the rest.
    if (const ICCShaper* shaper = space->iccShaperToWorking()) {
      // Capturing space looks redundant, but it keeps the profile, and with it the shaper, alive
      // as long as the row function.
      return ColorKernel::RowFunction([space, shaper](const PlanarRow& row) { shaper->apply(row); });
    }
    const bool gray = space->model() == ColorModel::gray;
    void* transform = space->lcmsTransformToWorking();
    return ColorKernel::RowFunction([space, transform, gray](const PlanarRow& row) {
      runLcms(transform, row, gray, false);
    });
  });
}

// There is no shaper in this direction, so lcms2 does the whole conversion. The captured space
// again keeps the transform alive.
ColorKernelRef iccFromWorking(const ColorProfileRef& space) {
  return ColorKernel::make("colorMatchFromWorkingSpace", {}, [space](const KernelArguments&) {
    const bool gray = space->model() == ColorModel::gray;
    void* transform = space->lcmsTransformFromWorking();
    return ColorKernel::RowFunction([space, transform, gray](const PlanarRow& row) {
      runLcms(transform, row, false, gray);
      // Results of ICC output spaces are bounded, as the profile is.
      for (float* plane : {row.r, row.g, row.b}) rows::clamp(plane, row.count, 0, 1);
    });
  });
}

}  // namespace

ColorKernelRef matchToWorkingKernel(const ColorProfileRef& space) {
  if (!space) return nullptr;
  // From here on the space is named, so its curve and matrix describe it completely.
  if (!space->namedSpace()) return iccToWorking(space);
  const TransferFunction transfer = space->transferFunction();
  const float gamma = static_cast<float>(space->gammaExponent());
  if (space->model() == ColorModel::gray) {
    return ColorKernel::make("colorMatchToWorkingSpace", {}, [transfer, gamma](const KernelArguments&) {
      return ColorKernel::RowFunction([transfer, gamma](const PlanarRow& row) {
        // Grey values are read from the r plane alone. Equal linear r, g and b are a neutral of
        // the working space, so copying replaces a matrix.
        rows::decodeTransfer(transfer, gamma, row.r, row.count);
        std::copy(row.r, row.r + row.count, row.g);
        std::copy(row.r, row.r + row.count, row.b);
      });
    });
  }
  // The optional holds a value here: ICC spaces and grey ones, for which it is empty, have already
  // returned.
  const Matrix3 matrix = *space->matrixToWorkingSpace();
  // Matching in never clamps, so the linear sRGB spaces are the working space.
  if (transfer == TransferFunction::linear && isIdentity(matrix)) return nullptr;
  const std::array<float, 9> m = toFloat(matrix);
  // With rec709 primaries, as in sRGB, the curve alone does the conversion and the matrix is
  // skipped.
  const bool applyMatrix = !isIdentity(matrix);
  return ColorKernel::make("colorMatchToWorkingSpace", {}, [=](const KernelArguments&) {
    ColorKernel::RowFunction function([=](const PlanarRow& row) {
      // The matrix is only valid on linear values, so all three planes are decoded first.
      for (float* plane : {row.r, row.g, row.b}) rows::decodeTransfer(transfer, gamma, plane, row.count);
      if (applyMatrix) rows::applyMatrix3(row, m);
    });
    // A matrix mixes the planes, so the function may be declared channel-wise only when there is
    // none.
    return applyMatrix ? function : ColorKernel::channelWise(std::move(function));
  });
}

ColorKernelRef matchFromWorkingKernel(const ColorProfileRef& space) {
  if (!space) return nullptr;
  if (!space->namedSpace()) return iccFromWorking(space);
  const TransferFunction transfer = space->transferFunction();
  const float gamma = static_cast<float>(space->gammaExponent());
  // Extended spaces keep values beyond 0 to 1; the others are cut to that range while still
  // linear, so 1.3 becomes 1 before it is encoded.
  const bool clampResult = !space->isExtended();
  if (space->model() == ColorModel::gray) {
    return ColorKernel::make("colorMatchFromWorkingSpace", {}, [=](const KernelArguments&) {
      return ColorKernel::RowFunction([=](const PlanarRow& row) {
        for (std::size_t i = 0; i < row.count; ++i) {
          // The weights add up to 1, so a neutral pixel keeps its value: 0.5 in all three planes
          // gives 0.5. Overwriting r is harmless because the sum is complete before it is stored.
          row.r[i] = kLuminance[0] * row.r[i] + kLuminance[1] * row.g[i] + kLuminance[2] * row.b[i];
        }
        if (clampResult) rows::clamp(row.r, row.count, 0, 1);
        rows::encodeTransfer(transfer, gamma, row.r, row.count);
        std::copy(row.r, row.r + row.count, row.g);
        std::copy(row.r, row.r + row.count, row.b);
      });
    });
  }
  const Matrix3 matrix = inverse(*space->matrixToWorkingSpace());
  const bool identityMatrix = isIdentity(*space->matrixToWorkingSpace());
  // Linear sRGB without extension still needs a kernel, since it must clamp. Extended linear sRGB
  // is the case that returns null here.
  if (transfer == TransferFunction::linear && identityMatrix && !clampResult) return nullptr;
  const std::array<float, 9> m = toFloat(identityMatrix ? Matrix3{1, 0, 0, 0, 1, 0, 0, 0, 1} : matrix);
  return ColorKernel::make("colorMatchFromWorkingSpace", {}, [=](const KernelArguments&) {
    ColorKernel::RowFunction function([=](const PlanarRow& row) {
      // The matrix may push colours outside the target gamut below 0 or above 1, which is why
      // clamping follows it.
      if (!identityMatrix) rows::applyMatrix3(row, m);
      for (float* plane : {row.r, row.g, row.b}) {
        if (clampResult) rows::clamp(plane, row.count, 0, 1);
        rows::encodeTransfer(transfer, gamma, plane, row.count);
      }
    });
    return identityMatrix ? ColorKernel::channelWise(std::move(function)) : function;
  });
}

// Built on first use and shared by later calls, as it depends on no profile. White (1, 1, 1)
// becomes the D50 white, the three ratios are 1, and the result is L 100, a 0, b 0.
ColorKernelRef workingToLabKernel() {
  static const ColorKernelRef kernel = ColorKernel::make("workingSpaceToLab", {}, [](const KernelArguments&) {
    const std::array<float, 9> m = toFloat(linearSRGBToXYZD50());
    return ColorKernel::RowFunction([m](const PlanarRow& row) {
      rows::applyMatrix3(row, m);
      for (std::size_t i = 0; i < row.count; ++i) {
        // All three function values are taken before the planes are overwritten, because r, g and
        // b hold X, Y and Z until then.
        const float fx = static_cast<float>(labF(row.r[i] / kD50White[0]));
        const float fy = static_cast<float>(labF(row.g[i] / kD50White[1]));
        const float fz = static_cast<float>(labF(row.b[i] / kD50White[2]));
        row.r[i] = 116 * fy - 16;
        row.g[i] = 500 * (fx - fy);
        row.b[i] = 200 * (fy - fz);
      }
    });
  });
  return kernel;
}

// Undoes workingToLabKernel step by step, so the matrix comes last here. L 100 with a and b 0
// gives fx, fy and fz of 1, hence the D50 white, hence (1, 1, 1).
ColorKernelRef labToWorkingKernel() {
  static const ColorKernelRef kernel = ColorKernel::make("labToWorkingSpace", {}, [](const KernelArguments&) {
    const std::array<float, 9> m = toFloat(xyzD50ToLinearSRGB());
    return ColorKernel::RowFunction([m](const PlanarRow& row) {
      for (std::size_t i = 0; i < row.count; ++i) {
        const double fy = (row.r[i] + 16.0) / 116.0;
        const double fx = fy + row.g[i] / 500.0;
        const double fz = fy - row.b[i] / 200.0;
        row.r[i] = static_cast<float>(labFInverse(fx) * kD50White[0]);
        row.g[i] = static_cast<float>(labFInverse(fy) * kD50White[1]);
        row.b[i] = static_cast<float>(labFInverse(fz) * kD50White[2]);
      }
      rows::applyMatrix3(row, m);
    });
  });
  return kernel;
}

}  // namespace pelora::engine
