#include "ImageEngine/HEIFCodedPictures.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string_view>
#include <utility>

#include "ImageEngine/HEIFItems.h"
#include "ImageEngine/ImageAllocation.h"
#include "ImageEngine/ImageFile.h"
#include "Logging/Logger.h"
#include "UniformTypes/ImageKinds.h"

namespace pelora {

namespace {

using UnitBytes = std::span<const std::uint8_t>;

const Logger& codedPictureLogger() {
  static const Logger value("ImageFile");
  return value;
}

// How far a coded picture may pass its declared size: encoders pad to
// their coding units, HEVC's largest being 64 pixels a side.
constexpr std::uint64_t kCodingPadding = 64;

// How deep derived images may stack (a grid of identities of tiles), and
// how many units of an item's data are looked at: far past what any writer
// makes, and a bound on what a damaged file can make the reader do.
constexpr int kMaxDerivationDepth = 8;
constexpr int kMaxUnits = 4096;

// The bits of a bit string, most significant first; once a read runs past
// the end every later read fails too.
class BitReader {
 public:
  explicit BitReader(UnitBytes bytes) : bytes_(bytes) {}
  std::uint64_t bits(int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
      if (at_ >= bytes_.size() * 8) {
        good_ = false;
        return 0;
      }
      value = (value << 1) | ((bytes_[at_ / 8] >> (7 - at_ % 8)) & 1);
      ++at_;
    }
    return value;
  }
  void skip(std::uint64_t count) {
    if (count > bytes_.size() * 8 - std::min<std::uint64_t>(at_, bytes_.size() * 8)) good_ = false;
    else at_ += count;
  }
  // The number of zero bits before the next one bit, which is read; nothing
  // past `limit` zeros.
  std::optional<int> leadingZeros(int limit) {
    int zeros = 0;
    while (bits(1) == 0) {
      if (!good_ || ++zeros > limit) {
        good_ = false;
        return std::nullopt;
      }
    }
    return good_ ? std::optional(zeros) : std::nullopt;
  }
  // HEVC's unsigned Exp-Golomb code.
  std::uint64_t exponentialGolomb() {
    const auto zeros = leadingZeros(31);
    if (!zeros) return 0;
    return (std::uint64_t{1} << *zeros) - 1 + bits(*zeros);
  }
  bool good() const { return good_; }
  std::uint64_t position() const { return at_; }

