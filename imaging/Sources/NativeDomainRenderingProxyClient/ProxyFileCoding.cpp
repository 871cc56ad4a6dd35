#include "NativeDomainRenderingProxyClient/ProxyFileCoding.h"

#include <libheif/heif.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>
#include <vector>
#include <exception>

#include "Concurrency/Cancellation.h"
#include "Concurrency/SystemRefusal.h"
#include "Concurrency/Threads.h"
#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/HEIFItems.h"
#include "ImageEngine/ImageAllocation.h"
#include "ImageEngine/HEVCEncoderStart.h"
#include "ImageEngine/KeptHEVCEncoders.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/ImageFile.h"
#include "NativeDomainRenderingProxyClient/ProxyPlaneRows.h"
#include "ParallelLoops/ParallelLoops.h"
#include "URL/FileError.h"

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

bool isWritableFormat(PixelFormat format) {
  return format == PixelFormat::rgb10 || format == PixelFormat::rgba8 || format == PixelFormat::rgba16;
}

// One row of a render bitmap as red, green, blue in 0...`maximum`
// (premultiplied, that is composited over black), each in a plane of its
// own, so that the conversion below runs over whole rows at once.
void readRow(const Bitmap& bitmap, int y, float maximum, float* red, float* green, float* blue) {
  const std::byte* row = bitmap.view().row(y);
  const int width = bitmap.width();
  float* planes[3] = {red, green, blue};
  switch (bitmap.format()) {
    case PixelFormat::rgb10: {
      const float scale = maximum / 1023.0f;
      std::vector<std::uint32_t> aligned;
      const std::uint32_t* pixels = reinterpret_cast<const std::uint32_t*>(row);
      if (reinterpret_cast<std::uintptr_t>(row) % alignof(std::uint32_t) != 0) {
        aligned.resize(static_cast<std::size_t>(width));
        std::memcpy(aligned.data(), row, aligned.size() * 4);
        pixels = aligned.data();
      }
      for (int x = static_cast<int>(proxyplanes::unpackRGB10(pixels, static_cast<std::size_t>(width), scale, red,
                                                             green, blue));
           x < width; ++x) {
        std::uint32_t packed;
        std::memcpy(&packed, row + 4 * static_cast<std::size_t>(x), 4);
        red[x] = static_cast<float>(packed & 0x3FF) * scale;
        green[x] = static_cast<float>((packed >> 10) & 0x3FF) * scale;
        blue[x] = static_cast<float>((packed >> 20) & 0x3FF) * scale;
      }
      return;
    }
    case PixelFormat::rgba8: {
      const float scale = maximum / 255.0f;
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) planes[c][x] = static_cast<float>(std::to_integer<int>(row[4 * x + c])) * scale;
      return;
    }
    case PixelFormat::rgba16: {
      const float scale = maximum / 65535.0f;
      for (int x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) {
          std::uint16_t v;
          std::memcpy(&v, row + 8 * static_cast<std::size_t>(x) + 2 * c, 2);
          planes[c][x] = static_cast<float>(v) * scale;
        }
      return;
    }
    default:
      for (float* plane : planes) std::fill(plane, plane + width, 0.0f);
  }
}

