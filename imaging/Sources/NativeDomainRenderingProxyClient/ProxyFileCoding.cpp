#include "NativeDomainRenderingProxyClient/ProxyFileCoding.h"

#include <libheif/heif.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <exception>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Threads.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/ImageFile.h"

namespace pelora {

namespace {

template <class T, void (*Free)(T*)>
struct HeifDeleter {
  void operator()(T* value) const { Free(value); }
};
using HeifContextPtr = std::unique_ptr<heif_context, HeifDeleter<heif_context, heif_context_free>>;
using HeifEncoderPtr = std::unique_ptr<heif_encoder, HeifDeleter<heif_encoder, heif_encoder_release>>;
void releaseImage(heif_image* image) { heif_image_release(image); }
using HeifImagePtr = std::unique_ptr<heif_image, HeifDeleter<heif_image, releaseImage>>;
using HeifOptionsPtr =
    std::unique_ptr<heif_encoding_options, HeifDeleter<heif_encoding_options, heif_encoding_options_free>>;
using HeifNCLXPtr =
    std::unique_ptr<heif_color_profile_nclx, HeifDeleter<heif_color_profile_nclx, heif_nclx_color_profile_free>>;

// One pixel of a render bitmap as red, green, blue in 0...1 (premultiplied,
// that is composited over black).
void readRGB(const Bitmap& bitmap, int x, int y, float rgb[3]) {
  const std::byte* row = bitmap.view().row(y);
  switch (bitmap.format()) {
    case PixelFormat::rgb10: {
      std::uint32_t packed;
      std::memcpy(&packed, row + 4 * static_cast<std::size_t>(x), 4);
      for (int c = 0; c < 3; ++c) rgb[c] = static_cast<float>((packed >> (10 * c)) & 0x3FF) / 1023.0f;
      return;
    }
    case PixelFormat::rgba8:
      for (int c = 0; c < 3; ++c) rgb[c] = static_cast<float>(std::to_integer<int>(row[4 * x + c])) / 255.0f;
      return;
    case PixelFormat::rgba16: {
      for (int c = 0; c < 3; ++c) {
        std::uint16_t v;
        std::memcpy(&v, row + 8 * static_cast<std::size_t>(x) + 2 * c, 2);
        rgb[c] = static_cast<float>(v) / 65535.0f;
      }
      return;
    }
    default:
      rgb[0] = rgb[1] = rgb[2] = 0;
  }
}

bool isWritableFormat(PixelFormat format) {
  return format == PixelFormat::rgb10 || format == PixelFormat::rgba8 || format == PixelFormat::rgba16;
}

// The bitmap as an interleaved RGB libheif image of `depth` bits.
HeifImagePtr heifImage(const Bitmap& bitmap, int depth) {
  if (bitmap.isEmpty() || !isWritableFormat(bitmap.format())) return nullptr;
  heif_image* raw = nullptr;
  const heif_chroma chroma = depth > 8 ? heif_chroma_interleaved_RRGGBB_LE : heif_chroma_interleaved_RGB;
  if (heif_image_create(bitmap.width(), bitmap.height(), heif_colorspace_RGB, chroma, &raw).code != heif_error_Ok) {
    return nullptr;
  }
  HeifImagePtr image(raw);
  if (heif_image_add_plane(image.get(), heif_channel_interleaved, bitmap.width(), bitmap.height(), depth).code !=
      heif_error_Ok) {
    return nullptr;
  }
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  const float maximum = static_cast<float>((1 << depth) - 1);
  for (int y = 0; y < bitmap.height(); ++y) {
    std::uint8_t* out = plane + static_cast<std::size_t>(y) * stride;
    // Packed 10-bit pixels go through as they are.
    if (depth == 10 && bitmap.format() == PixelFormat::rgb10) {
      const std::byte* row = bitmap.view().row(y);
      for (int x = 0; x < bitmap.width(); ++x) {
        std::uint32_t packed;
        std::memcpy(&packed, row + 4 * static_cast<std::size_t>(x), 4);
        for (int c = 0; c < 3; ++c) {
          const auto v = static_cast<std::uint16_t>((packed >> (10 * c)) & 0x3FF);
          std::memcpy(out + 6 * static_cast<std::size_t>(x) + 2 * c, &v, 2);
        }
      }
      continue;
    }
    for (int x = 0; x < bitmap.width(); ++x) {
      float rgb[3];
      readRGB(bitmap, x, y, rgb);
      for (int c = 0; c < 3; ++c) {
        const float clamped = std::min(std::max(rgb[c], 0.0f), 1.0f);
        const auto v = static_cast<std::uint16_t>(clamped * maximum + 0.5f);
        if (depth > 8) {
          std::memcpy(out + 6 * static_cast<std::size_t>(x) + 2 * c, &v, 2);
        } else {
          out[3 * x + c] = static_cast<std::uint8_t>(v);
        }
      }
    }
  }
  return image;
}

HeifNCLXPtr sRGBProfile() {
  HeifNCLXPtr nclx(heif_nclx_color_profile_alloc());
  nclx->color_primaries = heif_color_primaries_ITU_R_BT_709_5;
  nclx->transfer_characteristics = heif_transfer_characteristic_IEC_61966_2_1;
  nclx->matrix_coefficients = heif_matrix_coefficients_ITU_R_BT_601_6;
  nclx->full_range_flag = 1;
  return nclx;
}

enum class Stage { setUp, finish };
struct EncodeFailure {
  Stage stage;
  std::string message;
};

// Encodes `bitmap` as HEVC of `depth` bits with an sRGB NCLX box and writes
// the file. Answers the failure, if any.
std::optional<EncodeFailure> encodeHEIC(const Bitmap& bitmap, int depth, const std::string& path) {
  HeifContextPtr context(heif_context_alloc());
  HeifImagePtr image = heifImage(bitmap, depth);
  if (!context || !image) return EncodeFailure{Stage::setUp, "The bitmap cannot be encoded."};
  const auto nclx = sRGBProfile();
  heif_image_set_nclx_color_profile(image.get(), nclx.get());
  heif_encoder* rawEncoder = nullptr;
  if (auto error = heif_context_get_encoder_for_format(context.get(), heif_compression_HEVC, &rawEncoder);
      error.code != heif_error_Ok) {
    return EncodeFailure{Stage::setUp, error.message};
  }
  HeifEncoderPtr encoder(rawEncoder);
  heif_encoder_set_lossy_quality(encoder.get(), kProxyEncoderQuality);
  heif_encoder_set_parameter(encoder.get(), "preset", kProxyEncoderPreset);
  // x265 starts a pool of a thread per core and several frame encoders for
  // every image it encodes; a still proxy has one frame and a few dozen rows
  // of blocks to spread, and several proxies are encoded at once.
  heif_encoder_set_parameter_string(encoder.get(), "x265:frame-threads", "1");
  heif_encoder_set_parameter_string(encoder.get(), "x265:pools", "4");
  heif_encoder_set_parameter_string(encoder.get(), "x265:sao", kProxyEncoderSAO);
  heif_encoder_set_parameter_string(encoder.get(), "x265:limit-sao", kProxyEncoderLimitSAO);
  if (bitmap.width() >= kProxyEncoderMinimumBlock && bitmap.height() >= kProxyEncoderMinimumBlock) {
    heif_encoder_set_parameter_string(encoder.get(), "x265:min-cu-size",
                                      std::to_string(kProxyEncoderMinimumBlock).c_str());
  }
  heif_encoder_set_parameter_string(encoder.get(), "x265:rd", kProxyEncoderRateDistortion);
  HeifOptionsPtr options(heif_encoding_options_alloc());
  options->save_alpha_channel = 0;
  options->image_orientation = heif_orientation_normal;
  // libheif leaves the NCLX box out unless told otherwise (a workaround for
  // old system readers); proxies need it to say "sRGB".
  options->macOS_compatibility_workaround_no_nclx_profile = 0;
  options->output_nclx_profile = nclx.get();
  if (auto error = heif_context_encode_image(context.get(), image.get(), encoder.get(), options.get(), nullptr);
      error.code != heif_error_Ok) {
    return EncodeFailure{Stage::finish, error.message};
  }
  // libheif's own file writing does not report a failed write (a missing
  // folder, a full disk), so the bytes are written and checked here.
  std::vector<std::uint8_t> bytes;
  heif_writer writer{};
  writer.writer_api_version = 1;
  writer.write = [](heif_context*, const void* data, size_t size, void* target) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(target);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), begin, begin + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
  };
  if (auto error = heif_context_write(context.get(), &writer, &bytes); error.code != heif_error_Ok) {
    return EncodeFailure{Stage::finish, error.message};
  }
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return EncodeFailure{Stage::finish, std::strerror(errno)};
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int savedErrno = errno;
  if (std::fclose(file) != 0 || !written) {
    return EncodeFailure{Stage::finish, std::strerror(written ? errno : savedErrno)};
  }
  return std::nullopt;
}

}  // namespace

