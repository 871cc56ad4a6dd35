// The pictures a HEIF file's primary image is coded in, and the size each
// declares, read before anything is decoded. An image item declares its size
// in its `ispe` property, but the decoder allocates for the picture its
// coded stream describes: the sequence parameter set of HEVC (in the item's
// `hvcC`, or among its own units), the sequence header of AV1 (in `av1C`'s
// configuration, or among the item's own units). libheif (1.15) compares
// neither with the other: a file of a few hundred bytes that declares 64 ×
// 48 pixels and codes 16384 × 12288 takes its decode to gigabytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace pelora {

struct HEIFPictureSize {
  std::uint64_t width = 0, height = 0;
  bool operator==(const HEIFPictureSize&) const = default;
};

// One image item that the decode of the primary image reads: the primary
// item itself, its grid's tiles or an overlay's or identity's sources, and
// its alpha image. `declared` is its `ispe`; `coded` the largest picture its
// parameter sets or sequence headers describe, or for a grid or an overlay
// the canvas its data gives. Either is absent when the file does not say;
// an item whose type or properties the file does not give is listed with
// neither (its type 0 when it has none).
struct HEIFCodedPicture {
  std::uint32_t item = 0;
  std::uint32_t type = 0;  // "hvc1", "av01", "grid", "iovl"
  std::optional<HEIFPictureSize> declared, coded;
};

// Those items of the file; nothing when its boxes cannot be read (no HEIF
// file, cut short or malformed there).
std::optional<std::vector<HEIFCodedPicture>> heifCodedPictures(const std::filesystem::path& path);

// Whether a coded picture fits the size declared for it: each side at most
// a CTU (64 pixels) over it, the padding an encoder adds, either way round
// (libheif 1.15 writes the turned size into `ispe` of the images it turns).
bool heifCodedPictureFits(const HEIFPictureSize& coded, const HEIFPictureSize& declared);

// Refuses, before libheif decodes it, a file whose primary image is coded in
// a picture larger than it declares: ImageFileError "the HEIF file is
// damaged; its coded picture is larger than the image it declares"; and one
// whose grid or overlay places its canvas where the file holds none ("the
// HEIF file is damaged"), which libheif reads from other bytes. A coded
// picture over the decode limit throws ImageAllocationError (checked with
// `bytesPerPixel`, ImageAllocation.h). A file whose boxes cannot be read, or
// any of whose pictures has no coded size that can be read, is damaged too:
// libheif would decode it at a size nothing has checked.
void checkHEIFCodedPictures(const std::filesystem::path& path, std::uint64_t bytesPerPixel);

// The picture size of an HEVC sequence parameter set (a NAL unit, its
// two-byte header first), and of an AV1 sequence header (the OBU's payload);
// nothing when the bytes end first or hold no such unit.
std::optional<HEIFPictureSize> hevcPictureSize(std::span<const std::uint8_t> sequenceParameterSet);
std::optional<HEIFPictureSize> av1PictureSize(std::span<const std::uint8_t> sequenceHeader);

}  // namespace pelora
