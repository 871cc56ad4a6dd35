/*
 * Turns lookup tables and tone curves into passes of the "colorCube" and "toneCurves" kernels. A
 * tone curve is a handle on storage shared by its copies, which starts out holding either three
 * curves or a finished table. Asking a curve-made one for its table builds it once, behind a once
 * flag, from the stored curves. Rendering prefers the curves and falls back to the table path.
 * Given a colour space, both paths match out of the working space, look up, match back and insert
 * an intermediate.
 */
#include "PhotographyCore/Lut.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "IssueReporting/IssueReporting.h"

namespace pelora {

ColorCube LutInput::cube() const {
  // The division drops bytes that do not fill a float: 130 bytes give 32 floats. applyLut compares
  // byte counts to catch such a remainder.
  ColorCube cube{cubeDimension, std::vector<float>(cubeData.size() / sizeof(float))};
  // Copying nothing is skipped because memcpy must not be given a null pointer, even for zero
  // bytes.
  if (!cube.entries.empty()) std::memcpy(cube.entries.data(), cubeData.data(), cube.entries.size() * sizeof(float));
  return cube;
}

// After construction just `table` changes, and that happens inside `tableOnce`, so the other
// fields can be read from several threads without a lock.
struct ToneCurveInput::Storage {
  std::vector<float> curves;  // empty for a table
  int samples = 0;
  std::optional<RGBColorSpace> colorSpace;
  std::once_flag tableOnce;
  LutInput table;
};

ToneCurveInput::ToneCurveInput(LutInput lut) : storage_(std::make_shared<Storage>()) {
  // Copied before the next line moves `lut` away.
  storage_->colorSpace = lut.colorSpace;
  storage_->table = std::move(lut);
  // Uses up the flag, so that lut() does not run its builder and overwrite the given table with
  // one made from no samples.
  std::call_once(storage_->tableOnce, [] {});
}

ToneCurveInput::ToneCurveInput(const std::vector<double>& r, const std::vector<double>& g,
                               const std::vector<double>& b, std::optional<RGBColorSpace> colorSpace)
    : storage_(std::make_shared<Storage>()) {
  // The samples the table would hold: n = the shortest list; none gives the
  // identity (0, 1), one sample a flat curve, as makeToneCurveCube does.
  const std::size_t n = std::min({r.size(), g.size(), b.size()});
  // Lists of 5, 4 and 6 values give 4 samples each; the longer tails are ignored.
  const std::size_t samples = std::max<std::size_t>(n, 2);
  storage_->curves.resize(3 * samples);
  for (std::size_t c = 0; c < 3; ++c) {
    const std::vector<double>& list = c == 0 ? r : c == 1 ? g : b;
    for (std::size_t i = 0; i < samples; ++i) {
      const double value = n == 0 ? static_cast<double>(i) : list[n == 1 ? 0 : i];
      // The channels lie one after another: with 5 samples, red starts at 0, green at 5 and blue
      // at 10.
      storage_->curves[c * samples + i] = static_cast<float>(value);
    }
  }
  storage_->samples = static_cast<int>(samples);
  storage_->colorSpace = std::move(colorSpace);
}

// Concurrent first callers wait for one build; if it throws, the flag stays unset and the next
// call tries again. The reference lives as long as some copy holds the storage.
const LutInput& ToneCurveInput::lut() const {
  static const LutInput none;
  if (!storage_) return none;
  std::call_once(storage_->tableOnce, [&storage = *storage_] {
    const auto n = static_cast<std::ptrdiff_t>(storage.samples);
    const auto curve = [&](std::ptrdiff_t c) {
      return std::vector<double>(storage.curves.begin() + c * n, storage.curves.begin() + (c + 1) * n);
    };
    const ColorCube cube = makeToneCurveCube(curve(0), curve(1), curve(2));
    storage.table.cubeData = Data(cube.entries.size() * sizeof(float));
    std::memcpy(storage.table.cubeData.data(), cube.entries.data(), storage.table.cubeData.size());
    storage.table.cubeDimension = cube.dimension;
    storage.table.colorSpace = storage.colorSpace;
    storage.table.extrapolate = false;
  });
  return storage_->table;
}

const std::vector<float>* ToneCurveInput::curves() const {
  return storage_ && !storage_->curves.empty() ? &storage_->curves : nullptr;
}

const std::optional<RGBColorSpace>& ToneCurveInput::colorSpace() const {
  static const std::optional<RGBColorSpace> none;
  return storage_ ? storage_->colorSpace : none;
}

// Comparing a curve-made value with a table-made one goes through lut() and so builds the whole
// table, about 575 kB for 33 samples. The two earlier tests avoid that cost.
bool operator==(const ToneCurveInput& a, const ToneCurveInput& b) {
  if (a.storage_ == b.storage_) return true;
  if (a.curves() && b.curves()) return *a.curves() == *b.curves() && a.colorSpace() == b.colorSpace();
  return a.lut() == b.lut();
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
  const ToneCurveInput& input = *inputConfig_;
  const std::vector<float>* curves = input.curves();
  if (!curves) return applyLut(*inputImage_, input.lut());
  // Three one-dimensional lookups, exactly the table's per-channel path.
  const ImagePtr& image = *inputImage_;
  if (!image) return image;
  const std::vector<double> values(curves->begin(), curves->end());
  // The kernel needs the samples per channel, a third of the stored floats: 15 floats mean 5.
  const KernelArguments arguments{values, std::int64_t{static_cast<std::int64_t>(curves->size() / 3)}};
  if (!input.colorSpace()) return loadColorKernel("toneCurves")->apply(image, arguments);
  const ColorProfileRef& space = input.colorSpace()->cgColorSpace;
  const ImagePtr looked = loadColorKernel("toneCurves")->apply(image->matchedFromWorkingSpace(space), arguments);
  return looked->matchedToWorkingSpace(space)->insertingIntermediate();
}

// The values must be stored as exactly ToneCurveInput and ImagePtr, or setValue would clear the
// input. A null image is cleared too, so the result is then null.
ImagePtr applyToneCurve(const ImagePtr& image, const ToneCurveInput& input) {
  CIToneCurveFilter filter;
  filter.setValue("inputConfig", input);
  filter.setValue("inputImage", image);
  return filter.outputImage();
}

}  // namespace pelora
