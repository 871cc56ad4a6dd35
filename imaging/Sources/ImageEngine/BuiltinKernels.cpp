// The kernels the engine registers itself: the colour matrix, power and sRGB
// tone curves that many filters build on, and the two basic composites.
#include <algorithm>
#include <array>

#include "ImageEngine/Kernel.h"
#include "ImageEngine/RowOperations.h"

namespace pelora {

namespace {

ColorKernelRef colorMatrixKernel() {
  return ColorKernel::make("colorMatrix", {ArgumentKind::vector}, [](const KernelArguments& arguments) {
    const std::vector<double>& values = arguments.vector(0);
    // Checked before the copy below, which trusts the source length: 21 values would write past
    // the end of the array. The error arises while the kernel is set up, not per row.
    if (values.size() != 20) throw KernelError("Kernel 'colorMatrix' expects a vector of 20 numbers");
    std::array<float, 20> m{};
    std::transform(values.begin(), values.end(), m.begin(), [](double v) { return static_cast<float>(v); });
    // The matrix is captured by value, so the row function does not depend on the arguments still
    // existing when it runs.
    return ColorKernel::RowFunction([m](const PlanarRow& row) { rows::applyColorMatrix(row, m); });
  });
}

ColorKernelRef gammaAdjustKernel() {
  return ColorKernel::make("gammaAdjust", {ArgumentKind::number}, [](const KernelArguments& arguments) {
    const float power = static_cast<float>(arguments.number(0));
    return ColorKernel::RowFunction([power](const PlanarRow& row) {
      // Only the colour planes are raised to the power; alpha stays as it is.
      rows::signedPower(row.r, row.count, power);
      rows::signedPower(row.g, row.count, power);
      rows::signedPower(row.b, row.count, power);
    });
  });
}

// The direction is fixed when the kernel is made and is not a kernel argument, so
// registerBuiltinKernels calls this twice to get two separately named kernels.
ColorKernelRef toneCurveKernel(const char* name, bool encode) {
  return ColorKernel::make(name, {}, [encode](const KernelArguments&) {
    return ColorKernel::RowFunction([encode](const PlanarRow& row) {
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
        // Taken from the foreground alpha and applied to alpha as well as colour, which needs
        // premultiplied inputs. Foreground 0.3 with alpha 0.5 over an opaque 0.8 gives 0.3 + 0.8 ·
        // 0.5 = 0.7 and alpha 1.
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
        // Without the clamp, a mask value of 1.3 would push the result beyond the foreground
        // instead of stopping at it.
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

// Fills the registry it is given, whereas the kernels in BuiltinFilters.cpp add themselves to the
// shared one on first use.
void registerBuiltinKernels(KernelRegistry& registry) {
  registry.add(colorMatrixKernel());
  registry.add(gammaAdjustKernel());
  registry.add(toneCurveKernel("linearToSRGBToneCurve", true));
  registry.add(toneCurveKernel("sRGBToneCurveToLinear", false));
  registry.add(sourceOverKernel());
  registry.add(blendWithMaskKernel());
}

}  // namespace pelora