ImagePtr Heif8BitReaderWriter::read(const URL& url) const { return readImageFile(url.fileSystemPath()); }

void Heif8BitReaderWriter::write(const Bitmap& bitmap, const URL& url) const {
  const auto path = url.fileSystemPath();
  if (auto failure = encodeHEIC(bitmap, 8, path)) {
    throw WriteToDiskCacheError((failure->stage == Stage::setUp ? "CGImageDestinationCreateWithURL failed with url: "
                                                                : "CGImageDestinationFinalize failed with url: ") +
                                url.path());
  }
}

void Heif10BitWriter::write(const Bitmap& bitmap, const URL& url) const {
  if (auto failure = encodeHEIC(bitmap, 10, url.fileSystemPath())) throw HeifEncodingError(failure->message);
}

BitmapRenderer::BitmapRenderer()
    : context_(std::make_unique<ImageContext>(ImageContext::Options{.name = "NativeDomainRenderingProxyClient",
                                                                    .workingFormat = PixelFormat::rgbah,
                                                                    .cacheIntermediates = false,
                                                                    .highQualityDownsample = true,
                                                                    .background = true})) {}

BitmapRenderer::~BitmapRenderer() = default;

Bitmap BitmapRenderer::render(const ImagePtr& image, std::optional<PixelFormat> format) const {
  if (!image || image->extent().isEmpty() || image->extent().isInfinite()) throw FailedToRenderCGImageError();
  const auto stop = currentStopToken();
  Bitmap result;
  std::exception_ptr error;
  // A thread of its own, ended with the render: a pool thread that joins
  // oneTBB's scheduler stays attached to it for its whole life, which keeps
  // the scheduler's workers from being joined at exit.
  runOnThreadOfItsOwn([&] {
    try {
      result = context_->createBitmap(image, image->extent(), format, ColorProfile::named(NamedColorSpace::sRGB), stop);
    } catch (...) {
      error = std::current_exception();
    }
  });
  if (error) {
    try {
      std::rethrow_exception(error);
    } catch (const RenderError& renderError) {
      if (renderError.code == RenderError::Code::cancelled) throw CancellationError();
      throw FailedToRenderCGImageError();
    }
  }
  if (result.isEmpty()) throw FailedToRenderCGImageError();
  return result;
}

}  // namespace pelora
