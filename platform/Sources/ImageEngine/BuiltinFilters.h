// Built-in filters that many tools share, on the engine's kernels.
//
// Gaussian blur: the image clamped to its extent (edge pixels extended
// outwards), convolved with a separable Gaussian of standard deviation σ and
// cropped back to the extent. The kernel is sampled at whole pixels,
// w_k ∝ exp(−k² / 2σ²) for |k| ≤ R, R = ceil(4σ), normalised to sum 1 (the
// tail beyond 4σ holds less than 1e-4 of the weight).
//
// Small σ (below 3·2 = 6): every pixel is that sum, a horizontal pass and then
// a vertical one.
//
// Larger σ: the exact sum is evaluated only on a lattice of step
// h = floor(σ / 3) anchored in absolute coordinates, the points (i·h, j·h)
// (a vertical pass at the lattice rows, then a horizontal pass at the
// lattice columns), and every other pixel is interpolated from the 4 × 4
// lattice points around it with cubic Lagrange weights, along rows and then
// down columns. For a pixel at t = (x − m·h)/h ∈ [0, 1) past lattice point m
// the weights of points m−1 … m+2 are
//   −t(t−1)(t−2)/6,  (t+1)(t−1)(t−2)/2,  −(t+1)t(t−2)/2,  (t+1)t(t−1)/6,
// so lattice pixels keep their exact values. Error bound, for input values
// in [0, 1]: the blurred image f has |∂⁴f/∂x⁴| ≤ ½·∫|G⁗| = 1.4003/σ⁴ (the
// kernel's fourth derivative integrates to 0, so the input may be taken
// about ½); 4-point interpolation errs by at most (9/16)/4!·h⁴·|f⁗| along
// one axis, and the second axis adds its own error plus the first one's
// times the weights' absolute sum (1.25), so
//   |error| ≤ 2.25 · 0.0234 · 1.4003 · (h/σ)⁴ = 0.0738 · (h/σ)⁴ ≤ 9.1e-4
// for h ≤ σ/3, plus the cut tail (< 1e-4). The cost per pixel then no longer
// grows with σ. Each lattice value and each interpolated pixel is computed
// from the same inputs by the same operations wherever a tile falls, so the
// lattice form, like the exact one, gives identical pixels for any tiling
// and thread count.
//
// The blur reads the image as clamped to its pixel bounds itself: rows
// beyond them are the edge rows (read in place, not copied), columns beyond
// them repeat the edge values, so no clamped copy of the image is made.
//
// Chained blurs (chainedGaussianBlurs) run in one kernel: b₁ is the blur of
// the image by σ₁, b_i the blur of b_{i−1} clamped to the same bounds by
// σ_i, and the answer is Σ c_i·b_i, summed in that order. Each b_i is
// computed once for a tile, over what the next blur reads of it, and never
// stored as an image of its own. Where b_i and b_{i+1} both take the lattice
// form, b_i is kept as its lattice rows interpolated along x (1/h of its
// rows), and b_{i+1}'s vertical pass at lattice row Y sums those rows with
// the composed weights W_j = Σ_k w_|k|·c_j(clamp(Y + k)), c_j(y) being
// row j's cubic weight at row y (summed in double): the same linear map as
// interpolating every row and then filtering, with h times fewer terms and
// no full-size copy. The chain therefore equals separate blurs and mixes up
// to rounding: a few units in the last place (tests hold it to 1e-6 on
// values in [0, 1]).
//
// Blurs with R above 64 process the whole region they are asked for in one
// call (kernel "gaussianBlurWholeRegion", its passes split over the render's
// threads) so that tiles do not each read an apron of R pixels again; so do
// blurs with R above 24 of images up to 8 megapixels, whose region buffers
// stay small and whose consumers at another scale (a blur of a downscaled
// image read back at full size) then read the result instead of computing it
// again, apron and all, for every tile. Other blurs run tile by tile: there
// the aprons cost less than region buffers. A chain goes by its largest R.
// Both kernels ("gaussianBlur" tile by tile) take the bounds to clamp to
// (integers x, y, width, height), the sigmas and the weights (vectors).
#pragma once