// The bitmap as the encoder's own input, Y′CbCr 4:2:0 of `depth` bits, full
// range, in the matrix the file's NCLX box names (BT.601: Kr = 0.299,
// Kb = 0.114). With code values R, G, B in 0...M (M = 2^depth − 1) and
// h = 2^(depth − 1):
//   Y  = Kr·R + (1 − Kr − Kb)·G + Kb·B
//   Cb = h + (B̄ − Ȳ) / (2·(1 − Kb)),  Cr = h + (R̄ − Ȳ) / (2·(1 − Kr))
// where R̄, Ḡ, B̄ (and their Ȳ) average the 2 × 2 pixels each chroma sample
// covers (fewer at an odd edge; summed top left, bottom left, top right,
// bottom right); every value rounded and clamped to 0...M.
// Handing the encoder planes it takes as they are spares libheif's own
// conversion, a pass of its own over an RGB copy as large again.
template <class Sample>
void writePlanes(const Bitmap& bitmap, int depth, heif_image* image, int firstPair, int endPair) {
  constexpr float kr = 0.299f, kb = 0.114f, kg = 1.0f - kr - kb;
  const float maximum = static_cast<float>((1 << depth) - 1);
  const float half = static_cast<float>(1 << (depth - 1));
  const int width = bitmap.width(), height = bitmap.height();
  const std::size_t w = static_cast<std::size_t>(width);
  int strideY = 0, strideCb = 0, strideCr = 0;
  std::uint8_t* planeY = heif_image_get_plane(image, heif_channel_Y, &strideY);
  std::uint8_t* planeCb = heif_image_get_plane(image, heif_channel_Cb, &strideCb);
  std::uint8_t* planeCr = heif_image_get_plane(image, heif_channel_Cr, &strideCr);
  const auto store = [maximum](float value) {
    return static_cast<Sample>(std::min(std::max(value, 0.0f), maximum) + 0.5f);
  };
  // Red, green and blue of the top row, then of the bottom row.
  std::vector<float> rows(6 * w);
  float* const top[3] = {rows.data(), rows.data() + w, rows.data() + 2 * w};
  float* const bottom[3] = {rows.data() + 3 * w, rows.data() + 4 * w, rows.data() + 5 * w};
  for (int pairIndex = firstPair; pairIndex < endPair; ++pairIndex) {
    const int y = 2 * pairIndex;
    const bool pair = y + 1 < height;
    readRow(bitmap, y, maximum, top[0], top[1], top[2]);
    if (pair) readRow(bitmap, y + 1, maximum, bottom[0], bottom[1], bottom[2]);
    for (int line = 0; line < (pair ? 2 : 1); ++line) {
      const float* const* rgb = line == 0 ? top : bottom;
      const float *r = rgb[0], *g = rgb[1], *b = rgb[2];
      auto* out = reinterpret_cast<Sample*>(planeY + static_cast<std::size_t>(y + line) * strideY);
      std::size_t x = 0;
      if constexpr (std::is_same_v<Sample, std::uint16_t>) x = proxyplanes::lumaRow(r, g, b, w, maximum, out);
      for (; x < w; ++x) out[x] = store(kr * r[x] + kg * g[x] + kb * b[x]);
    }
    auto* cb = reinterpret_cast<Sample*>(planeCb + static_cast<std::size_t>(pairIndex) * strideCb);
    auto* cr = reinterpret_cast<Sample*>(planeCr + static_cast<std::size_t>(pairIndex) * strideCr);
    // The chroma samples of the pair of rows (of the top row alone at an odd
    // bottom edge), each from the pixels x and x + 1 (x alone at an odd
    // right edge); the sums in the order of the formula above.
    const auto chroma = [&](auto withBottom) {
      constexpr bool P = decltype(withBottom)::value;
      const auto sample = [&](std::size_t x, bool right) {
        float sum[3];
        for (int c = 0; c < 3; ++c) {
          float s = 0.0f + top[c][x];
          if constexpr (P) s += bottom[c][x];
          if (right) {
            s += top[c][x + 1];
            if constexpr (P) s += bottom[c][x + 1];
          }
          sum[c] = s;
        }
        const float count = static_cast<float>((right ? 2 : 1) * (P ? 2 : 1));
        const float r = sum[0] / count, g = sum[1] / count, b = sum[2] / count;
        const float luma = kr * r + kg * g + kb * b;
        cb[x / 2] = store(half + (b - luma) / (2.0f * (1.0f - kb)));
        cr[x / 2] = store(half + (r - luma) / (2.0f * (1.0f - kr)));
      };
      std::size_t x = 0;
      if constexpr (std::is_same_v<Sample, std::uint16_t>) {
        const proxyplanes::ChromaRows rows{.top = {top[0], top[1], top[2]},
                                           .bottom = {P ? bottom[0] : nullptr, P ? bottom[1] : nullptr,
                                                      P ? bottom[2] : nullptr},
                                           .maximum = maximum,
                                           .half = half,
                                           .cbDivisor = 2.0f * (1.0f - kb),
                                           .crDivisor = 2.0f * (1.0f - kr),
                                           .cb = cb,
                                           .cr = cr};
        x = 2 * proxyplanes::chromaRow(rows, w / 2);
      }
      for (; x + 1 < w; x += 2) sample(x, true);
      if (x < w) sample(x, false);
    };
    if (pair) {
      chroma(std::true_type{});
    } else {
      chroma(std::false_type{});
    }
  }
}

// The planes in bands of rows on the engine's workers (a thread of its own
// joins them, so that no task pool thread stays attached to them): the
// conversion of a native proxy is otherwise a pass of tens of milliseconds
// on one core before the encoder can start. The workers serve it after
// every render in the normal arena, as they serve the proxies' renders.
template <class Sample>
void writePlanes(const Bitmap& bitmap, int depth, heif_image* image) {
  const int pairs = (bitmap.height() + 1) / 2;
  constexpr int kPairsPerBand = 32;
  // Below about a million pixels the pass is shorter than starting a thread.
  if (pairs <= kPairsPerBand || static_cast<std::int64_t>(bitmap.width()) * bitmap.height() < (1 << 20)) {
    writePlanes<Sample>(bitmap, depth, image, 0, pairs);
    return;
  }
  runOnThreadOfItsOwn([&] {
    tbb::task_arena arena(tbb::task_arena::automatic, 1, tbb::task_arena::priority::low);
    arena.execute([&] {
      parallelForRanges(static_cast<std::size_t>(pairs), kPairsPerBand, [&](std::size_t first, std::size_t end) {
        writePlanes<Sample>(bitmap, depth, image, static_cast<int>(first), static_cast<int>(end));
      });
    });
  });
}

