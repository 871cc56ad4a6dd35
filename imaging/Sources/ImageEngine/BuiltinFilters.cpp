/*
 * Turns filter calls into applications of registered kernels. The public filters answer trivial
 * settings first, then hand their numbers to a kernel held in a function-local static, which joins
 * the shared registry on first use. A kernel's factory lambda reads its arguments by position and
 * captures the values derived from them, so the row or tile function it returns does no argument
 * work per pixel. Blur and convolution also declare the input region they read, which has to match
 * the reach of their loops. materialized takes another path: it renders through a context of its
 * own and wraps the bitmap as a new source.
 */
#include "ImageEngine/BuiltinFilters.h"

#include <algorithm>
#include <cmath>

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>

#include "ImageEngine/ImageContext.h"
#include "ImageEngine/Kernel.h"

namespace pelora {

namespace {

// Compared with a strict greater-than: sigma 16 gives radius 64 and stays tiled, sigma 16.1 gives
// ceil(64.4) = 65 and takes the whole-region kernel.
constexpr std::int64_t kWholeRegionRadius = 64;

// Shared by gaussianWeights and gaussianBlurred, so the choice of kernel agrees with the number of
// weights it will hold. Sigma 1.3 gives ceil(5.2) = 6. Callers rule out a non-finite sigma first,
// because converting one to an integer is undefined.
std::int64_t radiusFor(double sigma) { return static_cast<std::int64_t>(std::ceil(4 * sigma)); }

GeneralKernelRef makeBlurKernel(const char* name, bool wholeRegion) {
  return GeneralKernel::make(
      name, 1, {ArgumentKind::number},
      [](const KernelArguments& arguments) {
        const double sigma = arguments.number(0);
        const std::vector<float> w = gaussianWeights(sigma);
        // The weights hold the centre and one side, so the radius is one less than their count. A
        // single weight gives R = 0, and both passes then just copy pixels.
        const auto R = static_cast<std::int64_t>(w.size()) - 1;
        GeneralKernel::Processor processor;
        // Has to cover what the two passes read: R pixels more on each side. With R = 6, a 10 × 10
        // output asks for 22 × 22.
        processor.regionOfInterest = [R](std::size_t, const Rect& output) {
          return Rect{output.x - static_cast<double>(R), output.y - static_cast<double>(R),
                      output.width + 2 * static_cast<double>(R), output.height + 2 * static_cast<double>(R)};
        };
        processor.process = [w, R](const TileView& out, std::span<const ConstTileView> inputs) {
          const ConstTileView& in = inputs[0];
          const std::int64_t x0 = out.rect.x, width = out.rect.width;
          // The vertical pass needs R rows before and after the output, so row 0 of the
          // intermediate is out.rect.y - R. An output 8 rows high with R = 6 needs 20 intermediate
          // rows.
          const std::int64_t y0 = out.rect.y - R, rows = out.rect.height + 2 * R;
          // The column test holds for the whole tile and is made once; the row test is made for
          // each row in horizontalPass.
          const bool columnsInside = in.rect.x <= x0 - R && in.rect.maxX() >= x0 + width + R;
          // Rows [begin, end) of the horizontal pass into `horizontal`.
          const auto horizontalPass = [&](std::int64_t begin, std::int64_t end, float* horizontal,
                                          std::vector<float>& line) {
            // The buffer only grows and may be longer than this row needs, so the code below
            // indexes by width and R, not by its size.
            if (line.size() < static_cast<std::size_t>((width + 2 * R) * 4)) {
              line.resize(static_cast<std::size_t>((width + 2 * R) * 4));
            }
            for (std::int64_t j = begin; j < end; ++j) {
              const std::int64_t y = y0 + j;
              if (columnsInside && y >= in.rect.y && y < in.rect.maxY()) {
                const float* source = in.pixel(x0 - R, y);
                std::copy(source, source + (width + 2 * R) * 4, line.begin());
              } else {
                // Slower path for rows the input does not fully cover: read handles coordinates
                // outside the tile, which the direct pointer copy cannot.
                for (std::int64_t i = 0; i < width + 2 * R; ++i) {
                  const PixelF p = in.read(x0 - R + i, y);
                  float* l = &line[static_cast<std::size_t>(i * 4)];
                  l[0] = p.r, l[1] = p.g, l[2] = p.b, l[3] = p.a;
                }
              }
              float* h = horizontal + j * width * 4;
              for (std::int64_t i = 0; i < width; ++i) {
                // Starting R pixels into the line keeps both arms in bounds: i = 0 with k = R
                // reaches the first pixel of the line, i = width - 1 with k = R the last.
                const float* centre = &line[static_cast<std::size_t>((i + R) * 4)];
                float s[4] = {w[0] * centre[0], w[0] * centre[1], w[0] * centre[2], w[0] * centre[3]};
                for (std::int64_t k = 1; k <= R; ++k) {
                  const float* a = centre - k * 4;
                  const float* b = centre + k * 4;
                  // The two sides share a weight, so each pair is added first and multiplied once.
                  for (int c = 0; c < 4; ++c) s[c] += w[static_cast<std::size_t>(k)] * (a[c] + b[c]);
                }
                std::copy(s, s + 4, h + i * 4);
              }
            }
          };
          // Output rows [begin, end) of the vertical pass.
          const auto verticalPass = [&](std::int64_t begin, std::int64_t end, const float* horizontal) {
            for (std::int64_t j = begin; j < end; ++j) {
              float* target = out.row(out.rect.y + j);
              // Output row j lies at intermediate row j + R, so the arms reach rows j to j + 2R,
              // all of them filled by the horizontal pass.
              const float* centre = horizontal + (j + R) * width * 4;
              // Assigns rather than adds, so whatever the output held before does not matter.
              // Working along whole rows, one k at a time, reads memory in order instead of
              // jumping between rows for each pixel.
              for (std::int64_t i = 0; i < width * 4; ++i) target[i] = w[0] * centre[i];
              for (std::int64_t k = 1; k <= R; ++k) {
                const float* a = centre - k * width * 4;
                const float* b = centre + k * width * 4;
                const float wk = w[static_cast<std::size_t>(k)];
                for (std::int64_t i = 0; i < width * 4; ++i) target[i] += wk * (a[i] + b[i]);
              }
            }
          };
          const auto needed = static_cast<std::size_t>(width * rows * 4);
          // 2^20 floats are 4 MiB, or 262,144 four-channel pixels. A 256 × 256 tile with R = 64
          // needs 256 · 384 · 4 = 393,216 floats and uses the kept buffers.
          constexpr std::size_t kKeptFloats = std::size_t{1} << 20;
          if (needed <= kKeptFloats) {
            // A tile: buffers kept per thread from tile to tile, so no fresh
            // (zeroed) pages for every tile.
            thread_local std::vector<float> kept, line;
            // Values left from an earlier tile do no harm: the horizontal pass overwrites each row
            // before the vertical pass reads it.
            if (kept.size() < needed) kept.resize(needed);
            horizontalPass(0, rows, kept.data(), line);
            verticalPass(0, out.rect.height, kept.data());
            return;
          }
          // A whole region: both passes split into bands of rows on the
          // render's threads. Each pixel is computed as above, so the result
          // does not depend on the split.
          std::vector<float> horizontal(needed);
          // parallel_for returns only when all bands are done. The vertical pass relies on that,
          // since its arms reach into rows written by neighbouring bands.
          tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, rows, 32),
                            [&](const tbb::blocked_range<std::int64_t>& band) {
                              // Bands run at the same time, so each needs its own line; the shared
                              // intermediate is written at separate rows.
                              std::vector<float> line;
                              horizontalPass(band.begin(), band.end(), horizontal.data(), line);
                            });
          tbb::parallel_for(tbb::blocked_range<std::int64_t>(0, out.rect.height, 32),
                            [&](const tbb::blocked_range<std::int64_t>& band) {
                              verticalPass(band.begin(), band.end(), horizontal.data());
                            });
        };
        return processor;
      },
      GeneralKernelOptions{.wholeRegion = wholeRegion});
}

