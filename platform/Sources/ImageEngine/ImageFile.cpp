#include "ImageEngine/ImageFile.h"

#include <jpeglib.h>
#include <jerror.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <type_traits>
#include <vector>

#include "ImageEngine/ImageAllocation.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& logger() {
  static const Logger value("ImageFile");
  return value;
}

struct FileCloser {
  void operator()(std::FILE* file) const {
    if (file) std::fclose(file);
  }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// The file opened for reading, or the system's reason it cannot be.
File openForReading(const std::filesystem::path& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) throw ImageFileError(std::strerror(errno));
  return file;
}

// An embedded profile of the file's colour model, else `fallback`.
ColorProfileRef profileOr(const std::vector<std::uint8_t>& icc, bool gray, NamedColorSpace fallback) {
  if (!icc.empty()) {
    try {
      ColorProfileRef profile = ColorProfile::fromICCData(icc);
      if ((profile->model() == ColorModel::gray) == gray) return profile;
    } catch (const ColorProfileError& error) {
      logger().notice("embedded colour profile not used: %s", error.what());
    }
  }
  return ColorProfile::named(fallback);
}

// An embedded profile, or the default of the colour model.
ColorProfileRef profileOr(const std::vector<std::uint8_t>& icc, bool gray) {
  return profileOr(icc, gray, gray ? NamedColorSpace::genericGrayGamma2_2 : NamedColorSpace::sRGB);
}

PixelFormat formatFor(int channels, bool sixteen) {
  switch (channels) {
    case 1: return sixteen ? PixelFormat::gray16 : PixelFormat::gray8;
    case 3: return sixteen ? PixelFormat::rgb16 : PixelFormat::rgb8;
    default: return sixteen ? PixelFormat::rgba16 : PixelFormat::rgba8;
  }
}

PixelFormat floatFormatFor(int channels, bool half) {
  switch (channels) {
    case 1: return half ? PixelFormat::grayh : PixelFormat::grayf;
    case 3: return half ? PixelFormat::rgbh : PixelFormat::rgbf;
    default: return half ? PixelFormat::rgbah : PixelFormat::rgbaf;
  }
}

bool hasSignature(const std::filesystem::path& path, std::initializer_list<std::uint8_t> signature,
                  std::size_t offset = 0) {
  std::ifstream stream(path, std::ios::binary);
  std::vector<char> bytes(offset + signature.size());
  if (!stream.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) return false;
  std::size_t i = offset;
  for (std::uint8_t expected : signature) {
    if (static_cast<std::uint8_t>(bytes[i++]) != expected) return false;
  }
  return true;
}

// The kind of image a file is, by its signature, among well-known kinds no
// reader here decodes, with its article: the reason then names it.
const char* unreadableImageKind(const std::filesystem::path& path) {
  if (hasSignature(path, {0xFF, 0x0A}) ||
      hasSignature(path, {0x00, 0x00, 0x00, 0x0C, 'J', 'X', 'L', ' ', 0x0D, 0x0A, 0x87, 0x0A}))
    return "a JPEG XL";
  if (hasSignature(path, {0x00, 0x00, 0x00, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A}) ||
      hasSignature(path, {0xFF, 0x4F, 0xFF, 0x51}))
    return "a JPEG 2000";
  if (hasSignature(path, {'R', 'I', 'F', 'F'}) && hasSignature(path, {'W', 'E', 'B', 'P'}, 8)) return "a WebP";
  if (hasSignature(path, {'G', 'I', 'F', '8'})) return "a GIF";
  if (hasSignature(path, {'8', 'B', 'P', 'S'})) return "a Photoshop";
  if (hasSignature(path, {0x76, 0x2F, 0x31, 0x01})) return "an OpenEXR";
  return nullptr;
}

// ---------------------------------------------------------------- PNG

// Everything that must be freed when libpng's error jump leaves readPNG
// lives here: the jump skips the destructors of locals made after setjmp.
struct PNGState {
  jmp_buf jump;
  std::string failure;  // libpng's message
  Bitmap bitmap;
  std::vector<png_bytep> rows;
  std::vector<std::uint8_t> icc;
  bool gray = false;
  bool alpha = false;
};

void pngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PNGState*>(png_get_error_ptr(png));
  state->failure = message != nullptr ? message : "";
  longjmp(state->jump, 1);
}
void pngWarning(png_structp, png_const_charp) {}

ImagePtr readPNG(const std::filesystem::path& path) {
  File file = openForReading(path);
  const auto state = std::make_unique<PNGState>();
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state.get(), pngError, pngWarning);
  if (png == nullptr) throw std::bad_alloc();
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw std::bad_alloc();
  }
  if (setjmp(state->jump)) {
    png_destroy_read_struct(&png, &info, nullptr);
    // libpng's reader says no more than "Read Error" when the file ends.
    if (state->failure == "Read Error") state->failure = "the PNG file ends before its image data does";
    throw ImageFileError(state->failure.empty() ? "libpng could not decode the PNG file" : state->failure);
  }
  png_init_io(png, file.get());
  png_read_info(png, info);
  png_set_expand(png);  // palettes, low bit depths and tRNS to whole channels
  if (png_get_bit_depth(png, info) == 16) png_set_swap(png);  // big-endian in the file
  const png_byte colorType = png_get_color_type(png, info);
  // Grey with alpha, and grey whose tRNS chunk the expansion turns into
  // alpha, become RGBA with three equal colour channels (there is no
  // grey-with-alpha pixel format); they stay in their grey colour space.
  state->gray = colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA;
  if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA ||
      (colorType == PNG_COLOR_TYPE_GRAY && png_get_valid(png, info, PNG_INFO_tRNS) != 0)) {
    png_set_gray_to_rgb(png);
  }
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const int channels = png_get_channels(png, info);
  const bool sixteen = png_get_bit_depth(png, info) == 16;
  const auto width = static_cast<int>(png_get_image_width(png, info));
  const auto height = static_cast<int>(png_get_image_height(png, info));
  state->alpha = channels == 4;
  const PixelFormat format = formatFor(channels, sixteen);
  try {
    checkedImageBytes(png_get_image_width(png, info), png_get_image_height(png, info), bytesPerPixel(format));
    state->bitmap = Bitmap(format, width, height);
  } catch (...) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw;
  }
  png_charp name = nullptr;
  int compression = 0;
  png_bytep profile = nullptr;
  png_uint_32 length = 0;
  if (png_get_iCCP(png, info, &name, &compression, &profile, &length) != 0 && profile != nullptr) {
    state->icc.assign(profile, profile + length);
  }
  state->rows.resize(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) state->rows[y] = reinterpret_cast<png_bytep>(state->bitmap.mutableView().row(y));
  png_read_image(png, state->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // PNG alpha is straight (not premultiplied).
  return Image::make(state->bitmap, profileOr(state->icc, state->gray), AlphaMode::straight);
}

// ---------------------------------------------------------------- JPEG

struct JPEGState {
  jpeg_error_mgr manager;  // first: libjpeg hands it to the callbacks
  jmp_buf jump;
  char failure[JMSG_LENGTH_MAX] = {};  // libjpeg's message
  bool endedEarly = false;             // libjpeg met the end of the file
};

void jpegError(j_common_ptr info) {
  auto* state = reinterpret_cast<JPEGState*>(info->err);
  (*info->err->format_message)(info, state->failure);
  longjmp(state->jump, 1);
}

// Warnings are not failures (a file cut inside its image data decodes, its
// missing rows grey); the end of the file met early is kept, as the cause of
// an error that follows it.
void jpegMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  ++info->err->num_warnings;
  if (info->err->msg_code == JWRN_JPEG_EOF) reinterpret_cast<JPEGState*>(info->err)->endedEarly = true;
}

