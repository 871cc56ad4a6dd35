// Internal to the engine: separable resampling of tiles. An output pixel p
// reads the source around u = (p + 0.5 − offset) / scale − 0.5 (in pixel
// indices), with a filter widened by 1/scale when shrinking so every source
// pixel contributes (no aliasing). Weights depend only on the output index,
// so tiles agree with each other exactly.
//
// Filters, of the distance x between a source pixel and u (in source
// pixels, times min(1, |scale|)), each output's weights then normalised to
// sum to 1:
//   tent       max(0, 1 − |x|)
//   mitchell   Mitchell–Netravali with B = C = 1/3, 0 from |x| = 2
//   lanczos3   sinc(x)·sinc(x/3) for |x| < 3, 0 beyond, sinc(x) = sin(πx)/(πx)
// Lanczos taps are evenly spaced, x_k = x_0 + k·d: their sines come from
// rotating (sin, cos) of πx_0 and πx_0/3 by πd and πd/3 tap by tap (two
// sine and cosine pairs an output instead of two sines a tap); the tap
// nearest the centre (|x| < 1/2, where sinc divides a small sine by a small
// x) takes its sines directly. The weights agree with sin at every tap to
// about 1e-15, far below their float rounding.
#pragma once

#include <cstdint>
#include <memory>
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
// The same weights, shared: the most recently asked for are kept (a few
// dozen axes), so the renders of one picture at one scale, a drag's frames
// or a view's tiles, compute theirs once. Safe from any thread.
std::shared_ptr<const AxisWeights> sharedAxisWeights(ResamplingFilter filter, double scale, double offset,
                                                     std::int64_t outputStart, std::int64_t outputCount);
// The source indices [sourceStart, sourceEnd) that the outputs [start,
// start + count) of `w` read; they must lie inside w's outputs.
void sourceSpan(const AxisWeights& w, std::int64_t start, std::int64_t count, std::int64_t& sourceStart,
                std::int64_t& sourceEnd);
// The source index range the outputs [outputStart, outputStart + count) read.
void sourceRange(ResamplingFilter filter, double scale, double offset, std::int64_t outputStart,
                 std::int64_t outputCount, std::int64_t& sourceStart, std::int64_t& sourceEnd);

// Resamples rows: out.rect's columns from `in` (same rows) with `weights`.
void horizontalPass(const ConstTileView& in, const AxisWeights& weights, const TileView& out);
// Resamples columns: out.rect's rows from `in` (same columns) with `weights`.
void verticalPass(const ConstTileView& in, const AxisWeights& weights, const TileView& out);

}  // namespace pelora::engine
