#include <libheif/heif.h>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ImageEngine/ColorProfile.h"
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

// An 8-bit RGB picture for libheif, each pixel's colour set by `colour`.
std::unique_ptr<heif_image, decltype(&heif_image_release)> rgbPicture(
    int width, int height, const std::function<void(int x, int y, std::uint8_t* rgb)>& colour) {
  heif_image* rawImage = nullptr;
  check(heif_image_create(width, height, heif_colorspace_RGB, heif_chroma_interleaved_RGB, &rawImage),
        "heif_image_create");
  std::unique_ptr<heif_image, decltype(&heif_image_release)> image(rawImage, &heif_image_release);
  check(heif_image_add_plane(image.get(), heif_channel_interleaved, width, height, 8), "heif_image_add_plane");
  int stride = 0;
  std::uint8_t* plane = heif_image_get_plane(image.get(), heif_channel_interleaved, &stride);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) colour(x, y, plane + static_cast<std::ptrdiff_t>(y) * stride + 3 * x);
  return image;
}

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
  const auto picture = rgbPicture(fixture.width, fixture.height, [&](int x, int y, std::uint8_t* pixel) {
    const auto& colour = fixture.quadrants[(y < fixture.height / 2 ? 0 : 2) + (x < fixture.width / 2 ? 0 : 1)];
    std::memcpy(pixel, colour.data(), 3);
    if (fixture.textured)
      for (int c = 0; c < 3; ++c) pixel[c] ^= static_cast<std::uint8_t>(((x * 7 + y * 3 + c * 5) ^ (x * y)) & 0x3f);
  });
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

  if (fixture.containerOrientation >= 5)
    storeUnturnedExtents(path, static_cast<std::uint32_t>(fixture.width), static_cast<std::uint32_t>(fixture.height));
  if (fixture.containerOrientation != 1) listTransformationsLast(path);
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