 private:
  UnitBytes bytes_;
  std::uint64_t at_ = 0;
  bool good_ = true;
};

// A NAL unit's payload without its emulation prevention bytes: the 0x03
// the encoder put after each pair of zero bytes.
std::vector<std::uint8_t> withoutEmulationPrevention(UnitBytes bytes) {
  std::vector<std::uint8_t> payload;
  payload.reserve(bytes.size());
  int zeros = 0;
  for (const std::uint8_t byte : bytes) {
    if (zeros >= 2 && byte == 3) {
      zeros = 0;
      continue;
    }
    zeros = byte == 0 ? zeros + 1 : 0;
    payload.push_back(byte);
  }
  return payload;
}

constexpr int kHEVCSequenceParameterSet = 33;
constexpr int kAV1SequenceHeader = 1;

int hevcUnitType(UnitBytes unit) { return unit.empty() ? -1 : (unit[0] >> 1) & 0x3F; }

void takeLarger(std::optional<HEIFPictureSize>& largest, const std::optional<HEIFPictureSize>& size) {
  if (!size) return;
  if (!largest) largest = size;
  else largest = HEIFPictureSize{std::max(largest->width, size->width), std::max(largest->height, size->height)};
}

// The picture of a parameter set or sequence header: its size and, where
// the unit goes on far enough, the layout of its samples.
struct UnitPicture {
  HEIFPictureSize size;
  std::optional<HEIFSampleLayout> layout;
};

// The largest of the pictures, and the first layout told.
struct LargestPicture {
  std::optional<HEIFPictureSize> size;
  std::optional<HEIFSampleLayout> layout;
  void take(const std::optional<UnitPicture>& picture) {
    if (!picture) return;
    takeLarger(size, picture->size);
    if (!layout) layout = picture->layout;
  }
  void take(const LargestPicture& other) {
    takeLarger(size, other.size);
    if (!layout) layout = other.layout;
  }
};

std::optional<UnitPicture> hevcPicture(UnitBytes sequenceParameterSet);
std::optional<UnitPicture> av1Picture(UnitBytes sequenceHeader, std::optional<std::size_t>* rangeBit = nullptr);

// Reads bytes of an item's data or of a property: up to `count` from
// `offset`, fewer at the end, nothing when they cannot be read.
using ReadBytes = std::function<std::optional<std::vector<std::uint8_t>>(std::uint64_t offset, std::size_t count)>;

ReadBytes readerOf(UnitBytes bytes) {
  return [bytes](std::uint64_t offset, std::size_t count) -> std::optional<std::vector<std::uint8_t>> {
    if (offset >= bytes.size()) return std::vector<std::uint8_t>();
    const auto part = bytes.subspan(static_cast<std::size_t>(offset));
    return std::vector<std::uint8_t>(part.begin(), part.begin() + static_cast<std::ptrdiff_t>(std::min(count, part.size())));
  };
}

ReadBytes readerOf(HEIFItems::Data& data) {
  return [&data](std::uint64_t offset, std::size_t count) { return data.read(offset, count); };
}

// The first bytes of a unit that hold its picture size, with room for the
// emulation prevention bytes before it.
constexpr std::size_t kHeaderBytes = 512;

// The largest picture of the sequence parameter sets among HEVC units that
// each follow their length in `lengthSize` bytes.
LargestPicture hevcUnitsPictureSize(const ReadBytes& read, std::uint64_t size, int lengthSize) {
  LargestPicture largest;
  std::uint64_t at = 0;
  for (int units = 0; units < kMaxUnits && size - at > static_cast<std::uint64_t>(lengthSize); ++units) {
    const auto head = read(at, static_cast<std::size_t>(lengthSize) + 2);
    if (!head || head->size() < static_cast<std::size_t>(lengthSize) + 2) break;
    std::uint64_t length = 0;
    for (int i = 0; i < lengthSize; ++i) length = length << 8 | (*head)[static_cast<std::size_t>(i)];
    if (length < 2 || length > size - at - static_cast<std::uint64_t>(lengthSize)) break;
    const UnitBytes unit = UnitBytes(*head).subspan(static_cast<std::size_t>(lengthSize));
    if (hevcUnitType(unit) == kHEVCSequenceParameterSet) {
      if (const auto body = read(at + static_cast<std::uint64_t>(lengthSize),
                                 static_cast<std::size_t>(std::min<std::uint64_t>(length, kHeaderBytes))))
        largest.take(hevcPicture(*body));
    }
    at += static_cast<std::uint64_t>(lengthSize) + length;
  }
  return largest;
}

// The largest picture of an `hvcC` decoder configuration's parameter sets,
// and the length of the unit lengths in the item's data.
LargestPicture hvcCPictureSize(UnitBytes configuration, int& lengthSize) {
  constexpr std::size_t kArraysAt = 23;
  LargestPicture largest;
  if (configuration.size() < kArraysAt) return largest;
  lengthSize = (configuration[21] & 3) + 1;
  const UnitBytes arrays = configuration.subspan(kArraysAt - 1);
  std::size_t at = 1;
  for (int array = 0, count = arrays[0]; array < count; ++array) {
    if (arrays.size() - at < 3) break;
    const int units = arrays[at + 1] << 8 | arrays[at + 2];
    at += 3;
    for (int unit = 0; unit < units; ++unit) {
      if (arrays.size() - at < 2) return largest;
      const std::size_t length = static_cast<std::size_t>(arrays[at] << 8 | arrays[at + 1]);
      at += 2;
      if (arrays.size() - at < length) return largest;
      const UnitBytes body = arrays.subspan(at, length);
      if (hevcUnitType(body) == kHEVCSequenceParameterSet) largest.take(hevcPicture(body));
      at += length;
    }
  }
  return largest;
}

// The largest picture of the sequence headers among AV1 open bitstream
// units (each with its size, as AVIF has them).
LargestPicture av1UnitsPictureSize(const ReadBytes& read, std::uint64_t size) {
  LargestPicture largest;
  std::uint64_t at = 0;
  for (int units = 0; units < kMaxUnits && at < size; ++units) {
    // The header, its extension and a size of at most eight bytes.
    const auto head = read(at, 10);
    if (!head || head->empty()) break;
    const std::uint8_t header = (*head)[0];
    const int type = (header >> 3) & 15;
    const std::size_t headerSize = 1 + ((header >> 2) & 1);
    const bool hasSize = ((header >> 1) & 1) != 0;
    std::uint64_t length = size - at - std::min<std::uint64_t>(size - at, headerSize);
    std::size_t sizeBytes = 0;
    if (hasSize) {
      length = 0;
      for (std::size_t i = 0;; ++i) {
        if (i >= 8 || headerSize + i >= head->size()) return largest;
        const std::uint8_t byte = (*head)[headerSize + i];
        length |= std::uint64_t{byte & 0x7Fu} << (7 * i);
        if ((byte & 0x80) == 0) {
          sizeBytes = i + 1;
          break;
        }
      }
    }
    const std::uint64_t payloadAt = at + headerSize + sizeBytes;
    if (payloadAt > size || length > size - payloadAt) break;
    if (type == kAV1SequenceHeader) {
      if (const auto body = read(payloadAt, static_cast<std::size_t>(std::min<std::uint64_t>(length, kHeaderBytes))))
        largest.take(av1Picture(*body));
    }
    at = payloadAt + length;
  }
  return largest;
}

std::optional<HEIFPictureSize> ispeSize(UnitBytes payload) {
  // Version and flags, then the width and height of 32 bits.
  BitReader reader(payload);
  reader.skip(32);
  const std::uint64_t width = reader.bits(32), height = reader.bits(32);
  return reader.good() ? std::optional(HEIFPictureSize{width, height}) : std::nullopt;
}

// The canvas of a grid or an overlay item, from its data: version and
// flags, then (for a grid) its rows and columns or (for an overlay) its
// fill colour, then the output width and height of 16 or 32 bits.
std::optional<HEIFPictureSize> canvasSize(HEIFItems::Data& data, bool overlay) {
  const auto bytes = data.read(0, 20);
  if (!bytes) return std::nullopt;
  BitReader reader(*bytes);
  reader.skip(8);
  const int fieldBits = (reader.bits(8) & 1) != 0 ? 32 : 16;
  reader.skip(overlay ? 64 : 16);
  const std::uint64_t width = reader.bits(fieldBits), height = reader.bits(fieldBits);
  return reader.good() ? std::optional(HEIFPictureSize{width, height}) : std::nullopt;
}

// Whether an `auxC` property makes its item an alpha plane.
bool isAlphaPlane(UnitBytes auxC) {
  if (auxC.size() < 4) return false;
  const auto* text = reinterpret_cast<const char*>(auxC.data() + 4);
  const std::string_view urn(text, std::find(auxC.begin() + 4, auxC.end(), 0) - (auxC.begin() + 4));
  return urn.ends_with(":alpha") || urn.ends_with("auxid:1");
}

// Whether an AV1 item's operating point (`a1op`: its index) or layer
// (`lsel`: its number, 0xFFFF for all of them) is other than the whole.
bool selectsLayer(const HEIFProperty& property) {
  if (property.type == fourCC("a1op")) return !property.payload.empty() && property.payload[0] != 0;
  if (property.type == fourCC("lsel"))
    return property.payload.size() >= 2 && (property.payload[0] << 8 | property.payload[1]) != 0xFFFF;
  return false;
}

class CodedPictureCollector {
 public:
  explicit CodedPictureCollector(const HEIFItems& items) : items_(items) {}

