#include "RAWThroughput/OneShotExport.h"

#include <tiffio.h>

#include <algorithm>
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

// RGBA16 rows as an uncompressed RGB TIFF of 16-bit samples, written in
// strips of 32 rows through one small buffer.
void writeTIFF(const fs::path& file, const BitmapView& pixels) {
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpen(file.c_str(), "w"), [](TIFF* t) {
    if (t) TIFFClose(t);
  });
  if (!tiff) throw std::runtime_error("cannot create " + file.string());
  TIFF* t = tiff.get();
  constexpr int kStripRows = 32;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<std::uint32_t>(pixels.width));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<std::uint32_t>(pixels.height));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, static_cast<std::uint32_t>(kStripRows));
  const std::size_t width = static_cast<std::size_t>(pixels.width);
  std::vector<std::uint16_t> strip(width * 3 * kStripRows);
  for (int y0 = 0, index = 0; y0 < pixels.height; y0 += kStripRows, ++index) {
    const int rows = std::min(kStripRows, pixels.height - y0);
    for (int r = 0; r < rows; ++r) {
      const auto* in = reinterpret_cast<const std::uint16_t*>(pixels.row(y0 + r));
      std::uint16_t* out = strip.data() + static_cast<std::size_t>(r) * width * 3;
      for (std::size_t x = 0; x < width; ++x, in += 4, out += 3) {
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
      }
    }
    const tmsize_t bytes = static_cast<tmsize_t>(static_cast<std::size_t>(rows) * width * 3 * sizeof(std::uint16_t));
    if (TIFFWriteEncodedStrip(t, static_cast<tstrip_t>(index), strip.data(), bytes) < 0)
      throw std::runtime_error("cannot write " + file.string());
  }
}

}  // namespace

OneShotHashes exportRAWToTIFF(const fs::path& raw, const fs::path& tiff, OneShotEdit edit, bool hashDecoded) {
  const PhotoRenderingClient& service = renderService();
  const ImageSourceReference reference = ImageSourceReference::fromFileURL(URL::fileURL(raw.string()));
  const auto info = service.fetchInfo(reference);
  if (!info) throw std::runtime_error("no rendering information for " + raw.string());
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
  writeTIFF(tiff, output.view());

  OneShotHashes hashes{0, hashPixels(output.view()), output.width(), output.height()};
  if (hashDecoded) {
    const PipelineRenderer renderer{config.pipelineDescriptor, imageSourceFromFileURL(URL::fileURL(raw.string())),
                                    config.config, config.edits};
    const NativeDomainImage decoded = withExtendedNativeDomainAccess(
        NativeDomainAccessPriority::foreground, [&] { return renderer.renderNativeDomain(); });
    const ImagePtr image = decoded.managedImage().ciImage;
    const ImageContext floats(ImageContext::Options{.name = "hash", .workingFormat = PixelFormat::rgbaf,
                                                    .cacheIntermediates = false});
    hashes.decoded = hashPixels(floats.createBitmap(image, image->extent(), PixelFormat::rgbaf).view());
  }
  return hashes;
}

}  // namespace pelora::bench
