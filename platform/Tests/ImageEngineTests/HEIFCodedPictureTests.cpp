// The pictures a HEIF codes, read before its decode, and the refusal of one
// coded larger than it declares.
#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ImageEngine/HEIFCodedPictures.h"
#include "ImageEngine/ImageAllocation.h"
#include "ImageEngine/ImageContext.h"
#include "ImageEngine/ImageFile.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "TestImages.h"
#include "TestSupport/PeakMemory.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Codec = testing::HEICFixture::Codec;
using Size = HEIFPictureSize;

constexpr const char* kCodedLarger =
    "the HEIF file is damaged; its coded picture is larger than the image it declares";

std::vector<std::uint8_t> bytesOf(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeBytes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Reads the file, which must be refused with `reason` before anything of
// its image is decoded: the process's peak memory as it was.
void expectRefused(const fs::path& path, const std::string& reason) {
  const bool measured = testing::resetPeakResidentMemory();
  const std::int64_t before = testing::peakResidentMemory();
  try {
    readImageFileOrThrow(path);
    ADD_FAILURE() << "the file was decoded";
  } catch (const ImageFileError& error) {
    EXPECT_EQ(error.what(), reason);
  } catch (const std::exception& error) {
    ADD_FAILURE() << error.what();
  }
  if (measured) EXPECT_LT(testing::peakResidentMemory() - before, 32 << 20);
}

std::string describe(const std::vector<HEIFCodedPicture>& pictures) {
  std::string text;
  const auto size = [](const std::optional<Size>& s) {
    return s ? std::to_string(s->width) + "x" + std::to_string(s->height) : std::string("-");
  };
  for (const auto& p : pictures) {
    const char type[] = {char(p.type >> 24), char(p.type >> 16), char(p.type >> 8), char(p.type), 0};
    text += std::string(type) + " " + size(p.declared) + " coded " + size(p.coded) + "; ";
  }
  return text;
}

// What libheif's encoders write is read at the size it codes, the tile of
// the grid it makes of a picture smaller than a coding unit included, and
// decodes as ever.
TEST(HEIFCodedPictures, EncodersPicturesAreReadAtTheSizeTheyCode) {
  testing::TemporaryDirectory folder;
  struct Case {
    Codec codec;
    int width, height, orientation;
    std::vector<std::pair<Size, Size>> declaredAndCoded;  // grid first, then its tile
  };
  const Case cases[] = {
      {Codec::hevc, 128, 96, 1, {{{128, 96}, {128, 96}}}},
      {Codec::hevc, 200, 120, 6, {{{200, 120}, {200, 120}}}},
      {Codec::hevc, 64, 48, 1, {{{64, 48}, {64, 48}}, {{64, 64}, {64, 64}}}},
      {Codec::hevc, 64, 48, 8, {{{64, 48}, {64, 48}}, {{64, 64}, {64, 64}}}},
      {Codec::av1, 128, 96, 1, {{{128, 96}, {128, 96}}}},
      {Codec::av1, 200, 120, 6, {{{200, 120}, {200, 120}}}},
      {Codec::av1, 30, 18, 1, {{{30, 18}, {30, 18}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << (c.codec == Codec::av1 ? "AV1 " : "HEVC ") << c.width << " × " << c.height
                                      << ", orientation " << c.orientation);
    const fs::path path = folder.path() / "photo.heic";
    testing::writeHEIC(path, {.width = c.width, .height = c.height, .containerOrientation = c.orientation,
                              .codec = c.codec});
    const auto pictures = heifCodedPictures(path);
    ASSERT_TRUE(pictures);
    ASSERT_EQ(pictures->size(), c.declaredAndCoded.size()) << describe(*pictures);
    for (std::size_t i = 0; i < pictures->size(); ++i) {
      EXPECT_EQ((*pictures)[i].declared, c.declaredAndCoded[i].first) << describe(*pictures);
      EXPECT_EQ((*pictures)[i].coded, c.declaredAndCoded[i].second) << describe(*pictures);
    }
    const ImagePtr image = readImageFileOrThrow(path);
    const bool turned = c.orientation >= 5;
    EXPECT_EQ(image->extent(), (Rect{0, 0, double(turned ? c.height : c.width), double(turned ? c.width : c.height)}));
  }
}

// A picture coded larger than its image item declares, by more than an
// encoder pads it, is refused before libheif decodes it (the decode would
// hand out the coded size, and allocate for it): the image itself, a grid's
// tile, in HEVC and in AV1. The same files with sizes that agree, their
// parameter sets rewritten all the same, are read.
TEST(HEIFCodedPictures, APictureCodedLargerThanItDeclaresIsRefusedBeforeTheDecode) {
  testing::TemporaryDirectory folder;
  struct Case {
    testing::MisdeclaredHEIF fixture;
    std::optional<Size> read;  // nothing: refused
  };
  const Case cases[] = {
      {{.declaredWidth = 64, .declaredHeight = 48, .codedWidth = 2048, .codedHeight = 1536}, std::nullopt},
      {{.declaredWidth = 64, .declaredHeight = 48, .codedWidth = 64, .codedHeight = 1536}, std::nullopt},
      {{.declaredWidth = 64, .declaredHeight = 48, .codedWidth = 2048, .codedHeight = 1536, .inGrid = true},
       std::nullopt},
      {{.codec = Codec::av1, .encodedWidth = 256, .encodedHeight = 192, .declaredWidth = 64, .declaredHeight = 48},
       std::nullopt},
      {{.declaredWidth = 64, .declaredHeight = 64, .codedWidth = 64, .codedHeight = 64}, Size{64, 64}},
      {{.declaredWidth = 64, .declaredHeight = 48, .codedWidth = 64, .codedHeight = 64, .inGrid = true},
       Size{64, 48}},
      // Within a coding unit of what it declares.
      {{.declaredWidth = 30, .declaredHeight = 20}, Size{64, 64}},
      {{.codec = Codec::av1, .encodedWidth = 96, .encodedHeight = 64, .declaredWidth = 96, .declaredHeight = 64},
       Size{96, 64}},
  };
  for (const Case& c : cases) {
    const auto& f = c.fixture;
    SCOPED_TRACE(::testing::Message() << (f.codec == Codec::av1 ? "AV1 " : "HEVC ") << "declaring "
                                      << f.declaredWidth << " × " << f.declaredHeight << ", coding "
                                      << f.codedWidth << " × " << f.codedHeight << (f.inGrid ? " in a grid" : ""));
    const fs::path path = folder.path() / "damaged.heic";
    testing::writeMisdeclaredHEIF(path, f);
    if (!c.read) {
      try {
        readImageFileOrThrow(path);
        ADD_FAILURE() << "the file was decoded";
      } catch (const ImageFileError& error) {
        EXPECT_STREQ(error.what(), kCodedLarger);
      }
      continue;
    }
    const ImagePtr image = readImageFileOrThrow(path);
    EXPECT_EQ(image->extent(), (Rect{0, 0, double(c.read->width), double(c.read->height)}));
  }
}

// The file the fault was found with: a few hundred bytes that declare 64 ×
// 48 pixels and code 16384 × 12288 (whose decode took 6 GB). Its sizes are
// read from the boxes alone, and a read of one that codes 4096 × 3072 is
// refused with the process's memory as it was (its decode takes some
// 130 MB). A coded picture past the decode limit is refused as too large
// even where no smaller size is declared against it.
TEST(HEIFCodedPictures, ATinyFileCodingAHugePictureIsRefusedWithoutItsDecode) {
  testing::TemporaryDirectory folder;
  const fs::path path = folder.path() / "IMG_0885.HEIC";
  testing::writeMisdeclaredHEIF(
      path, {.declaredWidth = 64, .declaredHeight = 48, .codedWidth = 16384, .codedHeight = 12288});
  EXPECT_LT(fs::file_size(path), 900u);
  const auto pictures = heifCodedPictures(path);
  ASSERT_TRUE(pictures);
  ASSERT_EQ(pictures->size(), 1u);
  EXPECT_EQ((*pictures)[0].declared, (Size{64, 48}));
  EXPECT_EQ((*pictures)[0].coded, (Size{16384, 12288}));
  EXPECT_THROW(checkHEIFCodedPictures(path, 3), ImageFileError);

  testing::writeMisdeclaredHEIF(path, {.declaredWidth = 64, .declaredHeight = 48, .codedWidth = 4096,
                                       .codedHeight = 3072});
  const bool measured = testing::resetPeakResidentMemory();
  const std::int64_t before = testing::peakResidentMemory();
  EXPECT_THROW(readImageFileOrThrow(path), ImageFileError);
  if (measured) EXPECT_LT(testing::peakResidentMemory() - before, 32 << 20);

  // 100000 × 100000 pixels of 3 bytes are over any limit.
  testing::writeMisdeclaredHEIF(
      path, {.declaredWidth = 100000, .declaredHeight = 100000, .codedWidth = 100000, .codedHeight = 100000});
  EXPECT_THROW(checkHEIFCodedPictures(path, 3), ImageAllocationError);
}

// The HEIC fixture's grid keeps its canvas (64 × 48) in `idat`; with one
// byte of `iloc` changed, as the fuzzing found it, the grid's data starts 7
// bytes into an `idat` of 8, so libheif read the canvas from the bytes after
// that box (19561 × 28515 pixels), and the read of 863 bytes took 3.2 GB.
// The fuzzing then found the same file with a reference box of `iref`
// claiming a size past its parent: libheif reads on past it, where the
// check of the boxes could not, and the file went to libheif unchecked.
// Each is refused as damaged before the decode, the memory as it was.
TEST(HEIFCodedPictures, AFileWhosePicturesSizesCannotBeReadIsRefusedWithoutItsDecode) {
  testing::TemporaryDirectory folder;
  const fs::path path = folder.path() / "grid.heic";
  testing::writeHEIC(path, {});
  const auto sound = bytesOf(path);
  const auto number = [&](std::size_t at, int size) {
    std::uint64_t value = 0;
    for (int i = 0; i < size; ++i) value = value << 8 | sound.at(at + static_cast<std::size_t>(i));
    return value;
  };
  // The top-level boxes, then those of `meta` (a full box).
  std::size_t meta = 0, idatSize = 0, iloc = 0, iref = 0;
  for (std::size_t at = 0; at + 8 <= sound.size(); at += number(at, 4)) {
    if (number(at, 4) < 8) break;
    if (std::string(sound.begin() + at + 4, sound.begin() + at + 8) == "meta") meta = at;
  }
  ASSERT_NE(meta, 0u);
  for (std::size_t at = meta + 12; at + 8 <= meta + number(meta, 4); at += number(at, 4)) {
    const std::string type(sound.begin() + at + 4, sound.begin() + at + 8);
    if (type == "idat") idatSize = number(at, 4) - 8;
    if (type == "iloc") iloc = at;
    if (type == "iref") iref = at;
  }
  ASSERT_GT(idatSize, 1u);
  ASSERT_NE(iloc, 0u);
  ASSERT_NE(iref, 0u);

  // The grid's data moved to the last byte of `idat`.
  const auto moveIntoIdat = [&](std::vector<std::uint8_t>& bytes) {
    // iloc: version, flags, then the sizes of offsets, lengths, base
    // offsets and indices in four bits each, the count of items, and the
    // items.
    const int version = bytes[iloc + 8];
    ASSERT_TRUE(version == 1 || version == 2);
    const int offsetSize = bytes[iloc + 12] >> 4, lengthSize = bytes[iloc + 12] & 15;
    const int baseSize = bytes[iloc + 13] >> 4, indexSize = bytes[iloc + 13] & 15;
    const int idSize = version == 2 ? 4 : 2, countSize = version == 2 ? 4 : 2;
    std::size_t at = iloc + 14;
    const auto items = number(at, countSize);
    at += static_cast<std::size_t>(countSize);
    bool moved = false;
    for (std::uint64_t item = 0; item < items; ++item) {
      at += static_cast<std::size_t>(idSize);
      const int method = static_cast<int>(number(at, 2) & 15);
      at += 2 + 2 + static_cast<std::size_t>(baseSize);
      const auto extents = number(at, 2);
      at += 2;
      for (std::uint64_t extent = 0; extent < extents; ++extent) {
        at += static_cast<std::size_t>(indexSize);
        if (method == 1) {
          for (int i = 0; i < offsetSize; ++i)
            bytes.at(at + static_cast<std::size_t>(i)) =
                static_cast<std::uint8_t>((idatSize - 1) >> (8 * (offsetSize - 1 - i)));
          moved = true;
        }
        at += static_cast<std::size_t>(offsetSize + lengthSize);
      }
    }
    ASSERT_TRUE(moved);
  };
  // The last reference box of `iref` (a full box) claiming 0xFFFFFFFE bytes.
  const auto referencePastIref = [&](std::vector<std::uint8_t>& bytes) {
    std::size_t last = 0;
    for (std::size_t at = iref + 12; at + 8 <= iref + number(iref, 4) && number(at, 4) >= 8; at += number(at, 4))
      last = at;
    ASSERT_NE(last, 0u);
    for (std::size_t i = 0; i < 4; ++i) bytes.at(last + i) = i < 3 ? 0xFF : 0xFE;
  };

  struct Case {
    const char* damage;
    std::vector<std::function<void(std::vector<std::uint8_t>&)>> changes;
  };
  const Case cases[] = {
      {"the grid's canvas past its idat", {moveIntoIdat}},
      {"a reference box past its iref", {referencePastIref}},
      {"both", {moveIntoIdat, referencePastIref}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    auto bytes = sound;
    for (const auto& change : c.changes) change(bytes);
    if (::testing::Test::HasFatalFailure()) return;
    writeBytes(path, bytes);
    expectRefused(path, "the HEIF file is damaged");
  }
}

// The sequence parameter sets and sequence headers of other encoders than
// libheif's: sub-layers with and without their profiles and levels, 4:4:4
// with separate colour planes, emulation prevention bytes in the sizes;
// reduced still-picture headers, timing and decoder model information and
// several operating points. A size read wrong would refuse a sound photo.
class BitWriter {
 public:
  // The `count` lowest bits of `value`, most significant first; those past
  // its 64 are zero.
  BitWriter& put(std::uint64_t value, int count) {
    for (int i = count - 1; i >= 0; --i) bits_.push_back(i < 64 && ((value >> i) & 1) != 0);
    return *this;
  }
  BitWriter& golomb(std::uint64_t value) {
    int length = 0;
    while ((value + 1) >> (length + 1)) ++length;
    return put(0, length).put(value + 1, length + 1);
  }
  // The bits with a stop bit, to whole bytes; with `unitHeader`, after the
  // two bytes of an SPS unit's header and with emulation prevention bytes.
  std::vector<std::uint8_t> bytes(bool unitHeader) const {
    std::vector<bool> bits = bits_;
    bits.push_back(true);
    while (bits.size() % 8 != 0) bits.push_back(false);
    std::vector<std::uint8_t> out;
    if (unitHeader) out = {33 << 1, 1};
    int zeros = 0;
    for (std::size_t at = 0; at < bits.size(); at += 8) {
      std::uint8_t byte = 0;
      for (int i = 0; i < 8; ++i) byte = static_cast<std::uint8_t>(byte << 1 | bits[at + i]);
      if (unitHeader && zeros >= 2 && byte <= 3) {
        out.push_back(3);
        zeros = 0;
      }
      zeros = byte == 0 ? zeros + 1 : 0;
      out.push_back(byte);
    }
    return out;
  }

 private:
  std::vector<bool> bits_;
};

TEST(HEIFCodedPictures, ParameterSetsOfEveryLayoutGiveTheirPictureSize) {
  struct HEVCCase {
    int subLayers;  // sps_max_sub_layers_minus1
    bool profiles, levels;
    int chroma;
    Size size;
    int depth;
  };
  for (const HEVCCase& c : {HEVCCase{0, false, false, 1, {4032, 3024}, 8}, HEVCCase{2, true, true, 1, {1920, 1080}, 10},
                            HEVCCase{3, false, true, 0, {8, 8}, 12}, HEVCCase{6, true, false, 3, {16384, 12288}, 8},
                            HEVCCase{1, true, true, 2, {65536, 1}, 16}}) {
    SCOPED_TRACE(::testing::Message() << c.subLayers << " sub-layers, chroma " << c.chroma << ", " << c.size.width
                                      << " × " << c.size.height);
    BitWriter sps;
    sps.put(0, 4).put(static_cast<std::uint64_t>(c.subLayers), 3).put(1, 1);
    sps.put(0, 96);  // general profile, tier and level: zeros, so that the bytes need emulation prevention
    for (int i = 0; i < c.subLayers; ++i) sps.put(c.profiles, 1).put(c.levels, 1);
    if (c.subLayers > 0) sps.put(0, 2 * (8 - c.subLayers));
    for (int i = 0; i < c.subLayers; ++i) sps.put(0, (c.profiles ? 88 : 0) + (c.levels ? 8 : 0));
    sps.golomb(0).golomb(static_cast<std::uint64_t>(c.chroma));
    if (c.chroma == 3) sps.put(1, 1);
    // No conformance window, then the depths of luma and chroma.
    sps.golomb(c.size.width).golomb(c.size.height).put(0, 1);
    sps.golomb(static_cast<std::uint64_t>(c.depth - 8)).golomb(static_cast<std::uint64_t>(c.depth - 8)).put(0, 40);
    const auto bytes = sps.bytes(true);
    EXPECT_EQ(hevcPictureSize(bytes), c.size);
    EXPECT_EQ(hevcSampleLayout(bytes), (HEIFSampleLayout{c.depth, c.chroma, std::nullopt}));
    // Cut before the height ends, it gives none.
    EXPECT_EQ(hevcPictureSize(std::span(bytes).first(14)), std::nullopt);
  }

  struct AV1Case {
    bool reduced, timing, decoderModel, displayDelay;
    int operatingPoints;
    Size size;
  };
  for (const AV1Case& c : {AV1Case{true, false, false, false, 1, {4032, 3024}},
                           AV1Case{false, false, false, false, 1, {1, 1}},
                           AV1Case{false, true, true, true, 3, {8192, 4320}},
                           AV1Case{false, true, false, true, 32, {65536, 65536}}}) {
    SCOPED_TRACE(::testing::Message() << "reduced " << c.reduced << ", timing " << c.timing << ", "
                                      << c.operatingPoints << " operating points, " << c.size.width << " × "
                                      << c.size.height);
    BitWriter header;
    header.put(0, 3).put(1, 1).put(c.reduced, 1);
    if (c.reduced) {
      header.put(12, 5);
    } else {
      header.put(c.timing, 1);
      if (c.timing) {
        header.put(1, 32).put(30, 32).put(1, 1).put(0, 2).put(1, 1).put(2, 2);  // num_ticks_per_picture_minus_1 5
        header.put(c.decoderModel, 1);
        if (c.decoderModel) header.put(9, 5).put(1, 32).put(4, 5).put(4, 5);  // delays of 10 bits
      }
      header.put(c.displayDelay, 1).put(static_cast<std::uint64_t>(c.operatingPoints - 1), 5);
      for (int i = 0; i < c.operatingPoints; ++i) {
        const int level = i % 2 == 0 ? 13 : 5;
        header.put(0, 12).put(static_cast<std::uint64_t>(level), 5);
        if (level > 7) header.put(1, 1);
        if (c.timing && c.decoderModel) header.put(1, 1).put(0, 10).put(0, 10).put(1, 1);
        if (c.displayDelay) header.put(i % 2, 1).put(0, i % 2 == 1 ? 4 : 0);
      }
    }
    const auto bitsFor = [](std::uint64_t side) {
      int bits = 1;
      while ((side - 1) >> bits) ++bits;
      return bits;
    };
    const int widthBits = bitsFor(c.size.width), heightBits = bitsFor(c.size.height);
    header.put(static_cast<std::uint64_t>(widthBits - 1), 4).put(static_cast<std::uint64_t>(heightBits - 1), 4);
    // The coding tools and the colours off: 8-bit 4:2:0 of profile 0, its
    // colours unspecified, limited range.
    header.put(c.size.width - 1, widthBits).put(c.size.height - 1, heightBits).put(0, 24);
    EXPECT_EQ(av1PictureSize(header.bytes(false)), c.size);
    EXPECT_EQ(av1SampleLayout(header.bytes(false)), (HEIFSampleLayout{8, 1, false}));
    EXPECT_TRUE(av1ColorRangeBit(header.bytes(false)));
  }
}

// Every prefix of a file's boxes, and the file with any one of their bytes
// set to 0xFF or 0x00: the boxes, parameter sets and sequence headers are
// read within their bounds (the sanitizer build tells an overrun), and a
// damaged one is passed or refused, never a crash.
TEST(HEIFCodedPictures, CutOrDamagedBoxesAreReadWithinTheirBounds) {
  testing::TemporaryDirectory folder;
  const fs::path damaged = folder.path() / "damaged.heic";
  struct Source {
    const char* name;
    std::function<void(const fs::path&)> write;
  };
  const Source sources[] = {
      {"grid", [](const fs::path& p) { testing::writeMisdeclaredHEIF(p, {.inGrid = true}); }},
      {"AV1", [](const fs::path& p) { testing::writeHEIC(p, {.containerOrientation = 6, .codec = Codec::av1}); }},
  };
  for (const Source& source : sources) {
    SCOPED_TRACE(source.name);
    const fs::path original = folder.path() / "original.heic";
    source.write(original);
    const auto bytes = bytesOf(original);
    ASSERT_TRUE(heifCodedPictures(original));
    // The boxes, and the first bytes of the image data.
    std::size_t boxesEnd = bytes.size();
    for (std::size_t at = 0; at + 8 <= bytes.size(); ++at)
      if (std::string(bytes.begin() + at + 4, bytes.begin() + at + 8) == "mdat") boxesEnd = std::min(bytes.size(), at + 24);
    for (std::size_t length = 0; length < boxesEnd; ++length) {
      writeBytes(damaged, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length)});
      heifCodedPictures(damaged);
    }
    for (std::size_t at = 0; at < boxesEnd; ++at) {
      for (const std::uint8_t value : {std::uint8_t{0xFF}, std::uint8_t{0x00}}) {
        auto changed = bytes;
        changed[at] = value;
        writeBytes(damaged, changed);
        try {
          checkHEIFCodedPictures(damaged, 3);
        } catch (const ImageFileError&) {
        } catch (const ImageAllocationError&) {
        }
      }
    }
  }
}

// The file the fault was found with: a few hundred bytes whose coded image
// has no `ispe` at all and whose parameter set codes 16384 × 12288 (its
// decode took 1.2 GB here, the application's import of it 5.85 GB). An
// image item must declare its size: one that does not is damaged, and is
// refused before its decode with the memory as it was, whatever its stream
// codes; so is an AVIF's, and a grid's tile.
TEST(HEIFCodedPictures, ACodedImageThatDeclaresNoSizeIsRefusedBeforeItsDecode) {
  testing::TemporaryDirectory folder;
  constexpr const char* kNoSize = "the HEIF file is damaged; an image in it does not declare its size";
  struct Case {
    const char* what;
    testing::MisdeclaredHEIF fixture;
  };
  const Case cases[] = {
      {"HEVC coding 16384 × 12288", {.codedWidth = 16384, .codedHeight = 12288, .declaresSize = false}},
      {"HEVC coding what it holds", {.declaresSize = false}},
      {"AV1", {.codec = Codec::av1, .declaresSize = false}},
      {"a grid's tile", {.declaredWidth = 64, .declaredHeight = 48, .inGrid = true, .declaresSize = false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = folder.path() / "it8.heic";
    testing::writeMisdeclaredHEIF(path, c.fixture);
    EXPECT_LT(fs::file_size(path), 900u);
    expectRefused(path, kNoSize);
  }
}

// An AVIF as older versions of libavif wrote one: its alpha plane's item
// without an `ispe` of its own (libheif 1.15 leaves such a plane out of the
// image, avifdec reads it where it is not strict), and a HEIC so. Where the plane codes the
// size its image declares it is read with the image, its alpha as coded,
// also where the file's last box runs to its end without a size; the same
// file whose plane codes a picture much larger than its image, or smaller,
// is refused before its decode, the memory as it was (a decode of the
// larger one took 220 MB).
TEST(HEIFCodedPictures, AnAlphaPlaneThatDeclaresNoSizeIsHeldToItsImagesSize) {
  testing::TemporaryDirectory folder;
  constexpr const char* kNoSize = "the HEIF file is damaged; an image in it does not declare its size";
  const fs::path source = folder.path() / "source.png", sound = folder.path() / "sound.avif";
  // Transparent on the left, opaque on the right.
  constexpr int width = 256, height = 128;
  std::vector<double> samples;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      samples.insert(samples.end(), {0.2 + 0.6 * x / width, 0.8 - 0.6 * y / height, 0.5, x < width / 2 ? 0.0 : 1.0});
  testing::writePNG(
      source, {.width = width, .height = height, .bitDepth = 8, .gray = false, .alpha = true, .samples = samples});
  if (const auto failure =
          testing::runTool("/usr/bin/avifenc", {"-s", "8", "-d", "8", "-y", "444", source.string(), sound.string()}))
    GTEST_SKIP() << *failure << " (Debian's libavif-bin; scripts/setup installs it)";
  testing::removeHEIFAlphaExtent(sound);
  const auto pictures = heifCodedPictures(sound);
  ASSERT_TRUE(pictures);
  ASSERT_EQ(pictures->size(), 2u) << describe(*pictures);
  EXPECT_TRUE((*pictures)[1].alpha);
  EXPECT_EQ((*pictures)[1].declared, std::nullopt);
  EXPECT_EQ((*pictures)[1].coded, (Size{width, height}));

  struct Case {
    const char* what;
    int alphaWidth = 0, alphaHeight = 0;  // 0: as avifenc coded it
    std::array<double, 2> alpha = {};     // left and right
    const char* reason = nullptr;         // null: read
    bool lastBoxUnsized = false;
  };
  const Case cases[] = {
      {"as avifenc coded it", 0, 0, {0, 1}},
      {"its last box unsized", 0, 0, {0, 1}, nullptr, true},
      {"coded anew at its image's size", width, height, {128 / 255.0, 128 / 255.0}},
      {"coding 8192 × 6144", 8192, 6144, {}, kNoSize},
      {"coding fewer rows than its image", width, height - 32, {}, kNoSize},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = folder.path() / "old.avif";
    fs::copy_file(sound, path, fs::copy_options::overwrite_existing);
    if (c.alphaWidth != 0) testing::recodeAVIFAlpha(path, c.alphaWidth, c.alphaHeight);
    if (c.lastBoxUnsized) {
      // Its last box, `mdat`, without a size: to the end of the file.
      auto bytes = bytesOf(path);
      const auto sizeAt = [&](std::size_t at) {
        return std::size_t{bytes[at]} << 24 | std::size_t{bytes[at + 1]} << 16 | std::size_t{bytes[at + 2]} << 8 |
               bytes[at + 3];
      };
      std::size_t last = 0;
      for (std::size_t at = 0; at + 8 <= bytes.size(); at += sizeAt(at)) last = at;
      ASSERT_EQ(std::string(bytes.begin() + static_cast<std::ptrdiff_t>(last + 4),
                            bytes.begin() + static_cast<std::ptrdiff_t>(last + 8)),
                "mdat");
      std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(last), 4, 0);
      writeBytes(path, bytes);
    }
    if (c.reason) {
      expectRefused(path, c.reason);
      continue;
    }
    const ImagePtr image = readImageFileOrThrow(path);
    ASSERT_EQ(image->extent(), (Rect{0, 0, width, height}));
    const ImageContext context;
    for (int side = 0; side < 2; ++side)
      EXPECT_NEAR(context.readPixel(image, {width * (side == 0 ? 0.25 : 0.75), height / 2.0}).a, c.alpha[side], 0.01)
          << (side == 0 ? "left" : "right");
  }

  // An HEVC alpha plane so, whose parameter set codes 200 × 120 of a picture
  // of 196 × 116 (x265 pads to its coding blocks), is read as coded too.
  const fs::path heic = folder.path() / "old.heic";
  const std::array<std::uint8_t, 4> alpha = {255, 128, 64, 0};
  testing::writeHEIC(heic, {.width = 196, .height = 116, .quadrantAlpha = alpha});
  testing::removeHEIFAlphaExtent(heic);
  const auto coded = heifCodedPictures(heic);
  ASSERT_TRUE(coded);
  ASSERT_EQ(coded->size(), 2u) << describe(*coded);
  EXPECT_EQ((*coded)[1].declared, std::nullopt);
  EXPECT_EQ((*coded)[1].coded, (Size{200, 120}));
  const ImagePtr image = readImageFileOrThrow(heic);
  ASSERT_EQ(image->extent(), (Rect{0, 0, 196, 116}));
  const ImageContext context;
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(context.readPixel(image, {196 * (i % 2 == 0 ? 0.25 : 0.75), 116 * (i < 2 ? 0.75 : 0.25)}).a * 255,
                alpha[static_cast<std::size_t>(i)], 2)
        << "quadrant " << i;
}

// What libheif holds while it decodes counts against the limit of one
// image: its planes (1.5 bytes a pixel of 8-bit 4:2:0), the RGB picture it
// makes of them and the reader's copy, 7.5 bytes a pixel of 3. A coded
// 20000 × 20000 picture's 1.2 GB of RGB are within the 1.536 GB of 512
// megapixels, its decode's 3 GB are not; a budget of 4 GB takes it, and a
// 16384 × 12288 one (1.51 GB) is within the limit whatever the budget. The
// sizes are checked from the boxes alone.
TEST(HEIFCodedPictures, ADecodeIsHeldToTheLimitWithItsPlanesAndCopies) {
  testing::TemporaryDirectory folder;
  const fs::path path = folder.path() / "large.heic";
  testing::writeMisdeclaredHEIF(path, {.declaredWidth = 20000, .declaredHeight = 20000, .codedWidth = 20000,
                                       .codedHeight = 20000});
  try {
    checkHEIFCodedPictures(path, 3);
    ADD_FAILURE() << "the picture was let through";
  } catch (const ImageAllocationError& error) {
    EXPECT_EQ(error.reason(), ImageAllocationError::Reason::overLimit);
    EXPECT_EQ(error.bytes(), 3'000'000'000u);
    EXPECT_STREQ(error.what(),
                 "The image is too large to decode: 20000 × 20000 pixels need 2.79 GB, more than the 1.43 GB one image "
                 "may take");
  }
  setImageAllocationBudget(std::int64_t{4} << 30);
  EXPECT_NO_THROW(checkHEIFCodedPictures(path, 3));
  setImageAllocationBudget(0);
  testing::writeMisdeclaredHEIF(path, {.declaredWidth = 16384, .declaredHeight = 12288, .codedWidth = 16384,
                                       .codedHeight = 12288});
  const auto pictures = checkHEIFCodedPictures(path, 3);
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].layout, (HEIFSampleLayout{8, 1, std::nullopt}));
}

// The bound of what a decode holds is at least what libheif 1.15 was seen
// to hold, in bytes a pixel of pictures of 64 megapixels, for the layouts
// of heif-enc and avifenc: an alpha plane, deeper samples (which libheif
// converts through a planar picture) and dav1d's working data each hold
// more than the planes and the two interleaved copies alone.
TEST(HEIFCodedPictures, WhatADecodeHoldsIsBoundedForEveryLayout) {
  using D = HEIFDecoder;
  struct Case {
    const char* what;
    HEIFSampleLayout layout;
    bool alpha;
    D decoder;
    std::uint64_t bytesPerPixel;
    double seen;
  };
  const Case cases[] = {
      {"HEVC 8-bit 4:2:0", {8, 1, {}}, false, D::hevc, 3, 6.0},
      {"HEVC 8-bit 4:4:4 with alpha", {8, 3, {}}, true, D::hevc, 4, 8.5},
      {"HEVC 10-bit 4:2:0", {10, 1, {}}, false, D::hevc, 6, 18.0},
      {"HEVC 10-bit 4:2:0 with alpha", {10, 1, {}}, true, D::hevc, 8, 24.5},
      {"HEVC 10-bit 4:4:4 with alpha", {10, 3, {}}, true, D::hevc, 8, 24.5},
      {"AV1 8-bit 4:2:0", {8, 1, {}}, false, D::av1, 3, 6.8},
      {"AV1 8-bit 4:2:0 with alpha", {8, 1, {}}, true, D::av1, 4, 8.2},
      {"AV1 8-bit 4:4:4", {8, 3, {}}, false, D::av1, 3, 12.8},
      {"AV1 10-bit 4:2:0 with alpha", {10, 1, {}}, true, D::av1, 8, 24.2},
      {"AV1 10-bit 4:4:4", {10, 3, {}}, false, D::av1, 6, 24.8},
      {"AV1 12-bit 4:4:4 with alpha", {12, 3, {}}, true, D::av1, 8, 24.8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::uint64_t held = heifHeldHalfBytesPerPixel(c.layout, c.alpha, c.decoder, c.layout, c.bytesPerPixel);
    EXPECT_GE(held / 2.0, c.seen);
    // A canvas's decoders hold a picture of one of its tiles at a time.
    EXPECT_LE(heifHeldHalfBytesPerPixel(c.layout, c.alpha, D::none, c.layout, c.bytesPerPixel), held);
  }
  // 8-bit 4:2:0 into RGB: its planes, libheif's RGB and the reader's copy.
  EXPECT_EQ(heifHeldHalfBytesPerPixel({8, 1, {}}, false, D::hevc, {8, 1, {}}, 3), 15u);
}

// The alpha plane's samples count with the colour's: a 128 × 96 HEIC of
// 8-bit 4:2:0 with alpha into RGBA holds 2.5 + 2 × 4 bytes a pixel, over a
// limit that would take its colour planes alone (9.5 bytes a pixel).
TEST(HEIFCodedPictures, AnAlphaPlaneCountsAgainstTheLimit) {
  testing::TemporaryDirectory folder;
  const fs::path path = folder.path() / "alpha.heic";
  testing::writeHEIC(path, {.width = 128, .height = 96, .quadrantAlpha = std::array<std::uint8_t, 4>{255, 128, 64, 0}});
  const auto pictures = heifCodedPictures(path);
  ASSERT_TRUE(pictures);
  ASSERT_EQ(pictures->size(), 2u) << describe(*pictures);
  EXPECT_EQ((*pictures)[0].layout, (HEIFSampleLayout{8, 1, std::nullopt}));
  EXPECT_TRUE((*pictures)[1].alpha);
  struct Restore {
    ~Restore() { setImageAllocationPixelsAllowed(512'000'000); }
  } restore;
  // Limits of 128 × 96 × 10 and × 11 bytes.
  setImageAllocationPixelsAllowed(128 * 96 * 10 / 4);
  EXPECT_THROW(checkHEIFCodedPictures(path, 4), ImageAllocationError);
  setImageAllocationPixelsAllowed(128 * 96 * 11 / 4);
  EXPECT_NO_THROW(checkHEIFCodedPictures(path, 4));
}

// Sound files of kinds libheif decodes otherwise than meant, or not at all,
// are named before anything is judged damaged: an AVC-coded image (libheif
// took its item for a missing one: "damaged") and an AV1 picture whose
// operating point selects a smaller layer than libheif decodes (it decoded
// the largest). Identities, of a picture, of an identity, of a grid, and a
// grid of identities, which libheif decodes, are read as it reads them;
// after a failure of libheif's, an identity is named too.
TEST(HEIFCodedPictures, KindsLibheifDoesNotDecodeAsMeantAreNamed) {
  testing::TemporaryDirectory folder;
  using Kind = testing::UnreadHEIFKind;
  struct Case {
    Kind kind;
    const char* name;
    const char* reason;  // null: read at `size`
    Size size;
  };
  const Case cases[] = {
      {Kind::avcCoded, "avc.heic", "the HEIF image is of a kind Pelora does not read (AVC-coded images)", {}},
      {Kind::layeredAV1, "layered.avif", "the AVIF image is of a kind Pelora does not read (layered images)", {}},
      {Kind::identity, "identity.heic", nullptr, {64, 64}},
      {Kind::identityOfIdentity, "twice.heic", nullptr, {64, 64}},
      {Kind::identityOfGrid, "grid-identity.heic", nullptr, {128, 64}},
      {Kind::gridOfIdentities, "identity-grid.heic", nullptr, {128, 64}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder.path() / c.name;
    testing::writeUnreadHEIF(path, c.kind);
    if (c.reason) {
      expectRefused(path, c.reason);
      continue;
    }
    const ImagePtr image = readImageFileOrThrow(path);
    EXPECT_EQ(image->extent(), (Rect{0, 0, double(c.size.width), double(c.size.height)}));
    const auto pictures = heifCodedPictures(path);
    ASSERT_TRUE(pictures);
    EXPECT_EQ(heifUnreadKind(*pictures, false), std::nullopt);
    EXPECT_EQ(heifUnreadKind(*pictures, true), "derived image items");
  }
}

// A damaged grid claiming 318,768,128 × 768 pixels: libheif refuses it as it
// reads the file ("Security limit exceeded", past its 32768 × 32768), which
// was said as a bare "Not enough memory to decode the image". It is refused
// with its size, in HEIF and AVIF; one within the limit that a budget
// raises but past libheif's bound is said too large.
TEST(HEIFCodedPictures, AGridPastLibheifsBoundIsRefusedWithItsSize) {
  testing::TemporaryDirectory folder;
  for (const Codec codec : {Codec::hevc, Codec::av1}) {
    const fs::path path = folder.path() / (codec == Codec::av1 ? "grid.avif" : "grid.heic");
    SCOPED_TRACE(path.filename().string());
    testing::writeMisdeclaredHEIF(path, {.codec = codec, .declaredWidth = 318768128, .declaredHeight = 768,
                                         .inGrid = true});
    testing::expectReadOverLimit(path, "318768128 × 768 pixels");
  }
  const fs::path path = folder.path() / "wide.heic";
  testing::writeMisdeclaredHEIF(path, {.declaredWidth = 40000, .declaredHeight = 30000, .inGrid = true});
  setImageAllocationBudget(std::int64_t{16} << 30);
  expectRefused(path, "the HEIF image is larger than Pelora reads");
  setImageAllocationBudget(0);
}

// An AVIF's alpha plane coded in limited range (16 transparent, 235 opaque,
// as the sample sets' "alpha-limited" files have it) is expanded to full
// range as its reference decoder expands it; the same plane in full range
// is read as coded.
TEST(HEIFCodedPictures, ALimitedRangeAlphaPlaneIsExpandedToFullRange) {
  testing::TemporaryDirectory folder;
  const std::array<std::uint8_t, 4> coded = {16, 235, 126, 64};
  struct Case {
    bool limited;
    std::array<int, 4> alpha;
  };
  for (const Case& c : {Case{true, {0, 255, 128, 56}}, Case{false, {16, 235, 126, 64}}}) {
    SCOPED_TRACE(c.limited ? "limited" : "full");
    const fs::path path = folder.path() / "alpha.avif";
    testing::writeHEIC(path, {.codec = Codec::av1, .quadrantAlpha = coded, .alphaLimitedRange = c.limited});
    const ImagePtr image = readImageFileOrThrow(path);
    const Rect e = image->extent();
    const ImageContext context;
    for (int i = 0; i < 4; ++i) {
      const PixelF pixel =
          context.readPixel(image, {e.x + e.width * (i % 2 == 0 ? 0.25 : 0.75), e.y + e.height * (i < 2 ? 0.75 : 0.25)});
      EXPECT_NEAR(pixel.a * 255, c.alpha[static_cast<std::size_t>(i)], 1.0) << "quadrant " << i;
    }
  }
}

// An image sequence is read as its still picture where it holds one (as
// libavif writes them), and named where it holds none (a track alone, as
// video tools write them), AVIF and HEIF alike.
TEST(HEIFCodedPictures, AnImageSequenceIsReadAsItsStillPictureOrNamed) {
  testing::TemporaryDirectory folder;
  const fs::path still = folder.path() / "still.avifs";
  testing::writeHEIC(still, {.codec = Codec::av1});
  // The still's file under a sequence's brands, a track beside it.
  auto bytes = bytesOf(still);
  const std::string brands = "avisavif";
  std::copy(brands.begin(), brands.end(), bytes.begin() + 8);
  const std::vector<std::uint8_t> track = {0, 0, 0, 16, 'm', 'o', 'o', 'v', 0, 0, 0, 8, 'f', 'r', 'e', 'e'};
  bytes.insert(bytes.end(), track.begin(), track.end());
  writeBytes(still, bytes);
  EXPECT_EQ(readImageFileOrThrow(still)->extent(), (Rect{0, 0, 64, 48}));

  struct Case {
    const char* name;
    std::string brands;
    const char* reason;
  };
  const Case cases[] = {
      {"track.avifs", "avis", "the file is an AVIF image sequence without a still picture, a kind Pelora does not read"},
      {"track.heics", "msf1", "the file is a HEIF image sequence without a still picture, a kind Pelora does not read"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An `ftyp` of the sequence's brands, a `moov` and an `mdat`.
    std::vector<std::uint8_t> file = {0, 0, 0, 24, 'f', 't', 'y', 'p'};
    for (const std::string& brand : {c.brands, std::string("\0\0\0\0", 4), c.brands, std::string("iso8")})
      file.insert(file.end(), brand.begin(), brand.end());
    file.insert(file.end(), track.begin(), track.end());
    for (const char byte : {'\0', '\0', '\0', '\x0C', 'm', 'd', 'a', 't', '\1', '\2', '\3', '\4'})
      file.push_back(static_cast<std::uint8_t>(byte));
    const fs::path path = folder.path() / c.name;
    writeBytes(path, file);
    expectRefused(path, c.reason);
  }
}

}  // namespace
}  // namespace pelora
