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
#include <string>
#include <vector>

#include "ImageEngine/HEIFItems.h"

namespace pelora {

struct HEIFPictureSize {
  std::uint64_t width = 0, height = 0;
  bool operator==(const HEIFPictureSize&) const = default;
};

// How a coded picture's samples are laid out, as its parameter set or
// sequence header tells: the depth of its samples, its chroma (0
// monochrome, 1 4:2:0, 2 4:2:2, 3 4:4:4) and whether they span the full
// range of their bits (nothing where the stream does not say).
struct HEIFSampleLayout {
  int bitDepth = 8;
  int chromaFormat = 1;
  std::optional<bool> fullRange;
  bool operator==(const HEIFSampleLayout&) const = default;
};

// One image item that the decode of the primary image reads: the primary
// item itself, its grid's tiles or an overlay's or identity's sources, and
// its alpha image. `declared` is its `ispe`; `coded` the largest picture its
// parameter sets or sequence headers describe, or for a grid or an overlay
// the canvas its data gives, and `layout` the samples of the first of them
// that tells. Either is absent when the file does not say; an item whose
// type or properties the file does not give is listed with neither (its
// type 0 when it has none). `alpha` marks the primary image's alpha plane
// and the pictures it is made of, `alphaOf` the primary item on the alpha
// plane's own item (0 on every other); `selectsLayer` an AV1 picture whose
// operating point (`a1op`) or layer (`lsel`) is other than the whole of its
// layers.
struct HEIFCodedPicture {
  std::uint32_t item = 0;
  std::uint32_t type = 0;  // "hvc1", "av01", "grid", "iovl", "iden", or another
  std::optional<HEIFPictureSize> declared, coded;
  std::optional<HEIFSampleLayout> layout;
  bool alpha = false;
  bool selectsLayer = false;
  std::uint32_t alphaOf = 0;
};

// Those items of the file; nothing when its boxes cannot be read (no HEIF
// file, cut short or malformed there).
std::optional<std::vector<HEIFCodedPicture>> heifCodedPictures(const std::filesystem::path& path);

// Whether a coded picture fits the size declared for it: each side at most
// a CTU (64 pixels) over it, the padding an encoder adds, either way round
// (libheif 1.15 writes the turned size into `ispe` of the images it turns).
bool heifCodedPictureFits(const HEIFPictureSize& coded, const HEIFPictureSize& declared);
// Whether a coded picture is of the size declared for it, as an encoder
// codes that size: each side as large and at most a CTU over, either way
// round.
bool heifCodedPictureMatches(const HEIFPictureSize& coded, const HEIFPictureSize& declared);

// The kind of image among those pictures that libheif (1.15) does not
// decode, as a sentence names it: "AVC-coded images" for an item coded
// otherwise than in HEVC or AV1, "layered images" for an AV1 picture that
// selects one of its layers (libheif decodes the largest). With
// `derivedToo`, also "derived image items" for identities (`iden`), which
// libheif decodes in their simplest form only: for a file it failed on.
std::optional<std::string> heifUnreadKind(const std::vector<HEIFCodedPicture>& pictures, bool derivedToo);
// The sentence of such a kind, with the file's kind: "the AVIF image is of
// a kind Pelora does not read (layered images)".
std::string heifUnreadKindReason(const std::filesystem::path& path, const std::string& kind);

// The decoder of a picture: none for a grid or an overlay, whose pictures
// are decoded one at a time into its canvas.
enum class HEIFDecoder { none, hevc, av1 };

// The bytes a decode by libheif holds at once, a pixel of one of the
// pictures it decodes, for an image of planes of `image` (with an alpha
// plane or not) made into pixels of `bytesPerPixel`: the planes of colour
// and alpha, the pictures libheif converts them to and the reader's copy;
// and, while a picture of `picture` is decoded, its decoder's own picture
// and working data beside libheif's planes:
//
//   held = max(S × B + k × O,  d × Sp × B)   a pixel, in halves of a byte
//   S  = 1, 1.5, 2, 3 samples for monochrome, 4:2:0, 4:2:2, 4:4:4 planes
//        of the image, and 1 more for its alpha plane; Sp the picture's own
//   B  = ⌈depth / 8⌉ bytes a sample, O = bytesPerPixel
//   k  = 2: libheif's interleaved picture and the reader's copy; 3 for
//        samples deeper than 8 bits, which libheif converts through a
//        planar picture first
//   d  = 2 for HEVC (libde265's picture beside libheif's), 5 for AV1
//        (dav1d's picture, its coefficients of twice a sample's bytes and
//        its data of every block), 0 for none
//
// An upper bound of what libheif 1.15 was seen to hold for pictures of 64
// megapixels: 8-bit 4:2:0 HEVC 6.0 bytes a pixel (the bound 7.5), 10-bit
// 4:2:0 HEVC with alpha 24.5 (29), 8-bit 4:4:4 AV1 12.8 (15), 10-bit
// 4:4:4 AV1 24.8 (30).
std::uint64_t heifHeldHalfBytesPerPixel(const HEIFSampleLayout& image, bool alpha, HEIFDecoder decoder,
                                        const HEIFSampleLayout& picture, std::uint64_t bytesPerPixel);

// Refuses, before libheif decodes it, a file whose primary image libheif
// does not decode as it is meant ("the HEIF image is of a kind Pelora does
// not read (AVC-coded images)", with the file's kind: HEIF or AVIF); one
// whose coded image declares no size ("the HEIF file is damaged; an image
// in it does not declare its size": every image item has an `ispe`, but
// for an alpha plane's own item that codes the size its image declares
// (`heifCodedPictureMatches`), as older versions of libavif wrote them); one
// whose primary image is coded in a picture larger than it declares
// ("the HEIF file is damaged; its coded picture is larger than the image it
// declares"); and one whose grid or overlay places its canvas where the
// file holds none ("the HEIF file is damaged"), which libheif reads from
// other bytes. A coded picture whose decode would hold more than the limit
// of one image of `bytesPerPixel` (`heifHeldHalfBytesPerPixel`) throws
// ImageAllocationError (ImageAllocation.h), whatever the file declares. A
// file whose boxes cannot be read, or any of whose pictures has no coded
// size that can be read, is damaged too: libheif would decode it at a size
// nothing has checked. Answers the pictures checked.
std::vector<HEIFCodedPicture> checkHEIFCodedPictures(const std::filesystem::path& path, std::uint64_t bytesPerPixel);

// The file as libheif is to read it where its primary image's alpha plane
// is a coded item without an `ispe`: the alpha item associated with the
// image's own `ispe` as well (HEIFItems::sharingProperty). libheif (1.15)
// leaves such a plane out of the image, where libavif reads it. Nothing for
// every other file; whether the plane codes that size is for
// `checkHEIFCodedPictures` to judge.
std::optional<HEIFItems::Amended> heifAlphaDeclaredAtImageSize(const std::filesystem::path& path);

// The picture size of an HEVC sequence parameter set (a NAL unit, its
// two-byte header first), and of an AV1 sequence header (the OBU's payload);
// nothing when the bytes end first or hold no such unit. The layouts of
// their samples likewise.
std::optional<HEIFPictureSize> hevcPictureSize(std::span<const std::uint8_t> sequenceParameterSet);
std::optional<HEIFPictureSize> av1PictureSize(std::span<const std::uint8_t> sequenceHeader);
std::optional<HEIFSampleLayout> hevcSampleLayout(std::span<const std::uint8_t> sequenceParameterSet);
std::optional<HEIFSampleLayout> av1SampleLayout(std::span<const std::uint8_t> sequenceHeader);

// The bit of an AV1 sequence header (counted from its first, most
// significant first) that holds its `color_range`; nothing when the header
// ends first or its colours imply the range (sRGB's identity matrix).
std::optional<std::size_t> av1ColorRangeBit(std::span<const std::uint8_t> sequenceHeader);

}  // namespace pelora
