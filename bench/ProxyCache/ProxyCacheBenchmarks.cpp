// What writing a photo's disk proxies costs once it is decoded: the
// 1536×1024 and 3840×2560 proxies of a 6000×4000 image (Lanczos scaling,
// 10-bit render, HEIC encoding, file writing, through the cache's own
// `writeProxies`), against a bare libheif 10-bit encode of the same two bitmaps with
// the same preset, filters and quality, measured in the same run. Prints both times
// and their ratio (cache over bare encode).
#include <benchmark/benchmark.h>
#include <libheif/heif.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>

#include "Coding/UUID.h"
#include "ImageSizing/ImageSize.h"
#include "ImageEngine/ColorProfile.h"
#include "NativeDomainRenderingProxyClient/BitmapDiskCache.h"
#include "NativeDomainRenderingProxyClient/ProxyFileCoding.h"

namespace {

using namespace pelora;

// A fresh folder of the run, removed afterwards.
struct Folder {
  // The random UUID keeps concurrent or repeated runs from sharing a folder.
  Folder() : root(std::filesystem::temp_directory_path() / ("ProxyCacheBench-" + UUID::random().uuidString())) {
    std::filesystem::create_directories(root);
  }
  ~Folder() {
    // The overload taking an error code is used so that a failed removal does not throw out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(root, ignored);
  }
  const std::filesystem::path& path() const { return root; }
  std::filesystem::path root;
};

// Builds an opaque 16-bit picture in which red grows to the right, green grows downwards and blue
// follows a diagonal sine wave, so the encoder meets both smooth gradients and repeating detail.
// The wave repeats about every 232 pixels across and 116 down.
ImagePtr decodedPhoto() {
  Bitmap bitmap(PixelFormat::rgba16, 6000, 4000);
  for (int y = 0; y < 4000; ++y) {
    auto* row = reinterpret_cast<std::uint16_t*>(bitmap.mutableView().row(y));
    for (int x = 0; x < 6000; ++x) {
      const double ripple = 0.5 + 0.5 * std::sin((x + 2 * y) / 37.0);
      // Dividing by the width keeps the value below full scale: x = 3000 gives 32767 after
      // truncation, and the last column, 5999, gives 65524.
      row[4 * x + 0] = static_cast<std::uint16_t>(65535.0 * x / 6000);
      row[4 * x + 1] = static_cast<std::uint16_t>(65535.0 * y / 4000);
      row[4 * x + 2] = static_cast<std::uint16_t>(65535.0 * ripple);
      row[4 * x + 3] = 65535;
    }
  }
  return Image::make(bitmap, ColorProfile::named(NamedColorSpace::sRGB));
}

// libheif alone: the bitmap's 10-bit samples into an image, encoded and
// written with the cache's preset, quality and colour box.
void bareEncode(const Bitmap& bitmap, const std::string& path) {
  // The context, image, profile, encoder and options allocated here belong to this function and
  // are released at its end. Return codes are not examined, so the calls rely on an HEVC encoder
  // being available and the path being writable.
  heif_context* context = heif_context_alloc();
  heif_image* image = nullptr;
  heif_image_create(bitmap.width(), bitmap.height(), heif_colorspace_RGB, heif_chroma_interleaved_RRGGBB_LE, &image);
  heif_image_add_plane(image, heif_channel_interleaved, bitmap.width(), bitmap.height(), 10);
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
  for (int y = 0; y < bitmap.height(); ++y) {
    const std::byte* row = bitmap.view().row(y);
    // The stride is in bytes and may exceed six bytes per pixel because of row padding, so each
    // row start is computed from it before the cast to 16-bit samples.
    auto* out = reinterpret_cast<std::uint16_t*>(plane + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < bitmap.width(); ++x) {
      std::uint32_t packed;
      // Copying the four bytes avoids reading a byte buffer through a pointer of another type.
      std::memcpy(&packed, row + 4 * static_cast<std::size_t>(x), 4);
      // Each pixel holds three 10-bit channels from the low bits up, and the top two bits are
      // dropped. A word built as 1023 + (512 << 10) + (1 << 20) unpacks to 1023, 512 and 1, each
      // stored in a 16-bit sample.
      for (int c = 0; c < 3; ++c) out[3 * x + c] = static_cast<std::uint16_t>((packed >> (10 * c)) & 0x3FF);
    }
  }
  heif_color_profile_nclx* nclx = heif_nclx_color_profile_alloc();
  // BT.709 primaries with the sRGB transfer curve and full range describe the same colour space
  // that decodedPhoto tags its image with.
  nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
  nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
  nclx->full_range_flag = 1;
  heif_encoder* encoder = nullptr;
  heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder);
  heif_encoder_set_lossy_quality(encoder, kProxyEncoderQuality);
  heif_encoder_set_parameter(encoder, "preset", kProxyEncoderPreset);
  heif_encoder_set_parameter_string(encoder, "x265:sao", kProxyEncoderSAO);
  heif_encoder_set_parameter_string(encoder, "x265:limit-sao", kProxyEncoderLimitSAO);
  heif_encoder_set_parameter_string(encoder, "x265:min-cu-size", std::to_string(kProxyEncoderMinimumBlock).c_str());
  heif_encoder_set_parameter_string(encoder, "x265:rd", kProxyEncoderRateDistortion);
  heif_encoder_set_parameter_string(encoder, "x265:max-tu-size", kProxyEncoderMaximumTransform);
  heif_encoding_options* options = heif_encoding_options_alloc();
  // Zero switches off the libheif workaround that omits the nclx profile, so the one set next can
  // reach the file.
  options->macOS_compatibility_workaround_no_nclx_profile = 0;
  // The options only borrow this pointer, so the profile must stay allocated until encoding is
  // over.
  options->output_nclx_profile = nclx;
  heif_context_encode_image(context, image, encoder, options, nullptr);
  heif_context_write_to_file(context, path.c_str());
  heif_encoding_options_free(options);
  heif_encoder_release(encoder);
  heif_nclx_color_profile_free(nclx);
  heif_image_release(image);
  heif_context_free(context);
}

