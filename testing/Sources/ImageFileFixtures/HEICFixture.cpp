#include <libheif/heif.h>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <functional>
#include <string_view>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ImageEngine/ColorProfile.h"
#include "ImageEngine/HEIFCodedPictures.h"
#include "ImageEngine/HEIFItems.h"
#include "ImageEngine/ImageContext.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "ImageIOMetadataBackend/Exiv2Setup.h"

namespace pelora::testing {

namespace {

void check(const heif_error& error, const char* what) {
  if (error.code != heif_error_Ok) throw std::runtime_error(std::string(what) + ": " + error.message);
}

std::uint32_t bigEndian32(const unsigned char* bytes) {
  return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
         std::uint32_t(bytes[3]);
}

void putBigEndian32(unsigned char* bytes, std::uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

std::vector<unsigned char> fileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeFileBytes(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("the HEIF fixture could not be written");
}

// The offset of the first box of `type` in the file's bytes, at its size;
// libheif writes `meta` and its boxes before the image data.
std::size_t boxAt(const std::vector<unsigned char>& bytes, const char (&type)[5]) {
  for (std::size_t at = 4; at + 4 <= bytes.size(); ++at)
    if (std::memcmp(&bytes[at], type, 4) == 0) return at - 4;
  throw std::runtime_error(std::string("libheif wrote no ") + type + " box");
}

// libheif 1.15 writes the size of the turned picture into the `ispe` of a
// turned image; phones write the stored size there, as the standard has it.
void storeUnturnedExtents(const std::filesystem::path& path, std::uint32_t width, std::uint32_t height) {
  std::vector<unsigned char> bytes;
  {
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // A whole `ispe` box: its size of 20, its type, version and flags 0.
  static const unsigned char head[] = {0, 0, 0, 20, 'i', 's', 'p', 'e', 0, 0, 0, 0};
  for (std::size_t at = 0; at + 20 <= bytes.size(); ++at) {
    if (std::memcmp(&bytes[at], head, sizeof head) != 0) continue;
    unsigned char* extent = &bytes[at + sizeof head];
    if (bigEndian32(extent) == height && bigEndian32(extent + 4) == width) {
      putBigEndian32(extent, width);
      putBigEndian32(extent + 4, height);
    }
  }
  writeFileBytes(path, bytes);
}

// libheif 1.15 lists an image's rotation and mirroring before its `ispe`;
// phones list them after every descriptive property, as the standard has
// it. libheif's width and height of an image are those of its turned
// picture only in that order. Each item's list keeps the order of its
// transformations among themselves.
void listTransformationsLast(const std::filesystem::path& path) {
  std::vector<unsigned char> bytes = fileBytes(path);
  std::vector<std::uint32_t> types;  // of the properties, in `ipco` order
  const std::size_t ipco = boxAt(bytes, "ipco");
  for (std::size_t at = ipco + 8; at + 8 <= ipco + bigEndian32(&bytes[ipco]); at += bigEndian32(&bytes[at]))
    types.push_back(bigEndian32(&bytes[at + 4]));
  const auto transforms = [&](unsigned index) {
    const std::uint32_t type = index >= 1 && index <= types.size() ? types[index - 1] : 0;
    return type == fourCC("clap") || type == fourCC("irot") || type == fourCC("imir");
  };
  const std::size_t ipma = boxAt(bytes, "ipma");
  const bool wideItems = bytes[ipma + 8] >= 1, wideIndices = (bytes[ipma + 11] & 1) != 0;
  const std::uint32_t entries = bigEndian32(&bytes[ipma + 12]);
  std::size_t at = ipma + 16;
  for (std::uint32_t entry = 0; entry < entries; ++entry) {
    at += wideItems ? 4 : 2;
    const std::size_t count = bytes[at++];
    const std::size_t width = wideIndices ? 2 : 1;
    std::vector<std::vector<unsigned char>> indices;
    for (std::size_t i = 0; i < count; ++i)
      indices.emplace_back(bytes.begin() + static_cast<std::ptrdiff_t>(at + i * width),
                           bytes.begin() + static_cast<std::ptrdiff_t>(at + (i + 1) * width));
    std::stable_partition(indices.begin(), indices.end(), [&](const std::vector<unsigned char>& index) {
      return !transforms(wideIndices ? ((index[0] & 0x7Fu) << 8 | index[1]) : index[0] & 0x7Fu);
    });
    for (const auto& index : indices) {
      std::copy(index.begin(), index.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
      at += width;
    }
  }
  writeFileBytes(path, bytes);
}

using Context = std::unique_ptr<heif_context, decltype(&heif_context_free)>;
using Handle = std::unique_ptr<heif_image_handle, decltype(&heif_image_handle_release)>;

// An 8-bit RGB picture for libheif, or RGBA with `alpha`, each pixel's
// colour (and alpha) set by `colour`.
std::unique_ptr<heif_image, decltype(&heif_image_release)> rgbPicture(
    int width, int height, const std::function<void(int x, int y, std::uint8_t* rgb)>& colour, bool alpha = false) {
  heif_image* rawImage = nullptr;
  check(heif_image_create(width, height, heif_colorspace_RGB,
                          alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB, &rawImage),
        "heif_image_create");
  std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, &heif_image_release);
  check(heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, 8), "heif_image_add_plane");
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  const int channels = alpha ? 4 : 3;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) colour(x, y, plane + static_cast<std::ptrdiff_t>(y) * stride + channels * x);
  return image;
}

// The AV1 sequence header units among `bytes` (open bitstream units, each
// with its size), their payloads' offsets and lengths.
std::vector<std::pair<std::size_t, std::size_t>> av1SequenceHeaders(const std::vector<unsigned char>& bytes,
                                                                    std::size_t from) {
  std::vector<std::pair<std::size_t, std::size_t>> found;
  for (std::size_t at = from; at < bytes.size();) {
    const unsigned char header = bytes[at];
    std::size_t payload = at + 1 + ((header >> 2) & 1);
    std::size_t length = 0;
    for (int shift = 0; payload < bytes.size(); shift += 7) {
      const unsigned char byte = bytes[payload++];
      length |= std::size_t{byte & 0x7Fu} << shift;
      if ((byte & 0x80) == 0) break;
    }
    if (payload + length > bytes.size()) break;
    if (((header >> 3) & 15) == 1) found.emplace_back(payload, length);
    at = payload + length;
  }
  return found;
}

}  // namespace

void markAVIFAlphaLimited(const std::filesystem::path& path) {
  std::vector<unsigned char> bytes = fileBytes(path);
  const auto items = HEIFItems::read(path);
  if (!items || !items->primaryItem()) throw std::runtime_error("libheif wrote a file its items cannot be read of");
  const auto alphas = items->referringTo(*items->primaryItem(), fourCC("auxl"));
  if (alphas.size() != 1) throw std::runtime_error("the file has no alpha plane");
  // The plane, or the tiles of its grid.
  std::vector<std::uint32_t> planes = {alphas[0]};
  if (items->itemType(alphas[0]) == fourCC("grid")) planes = items->referencedBy(alphas[0], fourCC("dimg"));
  std::vector<std::pair<std::size_t, std::size_t>> headers;  // in the file's bytes
  for (const std::uint32_t plane : planes) {
    const std::vector<HEIFProperty> properties = items->properties(plane).value();
    for (const HEIFProperty& property : properties) {
      if (property.type != fourCC("av1C")) continue;
      // The property's payload lies in the file where `meta` was read from.
      const auto at = std::search(bytes.begin(), bytes.end(), property.payload.begin(), property.payload.end());
      if (at == bytes.end()) throw std::runtime_error("the alpha plane's configuration is not found");
      const auto start = static_cast<std::size_t>(at - bytes.begin());
      const std::vector<unsigned char> obus(bytes.begin() + static_cast<std::ptrdiff_t>(start + 4),
                                            bytes.begin() + static_cast<std::ptrdiff_t>(start + property.payload.size()));
      for (const auto& [offset, length] : av1SequenceHeaders(obus, 0)) headers.emplace_back(start + 4 + offset, length);
    }
    // The item's data in one extent, after the boxes.
    auto data = items->data(plane);
    const auto coded = data ? data->read(0, static_cast<std::size_t>(data->size())) : std::nullopt;
    if (!coded) throw std::runtime_error("the alpha plane's data cannot be read");
    const auto at = std::search(bytes.begin(), bytes.end(), coded->begin(), coded->end());
    if (at == bytes.end()) throw std::runtime_error("the alpha plane's data is not found");
    const std::vector<unsigned char> units(coded->begin(), coded->end());
    for (const auto& [offset, length] : av1SequenceHeaders(units, 0))
      headers.emplace_back(static_cast<std::size_t>(at - bytes.begin()) + offset, length);
  }
  if (headers.empty()) throw std::runtime_error("the alpha plane has no sequence header");
  // A header found twice (the tiles share their configuration) is marked
  // once.
  std::sort(headers.begin(), headers.end());
  headers.erase(std::unique(headers.begin(), headers.end()), headers.end());
  for (const auto& [offset, length] : headers) {
    const auto bit = av1ColorRangeBit(std::span(bytes).subspan(offset, length));
    if (!bit) throw std::runtime_error("the alpha plane's sequence header has no range flag");
    bytes[offset + *bit / 8] &= static_cast<unsigned char>(~(0x80u >> (*bit % 8)));
  }
  writeFileBytes(path, bytes);
}

namespace {

// The picture coded into `context` as its primary image; libheif records
// `orientation` as the container's rotation and mirroring, leaving the
// pixels as they are.
Handle encodePicture(heif_context* context, const heif_image* picture, HEICFixture::Codec codec, int orientation) {
  const bool av1 = codec == HEICFixture::Codec::av1;
  heif_encoder* rawEncoder = nullptr;
  check(heif_context_get_encoder_for_format(context, av1 ? heif_compression_AV1 : heif_compression_HEVC, &rawEncoder),
        av1 ? "no AV1 encoder" : "no HEVC encoder");
  std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> encoder(rawEncoder, &heif_encoder_release);
  check(heif_encoder_set_lossy_quality(encoder.get(), 90), "heif_encoder_set_lossy_quality");
  std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(heif_encoding_options_alloc(),
                                                                                      &heif_encoding_options_free);
  options->image_orientation = static_cast<heif_orientation>(orientation);
  heif_image_handle* rawHandle = nullptr;
  check(heif_context_encode_image(context, picture, encoder.get(), options.get(), &rawHandle),
        "heif_context_encode_image");
  return Handle(rawHandle, &heif_image_handle_release);
}

}  // namespace

std::array<std::array<int, 3>, 4> HEICFixture::shownQuadrants(int orientation) const {
  return testing::shownQuadrants(quadrants, orientation);
}

std::array<std::array<int, 3>, 4> shownQuadrants(const std::array<std::array<std::uint8_t, 3>, 4>& quadrants,
                                                 int orientation) {
  // Which stored quadrant (0 top left, 1 top right, 2 bottom left, 3 bottom
  // right) each quadrant of the shown picture holds.
  static constexpr int kShown[8][4] = {
      {0, 1, 2, 3},  // 1 up
      {1, 0, 3, 2},  // 2 left and right exchanged
      {3, 2, 1, 0},  // 3 half a turn
      {2, 3, 0, 1},  // 4 top and bottom exchanged
      {0, 2, 1, 3},  // 5 transposed
      {2, 0, 3, 1},  // 6 a quarter turn clockwise
      {3, 1, 2, 0},  // 7 transversed
      {1, 3, 0, 2},  // 8 a quarter turn counter-clockwise
  };
  if (orientation < 1 || orientation > 8) throw std::runtime_error("no such orientation");
  std::array<std::array<int, 3>, 4> shown{};
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) shown[i][c] = quadrants[kShown[orientation - 1][i]][c];
  return shown;
}

