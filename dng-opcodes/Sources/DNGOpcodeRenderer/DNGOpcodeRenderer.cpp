/*
 * Draws opcode instructions onto an image as a chain of lazy kernel passes. Construction looks up
 * the five kernels by name and throws if one is missing, so render can call them without checking.
 * render first validates the extent and moves the image to the origin, then hands each pass's
 * output to the next as its input. It is const and changes no member.
 */
#include "DNGOpcodeRenderer/DNGOpcodeRenderer.h"

#include <cmath>

#include "DNGOpcodeRenderer/DNGOpcodeKernels.h"

namespace pelora {

namespace {

GeneralKernelRef required(const std::function<GeneralKernelRef(std::string_view)>& kernelNamed, const char* name) {
  auto kernel = kernelNamed(name);
  if (!kernel) throw MissingFunctionError(name);
  return kernel;
}

}  // namespace

DNGOpcodeRenderer::DNGOpcodeRenderer()
    : DNGOpcodeRenderer([](std::string_view name) {
        DNGOpcodeKernels::registerAll();
        return KernelRegistry::shared().generalKernel(name);
      }) {}

// Members initialise in their declaration order, fisheye_ first, and that order decides which
// missing name is thrown.
DNGOpcodeRenderer::DNGOpcodeRenderer(const std::function<GeneralKernelRef(std::string_view)>& kernelNamed)
    : fisheye_(required(kernelNamed, "fisheye")),
      rectilinear_(required(kernelNamed, "rectilinear")),
      rectilinear2_(required(kernelNamed, "rectilinear2")),
      vignetteRadial_(required(kernelNamed, "vignetteRadial")),
      gainMap_(required(kernelNamed, "gainMap")) {}

ImagePtr DNGOpcodeRenderer::render(const ImagePtr& image, const std::vector<DNGOpcodeInstruction>& instructions) const {
  if (!image) throw FailedToCreateInputTextureError();
  const Rect extent = image->extent();
  // These checks precede the casts because converting a NaN or out-of-range double to an integer
  // is undefined. The negated comparison also rejects NaN. A side of 65536.9 passes and truncates
  // to 65536, while 65537 throws.
  if (extent.isInfinite() || !std::isfinite(extent.x) || !std::isfinite(extent.y) || !(extent.width < kMaximumSide + 1) ||
      !(extent.height < kMaximumSide + 1))
    throw FailedToCreateInputTextureError();
  const auto width = static_cast<std::int64_t>(std::trunc(extent.width));
  const auto height = static_cast<std::int64_t>(std::trunc(extent.height));
  // Truncation can empty a thin image: a width of 0.9 becomes 0 and throws here.
  if (width < 1 || height < 1) throw FailedToCreateInputTextureError();

  ImagePtr current = extent.x == 0 && extent.y == 0
                         ? image
                         : image->transformed(AffineTransform::translation(-extent.x, -extent.y));
  const Rect frame{0, 0, static_cast<double>(width), static_cast<double>(height)};
  // An instruction holds one payload, so one branch at most runs. A skipped instruction leaves
  // current as it was, and the next pass draws from the last image made.
  for (const auto& instruction : instructions) {
    if (const auto* fisheye = instruction.get<FisheyeInstruction>()) {
      if (fisheye->coefficientSets.empty()) continue;
      const auto params = FisheyeKernelParams::make(*fisheye, width, height);
      current = fisheye_->apply(frame, {current}, DNGOpcodeKernels::arguments(params, width, height));
    } else if (const auto* rect = instruction.get<Rectilinear1Instruction>()) {
      if (rect->mapPlanes == 0) continue;
      const auto params = RectilinearKernelParams::make(*rect);
      current = rectilinear_->apply(frame, {current}, DNGOpcodeKernels::arguments(params, width, height));
    } else if (const auto* rect2 = instruction.get<Rectilinear2Instruction>()) {
      if (rect2->mapPlanes == 0) continue;
      const auto params = Rectilinear2KernelParams::make(*rect2);
      current = rectilinear2_->apply(frame, {current}, DNGOpcodeKernels::arguments(params, width, height));
    } else if (const auto* vignette = instruction.get<VignetteRadialInstruction>()) {
      const auto params = VignetteRadialKernelParams::make(*vignette);
      current = vignetteRadial_->apply(frame, {current}, DNGOpcodeKernels::arguments(params, width, height));
    } else if (const auto* gain = instruction.get<GainMapInstruction>()) {
      const auto planes = GainMapKernelParams::gainPlanes(*gain);
      // Without usable planes there is nothing to dereference below, so this test must come first.
      if (!planes) continue;
      current = gainMap_->apply(frame, {current},
                                DNGOpcodeKernels::arguments(GainMapKernelParams::make(*gain), *planes, width, height));
    }
    // unknown, unsupported and unparseable instructions draw nothing.
  }
  return current;
}

}  // namespace pelora