void WriteTwoProxiesOfASixThousandPixelPhoto(benchmark::State& state) {
  const ImagePtr decoded = decodedPhoto();
  // The short edge of the 6000×4000 source is its height: 1024 gives a width of 1536, and 2560
  // gives 3840.
  const std::vector<ImageSize> sizes = {ImageSize::shortEdge(1024), ImageSize::shortEdge(2560)};
  BitmapRenderer renderer;
  std::vector<Bitmap> bitmaps;
  // Scaling and rendering for the bare side happen here, ahead of the clocks, so its time holds
  // only sample copying, encoding and writing. The cache side does its own scaling and rendering
  // inside the timed call.
  for (const auto& size : sizes) bitmaps.push_back(renderer.render(withLanczosScaleImageSize(decoded, size), PixelFormat::rgb10));

  double cache = 0, bare = 0;
  int run = 0;
  for (auto _ : state) {
    // Both sides write below this folder, and it is deleted when the iteration ends, so no proxy
    // from an earlier iteration is present in the next.
    const Folder folder;
    const BitmapDiskCache disk(URL::fileURL((folder.path() / "Proxies").string(), true),
                               std::make_shared<Heif8BitReaderWriter>(), std::make_shared<Heif10BitWriter>());
    // The changing identifier, "run0", "run1" and so on, makes each iteration's source distinct
    // even though the URL stays the same.
    const auto source = ImageSource::fromFileURL(URL::fileURL("/bench/photo.jpg", false), "run" + std::to_string(run++));
    auto start = std::chrono::steady_clock::now();
    writeProxies(disk, renderer, decoded,
                 {{PipelineInputType::displayDomainInput(), source, sizes[0]},
                  {PipelineInputType::displayDomainInput(), source, sizes[1]}});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cache += seconds;
    start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < bitmaps.size(); ++i) {
      bareEncode(bitmaps[i], (folder.path() / ("bare" + std::to_string(i) + ".heic")).string());
    }
    bare += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Only the cache's time becomes the benchmark's own figure; the bare time appears just in the
    // counters.
    state.SetIterationTime(seconds);
  }
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["cache_ms"] = 1000 * cache / iterations;
  state.counters["bare_encode_ms"] = 1000 * bare / iterations;
  state.counters["ratio_to_bare"] = cache / bare;
}
// The count is fixed at three, so each side writes six HEIC files in a run.
BENCHMARK(WriteTwoProxiesOfASixThousandPixelPhoto)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

