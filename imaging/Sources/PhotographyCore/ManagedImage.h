// An image travelling with a statement of which colour space its pixel values
// are in: still in the working space (`workingRGB`, with the space it came
// from), or matched out of it into a named RGB space (`outputRGB`). Every
// conversion between the two states goes through these operations, so no
// step converts an image twice or forgets to convert it.
#pragma once

#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <variant>

#include "ImageEngine/Image.h"
#include "PhotographyCore/ColorSpaces.h"

namespace pelora {

class ManagedColorSpace {
 public:
  // The values are encoded in `space`; it must not be matched again.
  static ManagedColorSpace outputRGB(ColorProfileRef space) { return ManagedColorSpace(Output{std::move(space)}); }
  // The values are in the working space; `origin` is the space they came
  // from (the image's own, or the output space it was matched from).
  static ManagedColorSpace workingRGB(ColorProfileRef origin) { return ManagedColorSpace(Working{std::move(origin)}); }

  bool isOutputRGB() const { return std::holds_alternative<Output>(value_); }
  bool isWorkingRGB() const { return std::holds_alternative<Working>(value_); }
  // The payload of either case (possibly null for workingRGB).
  const ColorProfileRef& space() const;

  // Same case and equal payloads (by content; an absent payload equals only
  // an absent one).
  friend bool operator==(const ManagedColorSpace& a, const ManagedColorSpace& b);

 private:
  struct Output {
    ColorProfileRef space;
  };
  struct Working {
    ColorProfileRef origin;
  };
  explicit ManagedColorSpace(Output value) : value_(std::move(value)) {}
  explicit ManagedColorSpace(Working value) : value_(std::move(value)) {}
  std::variant<Output, Working> value_;
};

class ManagedImage {
 public:
  enum class Errors { notInOutputColorSpace, notInWorkingColorSpace };
  // Thrown by the assertions.
  struct Error : std::exception {
    explicit Error(Errors code) : code(code) {}
    const char* what() const noexcept override;
    Errors code;
  };
  // Thrown when asked to convert into Lab.
  struct UnsupportedConversion : std::exception {
    const char* what() const noexcept override { return "Converting to LAB is not supported right now"; }
  };

  using Transform = std::function<ImagePtr(const ImagePtr&)>;

  // The image in the working space, with the image's own colour space as the
  // space it came from (absent when it has none).
  explicit ManagedImage(ImagePtr ciImage);
  ManagedImage(ImagePtr ciImage, ManagedColorSpace colorSpace)
      : ciImage(std::move(ciImage)), colorSpace(std::move(colorSpace)) {}
  // The image read from a file (PNG, JPEG, TIFF, HEIF); absent when it cannot
  // be read.
  static std::optional<ManagedImage> contentsOf(const std::filesystem::path& path);

  ImagePtr ciImage;
  ManagedColorSpace colorSpace;

  // The transformed image in the same managed colour space.
  ManagedImage apply(const Transform& transform) const;
  // The transformed image in outputRGB of the target's colour space:
  // - workingRGB: intermediate, transform, intermediate, match out;
  // - outputRGB of an equal space: the transform alone;
  // - outputRGB of another space: intermediate, match in, intermediate,
  //   transform, intermediate, match out.
  ManagedImage convert(const RGBColorSpace& target, const Transform& transform) const;
  ManagedImage convert(const RGBColorSpace& target) const;
  // The receiver when absent.
  ManagedImage convertIf(const std::optional<RGBColorSpace>& target) const;
  // The receiver when absent; `lab` throws UnsupportedConversion.
  ManagedImage convertIf(const std::optional<ColorSpace>& target) const;
  // The receiver when in the working space; outputRGB of S: intermediate,
  // match in from S, giving workingRGB of S.
  ManagedImage convertToWorkingSpace() const;

  // The receiver when outputRGB of a space equal to the argument's; else
  // throws Error(notInOutputColorSpace).
  const ManagedImage& assertColorSpace(const RGBColorSpace& output) const;
  // The receiver when workingRGB with a payload equal to the argument's
  // (both absent counts as equal); else throws Error(notInWorkingColorSpace).
  const ManagedImage& assertWorkingColorSpace(const std::optional<RGBColorSpace>& working) const;
  // The receiver when workingRGB with any payload.
  const ManagedImage& assertWorkingColorSpace() const;

  // The same image object and equal managed colour spaces.
  friend bool operator==(const ManagedImage& a, const ManagedImage& b) {
    return a.ciImage == b.ciImage && a.colorSpace == b.colorSpace;
  }
};

}  // namespace pelora
