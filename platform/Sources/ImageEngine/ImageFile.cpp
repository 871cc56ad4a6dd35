#include "ImageEngine/ImageFile.h"

#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>
#include <libheif/heif.h>
#include <png.h>
#include <tiffio.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Concurrency/ReservedThreads.h"
#include "Concurrency/SystemRefusal.h"
#include "ImageEngine/HEIFCodedPictures.h"
#include "ImageEngine/ImageAllocation.h"
#include "ImageEngine/ImageFileKind.h"
#include "ImageEngine/Inks.h"
#include "ImageEngine/TIFFPictureDirectory.h"
#include "Logging/Logger.h"
#include "UniformTypes/ImageKinds.h"
#include "UniformTypes/UTType.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

// The worker threads libheif (1.15) starts for its HEVC decoder, libde265.
constexpr int kHEVCDecoderThreads = 1;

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

// The file opened for reading without waiting on whatever stands at its
// path (UserFile::openPhoto): what is there but no file throws
// PhotoFileError, any other failure ImageFileError with the system's
// reason. `size`, when given, takes the file's size at the opening.
File openForReading(const std::filesystem::path& path, std::uint64_t* size = nullptr) {
  try {
    UserFile opened = UserFile::openPhoto(path.string());
    if (size) *size = opened.size();
    File file(::fdopen(opened.descriptor(), "rb"));
    if (!file) throw ImageFileError(std::strerror(errno));
    opened.release();
    return file;
  } catch (const FileError& failure) {
    throw ImageFileError(std::strerror(failure.posixError != 0 ? failure.posixError : EIO));
  }
}

// The same, or nothing when the file cannot be opened.
File openIfReadable(const std::filesystem::path& path, std::uint64_t* size = nullptr) {
  try {
    return openForReading(path, size);
  } catch (const std::exception&) {
    return nullptr;
  }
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

// The first bytes of a file, up to `count`; fewer when the file is shorter,
// none when it cannot be read.
std::string leadingBytes(const std::filesystem::path& path, std::size_t count) {
  std::string bytes(count, '\0');
  File file = openIfReadable(path);
  if (!file) return {};
  bytes.resize(std::fread(bytes.data(), 1, count, file.get()));
  return bytes;
}

bool startsWith(std::string_view bytes, std::string_view signature, std::size_t offset = 0) {
  return bytes.size() >= offset + signature.size() && bytes.substr(offset, signature.size()) == signature;
}

// The unsigned number of `size` bytes at `at`, in either byte order.
std::uint64_t numberAt(std::string_view bytes, std::size_t at, int size, bool bigEndian) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) {
    const int index = bigEndian ? i : size - 1 - i;
    value = value << 8 | static_cast<std::uint8_t>(bytes[at + static_cast<std::size_t>(index)]);
  }
  return value;
}

constexpr const char* kTextReason = "the file holds text, not an image";

// The kind of media an ISO base media file (an `ftyp` box at its start) is
// by its brands, for the video kinds a camera or phone writes beside its
// photos; nothing for anything libheif may read (HEIF, AVIF) and for CR3.
std::optional<std::string> isoMediaKind(std::string_view bytes) {
  if (!startsWith(bytes, "ftyp", 4)) return std::nullopt;
  const auto check =
      heif_check_filetype(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<int>(bytes.size()));
  if (check != heif_filetype_no) return std::nullopt;
  const std::vector<std::string_view> brands = isoMediaBrands(bytes);
  const auto has = [&](std::string_view brand) {
    return std::find(brands.begin(), brands.end(), brand) != brands.end();
  };
  if (has("crx ")) return std::nullopt;
  if (has("qt  ")) return "a QuickTime movie";
  for (std::string_view brand : brands)
    if (brand.starts_with("3gp") || brand.starts_with("3g2")) return "a 3GPP video";
  for (std::string_view brand : {"isom", "iso2", "iso4", "iso5", "iso6", "mp41", "mp42", "avc1", "M4V ", "M4VH",
                                 "M4VP", "dash", "mmp4", "MSNV", "XAVC", "f4v "})
    if (has(brand)) return "an MPEG-4 video";
  return std::nullopt;
}

// The image kind a file's first bytes show: the table's, or, for an ISO
// media file whose brands name none of its kinds and no video, HEIF, which
// libheif then judges.
const ImageKind* kindOfBytes(std::string_view bytes) {
  if (const ImageKind* kind = imageKindOfBytes(bytes)) return kind;
  if (startsWith(bytes, "ftyp", 4) && !isoMediaKind(bytes)) return imageKindOfType("public.heif");
  return nullptr;
}

// The kind of a file, by its signature, among well-known kinds no reader
// here decodes, with its article: the reason then names it.
std::optional<std::string> unreadableKind(std::string_view bytes) {
  if (const ImageKind* kind = imageKindOfBytes(bytes); kind && !kind->isRead()) return kind->phrase();
  return isoMediaKind(bytes);
}

// The reader of a file among the image readers here, by its signature.
std::optional<ImageDecoder> readerOfBytes(std::string_view bytes) {
  const ImageKind* kind = kindOfBytes(bytes);
  if (!kind || !kind->isRead() || kind->decoder == ImageDecoder::raw) return std::nullopt;
  return kind->decoder;
}

std::string unreadableKindReason(const std::string& kind) {
  return "the file is " + kind + ", a kind Pelora does not read";
}

// The kind a file's name gives it among the kinds not read that no first
// bytes show (TGA), when its first bytes show no kind at all: the name is
// then the only word on what the file is.
const ImageKind* unreadableKindOfName(const std::filesystem::path& path, std::string_view head) {
  if (kindOfBytes(head) || isoMediaKind(head)) return nullptr;
  std::string extension = path.extension().string();
  if (extension.size() < 2) return nullptr;
  const auto type = UTType::fromFilenameExtension(std::string_view(extension).substr(1), UTType::image());
  const ImageKind* kind = type ? imageKindOfType(type->identifier()) : nullptr;
  return kind && !kind->isRead() && !kind->signature && kind->name ? kind : nullptr;
}

// The structure of a file that begins as a TIFF file, read a number at a
// time: its directories, their entries and what those point at.
class TIFFStructure {
 public:
  explicit TIFFStructure(const std::filesystem::path& path) { file_ = openIfReadable(path, &size_); }
  bool opened() const { return file_ != nullptr; }
  std::uint64_t size() const { return size_; }
  // The unsigned number of `bytes` bytes at `at`; nothing past the end.
  std::optional<std::uint64_t> number(std::uint64_t at, int bytes) {
    if (at > size_ || static_cast<std::uint64_t>(bytes) > size_ - at) return std::nullopt;
    std::string buffer(static_cast<std::size_t>(bytes), '\0');
    if (::fseeko(file_.get(), static_cast<off_t>(at), SEEK_SET) != 0 ||
        std::fread(buffer.data(), 1, buffer.size(), file_.get()) != buffer.size())
      return std::nullopt;
    return numberAt(buffer, 0, bytes, bigEndian);
  }
  bool bigEndian = false;
  bool big = false;  // BigTIFF

 private:
  File file_;
  std::uint64_t size_ = 0;
};

// The bytes of one value of a TIFF field type; 0 for a type not known.
int tiffTypeBytes(std::uint64_t type) {
  switch (type) {
    case 1: case 2: case 6: case 7: return 1;
    case 3: case 8: return 2;
    case 4: case 9: case 11: case 13: return 4;
    case 5: case 10: case 12: case 16: case 17: case 18: return 8;
    default: return 0;
  }
}

}  // namespace

std::vector<std::pair<std::uint64_t, std::uint64_t>> jpegEXIFBlocks(const std::filesystem::path& path) {
  std::vector<std::pair<std::uint64_t, std::uint64_t>> blocks;
  try {
    const UserFile file = UserFile::openPhoto(path.string());
    unsigned char head[10];
    if (::pread(file.descriptor(), head, 2, 0) != 2 || head[0] != 0xFF || head[1] != 0xD8) return blocks;
    // The segments up to the first scan; a JPEG's metadata lies in its
    // first kilobytes, a few hundred segments at the most.
    std::uint64_t at = 2;
    for (int segments = 0; segments < 1024; ++segments) {
      const ssize_t count = ::pread(file.descriptor(), head, sizeof head, static_cast<off_t>(at));
      if (count < 4 || head[0] != 0xFF) break;
      if (head[1] == 0xFF) {  // a fill byte
        ++at;
        continue;
      }
      if (head[1] == 0xDA || head[1] == 0xD9) break;
      const std::uint64_t length = std::uint64_t{head[2]} << 8 | head[3];
      if (length < 2) break;
      // The mark is judged only on bytes read (a file may end inside it).
      if (head[1] == 0xE1 && length >= 8 && count == static_cast<ssize_t>(sizeof head) &&
          std::memcmp(head + 4, "Exif\0\0", 6) == 0)
        blocks.emplace_back(at, 2 + length);
      at += 2 + length;
    }
  } catch (const std::exception&) {
    blocks.clear();
  }
  return blocks;
}

std::optional<std::string> jpegWithItsFirstEXIFBlockAlone(const std::filesystem::path& path) {
  const auto blocks = jpegEXIFBlocks(path);
  if (blocks.size() < 2) return std::nullopt;
  std::string bytes;
  try {
    const UserFile file = UserFile::openPhoto(path.string());
    char buffer[1 << 16];
    for (ssize_t count; (count = ::read(file.descriptor(), buffer, sizeof buffer)) != 0;) {
      if (count < 0) {
        if (errno == EINTR) continue;
        return std::nullopt;
      }
      bytes.append(buffer, static_cast<std::size_t>(count));
    }
  } catch (const std::exception&) {
    return std::nullopt;
  }
  for (auto block = blocks.rbegin(); block + 1 != blocks.rend(); ++block)
    if (block->first + block->second <= bytes.size()) bytes.erase(block->first, block->second);
  return bytes;
}