  void visit(std::uint32_t item, int depth, bool alpha = false, std::uint32_t alphaOf = 0) {
    if (std::find(seen_.begin(), seen_.end(), item) != seen_.end()) return;
    seen_.push_back(item);
    const auto type = items_.itemType(item);
    const auto properties = items_.properties(item);
    // An item whose type or properties the file does not give, or one
    // derived deeper than any writer stacks, is a picture whose size cannot
    // be told: it stays in the list with no coded size, and is refused.
    if (depth > kMaxDerivationDepth || !type || !properties) {
      pictures_.push_back({item, type.value_or(0), std::nullopt, std::nullopt, std::nullopt, alpha, false, alphaOf});
      return;
    }
    HEIFCodedPicture picture{item, *type, std::nullopt, std::nullopt, std::nullopt, alpha, false, alphaOf};
    for (const HEIFProperty& property : *properties) {
      if (property.type == fourCC("ispe") && !picture.declared) picture.declared = ispeSize(property.payload);
      picture.selectsLayer = picture.selectsLayer || selectsLayer(property);
    }
    auto data = items_.data(item);
    LargestPicture coded;
    if (*type == fourCC("hvc1")) {
      int lengthSize = 4;
      for (const HEIFProperty& property : *properties)
        if (property.type == fourCC("hvcC")) coded.take(hvcCPictureSize(property.payload, lengthSize));
      if (data && (lengthSize == 1 || lengthSize == 2 || lengthSize == 4))
        coded.take(hevcUnitsPictureSize(readerOf(*data), data->size(), lengthSize));
    } else if (*type == fourCC("av01")) {
      for (const HEIFProperty& property : *properties)
        if (property.type == fourCC("av1C") && property.payload.size() > 4)
          coded.take(av1UnitsPictureSize(readerOf(property.payload.subspan(4)), property.payload.size() - 4));
      if (data) coded.take(av1UnitsPictureSize(readerOf(*data), data->size()));
    } else if (*type == fourCC("grid") || *type == fourCC("iovl")) {
      if (data) coded.size = canvasSize(*data, *type == fourCC("iovl"));
    }
    picture.coded = coded.size;
    picture.layout = coded.layout;
    pictures_.push_back(picture);
    // Only derived images refer to the images they are made of; an item
    // of another coding stands alone.
    if (*type == fourCC("grid") || *type == fourCC("iovl") || *type == fourCC("iden"))
      for (const std::uint32_t source : items_.referencedBy(item, fourCC("dimg"))) visit(source, depth + 1, alpha);
    if (depth == 0) {
      for (const std::uint32_t auxiliary : items_.referringTo(item, fourCC("auxl"))) {
        const auto auxiliaryProperties = items_.properties(auxiliary);
        if (!auxiliaryProperties) continue;
        for (const HEIFProperty& property : *auxiliaryProperties)
          if (property.type == fourCC("auxC") && isAlphaPlane(property.payload))
            visit(auxiliary, depth + 1, true, item);
      }
    }
  }

