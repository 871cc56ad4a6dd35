/*
 * Parses the boxes of a file's top-level `meta` into tables of items, properties, references and
 * data locations, then answers questions from those tables. read() walks the box headers up to
 * `meta`, loads its payload into `meta_` and has readChildren() fill the tables; offsets kept in
 * them count from the start of `meta_`, so its bytes must stay unchanged afterwards. properties()
 * hands out views into `meta_`, while data() gives a Data that holds its own stream or its own
 * copy of `idat`. sharingProperty() edits a copy of `meta_` and describes the changed file as
 * patches and appended bytes, writing nothing to disk. Both data() and sharingProperty() open the
 * path again and rely on the file still being the one read() measured.
 */
#include "ImageEngine/HEIFItems.h"

#include <algorithm>
#include <array>
#include <limits>
#include <type_traits>

namespace pelora {

namespace {

using BoxBytes = std::span<const std::uint8_t>;

// 16,777,216 bytes, compared with the size the header claims before a buffer of that size is
// allocated.
constexpr std::uint64_t kMaxMetaBytes = 16u << 20;
// Bounds the second walk over the file in sharingProperty(), where each box costs a seek and a
// read.
constexpr int kMaxTopLevelBoxes = 4096;

// Most significant byte first: 00 00 01 02 gives 258. It checks no bounds, so callers make sure
// that `count` bytes are there, and a `count` above 8 would shift the leading bytes out.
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
    // `at_` never passes the end, so the subtraction cannot wrap. Failure is sticky and yields 0,
    // which lets a parser read several fields in a row and test good() once, before it stores
    // anything.
    if (!good_ || size < 0 || size > 8 || bytes_.size() - at_ < static_cast<std::size_t>(size)) {
      good_ = false;
      return 0;
    }
    // Size 0 must not form `&bytes_[at_]`, since `at_` may equal the length by then.
    const std::uint64_t value = size == 0 ? 0 : boxNumber(&bytes_[at_], size);
    at_ += static_cast<std::size_t>(size);
    return value;
  }
  bool good() const { return good_; }
  std::size_t offset() const { return at_; }
  // After a failed read this is empty, and forEachBox takes an empty span as a valid list of no
  // children. Callers therefore test good() before walking the rest.
  BoxBytes rest() const { return good_ ? bytes_.subspan(at_) : BoxBytes(); }

 private:
  BoxBytes bytes_;
  std::size_t at_ = 0;
  bool good_ = true;
};

// The children of a box's payload, each handed to `visit` with its type and
// payload (and, where `visit` takes it, the child's offset within `data`);
// false when a child's size runs past the payload.
template <class Visit>
bool forEachBox(BoxBytes data, Visit&& visit) {
  std::size_t at = 0;
  while (at < data.size()) {
    const std::size_t left = data.size() - at;
    // One to seven bytes left over cannot hold a header, so they make the whole list malformed,
    // though the children before them have already been visited.
    if (left < 8) return false;
    std::uint64_t size = boxNumber(&data[at], 4);
    const auto type = static_cast<std::uint32_t>(boxNumber(&data[at + 4], 4));
    std::size_t header = 8;
    // A 32-bit size of 1 says that the real size is in the 8 bytes after the type, making the
    // header 16 bytes long.
    if (size == 1) {
      if (left < 16) return false;
      size = boxNumber(&data[at + 8], 8);
      header = 16;
    } else if (size == 0) {
      size = left;
    }
    // The size counts the header too. Refusing one smaller than its header keeps the payload
    // length from wrapping and makes each step advance by at least 8 bytes, so the loop ends. A
    // size of 8 is an empty payload; 5 is refused.
    if (size < header || size > left) return false;
    const BoxBytes payload = data.subspan(at + header, static_cast<std::size_t>(size) - header);
    // Chosen at compile time from the visitor's parameters. The offset passed is that of the
    // child's header, not its payload, which is what growBox() needs to find the size field.
    if constexpr (std::is_invocable_v<Visit, std::uint32_t, BoxBytes, std::size_t>)
      visit(type, payload, at);
    else
      visit(type, payload);
    at += static_cast<std::size_t>(size);
  }
  return true;
}