bool tiffEndsBeforeItsData(const std::filesystem::path& path) {
  TIFFStructure tiff(path);
  if (!tiff.opened()) return false;
  const auto order = tiff.number(0, 2);
  if (!order || (*order != 0x4949 && *order != 0x4D4D)) return false;
  tiff.bigEndian = *order == 0x4D4D;
  const auto version = tiff.number(2, 2);
  if (!version || (*version != 42 && *version != 43)) return false;
  tiff.big = *version == 43;
  const int offsetBytes = tiff.big ? 8 : 4, countBytes = tiff.big ? 8 : 2, entryBytes = tiff.big ? 20 : 12;
  const auto first = tiff.number(tiff.big ? 8 : 4, offsetBytes);
  if (!first) return true;
  // Directories to walk: the chain from the first, and the SubIFDs and EXIF
  // directories their entries name, each once and a bounded number of them.
  std::vector<std::uint64_t> pending = {*first}, walked;
  std::uint64_t valuesRead = 0;
  constexpr std::uint64_t kMostValues = 1 << 20;
  while (!pending.empty() && walked.size() < 256) {
    const std::uint64_t directory = pending.back();
    pending.pop_back();
    if (directory == 0 || std::find(walked.begin(), walked.end(), directory) != walked.end()) continue;
    walked.push_back(directory);
    const auto entries = tiff.number(directory, countBytes);
    if (!entries || *entries > (tiff.size() - directory) / static_cast<std::uint64_t>(entryBytes)) return true;
    // Where each entry's values lie, and the offsets and byte counts of
    // the strips or tiles.
    std::vector<std::uint64_t> offsets, counts;
    for (std::uint64_t e = 0; e < *entries; ++e) {
      const std::uint64_t at = directory + static_cast<std::uint64_t>(countBytes) + e * static_cast<std::uint64_t>(entryBytes);
      const auto tag = tiff.number(at, 2), type = tiff.number(at + 2, 2);
      const auto count = tiff.number(at + 4, offsetBytes);
      if (!tag || !type || !count) return true;
      const int bytes = tiffTypeBytes(*type);
      if (bytes == 0) continue;
      if (*count > tiff.size() / static_cast<std::uint64_t>(bytes)) return true;
      const std::uint64_t total = *count * static_cast<std::uint64_t>(bytes);
      std::uint64_t values = at + 4 + static_cast<std::uint64_t>(offsetBytes);
      if (total > static_cast<std::uint64_t>(offsetBytes)) {
        const auto where = tiff.number(values, offsetBytes);
        if (!where || *where > tiff.size() || total > tiff.size() - *where) return true;
        values = *where;
      }
      const bool pointers = *tag == 273 || *tag == 279 || *tag == 324 || *tag == 325 || *tag == 330 || *tag == 34665;
      if (!pointers || (bytes != 2 && bytes != 4 && bytes != 8) || valuesRead + *count > kMostValues) continue;
      valuesRead += *count;
      for (std::uint64_t i = 0; i < *count; ++i) {
        const auto value = tiff.number(values + i * static_cast<std::uint64_t>(bytes), bytes);
        if (!value) return true;
        if (*tag == 330 || *tag == 34665) pending.push_back(*value);
        else if (*tag == 273 || *tag == 324) offsets.push_back(*value);
        else counts.push_back(*value);
      }
    }
    for (std::size_t i = 0; i < std::min(offsets.size(), counts.size()); ++i)
      if (counts[i] > 0 && (offsets[i] > tiff.size() || counts[i] > tiff.size() - offsets[i])) return true;
    const std::uint64_t next = directory + static_cast<std::uint64_t>(countBytes) +
                               *entries * static_cast<std::uint64_t>(entryBytes);
    const auto following = tiff.number(next, offsetBytes);
    if (!following) return true;
    pending.push_back(*following);
  }
  return false;
}

namespace {

// ---------------------------------------------------------------- PNG

// Everything that must be freed when libpng's error jump leaves readPNG
// lives here: the jump skips the destructors of locals made after setjmp.
struct PNGState {
  jmp_buf jump;
  std::string name;     // the file's name, for the log
  std::string failure;  // libpng's message
  Bitmap bitmap;
  std::vector<png_bytep> rows;
  std::vector<std::uint8_t> icc;
  bool srgb = false;                                     // an sRGB chunk
  std::optional<double> gamma;                           // gAMA: the file's gamma, 1/2.2 for sRGB's
  std::optional<std::array<double, 8>> chromaticities;  // cHRM: white, red, green, blue
  bool gray = false;
  bool alpha = false;
};

// How far from the standard's a PNG's gamma may be and still be read as the
// standard's own: libpng's threshold, 5 %.
constexpr double kPNGGammaThreshold = 0.05;

bool nearGamma(double gamma, double standard) { return std::fabs(gamma / standard - 1) < kPNGGammaThreshold; }

// Whether chromaticities (white, red, green, blue) are sRGB's, as writers
// round them.
bool srgbChromaticities(const std::array<double, 8>& c) {
  constexpr std::array<double, 8> srgb = {0.3127, 0.3290, 0.64, 0.33, 0.30, 0.60, 0.15, 0.06};
  for (std::size_t i = 0; i < c.size(); ++i)
    if (std::fabs(c[i] - srgb[i]) > 0.001) return false;
  return true;
}

// The colour space of a PNG by its chunks, in libpng's order of precedence:
// an embedded profile (iCCP), then sRGB, then gAMA with cHRM. A gamma near
// sRGB's (2.2, grey gamma 2.2 for grey) or 1 with sRGB's primaries is that
// named space; any other a space of its own. Without any of them, sRGB, or
// grey gamma 2.2 as every untagged grey image here.
ColorProfileRef pngProfile(const PNGState& state) {
  const NamedColorSpace standard = state.gray ? NamedColorSpace::genericGrayGamma2_2 : NamedColorSpace::sRGB;
  const ColorModel model = state.gray ? ColorModel::gray : ColorModel::rgb;
  if (!state.icc.empty()) {
    ColorProfileRef embedded = profileOr(state.icc, state.gray, standard);
    if (embedded->namedSpace() != standard) return embedded;
  }
  if (state.srgb) {
    if (!state.gray) return ColorProfile::named(NamedColorSpace::sRGB);
    static const ColorProfileRef srgbGray =
        ColorProfile::fromCurve(ColorModel::gray, TransferFunction::sRGB, 1, std::nullopt, "sRGB Gray");
    return srgbGray;
  }
  if (!state.gamma || *state.gamma <= 0) return ColorProfile::named(standard);
  const double decoding = 1 / *state.gamma;
  const auto chromaticities = state.gray ? std::nullopt : state.chromaticities;
  if (!chromaticities || srgbChromaticities(*chromaticities)) {
    if (nearGamma(decoding, 2.2)) return ColorProfile::named(standard);
    if (nearGamma(decoding, 1))
      return ColorProfile::named(state.gray ? NamedColorSpace::linearGray : NamedColorSpace::linearSRGB);
  }
  try {
    char description[64];
    std::snprintf(description, sizeof description, "%s Gamma %.4g", state.gray ? "Gray" : "RGB", decoding);
    return ColorProfile::fromCurve(model, TransferFunction::gamma, decoding, chromaticities, description);
  } catch (const ColorProfileError& error) {
    logger().notice("%s: the PNG's gamma and chromaticities not used: %s", state.name.c_str(), error.what());
    return ColorProfile::named(standard);
  }
}

// libpng's messages name its chunks and zlib's internals: they go to the
// log with the file's name; the failure says what is wrong in our words.
void pngError(png_structp png, png_const_charp message) {
  auto* state = static_cast<PNGState*>(png_get_error_ptr(png));
  state->failure = message != nullptr ? message : "";
  logger().info("%s: libpng: %s", state->name.c_str(), state->failure.c_str());
  longjmp(state->jump, 1);
}
void pngWarning(png_structp png, png_const_charp message) {
  const auto* state = static_cast<const PNGState*>(png_get_error_ptr(png));
  logger().info("%s: libpng: %s", state->name.c_str(), message != nullptr ? message : "");
}

bool contains(std::string_view text, std::string_view part) { return text.find(part) != std::string_view::npos; }

// Why libpng failed, from its message: the file ends early (its reader then
// says no more than "Read Error"), the compressed or filtered image data is
// damaged (libpng names the chunk it failed on first, "IDAT: CRC error",
// and zlib's words follow), the image is of a kind or size not read, or the
// file is damaged elsewhere. Memory that libpng cannot have is no fault of
// the file's: that throws std::bad_alloc.
std::string pngFailureReason(std::string_view message) {
  if (message == "Read Error") return "the PNG file ends before its image data does";
  if (contains(message, "memory") || contains(message, "Memory")) throw std::bad_alloc();
  if (message.starts_with("IDAT:") || contains(message, "image data") || contains(message, "compressed data") ||
      contains(message, "in IDAT") || contains(message, "filter value") || contains(message, "row filter"))
    return "the PNG image data is damaged";
  if (contains(message, "exceeds user limit")) return "the PNG image is too large";
  if (contains(message, "unknown critical chunk")) return "the PNG image is of a kind Pelora does not read";
  return "the PNG file is damaged";
}

ImagePtr readPNG(const std::filesystem::path& path) {
  File file = openForReading(path);
  const auto state = std::make_unique<PNGState>();
  state->name = path.filename().string();
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, state.get(), pngError, pngWarning);
  if (png == nullptr) throw std::bad_alloc();
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    throw std::bad_alloc();
  }
  if (setjmp(state->jump)) {
    png_destroy_read_struct(&png, &info, nullptr);
    throw ImageFileError(pngFailureReason(state->failure));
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
  int intent = 0;
  state->srgb = png_get_sRGB(png, info, &intent) != 0;
  double gamma = 0;
  if (png_get_gAMA(png, info, &gamma) != 0) state->gamma = gamma;
  std::array<double, 8> c{};
  if (png_get_cHRM(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]) != 0) state->chromaticities = c;
  state->rows.resize(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) state->rows[y] = reinterpret_cast<png_bytep>(state->bitmap.mutableView().row(y));
  png_read_image(png, state->rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  // PNG alpha is straight (not premultiplied).
  return Image::make(state->bitmap, pngProfile(*state), AlphaMode::straight);
}

// ---------------------------------------------------------------- JPEG

struct JPEGState {
  jpeg_error_mgr manager;  // first: libjpeg hands it to the callbacks
  jmp_buf jump;
  std::string name;     // the file's name, for the log
  int failure = 0;      // libjpeg's code of the error
  int parameter = 0;    // and its first number (a precision, a marker)
  bool endedEarly = false;  // libjpeg met the end of the file
  bool dataMissing = false;  // its decoder needed data that was not there
  int warningsLogged = 0;
};

// libjpeg's messages speak of its markers, tables and scans: they go to the
// log with the file's name; the failure says what is wrong in our words.
void logJPEGMessage(j_common_ptr info) {
  char text[JMSG_LENGTH_MAX] = {};
  (*info->err->format_message)(info, text);
  logger().info("%s: libjpeg: %s", reinterpret_cast<JPEGState*>(info->err)->name.c_str(), text);
}