#include <array>
#include <span>
#include <vector>

#include "ImageEngine/Image.h"
#include "ImageEngine/Kernel.h"

namespace pelora {

class ImageContext;  // ImageEngine/ImageContext.h

// The blur; σ ≤ 0 (or not finite) answers the image itself.
ImagePtr gaussianBlurred(const ImagePtr& image, double sigma);

// Σ weights_i · b_i over the image's extent for the chain b₁ … b_n of blurs
// by `sigmas` (each of the one before, clamped; see above), n from 1 to
// kMaximumChainedBlurs. A σ ≤ 0 leaves its blur's input as it is; when
// every σ is, weights summing to 1 answer the image itself. A null image
// gives null. Throws KernelError for no sigmas, too many, or a weight count
// that differs.
inline constexpr std::size_t kMaximumChainedBlurs = 4;
ImagePtr chainedGaussianBlurs(const ImagePtr& image, std::span<const double> sigmas, std::span<const double> weights);

// Mix: background + (input − background) · amount, per premultiplied channel
// (kernel "mix"). Amount 0 answers the background and 1 the input, as they
// are.
ImagePtr mixed(const ImagePtr& input, const ImagePtr& background, double amount);

// Exposure: each colour channel times 2^ev (kernel "exposureAdjust"); ev 0
// answers the image itself.
ImagePtr exposureAdjusted(const ImagePtr& image, double ev);

// The two kernels above, for callers that must add the pass even where its
// setting is neutral (an adjustments block adds both always).
const ColorKernelRef& exposureAdjustKernel();
const ColorKernelRef& colorControlsKernel();

// Colour controls (kernel "colorControls"), on unpremultiplied colour, in
// this order: saturation s about Rec. 709 luminance Y, c ← Y + s·(c − Y);
// brightness b and contrast k, c ← (c − 0.5)·k + 0.5 + b. (1, 0, 1) answers
// the image itself.
ImagePtr colorControlled(const ImagePtr& image, double saturation, double brightness, double contrast);

// 3 × 3 convolution (kernel "convolution3x3"): weights row by row, the first
// row above the pixel; every channel of the premultiplied pixel is the
// weighted sum of its neighbours', plus `bias` on red, green and blue. Pixels
// outside the image read as clear, so callers clamp first.
ImagePtr convolved3x3(const ImagePtr& image, const std::array<double, 9>& weights, double bias);

// Materialise: renders the whole pixels of the image's extent once into a new
// bitmap of `format` (working-space values, premultiplied) and answers that
// bitmap as a source at the same place, cropped to the extent. Later renders
// read the stored pixels instead of computing the recipe again. rgbaf keeps
// every value; rgbah keeps those a half float can hold (and all others
// rounded to the nearest one). Throws RenderError for an infinite extent or
// a bitmap too large; an empty extent answers the empty image.
ImagePtr materialized(const ImagePtr& image, PixelFormat format);
// The same, rendered by `context` (its threads, its priority), whose
// cached intermediates it may use and fill.
ImagePtr materialized(const ImagePtr& image, PixelFormat format, const ImageContext& context);

// The normalised weights w_0 … w_R of one side (w_{−k} = w_k).
std::vector<float> gaussianWeights(double sigma);

// The blur's lattice step h for σ: floor(σ / kGaussianSigmasPerLatticeStep)
// when that is at least kGaussianMinimumLatticeStep, else 1 (every pixel
// exact).
inline constexpr double kGaussianSigmasPerLatticeStep = 3;
inline constexpr int kGaussianMinimumLatticeStep = 2;
int gaussianLatticeStep(double sigma);

}  // namespace pelora