std::vector<double> quadrantSamples(int width, int height,
                                    const std::array<std::array<std::uint8_t, 3>, 4>& quadrants) {
  std::vector<double> samples;
  samples.reserve(static_cast<std::size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (const std::uint8_t value : quadrants[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)])
        samples.push_back(value / 255.0);
  return samples;
}

std::array<std::array<int, 3>, 4> quadrantColours(const ImagePtr& image) {
  const Rect e = image->extent();
  const ImageContext context;
  std::array<std::array<int, 3>, 4> colours{};
  for (int i = 0; i < 4; ++i) {
    // Image coordinates run upwards: the top row is the extent's far edge.
    const double x = e.x + e.width * (i % 2 == 0 ? 0.25 : 0.75);
    const double y = e.y + e.height * (i < 2 ? 0.75 : 0.25);
    const PixelF pixel = context.readPixel(image, {x, y}, ColorProfile::named(NamedColorSpace::sRGB));
    colours[i] = {static_cast<int>(std::lround(pixel.r * 255)), static_cast<int>(std::lround(pixel.g * 255)),
                  static_cast<int>(std::lround(pixel.b * 255))};
  }
  return colours;
}

int largestDifference(const std::array<std::array<int, 3>, 4>& a, const std::array<std::array<int, 3>, 4>& b) {
  int largest = 0;
  for (int i = 0; i < 4; ++i)
    for (int c = 0; c < 3; ++c) largest = std::max(largest, std::abs(a[i][c] - b[i][c]));
  return largest;
}