void jpegError(j_common_ptr info) {
  auto* state = reinterpret_cast<JPEGState*>(info->err);
  state->failure = info->err->msg_code;
  state->parameter = info->err->msg_parm.i[0];
  logJPEGMessage(info);
  longjmp(state->jump, 1);
}

// Warnings are not failures; the end of the file met early is kept, as the
// cause of an error that follows it, and as the refusal of a file cut inside
// its image data, which libjpeg would decode with its missing rows grey (a
// copy still under way, a card read that paused: such a picture is no
// photo's). A damaged file may warn at every marker: the log takes the
// first few.
void jpegMessage(j_common_ptr info, int level) {
  if (level >= 0) return;
  auto* state = reinterpret_cast<JPEGState*>(info->err);
  ++info->err->num_warnings;
  if (info->err->msg_code == JWRN_JPEG_EOF) state->endedEarly = true;
  if (info->err->msg_code == JWRN_HIT_MARKER) state->dataMissing = true;
  if (state->warningsLogged < 8) {
    ++state->warningsLogged;
    logJPEGMessage(info);
  }
}

constexpr const char* kJPEGKindReason = "the JPEG image is of a kind Pelora does not read";

// Why libjpeg failed, from its error: the file ends early, the image is of
// a kind or size it does not decode, the disk failed, or the file is
// damaged. Memory that libjpeg cannot have is no fault of the file's: that
// throws std::bad_alloc.
std::string jpegFailureReason(const JPEGState& state) {
  if (state.endedEarly) return "the JPEG file ends before its image data does";
  switch (state.failure) {
    case JERR_OUT_OF_MEMORY:
      throw std::bad_alloc();
    case JERR_INPUT_EOF:
      return "the JPEG file ends before its image data does";
    case JERR_INPUT_EMPTY:
      return "the file is empty";
    case JERR_FILE_READ:
      return std::strerror(EIO);
    case JERR_IMAGE_TOO_BIG:
      return "the JPEG image is too large";
    // Samples of 12 bits are a kind of JPEG (the extended process) this
    // build of libjpeg does not decode; no other precision is one of a
    // process it knows.
    case JERR_BAD_PRECISION:
      return state.parameter == 12 ? std::string(kJPEGKindReason) + " (12-bit)" : "the JPEG file is damaged";
    // The frame's marker names the process: lossless (SOF3, SOF11) or
    // hierarchical (SOF5...7, SOF13...15).
    case JERR_SOF_UNSUPPORTED:
      if (state.parameter == 0xC3 || state.parameter == 0xCB) return std::string(kJPEGKindReason) + " (lossless)";
      if ((state.parameter >= 0xC5 && state.parameter <= 0xC7) || (state.parameter >= 0xCD && state.parameter <= 0xCF))
        return std::string(kJPEGKindReason) + " (hierarchical)";
      return kJPEGKindReason;
    case JERR_ARITH_NOTIMPL:
    case JERR_NOT_COMPILED:
      return kJPEGKindReason;
    default:
      return "the JPEG file is damaged";
  }
}

// How far a reader goes: through the headers alone, judging the file's kind
// and size as a decode judges them before it decodes (and then giving no
// image), or through the pixels.
enum class ReadDepth { headers, pixels };

ImagePtr readJPEG(const std::filesystem::path& path, ReadDepth depth = ReadDepth::pixels) {
  File file = openForReading(path);
  const auto state = std::make_unique<JPEGState>();
  state->name = path.filename().string();
  const auto info = std::make_unique<jpeg_decompress_struct>();
  const auto bitmap = std::make_unique<Bitmap>();
  const auto icc = std::make_unique<std::vector<std::uint8_t>>();
  // A row of inks as libjpeg gives them, and its colours through the file's
  // CMYK profile.
  struct InkRows {
    std::shared_ptr<const InkProfile> profile;
    std::vector<std::uint8_t> stored;
    std::vector<std::uint16_t> inks;
  };
  const auto inkRows = std::make_unique<InkRows>();
  info->err = jpeg_std_error(&state->manager);
  state->manager.error_exit = jpegError;
  state->manager.emit_message = jpegMessage;
  if (setjmp(state->jump)) {
    jpeg_destroy_decompress(info.get());
    throw ImageFileError(jpegFailureReason(*state));
  }
  jpeg_create_decompress(info.get());
  jpeg_stdio_src(info.get(), file.get());
  jpeg_save_markers(info.get(), JPEG_APP0 + 2, 0xFFFF);
  jpeg_read_header(info.get(), TRUE);
  const bool inks = info->jpeg_color_space == JCS_CMYK || info->jpeg_color_space == JCS_YCCK;
  const bool gray = info->jpeg_color_space == JCS_GRAYSCALE;
  info->out_color_space = inks ? JCS_CMYK : gray ? JCS_GRAYSCALE : JCS_RGB;
  // Before libjpeg allocates anything of the image's size: the output rows,
  // and for a progressive file the coefficients of the whole image (two
  // bytes a coefficient), which jpeg_start_decompress reserves.
  jpeg_calc_output_dimensions(info.get());
  try {
    checkedImageBytes(info->output_width, info->output_height, inks ? 4 : gray ? 1 : 3);
    if (jpeg_has_multiple_scans(info.get())) {
      checkedImageBytes(info->image_width, info->image_height,
                        2 * static_cast<std::uint64_t>(std::max(info->num_components, 1)));
    }
  } catch (...) {
    jpeg_destroy_decompress(info.get());
    throw;
  }
  if (depth == ReadDepth::headers) {
    jpeg_destroy_decompress(info.get());
    return nullptr;
  }
  JOCTET* profile = nullptr;
  unsigned int length = 0;
  if (jpeg_read_icc_profile(info.get(), &profile, &length) && profile != nullptr) {
    icc->assign(profile, profile + length);
    std::free(profile);
  }
  if (inks && !icc->empty()) {
    inkRows->profile = InkProfile::fromICCData(*icc);
    if (!inkRows->profile) logger().notice("%s: embedded CMYK profile not used", state->name.c_str());
  }
  jpeg_start_decompress(info.get());
  const auto width = static_cast<std::size_t>(info->output_width);
  // Inks become sRGB as their light, or the working space's floats through
  // their profile.
  const PixelFormat format = inks ? (inkRows->profile ? PixelFormat::rgbf : PixelFormat::rgb8)
                                  : gray ? PixelFormat::gray8 : PixelFormat::rgb8;
  try {
    *bitmap = Bitmap(format, static_cast<int>(info->output_width), static_cast<int>(info->output_height));
    if (inks) inkRows->stored.resize(width * 4);
    if (inkRows->profile) inkRows->inks.resize(width * 4);
  } catch (...) {
    jpeg_destroy_decompress(info.get());
    throw;
  }
  while (info->output_scanline < info->output_height) {
    std::byte* target = bitmap->mutableView().row(static_cast<int>(info->output_scanline));
    JSAMPROW row = inks ? inkRows->stored.data() : reinterpret_cast<JSAMPROW>(target);
    jpeg_read_scanlines(info.get(), &row, 1);
    if (!inks) continue;
    const std::uint8_t* stored = inkRows->stored.data();
    if (inkRows->profile) {
      for (std::size_t i = 0; i < width * 4; ++i) inkRows->inks[i] = static_cast<std::uint16_t>(jpegInk(stored[i]) * 257);
      inkRows->profile->toWorking(inkRows->inks.data(), reinterpret_cast<float*>(target), width);
      continue;
    }
    auto* out = reinterpret_cast<std::uint8_t*>(target);
    for (std::size_t x = 0; x < width; ++x) {
      const std::uint32_t black = jpegInk(stored[4 * x + 3]);
      for (std::size_t c = 0; c < 3; ++c)
        out[3 * x + c] = static_cast<std::uint8_t>(lightLeftByInks(jpegInk(stored[4 * x + c]), black, 255));
    }
  }
  // The end met while rows still needed the file's data (a baseline file
  // cut in its rows), or before the scans all came (a progressive one cut
  // anywhere in them): the rows are libjpeg's grey, or its coarsest
  // detail, not the photo's. A file that lacks only its end marker after
  // its last data is whole: a baseline file's rows all decoded, or a
  // progressive file's every coefficient of every component at its full
  // precision (libjpeg's coef_bits, the last scan's Al for each, 0 once its
  // last bit came; -1 for none).
  const auto progressiveComplete = [&] {
    if (!info->progressive_mode || info->coef_bits == nullptr) return false;
    for (int component = 0; component < info->num_components; ++component)
      for (int coefficient = 0; coefficient < DCTSIZE2; ++coefficient)
        if (info->coef_bits[component][coefficient] != 0) return false;
    return true;
  };
  if (state->endedEarly &&
      (state->dataMissing || (jpeg_has_multiple_scans(info.get()) && !progressiveComplete()))) {
    jpeg_destroy_decompress(info.get());
    throw ImageFileError("the JPEG file ends before its image data does");
  }
  jpeg_finish_decompress(info.get());
  jpeg_destroy_decompress(info.get());
  if (inkRows->profile) return Image::make(*bitmap, ColorProfile::working());
  if (inks) return Image::make(*bitmap, ColorProfile::named(NamedColorSpace::sRGB));
  return Image::make(*bitmap, profileOr(*icc, gray));
}

// ---------------------------------------------------------------- TIFF

constexpr const char* kTIFFEndsEarlyReason = "the TIFF file ends before its image data does";
constexpr const char* kTIFFDamagedDataReason = "the TIFF image data is damaged";
constexpr const char* kTIFFDamagedReason = "the TIFF file is damaged";

// The most samples a TIFF pixel may have.
constexpr std::uint16_t kMostTIFFSamples = 64;

// A kind of TIFF image Pelora does not read, named: "the TIFF image is of a
// kind Pelora does not read (64-bit floating-point samples)".
ImageFileError tiffKindRefused(const std::string& kind) {
  return ImageFileError("the TIFF image is of a kind Pelora does not read (" + kind + ")");
}

// What the colour samples of a TIFF pixel stand for, among the kinds read
// here sample by sample; palettes, YCbCr and the rest go through libtiff's
// RGBA reader.
enum class TIFFModel { gray, rgb, inks, cieLab, iccLab };