  std::vector<HEIFCodedPicture> pictures() && { return std::move(pictures_); }

 private:
  const HEIFItems& items_;
  std::vector<std::uint32_t> seen_;
  std::vector<HEIFCodedPicture> pictures_;
};

bool isCoded(std::uint32_t type) { return type == fourCC("hvc1") || type == fourCC("av01"); }
bool isCanvas(std::uint32_t type) { return type == fourCC("grid") || type == fourCC("iovl"); }

// The codings of image items libheif 1.15 does not decode, named.
std::optional<std::string> codingName(std::uint32_t type) {
  static constexpr std::pair<std::string_view, const char*> kCodings[] = {
      {"avc1", "AVC-coded images"},      {"avc3", "AVC-coded images"},   {"lhv1", "layered HEVC images"},
      {"vvc1", "VVC-coded images"},      {"jpeg", "JPEG-coded images"},  {"j2k1", "JPEG 2000-coded images"},
      {"unci", "uncompressed images"},   {"evc1", "EVC-coded images"},   {"mski", "mask images"},
  };
  for (const auto& [coding, name] : kCodings) {
    std::uint32_t value = 0;
    for (const char c : coding) value = value << 8 | static_cast<std::uint8_t>(c);
    if (type == value) return std::string(name);
  }
  return std::nullopt;
}

// "HEIF" or "AVIF", as the file's brands show it.
std::string kindName(const std::filesystem::path& path) {
  std::string head(kImageSignatureBytes, '\0');
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    head.resize(std::fread(head.data(), 1, head.size(), file));
    std::fclose(file);
  } else {
    head.clear();
  }
  const ImageKind* kind = imageKindOfBytes(head);
  return kind && kind->decoder == ImageDecoder::heif && kind->name ? kind->name : "HEIF";
}

}  // namespace

std::optional<std::string> heifUnreadKind(const std::vector<HEIFCodedPicture>& pictures, bool derivedToo) {
  for (const HEIFCodedPicture& picture : pictures)
    if (auto name = codingName(picture.type)) return name;
  for (const HEIFCodedPicture& picture : pictures)
    if (picture.selectsLayer) return std::string("layered images");
  if (derivedToo)
    for (const HEIFCodedPicture& picture : pictures)
      if (picture.type == fourCC("iden")) return std::string("derived image items");
  return std::nullopt;
}