void writeHEIC(const std::filesystem::path& path, const HEICFixture& fixture) {
  if (fixture.width <= 0 || fixture.height <= 0 || fixture.containerOrientation < 1 ||
      fixture.containerOrientation > 8 || fixture.exifOrientation < 0 || fixture.exifOrientation > 8 ||
      fixture.xmpOrientation < 0 || fixture.xmpOrientation > 8)
    throw std::runtime_error("the HEIC fixture's size or orientations are out of range");

  Context context(heif_context_alloc(), &heif_context_free);
  const bool alpha = fixture.quadrantAlpha.has_value();
  if (fixture.alphaLimitedRange && (!alpha || fixture.codec != HEICFixture::Codec::av1))
    throw std::runtime_error("only an AVIF's alpha plane is marked limited");
  const auto picture = rgbPicture(fixture.width, fixture.height, [&](int x, int y, std::uint8_t* pixel) {
    const int quadrant = (y < fixture.height / 2 ? 0 : 2) + (x < fixture.width / 2 ? 0 : 1);
    std::memcpy(pixel, fixture.quadrants[quadrant].data(), 3);
    if (alpha) pixel[3] = (*fixture.quadrantAlpha)[quadrant];
    if (fixture.textured)
      for (int c = 0; c < 3; ++c) pixel[c] ^= static_cast<std::uint8_t>(((x * 7 + y * 3 + c * 5) ^ (x * y)) & 0x3f);
  }, alpha);
  const Handle handle = encodePicture(context.get(), picture.get(), fixture.codec, fixture.containerOrientation);

  Exiv2::ExifData exif;
  exif["Exif.Image.Make"] = "Pelora";
  exif["Exif.Image.Model"] = "Phone";
  if (fixture.exifOrientation > 0) exif["Exif.Image.Orientation"] = static_cast<std::uint16_t>(fixture.exifOrientation);
  Exiv2::Blob tiff;
  {
    const auto lock = lockExiv2XMP();
    Exiv2::ExifParser::encode(tiff, Exiv2::bigEndian, exif);
  }
  check(heif_context_add_exif_metadata(context.get(), handle.get(), tiff.data(), static_cast<int>(tiff.size())),
        "heif_context_add_exif_metadata");
  if (fixture.xmpOrientation > 0) {
    const std::string packet =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Orientation=\"" +
        std::to_string(fixture.xmpOrientation) +
        "\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    check(heif_context_add_XMP_metadata(context.get(), handle.get(), packet.data(), static_cast<int>(packet.size())),
          "heif_context_add_XMP_metadata");
  }
  check(heif_context_write_to_file(context.get(), path.c_str()), "heif_context_write_to_file");

  if (fixture.alphaLimitedRange) markAVIFAlphaLimited(path);
  if (fixture.containerOrientation >= 5)
    storeUnturnedExtents(path, static_cast<std::uint32_t>(fixture.width), static_cast<std::uint32_t>(fixture.height));
  if (fixture.containerOrientation != 1) listTransformationsLast(path);
  if (fixture.cleanAperture) {
    if (alpha) throw std::runtime_error("the HEIC fixture crops no picture with an alpha plane");
    const auto& [x, y, width, height] = *fixture.cleanAperture;
    addCleanAperture(path, x, y, width, height);
  }
}