int colorSamples(TIFFModel model) {
  switch (model) {
    case TIFFModel::gray: return 1;
    case TIFFModel::inks: return 4;
    default: return 3;
  }
}

// Where the samples of a TIFF pixel are placed: grey or red, green, blue (or
// the four inks, or L*, a*, b*), then the first extra sample as alpha;
// further extra samples are dropped. Grey with alpha becomes RGBA with three
// equal colour channels (there is no grey-with-alpha pixel format), still
// read as grey. Integer samples of other depths than 8 and 16 bits are
// scaled to the nearest of them above (12 bits to 16, 4 to 8; 24 and 32 bits
// to 16), as the other readers widen theirs; floating-point samples stay as
// they are.
struct TIFFLayout {
  std::uint32_t width = 0, height = 0;
  int samples = 0;           // per pixel in the file
  int bits = 8;              // per sample in the file
  bool floating = false;
  bool planar = false;       // one plane per sample
  TIFFModel model = TIFFModel::rgb;
  bool alpha = false;
  bool minIsWhite = false;   // unsigned integers only: 0 is white
  int placedBytes = 1;       // of a placed sample: 1, 2 or 4
  int placedChannels = 3;    // of a placed pixel

  bool gray() const { return model == TIFFModel::gray; }
  int planes() const { return planar ? samples : 1; }
  int samplesPerPlane() const { return planar ? 1 : samples; }
  // The bytes of `pixels` pixels of one plane as libtiff decodes them: a
  // row starts on a byte.
  std::uint64_t rowBytes(std::uint32_t pixels) const {
    return (std::uint64_t{pixels} * static_cast<std::uint64_t>(samplesPerPlane()) * static_cast<std::uint64_t>(bits) +
            7) / 8;
  }
  // The placed channels that file sample `sample` fills (a bit mask).
  unsigned targets(int sample) const {
    const int colour = colorSamples(model);
    if (sample < colour) return gray() && alpha ? 0b0111u : 1u << sample;
    if (sample == colour && alpha) return 1u << (placedChannels - 1);
    return 0;
  }
  // Whether the rows of a plane, as libtiff decodes them, are the placed
  // rows as they stand.
  bool direct() const {
    return !planar && !minIsWhite && !(gray() && alpha) && samples == placedChannels && bits == 8 * placedBytes;
  }
};

// The unsigned number of `bits` bits (up to 32) at bit `at` of `source`,
// its first bit the highest.
std::uint64_t bitsAt(const std::uint8_t* source, std::uint64_t at, int bits) {
  std::uint64_t value = 0;
  for (int taken = 0; taken < bits;) {
    const int offset = static_cast<int>(at % 8);
    const int take = std::min(8 - offset, bits - taken);
    const unsigned byte = source[at / 8];
    value = value << take | ((byte >> (8 - offset - take)) & ((1u << take) - 1));
    taken += take;
    at += static_cast<std::uint64_t>(take);
  }
  return value;
}

// `count` samples of one row of a plane, as placed, into `out`: copied when
// the file holds them at the placed depth, otherwise taken from the bits
// libtiff decodes (packed, the first sample in the highest bits; samples of
// 24 and 32 bits whole bytes in the machine's byte order) and scaled to the
// placed depth, rounded.
template <class Sample>
void unpackSamples(const TIFFLayout& layout, const std::uint8_t* source, std::size_t count, Sample* out) {
  if (layout.bits == 8 * static_cast<int>(sizeof(Sample))) {
    std::memcpy(out, source, count * sizeof(Sample));
    return;
  }
  const std::uint64_t maximum = (std::uint64_t{1} << layout.bits) - 1;
  const std::uint64_t placedMaximum = (std::uint64_t{1} << (8 * sizeof(Sample))) - 1;
  const auto scaled = [&](std::uint64_t value) {
    return static_cast<Sample>((2 * value * placedMaximum + maximum) / (2 * maximum));
  };
  if (layout.bits == 24 || layout.bits == 32) {
    const std::size_t bytes = static_cast<std::size_t>(layout.bits) / 8;
    for (std::size_t i = 0; i < count; ++i) {
      std::uint64_t value = 0;
      for (std::size_t b = 0; b < bytes; ++b) {
        const std::size_t index = std::endian::native == std::endian::little ? bytes - 1 - b : b;
        value = value << 8 | source[i * bytes + index];
      }
      out[i] = scaled(value);
    }
    return;
  }
  for (std::size_t i = 0; i < count; ++i)
    out[i] = scaled(bitsAt(source, static_cast<std::uint64_t>(i) * static_cast<std::uint64_t>(layout.bits), layout.bits));
}

// Places `count` pixels of one plane (its samples `first`...), unpacked,
// into `target`, which points at the first of them in a placed row.
template <class Sample>
void placeSamples(const TIFFLayout& layout, int first, const Sample* in, std::byte* target, std::size_t count) {
  const int perPlane = layout.samplesPerPlane();
  const int channels = layout.placedChannels;
  unsigned targets[16] = {};
  const int used = std::min(perPlane, 16);
  for (int s = 0; s < used; ++s) targets[s] = layout.targets(first + s);
  auto* out = reinterpret_cast<Sample*>(target);
  for (std::size_t i = 0; i < count; ++i) {
    for (int s = 0; s < used; ++s) {
      if (targets[s] == 0) continue;
      Sample value = in[i * static_cast<std::size_t>(perPlane) + static_cast<std::size_t>(s)];
      // Only the grey sample of a min-is-white file is inverted, never alpha.
      if (layout.minIsWhite && first + s == 0) value = static_cast<Sample>(~value);
      for (int c = 0; c < channels; ++c) {
        if (targets[s] & (1u << c)) out[i * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c)] = value;
      }
    }
  }
}

// Unpacks and places one run of decoded samples; `scratch` holds the
// unpacked samples between the two.
template <class Sample>
void placeRunOf(const TIFFLayout& layout, int first, const std::uint8_t* source, std::byte* target, std::size_t count,
                std::vector<std::uint8_t>& scratch) {
  const std::size_t samples = count * static_cast<std::size_t>(layout.samplesPerPlane());
  scratch.resize(samples * sizeof(Sample));
  auto* unpacked = reinterpret_cast<Sample*>(scratch.data());
  unpackSamples(layout, source, samples, unpacked);
  placeSamples(layout, first, unpacked, target, count);
}

void placeRun(const TIFFLayout& layout, int first, const std::uint8_t* source, std::byte* target, std::size_t count,
              std::vector<std::uint8_t>& scratch) {
  switch (layout.placedBytes) {
    case 1: return placeRunOf<std::uint8_t>(layout, first, source, target, count, scratch);
    case 2: return placeRunOf<std::uint16_t>(layout, first, source, target, count, scratch);
    default: return placeRunOf<std::uint32_t>(layout, first, source, target, count, scratch);
  }
}

// Decodes every strip or tile of every plane and places its samples in the
// rows of `target`. False when libtiff fails (its message is then logged) or
// the file's sizes do not add up.
bool readTIFFPixels(TIFF* tiff, const TIFFLayout& layout, const MutableBitmapView& target) {
  const std::size_t placedPixelBytes = static_cast<std::size_t>(layout.placedChannels) * layout.placedBytes;
  std::vector<std::uint8_t> buffer, scratch;
  // Copies or places `columns` pixels of the decoded row `source` at
  // (x0, y) of the target.
  const auto place = [&](int first, const std::uint8_t* source, std::uint32_t x0, std::uint32_t y,
                         std::uint32_t columns) {
    std::byte* row = target.row(static_cast<int>(y)) + x0 * placedPixelBytes;
    if (layout.direct()) {
      std::memcpy(row, source, columns * placedPixelBytes);
    } else {
      placeRun(layout, first, source, row, columns, scratch);
    }
  };
  if (TIFFIsTiled(tiff)) {
    std::uint32_t tileWidth = 0, tileHeight = 0;
    TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tileWidth);
    TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileHeight);
    if (tileWidth == 0 || tileHeight == 0) return false;
    // Writers keep one tile size whatever the picture's (a strip of 100 × 40
    // in one tile of 256 × 256, a panorama 200 high in tiles of 256), so a
    // tile may reach far past the picture, and a damaged header may claim
    // any size: a tile's pixels are held to the decode limit as a picture's
    // (readTIFF checks them before anything is allocated). Each tile is
    // decoded whole, as libtiff's own reading decodes it, though only its
    // rows in the picture are placed: a codec meets damage where it meets
    // it in the tile's data (deflate's stream may decode its leading rows
    // and fail further on), and a tile it cannot decode is damage however
    // little of it the picture covers.
    const std::uint64_t planePixelBytes =
        std::max<std::uint64_t>(1, (static_cast<std::uint64_t>(layout.samplesPerPlane()) * layout.bits + 7) / 8);
    checkedImageBytes(tileWidth, tileHeight, planePixelBytes);
    const std::size_t tileRowBytes = checkedImageBytes(layout.rowBytes(tileWidth), 1, 1);
    const tmsize_t tileSize = TIFFTileSize(tiff);
    if (tileSize <= 0 || static_cast<std::uint64_t>(tileSize) / tileRowBytes < tileHeight) return false;
    buffer.resize(static_cast<std::size_t>(tileSize));
    for (int plane = 0; plane < layout.planes(); ++plane) {
      const int first = layout.planar ? plane : 0;
      if (layout.planar && layout.targets(plane) == 0) continue;
      for (std::uint32_t y0 = 0; y0 < layout.height; y0 += tileHeight) {
        const std::uint32_t rows = std::min(tileHeight, layout.height - y0);
        for (std::uint32_t x0 = 0; x0 < layout.width; x0 += tileWidth) {
          const ttile_t tile = TIFFComputeTile(tiff, x0, y0, 0, static_cast<std::uint16_t>(plane));
          if (TIFFReadEncodedTile(tiff, tile, buffer.data(), tileSize) < 0) return false;
          const std::uint32_t columns = std::min(tileWidth, layout.width - x0);
          for (std::uint32_t r = 0; r < rows; ++r) place(first, buffer.data() + r * tileRowBytes, x0, y0 + r, columns);
        }
      }
    }
    return true;
  }
  std::uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<std::uint32_t>(rowsPerStrip, 1, layout.height);
  const std::size_t rowBytes = checkedImageBytes(layout.rowBytes(layout.width), 1, 1);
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
      for (std::uint32_t r = 0; r < rows; ++r) place(first, buffer.data() + r * rowBytes, 0, y0 + r, layout.width);
    }
  }
  return true;
}