// The bitmap as a libheif Y′CbCr 4:2:0 image of `depth` bits.
HeifImagePtr heifImage(const Bitmap& bitmap, int depth) {
  if (bitmap.isEmpty() || !isWritableFormat(bitmap.format())) return nullptr;
  heif_image* raw = nullptr;
  if (heif_image_create(bitmap.width(), bitmap.height(), heif_colorspace_YCbCr, heif_chroma_420, &raw).code !=
      heif_error_Ok) {
    return nullptr;
  }
  HeifImagePtr image(raw);
  const int chromaWidth = (bitmap.width() + 1) / 2, chromaHeight = (bitmap.height() + 1) / 2;
  if (heif_image_add_plane(image.get(), heif_channel_Y, bitmap.width(), bitmap.height(), depth).code !=
          heif_error_Ok ||
      heif_image_add_plane(image.get(), heif_channel_Cb, chromaWidth, chromaHeight, depth).code != heif_error_Ok ||
      heif_image_add_plane(image.get(), heif_channel_Cr, chromaWidth, chromaHeight, depth).code != heif_error_Ok) {
    return nullptr;
  }
  if (depth > 8) {
    writePlanes<std::uint16_t>(bitmap, depth, image.get());
  } else {
    writePlanes<std::uint8_t>(bitmap, depth, image.get());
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
  int posixError = 0;  // of a failed write of the file
};

// A write the disk had no room for is thrown as such (a FileError naming
// the file), so that callers can tell a full disk from a failed encode.
void throwIfOutOfSpace(const EncodeFailure& failure, const std::string& path) {
  if (failure.posixError == ENOSPC || failure.posixError == EDQUOT)
    throw FileError::fromErrno(failure.posixError, path, /*writing*/ true);
}

// The HEIF file of one picture, coded as a proxy is (the settings below),
// with an sRGB NCLX box, into `bytes`; `poolThreads` the x265 pool's.
std::optional<EncodeFailure> codeHEIF(const heif_image* image, int width, int height, int poolThreads,
                                      const heif_color_profile_nclx* nclx, std::vector<std::uint8_t>& bytes) {
  HeifContextPtr context(heif_context_alloc());
  if (!context) return EncodeFailure{Stage::setUp, "The bitmap cannot be encoded."};
  // An x265 encoder kept from an earlier proxy of this size where one is
  // idle: opening one costs a small proxy a quarter of its encode.
  heif_encoder* rawEncoder = nullptr;
  if (auto error = getKeptHEVCEncoder(context.get(), &rawEncoder); error.code != heif_error_Ok) {
    return EncodeFailure{Stage::setUp, error.message};
  }
  HeifEncoderPtr encoder(rawEncoder);
  heif_encoder_set_lossy_quality(encoder.get(), kProxyEncoderQuality);
  heif_encoder_set_parameter(encoder.get(), "preset", kProxyEncoderPreset);
  // x265 starts a pool of a thread per core and several frame encoders for
  // every image it encodes; a still proxy has one frame and a few dozen rows
  // of blocks to spread, and several proxies are encoded at once.
  heif_encoder_set_parameter_string(encoder.get(), "x265:frame-threads",
                                    std::to_string(kProxyEncoderFrameThreads).c_str());
  heif_encoder_set_parameter_string(encoder.get(), "x265:pools",
                                    poolThreads > 0 ? std::to_string(poolThreads).c_str() : "none");
  heif_encoder_set_parameter_string(encoder.get(), "x265:sao", kProxyEncoderSAO);
  heif_encoder_set_parameter_string(encoder.get(), "x265:limit-sao", kProxyEncoderLimitSAO);
  if (const auto block = proxyEncoderMinimumBlock(width, height))
    heif_encoder_set_parameter_string(encoder.get(), "x265:min-cu-size", std::to_string(*block).c_str());
  heif_encoder_set_parameter_string(encoder.get(), "x265:rd", kProxyEncoderRateDistortion);
  heif_encoder_set_parameter_string(encoder.get(), "x265:max-tu-size", kProxyEncoderMaximumTransform);
  HeifOptionsPtr options(heif_encoding_options_alloc());
  options->save_alpha_channel = 0;
  options->image_orientation = heif_orientation_normal;
  // libheif leaves the NCLX box out unless told otherwise (a workaround for
  // old system readers); proxies need it to say "sRGB".
  options->macOS_compatibility_workaround_no_nclx_profile = 0;
  options->output_nclx_profile = const_cast<heif_color_profile_nclx*>(nclx);
  // The encoder starts the threads of an x265 encoder it opens beforehand,
  // where a refusal can be answered.
  const heif_error encoded = heif_context_encode_image(context.get(), image, encoder.get(), options.get(), nullptr);
  if (isHEVCEncoderThreadRefusal(encoded))
    throw SystemRefusalError(EAGAIN, "The system refused to start the proxy encoder's threads for now");
  if (encoded.code != heif_error_Ok) return EncodeFailure{Stage::finish, encoded.message};
  // libheif's own file writing does not report a failed write (a missing
  // folder, a full disk), so the bytes are written and checked by the caller.
  heif_writer writer{};
  writer.writer_api_version = 1;
  writer.write = [](heif_context*, const void* data, size_t size, void* target) {
    auto& out = *static_cast<std::vector<std::uint8_t>*>(target);
    const auto* begin = static_cast<const std::uint8_t*>(data);
    out.insert(out.end(), begin, begin + size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "Success"};
  };
  bytes.clear();
  if (auto error = heif_context_write(context.get(), &writer, &bytes); error.code != heif_error_Ok) {
    return EncodeFailure{Stage::finish, error.message};
  }
  return std::nullopt;
}

std::optional<EncodeFailure> writeFile(const std::vector<std::vector<std::uint8_t>>& pieces, const std::string& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return EncodeFailure{Stage::finish, std::strerror(errno), errno};
  bool written = true;
  for (const auto& bytes : pieces)
    written = written && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  const int savedErrno = errno;
  if (std::fclose(file) != 0 || !written) {
    const int failure = written ? errno : savedErrno;
    return EncodeFailure{Stage::finish, std::strerror(failure), failure};
  }
  return std::nullopt;
}

// The tile of `bitmap` whose top left pixel is (`left`, `top`), `width` ×
// `height` pixels; past the bitmap's right and bottom edges its last column
// and row are repeated (the grid shows none of them: it is cropped to the
// bitmap's size), so that the coder spends nothing on an edge of its own.
Bitmap tileOf(const Bitmap& bitmap, int left, int top, int width, int height) {
  Bitmap tile = Bitmap::uninitialized(bitmap.format(), width, height);
  const std::size_t pixel = bytesPerPixel(bitmap.format());
  const int inside = std::min(width, bitmap.width() - left);
  const MutableBitmapView out = tile.mutableView();
  const BitmapView in = bitmap.view();
  for (int y = 0; y < height; ++y) {
    const std::byte* from = in.row(std::min(top + y, bitmap.height() - 1)) + pixel * static_cast<std::size_t>(left);
    std::byte* to = out.row(y);
    std::memcpy(to, from, pixel * static_cast<std::size_t>(inside));
    for (int x = inside; x < width; ++x)
      std::memcpy(to + pixel * static_cast<std::size_t>(x), from + pixel * static_cast<std::size_t>(inside - 1), pixel);
  }
  return tile;
}

// The boxes of an ISO base media file within `bytes`: each's type, and
// where its payload lies (after its header).
struct BoxSpan {
  std::uint32_t type = 0;
  std::size_t begin = 0, payload = 0, end = 0;
};

std::uint32_t bigEndian32(const std::uint8_t* at) {
  return std::uint32_t(at[0]) << 24 | std::uint32_t(at[1]) << 16 | std::uint32_t(at[2]) << 8 | at[3];
}

std::vector<BoxSpan> boxesIn(const std::vector<std::uint8_t>& bytes, std::size_t begin, std::size_t end) {
  std::vector<BoxSpan> boxes;
  for (std::size_t at = begin; at + 8 <= end;) {
    std::uint64_t size = bigEndian32(&bytes[at]);
    std::size_t header = 8;
    if (size == 1) {
      if (at + 16 > end) break;
      size = std::uint64_t(bigEndian32(&bytes[at + 8])) << 32 | bigEndian32(&bytes[at + 12]);
      header = 16;
    } else if (size == 0) {
      size = end - at;
    }
    if (size < header || size > end - at) break;
    boxes.push_back({bigEndian32(&bytes[at + 4]), at, at + header, at + static_cast<std::size_t>(size)});
    at += static_cast<std::size_t>(size);
  }
  return boxes;
}

const BoxSpan* boxOf(const std::vector<BoxSpan>& boxes, std::uint32_t type) {
  for (const auto& box : boxes)
    if (box.type == type) return &box;
  return nullptr;
}

// What a tile's HEIF file of one picture (as libheif writes it: one coded
// item, its data alone in `mdat`) gives its grid: its decoder configuration
// and colour boxes, whole, and its coded data.
struct CodedTile {
  std::vector<std::uint8_t> configuration, colour, data;
};

std::optional<CodedTile> codedTile(const std::vector<std::uint8_t>& file) {
  const auto top = boxesIn(file, 0, file.size());
  const BoxSpan* meta = boxOf(top, fourCC("meta"));
  const BoxSpan* mdat = boxOf(top, fourCC("mdat"));
  if (meta == nullptr || mdat == nullptr || meta->payload + 4 > meta->end) return std::nullopt;
  const auto inMeta = boxesIn(file, meta->payload + 4, meta->end);
  const BoxSpan* iprp = boxOf(inMeta, fourCC("iprp"));
  const BoxSpan* iinf = boxOf(inMeta, fourCC("iinf"));
  if (iprp == nullptr || iinf == nullptr || iinf->payload + 6 > iinf->end) return std::nullopt;
  // One item (the version 0 count is of 16 bits): `mdat` holds its data alone.
  if (file[iinf->payload] != 0 || file[iinf->payload + 4] != 0 || file[iinf->payload + 5] != 1) return std::nullopt;
  const BoxSpan* ipco = boxOf(boxesIn(file, iprp->payload, iprp->end), fourCC("ipco"));
  if (ipco == nullptr) return std::nullopt;
  const auto properties = boxesIn(file, ipco->payload, ipco->end);
  const BoxSpan* hvcC = boxOf(properties, fourCC("hvcC"));
  const BoxSpan* colr = boxOf(properties, fourCC("colr"));
  if (hvcC == nullptr || colr == nullptr) return std::nullopt;
  const auto copy = [&](const BoxSpan& box, bool whole) {
    return std::vector<std::uint8_t>(file.begin() + static_cast<std::ptrdiff_t>(whole ? box.begin : box.payload),
                                     file.begin() + static_cast<std::ptrdiff_t>(box.end));
  };
  return CodedTile{copy(*hvcC, true), copy(*colr, true), copy(*mdat, false)};
}

// Writes boxes of an ISO base media file, big-endian.
class BoxWriter {
 public:
  std::vector<std::uint8_t> bytes;

  void put8(std::uint32_t v) { bytes.push_back(static_cast<std::uint8_t>(v)); }
  void put16(std::uint32_t v) {
    put8(v >> 8);
    put8(v);
  }
  void put32(std::uint32_t v) {
    put16(v >> 16);
    put16(v);
  }
  void putType(const char (&type)[5]) { bytes.insert(bytes.end(), type, type + 4); }
  void putBytes(const std::vector<std::uint8_t>& more) { bytes.insert(bytes.end(), more.begin(), more.end()); }
  std::size_t begin(const char (&type)[5]) {
    const std::size_t at = bytes.size();
    put32(0);
    putType(type);
    return at;
  }
  std::size_t beginFull(const char (&type)[5], std::uint32_t version, std::uint32_t flags) {
    const std::size_t at = begin(type);
    put32(version << 24 | flags);
    return at;
  }
  void end(std::size_t at) { set32(at, static_cast<std::uint32_t>(bytes.size() - at)); }
  void set32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
  }
};