namespace {

// Boxes written from scratch: a size of 32 bits, the type, for a full box
// its version and flags, then the payload.
class BoxWriter {
 public:
  BoxWriter& u8(unsigned value) {
    bytes_.push_back(static_cast<unsigned char>(value));
    return *this;
  }
  BoxWriter& u16(unsigned value) { return u8(value >> 8).u8(value); }
  BoxWriter& u32(std::uint32_t value) { return u16(value >> 16).u16(value & 0xFFFF); }
  BoxWriter& text(std::string_view value) {
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  BoxWriter& bytes(const std::vector<unsigned char>& value) {
    bytes_.insert(bytes_.end(), value.begin(), value.end());
    return *this;
  }
  BoxWriter& box(std::string_view type, const BoxWriter& payload) {
    return u32(static_cast<std::uint32_t>(8 + payload.bytes_.size())).text(type).bytes(payload.bytes_);
  }
  BoxWriter& fullBox(std::string_view type, unsigned version, unsigned flags, const BoxWriter& payload) {
    return box(type, BoxWriter().u8(version).u8(flags >> 16).u16(flags & 0xFFFF).bytes(payload.bytes_));
  }
  const std::vector<unsigned char>& all() const { return bytes_; }

 private:
  std::vector<unsigned char> bytes_;
};

// HEVC's unsigned Exp-Golomb code of `value`, as bits.
std::string exponentialGolombBits(std::uint64_t value) {
  std::string bits;
  for (std::uint64_t code = value + 1; code != 0; code >>= 1) bits.insert(bits.begin(), (code & 1) ? '1' : '0');
  return std::string(bits.size() - 1, '0') + bits;
}

// The sequence parameter set `unit` (its header first) coding a picture of
// `width` × `height`: the payload's bits rewritten from the width on, its
// emulation prevention bytes taken out and put back. The parameter sets
// x265 writes have one sub-layer, set 0 and 4:2:0 chroma.
std::vector<unsigned char> withPictureSize(const std::vector<unsigned char>& unit, int width, int height) {
  std::string bits;
  int zeros = 0;
  for (std::size_t i = 2; i < unit.size(); ++i) {
    if (zeros >= 2 && unit[i] == 3) {
      zeros = 0;
      continue;
    }
    zeros = unit[i] == 0 ? zeros + 1 : 0;
    for (int bit = 7; bit >= 0; --bit) bits.push_back(((unit[i] >> bit) & 1) ? '1' : '0');
  }
  // The video parameter set, the sub-layers (3 bits), their nesting, the
  // profile, tier and level (96 bits), the set's own number and the chroma.
  constexpr std::size_t kWidthAt = 4 + 3 + 1 + 96 + 1 + 3;
  if (bits.size() < kWidthAt || bits.substr(4, 3) != "000" || bits.substr(104, 4) != "1010")
    throw std::runtime_error("the encoder's sequence parameter set is not of the layout the fixture rewrites");
  std::size_t end = kWidthAt;
  for (int field = 0; field < 2; ++field) {
    const std::size_t one = bits.find('1', end);
    if (one == std::string::npos) throw std::runtime_error("the sequence parameter set ends early");
    end = one + 1 + (one - end);
  }
  std::string rewritten = bits.substr(0, kWidthAt) + exponentialGolombBits(static_cast<std::uint64_t>(width)) +
                          exponentialGolombBits(static_cast<std::uint64_t>(height)) + bits.substr(end);
  // The stop bit and the zeros after it, anew.
  rewritten.erase(rewritten.find_last_of('1'));
  rewritten.push_back('1');
  while (rewritten.size() % 8 != 0) rewritten.push_back('0');
  std::vector<unsigned char> result(unit.begin(), unit.begin() + 2);
  zeros = 0;
  for (std::size_t at = 0; at < rewritten.size(); at += 8) {
    const auto byte = static_cast<unsigned char>(std::stoi(rewritten.substr(at, 8), nullptr, 2));
    if (zeros >= 2 && byte <= 3) {
      result.push_back(3);
      zeros = 0;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    result.push_back(byte);
  }
  return result;
}

// An `hvcC` decoder configuration with its sequence parameter sets coding
// a picture of `width` × `height`.
std::vector<unsigned char> hvcCWithPictureSize(const std::vector<unsigned char>& configuration, int width, int height) {
  std::vector<unsigned char> result(configuration.begin(), configuration.begin() + 23);
  std::size_t at = 23;
  for (int array = 0; array < configuration[22]; ++array) {
    const bool parameterSets = (configuration[at] & 0x3F) == 33;
    const int units = configuration[at + 1] << 8 | configuration[at + 2];
    result.insert(result.end(), configuration.begin() + static_cast<std::ptrdiff_t>(at),
                  configuration.begin() + static_cast<std::ptrdiff_t>(at + 3));
    at += 3;
    for (int unit = 0; unit < units; ++unit) {
      const std::size_t length = static_cast<std::size_t>(configuration[at] << 8 | configuration[at + 1]);
      std::vector<unsigned char> body(configuration.begin() + static_cast<std::ptrdiff_t>(at + 2),
                                      configuration.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
      if (parameterSets) body = withPictureSize(body, width, height);
      result.push_back(static_cast<unsigned char>(body.size() >> 8));
      result.push_back(static_cast<unsigned char>(body.size()));
      result.insert(result.end(), body.begin(), body.end());
      at += 2 + length;
    }
  }
  return result;
}

}  // namespace

namespace {

// The decoder configuration and the data of the one coded picture libheif
// writes of a flat grey picture, in colour or `monochrome` (a plane of
// luma alone, as an alpha plane is coded): the image, or the one tile of the
// grid it makes of a picture smaller than a coding unit. `path` is written
// and left as libheif wrote it.
std::pair<std::vector<unsigned char>, std::vector<unsigned char>> codedGreyPicture(const std::filesystem::path& path,
                                                                                   HEICFixture::Codec codec, int width,
                                                                                   int height,
                                                                                   bool monochrome = false) {
  const bool av1 = codec == HEICFixture::Codec::av1;
  {
    Context context(heif_context_alloc(), &heif_context_free);
    auto picture = rgbPicture(monochrome ? 1 : width, monochrome ? 1 : height,
                              [](int, int, std::uint8_t* pixel) { std::memset(pixel, 128, 3); });
    if (monochrome) {
      heif_image* rawImage = nullptr;
      check(heif_image_create(width, height, heif_colorspace_monochrome, heif_chroma_monochrome, &rawImage),
            "heif_image_create");
      picture.reset(rawImage);
      check(heif_image_add_plane(rawImage, heif_channel_Y, width, height, 8), "heif_image_add_plane");
      int stride = 0;
      std::uint8_t* plane = heif_image_get_plane(rawImage, heif_channel_Y, &stride);
      for (int y = 0; y < height; ++y)
        std::memset(plane + static_cast<std::ptrdiff_t>(y) * stride, 128, static_cast<std::size_t>(width));
    }
    encodePicture(context.get(), picture.get(), codec, 1);
    check(heif_context_write_to_file(context.get(), path.c_str()), "heif_context_write_to_file");
  }
  const auto items = HEIFItems::read(path);
  if (!items || !items->primaryItem()) throw std::runtime_error("libheif wrote a file its items cannot be read of");
  std::uint32_t coded = *items->primaryItem();
  if (items->itemType(coded) == fourCC("grid")) coded = items->referencedBy(coded, fourCC("dimg")).at(0);
  std::vector<unsigned char> configuration;
  const auto properties = items->properties(coded).value();
  for (const HEIFProperty& property : properties)
    if (property.type == fourCC(av1 ? "av1C" : "hvcC")) configuration.assign(property.payload.begin(), property.payload.end());
  auto data = items->data(coded);
  const auto slices = data ? data->read(0, static_cast<std::size_t>(data->size())) : std::nullopt;
  if (configuration.empty() || !slices) throw std::runtime_error("libheif wrote no picture the fixture can take");
  return {configuration, {slices->begin(), slices->end()}};
}

BoxWriter extentProperty(int width, int height) {
  return BoxWriter().fullBox("ispe", 0, 0,
                             BoxWriter().u32(static_cast<std::uint32_t>(width)).u32(static_cast<std::uint32_t>(height)));
}

// One item of a file written from scratch: its type, whether it is hidden,
// its properties (boxes, each essential or not) and its data, in the file's
// `mdat` or in `idat`.
struct ItemSpec {
  std::uint16_t id = 0;
  std::string type;
  bool hidden = false;
  std::vector<std::pair<BoxWriter, bool>> properties{};
  std::vector<unsigned char> data{};
  bool inIdat = false;
};
struct ReferenceSpec {
  std::string type;
  std::uint16_t from = 0;
  std::vector<std::uint16_t> to;
};

// A HEIF of those items, `primary` the primary one, under `brands` (the
// major brand first).
void writeItems(const std::filesystem::path& path, const std::vector<std::string>& brands, std::uint16_t primary,
                const std::vector<ItemSpec>& items, const std::vector<ReferenceSpec>& references) {
  const auto meta = [&](std::uint32_t dataOffset) {
    BoxWriter locations, itemInfo, properties, associations, idat, referenceBoxes;
    locations.u8(0x44).u8(0x00).u16(static_cast<unsigned>(items.size()));  // offsets and lengths of 32 bits
    itemInfo.u16(static_cast<unsigned>(items.size()));
    associations.u32(static_cast<std::uint32_t>(items.size()));
    unsigned propertyIndex = 0;
    std::uint32_t inFile = dataOffset;
    std::uint32_t inIdat = 0;
    for (const ItemSpec& item : items) {
      const auto size = static_cast<std::uint32_t>(item.data.size());
      locations.u16(item.id).u16(item.inIdat ? 1 : 0).u16(0).u16(1).u32(item.inIdat ? inIdat : inFile).u32(size);
      if (item.inIdat) {
        idat.bytes(item.data);
        inIdat += size;
      } else {
        inFile += size;
      }
      itemInfo.fullBox("infe", 2, item.hidden ? 1 : 0, BoxWriter().u16(item.id).u16(0).text(item.type).u8(0));
      associations.u16(item.id).u8(static_cast<unsigned>(item.properties.size()));
      for (const auto& [property, essential] : item.properties) {
        properties.bytes(property.all());
        associations.u8((essential ? 0x80u : 0u) | ++propertyIndex);
      }
    }
    for (const ReferenceSpec& reference : references) {
      BoxWriter body;
      body.u16(reference.from).u16(static_cast<unsigned>(reference.to.size()));
      for (const std::uint16_t to : reference.to) body.u16(to);
      referenceBoxes.box(reference.type, body);
    }
    BoxWriter children;
    children.fullBox("hdlr", 0, 0, BoxWriter().u32(0).text("pict").u32(0).u32(0).u32(0).u8(0));
    children.fullBox("pitm", 0, 0, BoxWriter().u16(primary));
    if (!idat.all().empty()) children.box("idat", idat);
    children.fullBox("iloc", 1, 0, locations);
    children.fullBox("iinf", 0, 0, itemInfo);
    if (!references.empty()) children.fullBox("iref", 0, 0, referenceBoxes);
    children.box("iprp", BoxWriter().box("ipco", properties).fullBox("ipma", 0, 0, associations));
    return BoxWriter().fullBox("meta", 0, 0, children);
  };
  BoxWriter brandList;
  brandList.text(brands.at(0)).u32(0);
  for (const std::string& brand : brands) brandList.text(brand);
  BoxWriter file;
  file.box("ftyp", brandList);
  const std::size_t dataOffset = file.all().size() + meta(0).all().size() + 8;
  file.bytes(meta(static_cast<std::uint32_t>(dataOffset)).all());
  BoxWriter mediaData;
  for (const ItemSpec& item : items)
    if (!item.inIdat) mediaData.bytes(item.data);
  file.box("mdat", mediaData);
  writeFileBytes(path, file.all());
}

}  // namespace

void writeUnreadHEIF(const std::filesystem::path& path, UnreadHEIFKind kind) {
  const bool av1 = kind == UnreadHEIFKind::layeredAV1;
  const int width = av1 ? 128 : 64, height = av1 ? 96 : 64;
  const auto [configuration, slices] =
      codedGreyPicture(path, av1 ? HEICFixture::Codec::av1 : HEICFixture::Codec::hevc, width, height);
  const auto coded = [&](std::uint16_t id, bool hidden) {
    return ItemSpec{id, av1 ? "av01" : "hvc1", hidden,
                    {{BoxWriter().box(av1 ? "av1C" : "hvcC", BoxWriter().bytes(configuration)), true},
                     {extentProperty(width, height), false}},
                    slices};
  };
  const auto identity = [&](std::uint16_t id, bool hidden) {
    return ItemSpec{id, "iden", hidden,
                    {{extentProperty(width, height), false}, {BoxWriter().box("irot", BoxWriter().u8(0)), true}}};
  };
  const std::vector<std::string> heic = {"heic", "mif1", "heic", "miaf"};
  switch (kind) {
    case UnreadHEIFKind::identity:
      writeItems(path, heic, 2, {coded(1, true), identity(2, false)}, {{"dimg", 2, {1}}});
      break;
    case UnreadHEIFKind::identityOfIdentity:
      writeItems(path, heic, 3, {coded(1, true), identity(2, true), identity(3, false)},
                 {{"dimg", 2, {1}}, {"dimg", 3, {2}}});
      break;
    case UnreadHEIFKind::identityOfGrid: {
      const BoxWriter canvas = BoxWriter().u8(0).u8(0).u8(0).u8(1).u16(static_cast<unsigned>(2 * width))
                                   .u16(static_cast<unsigned>(height));
      ItemSpec grid{2, "grid", true, {{extentProperty(2 * width, height), false}}, canvas.all(), true};
      ItemSpec outer = identity(3, false);
      outer.properties[0].first = extentProperty(2 * width, height);
      writeItems(path, heic, 3, {coded(1, true), grid, outer}, {{"dimg", 2, {1, 1}}, {"dimg", 3, {2}}});
      break;
    }
    case UnreadHEIFKind::gridOfIdentities: {
      // Two identities of the one picture side by side.
      const BoxWriter canvas = BoxWriter().u8(0).u8(0).u8(0).u8(1).u16(static_cast<unsigned>(2 * width))
                                   .u16(static_cast<unsigned>(height));
      ItemSpec grid{4, "grid", false, {{extentProperty(2 * width, height), false}}, canvas.all(), true};
      writeItems(path, heic, 4, {coded(1, true), identity(2, true), identity(3, true), grid},
                 {{"dimg", 2, {1}}, {"dimg", 3, {1}}, {"dimg", 4, {2, 3}}});
      break;
    }
    case UnreadHEIFKind::avcCoded: {
      // An AVC configuration (version 1, High profile, level 4, lengths of
      // four bytes, no parameter sets) over the HEVC picture's bytes: the
      // reader must tell the kind by the item's type alone.
      ItemSpec picture{1, "avc1", false,
                       {{BoxWriter().box("avcC", BoxWriter().u8(1).u8(100).u8(0).u8(40).u8(0xFF).u8(0xE0).u8(0)), true},
                        {extentProperty(width, height), false}},
                       slices};
      writeItems(path, {"avci", "mif1", "miaf"}, 1, {picture}, {});
      break;
    }
    case UnreadHEIFKind::layeredAV1: {
      // The picture declared at half its coded size, and an operating point
      // (`a1op`) chosen beside the layers' sizes (`a1lx`), as a writer of
      // spatial layers has it: the point names the smaller layer.
      ItemSpec picture = coded(1, false);
      picture.properties[1].first = extentProperty(width / 2, height / 2);
      picture.properties.push_back({BoxWriter().box("a1op", BoxWriter().u8(1)), true});
      picture.properties.push_back(
          {BoxWriter().box("a1lx", BoxWriter().u8(0).u16(static_cast<unsigned>(slices.size())).u16(0).u16(0)), false});
      writeItems(path, {"avif", "mif1", "avif", "miaf"}, 1, {picture}, {});
      break;
    }
  }
}

void writeMisdeclaredHEIF(const std::filesystem::path& path, const MisdeclaredHEIF& fixture) {
  const bool av1 = fixture.codec == HEICFixture::Codec::av1;
  if (av1 && fixture.codedWidth != 0) throw std::runtime_error("only an HEVC picture's coded size is rewritten");
  auto [configuration, codedSlices] = codedGreyPicture(path, fixture.codec, fixture.encodedWidth, fixture.encodedHeight);
  const std::optional<std::vector<unsigned char>> slices = std::move(codedSlices);
  if (fixture.codedWidth != 0) configuration = hvcCWithPictureSize(configuration, fixture.codedWidth, fixture.codedHeight);

  // Item 1 the picture; with a grid, item 2 the grid, its data in `idat`.
  const auto ispe = extentProperty;
  // The grid's version, flags (fields of 32 bits for a side past 16), one
  // row and one column, and its canvas.
  const bool wideCanvas = fixture.declaredWidth > 0xFFFF || fixture.declaredHeight > 0xFFFF;
  BoxWriter gridData = BoxWriter().u8(0).u8(wideCanvas ? 1 : 0).u8(0).u8(0);
  if (wideCanvas)
    gridData.u32(static_cast<std::uint32_t>(fixture.declaredWidth)).u32(static_cast<std::uint32_t>(fixture.declaredHeight));
  else
    gridData.u16(static_cast<unsigned>(fixture.declaredWidth)).u16(static_cast<unsigned>(fixture.declaredHeight));
  const unsigned primary = fixture.inGrid ? 2 : 1;
  const auto meta = [&](std::uint32_t dataOffset) {
    BoxWriter locations;
    locations.u8(0x44).u8(0x00).u16(fixture.inGrid ? 2 : 1);  // offsets and lengths of 32 bits
    locations.u16(1).u16(0).u16(0).u16(1).u32(dataOffset).u32(static_cast<std::uint32_t>(slices->size()));
    if (fixture.inGrid) locations.u16(2).u16(1).u16(0).u16(1).u32(0).u32(static_cast<std::uint32_t>(gridData.all().size()));
    BoxWriter itemInfo;
    itemInfo.u16(fixture.inGrid ? 2 : 1);
    itemInfo.fullBox("infe", 2, fixture.inGrid ? 1 : 0, BoxWriter().u16(1).u16(0).text(av1 ? "av01" : "hvc1").u8(0));
    if (fixture.inGrid) itemInfo.fullBox("infe", 2, 0, BoxWriter().u16(2).u16(0).text("grid").u8(0));
    BoxWriter properties;
    properties.box(av1 ? "av1C" : "hvcC", BoxWriter().bytes(configuration));
    const int tileWidth = fixture.inGrid ? fixture.encodedWidth : fixture.declaredWidth;
    const int tileHeight = fixture.inGrid ? fixture.encodedHeight : fixture.declaredHeight;
    if (fixture.declaresSize) properties.bytes(ispe(tileWidth, tileHeight).all());
    if (fixture.inGrid) properties.bytes(ispe(fixture.declaredWidth, fixture.declaredHeight).all());
    // The coded item's configuration (essential) and extent; the grid's extent.
    BoxWriter associations;
    associations.u32(fixture.inGrid ? 2 : 1).u16(1);
    if (fixture.declaresSize) associations.u8(2).u8(0x81).u8(0x02);
    else associations.u8(1).u8(0x81);
    if (fixture.inGrid) associations.u16(2).u8(1).u8(fixture.declaresSize ? 0x03 : 0x02);
    BoxWriter children;
    children.fullBox("hdlr", 0, 0, BoxWriter().u32(0).text("pict").u32(0).u32(0).u32(0).u8(0));
    children.fullBox("pitm", 0, 0, BoxWriter().u16(primary));
    if (fixture.inGrid) children.box("idat", gridData);
    children.fullBox("iloc", 1, 0, locations);
    children.fullBox("iinf", 0, 0, itemInfo);
    if (fixture.inGrid) children.fullBox("iref", 0, 0, BoxWriter().box("dimg", BoxWriter().u16(2).u16(1).u16(1)));
    children.box("iprp", BoxWriter().box("ipco", properties).fullBox("ipma", 0, 0, associations));
    return BoxWriter().fullBox("meta", 0, 0, children);
  };
  BoxWriter file;
  file.box("ftyp", BoxWriter().text(av1 ? "avif" : "heic").u32(0).text("mif1").text(av1 ? "avif" : "heic").text("miaf"));
  const std::size_t dataOffset = file.all().size() + meta(0).all().size() + 8;
  file.bytes(meta(static_cast<std::uint32_t>(dataOffset)).all());
  file.box("mdat", BoxWriter().bytes(*slices));
  writeFileBytes(path, file.all());
}

namespace {

// A box of a file's bytes: where it starts, its whole size and its type.
// Sizes of 32 bits alone, as libavif and libheif write them.
struct BoxSpan {
  std::size_t at = 0, size = 0;
  std::uint32_t type = 0;
  std::size_t payload() const { return at + 8; }
  std::size_t end() const { return at + size; }
};

std::vector<BoxSpan> boxesIn(const std::vector<unsigned char>& bytes, std::size_t from, std::size_t to) {
  std::vector<BoxSpan> boxes;
  for (std::size_t at = from; at + 8 <= to;) {
    const std::size_t size = bigEndian32(&bytes[at]);
    if (size < 8 || size > to - at) throw std::runtime_error("the file has a box of a size the fixture does not take");
    boxes.push_back({at, size, bigEndian32(&bytes[at + 4])});
    at += size;
  }
  return boxes;
}

BoxSpan boxOf(const std::vector<BoxSpan>& boxes, const char (&type)[5]) {
  for (const BoxSpan& box : boxes)
    if (box.type == fourCC(type)) return box;
  throw std::runtime_error(std::string("the file has no ") + type + " box");
}

// An AVIF's boxes that place and describe its items: `meta`, and in it
// `iloc`, `iprp`, `ipco` and `ipma`.
struct ItemBoxes {
  BoxSpan meta, iloc, iprp, ipco, ipma;
};

ItemBoxes itemBoxes(const std::vector<unsigned char>& bytes) {
  ItemBoxes boxes;
  boxes.meta = boxOf(boxesIn(bytes, 0, bytes.size()), "meta");
  // `meta` is a full box: its version and flags first.
  const auto children = boxesIn(bytes, boxes.meta.payload() + 4, boxes.meta.end());
  boxes.iloc = boxOf(children, "iloc");
  boxes.iprp = boxOf(children, "iprp");
  const auto properties = boxesIn(bytes, boxes.iprp.payload(), boxes.iprp.end());
  boxes.ipco = boxOf(properties, "ipco");
  boxes.ipma = boxOf(properties, "ipma");
  return boxes;
}

// An extent of an item's data in the file, as `iloc` gives it: where its
// item's base offset (none: 0 wide), its offset and its length lie among the
// bytes and how wide they are. The fixture takes an `iloc` of one extent an
// item, as libavif and libheif write it.
struct ItemExtent {
  std::uint32_t item = 0;
  int constructionMethod = 0;
  std::size_t baseAt = 0, offsetAt = 0, lengthAt = 0;
  int baseSize = 0, offsetSize = 4, lengthSize = 4;
};

std::uint64_t numberAt(const std::vector<unsigned char>& bytes, std::size_t at, int size) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) value = value << 8 | bytes.at(at + static_cast<std::size_t>(i));
  return value;
}

void putNumber(std::vector<unsigned char>& bytes, std::size_t at, int size, std::uint64_t value) {
  if (size < 8 && value >> (8 * size) != 0) throw std::runtime_error("a number does not fit its field of iloc");
  for (int i = 0; i < size; ++i)
    bytes.at(at + static_cast<std::size_t>(i)) = static_cast<unsigned char>(value >> (8 * (size - 1 - i)));
}

// Where in the file an extent starts, and that place set anew (in its base
// offset where it has one).
std::uint64_t extentStart(const std::vector<unsigned char>& bytes, const ItemExtent& extent) {
  return numberAt(bytes, extent.baseAt, extent.baseSize) + numberAt(bytes, extent.offsetAt, extent.offsetSize);
}

void placeExtent(std::vector<unsigned char>& bytes, const ItemExtent& extent, std::uint64_t start) {
  if (extent.baseSize > 0) putNumber(bytes, extent.baseAt, extent.baseSize, start);
  putNumber(bytes, extent.offsetAt, extent.offsetSize, extent.baseSize > 0 ? 0 : start);
}

std::vector<ItemExtent> itemExtents(const std::vector<unsigned char>& bytes, const BoxSpan& iloc) {
  std::size_t at = iloc.payload();
  const int version = bytes.at(at);
  at += 4;
  const int offsetSize = bytes.at(at) >> 4, lengthSize = bytes.at(at) & 15, baseOffsetSize = bytes.at(at + 1) >> 4;
  const int indexSize = version >= 1 ? bytes.at(at + 1) & 15 : 0;
  at += 2;
  if (version > 2) throw std::runtime_error("an iloc of a layout the fixture does not rewrite");
  const int idSize = version < 2 ? 2 : 4;
  const auto count = numberAt(bytes, at, idSize);
  at += static_cast<std::size_t>(idSize);
  std::vector<ItemExtent> extents;
  for (std::uint64_t i = 0; i < count; ++i) {
    ItemExtent extent;
    extent.item = static_cast<std::uint32_t>(numberAt(bytes, at, idSize));
    at += static_cast<std::size_t>(idSize);
    if (version >= 1) {
      extent.constructionMethod = bytes.at(at + 1) & 15;
      at += 2;
    }
    at += 2;  // the data reference
    extent.baseAt = at;
    extent.baseSize = baseOffsetSize;
    at += static_cast<std::size_t>(baseOffsetSize);
    if (numberAt(bytes, at, 2) != 1) throw std::runtime_error("an item of other than one extent in iloc");
    at += 2 + static_cast<std::size_t>(indexSize);
    extent.offsetAt = at;
    extent.offsetSize = offsetSize;
    extent.lengthAt = at + static_cast<std::size_t>(offsetSize);
    extent.lengthSize = lengthSize;
    at += static_cast<std::size_t>(offsetSize + lengthSize);
    extents.push_back(extent);
  }
  return extents;
}

// The alpha plane's item of an AVIF: the one item that refers to the
// primary image as its auxiliary image.
std::uint32_t avifAlphaItem(const HEIFItems& items) {
  if (!items.primaryItem()) throw std::runtime_error("the file has no primary image");
  const auto alphas = items.referringTo(*items.primaryItem(), fourCC("auxl"));
  if (alphas.size() != 1) throw std::runtime_error("the file has no alpha plane");
  return alphas[0];
}

// An item's entry of `ipma`: where its count of properties lies, and each
// of its properties' indices (from 1, the essential bit cleared) with where
// it lies; indices take `indexWidth` bytes each.
struct Association {
  std::uint64_t item = 0;
  std::size_t countAt = 0;
  std::vector<std::pair<std::size_t, std::uint64_t>> indices;
};
struct Associations {
  std::size_t indexWidth = 1;
  std::vector<Association> entries;
};

Associations associations(const std::vector<unsigned char>& bytes, const BoxSpan& ipma) {
  Associations made;
  std::size_t at = ipma.payload();
  const bool wideItems = bytes.at(at) >= 1, wideIndices = (bytes.at(at + 3) & 1) != 0;
  made.indexWidth = wideIndices ? 2 : 1;
  const auto entries = bigEndian32(&bytes.at(at + 4));
  at += 8;
  for (std::uint32_t entry = 0; entry < entries; ++entry) {
    Association association;
    association.item = numberAt(bytes, at, wideItems ? 4 : 2);
    at += wideItems ? 4 : 2;
    association.countAt = at;
    const std::size_t count = bytes.at(at);
    for (std::size_t i = 0; i < count; ++i) {
      const std::size_t indexAt = at + 1 + i * made.indexWidth;
      association.indices.emplace_back(
          indexAt, numberAt(bytes, indexAt, static_cast<int>(made.indexWidth)) & (wideIndices ? 0x7FFF : 0x7F));
    }
    at += 1 + count * made.indexWidth;
    made.entries.push_back(std::move(association));
  }
  return made;
}

}  // namespace

void removeHEIFAlphaExtent(const std::filesystem::path& path) {
  const auto items = HEIFItems::read(path);
  if (!items) throw std::runtime_error("the file's items cannot be read");
  const std::uint32_t alpha = avifAlphaItem(*items);
  std::vector<unsigned char> bytes = fileBytes(path);
  const ItemBoxes boxes = itemBoxes(bytes);
  std::vector<std::uint32_t> types;  // of the properties, in `ipco` order
  for (const BoxSpan& property : boxesIn(bytes, boxes.ipco.payload(), boxes.ipco.end())) types.push_back(property.type);

  // The alpha item's entry of `ipma`, without its index of `ispe`.
  const Associations listed = associations(bytes, boxes.ipma);
  const std::size_t indexWidth = listed.indexWidth;
  std::optional<std::size_t> removed, countAt;
  for (const Association& entry : listed.entries)
    for (const auto& [indexAt, index] : entry.indices)
      if (!removed && entry.item == alpha && index >= 1 && index <= types.size() && types[index - 1] == fourCC("ispe")) {
        removed = indexAt;
        countAt = entry.countAt;
      }
  if (!removed) throw std::runtime_error("the alpha plane has no ispe of its own");

  // Every item's data after `meta` moves with it; `iloc` comes before
  // `ipma` and keeps its place.
  if (boxes.iloc.at > boxes.ipma.at) throw std::runtime_error("an iloc after ipma, which the fixture does not move");
  for (const ItemExtent& extent : itemExtents(bytes, boxes.iloc)) {
    if (extent.constructionMethod != 0) continue;
    const std::uint64_t start = extentStart(bytes, extent);
    if (start >= boxes.meta.end()) placeExtent(bytes, extent, start - indexWidth);
  }
  --bytes[*countAt];
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(*removed),
              bytes.begin() + static_cast<std::ptrdiff_t>(*removed + indexWidth));
  for (const BoxSpan& box : {boxes.meta, boxes.iprp, boxes.ipma})
    putBigEndian32(&bytes[box.at], static_cast<std::uint32_t>(box.size - indexWidth));
  writeFileBytes(path, bytes);
}

