/*
 * Turns grading settings into argument lists for the two colour kernels. `apply` on a settings
 * value fills a fresh filter, whose outputImage() flattens the settings into positional arguments.
 * Their order must match the signatures and indices in RAWGradingKernels.cpp, so a change there
 * needs one here.
 */
#include "RAWImageGrading/RAWGrading.h"

#include <cmath>

namespace pelora {

void Codable<Double3>::encode(Encoder& e, const Double3& v) {
  e.encodeEmptyArray();
  e.element([&](Encoder& c) { c.encode(v.x); });
  e.element([&](Encoder& c) { c.encode(v.y); });
  e.element([&](Encoder& c) { c.encode(v.z); });
}

Double3 Codable<Double3>::decode(const Decoder& d) {
  if (d.kind() != Decoder::Kind::array) d.typeMismatch("an array of three numbers");
  if (d.count() != 3) d.fail(DecodingError::Kind::dataCorrupted, "Expected a vector of three numbers.");
  const auto number = [](const Decoder& c) { return c.decodeDouble(); };
  return Double3{d.element(0, number), d.element(1, number), d.element(2, number)};
}

std::array<float, 3> d50WhitePoint() {
  const float x = 0.3457f;
  // Dividing by y scales the white to Y = 1: X = 0.3457 / 0.3585 ≈ 0.964 and Z = 0.2958 / 0.3585 ≈
  // 0.825.
  const float y = 0.3585f;
  return {x / y, 1.0f, ((1.0f - x) - y) / y};
}

std::array<float, 3> LibRAWGradingInput::highlightBalance() const {
  const float temperature = static_cast<float>(highlightReconstructionTemperature);
  const float tint = static_cast<float>(highlightReconstructionTint);
  // Green is the fixed reference. Temperature moves red and blue in opposite directions, tint
  // moves them together: T = 1, t = 0 gives (2, 1, 0.5), and T = 0, t = 1 gives (2, 1, 2).
  return {std::exp2(temperature + tint), 1.0f, std::exp2(tint - temperature)};
}

ImagePtr CIRAWGradingInput::apply(const ImagePtr& image) const {
  CIRAWGradingFilter filter;
  filter.setValue("inputImage", image);
  filter.setValue("inputConfig", *this);
  return filter.outputImage();
}

ImagePtr LibRAWGradingInput::apply(const ImagePtr& image) const {
  LibRAWGradingFilter filter;
  filter.setValue("inputImage", image);
  filter.setValue("inputConfig", *this);
  return filter.outputImage();
}

namespace {
std::vector<double> vector3(const std::array<float, 3>& v) { return {v[0], v[1], v[2]}; }
}  // namespace

ImagePtr CIRAWGradingFilter::outputImage() const {
  // A filter with either input unset or cleared yields a null image.
  if (!inputImage_ || !inputConfig_) return nullptr;
  const CIRAWGradingInput& c = *inputConfig_;
  // The two exposures add up as stops, so a baseline of 0.5 and an exposure of 1 reach the kernel
  // as 1.5 EV.
  return kernel()->apply(*inputImage_, {c.baselineExposure + c.exposure, c.saturation, c.whiteBalanceGains.vector(),
                                        vector3(d50WhitePoint())});
}

ImagePtr LibRAWGradingFilter::outputImage() const {
  if (!inputImage_ || !inputConfig_) return nullptr;
  const LibRAWGradingInput& c = *inputConfig_;
  const Float4x3& m = c.nativeToSRGBMatrix;
  // Widening to double is exact, so the kernel gets the same float back when it narrows, and an
  // identity matrix still compares equal to identity there.
  const auto f = [](float v) { return KernelArgument(static_cast<double>(v)); };
  return kernel()->apply(
      *inputImage_,
      KernelArguments{c.baselineExposure + c.exposure, c.saturation, kernelValue(c.highlightReconstructionMode),
                      c.whiteBalanceGains.vector(), vector3(c.highlightBalance()), f(m.x.x), f(m.x.y), f(m.x.z),
                      f(m.y.x), f(m.y.y), f(m.y.z), f(m.z.x), f(m.z.y), f(m.z.z)});
}

}  // namespace pelora
