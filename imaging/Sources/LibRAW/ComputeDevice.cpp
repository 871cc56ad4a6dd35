/*
 * Fills RGBA16 textures on the CPU from interleaved 16-bit samples. One path looks a conversion
 * kernel up by name and copies samples that are already encoded; the other subtracts black, scales
 * to white and encodes each sample through the sRGB table. Both check the kernel library first,
 * then allocate, then hand bands of rows to runBands. The table and the library are built once, on
 * first use, and shared by later calls.
 */
#include "LibRAW/ComputeDevice.h"

#include <array>
#include <cmath>
#include <new>
#include <vector>

#include "ImageEngine/ImageAllocation.h"
#include "LibRAW/Passes.h"

namespace pelora {

// The body reads the members and not e and c, which have been moved from by then. The text is
// stored so that what() can return a pointer that stays valid as long as the exception does.
KernelLibraryInitializationError::KernelLibraryInitializationError(std::string e, std::string c)
    : error(std::move(e)), context(std::move(c)) {
  description_ = "The kernel library failed to initialize in context:\n" + context + "\n\nOriginal error: " + error;
}

void validateTextureSize(int width, int height, const ComputeDevice& device) {
  // The limit itself is allowed: with 16384, a side of 16384 passes and 16385 throws.
  const int limit = device.maximumTextureSide();
  if (width > limit || height > limit) throw TextureSizeError(width, height, limit);
}

// The static is initialized once even when several threads arrive together, and the returned
// pointer stays valid because the vector is never resized afterwards.
const std::uint16_t* sRGBEncodingTable() {
  static const std::vector<std::uint16_t> table = [] {
    std::vector<std::uint16_t> t(65536);
    for (int i = 0; i < 65536; ++i) {
      const double v = i / 65535.0;
      // Levels up to 205 fall on the linear segment, so level 100 becomes 1292; higher ones follow
      // the power curve.
      const double e = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
      t[static_cast<std::size_t>(i)] = static_cast<std::uint16_t>(std::lround(std::clamp(e, 0.0, 1.0) * 65535));
    }
    return t;
  }();
  return table.data();
}

namespace {

constexpr int kBandRows = 64;

void convert(const std::uint16_t* data, int width, int height, int channels, MutableBitmapView texture,
             const ComputeDevice& device) {
  runBands(height, kBandRows, device, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      // The product is formed in size_t because an int could overflow on a large image. Rows are
      // packed, with no padding between them.
      const std::uint16_t* in = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
      auto* out = reinterpret_cast<std::uint16_t*>(texture.row(y));
      for (int x = 0; x < width; ++x, in += channels, out += 4) {
        out[0] = in[0];
        // A grey pixel has a single sample, so reading in[1] would take the next pixel's value.
        // Any channel count other than 1 reads three samples per pixel.
        out[1] = in[channels == 1 ? 0 : 1];
        out[2] = in[channels == 1 ? 0 : 2];
        out[3] = 65535;
      }
    }
  });
}

// A negative size skips the allocation, where the unsigned cast would turn it into a huge one, and
// ends in the same error as a length_error. The flag only chooses which enum is thrown; neither
// derives from std::exception, so a handler has to name the enum type.
Bitmap makeTexture(int width, int height, bool demosaic) {
  // Over the decode limit, or out of memory: ImageAllocationError.
  if (width >= 0 && height >= 0) {
    try {
      return allocateImage(static_cast<std::uint64_t>(width), static_cast<std::uint64_t>(height),
                           bytesPerPixel(PixelFormat::rgba16), [&] { return Bitmap(PixelFormat::rgba16, width, height); });
    } catch (const std::length_error&) {
    }
  }
  if (demosaic) throw DemosaicError::failedToCreateTexture;
  throw TextureCreationError::failedToCreateTexture;
}

}  // namespace

const LibRAWKernelLibrary& makeLibRAWLibrary(const ComputeDevice&) {
  static const LibRAWKernelLibrary library = [] {
    LibRAWKernelLibrary l;
    // Both names run the same function; the channel count passed in, not the name, decides between
    // grey and colour.
    l.conversionKernels["monochromeUInt16_to_rgba16Unorm"] = convert;
    l.conversionKernels["RGBUInt16_to_rgba16Unorm"] = convert;
    // Only the keys matter here, since hasFunction tests for presence; the stored 0 is never
    // called or read by it.
    for (const char* name :
         {"process_color_data", "demosaic_prepare_from_MosaicUInt16", "passthroughBayer", "hotPixel", "debayer0",
          "debayer1", "debayer2", "debayer3", "debayer4", "fixOnePixel", "demosaic_finalize", "passthroughXtrans",
          "fixBlackPixelsXtrans", "demosaicXtrans1", "demosaicXtransCleanUp", "demosaicXtrans2", "demosaicXtrans3",
          "demosaicXtrans4", "demosaicXtrans5", "superCCD_diagonalToDiamond", "superCCD_diamondToRectangular",
          "superCCD_cropToFinal"})
      l.demosaicKernels[name] = 0;
    return l;
  }();
  return library;
}

