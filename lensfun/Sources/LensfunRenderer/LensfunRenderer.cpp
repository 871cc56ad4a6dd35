/*
 * Checks an image, moves it to the origin and chains up to two kernel passes over it. The kernels
 * are looked up once, at construction, so a missing one fails there and not during a render.
 * Options are folded into the parameters first, and both the choice of passes and the kernel
 * arguments come from that folded copy.
 */
#include "LensfunRenderer/LensfunRenderer.h"

#include <cmath>

#include "LensfunRenderer/LensfunKernels.h"

namespace pelora {

namespace {

GeneralKernelRef required(const std::function<GeneralKernelRef(std::string_view)>& kernelNamed, const char* name) {
  auto kernel = kernelNamed(name);
  if (!kernel) throw LensfunRendererError::failedToCreateFunction(name);
  return kernel;
}

}  // namespace

LensfunRenderer::LensfunRenderer()
    : LensfunRenderer([](std::string_view name) {
        LensfunKernels::registerAll();
        return KernelRegistry::shared().generalKernel(name);
      }) {}

LensfunRenderer::LensfunRenderer(const std::function<GeneralKernelRef(std::string_view)>& kernelNamed)
    : geometric_(required(kernelNamed, "lensfunCorrection")), vignetting_(required(kernelNamed, "applyVignetting")) {}

// The zoom alone does not start the geometric pass; a distortion or TCA model has to be present.
LensfunPasses LensfunRenderer::passes(const LensfunRenderParameters& parameters, const LensfunRenderOptions& options) {
  LensfunPasses passes;
  passes.effective = parameters.applying(options);
  passes.vignetting = passes.effective.vignettingModel != VignettingModel::none;
  passes.geometric =
      passes.effective.distortionModel != DistortionModel::none || passes.effective.tcaModel != TCAModel::none;
  return passes;
}

ImagePtr LensfunRenderer::render(const ImagePtr& image, const LensfunRenderParameters& parameters,
                                 const LensfunRenderOptions& options) const {
  if (!image) throw FailedToCreateInputTextureError();
  const Rect extent = image->extent();
  // The bound is tested before the casts below, since converting an out-of-range double to an
  // integer is undefined. The + 1 admits sides such as 65536.9, which truncate to 65536; the
  // negated form also catches NaN.
  if (extent.isInfinite() || !std::isfinite(extent.x) || !std::isfinite(extent.y) ||
      !(extent.width < kMaximumSide + 1) || !(extent.height < kMaximumSide + 1))
    throw FailedToCreateInputTextureError();
  const auto width = static_cast<std::int64_t>(std::trunc(extent.width));
  const auto height = static_cast<std::int64_t>(std::trunc(extent.height));
  if (width < 1 || height < 1) throw FailedToCreateInputTextureError();

  ImagePtr current = extent.x == 0 && extent.y == 0
                         ? image
                         : image->transformed(AffineTransform::translation(-extent.x, -extent.y));
  const Rect frame{0, 0, static_cast<double>(width), static_cast<double>(height)};
  const auto plan = passes(parameters, options);
  // Vignetting goes first because its gain depends on where a pixel lay in the source frame, and
  // the geometric pass moves pixels.
  if (plan.vignetting)
    current = vignetting_->apply(frame, {current}, LensfunKernels::vignettingArguments(plan.effective, width, height));
  if (plan.geometric)
    current = geometric_->apply(frame, {current}, LensfunKernels::geometricArguments(plan.effective, width, height));
  return current;
}

}  // namespace pelora