// Why libtiff could not read an opened file's pixels: the file (of
// `fileSize` bytes, 0 when unknown) ends before a strip or tile that its
// directory names does, or the data is damaged.
std::string tiffDataFailure(TIFF* tiff, std::uint64_t fileSize) {
  const std::uint32_t striles = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
  for (std::uint32_t strile = 0; fileSize > 0 && strile < striles; ++strile) {
    const std::uint64_t offset = TIFFGetStrileOffset(tiff, strile), bytes = TIFFGetStrileByteCount(tiff, strile);
    if (offset > fileSize || bytes > fileSize - offset) return kTIFFEndsEarlyReason;
  }
  return kTIFFDamagedDataReason;
}

// Why libtiff could not open a file that begins as a TIFF file: it ends
// before what its directories name, or the file is damaged.
std::string tiffOpenFailure(const std::filesystem::path& path) {
  return tiffEndsBeforeItsData(path) ? kTIFFEndsEarlyReason : kTIFFDamagedReason;
}

// The kind a TIFF image of a photometric interpretation is, for the reason
// of one that libtiff's RGBA reader does not take either.
std::string tiffPhotometricKind(std::uint16_t photometric, std::uint16_t bits) {
  const std::string depth = std::to_string(bits) + "-bit ";
  switch (photometric) {
    case PHOTOMETRIC_PALETTE: return depth + "palette indices";
    case PHOTOMETRIC_YCBCR: return depth + "YCbCr samples";
    case PHOTOMETRIC_MASK: return "a transparency mask";
    case PHOTOMETRIC_ITULAB: return "ITU L*a*b* colours";
    case PHOTOMETRIC_LOGL:
    case PHOTOMETRIC_LOGLUV: return "LogLuv colours";
    case PHOTOMETRIC_CFA: return "colour filter array data";
    case 34892: return "linear RAW data";  // LinearRaw, a DNG's
    case PHOTOMETRIC_SEPARATED: return "inks other than CMYK";
    default: return "photometric interpretation " + std::to_string(photometric);
  }
}

// Palettes and YCbCr through libtiff's 8-bit RGBA reader, which gives
// premultiplied alpha, the rows as they are stored. That reader flips the
// picture by the file's Orientation towards the one asked for; asked for
// the file's own, it flips nothing, and the orientation is applied once,
// where every decode applies it. It stops at the first strip or tile it
// cannot decode.
// A layout libtiff's RGBA reader does not take either is refused by its kind.
void refuseWhatTheRGBAReaderDoesNotTake(TIFF* tiff, std::uint16_t photometric, std::uint16_t bits) {
  char unsupported[1024] = {};
  if (!TIFFRGBAImageOK(tiff, unsupported)) {
    logger().notice("libtiff reads no RGBA image of it: %s", unsupported);
    throw tiffKindRefused(tiffPhotometricKind(photometric, bits));
  }
}

Bitmap readTIFFAsRGBA8(TIFF* tiff, std::uint32_t width, std::uint32_t height, std::uint16_t photometric,
                       std::uint16_t bits, std::uint64_t fileSize) {
  refuseWhatTheRGBAReaderDoesNotTake(tiff, photometric, bits);
  checkedImageBytes(width, height, 2 * bytesPerPixel(PixelFormat::rgba8));
  Bitmap bitmap(PixelFormat::rgba8, static_cast<int>(width), static_cast<int>(height));
  auto raster = allocateImage(width, height, sizeof(std::uint32_t),
                              [&] { return std::vector<std::uint32_t>(static_cast<std::size_t>(width) * height); });
  std::uint16_t orientation = ORIENTATION_TOPLEFT;
  TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  if (!TIFFReadRGBAImageOriented(tiff, width, height, raster.data(), orientation, 1))
    throw ImageFileError(tiffDataFailure(tiff, fileSize));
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
  return bitmap;
}

// The colours of placed inks (four or, with alpha, five samples a pixel)
// or L*a*b* samples, in `staged`, as a bitmap: through the file's CMYK
// profile or as L*a*b* into the working space (floats), else the inks' light
// as sRGB at their own depth. L*a*b* is relative to the white the file
// names, else to ICC's D50 (libtiff's default).
Bitmap convertStagedTIFF(const TIFFLayout& layout, const MutableBitmapView& staged, const InkProfile* inks,
                         const std::optional<std::array<double, 2>>& labWhite) {
  const bool toWorking = layout.model != TIFFModel::inks || inks != nullptr;
  const bool sixteen = layout.placedBytes == 2;
  const int channels = layout.alpha ? 4 : 3;
  const PixelFormat format = toWorking ? floatFormatFor(channels, false) : formatFor(channels, sixteen);
  const auto width = static_cast<std::size_t>(layout.width);
  Bitmap bitmap = allocateImage(layout.width, layout.height, bytesPerPixel(format), [&] {
    return Bitmap(format, static_cast<int>(layout.width), static_cast<int>(layout.height));
  });
  const MutableBitmapView view = bitmap.mutableView();
  const int in = layout.placedChannels;
  const double maximum = sixteen ? 65535 : 255;
  std::vector<std::uint16_t> inkRow(toWorking && inks != nullptr ? width * 4 : 0);
  std::vector<float> rgbRow(inkRow.empty() ? 0 : width * 3);
  for (std::uint32_t y = 0; y < layout.height; ++y) {
    const std::byte* source = staged.row(static_cast<int>(y));
    const auto sample = [&](std::size_t x, int c) -> std::uint32_t {
      const std::size_t at = x * static_cast<std::size_t>(in) + static_cast<std::size_t>(c);
      if (!sixteen) return std::to_integer<std::uint8_t>(source[at]);
      std::uint16_t value;
      std::memcpy(&value, source + 2 * at, 2);
      return value;
    };
    std::byte* target = view.row(static_cast<int>(y));
    if (!toWorking) {
      // The inks' light, sRGB, at the file's depth.
      for (std::size_t x = 0; x < width; ++x) {
        const std::uint32_t full = sixteen ? 65535 : 255, black = sample(x, 3);
        for (int c = 0; c < channels; ++c) {
          const std::uint32_t value = c < 3 ? lightLeftByInks(sample(x, c), black, full) : sample(x, 4);
          const std::size_t at = x * static_cast<std::size_t>(channels) + static_cast<std::size_t>(c);
          if (sixteen) {
            const auto v = static_cast<std::uint16_t>(value);
            std::memcpy(target + 2 * at, &v, 2);
          } else {
            target[at] = static_cast<std::byte>(value);
          }
        }
      }
      continue;
    }
    auto* out = reinterpret_cast<float*>(target);
    if (layout.model == TIFFModel::inks) {
      for (std::size_t x = 0; x < width; ++x)
        for (int c = 0; c < 4; ++c)
          inkRow[4 * x + static_cast<std::size_t>(c)] = static_cast<std::uint16_t>(sixteen ? sample(x, c) : sample(x, c) * 257);
      inks->toWorking(inkRow.data(), rgbRow.data(), width);
      for (std::size_t x = 0; x < width; ++x)
        for (int c = 0; c < 3; ++c) out[x * channels + static_cast<std::size_t>(c)] = rgbRow[3 * x + static_cast<std::size_t>(c)];
    } else {
      // L* of 0...100 over the whole range; a* and b* signed (CIELab) or
      // offset by half the range (ICCLab), 1 a unit at 8 bits.
      const bool signedAB = layout.model == TIFFModel::cieLab;
      for (std::size_t x = 0; x < width; ++x) {
        const double lightness = sample(x, 0) * 100.0 / maximum;
        double ab[2];
        for (int c = 1; c < 3; ++c) {
          const std::uint32_t v = sample(x, c);
          const double value = signedAB ? (sixteen ? static_cast<std::int16_t>(v) / 256.0 : static_cast<std::int8_t>(v))
                                        : (sixteen ? v / 257.0 - 128 : v - 128.0);
          ab[c - 1] = value;
        }
        const auto rgb = labWhite ? labToWorkingRGB({lightness, ab[0], ab[1]}, *labWhite)
                                  : labToWorkingRGB({lightness, ab[0], ab[1]});
        for (int c = 0; c < 3; ++c) out[x * channels + static_cast<std::size_t>(c)] = static_cast<float>(rgb[c]);
      }
    }
    if (layout.alpha) {
      for (std::size_t x = 0; x < width; ++x)
        out[x * channels + 3] = static_cast<float>(sample(x, in - 1) / maximum);
    }
  }
  return bitmap;
}

// libtiff's messages name its functions, the file by its whole path, and
// fields by their tag names: they go to the log, the file by its name only.
// libtiff says what it meets as it reads; an error while it decodes the
// pixels fails the read, whether or not the call it met it in fails.
struct TIFFMessages {
  std::string path, name;
  int errors = 0;
};
void logTIFFMessage(const TIFFMessages& messages, const char* module, const char* format, va_list arguments) {
  char text[1024];
  std::vsnprintf(text, sizeof text, format, arguments);
  // The module is a function's name, or the file's path.
  std::string message = std::string(module != nullptr ? module : "libtiff") + ": " + text;
  // Each mention is replaced once, the search going on after the name put
  // in its place: the name may hold the path (a file handed by its bare
  // name is both), and a search from the start would find it for ever.
  for (std::size_t at = 0; !messages.path.empty() && (at = message.find(messages.path, at)) != std::string::npos;
       at += messages.name.size())
    message.replace(at, messages.path.size(), messages.name);
  logger().info("%s: libtiff: %s", messages.name.c_str(), message.c_str());
}
int tiffError(TIFF*, void* context, const char* module, const char* format, va_list arguments) {
  auto* messages = static_cast<TIFFMessages*>(context);
  ++messages->errors;
  logTIFFMessage(*messages, module, format, arguments);
  return 1;
}
int tiffWarning(TIFF*, void* context, const char* module, const char* format, va_list arguments) {
  logTIFFMessage(*static_cast<const TIFFMessages*>(context), module, format, arguments);
  return 1;
}