ImagePtr readJPEG(const std::filesystem::path& path) {
  File file = openForReading(path);
  const auto state = std::make_unique<JPEGState>();
  const auto info = std::make_unique<jpeg_decompress_struct>();
  const auto bitmap = std::make_unique<Bitmap>();
  const auto icc = std::make_unique<std::vector<std::uint8_t>>();
  info->err = jpeg_std_error(&state->manager);
  state->manager.error_exit = jpegError;
  state->manager.emit_message = jpegMessage;
  if (setjmp(state->jump)) {
    jpeg_destroy_decompress(info.get());
    if (state->endedEarly) throw ImageFileError("the JPEG file ends before its image data does");
    throw ImageFileError(state->failure);
  }
  jpeg_create_decompress(info.get());
  jpeg_stdio_src(info.get(), file.get());
  jpeg_save_markers(info.get(), JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(info.get(), TRUE);
  if (info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK) {
    jpeg_destroy_decompress(info.get());
    throw ImageFileError("CMYK JPEG files are not supported");
  }
  const bool gray = info->jpeg_color_space == JCS_GRAYSCALE;
  info->out_color_space = gray ? JCS_GRAYSCALE : JCS_RGB;
  // Before libjpeg allocates anything of the image's size: the output rows,
  // and for a progressive file the coefficients of the whole image (two
  // bytes a coefficient), which jpeg_start_decompress reserves.
  jpeg_calc_output_dimensions(info.get());
  try {
    checkedImageBytes(info->output_width, info->output_height, gray ? 1 : 3);
    if (jpeg_has_multiple_scans(info.get())) {
      checkedImageBytes(info->image_width, info->image_height,
                        2 * static_cast<std::uint64_t>(std::max(info->num_components, 1)));
    }
  } catch (...) {
    jpeg_destroy_decompress(info.get());
    throw;
  }
  JOCTET* profile = nullptr;
  unsigned int length = 0;
  if (jpeg_read_icc_profile(info.get(), &profile, &length) && profile != nullptr) {
    icc->assign(profile, profile + length);
    std::free(profile);
  }
  jpeg_start_decompress(info.get());
  try {
    *bitmap = Bitmap(gray ? PixelFormat::gray8 : PixelFormat::rgb8, static_cast<int>(info->output_width),
                     static_cast<int>(info->output_height));
  } catch (...) {
    jpeg_destroy_decompress(info.get());
    throw;
  }
  while (info->output_scanline < info->output_height) {
    JSAMPROW row = reinterpret_cast<JSAMPROW>(bitmap->mutableView().row(static_cast<int>(info->output_scanline)));
    jpeg_read_scanlines(info.get(), &row, 1);
  }
  jpeg_finish_decompress(info.get());
  jpeg_destroy_decompress(info.get());
  return Image::make(*bitmap, profileOr(*icc, gray));
}

// ---------------------------------------------------------------- TIFF

// Where the samples of a TIFF pixel go in the bitmap: grey or red, green,
// blue, then the first extra sample as alpha; further extra samples are
// dropped. Grey with alpha becomes RGBA with three equal colour channels
// (there is no grey-with-alpha pixel format), still read as grey.
struct TIFFLayout {
  std::uint32_t width = 0, height = 0;
  int samples = 0;           // per pixel in the file
  int sampleBytes = 0;       // 1, 2 or 4
  bool planar = false;       // one plane per sample
  bool gray = false;
  bool alpha = false;
  bool minIsWhite = false;   // unsigned integers only: 0 is white
  PixelFormat format = PixelFormat::rgba8;

  int planes() const { return planar ? samples : 1; }
  int samplesPerPlane() const { return planar ? 1 : samples; }
  // The bitmap's channels that file sample `sample` fills (a bit mask).
  unsigned targets(int sample) const {
    const int colorChannels = gray ? 1 : 3;
    if (sample < colorChannels) return gray && alpha ? 0b0111u : 1u << sample;
    if (sample == colorChannels && alpha) return 1u << 3;
    return 0;
  }
  // Whether the rows of a plane are the bitmap's rows as they stand.
  bool direct() const { return !planar && !minIsWhite && !(gray && alpha) && samples == channelCount(format); }
};

// Copies `count` pixels of one plane (its samples `first`...) from `source`
// into `target`, which points at the first of them in a bitmap row.
template <class Sample>
void placeSamples(const TIFFLayout& layout, int first, const std::uint8_t* source, std::byte* target,
                  std::size_t count) {
  const int perPlane = layout.samplesPerPlane();
  const int channels = channelCount(layout.format);
  unsigned targets[16] = {};
  const int used = std::min(perPlane, 16);
  for (int s = 0; s < used; ++s) targets[s] = layout.targets(first + s);
  auto* out = reinterpret_cast<Sample*>(target);
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* in = source + i * perPlane * sizeof(Sample);
    for (int s = 0; s < used; ++s) {
      if (targets[s] == 0) continue;
      Sample value;
      std::memcpy(&value, in + s * sizeof(Sample), sizeof(Sample));
      if constexpr (std::is_integral_v<Sample>) {
        // Only the grey sample of a min-is-white file is inverted, never alpha.
        if (layout.minIsWhite && first + s == 0) value = static_cast<Sample>(~value);
      }
      for (int c = 0; c < channels; ++c) {
        if (targets[s] & (1u << c)) out[i * channels + c] = value;
      }
    }
  }
}