// The proxy's pixels as a grid of tiles, each coded on its own; nothing
// when the bitmap takes more tiles than a grid holds.
struct GridLayout {
  int columns = 0, rows = 0;
};

static_assert(kProxyTileWidth % 64 == 0 && kProxyTileHeight % 64 == 0 &&
              static_cast<std::int64_t>(kProxyTileWidth) * kProxyTileHeight < kKeptEncoderMaximumPixels);

std::optional<GridLayout> gridLayout(int width, int height) {
  const int columns = (width + kProxyTileWidth - 1) / kProxyTileWidth;
  const int rows = (height + kProxyTileHeight - 1) / kProxyTileHeight;
  // A grid counts its rows and columns in a byte each, and names its tiles
  // by items of 16-bit numbers.
  if (columns > 256 || rows > 256 || static_cast<std::int64_t>(columns) * rows + 1 > 0xFFFF) return std::nullopt;
  return GridLayout{columns, rows};
}

// The HEIF file of `bitmap` as a grid of kProxyTileWidth × kProxyTileHeight
// tiles (the grid's output cropped to the bitmap's size), each tile coded
// as a proxy of its size is, one after another: the coder's memory is that
// of one tile, not of the whole picture (which for 60 MP was about a
// gigabyte beside the bitmap). The tiles share their decoder configuration
// where it is the same for every one (x265 writes the same parameter sets
// for pictures of one size and settings).
// The file as pieces to be written one after another: its boxes up to the
// data of its items, then each item's data.
struct FilePieces {
  std::vector<std::vector<std::uint8_t>> pieces;
};