ImagePtr readTIFF(const std::filesystem::path& path, ReadDepth depth = ReadDepth::pixels) {
  TIFFMessages messages{path.string(), path.filename().string()};
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
  if (!options) throw std::bad_alloc();
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), tiffError, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), tiffWarning, &messages);
  // libtiff reads the descriptor opened here, which it closes.
  std::uint64_t fileSize = 0;
  File opened = openForReading(path, &fileSize);
  const int descriptor = ::dup(::fileno(opened.get()));
  if (descriptor < 0) throw ImageFileError(std::strerror(errno));
  opened.reset();
  std::unique_ptr<TIFF, void (*)(TIFF*)> tiff(TIFFFdOpenExt(descriptor, path.c_str(), "r", options.get()), [](TIFF* t) {
    if (t) TIFFClose(t);
  });
  if (!tiff) {
    ::close(descriptor);
    throw ImageFileError(tiffOpenFailure(path));
  }
  readTIFFPictureDirectory(tiff.get());
  std::uint32_t width = 0, height = 0;
  std::uint16_t bits = 8, samples = 1, planar = PLANARCONFIG_CONTIG, photometric = PHOTOMETRIC_RGB, format = 1;
  std::uint16_t inkSet = INKSET_CMYK;
  TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_PLANARCONFIG, &planar);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_INKSET, &inkSet);
  TIFFGetField(tiff.get(), TIFFTAG_PHOTOMETRIC, &photometric);
  if (width == 0 || height == 0) throw ImageFileError("the TIFF image has no size");
  // A compression this libtiff has no codec for (JPEG 2000, JPEG XL, ...)
  // leaves data that is whole but not ours to decode.
  std::uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_COMPRESSION, &compression);
  if (!TIFFIsCODECConfigured(compression))
    throw ImageFileError("the TIFF image is compressed in a way Pelora does not read");
  std::uint16_t extraCount = 0;
  std::uint16_t* extraTypes = nullptr;
  TIFFGetField(tiff.get(), TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);

  std::optional<TIFFModel> model;
  switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE: model = TIFFModel::gray; break;
    case PHOTOMETRIC_RGB: model = TIFFModel::rgb; break;
    case PHOTOMETRIC_CIELAB: model = TIFFModel::cieLab; break;
    case PHOTOMETRIC_ICCLAB: model = TIFFModel::iccLab; break;
    case PHOTOMETRIC_SEPARATED:
      if (inkSet == INKSET_CMYK) model = TIFFModel::inks;
      break;
    default: break;
  }
  // Pixels of fewer samples than their colours, or of more than any program
  // writes (image editors keep 64 channels at most), are a damaged header's
  // claim: libtiff would size its strips by it.
  if ((model && samples < colorSamples(*model)) || samples > kMostTIFFSamples) throw ImageFileError(kTIFFDamagedReason);
  // The file's own samples, before anything else is made of the sides: a
  // product past 64 bits is as much a claim to refuse as a large one.
  const std::uint64_t filePixelBytes = std::max<std::uint64_t>(1, (std::uint64_t{samples} * bits + 7) / 8);
  checkedImageBytes(width, height, filePixelBytes);
  // A tile may reach far past the picture, and some decodes take it whole
  // whatever part of it the picture covers (LERC and WebP decode a tile
  // before handing out its rows; libtiff's RGBA reader reads whole tiles):
  // a tile's pixels are held to the limit as a picture's.
  std::uint32_t tileWidth = 0, tileHeight = 0;
  if (TIFFIsTiled(tiff.get()) && TIFFGetField(tiff.get(), TIFFTAG_TILEWIDTH, &tileWidth) == 1 &&
      TIFFGetField(tiff.get(), TIFFTAG_TILELENGTH, &tileHeight) == 1)
    checkedImageBytes(tileWidth, tileHeight, filePixelBytes);
  if (width > INT32_MAX || height > INT32_MAX) throw ImageFileError("the TIFF image is too large");
  std::vector<std::uint8_t> icc;
  std::uint32_t iccLength = 0;
  void* iccData = nullptr;
  if (TIFFGetField(tiff.get(), TIFFTAG_ICCPROFILE, &iccLength, &iccData) && iccData != nullptr) {
    icc.assign(static_cast<std::uint8_t*>(iccData), static_cast<std::uint8_t*>(iccData) + iccLength);
  }
  // GDAL leaves out the tiles or strips that hold nothing but its nodata
  // value (SPARSE_OK): their offset and byte count are 0. Such a file is
  // sound, of a layout libtiff does not decode: named, not called damaged.
  {
    const bool tiled = TIFFIsTiled(tiff.get()) != 0;
    const std::uint32_t striles = tiled ? TIFFNumberOfTiles(tiff.get()) : TIFFNumberOfStrips(tiff.get());
    for (std::uint32_t strile = 0; strile < striles; ++strile)
      if (TIFFGetStrileOffset(tiff.get(), strile) == 0 && TIFFGetStrileByteCount(tiff.get(), strile) == 0)
        throw tiffKindRefused(tiled ? "sparse tiles" : "sparse strips");
  }
  const int errorsBeforePixels = messages.errors;
  const auto dataFailure = [&] { return ImageFileError(tiffDataFailure(tiff.get(), fileSize)); };

  const bool floating = format == SAMPLEFORMAT_IEEEFP;
  if (!model) {
    if (floating) throw tiffKindRefused("floating-point " + tiffPhotometricKind(photometric, bits));
    // Layouts libtiff's RGBA reader takes at first, then has no way to
    // convert.
    if ((photometric == PHOTOMETRIC_PALETTE && bits != 1 && bits != 2 && bits != 4 && bits != 8) ||
        (photometric == PHOTOMETRIC_YCBCR && bits != 8))
      throw tiffKindRefused(tiffPhotometricKind(photometric, bits));
    refuseWhatTheRGBAReaderDoesNotTake(tiff.get(), photometric, bits);
    if (depth == ReadDepth::headers) return nullptr;
    Bitmap bitmap = readTIFFAsRGBA8(tiff.get(), width, height, photometric, bits, fileSize);
    if (messages.errors > errorsBeforePixels) throw dataFailure();
    return Image::make(bitmap, profileOr(icc, false), AlphaMode::premultiplied);
  }
  if (format == SAMPLEFORMAT_INT) throw tiffKindRefused("signed integer samples");
  if (format != SAMPLEFORMAT_UINT && !floating) throw tiffKindRefused("complex-number samples");
  if (floating && bits != 16 && bits != 32) throw tiffKindRefused(std::to_string(bits) + "-bit floating-point samples");
  if (floating && (*model != TIFFModel::rgb && *model != TIFFModel::gray))
    throw tiffKindRefused(std::string("floating-point ") + (*model == TIFFModel::inks ? "CMYK" : "L*a*b*") + " samples");
  if (floating && photometric == PHOTOMETRIC_MINISWHITE)
    throw tiffKindRefused("floating-point samples, white at zero");
  // Integer samples wider than 32 bits (64, as scientific software writes
  // them) are a layout of their own; no sample is wider than 64 bits.
  if (bits == 0 || bits > 64) throw ImageFileError(kTIFFDamagedReason);
  if (bits > 32) throw tiffKindRefused(std::to_string(bits) + "-bit integer samples");
  const bool lab = *model == TIFFModel::cieLab || *model == TIFFModel::iccLab;
  if (lab && bits != 8 && bits != 16) throw tiffKindRefused(std::to_string(bits) + "-bit L*a*b* samples");
  if (depth == ReadDepth::headers) return nullptr;

  TIFFLayout layout;
  layout.width = width;
  layout.height = height;
  layout.samples = samples;
  layout.bits = bits;
  layout.floating = floating;
  layout.planar = planar == PLANARCONFIG_SEPARATE;
  layout.model = *model;
  layout.minIsWhite = photometric == PHOTOMETRIC_MINISWHITE;
  // An RGB image of four samples that declares no ExtraSamples (netpbm's
  // RGBA) has its fourth sample as alpha, as libtiff's and ImageMagick's
  // readers take it; written so from a straight alpha, it is read as one.
  const bool undeclaredAlpha = extraCount == 0 && *model == TIFFModel::rgb && samples == 4;
  layout.alpha = (extraCount > 0 && extraTypes != nullptr && samples > colorSamples(*model)) || undeclaredAlpha;
  layout.placedBytes = floating ? bits / 8 : bits <= 8 ? 1 : 2;
  const bool staged = layout.model == TIFFModel::inks || lab;
  layout.placedChannels = staged ? colorSamples(*model) + (layout.alpha ? 1 : 0)
                                 : (layout.alpha ? 4 : colorSamples(*model));
  const AlphaMode mode = layout.alpha && !undeclaredAlpha && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA
                             ? AlphaMode::premultiplied
                             : AlphaMode::straight;

  if (staged) {
    // Inks and L*a*b* are placed as they stand, then converted.
    const std::size_t pixelBytes = static_cast<std::size_t>(layout.placedChannels) * layout.placedBytes;
    auto samplesPlaced = allocateImage(width, height, pixelBytes, [&] {
      return std::vector<std::byte>(static_cast<std::size_t>(width) * height * pixelBytes);
    });
    const MutableBitmapView view{samplesPlaced.data(), static_cast<int>(width), static_cast<int>(height),
                                 static_cast<std::size_t>(width) * pixelBytes, PixelFormat::rgba8};
    if (!readTIFFPixels(tiff.get(), layout, view) || messages.errors > errorsBeforePixels) throw dataFailure();
    std::shared_ptr<const InkProfile> inks;
    if (layout.model == TIFFModel::inks && !icc.empty()) {
      inks = InkProfile::fromICCData(icc);
      if (!inks) logger().notice("%s: embedded CMYK profile not used", messages.name.c_str());
    }
    std::optional<std::array<double, 2>> labWhite;
    float* white = nullptr;
    if (lab && TIFFGetField(tiff.get(), TIFFTAG_WHITEPOINT, &white) && white != nullptr && white[0] > 0 &&
        white[1] > 0 && white[0] + white[1] < 1)
      labWhite = std::array<double, 2>{white[0], white[1]};
    Bitmap bitmap = convertStagedTIFF(layout, view, inks.get(), labWhite);
    const bool toWorking = lab || inks != nullptr;
    return Image::make(bitmap, toWorking ? ColorProfile::working() : ColorProfile::named(NamedColorSpace::sRGB), mode);
  }
  const int channels = layout.placedChannels;
  const PixelFormat pixelFormat = floating ? floatFormatFor(channels, bits == 16) : formatFor(channels, bits > 8);
  checkedImageBytes(width, height, bytesPerPixel(pixelFormat));
  Bitmap bitmap(pixelFormat, static_cast<int>(width), static_cast<int>(height));
  if (!readTIFFPixels(tiff.get(), layout, bitmap.mutableView()) || messages.errors > errorsBeforePixels)
    throw dataFailure();
  // Floating-point samples are linear light, their extended range kept.
  const NamedColorSpace fallback =
      floating ? (layout.gray() ? NamedColorSpace::extendedLinearGray : NamedColorSpace::extendedLinearSRGB)
               : (layout.gray() ? NamedColorSpace::genericGrayGamma2_2 : NamedColorSpace::sRGB);
  return Image::make(bitmap, profileOr(icc, layout.gray(), fallback), mode);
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
    const heif_error read = heif_image_handle_get_nclx_color_profile(handle, &nclx);
    // libheif hands out the profile it made also when it then fails to fill
    // it in (a damaged colour box): freed on every path.
    const std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)> owned(
        nclx, heif_nclx_color_profile_free);
    if (read.code == heif_error_Ok && nclx != nullptr) {
      const auto primaries = nclx->color_primaries;
      const auto transfer = nclx->transfer_characteristics;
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

// A failed libheif call; readHEIFFile makes the reason of it. libheif's
// message, its own words for what it met, goes to the log.
struct HEIFFailure : ImageFileError {
  heif_error_code code;
  heif_suberror_code subcode;
  explicit HEIFFailure(const heif_error& error)
      : ImageFileError(error.message != nullptr ? error.message : ""), code(error.code), subcode(error.subcode) {}
};

void checkHEIF(const heif_error& error) {
  if (error.code == heif_error_Ok) return;
  throw HEIFFailure(error);
}

// A file as libheif reads it with some of its bytes replaced and more after
// its end (HEIFItems::Amended), read from the file as libheif asks.
class AmendedHEIFFile {
 public:
  AmendedHEIFFile(const std::filesystem::path& path, HEIFItems::Amended amended)
      : file_(openIfReadable(path)), amended_(std::move(amended)) {}
  bool open() const { return file_ != nullptr; }
  static const heif_reader* reader() {
    static const heif_reader value = {1, &position, &read, &seek, &waitForSize};
    return &value;
  }

 private:
  std::uint64_t size() const { return amended_.fileSize + amended_.appended.size(); }
  static std::int64_t position(void* self) {
    return static_cast<std::int64_t>(static_cast<AmendedHEIFFile*>(self)->at_);
  }
  static int seek(std::int64_t position, void* self) {
    auto& file = *static_cast<AmendedHEIFFile*>(self);
    if (position < 0 || static_cast<std::uint64_t>(position) > file.size()) return -1;
    file.at_ = static_cast<std::uint64_t>(position);
    return 0;
  }
  static heif_reader_grow_status waitForSize(std::int64_t size, void* self) {
    return size >= 0 && static_cast<std::uint64_t>(size) <= static_cast<AmendedHEIFFile*>(self)->size()
               ? heif_reader_grow_status_size_reached
               : heif_reader_grow_status_size_beyond_eof;
  }
  static int read(void* data, std::size_t count, void* self) {
    auto& file = *static_cast<AmendedHEIFFile*>(self);
    if (count > file.size() - file.at_) return -1;
    auto* out = static_cast<std::uint8_t*>(data);
    const std::uint64_t start = file.at_, end = start + count;
    if (start < file.amended_.fileSize) {
      const auto inFile = static_cast<std::size_t>(std::min(end, file.amended_.fileSize) - start);
      if (::fseeko(file.file_.get(), static_cast<off_t>(start), SEEK_SET) != 0 ||
          std::fread(out, 1, inFile, file.file_.get()) != inFile)
        return -1;
      for (const auto& [offset, bytes] : file.amended_.replaced)
        for (std::size_t i = 0; i < bytes.size(); ++i)
          if (offset + i >= start && offset + i < start + inFile) out[offset + i - start] = bytes[i];
    }
    for (std::uint64_t at = std::max(start, file.amended_.fileSize); at < end; ++at)
      out[at - start] = file.amended_.appended[static_cast<std::size_t>(at - file.amended_.fileSize)];
    file.at_ = end;
    return 0;
  }

  File file_;
  HEIFItems::Amended amended_;
  std::uint64_t at_ = 0;
};

ImagePtr readHEIF(const std::filesystem::path& path) {
  // An alpha plane whose item declares no size libheif leaves out of the
  // image: it is handed the file with the image's size declared for it
  // too, the plane checked against that size below. The file outlives the
  // context that reads from it.
  std::optional<AmendedHEIFFile> amended;
  if (auto amendment = heifAlphaDeclaredAtImageSize(path)) amended.emplace(path, std::move(*amendment));
  if (amended && !amended->open()) amended.reset();  // libheif's read of the file says why
  std::unique_ptr<heif_context, void (*)(heif_context*)> context(heif_context_alloc(), heif_context_free);
  if (!context) throw std::bad_alloc();
  if (amended) {
    checkHEIF(heif_context_read_from_reader(context.get(), AmendedHEIFFile::reader(), &*amended, nullptr));
  } else {
    // libheif opens the file by its path: the one opened here, whatever
    // stands at the photo's path by then.
    const UserFile opened = UserFile::openPhoto(path.string());
    checkHEIF(heif_context_read_from_file(context.get(), opened.reopenablePath().c_str(), nullptr));
  }
  heif_image_handle* rawHandle = nullptr;
  checkHEIF(heif_context_get_primary_image_handle(context.get(), &rawHandle));
  std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> handle(rawHandle, heif_image_handle_release);
  const bool alpha = heif_image_handle_has_alpha_channel(handle.get()) != 0;
  const int depth = heif_image_handle_get_luma_bits_per_pixel(handle.get());
  const bool deep = depth > 8;
  // libheif decodes the whole image before we see a pixel, and allocates
  // for the pictures its coded stream describes, whatever size the file
  // declares: both are checked first.
  const std::uint64_t pixelBytes = bytesPerPixel(formatFor(alpha ? 4 : 3, deep));
  checkedImageBytes(static_cast<std::uint32_t>(std::max(heif_image_handle_get_width(handle.get()), 0)),
                    static_cast<std::uint32_t>(std::max(heif_image_handle_get_height(handle.get()), 0)), pixelBytes);
  const std::vector<HEIFCodedPicture> pictures = checkHEIFCodedPictures(path, pixelBytes);
  // An alpha plane coded in limited range (16...235 of 255, scaled to its
  // depth), which libheif hands on as it is, is expanded to full range as
  // the colour planes are: AV1 says so in its sequence header.
  const bool limitedAlpha = alpha && std::any_of(pictures.begin(), pictures.end(), [](const HEIFCodedPicture& p) {
    return p.alpha && p.layout && p.layout->fullRange == false;
  });
  const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                  : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
  // libheif's HEVC decoder starts a worker thread of its own and, were the
  // system to refuse it, would wait for it for ever: it is started
  // beforehand, where a refusal is an error the read can be tried again for.
  const auto decoderThreads = ThreadReserve::make();
  if (decoderThreads->add(kHEVCDecoderThreads) < kHEVCDecoderThreads)
    throw SystemRefusalError(EAGAIN, "The system refused to start the HEIF decoder's thread for now");
  heif_image* rawImage = nullptr;
  {
    const ThreadReserve::Scope scope(decoderThreads);
    checkHEIF(heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, chroma, nullptr));
  }
  std::unique_ptr<heif_image, void (*)(const heif_image*)> image(rawImage, heif_image_release);
  int stride = 0;
  const std::uint8_t* pixels = heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  const int width = heif_image_get_width(image.get(), heif_channel_interleaved);
  const int height = heif_image_get_height(image.get(), heif_channel_interleaved);
  if (pixels == nullptr || width <= 0 || height <= 0)
    throw ImageFileError("the HEIF file holds no pixels Pelora can decode");
  const int channels = alpha ? 4 : 3;
  Bitmap bitmap(formatFor(channels, deep), width, height);
  const int bitsInFile = heif_image_get_bits_per_pixel_range(image.get(), heif_channel_interleaved);
  // Limited range of `bitsInFile` bits: black at 16 × 2^(bits − 8), white
  // at 235 × 2^(bits − 8); expanded, clamped, it spans 0 ... 2^bits − 1.
  const double maximum = (1 << bitsInFile) - 1;
  const double limitedBlack = 16.0 * (1 << (bitsInFile - 8)), limitedSpan = 219.0 * (1 << (bitsInFile - 8));
  const auto fullAlpha = [&](double v) { return std::clamp((v - limitedBlack) * maximum / limitedSpan, 0.0, maximum); };
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* source = pixels + static_cast<std::size_t>(y) * stride;
    std::byte* target = bitmap.mutableView().row(y);
    if (!deep) {
      std::memcpy(target, source, static_cast<std::size_t>(width) * channels);
      if (limitedAlpha) {
        auto* out = reinterpret_cast<std::uint8_t*>(target);
        for (int x = 0; x < width; ++x) out[4 * x + 3] = static_cast<std::uint8_t>(fullAlpha(out[4 * x + 3]) + 0.5);
      }
      continue;
    }
    // Scale the file's bit depth to the full 16-bit range.
    const double scale = 65535.0 / maximum;
    auto* out = reinterpret_cast<std::uint16_t*>(target);
    for (int i = 0; i < width * channels; ++i) {
      std::uint16_t v;
      std::memcpy(&v, source + 2 * i, 2);
      const double value = limitedAlpha && i % 4 == 3 ? fullAlpha(v) : v;
      out[i] = static_cast<std::uint16_t>(value * scale + 0.5);
    }
  }
  const AlphaMode mode =
      heif_image_handle_is_premultiplied_alpha(handle.get()) ? AlphaMode::premultiplied : AlphaMode::straight;
  return Image::make(bitmap, heifProfile(handle.get()), mode);
}