void placeRun(const TIFFLayout& layout, int first, const std::uint8_t* source, std::byte* target, std::size_t count) {
  switch (layout.sampleBytes) {
    case 1: return placeSamples<std::uint8_t>(layout, first, source, target, count);
    case 2: return placeSamples<std::uint16_t>(layout, first, source, target, count);
    default: return placeSamples<std::uint32_t>(layout, first, source, target, count);
  }
}

// Decodes every strip or tile of every plane and places its samples in
// `bitmap`. False when libtiff fails (its message is then kept) or the
// file's sizes do not add up.
bool readTIFFPixels(TIFF* tiff, const TIFFLayout& layout, Bitmap& bitmap) {
  const std::size_t pixelBytes = static_cast<std::size_t>(layout.samplesPerPlane()) * layout.sampleBytes;
  const std::size_t bitmapPixelBytes = bytesPerPixel(layout.format);
  const MutableBitmapView view = bitmap.mutableView();
  std::vector<std::uint8_t> buffer;
  if (TIFFIsTiled(tiff)) {
    std::uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    if (tileWidth == 0 || tileHeight == 0) return false;
    // A tile may be declared far larger than the image.
    const std::size_t tileBytes = checkedImageBytes(tileWidth, tileHeight, pixelBytes);
    const tmsize_t tileSize = TIFFTileSize(tiff);
    const std::size_t tileRowBytes = static_cast<std::size_t>(tileWidth) * pixelBytes;
    if (tileSize <= 0 || static_cast<std::size_t>(tileSize) > tileBytes ||
        static_cast<std::size_t>(tileSize) < tileRowBytes * tileHeight) {
      return false;
    }
    buffer.resize(static_cast<std::size_t>(tileSize));
    for (int plane = 0; plane < layout.planes(); ++plane) {
      const int first = layout.planar ? plane : 0;
      if (layout.planar && layout.targets(plane) == 0) continue;
      for (std::uint32_t y0 = 0; y0 < layout.height; y0 += tileHeight) {
        for (std::uint32_t x0 = 0; x0 < layout.width; x0 += tileWidth) {
          const ttile_t tile = TIFFComputeTile(tiff, x0, y0, 0, static_cast<std::uint16_t>(plane));
          if (TIFFReadEncodedTile(tiff, tile, buffer.data(), tileSize) < 0) return false;
          const std::uint32_t rows = std::min(tileHeight, layout.height - y0);
          const std::uint32_t columns = std::min(tileWidth, layout.width - x0);
          for (std::uint32_t r = 0; r < rows; ++r) {
            std::byte* target = view.row(static_cast<int>(y0 + r)) + x0 * bitmapPixelBytes;
            const std::uint8_t* source = buffer.data() + r * tileRowBytes;
            if (layout.direct()) {
              std::memcpy(target, source, columns * pixelBytes);
            } else {
              placeRun(layout, first, source, target, columns);
            }
          }
        }
      }
    }
    return true;
  }
  std::uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, layout.height);
  const std::size_t rowBytes = static_cast<std::size_t>(layout.width) * pixelBytes;
  const tmsize_t stripSize = TIFFStripSize(tiff);
  if (stripSize <= 0 || static_cast<std::size_t>(stripSize) < rowBytes * rowsPerStrip) return false;
  buffer.resize(static_cast<std::size_t>(stripSize));
  for (int plane = 0; plane < layout.planes(); ++plane) {
    const int first = layout.planar ? plane : 0;
    if (layout.planar && layout.targets(plane) == 0) continue;
    for (std::uint32_t y0 = 0; y0 < layout.height; y0 += rowsPerStrip) {
      const std::uint32_t rows = std::min(rowsPerStrip, layout.height - y0);
      const tstrip_t strip = TIFFComputeStrip(tiff, y0, static_cast<std::uint16_t>(plane));
      const tmsize_t read = TIFFReadEncodedStrip(tiff, strip, buffer.data(), stripSize);
      if (read < 0 || static_cast<std::size_t>(read) < rowBytes * rows) return false;
      for (std::uint32_t r = 0; r < rows; ++r) {
        std::byte* target = view.row(static_cast<int>(y0 + r));
        const std::uint8_t* source = buffer.data() + r * rowBytes;
        if (layout.direct()) {
          std::memcpy(target, source, rowBytes);
        } else {
          placeRun(layout, first, source, target, layout.width);
        }
      }
    }
  }
  return true;
}

