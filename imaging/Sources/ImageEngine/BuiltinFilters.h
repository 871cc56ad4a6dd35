// Built-in filters that many tools share, on the engine's kernels.
//
// Gaussian blur: the image clamped to its extent (edge pixels extended
// outwards), convolved with a separable Gaussian of standard deviation σ and
// cropped back to the extent. The kernel is sampled at whole pixels,
// w_k ∝ exp(−k² / 2σ²) for |k| ≤ R, R = ceil(4σ), normalised to sum 1 (the
// tail beyond 4σ holds less than 1e-4 of the weight). Every pixel depends only
// on the input pixels within R of it, so tiles and thread counts do not change
// a result. Blurs with R above 64 process the whole region they are asked for
// in one call (kernel "gaussianBlurWholeRegion", its rows split over the
// render's threads) so that tiles do not each read an apron of R pixels
// again; below that, tiles with their aprons cost less than one region
// buffer.
#pragma once

#include <array>
#include <vector>

#include "ImageEngine/Image.h"
#include "ImageEngine/Kernel.h"

namespace pelora {

// The blur; σ ≤ 0 (or not finite) answers the image itself.
ImagePtr gaussianBlurred(const ImagePtr& image, double sigma);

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

// The normalised weights w_0 … w_R of one side (w_{−k} = w_k).
std::vector<float> gaussianWeights(double sigma);

}  // namespace pelora
