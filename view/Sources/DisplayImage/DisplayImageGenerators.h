// The ready-made display-image generators: solid colours (for trying views
// out), a fixed image, and generators built from functions.
#pragma once

#include <functional>

#include "DisplayImage/DisplayImage.h"

namespace pelora {

// A solid colour over (0, 0, size), imageScale 1; the colour is red or blue
// with equal odds (the `RandomNumberGenerator` dependency), anew on each call.
class SolidColorDisplayImageGenerator final : public DisplayImageGenerating {
 public:
  explicit SolidColorDisplayImageGenerator(Size size) : size(size) {}
  std::optional<DisplayImage> generate(const DisplayImageConfig& config) const override;
  DisplayImageGeneratorIdentity identity() const override;
  const Size size;
};

// Nothing at once; asynchronously, after one second on the continuous clock,
// what the solid-colour generator gives.
class AsyncSolidColorDisplayImageGenerator final : public AsyncDisplayImageGenerating {
 public:
  explicit AsyncSolidColorDisplayImageGenerator(Size size) : size(size) {}
  std::optional<DisplayImage> generate(const DisplayImageConfig& config) const override;
  std::optional<DisplayImage> generateAsync(const DisplayImageConfig& config, std::stop_token stop) const override;
  DisplayImageGeneratorIdentity identity() const override;
  const Size size;
};

// Always the same image at `scale`. Equal for the same image object and scale.
class StaticDisplayImageGenerator final : public DisplayImageGenerating {
 public:
  StaticDisplayImageGenerator(ImagePtr inputImage, double scale) : inputImage(std::move(inputImage)), scale(scale) {}
  std::optional<DisplayImage> generate(const DisplayImageConfig& config) const override;
  DisplayImageGeneratorIdentity identity() const override;
  const ImagePtr inputImage;
  const double scale;
};

using DisplayImageGenerateFunction = std::function<std::optional<DisplayImage>(const DisplayImageConfig&)>;
using DisplayImageGenerateAsyncFunction =
    std::function<std::optional<DisplayImage>(const DisplayImageConfig&, std::stop_token)>;

// Generators from functions (callable from any thread). Each object is a
// generator of its own: it carries an identifier never reused in the process,
// so a new one is never taken for an earlier one.
class CustomDisplayImageGenerator final : public DisplayImageGenerating {
 public:
  explicit CustomDisplayImageGenerator(DisplayImageGenerateFunction generate);
  std::optional<DisplayImage> generate(const DisplayImageConfig& config) const override;
  DisplayImageGeneratorIdentity identity() const override;

 private:
  DisplayImageGenerateFunction generate_;
  std::uint64_t identifier_;
};

class CustomAsyncDisplayImageGenerator final : public AsyncDisplayImageGenerating {
 public:
  CustomAsyncDisplayImageGenerator(DisplayImageGenerateFunction generate,
                                   DisplayImageGenerateAsyncFunction generateAsync);
  std::optional<DisplayImage> generate(const DisplayImageConfig& config) const override;
  std::optional<DisplayImage> generateAsync(const DisplayImageConfig& config, std::stop_token stop) const override;
  DisplayImageGeneratorIdentity identity() const override;

 private:
  DisplayImageGenerateFunction generate_;
  DisplayImageGenerateAsyncFunction generateAsync_;
  std::uint64_t identifier_;
};

}  // namespace pelora