// The first call builds and registers both variants, whichever it asked for. The statics are
// initialised once even with several threads calling, and the returned reference stays valid until
// program exit.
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
          // Input order is part of the contract with mixed: the input comes first, the background
          // second. With input 0.8, background 0.4 and amount 0.25 the result is 0.5.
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

const ColorKernelRef& exposureAdjustKernel() {
  static const ColorKernelRef kernel = KernelRegistry::shared().add(
      ColorKernel::make("exposureAdjust", {ArgumentKind::number}, [](const KernelArguments& arguments) {
        // Computed once per application: ev 1 gives a gain of 2, ev -1 a gain of 0.5. Alpha is not
        // scaled.
        const auto gain = static_cast<float>(std::exp2(arguments.number(0)));
        return ColorKernel::RowFunction([gain](const PlanarRow& row) {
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
            // Has to be taken before the loop below, which overwrites the three colour values it
            // is computed from.
            const float y = 0.2126f * row.r[i] + 0.7152f * row.g[i] + 0.0722f * row.b[i];
            for (float* plane : {row.r, row.g, row.b}) {
              // With y = 0.6, a channel at 0.8 and s = 0.5, c is 0.7; k = 2 and b = 0.1 then give
              // 0.2 · 2 + 0.5 + 0.1 = 1.0. Nothing is clamped, so results may leave 0…1.
              const float c = y + s * (plane[i] - y);
              plane[i] = (c - 0.5f) * k + 0.5f + b;
            }
          }
        });
      }));
  return kernel;
}