std::string heifUnreadKindReason(const std::filesystem::path& path, const std::string& kind) {
  return "the " + kindName(path) + " image is of a kind Pelora does not read (" + kind + ")";
}

std::uint64_t heifHeldHalfBytesPerPixel(const HEIFSampleLayout& image, bool alpha, HEIFDecoder decoder,
                                        const HEIFSampleLayout& picture, std::uint64_t bytesPerPixel) {
  const auto halfSamples = [](const HEIFSampleLayout& layout) {
    static constexpr std::uint64_t kHalfSamples[] = {2, 3, 4, 6};
    return kHalfSamples[std::clamp(layout.chromaFormat, 0, 3)];
  };
  const auto sampleBytes = [](const HEIFSampleLayout& layout) -> std::uint64_t { return layout.bitDepth > 8 ? 2 : 1; };
  const std::uint64_t converted = image.bitDepth > 8 ? 3 : 2;
  const std::uint64_t planes = (halfSamples(image) + (alpha ? 2 : 0)) * sampleBytes(image) + 2 * converted * bytesPerPixel;
  const std::uint64_t share = decoder == HEIFDecoder::av1 ? 5 : decoder == HEIFDecoder::hevc ? 2 : 0;
  return std::max(planes, share * halfSamples(picture) * sampleBytes(picture));
}

