// Internal to the engine: the vectorised row operations of the Gaussian blur.
// Each output value is computed by the same sequence of operations wherever
// it falls in a row or a call (the last partial vector included), so a blur
// gives identical pixels for any tiling and any number of threads. None of
// them reads outside the values its formula names.
#pragma once

#include <cstddef>

namespace pelora::engine {

// out[f] = w₀·c[f] + Σ_{k=1…R} w_k·(c[f − k·step] + c[f + k·step]) for
// f in [0, count), summed in that order of k. `step` is in floats: 4 along a
// row of RGBA pixels, the row stride down a column.
void symmetricFilter(const float* centre, std::ptrdiff_t step, const float* weights, int radius, float* out,
                     std::size_t count);

// The same filter with each tap on a row of its own: rows[radius + k] holds
// tap k (k in [−radius, radius]); out[f] = w₀·rows[radius][offset + f] +
// Σ_k w_k·(rows[radius − k][offset + f] + rows[radius + k][offset + f]),
// by the same operations as symmetricFilter down a column, so a clamped
// image's repeated edge rows need no copies.
void symmetricFilterRows(const float* const* rows, std::size_t offset, const float* weights, int radius, float* out,
                         std::size_t count);

// out[f] = Σ_{t<n} weights[t] · first[t·stride + f] for f in [0, count),
// summed in that order of t (n ≥ 1): any weights over n evenly spaced rows.
void linearCombination(const float* first, std::ptrdiff_t stride, const float* weights, int n, float* out,
                       std::size_t count);

// The same filter along a row of RGBA pixels, evaluated only at every
// `latticeStep`-th pixel: out[4p + c] is the value at pixel p·latticeStep
// (channel c) for p in [0, points).
void latticeFilter(const float* centre, std::ptrdiff_t latticeStep, const float* weights, int radius, float* out,
                   std::size_t points);

// Cubic interpolation of RGBA lattice points along a row: for output pixel
// i, out = Σ_{a=0…3} weights[4·phase[i] + a] · lattice[base[i] + a] (in
// pixels of `lattice`), summed in that order of a.
void cubicAlongRow(const float* lattice, const int* base, const int* phase, const float* weights, float* out,
                   std::size_t pixels);

// out[f] = Σ_{a=0…3} weights[a] · rows[a][f] for f in [0, count), summed in
// that order of a.
void weightedSum4(const float* const* rows, const float* weights, float* out, std::size_t count);

// out[f] = Σ_{a<n} weights[a] · rows[a][f] for n in 1 … 4, in that order of
// a; `out` may be the last row.
void weightedSum(const float* const* rows, const float* weights, int n, float* out, std::size_t count);

}  // namespace pelora::engine
