// The boxes of ISO/IEC 14496-12 and 23008-12 that say how a HEIF's primary
// image is turned: `pitm` names the item, `ipma` lists the indices of its
// properties in `ipco`, among which `irot` and `imir`. Every length is
// checked against what encloses it before it is used.
#include "ImageIOMetadataBackend/HEIFOrientation.h"

#include "ImageIOMetadataBackend/ImageIOMetadataBackend.h"

#include <array>
#include <cstdint>
#include <fstream>
#include <span>
#include <vector>

namespace pelora {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Larger `meta` boxes than this are not read: a phone's, with a grid of
// tiles, an EXIF and an XMP item and their thumbnails, takes a few KB.
constexpr std::uint64_t kMaxMetaBytes = 16u << 20;

constexpr std::uint32_t fourCC(const char (&text)[5]) {
  return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
         (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

std::uint64_t bigEndian(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// The children of a box's payload, each handed to `visit` with its type and
// payload; false when a child's size runs past the payload.
template <class Visit>
bool forEachBox(Bytes data, Visit&& visit) {
  std::size_t at = 0;
  while (at < data.size()) {
    const std::size_t left = data.size() - at;
    if (left < 8) return false;
    std::uint64_t size = bigEndian(&data[at], 4);
    const auto type = static_cast<std::uint32_t>(bigEndian(&data[at + 4], 4));
    std::size_t header = 8;
    if (size == 1) {
      if (left < 16) return false;
      size = bigEndian(&data[at + 8], 8);
      header = 16;
    } else if (size == 0) {
      size = left;
    }
    if (size < header || size > left) return false;
    visit(type, data.subspan(at + header, static_cast<std::size_t>(size) - header));
    at += static_cast<std::size_t>(size);
  }
  return true;
}

// The payload of the file's top-level `meta` box, after an `ftyp` box.
// Seeks over every other box (the image data among them) without reading it.
std::optional<std::vector<std::uint8_t>> metaPayload(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  file.seekg(0, std::ios::end);
  const std::streamoff end = file.tellg();
  if (end <= 0) return std::nullopt;
  const auto fileSize = static_cast<std::uint64_t>(end);
  std::uint64_t at = 0;
  bool first = true;
  while (at + 8 <= fileSize) {
    std::array<std::uint8_t, 16> header{};
    file.seekg(static_cast<std::streamoff>(at));
    const std::size_t wanted = fileSize - at >= 16 ? 16 : 8;
    if (!file.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(wanted))) return std::nullopt;
    std::uint64_t size = bigEndian(header.data(), 4);
    const auto type = static_cast<std::uint32_t>(bigEndian(header.data() + 4, 4));
    std::uint64_t headerSize = 8;
    if (size == 1) {
      if (wanted < 16) return std::nullopt;
      size = bigEndian(header.data() + 8, 8);
      headerSize = 16;
    } else if (size == 0) {
      size = fileSize - at;
    }
    if (size < headerSize || size > fileSize - at) return std::nullopt;
    if (first && type != fourCC("ftyp")) return std::nullopt;
    first = false;
    if (type == fourCC("meta")) {
      const std::uint64_t payloadSize = size - headerSize;
      if (payloadSize > kMaxMetaBytes) return std::nullopt;
      std::vector<std::uint8_t> payload(static_cast<std::size_t>(payloadSize));
      file.seekg(static_cast<std::streamoff>(at + headerSize));
      if (!file.read(reinterpret_cast<char*>(payload.data()), static_cast<std::streamsize>(payload.size())))
        return std::nullopt;
      return payload;
    }
    at += size;
  }
  return std::nullopt;
}

// A turn as the matrix that maps a stored pixel's offset from the centre,
// x right and y down, to its place in the shown picture.
struct Turn {
  int a, b, c, d;  // x' = a x + b y, y' = c x + d y
  bool operator==(const Turn&) const = default;
  // This turn, then `next`.
  Turn then(const Turn& next) const {
    return {next.a * a + next.b * c, next.a * b + next.b * d, next.c * a + next.d * c, next.c * b + next.d * d};
  }
};

// The turns of the EXIF orientations 1...8.
constexpr std::array<Turn, 8> kOrientations = {{
    {1, 0, 0, 1},    // 1 up
    {-1, 0, 0, 1},   // 2 left and right exchanged
    {-1, 0, 0, -1},  // 3 half a turn
    {1, 0, 0, -1},   // 4 top and bottom exchanged
    {0, 1, 1, 0},    // 5 transposed
    {0, -1, 1, 0},   // 6 a quarter turn clockwise
    {0, -1, -1, 0},  // 7 transversed
    {0, 1, -1, 0},   // 8 a quarter turn counter-clockwise
}};

Turn turnOf(int orientation) { return kOrientations[static_cast<std::size_t>(orientation - 1)]; }

int orientationOf(const Turn& turn) {
  for (std::size_t i = 0; i < kOrientations.size(); ++i)
    if (kOrientations[i] == turn) return static_cast<int>(i) + 1;
  return 1;  // every product of the turns above is one of them
}

// What `meta` says of its items: which is the primary one, the properties
// of `ipco` in order (index 1 is the first), and the indices of each item's
// properties in the order `ipma` lists them.
struct ItemProperties {
  std::optional<std::uint32_t> primaryItem;
  std::vector<std::pair<std::uint32_t, Bytes>> properties;  // type and payload
  std::vector<std::pair<std::uint32_t, std::vector<std::uint16_t>>> associations;  // item, indices
};

bool readPitm(Bytes payload, ItemProperties& into) {
  if (payload.size() < 4) return false;
  const std::uint8_t version = payload[0];
  const int width = version == 0 ? 2 : 4;
  if (payload.size() < 4u + width) return false;
  into.primaryItem = static_cast<std::uint32_t>(bigEndian(&payload[4], width));
  return true;
}

bool readIpma(Bytes payload, ItemProperties& into) {
  if (payload.size() < 8) return false;
  const std::uint8_t version = payload[0];
  const bool wideIndices = (payload[3] & 1) != 0;
  const std::uint64_t entries = bigEndian(&payload[4], 4);
  std::size_t at = 8;
  const int itemWidth = version < 1 ? 2 : 4;
  const int indexWidth = wideIndices ? 2 : 1;
  for (std::uint64_t entry = 0; entry < entries; ++entry) {
    if (payload.size() - at < static_cast<std::size_t>(itemWidth) + 1) return false;
    const auto item = static_cast<std::uint32_t>(bigEndian(&payload[at], itemWidth));
    const std::size_t count = payload[at + itemWidth];
    at += itemWidth + 1;
    if (payload.size() - at < count * indexWidth) return false;
    std::vector<std::uint16_t> indices;
    indices.reserve(count);
    for (std::size_t i = 0; i < count; ++i, at += indexWidth) {
      const auto value = static_cast<std::uint16_t>(bigEndian(&payload[at], indexWidth));
      indices.push_back(wideIndices ? value & 0x7FFF : value & 0x7F);  // the top bit is "essential"
    }
    into.associations.emplace_back(item, std::move(indices));
  }
  return true;
}

bool readIprp(Bytes payload, ItemProperties& into) {
  bool good = true;
  const bool boxesFit = forEachBox(payload, [&](std::uint32_t type, Bytes child) {
    if (type == fourCC("ipco")) {
      const auto add = [&](std::uint32_t property, Bytes body) { into.properties.emplace_back(property, body); };
      good = forEachBox(child, add) && good;
    } else if (type == fourCC("ipma")) {
      good = readIpma(child, into) && good;
    }
  });
  return boxesFit && good;
}

}  // namespace

std::optional<int> heifContainerOrientation(const std::filesystem::path& path) {
  const auto meta = metaPayload(path);
  if (!meta || meta->size() < 4) return std::nullopt;
  // A full box: version and flags first.
  const Bytes children = Bytes(*meta).subspan(4);
  ItemProperties items;
  bool good = true;
  const bool boxesFit = forEachBox(children, [&](std::uint32_t type, Bytes payload) {
    if (type == fourCC("pitm")) good = readPitm(payload, items) && good;
    else if (type == fourCC("iprp")) good = readIprp(payload, items) && good;
  });
  if (!boxesFit || !good || !items.primaryItem) return std::nullopt;

  Turn turn = turnOf(1);
  for (const auto& [item, indices] : items.associations) {
    if (item != *items.primaryItem) continue;
    for (const std::uint16_t index : indices) {
      if (index == 0) continue;  // no property
      if (index > items.properties.size()) return std::nullopt;
      const auto& [type, body] = items.properties[index - 1];
      if (type == fourCC("irot")) {
        if (body.empty()) return std::nullopt;
        // Counter-clockwise in quarter turns: 8, 3 and 6 in EXIF's terms.
        constexpr int kRotations[] = {1, 8, 3, 6};
        turn = turn.then(turnOf(kRotations[body[0] & 3]));
      } else if (type == fourCC("imir")) {
        if (body.empty()) return std::nullopt;
        turn = turn.then(turnOf((body[0] & 1) != 0 ? 2 : 4));
      }
    }
  }
  return orientationOf(turn);
}

std::optional<int> heifOrientationAfterDecoding(const std::filesystem::path& path) {
  const auto container = heifContainerOrientation(path);
  if (!container) return std::nullopt;
  if (*container != 1) return 1;
  try {
    // Without a turn of the container, the properties carry the EXIF one.
    const auto properties = copyImageIOProperties(URL::fileURL(path.string()));
    const auto exif = imageIOInteger(properties.primary, ImageIOProperty::orientation);
    return exif && *exif >= 1 && *exif <= 8 ? static_cast<int>(*exif) : 1;
  } catch (const ImageIOMetadataError&) {
    return 1;
  }
}

}  // namespace pelora
