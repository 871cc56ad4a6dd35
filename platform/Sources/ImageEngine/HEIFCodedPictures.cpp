#include "ImageEngine/HEIFCodedPictures.h"

#include <algorithm>
#include <functional>
#include <string_view>

#include "ImageEngine/HEIFItems.h"
#include "ImageEngine/ImageAllocation.h"
#include "ImageEngine/ImageFile.h"
#include "Logging/Logger.h"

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
std::optional<HEIFPictureSize> hevcUnitsPictureSize(const ReadBytes& read, std::uint64_t size, int lengthSize) {
  std::optional<HEIFPictureSize> largest;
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
        takeLarger(largest, hevcPictureSize(*body));
    }
    at += static_cast<std::uint64_t>(lengthSize) + length;
  }
  return largest;
}

// The largest picture of an `hvcC` decoder configuration's parameter sets,
// and the length of the unit lengths in the item's data.
std::optional<HEIFPictureSize> hvcCPictureSize(UnitBytes configuration, int& lengthSize) {
  constexpr std::size_t kArraysAt = 23;
  if (configuration.size() < kArraysAt) return std::nullopt;
  lengthSize = (configuration[21] & 3) + 1;
  std::optional<HEIFPictureSize> largest;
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
      if (hevcUnitType(body) == kHEVCSequenceParameterSet) takeLarger(largest, hevcPictureSize(body));
      at += length;
    }
  }
  return largest;
}

// The largest picture of the sequence headers among AV1 open bitstream
// units (each with its size, as AVIF has them).
std::optional<HEIFPictureSize> av1UnitsPictureSize(const ReadBytes& read, std::uint64_t size) {
  std::optional<HEIFPictureSize> largest;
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
        takeLarger(largest, av1PictureSize(*body));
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

class CodedPictureCollector {
 public:
  explicit CodedPictureCollector(const HEIFItems& items) : items_(items) {}

  void visit(std::uint32_t item, int depth) {
    if (std::find(seen_.begin(), seen_.end(), item) != seen_.end()) return;
    seen_.push_back(item);
    const auto type = items_.itemType(item);
    const auto properties = items_.properties(item);
    // An item whose type or properties the file does not give, or one
    // derived deeper than any writer stacks, is a picture whose size cannot
    // be told: it stays in the list with no coded size, and is refused.
    if (depth > kMaxDerivationDepth || !type || !properties) {
      pictures_.push_back({item, type.value_or(0), std::nullopt, std::nullopt});
      return;
    }
    HEIFCodedPicture picture{item, *type, std::nullopt, std::nullopt};
    for (const HEIFProperty& property : *properties)
      if (property.type == fourCC("ispe") && !picture.declared) picture.declared = ispeSize(property.payload);
    auto data = items_.data(item);
    if (*type == fourCC("hvc1")) {
      int lengthSize = 4;
      for (const HEIFProperty& property : *properties)
        if (property.type == fourCC("hvcC")) takeLarger(picture.coded, hvcCPictureSize(property.payload, lengthSize));
      if (data && (lengthSize == 1 || lengthSize == 2 || lengthSize == 4))
        takeLarger(picture.coded, hevcUnitsPictureSize(readerOf(*data), data->size(), lengthSize));
    } else if (*type == fourCC("av01")) {
      for (const HEIFProperty& property : *properties)
        if (property.type == fourCC("av1C") && property.payload.size() > 4)
          takeLarger(picture.coded, av1UnitsPictureSize(readerOf(property.payload.subspan(4)),
                                                        property.payload.size() - 4));
      if (data) takeLarger(picture.coded, av1UnitsPictureSize(readerOf(*data), data->size()));
    } else if (*type == fourCC("grid") || *type == fourCC("iovl")) {
      if (data) picture.coded = canvasSize(*data, *type == fourCC("iovl"));
    } else if (*type != fourCC("iden")) {
      return;  // not an image libheif decodes by parameter sets
    }
    if (*type != fourCC("iden")) pictures_.push_back(picture);
    for (const std::uint32_t source : items_.referencedBy(item, fourCC("dimg"))) visit(source, depth + 1);
    if (depth == 0) {
      for (const std::uint32_t auxiliary : items_.referringTo(item, fourCC("auxl"))) {
        const auto auxiliaryProperties = items_.properties(auxiliary);
        if (!auxiliaryProperties) continue;
        for (const HEIFProperty& property : *auxiliaryProperties)
          if (property.type == fourCC("auxC") && isAlphaPlane(property.payload)) visit(auxiliary, depth + 1);
      }
    }
  }

  std::vector<HEIFCodedPicture> pictures() && { return std::move(pictures_); }

 private:
  const HEIFItems& items_;
  std::vector<std::uint32_t> seen_;
  std::vector<HEIFCodedPicture> pictures_;
};

}  // namespace

std::optional<HEIFPictureSize> hevcPictureSize(std::span<const std::uint8_t> sequenceParameterSet) {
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
  if (reader.exponentialGolomb() == 3) reader.skip(1);  // chroma_format_idc, separate_colour_plane_flag
  const std::uint64_t width = reader.exponentialGolomb();
  const std::uint64_t height = reader.exponentialGolomb();
  if (!reader.good() || width == 0 || height == 0) return std::nullopt;
  return HEIFPictureSize{width, height};
}

std::optional<HEIFPictureSize> av1PictureSize(std::span<const std::uint8_t> sequenceHeader) {
  BitReader reader(sequenceHeader);
  reader.skip(4);  // seq_profile, still_picture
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
  return HEIFPictureSize{width, height};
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

void checkHEIFCodedPictures(const std::filesystem::path& path, std::uint64_t bytesPerPixel) {
  // libheif reads damaged boxes leniently: past a box whose size runs out
  // of its parent it goes on with whatever bytes follow, and may take a
  // canvas or a parameter set from them. So only pictures whose sizes were
  // read here are decoded; a file whose boxes cannot be read, or that holds
  // a picture of no readable size, is damaged.
  const auto pictures = heifCodedPictures(path);
  if (!pictures) {
    codedPictureLogger().notice("%s: the boxes that describe its images cannot be read", path.filename().c_str());
    throw ImageFileError("the HEIF file is damaged");
  }
  for (const HEIFCodedPicture& picture : *pictures) {
    if (!picture.coded) {
      // For a grid or an overlay: its canvas lies where the file holds
      // none (past its `idat`, or past the file's end), and libheif would
      // read it from the bytes that follow, a canvas of whatever they say.
      codedPictureLogger().notice("%s: item %u has no size that can be read (%s)", path.filename().c_str(),
                                  picture.item,
                                  picture.type == fourCC("grid") || picture.type == fourCC("iovl")
                                      ? "its canvas lies where its file holds none"
                                      : "no parameter set or sequence header gives one");
      throw ImageFileError("the HEIF file is damaged");
    }
    const HEIFPictureSize& coded = *picture.coded;
    if (picture.declared && !heifCodedPictureFits(coded, *picture.declared)) {
      codedPictureLogger().notice("%s: item %u codes a picture of %llu × %llu pixels and declares %llu × %llu",
                      path.filename().c_str(), picture.item, static_cast<unsigned long long>(coded.width),
                      static_cast<unsigned long long>(coded.height),
                      static_cast<unsigned long long>(picture.declared->width),
                      static_cast<unsigned long long>(picture.declared->height));
      throw ImageFileError("the HEIF file is damaged; its coded picture is larger than the image it declares");
    }
    checkedImageBytes(coded.width, coded.height, bytesPerPixel);
  }
}

}  // namespace pelora
