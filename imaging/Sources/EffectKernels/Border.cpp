/*
 * Draws a rounded, optionally feathered window over a picture and fills the rest with an opaque
 * colour. The settings record hands the image to the filter, which shifts it to the origin,
 * applies the registered kernel and shifts the result back. The kernel factory works out colour,
 * window and feather once from the arguments, and the per-tile function captures them by copy, so
 * tiles share no mutable state.
 */
#include "EffectKernels/Border.h"

#include <algorithm>
#include <cmath>

namespace pelora {

ImagePtr BorderInput::apply(const ImagePtr& image) const { return applyToolFilter<CIBorderFilter>(*this, image); }

ImagePtr CIBorderFilter::outputImage() const {
  if (!inputImage) return nullptr;
  if (!hasUsableExtent(inputImage)) return inputImage;
  const Rect extent = inputImage->extent();
  // The kernel measures positions from the extent's corner.
  const bool moved = extent.x != 0 || extent.y != 0;
  // The kernel receives only width and height and takes the corner as (0, 0). An extent starting
  // at (100, 50) is moved by (-100, -50) and back afterwards; without this the window would sit
  // off centre.
  const ImagePtr atOrigin = moved ? inputImage->transformed(AffineTransform::translation(-extent.x, -extent.y))
                                  : inputImage;
  const BorderInput& c = input;
  // The order here is a contract with the kind list and the argument indexes in makeBorderKernel:
  // size is 0, exposure 1, and so on to aspectRatio at 7.
  ImagePtr output = toolGeneralKernel("border")->apply(
      atOrigin->extent(), {atOrigin},
      {std::vector<double>{extent.width, extent.height}, c.exposure, c.temperature, c.tint, c.blur, c.thickness,
       c.radius, c.aspectRatio});
  return moved ? output->transformed(AffineTransform::translation(extent.x, extent.y)) : output;
}

GeneralKernelRef makeBorderKernel() {
  using K = ArgumentKind;
  return GeneralKernel::make(
      "border", 1, {K::vector, K::number, K::number, K::number, K::number, K::number, K::number, K::number},
      [](const KernelArguments& a) {
        const auto& size = a.vector(0);
        if (size.size() != 2) throw KernelError("Kernel 'border' expects a size of two numbers");
        const double W = size[0], H = size[1];
        const double gain = std::exp2(a.number(1));
        const double T = a.number(2), t = a.number(3);
        // Exposure 1, temperature 0.5 and tint 0 give about (2.83, 2, 1.41): green carries the
        // exposure alone.
        const float colour[3] = {static_cast<float>(gain * std::exp2(T + t)), static_cast<float>(gain),
                                 static_cast<float>(gain * std::exp2(t - T))};
        const double S = std::min(W, H);
        const double thickness = a.number(5);
        const bool draws = thickness > 0;
        // For 3000 × 2000 and thickness 0.2 the margin is 200, leaving 2600 × 1600 free.
        const double margin = thickness * S / 2;
        const double freeW = std::max(0.0, W - 2 * margin), freeH = std::max(0.0, H - 2 * margin);
        double aspect = a.number(7);
        // The negated test also catches NaN, which would otherwise spread into every distance.
        if (!(aspect > 0) || !std::isfinite(aspect)) aspect = 1;
        if (aspect < 1) aspect = 1 / aspect;
        // Window sides: long along the image's long side.
        double longSide = W >= H ? freeW : freeH, shortSide = W >= H ? freeH : freeW;
        // With 2600 × 1600 free and aspect 1.33, 2600 / 1.33 is about 1955 and too tall, so the
        // short side stays 1600 and the long side becomes 2128.
        if (longSide / aspect > shortSide) {
          longSide = shortSide * aspect;
        } else {
          shortSide = longSide / aspect;
        }
        const double halfW = (W >= H ? longSide : shortSide) / 2, halfH = (W >= H ? shortSide : longSide) / 2;
        // Limiting the radius to the smaller half side keeps halfW - rho and halfH - rho from
        // going negative.
        const double rho = std::clamp(a.number(6), 0.0, 1.0) * std::min(halfW, halfH);
        const double feather = std::max(1.0, a.number(4) * S / 20);

        GeneralKernel::Processor processor;
        processor.regionOfInterest = [](std::size_t, const Rect& output) { return output; };
        processor.process = [=](const TileView& out, std::span<const ConstTileView> inputs) {
          const ConstTileView& in = inputs[0];
          // Direct row access is valid only if the input tile covers the whole output tile;
          // otherwise each pixel goes through read.
          const bool inside = in.rect.contains(out.rect);
          const double inverseFeather = 1 / feather;
          for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
            float* target = out.row(y);
            const float* source = inside ? in.pixel(out.rect.x, y) : nullptr;
            // The vertical part of the distance is the same along a row.
            const double qy = std::abs(static_cast<double>(y) + 0.5 - H / 2) - (halfH - rho);
            const double outsideY = std::max(qy, 0.0);
            for (std::int64_t x = out.rect.x; x < out.rect.maxX(); ++x, target += 4) {
              const PixelF p = source ? PixelF{source[0], source[1], source[2], source[3]} : in.read(x, y);
              if (source) source += 4;
              if (!draws) {
                target[0] = p.r, target[1] = p.g, target[2] = p.b, target[3] = p.a;
                continue;
              }
              // Signed distance to a rounded rectangle centred in the frame.
              const double qx = std::abs(static_cast<double>(x) + 0.5 - W / 2) - (halfW - rho);
              const double outsideX = std::max(qx, 0.0);
              // Outside the straight edges the root measures to the corner arc's centre; inside,
              // the larger of qx and qy picks the nearest edge. With half sides 1064 and 800 and
              // rho 100, the centre gives about -700 - 100 = -800.
              const double d =
                  std::sqrt(outsideX * outsideX + outsideY * outsideY) + std::min(std::max(qx, qy), 0.0) - rho;
              // The outline itself gets weight 0.5, and the ramp spans one feather width, half on
              // each side.
              const float w = static_cast<float>(std::clamp(0.5 - d * inverseFeather, 0.0, 1.0));
              const float v = 1 - w;
              target[0] = p.r * w + colour[0] * v;
              target[1] = p.g * w + colour[1] * v;
              target[2] = p.b * w + colour[2] * v;
              target[3] = p.a * w + v;
            }
          }
        };
        return processor;
      });
}

}  // namespace pelora
