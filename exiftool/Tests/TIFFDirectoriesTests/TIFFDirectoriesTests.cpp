/*
 * Tests build small TIFF files byte by byte, write them to a temporary folder and check what
 * TIFFDirectories::read makes of them. Three outcomes matter: the file is refused, it reads but is
 * not plain, or it reads and is plain. Layout turns a description of linked directories into
 * bytes, and the cases then vary one property at a time, through the description or by overwriting
 * bytes at a known offset. Those offsets follow from the sizes that Layout::bytes uses, so a
 * change to its layout must be carried into them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "TIFFDirectories/TIFFDirectories.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

// A classic TIFF laid out by hand: directories of entries written in order,
// each entry's value inline or after the directories.
struct Entry {
  // The types used here are those of TIFF: 3 is a 16-bit short, 4 a 32-bit long, 5 a rational of
  // two longs, 7 undefined bytes and 12 a double.
  std::uint16_t tag, type;
  std::uint32_t count;
  std::vector<std::uint8_t> value;  // count × the type's size bytes
  int pointsTo = -1;                // the index of the directory whose offset the value holds
};
struct Directory {
  std::vector<Entry> entries;
  // A negative index writes a link of 0, which ends the chain.
  int next = -1;  // the index of the linked directory
};

struct Layout {
  // Governs the header, counts, tags and offsets only. Entry values are copied as given, so the
  // bytes {1, 0} of a short mean 1 here and 256 in a Motorola file.
  bool little = true;
  // 42 marks a classic TIFF, 43 a BigTIFF; changing it leaves the rest of the layout classic.
  std::uint16_t version = 42;
  std::vector<Directory> directories;
  std::uint32_t pastEnd = 0;  // added to the offset of every out-of-line value

  // Works in two passes: the first fixes every directory's offset, so that links can point
  // forwards as well as back, and the second fills the directories in and appends the long values
  // behind them.
  std::vector<std::uint8_t> bytes() const {
    std::vector<std::uint8_t> out;
    const auto put16 = [&](std::vector<std::uint8_t>& to, std::size_t at, std::uint16_t v) {
      to[at] = little ? v & 0xFF : v >> 8, to[at + 1] = little ? v >> 8 : v & 0xFF;
    };
    const auto put32 = [&](std::vector<std::uint8_t>& to, std::size_t at, std::uint32_t v) {
      // For 0x01020304 this writes 04 03 02 01 in Intel order and 01 02 03 04 in Motorola order.
      for (int i = 0; i < 4; ++i) to[at + i] = static_cast<std::uint8_t>(v >> (little ? 8 * i : 8 * (3 - i)));
    };
    std::vector<std::uint32_t> at;
    std::uint32_t offset = 8;
    // A directory takes a 2-byte count, 12 bytes for each entry and a 4-byte link. With two
    // entries that is 30 bytes, so a first directory at 8 ends at 38.
    for (const auto& d : directories) at.push_back(offset), offset += 2 + 12 * d.entries.size() + 4;
    // The zeros also pad inline values shorter than their four bytes.
    out.assign(offset, 0);
    out[0] = out[1] = little ? 'I' : 'M';
    put16(out, 2, version);
    put32(out, 4, at.empty() ? 0 : at[0]);
    for (std::size_t i = 0; i < directories.size(); ++i) {
      const auto& d = directories[i];
      put16(out, at[i], static_cast<std::uint16_t>(d.entries.size()));
      for (std::size_t k = 0; k < d.entries.size(); ++k) {
        const auto& e = d.entries[k];
        const std::size_t p = at[i] + 2 + 12 * k;
        put16(out, p, e.tag), put16(out, p + 2, e.type), put32(out, p + 4, e.count);
        // A link wins over the entry's value, which stays empty for links.
        if (e.pointsTo >= 0) {
          put32(out, p + 8, at[static_cast<std::size_t>(e.pointsTo)]);
        } else if (e.value.size() <= 4) {
          std::copy(e.value.begin(), e.value.end(), out.begin() + static_cast<std::ptrdiff_t>(p + 8));
        } else {
          // The current size is where the value is about to land, so it must be read before the
          // insert below.
          put32(out, p + 8, static_cast<std::uint32_t>(out.size()) + pastEnd);
          out.insert(out.end(), e.value.begin(), e.value.end());
        }
      }
      put32(out, at[i] + 2 + 12 * d.entries.size(), d.next >= 0 ? at[static_cast<std::size_t>(d.next)] : 0);
    }
    return out;
  }
};

Entry shortTag(std::uint16_t tag) { return {tag, 3, 1, {1, 0}}; }
// The bytes run 1, 8, 15 and so on, without a repeat in the first 256, so a value read from a
// shifted offset does not match. Up to four bytes end up inline.
Entry bytesTag(std::uint16_t tag, std::size_t n) {
  std::vector<std::uint8_t> value(n);
  for (std::size_t i = 0; i < n; ++i) value[i] = static_cast<std::uint8_t>(i * 7 + 1);
  return {tag, 7, static_cast<std::uint32_t>(n), value};
}
Entry link(std::uint16_t tag, int directory) { return {tag, 4, 1, {}, directory}; }

constexpr std::uint16_t kWidth = 0x0100, kMake = 0x010F, kSubIFDs = 0x014A, kExif = 0x8769, kGPS = 0x8825,
                        kOpcodeList3 = 0xC74E, kFNumber = 0x829D, kMakerNote = 0x927C, kXMP = 0x02BC,
                        kDNGPrivateData = 0xC634, kExposureTime = 0x829A, kJPEGOffset = 0x0201;

TEST(TIFFDirectories, WalksTheDirectoriesExifToolWalksAndTellsPlainFiles) {
  struct Case {
    const char* name;
    Layout layout;
    bool reads;
    bool plain;
    // The sum over all directories walked; for the first layout that is 3 + 2 + 2 + 1 = 8.
    std::size_t entries;
  };
  // Directory 0 is the main image, 1 its SubIFD, 2 the EXIF directory and 3 the interoperability
  // directory linked from it.
  const Layout raw{.directories = {{{shortTag(kWidth), link(kSubIFDs, 1), link(kExif, 2)}},
                                   {{shortTag(kWidth), bytesTag(kOpcodeList3, 40)}},
                                   {{{kExposureTime, 5, 1, {1, 0, 0, 0, 100, 0, 0, 0}}, link(0xA005, 3)}},
                                   {{shortTag(0x0001)}}}};
  Layout bigEndian = raw;
  bigEndian.little = false;
  Layout chain{.directories = {{{shortTag(kWidth)}, 1}, {{shortTag(kWidth), link(kGPS, 2)}}, {{shortTag(0x0002)}}}};
  // Adds one entry to a copy of the base layout, hence the count of 9 below. The entry goes last
  // whatever its tag, so a file whose tags are not in ascending order must read too.
  const auto with = [&](std::uint16_t tag, int directory) {
    Layout l = raw;
    l.directories[static_cast<std::size_t>(directory)].entries.push_back(bytesTag(tag, 8));
    return l;
  };
  Layout subChain = raw;
  // Directory 1 is the SubIFD; its link leads to directory 3, which the EXIF directory points to
  // as well.
  subChain.directories[1].next = 3;
  Layout loop{.directories = {{{shortTag(kWidth)}, 0}}};
  Layout outside = raw;
  // The file is 176 bytes long and its last value takes the final 8. Shifted by one, that value
  // would end at 177.
  outside.pastEnd = 1;
  Layout bigTIFF = raw;
  bigTIFF.version = 43;
  Layout unknownType = raw;
  unknownType.directories[1].entries.push_back({0xC612, 16, 1, {1, 2, 3, 4}});
  const std::vector<Case> cases = {
      {"image, SubIFD, EXIF and interoperability directories", raw, true, true, 8},
      {"Motorola byte order", bigEndian, true, true, 8},
      {"the chain from IFD 0 and a GPS directory", chain, true, true, 4},
      {"aperture in the EXIF directory", with(kFNumber, 2), true, false, 9},
      {"aperture in IFD 0", with(kFNumber, 0), true, false, 9},
      {"maker notes", with(kMakerNote, 2), true, false, 9},
      {"XMP", with(kXMP, 0), true, false, 9},
      {"DNG private data", with(kDNGPrivateData, 0), true, false, 9},
      {"an embedded JPEG", with(kJPEGOffset, 0), true, false, 9},
      {"an unknown tag", with(0xFFF0, 1), true, false, 9},
      {"a vendor's tag after the DNG tags", with(0xC7D5, 0), true, false, 9},
      {"a chain after a SubIFD", subChain, false, false, 0},
      {"a loop", loop, false, false, 0},
      {"a value past the end", outside, false, false, 0},
      {"BigTIFF", bigTIFF, false, false, 0},
      {"an unknown value type", unknownType, false, false, 0},
  };
  testing::TemporaryDirectory folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = folder.path() / "a.dng";
    const auto bytes = c.layout.bytes();
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the file is read. Opening it cuts off what the previous case wrote.
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                               static_cast<std::streamsize>(bytes.size()));
    const auto directories = TIFFDirectories::read(file);
    ASSERT_EQ(directories.has_value(), c.reads);
    // For refused files the plain and entries columns say nothing and are not checked.
    if (!directories) continue;
    EXPECT_EQ(directories->plain(), c.plain);
    EXPECT_EQ(directories->entries().size(), c.entries);
    // The sizes are tested first because some layouts have one directory, or one entry in the
    // second. The tag check leaves out the chain layout, whose second entry there is a GPS link.
    if (c.layout.directories.size() > 1 && c.layout.directories[1].entries.size() > 1 &&
        c.layout.directories[1].entries[1].tag == kOpcodeList3) {
      const auto found = directories->entries(kOpcodeList3);
      ASSERT_EQ(found.size(), 1u);
      // A SubIFD counts as an image directory, just as IFD 0 does.
      EXPECT_EQ(found[0].directory, TIFFDirectories::Kind::image);
      EXPECT_EQ(directories->bytes(found[0]), c.layout.directories[1].entries[1].value);
    }
  }
}

// Bytes no reader should trust, and links to directories ExifTool walks
// that this walk does not follow (where an aperture or an opcode list may
// lie that ExifTool reports): each reads as nothing, so that ExifTool
// decides; at most 64 directories are walked.
TEST(TIFFDirectories, HostileBytesAndDirectoriesItDoesNotWalkLeaveTheAnswerToExifTool) {
  constexpr std::uint16_t kInteroperability = 0xA005, kGlobalParameters = 0x0190, kExtraCameraProfiles = 0xC6F5;
  // An aperture of 8/1, placed where the walk does not go. A reader that merely skipped the link
  // would call the file plain and miss it.
  const Entry aperture{kFNumber, 5, 1, {8, 0, 0, 0, 1, 0, 0, 0}};
  const auto twoDirectories = [&](Entry first, Entry second, bool little = true) {
    return Layout{.little = little, .directories = {{{shortTag(kWidth), first}}, {{second}}}};
  };
  // The total of n includes directory 0, so 64 directories mean 63 links, each in an entry of its
  // own.
  const auto fanOut = [](std::size_t n) {
    Layout l;
    l.directories.push_back({});
    for (std::size_t i = 1; i < n; ++i) {
      l.directories[0].entries.push_back(link(kSubIFDs, static_cast<int>(i)));
      l.directories.push_back({{shortTag(kWidth)}});
    }
    return l;
  };
  // Overwrites bytes in place and leaves the length alone, so the new bytes must fit inside the
  // file.
  const auto edited = [](const Layout& layout, std::size_t at, std::vector<std::uint8_t> with) {
    auto bytes = layout.bytes();
    std::copy(with.begin(), with.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
    return bytes;
  };
  const Layout one{.directories = {{{shortTag(kWidth), shortTag(kMake)}}}};
  auto cut = one.bytes();
  // Leaves 22 bytes: the count still promises two entries, but only the first is there.
  cut.resize(8 + 2 + 12);
  // The make's eight bytes follow the directory; its offset is at 30, the
  // directory's entries span 8 to 34.
  const Layout valued{.directories = {{{shortTag(kWidth), bytesTag(kMake, 8)}}}};
  const auto offsets = [](std::vector<std::uint32_t> at) {
    std::vector<std::uint8_t> out;
    for (const auto a : at)
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(a >> (8 * i)));
    return out;
  };
  // One SubIFD entry of `n` offsets: the first directory ends at 38, each
  // SubIFD of one entry takes 18 bytes.
  const auto subIFDs = [&](std::uint32_t n) {
    Layout l;
    std::vector<std::uint32_t> at;
    // Layout fills in an offset only for a link to one directory, so a list of offsets has to be
    // worked out here. The 38 holds only while the first directory has two entries.
    for (std::uint32_t i = 0; i < n; ++i) at.push_back(38 + 18 * i);
    l.directories.push_back({{shortTag(kWidth), {kSubIFDs, 4, n, offsets(at)}}});
    for (std::uint32_t i = 0; i < n; ++i) l.directories.push_back({{shortTag(kWidth)}});
    return l;
  };
  // The first EXIF directory, at 38, is harmless; the aperture sits in the second, at 56, which a
  // reader of only the first offset would miss.
  const Layout twoEXIFDirectories{
      .directories = {{{shortTag(kWidth), {kExif, 4, 2, offsets({38, 56})}}}, {{shortTag(0x9000)}}, {{aperture}}}};
  // Big-endian, the first directory at 6: its count is the offset's low half,
  // six entries from 8.
  std::vector<std::uint8_t> inTheHeader{'M', 'M', 0, 42, 0, 0, 0, 6};
  for (std::uint16_t tag = 0x0100; tag < 0x0106; ++tag)
    inTheHeader.insert(inTheHeader.end(), {static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(tag), 0, 3, 0,
                                           0, 0, 1, 0, 1, 0, 0});
  inTheHeader.insert(inTheHeader.end(), 4, 0);
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    bool reads;
  };
  // The two large counts are chosen to wrap in 32 bits: 0x20000000 doubles of 8 bytes come to
  // exactly 2^32, which wraps to 0, and 0x40000001 longs come to 2^32 + 4, which wraps to 4 and
  // would pass for an inline value. Sizes must therefore be computed in more than 32 bits. The
  // edit at 8 + 2 + 24 = 34 hits the link behind two entries. The limit of 10 SubIFDs holds for
  // one entry; 63 entries of one link each still read.
  const std::vector<Case> cases = {
      {"an interoperability directory linked from IFD 0", twoDirectories(link(kInteroperability, 1), aperture).bytes(),
       false},
      {"the same in Motorola byte order", twoDirectories(link(kInteroperability, 1), aperture, false).bytes(), false},
      {"a SubIFD linked from the EXIF directory",
       Layout{.directories = {{{link(kExif, 1)}}, {{link(kSubIFDs, 2)}}, {{aperture}}}}.bytes(), false},
      {"an EXIF directory linked from the interoperability directory",
       Layout{.directories = {{{link(kExif, 1)}}, {{link(kInteroperability, 2)}}, {{link(kExif, 3)}}, {{aperture}}}}
           .bytes(),
       false},
      {"the global parameters' directory", twoDirectories(link(kGlobalParameters, 1), aperture).bytes(), false},
      {"a DNG's extra camera profiles", twoDirectories(link(kExtraCameraProfiles, 1), aperture).bytes(), false},
      {"an EXIF link of another type than a long", twoDirectories({kExif, 3, 1, {8, 0}}, aperture).bytes(), false},
      {"64 directories", fanOut(64).bytes(), true},
      {"65 directories", fanOut(65).bytes(), false},
      {"a count of doubles past 4 GB", Layout{.directories = {{{shortTag(kWidth), {0xC612, 12, 0x20000000, {}}}}}}.bytes(),
       false},
      {"a count of longs that wraps 32 bits", Layout{.directories = {{{shortTag(kWidth), {0xC612, 4, 0x40000001, {}}}}}}.bytes(),
       false},
      {"a SubIFD count past what is walked", twoDirectories({kSubIFDs, 4, 0xFFFFFFFF, {}}, shortTag(kWidth)).bytes(),
       false},
      {"the first directory past the end", edited(one, 4, {0xFF, 0xFF, 0xFF, 0xFF}), false},
      {"the first directory's entries past the end", cut, false},
      {"65,535 entries", edited(one, 8, {0xFF, 0xFF}), false},
      {"a directory linked to itself as the next", edited(one, 8 + 2 + 24, {8, 0, 0, 0}), false},
      {"a value in the header", edited(valued, 30, {0, 0, 0, 0}), false},
      {"a value overlapping its directory's entries", edited(valued, 30, {10, 0, 0, 0}), false},
      {"a value over the link to the next directory", edited(valued, 30, {34, 0, 0, 0}), true},
      {"the first directory inside the header", inTheHeader, false},
      {"10 SubIFDs in one entry", subIFDs(10).bytes(), true},
      {"11 SubIFDs in one entry", subIFDs(11).bytes(), false},
      {"an EXIF link of two directories", twoEXIFDirectories.bytes(), false},
  };
  testing::TemporaryDirectory folder;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto file = folder.path() / "a.dng";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
    const auto directories = TIFFDirectories::read(file);
    EXPECT_EQ(directories.has_value(), c.reads);
    // Each file accepted here must be plain as well, since none of them holds a tag that needs a
    // closer look.
    if (directories) {
      EXPECT_TRUE(directories->plain());
    }
  }
}

TEST(TIFFDirectories, WhatIsNoTIFFReadsAsNothing) {
  testing::TemporaryDirectory folder;
  // Strings with zero bytes need an explicit length, or they would end at the first zero. The last
  // one is a valid header whose directory at 8 has no entries and breaks off before its link.
  const std::vector<std::string> contents = {"", "II*", std::string("\xFF\xD8\xFF\xE0", 4) + std::string(64, '\0'),
                                             std::string("II*\0\x08\0\0\0\0\0", 10)};
  for (const auto& content : contents) {
    std::ofstream(folder.path() / "a.dng", std::ios::binary) << content;
    EXPECT_FALSE(TIFFDirectories::read(folder.path() / "a.dng")) << content.size() << " bytes";
  }
  EXPECT_FALSE(TIFFDirectories::read(folder.path() / "missing.dng"));
  EXPECT_FALSE(TIFFDirectories::read(folder.path()));
  // A FIFO without a writer is nothing too, at once rather than a wait for
  // ever.
  ASSERT_EQ(::mkfifo((folder.path() / "fifo.dng").c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, so a reader that opened it
  // that way would hang the test here.
  EXPECT_FALSE(TIFFDirectories::read(folder.path() / "fifo.dng"));
}

}  // namespace
}  // namespace pelora