// Palettes, YCbCr, CMYK and low bit depths through libtiff's 8-bit RGBA
// reader, which gives premultiplied alpha, top row first.
ImagePtr readTIFFAsRGBA8(TIFF* tiff, std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& icc,
                         const std::string& failure) {
  checkedImageBytes(width, height, 2 * bytesPerPixel(PixelFormat::rgba8));
  Bitmap bitmap(PixelFormat::rgba8, static_cast<int>(width), static_cast<int>(height));
  auto raster = allocateImage(width, height, sizeof(std::uint32_t),
                              [&] { return std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height); });
  if (!TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), ORIENTATION_TOPLEFT, 0))
    throw ImageFileError(failure.empty() ? "libtiff could not decode the TIFF image" : failure);
  for (std::uint32_t y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<std::uint8_t*>(bitmap.mutableView().row(static_cast<int>(y)));
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint32_t p = raster[static_cast<std::size_t>(y) * width + x];
      row[4 * x] = static_cast<std::uint8_t>(TIFFGetR(p));
      row[4 * x + 1] = static_cast<std::uint8_t>(TIFFGetG(p));
      row[4 * x + 2] = static_cast<std::uint8_t>(TIFFGetB(p));
      row[4 * x + 3] = static_cast<std::uint8_t>(TIFFGetA(p));
    }
  }
  return Image::make(bitmap, profileOr(icc, false), AlphaMode::premultiplied);
}

// libtiff's first error message of one file ("module: text" with the
// module left out, which names a function or the file); warnings are dropped.
int keepTIFFError(TIFF*, void* context, const char*, const char* format, va_list arguments) {
  auto* failure = static_cast<std::string*>(context);
  if (failure->empty()) {
    char message[512];
    std::vsnprintf(message, sizeof message, format, arguments);
    *failure = message;
  }
  return 1;
}
int dropTIFFWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

