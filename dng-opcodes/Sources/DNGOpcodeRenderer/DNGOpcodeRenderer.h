// Applies DNG opcode instructions to an image with the engine's general
// kernels "fisheye", "rectilinear", "rectilinear2", "vignetteRadial" and
// "gainMap" (see DNGOpcodeKernels.h for what each computes), one pass per
// instruction in list order, over the whole image.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "DNGOpcodeReader/DNGOpcodeInstruction.h"
#include "ImageEngine/Image.h"
#include "ImageEngine/Kernel.h"

namespace pelora {

// The kernel registry lacks one of the five kernels.
struct MissingFunctionError : std::exception {
  explicit MissingFunctionError(std::string name) : name(std::move(name)), message("MissingFunctionError(name: \"" + this->name + "\")") {}
  const char* what() const noexcept override { return message.c_str(); }
  std::string name;
  std::string message;
};

class DNGOpcodeRenderer {
 public:
  // An image that cannot be drawn from: no image, an infinite or empty
  // extent, or one beyond kMaximumSide pixels a side.
  struct FailedToCreateInputTextureError : std::exception {
    const char* what() const noexcept override { return "DNGOpcodeRenderer.FailedToCreateInputTextureError"; }
  };
  static constexpr std::int64_t kMaximumSide = 65536;

  // The five kernels of the engine's registry (registering them first).
  DNGOpcodeRenderer();
  // The five kernels as `kernelNamed` finds them; throws MissingFunctionError
  // for the first one it lacks, in the order fisheye, rectilinear,
  // rectilinear2, vignetteRadial, gainMap.
  explicit DNGOpcodeRenderer(const std::function<GeneralKernelRef(std::string_view)>& kernelNamed);

  // A lazy image of extent (0, 0, W, H), W and H the input extent's sides
  // truncated: the input moved to the origin, then each instruction's pass.
  // Instructions that draw nothing (unknown, unsupported, unparseable, warps
  // of no planes, gain maps short of values) leave their input as it is;
  // with nothing to draw the result is the moved input (the same image when
  // it already sits at the origin). Throws FailedToCreateInputTextureError.
  ImagePtr render(const ImagePtr& image, const std::vector<DNGOpcodeInstruction>& instructions) const;

 private:
  GeneralKernelRef fisheye_, rectilinear_, rectilinear2_, vignetteRadial_, gainMap_;
};

}  // namespace pelora