namespace {

std::optional<UnitPicture> hevcPicture(UnitBytes sequenceParameterSet) {
  if (sequenceParameterSet.size() < 3 || hevcUnitType(sequenceParameterSet) != kHEVCSequenceParameterSet)
    return std::nullopt;
  const std::vector<std::uint8_t> payload = withoutEmulationPrevention(sequenceParameterSet.subspan(2));
  BitReader reader(payload);
  reader.skip(4);  // sps_video_parameter_set_id
  const int subLayers = static_cast<int>(reader.bits(3));  // sps_max_sub_layers_minus1
  reader.skip(1);  // sps_temporal_id_nesting_flag
  // profile_tier_level: the general profile (88 bits) and level (8 bits),
  // then whether each sub-layer has a profile and a level, padded to eight
  // sub-layers, then those.
  reader.skip(96);
  bool profilePresent[8] = {}, levelPresent[8] = {};
  for (int i = 0; i < subLayers; ++i) {
    profilePresent[i] = reader.bits(1) != 0;
    levelPresent[i] = reader.bits(1) != 0;
  }
  if (subLayers > 0) reader.skip(2 * static_cast<std::uint64_t>(8 - subLayers));
  for (int i = 0; i < subLayers; ++i) reader.skip((profilePresent[i] ? 88u : 0u) + (levelPresent[i] ? 8u : 0u));
  reader.exponentialGolomb();  // sps_seq_parameter_set_id
  const std::uint64_t chroma = reader.exponentialGolomb();  // chroma_format_idc
  if (chroma == 3) reader.skip(1);  // separate_colour_plane_flag
  const std::uint64_t width = reader.exponentialGolomb();
  const std::uint64_t height = reader.exponentialGolomb();
  if (!reader.good() || width == 0 || height == 0) return std::nullopt;
  UnitPicture picture{{width, height}, std::nullopt};
  // The conformance window's four offsets, then the depths of luma and
  // chroma; the range lies in the usability information far after.
  if (reader.bits(1) != 0)
    for (int i = 0; i < 4; ++i) reader.exponentialGolomb();
  const std::uint64_t lumaDepth = reader.exponentialGolomb() + 8, chromaDepth = reader.exponentialGolomb() + 8;
  if (reader.good() && chroma <= 3 && lumaDepth <= 16 && chromaDepth <= 16)
    picture.layout = HEIFSampleLayout{static_cast<int>(std::max(lumaDepth, chromaDepth)), static_cast<int>(chroma),
                                      std::nullopt};
  return picture;
}

std::optional<UnitPicture> av1Picture(UnitBytes sequenceHeader, std::optional<std::size_t>* rangeBit) {
  BitReader reader(sequenceHeader);
  const int profile = static_cast<int>(reader.bits(3));  // seq_profile
  reader.skip(1);                                         // still_picture
  const bool reducedStillPictureHeader = reader.bits(1) != 0;
  if (reducedStillPictureHeader) {
    reader.skip(5);  // seq_level_idx[0]
  } else {
    bool decoderModelInfo = false;
    int bufferDelayBits = 0;
    if (reader.bits(1) != 0) {  // timing_info_present_flag
      reader.skip(64);          // num_units_in_display_tick, time_scale
      if (reader.bits(1) != 0) {  // equal_picture_interval: num_ticks_per_picture_minus_1
        const auto zeros = reader.leadingZeros(32);
        if (zeros && *zeros < 32) reader.skip(static_cast<std::uint64_t>(*zeros));
      }
      decoderModelInfo = reader.bits(1) != 0;
      if (decoderModelInfo) {
        bufferDelayBits = static_cast<int>(reader.bits(5)) + 1;
        reader.skip(32 + 5 + 5);  // num_units_in_decoding_tick, the two lengths of times
      }
    }
    const bool initialDisplayDelay = reader.bits(1) != 0;
    const int operatingPoints = static_cast<int>(reader.bits(5)) + 1;
    for (int i = 0; i < operatingPoints && reader.good(); ++i) {
      reader.skip(12);  // operating_point_idc
      if (reader.bits(5) > 7) reader.skip(1);  // seq_level_idx, seq_tier
      if (decoderModelInfo && reader.bits(1) != 0)
        reader.skip(2 * static_cast<std::uint64_t>(bufferDelayBits) + 1);  // the two delays, low_delay_mode_flag
      if (initialDisplayDelay && reader.bits(1) != 0) reader.skip(4);  // initial_display_delay_minus_1
    }
  }
  const int widthBits = static_cast<int>(reader.bits(4)) + 1;
  const int heightBits = static_cast<int>(reader.bits(4)) + 1;
  const std::uint64_t width = reader.bits(widthBits) + 1;
  const std::uint64_t height = reader.bits(heightBits) + 1;
  if (!reader.good()) return std::nullopt;
  UnitPicture picture{{width, height}, std::nullopt};
  // The coding tools, then the colour configuration.
  if (!reducedStillPictureHeader && reader.bits(1) != 0) reader.skip(4 + 3);  // frame ids and their lengths
  reader.skip(3);  // use_128x128_superblock, enable_filter_intra, enable_intra_edge_filter
  if (!reducedStillPictureHeader) {
    reader.skip(4);  // interintra, masked compound, warped motion, dual filter
    const bool orderHint = reader.bits(1) != 0;
    if (orderHint) reader.skip(2);  // enable_jnt_comp, enable_ref_frame_mvs
    const std::uint64_t screenContentTools = reader.bits(1) != 0 ? 2 : reader.bits(1);
    if (screenContentTools > 0 && reader.bits(1) == 0) reader.skip(1);  // seq_force_integer_mv
    if (orderHint) reader.skip(3);  // order_hint_bits_minus_1
  }
  reader.skip(3);  // enable_superres, enable_cdef, enable_restoration
  const bool highBitDepth = reader.bits(1) != 0;
  int depth = highBitDepth ? 10 : 8;
  if (profile == 2 && highBitDepth && reader.bits(1) != 0) depth = 12;
  const bool monochrome = profile != 1 && reader.bits(1) != 0;
  std::uint64_t primaries = 2, transfer = 2, matrix = 2;
  if (reader.bits(1) != 0) {  // color_description_present_flag
    primaries = reader.bits(8);
    transfer = reader.bits(8);
    matrix = reader.bits(8);
  }
  std::optional<std::size_t> range;
  bool fullRange = true;
  int chroma = 3;
  if (monochrome) {
    range = static_cast<std::size_t>(reader.position());
    fullRange = reader.bits(1) != 0;
    chroma = 0;
  } else if (primaries != 1 || transfer != 13 || matrix != 0) {
    range = static_cast<std::size_t>(reader.position());
    fullRange = reader.bits(1) != 0;
    bool x = true, y = true;
    if (profile == 1) {
      x = y = false;
    } else if (profile == 2) {
      x = depth != 12 || reader.bits(1) != 0;
      y = x && depth == 12 && reader.bits(1) != 0;
    }
    chroma = x && y ? 1 : x ? 2 : 3;
  }
  if (!reader.good()) return picture;
  picture.layout = HEIFSampleLayout{depth, chroma, fullRange};
  if (rangeBit) *rangeBit = range;
  return picture;
}

}  // namespace

std::optional<HEIFPictureSize> hevcPictureSize(std::span<const std::uint8_t> sequenceParameterSet) {
  const auto picture = hevcPicture(sequenceParameterSet);
  return picture ? std::optional(picture->size) : std::nullopt;
}