ImagePtr readTIFF(const std::filesystem::path& path) {
  std::string failure;
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  if (!options) throw std::bad_alloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepTIFFError, &failure);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), dropTIFFWarning, nullptr);
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFOpenExt(path.c_str(), "r", options.get()), [](TIFF* t) {
    if (t) TIFFClose(t);
  });
  if (!tiff) throw ImageFileError(failure.empty() ? "libtiff could not open the TIFF file" : failure);
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 8, samples = 1, planar = PLANARCONFIG_CONTIG, photometric = PHOTOMETRIC_RGB, format = 1;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  if (width == 0 || height == 0) throw ImageFileError("the TIFF image has no size");
  // The file's own samples, before anything else is made of the sides: a
  // product past 64 bits is as much a claim to refuse as a large one.
  checkedImageBytes(width, height, std::max<std::uint64_t>(1, (std::uint64_t{samples} * bits + 7) / 8));
  if (width > INT32_MAX || height > INT32_MAX) throw ImageFileError("the TIFF image is too large");
  std::vector<std::uint8_t> icc;
  std::uint32_t iccLength = 0;
  void* iccData = nullptr;
  if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &iccLength, &iccData) && iccData != nullptr) {
    icc.assign(static_cast<std::uint8_t*>(iccData), static_cast<std::uint8_t*>(iccData) + iccLength);
  }
  std::uint16_t extraCount = 0;
  std::uint16_t* extraTypes = nullptr;
  TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);

  TIFFLayout layout;
  layout.width = width;
  layout.height = height;
  layout.samples = samples;
  layout.planar = planar == PLANARCONFIG_SEPARATE;
  layout.gray = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
  const bool integer = format == SAMPLEFORMAT_UINT && (bits == 8 || bits == 16);
  const bool floating = format == SAMPLEFORMAT_IEEEFP && (bits == 16 || bits == 32);
  layout.minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
  const int colorChannels = layout.gray ? 1 : 3;
  const bool sampled = (photometric == PHOTOMETRIC_RGB || layout.gray) && samples >= colorChannels &&
                       (integer || (floating && !layout.minIsWhite));
  if (!sampled) {
    if (floating) throw ImageFileError("TIFF files with floating-point samples of this layout are not supported");
    return readTIFFAsRGBA8(tiff.get(), width, height, icc, failure);
  }
  layout.alpha = extraCount > 0 && extraTypes != nullptr && samples > colorChannels;
  layout.sampleBytes = bits / 8;
  const int channels = layout.alpha ? 4 : colorChannels;
  layout.format = floating ? floatFormatFor(channels, bits == 16) : formatFor(channels, bits == 16);
  checkedImageBytes(width, height, bytesPerPixel(layout.format));
  Bitmap bitmap(layout.format, static_cast<int>(width), static_cast<int>(height));
  if (!readTIFFPixels(tiff.get(), layout, bitmap))
    throw ImageFileError(failure.empty() ? "the TIFF image data does not match its layout" : failure);
  const AlphaMode mode =
      layout.alpha && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA ? AlphaMode::premultiplied : AlphaMode::straight;
  // Floating-point samples are linear light, their extended range kept.
  const NamedColorSpace fallback =
      floating ? (layout.gray ? NamedColorSpace::extendedLinearGray : NamedColorSpace::extendedLinearSRGB)
               : (layout.gray ? NamedColorSpace::genericGrayGamma2_2 : NamedColorSpace::sRGB);
  return Image::make(bitmap, profileOr(icc, layout.gray, fallback), mode);
}

// ---------------------------------------------------------------- HEIF

ColorProfileRef heifProfile(const heif_image_handle* handle) {
  const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
  if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
    std::vector<std::uint8_t> icc(heif_image_handle_get_raw_color_profile_size(handle));
    if (!icc.empty() && heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok) {
      return profileOr(icc, false);
    }
  }
  if (type == heif_color_profile_type_nclx) {
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx != nullptr) {
      const auto primaries = nclx->color_primaries;
      const auto transfer = nclx->transfer_characteristics;
      heif_nclx_color_profile_free(nclx);
      const bool linear = transfer == heif_transfer_characteristic_linear;
      if (primaries == heif_color_primaries_SMPTE_EG_432_1) {
        return ColorProfile::named(linear ? NamedColorSpace::linearDisplayP3 : NamedColorSpace::displayP3);
      }
      if (primaries == heif_color_primaries_ITU_R_BT_2020_2_and_2100_0) {
        return ColorProfile::named(linear ? NamedColorSpace::linearITUR2020 : NamedColorSpace::itur2020);
      }
      if (linear) return ColorProfile::named(NamedColorSpace::linearSRGB);
    }
  }
  return ColorProfile::named(NamedColorSpace::sRGB);
}

// Throws libheif's message of a failed call.
void checkHEIF(const heif_error& error) {
  if (error.code == heif_error_Ok) return;
  throw ImageFileError(error.message != nullptr && *error.message != 0 ? error.message
                                                                       : "libheif could not decode the HEIF file");
}