std::optional<EncodeFailure> codeGrid(const Bitmap& bitmap, int depth, const GridLayout& grid, FilePieces& file) {
  const auto nclx = sRGBProfile();
  const int count = grid.columns * grid.rows;
  std::vector<std::vector<std::uint8_t>> configurations;  // distinct, in order of first use
  std::vector<int> configurationOf;                        // of each tile
  std::vector<std::uint8_t> colour;
  std::vector<std::vector<std::uint8_t>> data;
  data.reserve(static_cast<std::size_t>(count));
  std::vector<std::uint8_t> tileFile;
  for (int row = 0; row < grid.rows; ++row) {
    for (int column = 0; column < grid.columns; ++column) {
      HeifImagePtr image;
      {
        const Bitmap tile =
            tileOf(bitmap, column * kProxyTileWidth, row * kProxyTileHeight, kProxyTileWidth, kProxyTileHeight);
        image = heifImage(tile, depth);
      }
      if (!image) return EncodeFailure{Stage::setUp, "The bitmap cannot be encoded."};
      heif_image_set_nclx_color_profile(image.get(), nclx.get());
      if (auto failure = codeHEIF(image.get(), kProxyTileWidth, kProxyTileHeight, kProxyEncoderTilePoolThreads,
                                  nclx.get(), tileFile))
        return failure;
      auto coded = codedTile(tileFile);
      if (!coded) return EncodeFailure{Stage::finish, "A tile of the proxy was coded in an unexpected layout."};
      const auto same = std::find(configurations.begin(), configurations.end(), coded->configuration);
      configurationOf.push_back(static_cast<int>(same - configurations.begin()));
      if (same == configurations.end()) configurations.push_back(std::move(coded->configuration));
      if (colour.empty()) colour = std::move(coded->colour);
      data.push_back(std::move(coded->data));
    }
  }
  // Items: 1 the grid, 2... the tiles in rows from the top, each from the
  // left. Properties (from 1): the tile's size, the grid's, the colour, the
  // depth of the three channels (every image item has one; readers size the
  // grid's output by it), then the decoder configurations.
  const bool wide = bitmap.width() > 0xFFFF || bitmap.height() > 0xFFFF;
  BoxWriter out;
  const std::size_t ftyp = out.begin("ftyp");
  out.putType("heic");
  out.put32(0);
  out.putType("mif1");
  out.putType("heic");
  out.end(ftyp);
  const std::size_t meta = out.beginFull("meta", 0, 0);
  const std::size_t hdlr = out.beginFull("hdlr", 0, 0);
  out.put32(0);
  out.putType("pict");
  for (int i = 0; i < 3; ++i) out.put32(0);
  out.put8(0);
  out.end(hdlr);
  const std::size_t pitm = out.beginFull("pitm", 0, 0);
  out.put16(1);
  out.end(pitm);
  const std::size_t iinf = out.beginFull("iinf", 0, 0);
  out.put16(static_cast<std::uint32_t>(count + 1));
  for (int item = 1; item <= count + 1; ++item) {
    // Tiles are hidden: no reader shows them as images of their own.
    const std::size_t infe = out.beginFull("infe", 2, item == 1 ? 0 : 1);
    out.put16(static_cast<std::uint32_t>(item));
    out.put16(0);
    if (item == 1) {
      out.putType("grid");
    } else {
      out.putType("hvc1");
    }
    out.put8(0);
    out.end(infe);
  }
  out.end(iinf);
  const std::size_t iref = out.beginFull("iref", 0, 0);
  const std::size_t dimg = out.begin("dimg");
  out.put16(1);
  out.put16(static_cast<std::uint32_t>(count));
  for (int item = 2; item <= count + 1; ++item) out.put16(static_cast<std::uint32_t>(item));
  out.end(dimg);
  out.end(iref);
  const std::size_t iprp = out.begin("iprp");
  const std::size_t ipco = out.begin("ipco");
  const auto ispe = [&](int width, int height) {
    const std::size_t box = out.beginFull("ispe", 0, 0);
    out.put32(static_cast<std::uint32_t>(width));
    out.put32(static_cast<std::uint32_t>(height));
    out.end(box);
  };
  ispe(kProxyTileWidth, kProxyTileHeight);
  ispe(bitmap.width(), bitmap.height());
  out.putBytes(colour);
  const std::size_t pixi = out.beginFull("pixi", 0, 0);
  out.put8(3);
  for (int channel = 0; channel < 3; ++channel) out.put8(static_cast<std::uint32_t>(depth));
  out.end(pixi);
  for (const auto& configuration : configurations) out.putBytes(configuration);
  out.end(ipco);
  // Indices of 15 bits, the top bit marking a property a reader must know.
  const std::size_t ipma = out.beginFull("ipma", 0, 1);
  out.put32(static_cast<std::uint32_t>(count + 1));
  out.put16(1);
  out.put8(3);
  out.put16(2);
  out.put16(3);
  out.put16(4);
  for (int tile = 0; tile < count; ++tile) {
    out.put16(static_cast<std::uint32_t>(tile + 2));
    out.put8(4);
    out.put16(0x8000u | static_cast<std::uint32_t>(5 + configurationOf[static_cast<std::size_t>(tile)]));
    out.put16(1);
    out.put16(3);
    out.put16(4);
  }
  out.end(ipma);
  out.end(iprp);
  // Every item's data in `mdat`: offsets of 32 bits, set once it is placed.
  const std::size_t iloc = out.beginFull("iloc", 0, 0);
  out.put8(0x44);
  out.put8(0x00);
  out.put16(static_cast<std::uint32_t>(count + 1));
  std::vector<std::size_t> offsetAt;
  std::vector<std::uint32_t> lengths;
  lengths.push_back(wide ? 12 : 8);
  for (const auto& d : data) lengths.push_back(static_cast<std::uint32_t>(d.size()));
  for (int item = 1; item <= count + 1; ++item) {
    out.put16(static_cast<std::uint32_t>(item));
    out.put16(0);
    out.put16(1);
    offsetAt.push_back(out.bytes.size());
    out.put32(0);
    out.put32(lengths[static_cast<std::size_t>(item - 1)]);
  }
  out.end(iloc);
  out.end(meta);
  std::uint64_t total = out.bytes.size() + 8;
  for (const auto length : lengths) total += length;
  if (total > 0xFFFFFFFFu) return EncodeFailure{Stage::finish, "The proxy's coded tiles are too large for a file."};
  const std::size_t mdat = out.begin("mdat");
  std::size_t at = out.bytes.size();
  for (std::size_t item = 0; item < offsetAt.size(); ++item) {
    out.set32(offsetAt[item], static_cast<std::uint32_t>(at));
    at += lengths[item];
  }
  // The grid: version 0, its sizes of 16 bits (flag 0) or 32 (flag 1).
  out.put8(0);
  out.put8(wide ? 1 : 0);
  out.put8(static_cast<std::uint32_t>(grid.rows - 1));
  out.put8(static_cast<std::uint32_t>(grid.columns - 1));
  if (wide) {
    out.put32(static_cast<std::uint32_t>(bitmap.width()));
    out.put32(static_cast<std::uint32_t>(bitmap.height()));
  } else {
    out.put16(static_cast<std::uint32_t>(bitmap.width()));
    out.put16(static_cast<std::uint32_t>(bitmap.height()));
  }
  out.set32(mdat, static_cast<std::uint32_t>(at - mdat));
  file.pieces.clear();
  file.pieces.push_back(std::move(out.bytes));
  for (auto& d : data) file.pieces.push_back(std::move(d));
  return std::nullopt;
}