// A box at the top level of the file: where it starts, its whole size, the
// length of its header, its type and whether its header gives its size (0:
// to the end of the file).
struct TopLevelBox {
  std::uint64_t at = 0, size = 0, header = 8;
  std::uint32_t type = 0;
  bool sized = true;
};

// Hands the file's top-level boxes to `visit` (which answers whether to go
// on), reading their headers alone; false when one cannot be read or runs
// past the file's end, or the first is no `ftyp`.
template <class Visit>
bool forEachTopLevelBox(std::ifstream& file, std::uint64_t fileSize, Visit&& visit) {
  std::uint64_t at = 0;
  bool first = true;
  while (at + 8 <= fileSize) {
    std::array<std::uint8_t, 16> header{};
    // An earlier failed read would leave the stream refusing to seek, so its state is cleared
    // first.
    file.clear();
    file.seekg(static_cast<std::streamoff>(at));
    // A small last box may leave fewer than 16 bytes in the file. Then just the plain 8-byte
    // header is read, and a size of 1, which needs all 16, is refused below.
    const std::size_t wanted = fileSize - at >= 16 ? 16 : 8;
    if (!file.read(reinterpret_cast<char*>(header.data()), static_cast<std::streamsize>(wanted))) return false;
    TopLevelBox box{at, boxNumber(header.data(), 4), 8, static_cast<std::uint32_t>(boxNumber(header.data() + 4, 4))};
    if (box.size == 1) {
      if (wanted < 16) return false;
      box.size = boxNumber(header.data() + 8, 8);
      box.header = 16;
    } else if (box.size == 0) {
      // The rest of the file becomes the size, so callers can compute with it as usual; `sized`
      // remembers that the header itself says 0.
      box.size = fileSize - at;
      box.sized = false;
    }
    // Compared with what is left instead of adding to `at`, so a huge 64-bit size cannot wrap
    // around and pass.
    if (box.size < box.header || box.size > fileSize - at) return false;
    if (first && box.type != fourCC("ftyp")) return false;
    first = false;
    // A visitor that stops the walk still gets true, and boxes after that point are not looked at.
    // Callers tell the cases apart by what their visitor recorded.
    if (!visit(box)) return true;
    at += box.size;
  }
  return true;
}

// The file's top-level `meta` box, after an `ftyp` box, and its payload.
// Seeks over every other box (the image data among them) without reading it.
std::optional<std::pair<TopLevelBox, std::vector<std::uint8_t>>> metaPayload(std::ifstream& file,
                                                                             std::uint64_t fileSize) {
  std::optional<TopLevelBox> meta;
  if (!forEachTopLevelBox(file, fileSize,
                          [&](const TopLevelBox& box) {
                            if (box.type == fourCC("meta")) meta = box;
                            // Stops at the first `meta`, so a later one is ignored and damage
                            // behind the first goes unnoticed here.
                            return !meta;
                          }) ||
      !meta)
    return std::nullopt;
  // Cannot wrap: the walk has refused boxes smaller than their header.
  const std::uint64_t payloadSize = meta->size - meta->header;
  if (payloadSize > kMaxMetaBytes) return std::nullopt;
  std::vector<std::uint8_t> payload(static_cast<std::size_t>(payloadSize));
  file.clear();
  file.seekg(static_cast<std::streamoff>(meta->at + meta->header));
  if (!file.read(reinterpret_cast<char*>(payload.data()), static_cast<std::streamsize>(payload.size())))
    return std::nullopt;
  return std::pair{*meta, std::move(payload)};
}