std::optional<HEIFPictureSize> av1PictureSize(std::span<const std::uint8_t> sequenceHeader) {
  const auto picture = av1Picture(sequenceHeader);
  return picture ? std::optional(picture->size) : std::nullopt;
}

std::optional<HEIFSampleLayout> hevcSampleLayout(std::span<const std::uint8_t> sequenceParameterSet) {
  const auto picture = hevcPicture(sequenceParameterSet);
  return picture ? picture->layout : std::nullopt;
}

std::optional<HEIFSampleLayout> av1SampleLayout(std::span<const std::uint8_t> sequenceHeader) {
  const auto picture = av1Picture(sequenceHeader);
  return picture ? picture->layout : std::nullopt;
}

std::optional<std::size_t> av1ColorRangeBit(std::span<const std::uint8_t> sequenceHeader) {
  std::optional<std::size_t> bit;
  av1Picture(sequenceHeader, &bit);
  return bit;
}

std::optional<std::vector<HEIFCodedPicture>> heifCodedPictures(const std::filesystem::path& path) {
  const auto items = HEIFItems::read(path);
  if (!items || !items->describesItems() || !items->primaryItem()) return std::nullopt;
  CodedPictureCollector collector(*items);
  collector.visit(*items->primaryItem(), 0);
  return std::move(collector).pictures();
}

bool heifCodedPictureFits(const HEIFPictureSize& coded, const HEIFPictureSize& declared) {
  const auto within = [](std::uint64_t side, std::uint64_t bound) { return side <= bound + kCodingPadding; };
  return (within(coded.width, declared.width) && within(coded.height, declared.height)) ||
         (within(coded.width, declared.height) && within(coded.height, declared.width));
}

bool heifCodedPictureMatches(const HEIFPictureSize& coded, const HEIFPictureSize& declared) {
  const auto padded = [](std::uint64_t side, std::uint64_t wanted) {
    return side >= wanted && side - wanted <= kCodingPadding;
  };
  return (padded(coded.width, declared.width) && padded(coded.height, declared.height)) ||
         (padded(coded.width, declared.height) && padded(coded.height, declared.width));
}

std::optional<HEIFItems::Amended> heifAlphaDeclaredAtImageSize(const std::filesystem::path& path) {
  const auto items = HEIFItems::read(path);
  if (!items || !items->describesItems() || !items->primaryItem()) return std::nullopt;
  const std::uint32_t primary = *items->primaryItem();
  const auto declares = [&](std::uint32_t item) {
    const auto properties = items->properties(item);
    return properties && std::any_of(properties->begin(), properties->end(),
                                     [](const HEIFProperty& property) { return property.type == fourCC("ispe"); });
  };
  if (!declares(primary)) return std::nullopt;
  for (const std::uint32_t auxiliary : items->referringTo(primary, fourCC("auxl"))) {
    const auto type = items->itemType(auxiliary);
    const auto properties = items->properties(auxiliary);
    if (!type || !isCoded(*type) || !properties || declares(auxiliary)) continue;
    if (std::any_of(properties->begin(), properties->end(), [](const HEIFProperty& property) {
          return property.type == fourCC("auxC") && isAlphaPlane(property.payload);
        }))
      return items->sharingProperty(auxiliary, primary, fourCC("ispe"));
  }
  return std::nullopt;
}

