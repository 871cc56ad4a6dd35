// The items of a HEIF file (an ISO base media file whose top-level `meta`
// box describes images as items): which item is primary (`pitm`), each
// item's type (`iinf`), its properties in the order `ipma` associates them
// from `ipco`, the references between items (`iref`: a grid's tiles, an
// image's alpha) and where each item's data lies (`iloc`, in the file or in
// `idat`). Only the boxes before `meta` and `meta` itself are read when the
// file is opened; an item's data is read from the file when asked for.
// Every length is checked against what encloses it before it is used.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace pelora {

// A box type or brand from its four characters.
constexpr std::uint32_t fourCC(const char (&text)[5]) {
  return (std::uint32_t(std::uint8_t(text[0])) << 24) | (std::uint32_t(std::uint8_t(text[1])) << 16) |
         (std::uint32_t(std::uint8_t(text[2])) << 8) | std::uint32_t(std::uint8_t(text[3]));
}

struct HEIFProperty {
  std::uint32_t type = 0;
  std::span<const std::uint8_t> payload;  // the box's bytes after its header
};

class HEIFItems {
 public:
  // Nothing when the file is no ISO base media file (an `ftyp` box first)
  // with a top-level `meta` box that lies within the file, when the boxes
  // in `meta` run past it, or when its `pitm` or `iprp` is cut short or
  // malformed. Larger `meta` boxes than 16 MB are not read: a phone's, with
  // a grid of tiles, EXIF and XMP items and their thumbnails, takes a few KB.
  static std::optional<HEIFItems> read(const std::filesystem::path& path);

  std::optional<std::uint32_t> primaryItem() const { return primaryItem_; }

  // The item's properties in the order `ipma` lists them (none for an item
  // it does not name); nothing when it names a property `ipco` lacks. The
  // payloads point into this object's bytes.
  std::optional<std::vector<HEIFProperty>> properties(std::uint32_t item) const;

  // Whether `iinf`, `iref` (when there is one) and `iloc` were read whole:
  // the three answers below are only given for such a file.
  bool describesItems() const { return describesItems_; }
  // The item's type ("hvc1", "av01", "grid", "Exif", ...); nothing for an
  // item `iinf` does not list.
  std::optional<std::uint32_t> itemType(std::uint32_t item) const;
  // The items `item` refers to by references of `type` ("dimg", "auxl",
  // "thmb", ...), in their order; and those that refer to `item` so.
  std::vector<std::uint32_t> referencedBy(std::uint32_t item, std::uint32_t type) const;
  std::vector<std::uint32_t> referringTo(std::uint32_t item, std::uint32_t type) const;

  class Data;
  // The item's data, ready to read; nothing when `iloc` does not place it,
  // places it elsewhere than in this file or its `idat` (another data
  // reference, an offset into another item), or past the file's end.
  std::optional<Data> data(std::uint32_t item) const;

  // The file as it reads with `item` associated also with the property of
  // `type` that `from` has (its first), for another reader to be handed: its
  // own bytes with the `meta` box made a `free` one and the amended `meta`
  // after the last box, so that every offset of the items' data stays where
  // it was. A last box that reaches to the file's end without a size is
  // given its size. Nothing when `from` has no such property, `item` has no
  // entry in `ipma` (or one of 255 properties), or a size cannot be so
  // written.
  struct Amended {
    std::uint64_t fileSize = 0;
    std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> replaced;  // offset in the file, bytes there
    std::vector<std::uint8_t> appended;
  };
  std::optional<Amended> sharingProperty(std::uint32_t item, std::uint32_t from, std::uint32_t type) const;

 private:
  struct Location {
    std::uint32_t item = 0;
    int constructionMethod = 0;  // 0 the file, 1 `idat`
    std::uint16_t dataReference = 0;
    std::vector<std::pair<std::uint64_t, std::uint64_t>> extents;  // offset, length (0: to the end)
  };
  struct Reference {
    std::uint32_t type = 0, from = 0;
    std::vector<std::uint32_t> to;
  };
  struct PropertyBox {
    std::uint32_t type = 0;
    std::size_t offset = 0, size = 0;  // of the payload within `meta_`
  };
  // An item's entry of `ipma`: its properties' indices, and where its count
  // of them lies within `meta_` (the indices follow, `indexWidth` bytes
  // each), in the `ipma` box `box` of `ipmaAt_`.
  struct Association {
    std::uint32_t item = 0;
    std::vector<std::uint16_t> indices;
    std::size_t countAt = 0, indexWidth = 1, box = 0;
  };

  HEIFItems() = default;
  bool readChildren();

  std::filesystem::path path_;
  std::uint64_t fileSize_ = 0;
  std::uint64_t metaAt_ = 0;  // the `meta` box's offset in the file
  std::uint32_t metaVersionFlags_ = 0;
  std::vector<std::uint8_t> meta_;  // the payload of `meta`, after its version and flags
  // Where each `ipma` box and the `iprp` box that holds it start within
  // `meta_`.
  std::vector<std::pair<std::size_t, std::size_t>> ipmaAt_;  // `iprp`, `ipma`
  std::optional<std::uint32_t> primaryItem_;
  std::vector<PropertyBox> properties_;
  std::vector<Association> associations_;
  bool describesItems_ = false;
  std::vector<std::pair<std::uint32_t, std::uint32_t>> itemTypes_;  // item, type
  std::vector<Reference> references_;
  std::vector<Location> locations_;
  std::optional<std::pair<std::size_t, std::size_t>> idat_;  // offset and size of its payload in `meta_`
};

// An item's data: its extents one after another, read on request.
class HEIFItems::Data {
 public:
  std::uint64_t size() const { return size_; }
  // Up to `count` bytes from `offset`, fewer where the data ends; nothing
  // when the file cannot be read there.
  std::optional<std::vector<std::uint8_t>> read(std::uint64_t offset, std::size_t count);

 private:
  friend class HEIFItems;
  std::unique_ptr<std::ifstream> file_;  // for data in the file
  std::vector<std::uint8_t> inMeta_;     // for data in `idat`
  std::vector<std::pair<std::uint64_t, std::uint64_t>> extents_;  // offset, length, each within its store
  std::uint64_t size_ = 0;
};

}  // namespace pelora