// Whether a box at the top level of an ISO base media file (a HEIF file)
// ends past the end of the file: a copy cut short.
bool boxesEndPastFile(const std::filesystem::path& path) {
  std::uint64_t size = 0;
  File file = openIfReadable(path, &size);
  if (!file) return false;
  std::uint64_t at = 0;
  for (int boxes = 0; at < size && boxes < 4096; ++boxes) {
    std::string header(16, '\0');
    if (::fseeko(file.get(), static_cast<off_t>(at), SEEK_SET) != 0) return false;
    header.resize(std::fread(header.data(), 1, header.size(), file.get()));
    if (header.size() < 8) return true;
    std::uint64_t boxSize = numberAt(header, 0, 4, true);
    if (boxSize == 1) {
      if (header.size() < 16) return true;
      boxSize = numberAt(header, 8, 8, true);
    }
    if (boxSize == 0) return false;  // the last box, to the end of the file
    if (boxSize < 8) return false;   // no box: damaged, not cut
    if (boxSize > size - at) return true;
    at += boxSize;
  }
  return false;
}

// Whether an ISO base media file holds a top-level box of `type`.
bool holdsTopLevelBox(const std::filesystem::path& path, std::string_view type) {
  std::uint64_t size = 0;
  File file = openIfReadable(path, &size);
  if (!file) return false;
  std::uint64_t at = 0;
  for (int boxes = 0; at + 8 <= size && boxes < 4096; ++boxes) {
    std::string header(16, '\0');
    if (::fseeko(file.get(), static_cast<off_t>(at), SEEK_SET) != 0) return false;
    header.resize(std::fread(header.data(), 1, header.size(), file.get()));
    if (header.size() < 8) return false;
    if (std::string_view(header).substr(4, 4) == type) return true;
    std::uint64_t boxSize = numberAt(header, 0, 4, true);
    if (boxSize == 1 && header.size() == 16) boxSize = numberAt(header, 8, 8, true);
    if (boxSize < 8 || boxSize > size - at) return false;
    at += boxSize;
  }
  return false;
}