// Encodes `bitmap` as HEVC of `depth` bits with an sRGB NCLX box and writes
// the file. Answers the failure, if any.
std::optional<EncodeFailure> encodeHEIC(const Bitmap& bitmap, int depth, const std::string& path) {
  try {
    startHEVCEncoder(depth);
  } catch (const SystemRefusalError&) {
    throw;
  } catch (const std::exception& error) {
    return EncodeFailure{Stage::setUp, error.what()};
  }
  if (bitmap.isEmpty() || !isWritableFormat(bitmap.format()))
    return EncodeFailure{Stage::setUp, "The bitmap cannot be encoded."};
  FilePieces file;
  const auto grid = proxyIsCodedInTiles(bitmap.width(), bitmap.height()) ? gridLayout(bitmap.width(), bitmap.height())
                                                                         : std::nullopt;
  if (grid) {
    if (auto failure = codeGrid(bitmap, depth, *grid, file)) return failure;
  } else {
    std::vector<std::uint8_t>& bytes = file.pieces.emplace_back();
    HeifImagePtr image = heifImage(bitmap, depth);
    if (!image) return EncodeFailure{Stage::setUp, "The bitmap cannot be encoded."};
    const auto nclx = sRGBProfile();
    heif_image_set_nclx_color_profile(image.get(), nclx.get());
    if (auto failure = codeHEIF(image.get(), bitmap.width(), bitmap.height(),
                                proxyEncoderPoolThreads(bitmap.width(), bitmap.height()), nclx.get(), bytes))
      return failure;
  }
  return writeFile(file.pieces, path);
}

}  // namespace

