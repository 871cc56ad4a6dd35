#include "PhotographyCore/Lut.h"

#include <cstring>

#include "IssueReporting/IssueReporting.h"

namespace pelora {

ColorCube LutInput::cube() const {
  ColorCube cube{cubeDimension, std::vector<float>(cubeData.size() / sizeof(float))};
  if (!cube.entries.empty()) std::memcpy(cube.entries.data(), cubeData.data(), cube.entries.size() * sizeof(float));
  return cube;
}

ToneCurveInput::ToneCurveInput(const std::vector<double>& r, const std::vector<double>& g,
                               const std::vector<double>& b, std::optional<RGBColorSpace> colorSpace) {
  const ColorCube cube = makeToneCurveCube(r, g, b);
  lut.cubeData = Data(cube.entries.size() * sizeof(float));
  std::memcpy(lut.cubeData.data(), cube.entries.data(), lut.cubeData.size());
  lut.cubeDimension = cube.dimension;
  lut.colorSpace = std::move(colorSpace);
  lut.extrapolate = false;
}

ImagePtr applyLut(const ImagePtr& image, const LutInput& input) {
  if (!image) return image;
  const ColorCube cube = input.cube();
  if (!cube.isValid() || input.cubeData.size() != cube.entries.size() * sizeof(float)) {
    reportIssue("A lookup table of dimension " + std::to_string(input.cubeDimension) + " with " +
                std::to_string(input.cubeData.size()) + " bytes cannot be applied");
    return image;
  }
  const std::vector<double> values(cube.entries.begin(), cube.entries.end());
  const KernelArguments arguments{values, std::int64_t{cube.dimension}, std::int64_t{input.extrapolate ? 1 : 0}};
  if (!input.colorSpace) return loadColorKernel("colorCube")->apply(image, arguments);
  const ColorProfileRef& space = input.colorSpace->cgColorSpace;
  const ImagePtr looked = loadColorKernel("colorCube")->apply(image->matchedFromWorkingSpace(space), arguments);
  return looked->matchedToWorkingSpace(space)->insertingIntermediate();
}

ImagePtr CIToneCurveFilter::outputImage() const {
  if (!inputImage_ || !inputConfig_) return nullptr;
  return applyLut(*inputImage_, inputConfig_->lut);
}

ImagePtr applyToneCurve(const ImagePtr& image, const ToneCurveInput& input) {
  CIToneCurveFilter filter;
  filter.setValue("inputConfig", input);
  filter.setValue("inputImage", image);
  return filter.outputImage();
}

}  // namespace pelora
