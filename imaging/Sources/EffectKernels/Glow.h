// The glow tools, diffusion and halation: a wide multi-scale blur of the
// image (chained Gaussians on a copy downscaled as BlurDownscaleDecision
// says, mixed by fixed weights) merged with the image per channel.
//
// Diffusion: k = max(W, H) / 5472; σ = 42, 115, 307 (· k · radius); glow =
// 0.25·blur1 + 0.25·blur2 + 0.5·blur3; strengths s_c = channel · amount · 0.4.
// Kernel "diffusion"(x, glow, s_r, s_g, s_b): light scattered, not added:
//   out_c = x_c + s_c · (glow_c − x_c).
// Halation: k = min(W, H) / 5472; σ = 6, 12 (· k · size); glow =
// 2/3·blur1 + 1/3·blur2; strengths s_c = channel · amount.
// Kernel "halation"(x, glow, s_r, s_g, s_b, clip): the light the glow brings
// beyond the pixel's own, as luminance (Rec. 709), tinted by the strengths:
//   d = Y(glow) − Y(x), clipped at 0 when clip is 1;  out_c = x_c + s_c · d.
// amount ≤ 0 turns either tool off: the output is the input image itself.
// Alpha is the input's.
#pragma once

#include <vector>

#include "EffectKernels/ToolFilter.h"

namespace pelora {

// How the glow of one image is built: the downscale factor s (1 for none),
// the chained blurs' sigmas as run (already multiplied by s), and the weights
// of the mixes (each mixes the glow so far, as input, over the next blur).
struct GlowPlan {
  double scale = 1;
  std::vector<double> chainedSigmas;
  std::vector<double> mixAmounts;
};

struct DiffusionInput {
  double amount = 1;
  double radius = 1;
  double red = 0.94;
  double green = 1;
  double blue = 1.26;

  ImagePtr apply(const ImagePtr& image) const;
  GlowPlan plan(double width, double height) const;
  bool operator==(const DiffusionInput&) const = default;
};

struct HalationInput {
  double amount = 0.5;
  double size = 1;
  double red = 1;
  double green = 0.28;
  double blue = 0.17;
  bool clipNegative = true;

  ImagePtr apply(const ImagePtr& image) const;
  GlowPlan plan(double width, double height) const;
  bool operator==(const HalationInput&) const = default;
};

class CIDiffusionFilter : public ToolFilter<DiffusionInput> {
 public:
  ImagePtr outputImage() const override;
};

class CIHalationFilter : public ToolFilter<HalationInput> {
 public:
  ImagePtr outputImage() const override;
};

// The glow of `image` by `plan` (tests read it).
ImagePtr glowImage(const ImagePtr& image, const GlowPlan& plan);

CompositeKernelRef makeDiffusionKernel();
CompositeKernelRef makeHalationKernel();

}  // namespace pelora