bool proxyIsCodedInTiles(int width, int height) {
  const std::int64_t pixels = static_cast<std::int64_t>(std::max(width, 0)) * std::max(height, 0);
  if (pixels >= kProxyTiledMinimumPixels) return true;
  if (pixels < kProxyEncoderPoolMinimumPixels) return false;
  const auto layout = gridLayout(width, height);
  if (!layout || layout->columns * layout->rows < 2) return false;
  const double grid = static_cast<double>(layout->columns) * layout->rows * kProxyTileWidth * kProxyTileHeight;
  const bool edgeBlocks = proxyEncoderMinimumBlock(width, height) != kProxyEncoderMinimumBlock;
  return grid <= static_cast<double>(pixels) * (edgeBlocks ? kProxyEncoderEdgeBlockCost : 1.0);
}

std::optional<int> proxyEncoderMinimumBlock(int width, int height) {
  if (width < kProxyEncoderMinimumBlock || height < kProxyEncoderMinimumBlock) return std::nullopt;
  if (hevcPadsSideWholly(width, kProxyEncoderMinimumBlock) && hevcPadsSideWholly(height, kProxyEncoderMinimumBlock))
    return kProxyEncoderMinimumBlock;
  return kProxyEncoderEdgeMinimumBlock;
}

int proxyEncoderPoolThreads(int width, int height) {
  const std::int64_t pixels = static_cast<std::int64_t>(std::max(width, 0)) * std::max(height, 0);
  return pixels >= kProxyEncoderPoolMinimumPixels ? kProxyEncoderPoolThreads : 0;
}

