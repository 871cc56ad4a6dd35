#include "RAWThroughput/OneShotExport.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_group.h>
#include <tiffio.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "ImageEngine/ImageContext.h"
#include "ImageRendering/PipelineRenderer.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "NativeDomainClient/NativeDomainAccess.h"
#include "NativeDomainClientLive/NativeDomainClientLive.h"
#include "PhotoRenderingClientLive/PhotoRenderingClientLive.h"

namespace pelora::bench {

namespace {

namespace fs = std::filesystem;

// One live render service per process, as the application keeps one.
const PhotoRenderingClient& renderService() {
  static const PhotoRenderingClient client = [] {
    registerNativeDomainLiveValues();
    return livePhotoRenderingClient();
  }();
  return client;
}

struct Hash {
  std::uint64_t value = 14695981039346656037ull;
  void add(const std::byte* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      value ^= static_cast<std::uint64_t>(bytes[i]);
      value *= 1099511628211ull;
    }
  }
};

std::uint64_t hashPixels(const BitmapView& view) {
  Hash hash;
  const std::size_t bytes = static_cast<std::size_t>(view.width) * bytesPerPixel(view.format);
  for (int y = 0; y < view.height; ++y) hash.add(view.row(y), bytes);
  return hash.value;
}

EffectiveValue<Edits> editOf(OneShotEdit kind) {
  Edits edits = Edits::defaultValue();
  edits.inputType = PipelineInputType::usingLibRAW();
  if (kind == OneShotEdit::adjusted) {
    auto& input = edits.inputs.openDomainFromLibRAW;
    input.exposure.value.amount = 0.7;
    input.saturation.value.amount = 1.3;
    edits.baseGrade.value.contrast.value.amount = 1.4;
    edits.baseGrade.value.saturation.value.amount = 0.8;
  }
  return EffectiveValue<Edits>(std::move(edits), true, true);
}

// RGBA16 rows as an uncompressed RGB TIFF of 16-bit samples, as an export
// writes it: bands of strips converted on every core into one of two
// buffers while the other band's strips are written.
void writeTIFF(const fs::path& file, const BitmapView& pixels) {
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(file.c_str(), "w"), [](TIFF* t) {
    if (t) TIFFClose(t);
  });
  if (!tiff) throw std::runtime_error("cannot create " + file.string());
  TIFF* t = tiff.get();
  constexpr int kStripRows = 64, kBandStrips = 8, kBandRows = kStripRows * kBandStrips;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(pixels.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(pixels.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(kStripRows));
  const std::size_t width = static_cast<std::size_t>(pixels.width), rowBytes = width * 3 * sizeof(std::uint16_t);
  static std::vector<std::uint16_t> buffers[2];
  for (auto& buffer : buffers) buffer.resize(width * 3 * kBandRows);
  const int bands = (pixels.height + kBandRows - 1) / kBandRows;
  const auto convert = [&](int band) {
    const int y0 = band * kBandRows, y1 = std::min(pixels.height, y0 + kBandRows);
    std::uint16_t* target = buffers[band % 2].data();
    tbb::parallel_for(tbb::blocked_range<int>(y0, y1, 16), [&](const tbb::blocked_range<int>& rows) {
      for (int y = rows.begin(); y != rows.end(); ++y) {
        const auto* in = reinterpret_cast<const std::uint16_t*>(pixels.row(y));
        std::uint16_t* out = target + static_cast<std::size_t>(y - y0) * width * 3;
        for (std::size_t x = 0; x < width; ++x, in += 4, out += 3) {
          out[0] = in[0];
          out[1] = in[1];
          out[2] = in[2];
        }
      }
    });
  };
  bool failed = false;
  convert(0);
  for (int band = 0; band < bands; ++band) {
    tbb::task_group next;
    if (band + 1 < bands) next.run([&, band] { convert(band + 1); });
    const int y0 = band * kBandRows, y1 = std::min(pixels.height, y0 + kBandRows);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffers[band % 2].data());
    for (int y = y0; y < y1 && !failed; y += kStripRows) {
      const int rows = std::min(kStripRows, y1 - y);
      const tmsize_t size = static_cast<tmsize_t>(static_cast<std::size_t>(rows) * rowBytes);
      failed = TIFFWriteRawStrip(t, static_cast<tstrip_t>(y / kStripRows),
                                 const_cast<std::uint8_t*>(bytes + static_cast<std::size_t>(y - y0) * rowBytes), size) < 0;
    }
    next.wait();
  }
  if (failed) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

OneShotResult exportRAWToTIFF(const fs::path& raw, const fs::path& tiff, OneShotEdit edit, bool hashes) {
  const PhotoRenderingClient& service = renderService();
  OneShotResult result;
  auto start = std::chrono::steady_clock::now();
  const auto lap = [&start] {
    const auto now = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(now - start).count();
    start = now;
    return seconds;
  };
  const ImageSourceReference reference = ImageSourceReference::fromFileURL(URL::fileURL(raw.string()));
  const auto info = service.fetchInfo(reference);
  if (!info) throw std::runtime_error("no rendering information for " + raw.string());
  result.infoSeconds = lap();
  if (!info->metadata.libRAW) throw std::runtime_error("no LibRaw rendering metadata for " + raw.string());
  const RenderConfig config{.caching = RenderConfig::CachingMode::minimum,
                            .pipelineDescriptor = PipelineDescriptor::libRAW2499(),
                            .source = reference,
                            .config = info->metadata.renderingConfig(std::nullopt),
                            .edits = editOf(edit)};
  // The export of a photo whose information was read before, as an export
  // after an import runs: a decode access of its own, in the foreground.
  const Bitmap output = withExtendedNativeDomainAccess(NativeDomainAccessPriority::foreground, [&] {
    const auto rendered = service.renderForExport(config);
    if (!rendered || !rendered->ciImage) throw std::runtime_error("no export render of " + raw.string());
    const Rect extent = rendered->ciImage->extent();
    const ImageContext context(ImageContext::Options{.name = "export", .cacheIntermediates = false});
    Bitmap pixels = Bitmap::uninitialized(PixelFormat::rgba16, static_cast<int>(extent.width),
                                          static_cast<int>(extent.height));
    context.render(rendered->ciImage, extent, pixels.mutableView(), ColorProfile::named(NamedColorSpace::sRGB));
    return pixels;
  });
  result.renderSeconds = lap();
  writeTIFF(tiff, output.view());
  result.writeSeconds = lap();

  result.width = output.width();
  result.height = output.height();
  if (hashes) {
    result.outputHash = hashPixels(output.view());
    const PipelineRenderer renderer{config.pipelineDescriptor, imageSourceFromFileURL(URL::fileURL(raw.string())),
                                    config.config, config.edits};
    const NativeDomainImage decoded = withExtendedNativeDomainAccess(
        NativeDomainAccessPriority::foreground, [&] { return renderer.renderNativeDomain(); });
    const ImagePtr image = decoded.managedImage().ciImage;
    const ImageContext floats(ImageContext::Options{.name = "hash", .workingFormat = PixelFormat::rgbaf,
                                                    .cacheIntermediates = false});
    result.decodedHash = hashPixels(floats.createBitmap(image, image->extent(), PixelFormat::rgbaf).view());
  }
  return result;
}

}  // namespace pelora::bench