ImagePtr readHEIF(const std::filesystem::path& path) {
  std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
  if (!context) throw std::bad_alloc();
  checkHEIF(heif_context_read_from_file(context.get(), path.c_str(), nullptr));
  heif_image_handle* rawHandle = nullptr;
  checkHEIF(heif_context_get_primary_image_handle(context.get(), &rawHandle));
  std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(rawHandle, heif_image_handle_release);
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const int depth = heif_image_handle_get_luma_bits_per_pixel(handle.get());
  const bool deep = depth > 8;
  // libheif decodes the whole image before we see a pixel.
  checkedImageBytes(static_cast<std::uint32_t>(std::max(heif_image_handle_get_width(handle.get()), 0)),
                    static_cast<std::uint32_t>(std::max(heif_image_handle_get_height(handle.get()), 0)),
                    bytesPerPixel(formatFor(alpha ? 4 : 3, deep)));
  const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                  : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  heif_image* rawImage = nullptr;
  checkHEIF(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, nullptr));
  std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
  int stride = 0;
  const std::uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (pixels == nullptr || width <= 0 || height <= 0) throw ImageFileError("libheif decoded no pixels");
  const int channels = alpha ? 4 : 3;
  Bitmap bitmap(formatFor(channels, deep), width, height);
  const int bitsInFile = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source = pixels + static_cast<std::size_t>(y) * stride;
    std::byte* target = bitmap.mutableView().row(y);
    if (!deep) {
      std::memcpy(target, source, static_cast<std::size_t>(width) * channels);
      continue;
    }
    // Scale the file's bit depth to the full 16-bit range.
    const double scale = 65535.0 / ((1 << bitsInFile) - 1);
    auto* out = reinterpret_cast<std::uint16_t*>(target);
    for (int i = 0; i < width * channels; ++i) {
      std::uint16_t v;
      std::memcpy(&v, source + 2 * i, 2);
      out[i] = static_cast<std::uint16_t>(v * scale + 0.5);
    }
  }
  const AlphaMode mode =
      heif_image_handle_is_premultiplied_alpha(handle.get()) ? AlphaMode::premultiplied : AlphaMode::straight;
  return Image::make(bitmap, heifProfile(handle.get()), mode);
}

}  // namespace

ImagePtr readImageFileOrThrow(const std::filesystem::path& path) {
  try {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (error) throw ImageFileError(error.message());
    if (!std::filesystem::is_regular_file(status)) throw ImageFileError("it is not a file");
    if (std::filesystem::file_size(path, error) == 0 && !error) throw ImageFileError("the file is empty");
    // Every reader checks the image's size before it allocates for it.
    if (hasSignature(path, {0x89, 'P', 'N', 'G'})) return readPNG(path);
    if (hasSignature(path, {0xFF, 0xD8, 0xFF})) return readJPEG(path);
    if (hasSignature(path, {'I', 'I', 42, 0}) || hasSignature(path, {'M', 'M', 0, 42})) return readTIFF(path);
    if (hasSignature(path, {'f', 't', 'y', 'p'}, 4)) return readHEIF(path);
    if (auto kind = unreadableImageKind(path))
      throw ImageFileError(std::string("the file is ") + kind + " image, a kind Pelora does not read");
    throw ImageFileError("the file is not a PNG, JPEG, TIFF or HEIF image");
  } catch (const ImageFileError& failure) {
    logger().notice("%s: %s", path.filename().c_str(), failure.what());
    throw;
  } catch (const ImageAllocationError& failure) {
    logger().notice("%s: %s", path.filename().c_str(), failure.what());
    throw;
  } catch (const std::bad_alloc&) {
    // An allocation of the libraries' own, below the size checks.
    const ImageAllocationError failure(ImageAllocationError::Reason::allocationFailed, 0, 0, 0, 0, 0);
    logger().notice("%s: %s", path.filename().c_str(), failure.what());
    throw failure;
  } catch (const std::exception& failure) {
    logger().notice("%s: reading the image failed: %s", path.filename().c_str(), failure.what());
    throw ImageFileError(failure.what());
  }
}

ImagePtr readImageFile(const std::filesystem::path& path) {
  try {
    return readImageFileOrThrow(path);
  } catch (const ImageFileError&) {
    return nullptr;  // logged with its reason
  } catch (const ImageAllocationError&) {
    return nullptr;  // logged with its size
  }
}

}  // namespace pelora
