/*
 * Puts the tool kernels into the shared registry and finds them there by name, and holds the two
 * size checks the filters share. The three lookups register first, so a caller needs no setup
 * step, and they either return a kernel or end the program.
 */
#include "EffectKernels/ToolFilter.h"

#include "EffectKernels/Border.h"
#include "EffectKernels/Denoise.h"
#include "EffectKernels/Glow.h"
#include "EffectKernels/Grain.h"
#include "EffectKernels/Sharpen.h"
#include "EffectKernels/Vignette.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace pelora {

namespace {

[[noreturn]] void missingKernel(std::string_view name) {
  // A string_view need not end in a null character, so the length is passed along with the
  // pointer.
  std::fprintf(stderr, "Fatal error: no tool kernel named \"%.*s\" in the kernel registry\n",
               static_cast<int>(name.size()), name.data());
  std::abort();
}

}  // namespace

void registerToolKernels() {
  static std::once_flag once;
  // Threads that arrive during the first registration wait for it to finish, so none looks up a
  // name in a half-filled registry.
  std::call_once(once, [] {
    KernelRegistry& registry = KernelRegistry::shared();
    registry.add(makeBorderKernel());
    registry.add(makeSharpenKernel());
    registry.add(makeVignetteKernel());
    registry.add(makeDiffusionKernel());
    registry.add(makeHalationKernel());
    registry.add(makeGrainGenerateKernel());
    registry.add(makeGrainCompositeKernel());
    registry.add(makeDenoiseKernel());
  });
}

ColorKernelRef toolColorKernel(std::string_view name) {
  registerToolKernels();
  if (auto kernel = KernelRegistry::shared().colorKernel(name)) return kernel;
  missingKernel(name);
}

GeneralKernelRef toolGeneralKernel(std::string_view name) {
  registerToolKernels();
  if (auto kernel = KernelRegistry::shared().generalKernel(name)) return kernel;
  missingKernel(name);
}

CompositeKernelRef toolCompositeKernel(std::string_view name) {
  registerToolKernels();
  if (auto kernel = KernelRegistry::shared().compositeKernel(name)) return kernel;
  missingKernel(name);
}

BlurDownscaleDecision::BlurDownscaleDecision(double width, double height, double sigma) {
  const double area = width * height;
  if (area < 1000000 || sigma < 2) return;
  const double candidate = sigma < 10 ? 1 : sigma < 30 ? 0.75 : sigma < 80 ? 0.5 : 0.33;
  // At σ = 20 the candidate is 0.75: a 6000 × 4000 image uses it, a 2000 × 1500 one stays at full
  // size. At σ = 40 both use 0.5. At σ = 5 the larger image gets shouldDownscale with scale 1,
  // which isRealDownscale() rejects.
  if (candidate <= 0.5 || area > 4000000) {
    shouldDownscale = true;
    scale = candidate;
  }
}

bool hasUsableExtent(const ImagePtr& image) {
  if (!image) return false;
  const Rect& e = image->extent();
  // isfinite also turns away NaN sizes, which would otherwise spread through the tools' divisions.
  return !e.isEmpty() && !e.isInfinite() && std::isfinite(e.width) && std::isfinite(e.height);
}

}  // namespace pelora