// `value` as `width` bytes after `bytes`, the most significant first.
void appendNumber(std::vector<std::uint8_t>& bytes, std::uint64_t value, int width) {
  for (int i = width - 1; i >= 0; --i) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// Adds `delta` to the size of the box at `at` of `bytes`, in its 32- or
// 64-bit field; a box without a size (to the end of its parent) grows as it
// is. False when the size no longer fits its field.
bool growBox(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t delta) {
  // `at` is the start of the box's header within `bytes`, and the value read there picks the
  // field: 0 means no size, 1 means the 64-bit field 8 bytes on, anything else is the size itself.
  const std::uint64_t size = boxNumber(&bytes[at], 4);
  if (size == 0) return true;
  const std::size_t field = size == 1 ? at + 8 : at;
  const int width = size == 1 ? 8 : 4;
  const std::uint64_t grown = boxNumber(&bytes[field], width) + delta;
  // Moving to a 64-bit size would need 8 more header bytes and shift everything after them, so a
  // 32-bit field that would overflow is a failure. The new number keeps the old width and is
  // copied over it in place.
  if (width == 4 && grown > 0xFFFFFFFFu) return false;
  std::vector<std::uint8_t> number;
  appendNumber(number, grown, width);
  std::copy(number.begin(), number.end(), bytes.begin() + static_cast<std::ptrdiff_t>(field));
  return true;
}

// The width of an item ID: 16 bits in version 0 of the boxes that hold
// them, 32 bits after.
int idWidth(std::uint64_t version) { return version == 0 ? 2 : 4; }

}  // namespace

std::optional<HEIFItems> HEIFItems::read(const std::filesystem::path& path) {
  std::error_code error;
  const std::uint64_t fileSize = std::filesystem::file_size(path, error);
  if (error || fileSize == 0) return std::nullopt;
  std::ifstream file(path, std::ios::binary);
  if (!file) return std::nullopt;
  auto meta = metaPayload(file, fileSize);
  // A full box: version and flags first.
  if (!meta || meta->second.size() < 4) return std::nullopt;
  const std::vector<std::uint8_t>& payload = meta->second;
  HEIFItems items;
  items.path_ = path;
  items.fileSize_ = fileSize;
  items.metaAt_ = meta->first.at;
  items.metaVersionFlags_ = static_cast<std::uint32_t>(boxNumber(payload.data(), 4));
  // Dropping the four bytes of version and flags makes `meta_` a plain list of child boxes.
  // Offsets found by readChildren() count from here, and sharingProperty() writes the four bytes
  // back from `metaVersionFlags_`.
  items.meta_.assign(payload.begin() + 4, payload.end());
  if (!items.readChildren()) return std::nullopt;
  return items;
}

