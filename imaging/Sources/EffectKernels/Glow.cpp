#include "EffectKernels/Glow.h"

#include <algorithm>
#include <cmath>

#include "EffectKernels/ToolRows.h"
#include "ImageEngine/BuiltinFilters.h"

namespace pelora {

namespace {

// Sigmas (full size) to a plan: chained increments, scaled by the decision
// for the largest.
GlowPlan planFor(double width, double height, const std::vector<double>& sigmas, std::vector<double> mixAmounts) {
  GlowPlan plan;
  const BlurDownscaleDecision decision(width, height, sigmas.back());
  plan.scale = decision.isRealDownscale() ? decision.scale : 1;
  double previous = 0;
  for (const double sigma : sigmas) {
    plan.chainedSigmas.push_back(std::sqrt(std::max(0.0, sigma * sigma - previous * previous)) * plan.scale);
    previous = sigma;
  }
  plan.mixAmounts = std::move(mixAmounts);
  return plan;
}

}  // namespace

GlowPlan DiffusionInput::plan(double width, double height) const {
  const double k = std::max(width, height) / 5472;
  return planFor(width, height, {42 * k * radius, 115 * k * radius, 307 * k * radius}, {0.5, 0.5});
}

GlowPlan HalationInput::plan(double width, double height) const {
  const double k = std::min(width, height) / 5472;
  return planFor(width, height, {6 * k * size, 12 * k * size}, {1.0 / 3});
}

ImagePtr glowImage(const ImagePtr& image, const GlowPlan& plan) {
  const Rect E = image->extent();
  const double s = plan.scale;
  ImagePtr source = image->clampedToExtent();
  if (s != 1) {
    source = source->transformed(AffineTransform::scale(s, s))->croppedTo(Rect{E.x * s, E.y * s, E.width * s, E.height * s});
  } else {
    source = image;
  }
  // The mixes as weights of the blurs. Diffusion mixes blur 1 over blur 2,
  // then that over blur 3: a₀a₁, (1 − a₀)a₁, 1 − a₁; halation mixes blur 2
  // over blur 1: 1 − a₀, a₀. One kernel runs the chain.
  std::vector<double> weights;
  const auto& a = plan.mixAmounts;
  if (plan.chainedSigmas.size() == 3) {
    weights = {a[0] * a[1], (1 - a[0]) * a[1], 1 - a[1]};
  } else {
    weights = {1 - a[0], a[0]};
  }
  ImagePtr glow = chainedGaussianBlurs(source, plan.chainedSigmas, weights);
  if (s != 1) glow = glow->clampedToExtent()->transformed(AffineTransform::scale(1 / s, 1 / s));
  return glow->croppedTo(E);
}

ImagePtr DiffusionInput::apply(const ImagePtr& image) const {
  return applyToolFilter<CIDiffusionFilter>(*this, image);
}

ImagePtr HalationInput::apply(const ImagePtr& image) const { return applyToolFilter<CIHalationFilter>(*this, image); }

ImagePtr CIDiffusionFilter::outputImage() const {
  if (!inputImage) return nullptr;
  const DiffusionInput& c = input;
  if (!(c.amount > 0) || !hasUsableExtent(inputImage)) return inputImage;
  const Rect E = inputImage->extent();
  // The glow and the composite both read the input: one intermediate
  // computes it once per render for the two of them.
  const ImagePtr input = inputImage->insertingIntermediate(false);
  const ImagePtr glow = glowImage(input, c.plan(E.width, E.height));
  return toolCompositeKernel("diffusion")
      ->apply(E, {input, glow}, {c.red * c.amount * 0.4, c.green * c.amount * 0.4, c.blue * c.amount * 0.4});
}

ImagePtr CIHalationFilter::outputImage() const {
  if (!inputImage) return nullptr;
  const HalationInput& c = input;
  if (!(c.amount > 0) || !hasUsableExtent(inputImage)) return inputImage;
  const Rect E = inputImage->extent();
  // The glow and the composite both read the input: one intermediate
  // computes it once per render for the two of them.
  const ImagePtr input = inputImage->insertingIntermediate(false);
  const ImagePtr glow = glowImage(input, c.plan(E.width, E.height));
  return toolCompositeKernel("halation")
      ->apply(E, {input, glow},
              {c.red * c.amount, c.green * c.amount, c.blue * c.amount, std::int64_t{c.clipNegative ? 1 : 0}});
}

CompositeKernelRef makeDiffusionKernel() {
  using K = ArgumentKind;
  return CompositeKernel::make("diffusion", 2, {K::number, K::number, K::number}, [](const KernelArguments& a) {
    const float s[3] = {static_cast<float>(a.number(0)), static_cast<float>(a.number(1)),
                        static_cast<float>(a.number(2))};
    return CompositeKernel::RowFunction([s0 = s[0], s1 = s[1], s2 = s[2]](std::span<const PlanarRow> in,
                                                                            const PlanarRow& out) {
      const float strengths[3] = {s0, s1, s2};
      toolrows::diffusion(strengths, in[0], in[1], out);
    });
  });
}

CompositeKernelRef makeHalationKernel() {
  using K = ArgumentKind;
  return CompositeKernel::make(
      "halation", 2, {K::number, K::number, K::number, K::integer}, [](const KernelArguments& a) {
        const float s0 = static_cast<float>(a.number(0)), s1 = static_cast<float>(a.number(1)),
                    s2 = static_cast<float>(a.number(2));
        const bool clip = a.integer(3) != 0;
        return CompositeKernel::RowFunction([=](std::span<const PlanarRow> in, const PlanarRow& out) {
          const float strengths[3] = {s0, s1, s2};
          toolrows::halation(strengths, clip, in[0], in[1], out);
        });
      });
}

}  // namespace pelora