Bitmap convertUInt16ImageToTexture(std::string_view kernelName, const std::uint16_t* data, int width, int height,
                                   int channels, const ComputeDevice& device) {
  const auto& library = makeLibRAWLibrary(device);
  const auto kernel = library.conversionKernels.find(kernelName);
  // An unknown name is rejected before any texture memory is requested.
  if (kernel == library.conversionKernels.end()) throw TextureCreationError::failedToCreateFunction;
  Bitmap texture = makeTexture(width, height, false);
  kernel->second(data, width, height, channels, texture.mutableView(), device);
  return texture;
}

ColorDataKernelInputs makeColorDataKernelInputs(int channels, int stride, const BlackLevels& blackLevels,
                                                std::uint32_t maxValue) {
  ColorDataKernelInputs inputs;
  const float m = static_cast<float>(maxValue);
  inputs.whiteLevel = m;
  inputs.channels = channels;
  inputs.stride = stride;
  if (const auto* p = std::get_if<BlackLevels::PerChannel>(&blackLevels.value)) {
    // The first three slots line up with samples 0, 1 and 2 of a colour record; the second green
    // level sits last, where processColorData does not read it.
    const std::uint32_t levels[4] = {p->r, p->g1, p->b, p->g2};
    for (int i = 0; i < 4; ++i) inputs.blackLevels[i] = static_cast<float>(levels[i]) / m;
  } else {
    const auto& values = std::get<BlackLevels::XTransPatternLevels>(blackLevels.value).values;
    std::uint32_t sum = 0;
    for (auto v : values) sum += v;
    // Integer division drops the fraction, so levels averaging 1024.5 give 1024. An empty list
    // counts as black 0 and avoids dividing by zero.
    const std::uint32_t mean = values.empty() ? 0 : sum / static_cast<std::uint32_t>(values.size());
    for (float& level : inputs.blackLevels) level = static_cast<float>(mean) / m;
  }
  return inputs;
}

Bitmap processColorData(const std::uint16_t* data, int channels, int stride, const BlackLevels& blackLevels,
                        std::uint32_t maxValue, int width, int height, const ComputeDevice& device) {
  const auto& library = makeLibRAWLibrary(device);
  if (!library.hasFunction("process_color_data")) throw DemosaicError::failedToCreateFunction;
  Bitmap texture = makeTexture(width, height, true);
  const ColorDataKernelInputs in = makeColorDataKernelInputs(channels, stride, blackLevels, maxValue);
  const MutableBitmapView view = texture.mutableView();
  const int colours = std::clamp(channels, 1, 3);
  // Fetched once before the bands start, so the default argument of encodeSRGB16 does not call the
  // accessor for every sample.
  const std::uint16_t* const table = sRGBEncodingTable();
  runBands(height, kBandRows, device, [&](int y0, int y1) {
    for (int y = y0; y < y1; ++y) {
      // The stride counts 16-bit samples from one record to the next, not bytes, and may exceed
      // the number of channels.
      const std::uint16_t* record = data + static_cast<std::size_t>(y) * static_cast<std::size_t>(width) * static_cast<std::size_t>(stride);
      auto* out = reinterpret_cast<std::uint16_t*>(view.row(y));
      for (int x = 0; x < width; ++x, record += stride, out += 4) {
        for (int c = 0; c < 3; ++c) {
          const int source = colours == 1 ? 0 : c;
          const float black = in.blackLevels[source];
          // With white 1000 and black 100, a sample of 550 gives (0.55 - 0.1) / 0.9 = 0.5. A
          // sample below black turns negative, which encodeSRGB16 maps to 0.
          const float v = (static_cast<float>(record[source]) / in.whiteLevel - black) / (1 - black);
          out[c] = encodeSRGB16(v, table);
        }
        out[3] = 65535;
      }
    }
  });
  return texture;
}

}  // namespace pelora