void addCleanAperture(const std::filesystem::path& path, int x, int y, int width, int height) {
  const auto items = HEIFItems::read(path);
  if (!items || !items->primaryItem()) throw std::runtime_error("the file's items cannot be read");
  const std::uint32_t primary = *items->primaryItem();
  std::vector<unsigned char> bytes = fileBytes(path);
  const ItemBoxes boxes = itemBoxes(bytes);
  std::vector<std::uint32_t> types;  // of the properties, in `ipco` order
  std::optional<std::pair<std::uint32_t, std::uint32_t>> extent;
  for (const BoxSpan& property : boxesIn(bytes, boxes.ipco.payload(), boxes.ipco.end())) types.push_back(property.type);

  // The primary item's entry of `ipma`, and where its clean aperture goes:
  // before its first rotation or mirroring, else after its last property.
  const Associations listed = associations(bytes, boxes.ipma);
  const std::size_t indexWidth = listed.indexWidth;
  const bool wideIndices = indexWidth == 2;
  const auto properties = boxesIn(bytes, boxes.ipco.payload(), boxes.ipco.end());
  std::optional<std::size_t> insertAt, countAt;
  for (const Association& entry : listed.entries) {
    if (entry.item != primary || insertAt) continue;
    countAt = entry.countAt;
    insertAt = entry.countAt + 1 + entry.indices.size() * indexWidth;
    for (auto index = entry.indices.rbegin(); index != entry.indices.rend(); ++index) {
      const std::uint32_t type = index->second >= 1 && index->second <= types.size() ? types[index->second - 1] : 0;
      if (type == fourCC("irot") || type == fourCC("imir")) insertAt = index->first;
      if (type == fourCC("ispe")) {
        const std::size_t ispe = properties[index->second - 1].payload() + 4;
        extent = std::pair{bigEndian32(&bytes[ispe]), bigEndian32(&bytes[ispe + 4])};
      }
    }
  }
  if (!insertAt || !extent) throw std::runtime_error("the primary image has no ispe in ipma");
  const auto [storedWidth, storedHeight] = *extent;
  if (x < 0 || y < 0 || width < 1 || height < 1 || static_cast<std::uint32_t>(x + width) > storedWidth ||
      static_cast<std::uint32_t>(y + height) > storedHeight)
    throw std::runtime_error("the clean aperture lies outside the stored picture");
  const std::uint64_t newIndex = types.size() + 1;
  if (newIndex > (wideIndices ? 0x7FFFu : 0x7Fu)) throw std::runtime_error("ipma has no room for another property");

  // The box: the aperture's width and height, then its centre's offset from
  // the stored picture's, each a fraction (the offsets in halves).
  std::vector<unsigned char> clap(40, 0);
  putBigEndian32(&clap[0], 40);
  std::memcpy(&clap[4], "clap", 4);
  const auto fraction = [&](std::size_t offset, std::int64_t numerator, std::uint32_t denominator) {
    putBigEndian32(&clap[offset], static_cast<std::uint32_t>(static_cast<std::int32_t>(numerator)));
    putBigEndian32(&clap[offset + 4], denominator);
  };
  fraction(8, width, 1);
  fraction(16, height, 1);
  fraction(24, 2 * std::int64_t{x} + width - std::int64_t{storedWidth}, 2);
  fraction(32, 2 * std::int64_t{y} + height - std::int64_t{storedHeight}, 2);
  std::vector<unsigned char> index(indexWidth);
  putNumber(index, 0, static_cast<int>(indexWidth), newIndex | (wideIndices ? 0x8000u : 0x80u));  // essential

  // Every item's data after `meta` moves with it; `iloc` comes before `ipco`
  // and keeps its place.
  if (boxes.iloc.at > boxes.ipco.at) throw std::runtime_error("an iloc after ipco, which the fixture does not move");
  const std::size_t grown = clap.size() + indexWidth;
  for (const ItemExtent& extentOf : itemExtents(bytes, boxes.iloc)) {
    if (extentOf.constructionMethod != 0) continue;
    const std::uint64_t start = extentStart(bytes, extentOf);
    if (start >= boxes.meta.end()) placeExtent(bytes, extentOf, start + grown);
  }
  ++bytes[*countAt];
  // `ipma` follows `ipco` in `iprp`, as libheif writes them.
  if (boxes.ipma.at < boxes.ipco.at) throw std::runtime_error("an ipma before ipco, which the fixture does not take");
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(*insertAt), index.begin(), index.end());
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(boxes.ipco.end()), clap.begin(), clap.end());
  putBigEndian32(&bytes[boxes.ipco.at], static_cast<std::uint32_t>(boxes.ipco.size + clap.size()));
  putBigEndian32(&bytes[boxes.ipma.at + clap.size()], static_cast<std::uint32_t>(boxes.ipma.size + indexWidth));
  for (const BoxSpan& box : {boxes.meta, boxes.iprp})
    putBigEndian32(&bytes[box.at], static_cast<std::uint32_t>(box.size + grown));
  writeFileBytes(path, bytes);
}