// Fills the tables in one pass over `meta_`, whatever the order of the children. Failures fall in
// two groups: a bad box structure, `pitm` or `iprp` makes the read fail, while a missing or bad
// `iinf` or `iloc`, or a bad `iref`, just leaves describesItems() false.
bool HEIFItems::readChildren() {
  const BoxBytes children(meta_);
  // Turns a span cut from `meta_` back into its offset there. It holds for spans that came from
  // `children` and no others.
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
    // The count comes from the file and may be far larger than the box. Each entry reads at least
    // its item ID, so the cursor fails and ends the loop once the payload is used up.
    for (std::uint64_t entry = 0; entry < entries && cursor.good(); ++entry) {
      Association association;
      association.item = static_cast<std::uint32_t>(cursor.number(version < 1 ? 2 : 4));
      // Noted before the count is read, so it points at the count byte itself. sharingProperty()
      // raises that byte and finds the end of the entry from it.
      association.countAt = offsetIn(payload) + cursor.offset();
      association.indexWidth = wideIndices ? 2 : 1;
      // The box being read is the last one in `ipmaAt_`, because readIprp() adds it before calling
      // this.
      association.box = ipmaAt_.size() - 1;
      const std::uint64_t count = cursor.number(1);
      for (std::uint64_t i = 0; i < count && cursor.good(); ++i) {
        const auto value = static_cast<std::uint16_t>(cursor.number(wideIndices ? 2 : 1));
        // The width follows the flag: 0x83 in one byte and 0x8003 in two both give index 3. One
        // byte reaches index 127, two bytes 32767.
        association.indices.push_back(wideIndices ? value & 0x7FFF : value & 0x7F);  // the top bit is "essential"
      }
      if (cursor.good()) associations_.push_back(std::move(association));
    }
    return cursor.good();
  };
  const auto readIprp = [&](BoxBytes payload, std::size_t iprpAt) {
    bool good = true;
    const bool boxesFit = forEachBox(payload, [&](std::uint32_t type, BoxBytes child, std::size_t at) {
      if (type == fourCC("ipco")) {
        good = forEachBox(child,
                          [&](std::uint32_t property, BoxBytes body) {
                            // The position in this list is the property's number, counted from 1.
                            // Types nobody asks for must be stored too, or later indices would
                            // point at the wrong box.
                            properties_.push_back({property, offsetIn(body), body.size()});
                          }) &&
               good;
      } else if (type == fourCC("ipma")) {
        // `at` counts from the payload of `iprp`, so the payload's own offset is added to place
        // the `ipma` within `meta_`. `iprpAt` already counts from there.
        ipmaAt_.emplace_back(iprpAt, offsetIn(payload) + at);
        // The call stands before `&& good` so that it runs even after an earlier failure.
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
      // Version 2 of an entry has a 16-bit ID, later ones 32 bits. What follows the type, such as
      // the name, is left unread.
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
      // The box's own type is the kind of reference. The braces evaluate from left to right, and
      // the `from` ID has to be read before the count and the targets.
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
    // Four field widths packed in four bits each: 0x4480 means 4-byte offsets, 4-byte lengths,
    // 8-byte base offsets and no index. In version 0 the last four bits are not used as a width.
    const std::uint64_t sizes = cursor.number(2);
    const int offsetSize = static_cast<int>(sizes >> 12), lengthSize = static_cast<int>((sizes >> 8) & 15),
              baseOffsetSize = static_cast<int>((sizes >> 4) & 15),
              indexSize = version == 1 || version == 2 ? static_cast<int>(sizes & 15) : 0;
    // Four bits can say up to 15, but widths other than 0, 4 and 8 are refused. A width of 0
    // leaves the field out, and Cursor then gives 0 for it.
    for (const int size : {offsetSize, lengthSize, baseOffsetSize, indexSize})
      if (size != 0 && size != 4 && size != 8) return false;
    if (version > 2) return false;
    const std::uint64_t count = cursor.number(version < 2 ? 2 : 4);
    for (std::uint64_t i = 0; i < count && cursor.good(); ++i) {
      Location location;
      location.item = static_cast<std::uint32_t>(cursor.number(version < 2 ? 2 : 4));
      // Version 0 has no such field, so the default of 0, data in the file, stands.
      if (version == 1 || version == 2) location.constructionMethod = static_cast<int>(cursor.number(2) & 15);
      location.dataReference = static_cast<std::uint16_t>(cursor.number(2));
      const std::uint64_t base = cursor.number(baseOffsetSize);
      const std::uint64_t extents = cursor.number(2);
      for (std::uint64_t e = 0; e < extents && cursor.good(); ++e) {
        // The extent index is read just to step over it.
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

  const bool boxesFit = forEachBox(children, [&](std::uint32_t type, BoxBytes payload, std::size_t at) {
    if (type == fourCC("pitm")) {
      propertiesGood = readPitm(payload) && propertiesGood;
    } else if (type == fourCC("iprp")) {
      propertiesGood = readIprp(payload, at) && propertiesGood;
    } else if (type == fourCC("iinf")) {
      sawItemInfo = true;
      itemsGood = readIinf(payload) && itemsGood;
    } else if (type == fourCC("iref")) {
      itemsGood = readIref(payload) && itemsGood;
    } else if (type == fourCC("iloc")) {
      sawLocations = true;
      itemsGood = readIloc(payload) && itemsGood;
    } else if (type == fourCC("idat")) {
      // With several `idat` boxes the last one counts.
      idat_ = std::pair{offsetIn(payload), payload.size()};
    }
  });
  // An `iref` is optional, so its absence does not matter, but a malformed one clears `itemsGood`.
  describesItems_ = itemsGood && sawItemInfo && sawLocations;
  return boxesFit && propertiesGood;
}

std::optional<std::vector<HEIFProperty>> HEIFItems::properties(std::uint32_t item) const {
  std::vector<HEIFProperty> found;
  for (const Association& association : associations_) {
    if (association.item != item) continue;
    for (const std::uint16_t index : association.indices) {
      if (index == 0) continue;  // no property
      // Indices are checked here and not while parsing, because `ipma` may come before the `ipco`
      // it points into.
      if (index > properties_.size()) return std::nullopt;
      const PropertyBox& box = properties_[index - 1];
      // The payload is a view into `meta_`, valid as long as this object keeps those bytes.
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

std::optional<HEIFItems::Amended> HEIFItems::sharingProperty(std::uint32_t item, std::uint32_t from,
                                                             std::uint32_t type) const {
  const auto entryOf = [&](std::uint32_t wanted) {
    return std::find_if(associations_.begin(), associations_.end(),
                        [&](const Association& association) { return association.item == wanted; });
  };
  const auto source = entryOf(from), target = entryOf(item);
  if (source == associations_.end() || target == associations_.end()) return std::nullopt;
  // Indices of 0 or beyond the list are passed over here, where properties() would give up on the
  // latter.
  const auto index = std::find_if(source->indices.begin(), source->indices.end(), [&](std::uint16_t candidate) {
    return candidate != 0 && candidate <= properties_.size() && properties_[candidate - 1].type == type;
  });
  // The count is a single byte, so an entry with 255 properties cannot take another.
  const std::size_t count = meta_[target->countAt];
  if (index == source->indices.end() || count == 0xFF) return std::nullopt;

  // The index after the entry's others, not essential; its `ipma`, `iprp`
  // and `meta` one index longer.
  std::vector<std::uint8_t> meta = meta_;
  // The first byte after the entry's last index. With the count at 100, three indices of one byte
  // fill 101 to 103 and the new one goes in at 104; with two-byte indices it would be 107.
  const auto at = meta.begin() + static_cast<std::ptrdiff_t>(target->countAt + 1 + count * target->indexWidth);
  std::vector<std::uint8_t> added;
  appendNumber(added, *index, static_cast<int>(target->indexWidth));
  meta.insert(at, added.begin(), added.end());
  ++meta[target->countAt];
  // `iprp` holds the `ipma` and starts before it.
  const auto [iprpAt, ipmaAt] = ipmaAt_[target->box];
  // The insertion point lies behind both headers, so the offsets noted in `ipmaAt_` still hold in
  // the copy. Each box grows by the width of one index, 1 or 2 bytes.
  if (!growBox(meta, ipmaAt, target->indexWidth) || !growBox(meta, iprpAt, target->indexWidth)) return std::nullopt;
  Amended amended;
  amended.fileSize = fileSize_;
  // The 12 bytes are the size, the type and the version with flags. A `meta` is at most 16 MB when
  // read, so the sum fits 32 bits.
  appendNumber(amended.appended, 12 + meta.size(), 4);
  appendNumber(amended.appended, fourCC("meta"), 4);
  appendNumber(amended.appended, metaVersionFlags_, 4);
  amended.appended.insert(amended.appended.end(), meta.begin(), meta.end());
  // The type follows the 32-bit size in both header forms, so 4 bytes in is right for either. Size
  // and content stay, and a walk over the boxes steps across the old `meta` as before.
  amended.replaced.push_back({metaAt_ + 4, {'f', 'r', 'e', 'e'}});

  // A last box without a size would take the new `meta` in. Writers put a
  // handful of boxes at the top level; a file of more is left as it is.
  std::ifstream file(path_, std::ios::binary);
  std::optional<TopLevelBox> last;
  int boxes = 0;
  if (!file ||
      !forEachTopLevelBox(file, fileSize_,
                          [&](const TopLevelBox& box) {
                            last = box;
                            // Lets 4096 boxes pass; the 4097th ends the walk and is refused by the
                            // test after it. The walk covers the whole file, because the last box
                            // is the one wanted.
                            return ++boxes <= kMaxTopLevelBoxes;
                          }) ||
      boxes > kMaxTopLevelBoxes)
    return std::nullopt;
  if (last && !last->sized) {
    // The header has just the 32-bit field to fill, so a box of 4 GB or more cannot be given its
    // size in place.
    if (last->size > 0xFFFFFFFFu) return std::nullopt;
    amended.replaced.emplace_back(last->at, std::vector<std::uint8_t>());
    appendNumber(amended.replaced.back().second, last->size, 4);
  }
  return amended;
}

std::optional<HEIFItems::Data> HEIFItems::data(std::uint32_t item) const {
  const auto location = std::find_if(locations_.begin(), locations_.end(),
                                     [&](const Location& candidate) { return candidate.item == item; });
  if (location == locations_.end() || location->dataReference != 0) return std::nullopt;
  const bool inFile = location->constructionMethod == 0;
  if (!inFile && (location->constructionMethod != 1 || !idat_)) return std::nullopt;
  // Extents are measured against the store they lie in: the whole file, or the payload of `idat`,
  // where offset 0 is its first byte.
  const std::uint64_t storeSize = inFile ? fileSize_ : idat_->second;
  Data data;
  for (auto [offset, length] : location->extents) {
    // Tested first, so that the subtractions below cannot wrap. An offset equal to the store's
    // size passes and leaves room for an empty extent alone.
    if (offset > storeSize) return std::nullopt;
    if (length == 0) length = storeSize - offset;  // to the end
    if (length > storeSize - offset) return std::nullopt;
    if (__builtin_add_overflow(data.size_, length, &data.size_)) return std::nullopt;
    data.extents_.emplace_back(offset, length);
  }
  if (inFile) {
    // Each Data opens its own stream, so reading one item does not move the position of another.
    data.file_ = std::make_unique<std::ifstream>(path_, std::ios::binary);
    if (!*data.file_) return std::nullopt;
  } else {
    const auto begin = meta_.begin() + static_cast<std::ptrdiff_t>(idat_->first);
    // The whole `idat` payload is copied, so the extents index it directly and the Data can
    // outlive this object.
    data.inMeta_.assign(begin, begin + static_cast<std::ptrdiff_t>(idat_->second));
  }
  return data;
}

std::optional<std::vector<std::uint8_t>> HEIFItems::Data::read(std::uint64_t offset, std::size_t count) {
  std::vector<std::uint8_t> bytes;
  if (offset >= size_) return bytes;
  // Reserves no more than the data can still give, so a caller may pass a huge `count` to mean
  // everything.
  bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - offset)));
  // `skipped` is where the current extent starts within the item's data. With extents of 10 bytes
  // at 1000 and 20 at 5000, reading 5 bytes from offset 8 takes 2 at 1008, then 3 at 5000.
  std::uint64_t skipped = 0;
  for (const auto& [start, length] : extents_) {
    if (bytes.size() == count) break;
    if (offset >= skipped + length) {
      skipped += length;
      continue;
    }
    // Nonzero just in the extent where the read begins; later extents are taken from their start.
    const std::uint64_t within = offset > skipped ? offset - skipped : 0;
    const auto wanted = static_cast<std::size_t>(std::min<std::uint64_t>(length - within, count - bytes.size()));
    const std::size_t at = bytes.size();
    bytes.resize(at + wanted);
    if (file_) {
      // A failed read leaves the stream in an error state; clearing it lets a later call on the
      // same Data try again.
      file_->clear();
      file_->seekg(static_cast<std::streamoff>(start + within));
      if (!file_->read(reinterpret_cast<char*>(bytes.data() + at), static_cast<std::streamsize>(wanted)))
        return std::nullopt;
    } else {
      // data() has checked that each extent lies within the store, so this copy stays inside
      // `inMeta_`.
      std::copy_n(inMeta_.begin() + static_cast<std::ptrdiff_t>(start + within), wanted, bytes.begin() + at);
    }
    skipped += length;
  }
  return bytes;
}

}  // namespace pelora
