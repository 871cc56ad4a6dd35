#include "ImageEngine/HEIFItems.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <limits>
#include <memory>

#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

using BoxBytes = std::span<const std::uint8_t>;

constexpr std::uint64_t kMaxMetaBytes = 16u << 20;

std::uint64_t boxNumber(const std::uint8_t* bytes, int count) {
  std::uint64_t value = 0;
  for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
  return value;
}

// Numbers read one after another from a box's payload; once one runs past
// its end every later read fails too.
class Cursor {
 public:
  explicit Cursor(BoxBytes bytes) : bytes_(bytes) {}
  // A big-endian number of `size` bytes (0 reads as 0).
  std::uint64_t number(int size) {
    if (!good_ || size < 0 || size > 8 || bytes_.size() - at_ < static_cast<std::size_t>(size)) {
      good_ = false;
      return 0;
    }
    const std::uint64_t value = size == 0 ? 0 : boxNumber(&bytes_[at_], size);
    at_ += static_cast<std::size_t>(size);
    return value;
  }
  bool good() const { return good_; }
  std::size_t offset() const { return at_; }
  BoxBytes rest() const { return good_ ? bytes_.subspan(at_) : BoxBytes(); }

 private:
  BoxBytes bytes_;
  std::size_t at_ = 0;
  bool good_ = true;
};

