/*
 * Builds the mix, exposure, colour control and 3 × 3 convolution kernels, and wraps them in
 * functions that take images and answer new ones. Each kernel is made and registered on the first
 * call of its accessor and kept in a function-local static. Its factory turns the arguments into
 * floats once, and the function it returns then runs over the pixels with those captured values.
 * Neutral exposure, colour control and mix settings answer an existing image, so no pass is added
 * for them. Materialising instead renders at once into a bitmap and wraps that as a source.
 */
#include "ImageEngine/BuiltinFilters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ImageEngine/ImageContext.h"
#include "ImageEngine/Kernel.h"

namespace pelora {

namespace {

const CompositeKernelRef& mixKernel() {
  static const CompositeKernelRef kernel = KernelRegistry::shared().add(
      CompositeKernel::make("mix", 2, {ArgumentKind::number}, [](const KernelArguments& arguments) {
        const auto amount = static_cast<float>(arguments.number(0));
        return CompositeKernel::RowFunction([amount](std::span<const PlanarRow> in, const PlanarRow& out) {
          // The order matches the list mixed() passes: input first, background second.
          const PlanarRow& f = in[0];
          const PlanarRow& b = in[1];
          for (std::size_t i = 0; i < out.count; ++i) {
            // With background 0.2, input 0.6 and amount 0.25 this gives 0.3. The amount is not
            // clamped, so 1.5 extrapolates to 0.8.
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

const ColorKernelRef& exposureAdjustKernel() {
  static const ColorKernelRef kernel = KernelRegistry::shared().add(
      ColorKernel::make("exposureAdjust", {ArgumentKind::number}, [](const KernelArguments& arguments) {
        // The power is taken once per set of arguments, in double: ev 1 gives a gain of 2, ev −1
        // gives 0.5.
        const auto gain = static_cast<float>(std::exp2(arguments.number(0)));
        return ColorKernel::RowFunction([gain](const PlanarRow& row) {
          // Alpha is left out, so exposure changes colour but not coverage.
          for (float* plane : {row.r, row.g, row.b})
            for (std::size_t i = 0; i < row.count; ++i) plane[i] *= gain;
        });
      }));
  return kernel;
}

const ColorKernelRef& colorControlsKernel() {
  using K = ArgumentKind;
  static const ColorKernelRef kernel = KernelRegistry::shared().add(ColorKernel::make(
      "colorControls", {K::number, K::number, K::number}, [](const KernelArguments& arguments) {
        const auto s = static_cast<float>(arguments.number(0));
        const auto b = static_cast<float>(arguments.number(1));
        const auto k = static_cast<float>(arguments.number(2));
        return ColorKernel::RowFunction([s, b, k](const PlanarRow& row) {
          for (std::size_t i = 0; i < row.count; ++i) {
            // Luminance must be taken before the inner loop, which overwrites the planes in place;
            // computed later, it would mix changed and unchanged channels.
            const float y = 0.2126f * row.r[i] + 0.7152f * row.g[i] + 0.0722f * row.b[i];
            for (float* plane : {row.r, row.g, row.b}) {
              const float c = y + s * (plane[i] - y);
              // Brightness is added after the contrast scaling, so contrast does not multiply it:
              // c = 0.7, k = 2, b = 0.1 gives 0.2 · 2 + 0.5 + 0.1 = 1.0. The result is not clamped
              // and may leave 0…1.
              plane[i] = (c - 0.5f) * k + 0.5f + b;
            }
          }
        });
      }));
  return kernel;
}

namespace {

// One RGBA pixel of floats as a vector of the compiler's.
using Pixel4 = float __attribute__((vector_size(16)));

// Copies the bytes because p need only be aligned for a float, while dereferencing it as a Pixel4
// would assume 16-byte alignment.
Pixel4 loadPixel4(const float* p) {
  Pixel4 v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

const GeneralKernelRef& convolutionKernel() {
  static const GeneralKernelRef kernel = KernelRegistry::shared().add(GeneralKernel::make(
      "convolution3x3", 1, {ArgumentKind::vector, ArgumentKind::number}, [](const KernelArguments& arguments) {
        const std::vector<double>& values = arguments.vector(0);
        // The count must be checked before the transform, which writes one float per value into an
        // array of nine.
        if (values.size() != 9) throw KernelError("Kernel 'convolution3x3' expects a vector of 9 weights");
        std::array<float, 9> w{};
        std::transform(values.begin(), values.end(), w.begin(), [](double v) { return static_cast<float>(v); });
        const auto bias = static_cast<float>(arguments.number(1));
        GeneralKernel::Processor processor;
        // Each output pixel needs one neighbour on every side: a 10 × 10 tile at (0, 0) asks for
        // 12 × 12 at (−1, −1).
        processor.regionOfInterest = [](std::size_t, const Rect& output) {
          return Rect{output.x - 1, output.y - 1, output.width + 2, output.height + 2};
        };
        processor.process = [weights = w, bias](const TileView& out, std::span<const ConstTileView> inputs) {
          const ConstTileView& in = inputs[0];
          // A local copy the pixel stores cannot alias.
          const std::array<float, 9> w = weights;
          // Rows whose neighbours are all in the input read them directly;
          // the sums run in the same order either way.
          const bool columnsInside = in.rect.x <= out.rect.x - 1 && in.rect.maxX() >= out.rect.maxX() + 1;
          for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
            float* target = out.row(y);
            if (columnsInside && in.rect.y <= y - 1 && in.rect.maxY() >= y + 2) {
              // The first row of weights goes with y + 1, since y grows upwards here. Each pointer
              // starts one pixel left of the tile, so column 0 is the left neighbour. The slower
              // path below must keep the same order.
              const float* rows[3] = {in.pixel(out.rect.x - 1, y + 1), in.pixel(out.rect.x - 1, y),
                                      in.pixel(out.rect.x - 1, y - 1)};
              // Four pixels at a time, each with a sum of its own: one
              // pixel's sum is a chain of nine dependent additions, which
              // left the processor waiting on each. Every channel still
              // adds its products in the same order, so the results are
              // the same to the bit.
              const Pixel4 start = {bias, bias, bias, 0};
              std::int64_t i = 0;
              // The counter outlives this loop so that the next one finishes the row: a width of
              // 10 takes pixels 0 to 7 here and 8 and 9 there.
              for (; i + 4 <= out.rect.width; i += 4, target += 16) {
                Pixel4 s0 = start, s1 = start, s2 = start, s3 = start;
                for (int row = 0; row < 3; ++row) {
                  const float* p = rows[row] + i * 4;
                  for (int column = 0; column < 3; ++column, p += 4) {
                    const float weight = w[static_cast<std::size_t>(row * 3 + column)];
                    // The four loads fetch the same neighbour for four adjacent output pixels, so
                    // they overlap from one column to the next. The furthest one reaches the
                    // column just past the output's right edge, which columnsInside has shown to
                    // be in the input.
                    s0 += weight * loadPixel4(p);
                    s1 += weight * loadPixel4(p + 4);
                    s2 += weight * loadPixel4(p + 8);
                    s3 += weight * loadPixel4(p + 12);
                  }
                }
                std::memcpy(target, &s0, sizeof s0);
                std::memcpy(target + 4, &s1, sizeof s1);
                std::memcpy(target + 8, &s2, sizeof s2);
                std::memcpy(target + 12, &s3, sizeof s3);
              }
              for (; i < out.rect.width; ++i, target += 4) {
                float sum[4] = {bias, bias, bias, 0};
                for (int row = 0; row < 3; ++row) {
                  const float* p = rows[row] + i * 4;
                  for (int column = 0; column < 3; ++column, p += 4) {
                    const float weight = w[static_cast<std::size_t>(row * 3 + column)];
                    for (int c = 0; c < 4; ++c) sum[c] += weight * p[c];
                  }
                }
                std::copy(sum, sum + 4, target);
              }
              continue;
            }
            // Rows with a neighbour outside the input tile come here. Each neighbour goes through
            // read() by coordinate, since a direct pointer would run past the tile's memory.
            for (std::int64_t x = out.rect.x; x < out.rect.maxX(); ++x, target += 4) {
              float sum[4] = {bias, bias, bias, 0};
              for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column) {
                  const PixelF p = inputs[0].read(x + column - 1, y + 1 - row);
                  const float weight = w[static_cast<std::size_t>(row * 3 + column)];
                  sum[0] += weight * p.r, sum[1] += weight * p.g, sum[2] += weight * p.b, sum[3] += weight * p.a;
                }
              }
              std::copy(sum, sum + 4, target);
            }
          }
        };
        return processor;
      }));
  return kernel;
}

}  // namespace

// A null image is handed back as null. Only an ev of exactly 0 skips the pass.
ImagePtr exposureAdjusted(const ImagePtr& image, double ev) {
  if (!image || ev == 0) return image;
  return exposureAdjustKernel()->apply(image, {ev});
}

ImagePtr colorControlled(const ImagePtr& image, double saturation, double brightness, double contrast) {
  if (!image || (saturation == 1 && brightness == 0 && contrast == 1)) return image;
  return colorControlsKernel()->apply(image, {saturation, brightness, contrast});
}

ImagePtr convolved3x3(const ImagePtr& image, const std::array<double, 9>& weights, double bias) {
  if (!image) return image;
  const Rect extent = image->extent();
  // Edge pixels also contribute to the ring just outside the image, so the result is one pixel
  // larger on each side: 100 × 50 becomes 102 × 52. An infinite extent has no edge to move and is
  // kept.
  const Rect grown = extent.isInfinite() ? extent : Rect{extent.x - 1, extent.y - 1, extent.width + 2, extent.height + 2};
  return convolutionKernel()->apply(grown, {image},
                                    {std::vector<double>(weights.begin(), weights.end()), bias});
}

// Both images must be non-null unless the amount is exactly 0 or 1, because their extents are read
// to form the union that the result covers.
ImagePtr mixed(const ImagePtr& input, const ImagePtr& background, double amount) {
  if (amount == 0) return background;
  if (amount == 1) return input;
  return mixKernel()->apply(input->extent().unionWith(background->extent()), {input, background}, {amount});
}

ImagePtr materialized(const ImagePtr& image, PixelFormat format) {
  // One context for every materialisation: its pixels go straight into the
  // new bitmap, so it keeps no intermediates of its own.
  static const ImageContext context([] {
    ImageContext::Options options;
    options.name = "Materialise";
    options.cacheIntermediates = false;
    return options;
  }());
  return materialized(image, format, context);
}

ImagePtr materialized(const ImagePtr& image, PixelFormat format, const ImageContext& context) {
  // The order of these checks matters: null is ruled out before the extent is read, and infinite
  // and empty extents before a bitmap is sized from it.
  if (!image) throw RenderError(RenderError::Code::missingImage);
  const Rect extent = image->extent();
  if (extent.isInfinite()) throw RenderError(RenderError::Code::infiniteRegion);
  if (extent.isEmpty()) return Image::empty();
  const Rect pixels = extent.integral();
  Bitmap bitmap = context.createBitmap(image, pixels, format);
  const ImagePtr source = Image::make(std::move(bitmap), nullptr);
  // The bitmap's own coordinates start at the origin, so the translation puts it back where its
  // pixels were rendered. The crop then restores the exact extent, which may have fractional edges
  // that the whole-pixel rectangle does not keep.
  return source->transformed(AffineTransform::translation(pixels.x, pixels.y))->croppedTo(extent);
}

}  // namespace pelora
