// Applies Lensfun correction parameters to an image with the engine's
// general kernels: "applyVignetting" (its own pass, first) and
// "lensfunCorrection" (distortion, TCA and the zoom, in one pass); see
// LensfunKernels.h for the maths. The output has the input's size, at the
// origin.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>

#include "ImageEngine/Image.h"
#include "ImageEngine/Kernel.h"
#include "LensfunRenderer/LensfunRenderParameters.h"

namespace pelora {

// The kernel registry lacks a kernel the renderer needs.
struct LensfunRendererError : std::exception {
  enum class Kind { failedToCreateFunction };
  static LensfunRendererError failedToCreateFunction(std::string name) { return LensfunRendererError(std::move(name)); }
  Kind kind = Kind::failedToCreateFunction;
  std::string name;
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  explicit LensfunRendererError(std::string name)
      : name(std::move(name)), message_("LensfunRendererError.failedToCreateFunction(\"" + this->name + "\")") {}
  std::string message_;
};

// Which passes a render runs, with the effective parameters they take.
struct LensfunPasses {
  LensfunRenderParameters effective;  // the parameters after the options
  bool vignetting = false;            // effective vignetting model is not none
  bool geometric = false;             // effective distortion or TCA model is not none
};

class LensfunRenderer {
 public:
  // An image that cannot be drawn from: no image, an infinite or empty
  // extent, or one beyond kMaximumSide pixels a side.
  struct FailedToCreateInputTextureError : std::exception {
    const char* what() const noexcept override { return "LensfunRenderer.FailedToCreateInputTextureError"; }
  };
  static constexpr std::int64_t kMaximumSide = 65536;

  // The two kernels of the engine's registry (registering them first).
  LensfunRenderer();
  // The kernels as `kernelNamed` finds them; throws failedToCreateFunction
  // for the first one it lacks, in the order "lensfunCorrection",
  // "applyVignetting".
  explicit LensfunRenderer(const std::function<GeneralKernelRef(std::string_view)>& kernelNamed);

  static LensfunPasses passes(const LensfunRenderParameters& parameters, const LensfunRenderOptions& options);

  // A lazy image of extent (0, 0, W, H), W and H the input extent's sides
  // truncated: the input moved to the origin, then the vignetting pass and
  // the geometric pass where they run. With nothing to correct the result
  // is the moved input (the same image when it already sits at the origin).
  // Throws FailedToCreateInputTextureError.
  ImagePtr render(const ImagePtr& image, const LensfunRenderParameters& parameters,
                  const LensfunRenderOptions& options) const;

 private:
  GeneralKernelRef geometric_, vignetting_;
};

}  // namespace pelora