// The children of a box's payload, each handed to `visit` with its type and
// payload; false when a child's size runs past the payload.
template <class Visit>
bool forEachBox(BoxBytes data, Visit&& visit) {
  std::size_t at = 0;
  while (at < data.size()) {
    const std::size_t left = data.size() - at;
    if (left < 8) return false;
    std::uint64_t size = boxNumber(&data[at], 4);
    const auto type = static_cast<std::uint32_t>(boxNumber(&data[at + 4], 4));
    std::size_t header = 8;
    if (size == 1) {
      if (left < 16) return false;
      size = boxNumber(&data[at + 8], 8);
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
std::optional<std::vector<std::uint8_t>> metaPayload(std::ifstream& file, std::uint64_t fileSize) {
  std::uint64_t at = 0;
  bool first = true;
  while (at + 8 <= fileSize) {
    std::array<std::uint8_t, 16> header{};
    file.seekg(static_cast<std::streamoff>(at));
    const std::size_t wanted = fileSize - at >= 16 ? 16 : 8;
    if (!file.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(wanted))) return std::nullopt;
    std::uint64_t size = boxNumber(header.data(), 4);
    const auto type = static_cast<std::uint32_t>(boxNumber(header.data() + 4, 4));
    std::uint64_t headerSize = 8;
    if (size == 1) {
      if (wanted < 16) return std::nullopt;
      size = boxNumber(header.data() + 8, 8);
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

// The file at `path` as a stream, opened without waiting on what stands
// there (a FIFO, a folder: nothing); `size` takes its size at the opening.
std::unique_ptr<std::ifstream> openedStream(const std::filesystem::path& path, std::uint64_t* size = nullptr) {
  try {
    const UserFile opened = UserFile::openPhoto(path.string());
    auto stream = std::make_unique<std::ifstream>(opened.reopenablePath(), std::ios::binary);
    if (!*stream) return nullptr;
    if (size) *size = opened.size();
    return stream;
  } catch (const std::exception&) {
    return nullptr;
  }
}

// The width of an item ID: 16 bits in version 0 of the boxes that hold
// them, 32 bits after.
int idWidth(std::uint64_t version) { return version == 0 ? 2 : 4; }

}  // namespace

std::optional<HEIFItems> HEIFItems::read(const std::filesystem::path& path) {
  std::uint64_t fileSize = 0;
  const auto opened = openedStream(path, &fileSize);
  if (!opened || fileSize == 0) return std::nullopt;
  std::ifstream& file = *opened;
  auto payload = metaPayload(file, fileSize);
  // A full box: version and flags first.
  if (!payload || payload->size() < 4) return std::nullopt;
  HEIFItems items;
  items.path_ = path;
  items.fileSize_ = fileSize;
  items.meta_.assign(payload->begin() + 4, payload->end());
  if (!items.readChildren()) return std::nullopt;
  return items;
}

bool HEIFItems::readChildren() {
  const BoxBytes children(meta_);
  const auto offsetIn = [&](BoxBytes part) { return static_cast<std::size_t>(part.data() - children.data()); };
  bool propertiesGood = true;
  bool itemsGood = true, sawItemInfo = false, sawLocations = false;

  const auto readPitm = [&](BoxBytes payload) {
    Cursor cursor(payload);
    const std::uint64_t version = cursor.number(1);
    cursor.number(3);
    const std::uint64_t item = cursor.number(idWidth(version));
    if (!cursor.good()) return false;
    primaryItem_ = static_cast<std::uint32_t>(item);
    return true;
  };
  const auto readIpma = [&](BoxBytes payload) {
    Cursor cursor(payload);
    const std::uint64_t version = cursor.number(1);
    const bool wideIndices = (cursor.number(3) & 1) != 0;
    const std::uint64_t entries = cursor.number(4);
    for (std::uint64_t entry = 0; entry < entries && cursor.good(); ++entry) {
      const auto item = static_cast<std::uint32_t>(cursor.number(version < 1 ? 2 : 4));
      const std::uint64_t count = cursor.number(1);
      std::vector<std::uint16_t> indices;
      for (std::uint64_t i = 0; i < count && cursor.good(); ++i) {
        const auto value = static_cast<std::uint16_t>(cursor.number(wideIndices ? 2 : 1));
        indices.push_back(wideIndices ? value & 0x7FFF : value & 0x7F);  // the top bit is "essential"
      }
      if (cursor.good()) associations_.emplace_back(item, std::move(indices));
    }
    return cursor.good();
  };
  const auto readIprp = [&](BoxBytes payload) {
    bool good = true;
    const bool boxesFit = forEachBox(payload, [&](std::uint32_t type, BoxBytes child) {
      if (type == fourCC("ipco")) {
        good = forEachBox(child,
                          [&](std::uint32_t property, BoxBytes body) {
                            properties_.push_back({property, offsetIn(body), body.size()});
                          }) &&
               good;
      } else if (type == fourCC("ipma")) {
        good = readIpma(child) && good;
      }
    });
    return boxesFit && good;
  };
  const auto readIinf = [&](BoxBytes payload) {
    Cursor cursor(payload);
    const std::uint64_t version = cursor.number(1);
    cursor.number(3);
    cursor.number(version == 0 ? 2 : 4);  // the entry count; the boxes that follow tell
    if (!cursor.good()) return false;
    bool good = true;
    const bool boxesFit = forEachBox(cursor.rest(), [&](std::uint32_t type, BoxBytes entry) {
      if (type != fourCC("infe")) return;
      Cursor fields(entry);
      const std::uint64_t entryVersion = fields.number(1);
      fields.number(3);
      // Versions 0 and 1 describe files, not typed items.
      if (entryVersion < 2) return;
      const auto item = static_cast<std::uint32_t>(fields.number(entryVersion == 2 ? 2 : 4));
      fields.number(2);  // protection index
      const auto itemType = static_cast<std::uint32_t>(fields.number(4));
      if (!fields.good()) good = false;
      else itemTypes_.emplace_back(item, itemType);
    });
    return boxesFit && good;
  };
  const auto readIref = [&](BoxBytes payload) {
    Cursor cursor(payload);
    const std::uint64_t version = cursor.number(1);
    cursor.number(3);
    if (!cursor.good()) return false;
    bool good = true;
    const bool boxesFit = forEachBox(cursor.rest(), [&](std::uint32_t type, BoxBytes body) {
      Cursor fields(body);
      Reference reference{type, static_cast<std::uint32_t>(fields.number(idWidth(version))), {}};
      const std::uint64_t count = fields.number(2);
      for (std::uint64_t i = 0; i < count && fields.good(); ++i)
        reference.to.push_back(static_cast<std::uint32_t>(fields.number(idWidth(version))));
      if (!fields.good()) good = false;
      else references_.push_back(std::move(reference));
    });
    return boxesFit && good;
  };
  const auto readIloc = [&](BoxBytes payload) {
    Cursor cursor(payload);
    const std::uint64_t version = cursor.number(1);
    cursor.number(3);
    const std::uint64_t sizes = cursor.number(2);
    const int offsetSize = static_cast<int>(sizes >> 12), lengthSize = static_cast<int>((sizes >> 8) & 15),
              baseOffsetSize = static_cast<int>((sizes >> 4) & 15),
              indexSize = version == 1 || version == 2 ? static_cast<int>(sizes & 15) : 0;
    for (const int size : {offsetSize, lengthSize, baseOffsetSize, indexSize})
      if (size != 0 && size != 4 && size != 8) return false;
    if (version > 2) return false;
    const std::uint64_t count = cursor.number(version < 2 ? 2 : 4);
    for (std::uint64_t i = 0; i < count && cursor.good(); ++i) {
      Location location;
      location.item = static_cast<std::uint32_t>(cursor.number(version < 2 ? 2 : 4));
      if (version == 1 || version == 2) location.constructionMethod = static_cast<int>(cursor.number(2) & 15);
      location.dataReference = static_cast<std::uint16_t>(cursor.number(2));
      const std::uint64_t base = cursor.number(baseOffsetSize);
      const std::uint64_t extents = cursor.number(2);
      for (std::uint64_t e = 0; e < extents && cursor.good(); ++e) {
        cursor.number(indexSize);
        const std::uint64_t offset = cursor.number(offsetSize);
        const std::uint64_t length = cursor.number(lengthSize);
        std::uint64_t start = 0;
        // An offset past 64 bits places the extent nowhere.
        if (__builtin_add_overflow(base, offset, &start)) start = std::numeric_limits<std::uint64_t>::max();
        location.extents.emplace_back(start, length);
      }
      if (cursor.good()) locations_.push_back(std::move(location));
    }
    return cursor.good();
  };

  const bool boxesFit = forEachBox(children, [&](std::uint32_t type, BoxBytes payload) {
    if (type == fourCC("pitm")) {
      propertiesGood = readPitm(payload) && propertiesGood;
    } else if (type == fourCC("iprp")) {
      propertiesGood = readIprp(payload) && propertiesGood;
    } else if (type == fourCC("iinf")) {
      sawItemInfo = true;
      itemsGood = readIinf(payload) && itemsGood;
    } else if (type == fourCC("iref")) {
      itemsGood = readIref(payload) && itemsGood;
    } else if (type == fourCC("iloc")) {
      sawLocations = true;
      itemsGood = readIloc(payload) && itemsGood;
    } else if (type == fourCC("idat")) {
      idat_ = std::pair{offsetIn(payload), payload.size()};
    }
  });
  describesItems_ = itemsGood && sawItemInfo && sawLocations;
  return boxesFit && propertiesGood;
}

std::optional<std::vector<HEIFProperty>> HEIFItems::properties(std::uint32_t item) const {
  std::vector<HEIFProperty> found;
  for (const auto& [associated, indices] : associations_) {
    if (associated != item) continue;
    for (const std::uint16_t index : indices) {
      if (index == 0) continue;  // no property
      if (index > properties_.size()) return std::nullopt;
      const PropertyBox& box = properties_[index - 1];
      found.push_back({box.type, BoxBytes(meta_).subspan(box.offset, box.size)});
    }
  }
  return found;
}

std::optional<std::uint32_t> HEIFItems::itemType(std::uint32_t item) const {
  for (const auto& [id, type] : itemTypes_)
    if (id == item) return type;
  return std::nullopt;
}

std::vector<std::uint32_t> HEIFItems::referencedBy(std::uint32_t item, std::uint32_t type) const {
  std::vector<std::uint32_t> found;
  for (const Reference& reference : references_)
    if (reference.type == type && reference.from == item) found.insert(found.end(), reference.to.begin(), reference.to.end());
  return found;
}

std::vector<std::uint32_t> HEIFItems::referringTo(std::uint32_t item, std::uint32_t type) const {
  std::vector<std::uint32_t> found;
  for (const Reference& reference : references_)
    if (reference.type == type && std::find(reference.to.begin(), reference.to.end(), item) != reference.to.end())
      found.push_back(reference.from);
  return found;
}

std::optional<HEIFItems::Data> HEIFItems::data(std::uint32_t item) const {
  const auto location = std::find_if(locations_.begin(), locations_.end(),
                                     [&](const Location& candidate) { return candidate.item == item; });
  if (location == locations_.end() || location->dataReference != 0) return std::nullopt;
  const bool inFile = location->constructionMethod == 0;
  if (!inFile && (location->constructionMethod != 1 || !idat_)) return std::nullopt;
  const std::uint64_t storeSize = inFile ? fileSize_ : idat_->second;
  Data data;
  for (auto [offset, length] : location->extents) {
    if (offset > storeSize) return std::nullopt;
    if (length == 0) length = storeSize - offset;  // to the end
    if (length > storeSize - offset) return std::nullopt;
    if (__builtin_add_overflow(data.size_, length, &data.size_)) return std::nullopt;
    data.extents_.emplace_back(offset, length);
  }
  if (inFile) {
    data.file_ = openedStream(path_);
    if (!data.file_) return std::nullopt;
  } else {
    const auto begin = meta_.begin() + static_cast<std::ptrdiff_t>(idat_->first);
    data.inMeta_.assign(begin, begin + static_cast<std::ptrdiff_t>(idat_->second));
  }
  return data;
}

std::optional<std::vector<std::uint8_t>> HEIFItems::Data::read(std::uint64_t offset, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  if (offset >= size_) return bytes;
  bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset)));
  std::uint64_t skipped = 0;
  for (const auto& [start, length] : extents_) {
    if (bytes.size() == count) break;
    if (offset >= skipped + length) {
      skipped += length;
      continue;
    }
    const std::uint64_t within = offset > skipped ? offset - skipped : 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length - within, count - bytes.size()));
    const std::size_t at = bytes.size();
    bytes.resize(at + wanted);
    if (file_) {
      file_->clear();
      file_->seekg(static_cast<std::streamoff>(start + within));
      if (!file_->read(reinterpret_cast<char*>(bytes.data() + at), static_cast<std::streamsize>(wanted)))
        return std::nullopt;
    } else {
      std::copy_n(inMeta_.begin() + static_cast<std::ptrdiff_t>(start + within), wanted, bytes.begin() + at);
    }
    skipped += length;
  }
  return bytes;
}

}  // namespace pelora