// The image sequence (a track of pictures in `moov`) a file whose brands
// name one holds without a still picture, as a sentence names it; nothing
// for any other file.
std::optional<std::string> stillessSequenceReason(const std::filesystem::path& path) {
  const std::string head = leadingBytes(path, kImageSignatureBytes);
  const std::vector<std::string_view> brands = isoMediaBrands(head);
  const auto has = [&](std::initializer_list<std::string_view> wanted) {
    return std::any_of(wanted.begin(), wanted.end(), [&](std::string_view brand) {
      return std::find(brands.begin(), brands.end(), brand) != brands.end();
    });
  };
  const bool avif = has({"avis"}), heif = has({"msf1", "hevc", "hevx", "hevs", "hevm"});
  if ((!avif && !heif) || holdsTopLevelBox(path, "meta") || !holdsTopLevelBox(path, "moov")) return std::nullopt;
  return std::string("the file is ") + (avif ? "an AVIF" : "a HEIF") +
         " image sequence without a still picture, a kind Pelora does not read";
}

// A HEIF file read, its failures said in our words.
ImagePtr readHEIFFile(const std::filesystem::path& path) {
  try {
    return readHEIF(path);
  } catch (const HEIFFailure& failure) {
    logger().notice("%s: libheif: %s", path.filename().c_str(), failure.what());
    if (auto reason = stillessSequenceReason(path)) throw ImageFileError(*reason);
    // libheif fails on sound images of kinds it does not decode: codings
    // other than HEVC and AV1 (it takes their items for missing ones), and
    // derived images (`iden`) of the forms it lacks. Those are named rather
    // than called damaged; a file cut short, or one whose decode tree names
    // an item the file lacks, is not of them.
    if (const auto pictures = heifCodedPictures(path)) {
      const bool structural = (failure.code == heif_error_Invalid_input || failure.code == heif_error_Unsupported_feature) &&
                              failure.subcode != heif_suberror_End_of_data && !boxesEndPastFile(path) &&
                              std::none_of(pictures->begin(), pictures->end(),
                                           [](const HEIFCodedPicture& picture) { return picture.type == 0; });
      if (const auto kind = heifUnreadKind(*pictures, structural)) throw ImageFileError(heifUnreadKindReason(path, *kind));
    }
    // libheif refuses a picture past its own bound of a side (32768 × 32768
    // pixels) as it reads the file, before the checks of the pictures' sizes
    // here have run: those say what is too large, and how much.
    if (failure.subcode == heif_suberror_Security_limit_exceeded) {
      checkHEIFCodedPictures(path, bytesPerPixel(PixelFormat::rgb8));
      throw ImageFileError("the HEIF image is larger than Pelora reads");
    }
    switch (failure.code) {
      case heif_error_Memory_allocation_error:
        throw std::bad_alloc();
      case heif_error_Invalid_input:
      case heif_error_Decoder_plugin_error:
        if (failure.subcode == heif_suberror_End_of_data || boxesEndPastFile(path))
          throw ImageFileError("the HEIF file ends before its image data does");
        throw ImageFileError(failure.code == heif_error_Invalid_input ? "the HEIF file is damaged"
                                                                      : "the HEIF image data is damaged");
      case heif_error_Unsupported_filetype:
        throw ImageFileError("the file is not a HEIF image of a kind Pelora reads");
      case heif_error_Unsupported_feature:
        throw ImageFileError("the HEIF image is of a kind Pelora does not read");
      default:
        throw ImageFileError("the HEIF file could not be decoded");
    }
  }
}

}  // namespace

ImagePtr readImageFileOrThrow(const std::filesystem::path& path) {
  try {
    // What stands at the path is looked at without waiting on it: a FIFO
    // or a folder in a photo's place is said at once (PhotoFileError).
    std::uint64_t size = 0;
    openForReading(path, &size);
    if (size == 0) throw ImageFileError("the file is empty");
    // Every reader checks the image's size before it allocates for it.
    const std::string head = leadingBytes(path, kImageSignatureBytes);
    if (const auto decoder = readerOfBytes(head)) {
      switch (*decoder) {
        case ImageDecoder::png: return readPNG(path);
        case ImageDecoder::jpeg: return readJPEG(path);
        case ImageDecoder::tiff: return readTIFF(path);
        case ImageDecoder::heif: return readHEIFFile(path);
        case ImageDecoder::none:
        case ImageDecoder::raw: break;
      }
    }
    if (auto kind = unreadableKind(head)) throw ImageFileError(unreadableKindReason(*kind));
    if (holdsText(head)) throw ImageFileError(kTextReason);
    if (const ImageKind* named = unreadableKindOfName(path, head))
      throw ImageFileError(unreadableKindReason(named->phrase()));
    throw ImageFileError("the file is not " + readImageKindNames() + " image");
  } catch (const ImageFileError& failure) {
    logger().notice("%s: %s", path.filename().c_str(), failure.what());
    throw;
  } catch (const PhotoFileError& failure) {
    logger().notice("%s: %s", path.filename().c_str(), failure.what());
    throw;
  } catch (const ImageAllocationError& failure) {
    logger().notice("%s: %s", path.filename().c_str(), failure.what());
    throw;
  } catch (const SystemRefusalError& failure) {
    // Not the file's fault: the read may be tried again.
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

std::optional<std::string> imageFileRefusal(const std::filesystem::path& path) {
  try {
    if (auto reason = unreadableFileReason(path)) return reason;
    const std::string head = leadingBytes(path, kImageSignatureBytes);
    const auto decoder = readerOfBytes(head);
    if (!decoder) return std::nullopt;
    switch (*decoder) {
      case ImageDecoder::jpeg: readJPEG(path, ReadDepth::headers); break;
      case ImageDecoder::tiff: readTIFF(path, ReadDepth::headers); break;
      case ImageDecoder::heif:
        // Codings and layers libheif does not decode, whose decode fails
        // and is then named by them.
        if (const auto pictures = heifCodedPictures(path))
          if (const auto kind = heifUnreadKind(*pictures, false)) return heifUnreadKindReason(path, *kind);
        break;
      case ImageDecoder::png:
      case ImageDecoder::none:
      case ImageDecoder::raw: break;
    }
  } catch (const ImageFileError& failure) {
    return failure.what();
  } catch (const std::exception&) {
    // Not a refusal of the file by what it is (its size, the system's
    // refusal): the decode says what it says.
  }
  return std::nullopt;
}

std::optional<std::string> unreadableFileReason(const std::filesystem::path& path) {
  File file;
  try {
    file = openForReading(path);
  } catch (const PhotoFileError& failure) {
    // A reason, not the photographer's sentence: what the readers said of
    // such a file before they looked at it without waiting.
    const int error = failure.cause.posixError;
    if (error == EISDIR || error == EINVAL || error == ENXIO) return "it is not a file";
    return std::strerror(error);
  } catch (const ImageFileError& failure) {
    return failure.what();
  }
  std::string head(kImageSignatureBytes, '\0');
  head.resize(std::fread(head.data(), 1, head.size(), file.get()));
  if (head.empty()) return std::ferror(file.get()) != 0 ? std::strerror(EIO) : "the file is empty";
  if (auto kind = unreadableKind(head)) return unreadableKindReason(*kind);
  if (holdsText(head)) return std::string(kTextReason);
  if (const ImageKind* named = unreadableKindOfName(path, head)) return unreadableKindReason(named->phrase());
  return std::nullopt;
}

std::optional<std::string> readableImageKind(const std::filesystem::path& path) {
  const ImageKind* kind = kindOfBytes(leadingBytes(path, kImageSignatureBytes));
  if (!kind || !kind->isRead() || kind->decoder == ImageDecoder::raw) return std::nullopt;
  return std::string(kind->name);
}

namespace {

// The kind among those the image readers decode that a file's first bytes
// show by the table's signatures; nullptr for any other file.
const ImageKind* signedReadableKind(const std::filesystem::path& path) {
  const ImageKind* kind = imageKindOfBytes(leadingBytes(path, kImageSignatureBytes));
  return kind && kind->isRead() && kind->decoder != ImageDecoder::raw ? kind : nullptr;
}

}  // namespace

std::optional<std::string> notRAWFileReason(const std::filesystem::path& path) {
  if (auto reason = unreadableFileReason(path)) return reason;
  const ImageKind* kind = signedReadableKind(path);
  if (!kind || kind->decoder == ImageDecoder::tiff) return std::nullopt;
  return "the file is " + kind->phrase() + ", not a RAW file";
}

std::optional<std::string> misnamedFileReason(const std::filesystem::path& path) {
  if (auto reason = unreadableFileReason(path)) return reason;
  const ImageKind* kind = signedReadableKind(path);
  if (!kind) return std::nullopt;
  return "the file is " + kind->phrase() + ", but its name does not say so";
}

ImagePtr readImageFile(const std::filesystem::path& path) {
  try {
    return readImageFileOrThrow(path);
  } catch (const ImageFileError&) {
    return nullptr;  // logged with its reason
  } catch (const ImageAllocationError&) {
    return nullptr;  // logged with its size
  } catch (const SystemRefusalError&) {
    return nullptr;  // logged with the refusal
  } catch (const PhotoFileError&) {
    return nullptr;  // logged with its sentence
  }
}

}  // namespace pelora
