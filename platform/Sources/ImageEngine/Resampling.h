// Internal to the engine: separable resampling of tiles. An output pixel p
// reads the source around u = (p + 0.5 − offset) / scale − 0.5 (in pixel
// indices), with a filter widened by 1/scale when shrinking so every source
// pixel contributes (no aliasing). Weights depend only on the output index,
// so tiles agree with each other exactly.
#pragma once

#include <cstdint>
#include <vector>

#include "ImageEngine/Kernel.h"

namespace pelora::engine {

enum class ResamplingFilter { tent, mitchell, lanczos3 };

struct AxisWeights {
  std::int64_t outputStart = 0;
  std::int64_t outputCount = 0;
  int maxTaps = 0;
  std::vector<std::int64_t> first;  // first source index of each output
  std::vector<int> taps;            // source pixels of each output
  std::vector<float> weights;       // outputCount × maxTaps, normalised
  std::int64_t sourceStart = 0;     // the source indices any output reads
  std::int64_t sourceEnd = 0;
};

// Source x = (output x − offset) / scale, as for an affine x' = scale·x + offset.
AxisWeights axisWeights(ResamplingFilter filter, double scale, double offset, std::int64_t outputStart,
                        std::int64_t outputCount);
// The source index range the outputs [outputStart, outputStart + count) read.
void sourceRange(ResamplingFilter filter, double scale, double offset, std::int64_t outputStart,
                 std::int64_t outputCount, std::int64_t& sourceStart, std::int64_t& sourceEnd);

// Resamples rows: out.rect's columns from `in` (same rows) with `weights`.
void horizontalPass(const ConstTileView& in, const AxisWeights& weights, const TileView& out);
// Resamples columns: out.rect's rows from `in` (same columns) with `weights`.
void verticalPass(const ConstTileView& in, const AxisWeights& weights, const TileView& out);

}  // namespace pelora::engine