namespace {

const GeneralKernelRef& convolutionKernel() {
  static const GeneralKernelRef kernel = KernelRegistry::shared().add(GeneralKernel::make(
      "convolution3x3", 1, {ArgumentKind::vector, ArgumentKind::number}, [](const KernelArguments& arguments) {
        const std::vector<double>& values = arguments.vector(0);
        // Checked before the copy into the fixed array, which has no bounds check of its own; a
        // longer vector would write past its end.
        if (values.size() != 9) throw KernelError("Kernel 'convolution3x3' expects a vector of 9 weights");
        std::array<float, 9> w{};
        std::transform(values.begin(), values.end(), w.begin(), [](double v) { return static_cast<float>(v); });
        const auto bias = static_cast<float>(arguments.number(1));
        GeneralKernel::Processor processor;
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
            // maxY is exclusive, so reading row y + 1 needs maxY to be at least y + 2.
            if (columnsInside && in.rect.y <= y - 1 && in.rect.maxY() >= y + 2) {
              // The row above the pixel is y + 1, because y grows upwards here; it comes first to
              // meet weights 0 to 2.
              const float* rows[3] = {in.pixel(out.rect.x - 1, y + 1), in.pixel(out.rect.x - 1, y),
                                      in.pixel(out.rect.x - 1, y - 1)};
              for (std::int64_t i = 0; i < out.rect.width; ++i, target += 4) {
                // Bias is the starting value of the colour sums only; alpha starts at 0.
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
            for (std::int64_t x = out.rect.x; x < out.rect.maxX(); ++x, target += 4) {
              float sum[4] = {bias, bias, bias, 0};
              for (int row = 0; row < 3; ++row) {
                for (int column = 0; column < 3; ++column) {
                  // Same mapping as the direct path: row 0, column 0 is the neighbour at (x - 1, y
                  // + 1) and takes weight 0. The weights are not flipped.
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

ImagePtr exposureAdjusted(const ImagePtr& image, double ev) {
  if (!image || ev == 0) return image;
  return exposureAdjustKernel()->apply(image, {ev});
}

ImagePtr colorControlled(const ImagePtr& image, double saturation, double brightness, double contrast) {
  // Exact comparison: only precisely neutral settings skip the kernel.
  if (!image || (saturation == 1 && brightness == 0 && contrast == 1)) return image;
  return colorControlsKernel()->apply(image, {saturation, brightness, contrast});
}

ImagePtr convolved3x3(const ImagePtr& image, const std::array<double, 9>& weights, double bias) {
  if (!image) return image;
  const Rect extent = image->extent();
  // Pixels just outside the image still have neighbours inside it, so the result is one pixel
  // larger on each side: 10 × 10 at (0, 0) becomes 12 × 12 at (-1, -1). An infinite extent is
  // passed on unchanged.
  const Rect grown = extent.isInfinite() ? extent : Rect{extent.x - 1, extent.y - 1, extent.width + 2, extent.height + 2};
  return convolutionKernel()->apply(grown, {image},
                                    {std::vector<double>(weights.begin(), weights.end()), bias});
}

ImagePtr mixed(const ImagePtr& input, const ImagePtr& background, double amount) {
  if (amount == 0) return background;
  if (amount == 1) return input;
  // The union is needed because either image alone can contribute to a pixel. Both images must be
  // non-null here. Amounts outside 0…1 are not clamped and extrapolate.
  return mixKernel()->apply(input->extent().unionWith(background->extent()), {input, background}, {amount});
}

std::vector<float> gaussianWeights(double sigma) {
  // Written as a negated comparison so that NaN is caught too. The single weight 1 leaves an image
  // unchanged.
  if (!(sigma > 0) || !std::isfinite(sigma)) return {1.0f};
  const std::int64_t R = radiusFor(sigma);
  std::vector<double> w(static_cast<std::size_t>(R + 1));
  double sum = 0;
  for (std::int64_t k = 0; k <= R; ++k) {
    w[static_cast<std::size_t>(k)] = std::exp(-static_cast<double>(k * k) / (2 * sigma * sigma));
    // Side weights count twice because the filter applies them on both sides. Sigma 0.5 gives R =
    // 2 and raw weights 1, 0.1353 and 0.0003; the sum is about 1.2713, so the centre becomes about
    // 0.787.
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
  // Clamping comes before the blur so that edge pixels are not averaged with clear ones. The
  // clamped image reaches beyond the original, hence the final crop.
  const ImagePtr clamped = image->clampedToExtent();
  return blurKernel(whole)->apply(clamped->extent(), {clamped}, {sigma})->croppedTo(extent);
}

ImagePtr materialized(const ImagePtr& image, PixelFormat format) {
  if (!image) throw RenderError(RenderError::Code::missingImage);
  const Rect extent = image->extent();
  // A bitmap needs finite dimensions, so this is ruled out before any size is computed.
  if (extent.isInfinite()) throw RenderError(RenderError::Code::infiniteRegion);
  if (extent.isEmpty()) return Image::empty();
  // One context for every materialisation: its pixels go straight into the
  // new bitmap, so it keeps no intermediates of its own.
  static const ImageContext context([] {
    ImageContext::Options options;
    options.name = "Materialise";
    options.cacheIntermediates = false;
    return options;
  }());
  const Rect pixels = extent.integral();
  Bitmap bitmap = context.createBitmap(image, pixels, format);
  const ImagePtr source = Image::make(std::move(bitmap), nullptr);
  // The translation puts the bitmap back where the rendered pixels began, and the crop restores
  // the exact extent where its edges are not on whole pixels.
  return source->transformed(AffineTransform::translation(pixels.x, pixels.y))->croppedTo(extent);
}

}  // namespace pelora