ImagePtr Heif8BitReaderWriter::read(const URL& url) const {
  // A file that does not decode reads as missing; a decoder the system
  // refused its thread says so, and the proxy is read again later.
  try {
    return readImageFileOrThrow(url.fileSystemPath());
  } catch (const ImageFileError&) {
    return nullptr;
  } catch (const ImageAllocationError&) {
    return nullptr;
  }
}

void Heif8BitReaderWriter::write(const Bitmap& bitmap, const URL& url) const {
  const auto path = url.fileSystemPath();
  if (auto failure = encodeHEIC(bitmap, 8, path)) {
    throwIfOutOfSpace(*failure, path);
    throw WriteToDiskCacheError((failure->stage == Stage::setUp ? "CGImageDestinationCreateWithURL failed with url: "
                                                                : "CGImageDestinationFinalize failed with url: ") +
                                url.path());
  }
}

void Heif10BitWriter::write(const Bitmap& bitmap, const URL& url) const {
  const auto path = url.fileSystemPath();
  if (auto failure = encodeHEIC(bitmap, 10, path)) {
    throwIfOutOfSpace(*failure, path);
    throw HeifEncodingError(failure->message);
  }
}

namespace {

ImageContext::Options rendererOptions(int maximumThreads) {
  return {.name = "NativeDomainRenderingProxyClient",
          .workingFormat = PixelFormat::rgbah,
          .cacheIntermediates = false,
          .highQualityDownsample = true,
          .maximumThreads = maximumThreads,
          .background = true};
}

}  // namespace

BitmapRenderer::BitmapRenderer()
    : context_(std::make_unique<ImageContext>(rendererOptions(0))),
      smallContext_(std::make_unique<ImageContext>(rendererOptions(1))) {}

BitmapRenderer::~BitmapRenderer() = default;

Bitmap BitmapRenderer::render(const ImagePtr& image, std::optional<PixelFormat> format) const {
  if (!image || image->extent().isEmpty() || image->extent().isInfinite()) throw FailedToRenderCGImageError();
  const auto stop = currentStopToken();
  const Rect extent = image->extent();
  const bool small = extent.width * extent.height < static_cast<double>(kProxyRenderSpreadMinimumPixels);
  const ImageContext& context = small ? *smallContext_ : *context_;
  Bitmap result;
  std::exception_ptr error;
  // A thread of its own, ended with the render: a pool thread that joins
  // oneTBB's scheduler stays attached to it for its whole life, which keeps
  // the scheduler's workers from being joined at exit.
  runOnThreadOfItsOwn([&] {
    try {
      result = context.createBitmap(image, extent, format, ColorProfile::named(NamedColorSpace::sRGB), stop);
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
