// The kernels the engine registers itself: the colour matrix, power and sRGB
// tone curves that many filters build on, and the two basic composites.
#include <algorithm>
#include <array>
#include <cmath>

#include "ImageEngine/Kernel.h"
#include "ImageEngine/RowOperations.h"

namespace pelora {

namespace {

ColorKernelRef colorMatrixKernel() {
  return ColorKernel::make("colorMatrix", {ArgumentKind::vector}, [](const KernelArguments& arguments) {
    const std::vector<double>& values = arguments.vector(0);
    if (values.size() != 20) throw KernelError("Kernel 'colorMatrix' expects a vector of 20 numbers");
    std::array<float, 20> m{};
    std::transform(values.begin(), values.end(), m.begin(), [](double v) { return static_cast<float>(v); });
    // With alpha's row and column the identity, the terms of alpha are
    // x + 0·a, which change nothing for finite alpha: leave them out. A bias
    // of −0 would turn into +0 through them, so it keeps the full matrix.
    const auto negativeZero = [](float v) { return v == 0 && std::signbit(v); };
    const bool alphaIdentity = m[3] == 0 && m[7] == 0 && m[11] == 0 && m[12] == 0 && m[13] == 0 && m[14] == 0 &&
                               m[15] == 1 && m[19] == 0 && !negativeZero(m[19]) && !negativeZero(m[16]) &&
                               !negativeZero(m[17]) && !negativeZero(m[18]);
    const bool diagonal = alphaIdentity && m[1] == 0 && m[2] == 0 && m[4] == 0 && m[6] == 0 && m[8] == 0 && m[9] == 0;
    if (diagonal) {
      return ColorKernel::channelWise([m](const PlanarRow& row) { rows::applyColorMatrixDiagonal(row, m); });
    }
    if (alphaIdentity) return ColorKernel::RowFunction([m](const PlanarRow& row) { rows::applyColorMatrix3(row, m); });
    return ColorKernel::RowFunction([m](const PlanarRow& row) { rows::applyColorMatrix(row, m); });
  });
}

ColorKernelRef gammaAdjustKernel() {
  return ColorKernel::make("gammaAdjust", {ArgumentKind::number}, [](const KernelArguments& arguments) {
    const float power = static_cast<float>(arguments.number(0));
    return ColorKernel::channelWise([power](const PlanarRow& row) {
      rows::signedPower(row.r, row.count, power);
      rows::signedPower(row.g, row.count, power);
      rows::signedPower(row.b, row.count, power);
    });
  });
}

ColorKernelRef toneCurveKernel(const char* name, bool encode) {
  return ColorKernel::make(name, {}, [encode](const KernelArguments&) {
    return ColorKernel::channelWise([encode](const PlanarRow& row) {
      for (float* plane : {row.r, row.g, row.b}) {
        if (encode) {
          rows::encodeTransfer(TransferFunction::sRGB, 1, plane, row.count);
        } else {
          rows::decodeTransfer(TransferFunction::sRGB, 1, plane, row.count);
        }
      }
    });
  });
}

// Porter-Duff source over: foreground + background · (1 − foreground alpha).
CompositeKernelRef sourceOverKernel() {
  return CompositeKernel::make("sourceOver", 2, {}, [](const KernelArguments&) {
    return CompositeKernel::RowFunction([](std::span<const PlanarRow> in, const PlanarRow& out) {
      const PlanarRow& f = in[0];
      const PlanarRow& b = in[1];
      for (std::size_t i = 0; i < out.count; ++i) {
        const float k = 1.0f - f.a[i];
        out.r[i] = f.r[i] + b.r[i] * k;
        out.g[i] = f.g[i] + b.g[i] * k;
        out.b[i] = f.b[i] + b.b[i] * k;
        out.a[i] = f.a[i] + b.a[i] * k;
      }
    });
  });
}

// input · m + background · (1 − m), m the mask's red channel clamped to 0…1.
CompositeKernelRef blendWithMaskKernel() {
  return CompositeKernel::make("blendWithMask", 3, {}, [](const KernelArguments&) {
    return CompositeKernel::RowFunction([](std::span<const PlanarRow> in, const PlanarRow& out) {
      const PlanarRow& f = in[0];
      const PlanarRow& b = in[1];
      const PlanarRow& mask = in[2];
      for (std::size_t i = 0; i < out.count; ++i) {
        const float m = std::min(std::max(mask.r[i], 0.0f), 1.0f);
        out.r[i] = b.r[i] + (f.r[i] - b.r[i]) * m;
        out.g[i] = b.g[i] + (f.g[i] - b.g[i]) * m;
        out.b[i] = b.b[i] + (f.b[i] - b.b[i]) * m;
        out.a[i] = b.a[i] + (f.a[i] - b.a[i]) * m;
      }
    });
  });
}

}  // namespace

void registerBuiltinKernels(KernelRegistry& registry) {
  registry.add(colorMatrixKernel());
  registry.add(gammaAdjustKernel());
  registry.add(toneCurveKernel("linearToSRGBToneCurve", true));
  registry.add(toneCurveKernel("sRGBToneCurveToLinear", false));
  registry.add(sourceOverKernel());
  registry.add(blendWithMaskKernel());
}

}  // namespace pelora