void recodeAVIFAlpha(const std::filesystem::path& path, int width, int height) {
  const auto items = HEIFItems::read(path);
  if (!items) throw std::runtime_error("the file's items cannot be read");
  const std::uint32_t alpha = avifAlphaItem(*items);
  const std::filesystem::path scratch = path.string() + ".alpha.avif";
  auto [configuration, data] = codedGreyPicture(scratch, HEICFixture::Codec::av1, width, height, true);
  std::filesystem::remove(scratch);

  std::vector<unsigned char> bytes = fileBytes(path);
  const ItemBoxes boxes = itemBoxes(bytes);
  // The configuration's fields (profile, level, depth and chroma) in the
  // alpha plane's `av1C`, which holds them alone.
  bool configured = false;
  const auto boxesOfProperties = boxesIn(bytes, boxes.ipco.payload(), boxes.ipco.end());
  const std::vector<HEIFProperty> properties = items->properties(alpha).value();
  for (const HEIFProperty& property : properties) {
    if (property.type != fourCC("av1C")) continue;
    for (const BoxSpan& box : boxesOfProperties) {
      if (box.type != fourCC("av1C") || box.size != 8 + property.payload.size() ||
          !std::equal(property.payload.begin(), property.payload.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(box.payload())))
        continue;
      if (box.size != 12) throw std::runtime_error("an av1C with sequence headers, which the fixture does not rewrite");
      std::copy_n(configuration.begin(), 4, bytes.begin() + static_cast<std::ptrdiff_t>(box.payload()));
      configured = true;
      break;
    }
  }
  if (!configured) throw std::runtime_error("the alpha plane has no av1C");
  // The new picture in an `mdat` after the file's boxes, the item placed
  // there.
  const std::size_t dataAt = bytes.size() + 8;
  bool placed = false;
  for (const ItemExtent& extent : itemExtents(bytes, boxes.iloc)) {
    if (extent.item != alpha) continue;
    if (extent.constructionMethod != 0)
      throw std::runtime_error("the alpha plane's data is not in the file's own boxes");
    placeExtent(bytes, extent, dataAt);
    putNumber(bytes, extent.lengthAt, extent.lengthSize, data.size());
    placed = true;
  }
  if (!placed) throw std::runtime_error("iloc does not place the alpha plane");
  const auto mdatSize = static_cast<std::uint32_t>(8 + data.size());
  bytes.insert(bytes.end(),
               {static_cast<unsigned char>(mdatSize >> 24), static_cast<unsigned char>(mdatSize >> 16),
                static_cast<unsigned char>(mdatSize >> 8), static_cast<unsigned char>(mdatSize), 'm', 'd', 'a', 't'});
  bytes.insert(bytes.end(), data.begin(), data.end());
  writeFileBytes(path, bytes);
}

void writeXMPOrientation(const std::filesystem::path& path, int orientation) {
  try {
    const auto lock = lockExiv2XMP();
    auto image = Exiv2::ImageFactory::open(path.string());
    image->readMetadata();
    Exiv2::XmpData xmp;
    xmp["Xmp.tiff.Orientation"] = std::to_string(orientation);
    image->setXmpData(xmp);
    image->writeMetadata();
  } catch (const std::exception& error) {
    throw std::runtime_error("exiv2 could not give " + path.string() + " an XMP orientation: " + error.what());
  }
}

}  // namespace pelora::testing
