// What the tool-effect filters share: the shape of a tool filter, the lookup
// of their compiled-in kernels, the error of a kernel library that cannot be
// set up, and when a large Gaussian blur runs on a downscaled copy.
//
// A tool filter has `inputImage` (initially none) and `input`, its settings
// record (initially the record's defaults). `setValue("inputImage", v)` takes
// an ImagePtr and clears the image for anything else; `setValue("input", v)`
// takes the filter's record and resets `input` to the defaults for anything
// else; other keys are ignored. `outputImage` is none without an image and
// otherwise has the input's extent. `Input::apply(image)` runs a new filter
// and answers its output, or `image` itself when there is none.
#pragma once

#include <any>
#include <stdexcept>
#include <string>
#include <string_view>

#include "ImageEngine/Image.h"
#include "ImageEngine/Kernel.h"

namespace pelora {

template <class Input>
class ToolFilter {
 public:
  virtual ~ToolFilter() = default;

  ImagePtr inputImage;
  Input input{};

  void setValue(std::string_view key, const std::any& value) {
    if (key == "inputImage") {
      const ImagePtr* image = std::any_cast<ImagePtr>(&value);
      inputImage = image ? *image : nullptr;
    } else if (key == "input") {
      const Input* typed = std::any_cast<Input>(&value);
      input = typed ? *typed : Input{};
    }
  }

  virtual ImagePtr outputImage() const = 0;
};

// Runs a new filter of type Filter on `image` with `input`: its output, or
// `image` when it has none.
template <class Filter, class Input>
ImagePtr applyToolFilter(const Input& input, const ImagePtr& image) {
  Filter filter;
  filter.setValue("inputImage", image);
  filter.setValue("input", input);
  ImagePtr output = filter.outputImage();
  return output ? output : image;
}

// The tool kernels of a name from the shared registry (the module's kernels
// are registered there on the first call). A missing name is a packaging
// defect: the program stops with a message naming it.
ColorKernelRef toolColorKernel(std::string_view name);
GeneralKernelRef toolGeneralKernel(std::string_view name);
CompositeKernelRef toolCompositeKernel(std::string_view name);
// Registers every tool kernel once.
void registerToolKernels();

// Whether a Gaussian blur of `sigma` over a width × height image runs on a
// copy downscaled by `scale`. With area = width · height: none below one
// megapixel or for sigma < 2; otherwise the candidate scale is 1 (sigma < 10),
// 0.75 (< 30), 0.5 (< 80) or 0.33, used when it is at most 0.5 or the area
// exceeds four megapixels. A decision may carry scale 1: callers downscale
// only when `isRealDownscale()`.
struct BlurDownscaleDecision {
  bool shouldDownscale = false;
  double scale = 1;

  BlurDownscaleDecision() = default;
  BlurDownscaleDecision(bool shouldDownscale, double scale) : shouldDownscale(shouldDownscale), scale(scale) {}
  BlurDownscaleDecision(double width, double height, double sigma);

  bool isRealDownscale() const { return shouldDownscale && scale < 1; }
  bool operator==(const BlurDownscaleDecision&) const = default;
};

// Whether an extent can be divided by: finite and not empty. The tools
// divide by the image size and leave other images unchanged.
bool hasUsableExtent(const ImagePtr& image);

}  // namespace pelora
