/*
 * Runs the perspective warp as an image kernel. outputImage computes the warp once for the input's
 * extent and flattens it into kernel arguments; the kernel rebuilds the same warp from them,
 * reports which input region a tile needs, and fills the tile row by row through warpRow. Packing
 * and unpacking must agree on the order of the arguments and of the matrix elements.
 */
#include "CropModel/PerspectiveWarpFilter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "CropModel/PerspectiveWarpRows.h"
#include "ImageEngine/Image.h"
#include "ImageEngine/Kernel.h"

namespace pelora {

namespace {

// Reverses the packing in outputImage. The matrix travels column by column but is stored by rows,
// so element (2, 0) is read from h[2] and goes to m[6].
PerspectiveWarp warpFromArguments(const KernelArguments& arguments) {
  PerspectiveWarp warp;
  const auto& e = arguments.vector(0);
  warp.extent = Rect{e[0], e[1], e[2], e[3]};
  const auto& h = arguments.vector(1);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      warp.homography.m[static_cast<std::size_t>(row * 3 + column)] = h[static_cast<std::size_t>(column * 3 + row)];
  warp.scale = arguments.number(2);
  warp.offset = {arguments.number(3), arguments.number(4)};
  return warp;
}

GeneralKernelRef makeKernel() {
  using K = ArgumentKind;
  auto kernel = GeneralKernel::make(
      "perspectiveWarp", 1, {K::vector, K::vector, K::number, K::number, K::number},
      [](const KernelArguments& arguments) {
        const PerspectiveWarp warp = warpFromArguments(arguments);
        GeneralKernel::Processor processor;
        // Both closures hold their own copy of the warp, so they do not depend on the argument
        // object after this function returns.
        processor.regionOfInterest = [warp](std::size_t, const Rect& output) { return warp.regionOfInterest(output); };
        processor.process = [warp](const TileView& out, std::span<const ConstTileView> inputs) {
          const Rect& E = warp.extent;
          const double W = E.width, H = E.height, fit = std::max(W, H), hw = W / 2, hh = H / 2;
          WarpRowGeometry geometry{warp.homography.m, W, H, fit, E.x, E.y};
          // The normalised x of each column depends on the column alone.
          std::vector<double> columns(static_cast<std::size_t>(out.rect.width));
          // Samples at pixel centres. With width 4000, scale 1 and no offset, column 0 gives (0.5
          // - 2000) / 4000 = -0.499875. The two divisions stay separate because merging them would
          // round differently from the documented formula.
          for (std::int64_t x = out.rect.x; x < out.rect.maxX(); ++x)
            columns[static_cast<std::size_t>(x - out.rect.x)] =
                ((static_cast<double>(x) + 0.5 - E.x) - hw) / fit / warp.scale + warp.offset.x;
          for (std::int64_t y = out.rect.y; y < out.rect.maxY(); ++y) {
            // Rows count upward while normalised y points down, so in a 4000 x 3000 extent row 0
            // gives qy = (3000 - 0.5 - 1500) / 4000 = 0.374625.
            const double qy = ((H - (static_cast<double>(y) + 0.5 - E.y)) - hh) / fit / warp.scale + warp.offset.y;
            warpRow(geometry, columns.data(), out.rect.width, qy, inputs[0], out.row(y));
          }
        };
        return processor;
      });
  return KernelRegistry::shared().add(std::move(kernel));
}

}  // namespace

std::map<std::string, std::string> PerspectiveWarpFilter::attributes() {
  return {{"CIAttributeFilterDisplayName", "Perspective Warp"}};
}

// The local static makes the kernel on first use, so the registration runs once.
const GeneralKernelRef& PerspectiveWarpFilter::kernel() {
  static const GeneralKernelRef instance = makeKernel();
  return instance;
}

ImagePtr PerspectiveWarpFilter::outputImage() const {
  if (!inputImage) return nullptr;
  const Rect E = inputImage->extent();
  // Either kind of extent would put a zero or infinite longer side into the divisions of the warp.
  if (E.isEmpty() || E.isInfinite()) return inputImage;
  const PerspectiveWarp warp = PerspectiveWarp::make(settings(), E);
  std::vector<double> matrix(9);
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 3; ++column)
      matrix[static_cast<std::size_t>(column * 3 + row)] = warp.homography(row, column);
  return kernel()->apply(E, {inputImage},
                         KernelArguments{std::vector<double>{E.x, E.y, E.width, E.height}, std::move(matrix),
                                         warp.scale, warp.offset.x, warp.offset.y});
}

ImagePtr PerspectiveWarpSettings::apply(const ImagePtr& image) const {
  // Skips the kernel altogether. The filter's own outputImage has no such test, so a filter run
  // directly with identity settings still resamples.
  if (isIdentity()) return image;
  return PerspectiveWarpFilter(image, *this).outputImage();
}

}  // namespace pelora