std::vector<HEIFCodedPicture> checkHEIFCodedPictures(const std::filesystem::path& path, std::uint64_t bytesPerPixel) {
  // libheif reads damaged boxes leniently: past a box whose size runs out
  // of its parent it goes on with whatever bytes follow, and may take a
  // canvas or a parameter set from them. So only pictures whose sizes were
  // read here are decoded; a file whose boxes cannot be read, or that holds
  // a picture of no readable size, is damaged.
  const auto pictures = heifCodedPictures(path);
  const std::string filename = path.filename().string();
  const char* name = filename.c_str();
  if (!pictures) {
    codedPictureLogger().notice("%s: the boxes that describe its images cannot be read", name);
    throw ImageFileError("the HEIF file is damaged");
  }
  // A kind libheif would refuse, or decode otherwise than the file means,
  // is named before anything else is judged of it.
  if (const auto kind = heifUnreadKind(*pictures, false)) throw ImageFileError(heifUnreadKindReason(path, *kind));
  // The image's planes: the fullest chroma and the deepest samples of its
  // coded pictures (a grid's or an overlay's canvas takes those of the
  // pictures it is made of), the widest libheif decodes, 4:4:4 of 16 bits,
  // for one whose stream does not tell.
  constexpr HEIFSampleLayout kWidest{16, 3, {}};
  HEIFSampleLayout image{8, 0, {}};
  bool anyCoded = false, alpha = false;
  for (const HEIFCodedPicture& picture : *pictures) {
    alpha = alpha || picture.alpha;
    if (!isCoded(picture.type)) continue;
    anyCoded = true;
    const HEIFSampleLayout layout = picture.layout.value_or(kWidest);
    image.bitDepth = std::max(image.bitDepth, layout.bitDepth);
    if (!picture.alpha) image.chromaFormat = std::max(image.chromaFormat, layout.chromaFormat);
  }
  if (!anyCoded) image = kWidest;
  for (const HEIFCodedPicture& picture : *pictures) {
    // An identity is decoded as the image it refers to, checked on its own.
    if (picture.type == fourCC("iden")) continue;
    // An item of another kind (neither an image nor one libheif knows) was
    // passed over before as well: libheif answers for it.
    if (picture.type != 0 && !isCoded(picture.type) && !isCanvas(picture.type)) continue;
    if (!picture.coded) {
      // For a grid or an overlay: its canvas lies where the file holds
      // none (past its `idat`, or past the file's end), and libheif would
      // read it from the bytes that follow, a canvas of whatever they say.
      codedPictureLogger().notice("%s: item %u has no size that can be read (%s)", name, picture.item,
                                  isCanvas(picture.type) ? "its canvas lies where its file holds none"
                                                         : "no parameter set or sequence header gives one");
      throw ImageFileError("the HEIF file is damaged");
    }
    const HEIFPictureSize& coded = *picture.coded;
    // A coded image declares its size: one that does not is decoded at
    // whatever its stream says, which nothing here could hold it to. An
    // alpha plane that codes the size of its image is held to that.
    const auto declaredBy = [&](std::uint32_t item) {
      const auto owner = std::find_if(pictures->begin(), pictures->end(),
                                      [&](const HEIFCodedPicture& candidate) { return candidate.item == item; });
      return owner != pictures->end() ? owner->declared : std::nullopt;
    };
    const std::optional<HEIFPictureSize> ownersSize = picture.alphaOf != 0 ? declaredBy(picture.alphaOf) : std::nullopt;
    const bool codesItsImagesSize = ownersSize && heifCodedPictureMatches(coded, *ownersSize);
    if (isCoded(picture.type) && !picture.declared && !codesItsImagesSize) {
      const std::string image = ownersSize
                                    ? ", the image whose alpha plane it is " + std::to_string(ownersSize->width) +
                                          " × " + std::to_string(ownersSize->height)
                                    : std::string();
      codedPictureLogger().notice("%s: item %u codes a picture of %llu × %llu pixels and declares no size%s", name,
                                  picture.item, static_cast<unsigned long long>(coded.width),
                                  static_cast<unsigned long long>(coded.height), image.c_str());
      throw ImageFileError("the HEIF file is damaged; an image in it does not declare its size");
    }
    if (picture.declared && !heifCodedPictureFits(coded, *picture.declared)) {
      codedPictureLogger().notice("%s: item %u codes a picture of %llu × %llu pixels and declares %llu × %llu", name,
                                  picture.item, static_cast<unsigned long long>(coded.width),
                                  static_cast<unsigned long long>(coded.height),
                                  static_cast<unsigned long long>(picture.declared->width),
                                  static_cast<unsigned long long>(picture.declared->height));
      throw ImageFileError("the HEIF file is damaged; its coded picture is larger than the image it declares");
    }
    const HEIFDecoder decoder = picture.type == fourCC("hvc1")   ? HEIFDecoder::hevc
                                : picture.type == fourCC("av01") ? HEIFDecoder::av1
                                                                 : HEIFDecoder::none;
    checkedDecodeBytes(coded.width, coded.height, bytesPerPixel,
                       heifHeldHalfBytesPerPixel(image, alpha, decoder, picture.layout.value_or(kWidest), bytesPerPixel));
  }
  return *pictures;
}

}  // namespace pelora
