#include "ImageEngine/BuiltinFilters.h"

#include <algorithm>
#include <cmath>

#include "ImageEngine/Kernel.h"

namespace pelora {

namespace {

constexpr std::int64_t kWholeRegionRadius = 24;

std::int64_t radiusFor(double sigma) { return static_cast<std::int64_t>(std::ceil(4 * sigma)); }

GeneralKernelRef makeBlurKernel(const char* name, bool wholeRegion) {
  return GeneralKernel::make(
      name, 1, {ArgumentKind::number},
      [](const KernelArguments& arguments) {
        const double sigma = arguments.number(0);
        const std::vector<float> w = gaussianWeights(sigma);
        const auto R = static_cast<std::int64_t>(w.size()) - 1;
        GeneralKernel::Processor processor;
        processor.regionOfInterest = [R](std::size_t, const Rect& output) {
          return Rect{output.x - static_cast<double>(R), output.y - static_cast<double>(R),
                      output.width + 2 * static_cast<double>(R), output.height + 2 * static_cast<double>(R)};
        };
        processor.process = [w, R](const TileView& out, std::span<const ConstTileView> inputs) {
          const ConstTileView& in = inputs[0];
          const std::int64_t x0 = out.rect.x, width = out.rect.width;
          const std::int64_t y0 = out.rect.y - R, rows = out.rect.height + 2 * R;
          std::vector<float> horizontal(static_cast<std::size_t>(width * rows * 4));
          std::vector<float> line(static_cast<std::size_t>((width + 2 * R) * 4));
          for (std::int64_t j = 0; j < rows; ++j) {
            const std::int64_t y = y0 + j;
            for (std::int64_t i = 0; i < width + 2 * R; ++i) {
              const PixelF p = in.read(x0 - R + i, y);
              float* l = &line[static_cast<std::size_t>(i * 4)];
              l[0] = p.r, l[1] = p.g, l[2] = p.b, l[3] = p.a;
            }
            float* h = &horizontal[static_cast<std::size_t>(j * width * 4)];
            for (std::int64_t i = 0; i < width; ++i) {
              const float* centre = &line[static_cast<std::size_t>((i + R) * 4)];
              float s[4] = {w[0] * centre[0], w[0] * centre[1], w[0] * centre[2], w[0] * centre[3]};
              for (std::int64_t k = 1; k <= R; ++k) {
                const float* a = centre - k * 4;
                const float* b = centre + k * 4;
                for (int c = 0; c < 4; ++c) s[c] += w[static_cast<std::size_t>(k)] * (a[c] + b[c]);
              }
              std::copy(s, s + 4, h + i * 4);
            }
          }
          for (std::int64_t j = 0; j < out.rect.height; ++j) {
            float* target = out.row(out.rect.y + j);
            const float* centre = &horizontal[static_cast<std::size_t>((j + R) * width * 4)];
            for (std::int64_t i = 0; i < width * 4; ++i) target[i] = w[0] * centre[i];
            for (std::int64_t k = 1; k <= R; ++k) {
              const float* a = centre - k * width * 4;
              const float* b = centre + k * width * 4;
              const float wk = w[static_cast<std::size_t>(k)];
              for (std::int64_t i = 0; i < width * 4; ++i) target[i] += wk * (a[i] + b[i]);
            }
          }
        };
        return processor;
      },
      GeneralKernelOptions{.wholeRegion = wholeRegion});
}

const GeneralKernelRef& blurKernel(bool wholeRegion) {
  static const GeneralKernelRef tiled = KernelRegistry::shared().add(makeBlurKernel("gaussianBlur", false));
  static const GeneralKernelRef whole =
      KernelRegistry::shared().add(makeBlurKernel("gaussianBlurWholeRegion", true));
  return wholeRegion ? whole : tiled;
}

const CompositeKernelRef& mixKernel() {
  static const CompositeKernelRef kernel = KernelRegistry::shared().add(
      CompositeKernel::make("mix", 2, {ArgumentKind::number}, [](const KernelArguments& arguments) {
        const auto amount = static_cast<float>(arguments.number(0));
        return CompositeKernel::RowFunction([amount](std::span<const PlanarRow> in, const PlanarRow& out) {
          const PlanarRow& f = in[0];
          const PlanarRow& b = in[1];
          for (std::size_t i = 0; i < out.count; ++i) {
            out.r[i] = b.r[i] + (f.r[i] - b.r[i]) * amount;
            out.g[i] = b.g[i] + (f.g[i] - b.g[i]) * amount;
            out.b[i] = b.b[i] + (f.b[i] - b.b[i]) * amount;
            out.a[i] = b.a[i] + (f.a[i] - b.a[i]) * amount;
          }
        });
      }));
  return kernel;
}

}  // namespace

ImagePtr mixed(const ImagePtr& input, const ImagePtr& background, double amount) {
  if (amount == 0) return background;
  if (amount == 1) return input;
  return mixKernel()->apply(input->extent().unionWith(background->extent()), {input, background}, {amount});
}

std::vector<float> gaussianWeights(double sigma) {
  if (!(sigma > 0) || !std::isfinite(sigma)) return {1.0f};
  const std::int64_t R = radiusFor(sigma);
  std::vector<double> w(static_cast<std::size_t>(R + 1));
  double sum = 0;
  for (std::int64_t k = 0; k <= R; ++k) {
    w[static_cast<std::size_t>(k)] = std::exp(-static_cast<double>(k * k) / (2 * sigma * sigma));
    sum += k == 0 ? w[0] : 2 * w[static_cast<std::size_t>(k)];
  }
  std::vector<float> out(w.size());
  std::transform(w.begin(), w.end(), out.begin(), [sum](double v) { return static_cast<float>(v / sum); });
  return out;
}

ImagePtr gaussianBlurred(const ImagePtr& image, double sigma) {
  if (!image || !(sigma > 0) || !std::isfinite(sigma)) return image;
  const Rect extent = image->extent();
  if (extent.isEmpty()) return image;
  const bool whole = radiusFor(sigma) > kWholeRegionRadius;
  const ImagePtr clamped = image->clampedToExtent();
  return blurKernel(whole)->apply(clamped->extent(), {clamped}, {sigma})->croppedTo(extent);
}

}  // namespace pelora
