/*
 * Builds small JPEG files byte by byte and checks when plainJPEGAnswer answers a read itself and
 * when it gives no answer. Entries are gathered in an EXIF layout, tiffStream serialises it, the
 * segment helpers wrap the bytes, and writeJPEGFile puts the segments ahead of tables and a scan
 * taken from an encoded picture. One test compares the answers with those of an installed
 * ExifTool, the next expects no answer for files with a single troublesome feature, and the last
 * counts the commands a scripted ExifTool receives.
 */
#include "ExifTool/PlainJPEG.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ExifTool/ExifToolRequest.h"
#include "ExifTool/ExifToolStayOpen.h"
#include "FakeExifTool.h"
#include "ImageFileFixtures/ImageFileFixtures.h"
#include "TestSupport/TestSupport.h"

namespace pelora {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// What an import asks of a JPEG in its one command: the photo's record and
// the lens fields read along with it.
const std::vector<std::string> kImportTags = {
    "EXIF:FNumber#", "Aperture#", "Artist", "Make", "EXIF:Model", "Copyright", "EXIF:DateTimeOriginal",
    "EXIF:ExposureCompensation#", "EXIF:ExposureProgram#", "EXIF:ExposureTime#", "Flash#",
    "EXIF:FocalLengthIn35mmFormat#", "EXIF:FocalLength#", "GPSLatitude#", "GPSLongitude#", "GPSAltitude#",
    "GPSAltitudeRef#", "EXIF:ISO#", "LensID", "Lens", "LensMake", "LensModel", "EXIF:MeteringMode#",
    "EXIF:OffsetTimeOriginal", "Orientation#", "Rating", "ImageHeight", "ImageWidth", "EXIF:WhiteBalance#",
    "FocusDistance*", "SubjectDistance*", "FocusPosition2", "FocalLengthIn35mmFormat#", "ApproximateFocusDistance"};

// One TIFF entry, its value in little-endian units of its type.
struct Entry {
  std::uint16_t tag, type;
  // Counts units of the type, not bytes: one rational has a count of 1 and a value of eight bytes.
  std::uint32_t count;
  Bytes value;
};

// The count is the string's full length and no terminator is added, so callers can place NULs
// inside the value or leave out the last one.
Entry text(std::uint16_t tag, std::string value, std::uint16_t type = 2) {
  return {tag, type, static_cast<std::uint32_t>(value.size()), Bytes(value.begin(), value.end())};
}
// The terminating NUL is part of the count, so "Maker" is stored with a count of 6.
Entry ascii(std::uint16_t tag, const std::string& value) { return text(tag, value + std::string(1, '\0')); }
// Cuts each value to its low `size` bytes, lowest first: 6 as a short becomes 06 00. Negative
// numbers are passed as their two's complement, such as 0xFFFFFFFD for -3.
Entry units(std::uint16_t tag, std::uint16_t type, std::size_t size, std::vector<std::uint64_t> values) {
  Entry e{tag, type, static_cast<std::uint32_t>(values.size()), {}};
  for (const auto v : values)
    for (std::size_t i = 0; i < size; ++i) e.value.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  return e;
}
Entry shorts(std::uint16_t tag, std::vector<std::uint64_t> values) { return units(tag, 3, 2, std::move(values)); }
Entry longs(std::uint16_t tag, std::vector<std::uint64_t> values) { return units(tag, 4, 4, std::move(values)); }
Entry rational(std::uint16_t tag, std::uint32_t numerator, std::uint32_t denominator, std::uint16_t type = 5) {
  Entry e = units(tag, type, 4, {numerator, denominator});
  // units() counted the two 32-bit halves as two values, but together they are one rational.
  e.count = 1;
  return e;
}

// An empty `exif`, `gps` or `ifd1` is left out of the stream along with its link; IFD0 is written
// even when it has no entries.
struct EXIF {
  bool little = true;
  std::vector<Entry> ifd0, exif, gps, ifd1;
};

// The size of the pieces to be byte-swapped, which for rationals (5 and 10) is 4 and not 8, as
// numerator and denominator are swapped separately. Types not listed are treated as single bytes,
// which swapping leaves as they are.
std::size_t unitSize(std::uint16_t type) {
  return type == 3 || type == 8 ? 2 : type == 4 || type == 9 || type == 5 || type == 10 ? 4 : 1;
}

// The TIFF stream of `layout`: IFD0 at 8, then its EXIF, GPS and next
// directories, each followed by its values of more than four bytes.
Bytes tiffStream(EXIF layout) {
  Bytes out;
  // Both put helpers overwrite bytes that already exist, so `out` has to be resized before they
  // are called. They take offsets rather than pointers, which stay valid when `out` grows.
  const auto put16 = [&](std::size_t at, std::uint32_t v) {
    out[at] = static_cast<std::uint8_t>(layout.little ? v : v >> 8);
    out[at + 1] = static_cast<std::uint8_t>(layout.little ? v >> 8 : v);
  };
  const auto put32 = [&](std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<std::uint8_t>(v >> (8 * (layout.little ? i : 3 - i)));
  };
  out.resize(8);
  // The TIFF header is the byte order twice, the number 42 and the offset of IFD0, which follows
  // directly at 8.
  out[0] = out[1] = layout.little ? 'I' : 'M';
  put16(2, 42);
  put32(4, 8);
  // Two bytes of entry count, twelve for each entry and four for the link to the next directory:
  // 30 bytes for two entries.
  const auto sized = [](const std::vector<Entry>& entries) { return 2 + 12 * entries.size() + 4; };
  // Links first, so that their offsets are known when IFD0 is written.
  if (!layout.exif.empty()) layout.ifd0.push_back(longs(0x8769, {0}));
  // The zero is a placeholder of four bytes, so it sits inside the entry, where the real offset
  // overwrites it once the directory has been written.
  if (!layout.gps.empty()) layout.ifd0.push_back(longs(0x8825, {0}));
  std::vector<std::pair<std::vector<Entry>*, std::size_t>> directories;
  std::size_t exifLink = 0, gpsLink = 0, nextLink = 0;
  // Appends one directory with its long values and returns its offset. The entries are sorted
  // first because TIFF wants them in ascending order of tag.
  const auto write = [&](std::vector<Entry>& entries) {
    std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    const std::size_t at = out.size();
    // The whole directory is reserved before any long value is appended behind it. The new bytes
    // are zero, which pads short values and leaves the next-directory link at "none" unless it is
    // set later.
    out.resize(at + sized(entries));
    put16(at, static_cast<std::uint32_t>(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const Entry& e = entries[i];
      const std::size_t field = at + 2 + 12 * i;
      put16(field, e.tag), put16(field + 2, e.type), put32(field + 4, e.count);
      Bytes value = e.value;
      if (!layout.little) {
        const std::size_t unit = unitSize(e.type);
        // In a big-endian file 1/3 changes from 01 00 00 00 03 00 00 00 to 00 00 00 01 00 00 00
        // 03, each half reversed in its place.
        for (std::size_t k = 0; k + unit <= value.size(); k += unit) std::reverse(value.begin() + k, value.begin() + k + unit);
      }
      // Noted here because sorting has just decided where the link entries stand.
      if (e.tag == 0x8769) exifLink = field + 8;
      if (e.tag == 0x8825) gpsLink = field + 8;
      // Values of up to four bytes stand in the entry itself, from the left: a big-endian short 6
      // is 00 06 00 00.
      if (value.size() <= 4) {
        std::copy(value.begin(), value.end(), out.begin() + static_cast<std::ptrdiff_t>(field + 8));
      } else {
        // The offset is taken before the value is appended, and counts from the start of the TIFF
        // stream, not of the file.
        put32(field + 8, static_cast<std::uint32_t>(out.size()));
        out.insert(out.end(), value.begin(), value.end());
        // Keeps the next value or directory at an even offset.
        if (out.size() % 2) out.push_back(0);
      }
    }
    return at;
  };
  write(layout.ifd0);
  // The link follows the last entry, with the EXIF and GPS links already counted in the size: for
  // a single entry it is at 8 + 2 + 12 = 22.
  nextLink = 8 + 2 + 12 * layout.ifd0.size();
  // The directory is appended while the argument is evaluated, so its offset is known by the time
  // put32 fills in the link.
  if (!layout.exif.empty()) put32(exifLink, static_cast<std::uint32_t>(write(layout.exif)));
  if (!layout.gps.empty()) put32(gpsLink, static_cast<std::uint32_t>(write(layout.gps)));
  if (!layout.ifd1.empty()) put32(nextLink, static_cast<std::uint32_t>(write(layout.ifd1)));
  return out;
}

Bytes segment(std::uint8_t marker, const Bytes& payload) {
  // The length counts its own two bytes but not the marker: a payload of 14 bytes gives 00 10. As
  // only 16 bits are written, a payload may have at most 65533 bytes.
  Bytes out{0xFF, marker, static_cast<std::uint8_t>((payload.size() + 2) >> 8),
            static_cast<std::uint8_t>(payload.size() + 2)};
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}
Bytes withPrefix(std::string_view prefix, const Bytes& rest) {
  Bytes out(prefix.begin(), prefix.end());
  out.insert(out.end(), rest.begin(), rest.end());
  return out;
}
// The length is given explicitly because a view made from the bare literal would end at its first
// NUL.
Bytes jfif() { return segment(0xE0, withPrefix({"JFIF\0\1\1\0\0\1\0\1\0\0", 14}, {})); }
Bytes exifSegment(const EXIF& layout) { return segment(0xE1, withPrefix({"Exif\0\0", 6}, tiffStream(layout))); }

// An ICC profile of a description and, with `key`, a metadata dictionary
// of that one key (ExifTool makes a tag of it) and the value "From ICC".
Bytes iccProfile(std::string_view key = {}) {
  // ICC numbers are big-endian, whatever the byte order of an EXIF block beside them.
  const auto be32 = [](Bytes& to, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) to.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
  };
  // Puts a zero byte ahead of each character, which is UTF-16 for ASCII text only.
  const auto utf16 = [](std::string_view text) {
    Bytes out;
    for (const char c : text) out.push_back(0), out.push_back(static_cast<std::uint8_t>(c));
    return out;
  };
  std::vector<std::pair<std::string, Bytes>> tags = {{"desc", withPrefix({"desc\0\0\0\0\0\0\0\5sRGB\0", 17}, Bytes(67, 0))}};
  if (!key.empty()) {
    const Bytes name = utf16(key), value = utf16("From ICC");
    Bytes dict{'d', 'i', 'c', 't', 0, 0, 0, 0};
    // One record of 16 bytes. The 16 bytes of dictionary header and this record put the name at
    // offset 32; "make" takes 8 bytes in UTF-16, so its value starts at 40 and is 16 bytes long.
    be32(dict, 1), be32(dict, 16);
    be32(dict, 32), be32(dict, static_cast<std::uint32_t>(name.size()));
    be32(dict, static_cast<std::uint32_t>(32 + name.size())), be32(dict, static_cast<std::uint32_t>(value.size()));
    dict.insert(dict.end(), name.begin(), name.end());
    dict.insert(dict.end(), value.begin(), value.end());
    tags.emplace_back("meta", dict);
  }
  Bytes table, data;
  be32(table, static_cast<std::uint32_t>(tags.size()));
  // Tag data begins after the 128-byte header, the tag count and twelve bytes for each tag: at 144
  // for one tag, at 156 for two.
  const std::size_t dataAt = 128 + 4 + 12 * tags.size();
  for (auto& [signature, bytes] : tags) {
    table.insert(table.end(), signature.begin(), signature.end());
    // Offsets count from the start of the profile. The size recorded is the one before padding,
    // which is added only to align the next tag to four bytes.
    be32(table, static_cast<std::uint32_t>(dataAt + data.size())), be32(table, static_cast<std::uint32_t>(bytes.size()));
    data.insert(data.end(), bytes.begin(), bytes.end());
    while (data.size() % 4) data.push_back(0);
  }
  Bytes header;
  // The profile's first field is its own total size, so it can be written only after all tag data
  // has been laid out.
  be32(header, static_cast<std::uint32_t>(dataAt + data.size()));
  const std::string_view rest{"lcms\2\x10\0\0mntrRGB XYZ ", 20};
  header.insert(header.end(), rest.begin(), rest.end());
  // The size and these 20 bytes make 24; zeros fill the gap up to the "acsp" signature, which
  // belongs at 36.
  header.resize(36, 0);
  header.insert(header.end(), {'a', 'c', 's', 'p'});
  header.resize(128, 0);
  header.insert(header.end(), table.begin(), table.end());
  header.insert(header.end(), data.begin(), data.end());
  return header;
}
// The two bytes after the name say that this is chunk 1 of 1.
Bytes iccSegment(const Bytes& profile) { return segment(0xE2, withPrefix({"ICC_PROFILE\0\1\1", 14}, profile)); }

// A 16 × 8 JPEG's tables and scan, from a libjpeg-turbo file with its APPn
// segments taken out.
Bytes pictureBody(const fs::path& folder) {
  const fs::path path = folder / "picture.jpg";
  testing::writeJPEG(path, {.width = 16, .height = 8, .red = 40, .green = 90, .blue = 200});
  std::ifstream in(path, std::ios::binary);
  const Bytes file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Bytes body;
  // Starts behind the start marker, which the callers write themselves.
  std::size_t at = 2;
  // Stops at the start of the scan (0xDA), as the compressed data behind it is not divided into
  // segments with lengths. Everything from there on, including the end marker, is copied unchanged
  // after the loop.
  while (at + 4 <= file.size() && file[at] == 0xFF && file[at + 1] != 0xDA) {
    const std::size_t length = std::size_t{file[at + 2]} << 8 | file[at + 3];
    if (file[at + 1] < 0xE0 || file[at + 1] > 0xEF) body.insert(body.end(), file.begin() + at, file.begin() + at + 2 + length);
    at += 2 + length;
  }
  body.insert(body.end(), file.begin() + static_cast<std::ptrdiff_t>(at), file.end());
  return body;
}

struct Case {
  // Also the name of the file written, so it cannot contain a slash; the case with quotes, a
  // backslash and an accent tests exactly that path.
  const char* name;
  std::vector<Bytes> segments;
  Bytes after = {};  // after the end marker
  std::vector<std::string> tags = kImportTags;
  // False leaves just the end marker behind the segments, and `tables` is then ignored.
  bool body = true;
  Bytes tables = {};  // after the scan, before the end marker
};

// The picture's tables and scan with `tables` between its scan and its end
// marker.
Bytes withTables(const Bytes& body, const Bytes& tables) {
  // Relies on the body ending in the two bytes of the end marker, which are taken off here and put
  // back after the tables.
  Bytes out(body.begin(), body.end() - 2);
  out.insert(out.end(), tables.begin(), tables.end());
  out.insert(out.end(), {0xFF, 0xD9});
  return out;
}

// Writes SOI, `segments`, then `rest` (a picture's tables and scan, or
// whatever stands in for them) to `path`.
void writeJPEGFile(const fs::path& path, const std::vector<Bytes>& segments, const Bytes& rest) {
  Bytes file{0xFF, 0xD8};
  for (const auto& segment : segments) file.insert(file.end(), segment.begin(), segment.end());
  file.insert(file.end(), rest.begin(), rest.end());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
}

// A camera-less photo's full set of the tags answered, with the plain tags
// that come with them.
EXIF everyTag(bool little) {
  return {.little = little,
          .ifd0 = {ascii(0x010F, "Scanner Co   "), text(0x0110, std::string("Model 7\0junk\0", 13)),
                   ascii(0x013B, "Ann Example \t "), text(0x8298, std::string("Ann Example  \0Ed Itor \0", 23)),
                   shorts(0x0112, {6}), ascii(0x0131, "Scan Tool 2.1"), ascii(0x0132, "2026:05:01 09:00:00"),
                   rational(0x011A, 300, 1), rational(0x011B, 300, 1), shorts(0x0128, {2})},
          .exif = {ascii(0x9003, "2026:04:30 18:45:12"), ascii(0x9011, "+02:00"), rational(0x829A, 1, 3),
                   rational(0x9204, 0xFFFFFFFEu, 3), shorts(0x8822, {2}), shorts(0x8827, {100, 200}),
                   shorts(0x9207, {5}), shorts(0x9209, {16}), shorts(0xA403, {1}), text(0x9000, "0232", 7),
                   shorts(0xA001, {1}), longs(0xA002, {16}), longs(0xA003, {8})}};
}

TEST(PlainJPEG, AnswersAsExifToolDoesForEveryPlainLayout) {
  // The expected answers come from the installed program, so there is nothing to compare with when
  // it is absent.
  if (!fs::exists("/usr/bin/exiftool")) GTEST_SKIP() << "ExifTool is not installed at /usr/bin";
  const testing::TemporaryDirectory folder;
  const Bytes body = pictureBody(folder.path());
  // Whether 1234 is printed with quotes matters, because a JSON number and a JSON string decode to
  // different values.
  EXIF lookAlikes{.ifd0 = {ascii(0x013B, "true"), ascii(0x010F, "1234"), ascii(0x0110, "1e5"),
                           text(0x8298, std::string(" \0Ed Itor\0", 10), 7)},
                  .exif = {rational(0x829A, 1, 100000), rational(0x9204, 5, 10, 10), shorts(0x9209, {0})}};
  EXIF withoutThumbnail{.exif = {ascii(0x9003, "2026:01:02 03:04:05")},
                        .ifd1 = {shorts(0x0103, {6}), rational(0x011A, 72, 1), rational(0x011B, 72, 1)}};
  // Values of other types and counts than the usual ones.
  Entry twoSigned = units(0x9204, 10, 4, {1, 3, 0xFFFFFFFFu, 3});
  // units() counted four 32-bit halves, which are two rationals: 1/3 and -1/3.
  twoSigned.count = 2;
  Entry twoExposures = units(0x829A, 5, 4, {1, 2, 1, 4});
  twoExposures.count = 2;
  // Repeated values, signed types and an orientation stored with two numbers. The length of 27 for
  // the date takes in the literal's own closing NUL, after two blanks, a NUL and "junk".
  EXIF otherTypes{.ifd0 = {shorts(0x0112, {6, 3}), shorts(0xA403, {1}), ascii(0x010F, "Make  \n")},
                  .exif = {twoSigned, twoExposures, units(0x8827, 9, 4, {0xFFFFFFFDu}), units(0x9207, 1, 1, {5}),
                           longs(0x9209, {0x41}), units(0x8822, 8, 2, {0xFFFF}),
                           text(0x9003, std::string("2026:03:03 10:00:00  \0junk", 27))}};
  // "1e1000" is too large for a double, and "00" is not a JSON number because of its leading zero,
  // though both look numeric.
  EXIF extremes{.ifd0 = {ascii(0x013B, "1234567890123456"), ascii(0x010F, "1e1000"), text(0x0110, "00"),
                         text(0x8298, std::string("A\0B\0C\0", 6))},
                .exif = {rational(0x829A, 1, 0xFFFFFFFFu), rational(0x9204, 0xFFFFFFFFu, 1),
                         units(0x8827, 5, 4, {100, 1}), ascii(0x9011, "-5")}};
  EXIF elsewhere{.exif = {ascii(0x010F, "In EXIF"), rational(0x829A, 1, 7)}, .ifd1 = {shorts(0x0112, {8})}};
  const std::vector<Case> cases = {
      {"a date alone", {jfif(), exifSegment({.exif = {ascii(0x9003, "2026:03:03 10:00:00")}})}},
      {"every tag answered, little-endian", {jfif(), exifSegment(everyTag(true))}},
      {"every tag answered, big-endian", {exifSegment(everyTag(false))}},
      {"values that look like JSON numbers and booleans", {jfif(), exifSegment(lookAlikes)}},
      {"no EXIF block", {jfif()}},
      {"an ICC profile, Adobe's segment and a comment",
       {jfif(), exifSegment({.ifd0 = {ascii(0x010F, "Maker")}}),
        segment(0xE2, withPrefix({"ICC_PROFILE\0\1\1", 14}, Bytes(64, 7))), segment(0xEE, withPrefix("Adobe", Bytes(7, 0))),
        segment(0xFE, withPrefix("a comment", {}))}},
      {"a second directory without a thumbnail", {jfif(), exifSegment(withoutThumbnail)}},
      {"the size alone", {jfif()}, {}, {"ImageWidth", "ImageHeight"}},
      {"values of other types and counts", {jfif(), exifSegment(otherTypes)}},
      {"extreme numbers and look-alikes", {jfif(), exifSegment(extremes)}},
      {"tags in the EXIF directory and IFD 1 alone", {jfif(), exifSegment(elsewhere)}},
      {"an ICC profile without a metadata dictionary", {jfif(), iccSegment(iccProfile())}},
      {"a path of \"quotes\", \\ and caf\xC3\xA9", {jfif()}},
  };
  auto exifTool = ExifToolStayOpen::make(ExifToolScript());
  testing::ScriptedBackend parsed;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder.path() / (std::string(c.name) + ".jpg");
    writeJPEGFile(path, c.segments, body);
    const auto answer = plainJPEGAnswer(path.string(), c.tags);
    // An assertion, because the answer is dereferenced below.
    ASSERT_TRUE(answer.has_value());
    std::vector<std::string> arguments;
    for (const auto& tag : c.tags) arguments.push_back("-" + tag);
    arguments.insert(arguments.end(), {"-b", "-s"});
    parsed.outputs = {*answer};
    // ScriptedBackend picks its output by the number of commands recorded, so the count has to
    // return to zero for each case.
    parsed.commands.clear();
    parsed.outputs.push_back(exifTool->executeRead(arguments, path.string()));
    // The order matters: the first call consumes our answer and the second ExifTool's. Both go
    // through the same parser, so what is compared is the decoded values and not the printed text.
    const ExifToolDictionary ours = readDictionary(parsed, {});
    const ExifToolDictionary theirs = readDictionary(parsed, {});
    EXPECT_EQ(ours, theirs) << *answer << "\nExifTool: " << parsed.outputs[1];
    // Keeps two equal but empty dictionaries from passing.
    EXPECT_TRUE(ours.contains("SourceFile"));
  }
}

TEST(PlainJPEG, LeavesToExifToolWhatMoreThanTheEXIFBlockMayAnswer) {
  const testing::TemporaryDirectory folder;
  const Bytes body = pictureBody(folder.path());
  // The block always holds a date, which alone is answered in the test above, so the added entry
  // is what makes the difference.
  const auto exifWith = [](Entry entry, bool inIFD0 = false) {
    EXIF layout{.exif = {ascii(0x9003, "2026:03:03 10:00:00")}};
    (inIFD0 ? layout.ifd0 : layout.exif).push_back(std::move(entry));
    return exifSegment(layout);
  };
  // The two orientations agree, and the file is still left to ExifTool.
  EXIF twice{.ifd0 = {shorts(0x0112, {1})}, .exif = {ascii(0x9003, "2026:03:03 10:00:00")},
             .ifd1 = {shorts(0x0112, {1})}};
  // 0x0201 and 0x0202 are the thumbnail's offset and length; a second directory without them is
  // answered in the test above.
  EXIF thumbnail{.exif = {ascii(0x9003, "2026:03:03 10:00:00")},
                 .ifd1 = {shorts(0x0103, {6}), longs(0x0201, {8}), longs(0x0202, {2})}};
  Bytes outOfItsBlock = exifSegment({.exif = {ascii(0x9003, "2026:03:03 10:00:00")}});
  // Skips the marker and length (4), the "Exif" prefix (6) and the first half of the TIFF header
  // (4) to reach the low byte of IFD0's offset. The stream is 64 bytes long: 8 of header, two
  // directories of 18 and a date of 20. An offset of 0x40 therefore points just behind its last
  // byte.
  outOfItsBlock[4 + 6 + 4] = 0x40;  // IFD0 past the block's end
  const Bytes xmp = segment(0xE1, withPrefix({"http://ns.adobe.com/xap/1.0/\0<x/>", 33}, {}));
  // The dictionary's key yields a second source for Make, one of the tags the import asks for.
  const Bytes profileWithMake = iccProfile("make");
  // What ExifTool takes for a trailer by the file's last bytes, here in a
  // table after the scan: a Canon recipe's footer, an AXS trailer's mark.
  const Bytes recipeFooter = segment(0xDB, withPrefix({"CANON OPTIONAL DATA\0", 20}, Bytes(42, 0)));
  // Eight bytes follow the mark: these six and the end marker.
  const Bytes axsMark = segment(0xDB, withPrefix("quantisation", withPrefix("AXS!", Bytes(6, 0))));
  // A damaged file of many tiny segments (each would cost a read of the
  // rest of the file) or of fill bytes (a read each).
  Bytes manyTables;
  // Each is a restart interval of zero, six bytes in all, with a length of 4 that covers itself
  // and the two bytes after it.
  for (int i = 0; i < 300; ++i) manyTables.insert(manyTables.end(), {0xFF, 0xDD, 0x00, 0x04, 0x00, 0x00});
  const std::vector<Case> cases = {
      {"an aperture", {jfif(), exifWith(rational(0x829D, 28, 10))}},
      {"maker notes", {jfif(), exifWith(text(0x927C, "Nikon\0\2\0\0\0", 7))}},
      {"a GPS directory", {jfif(), exifSegment({.exif = {ascii(0x9003, "2026:03:03 10:00:00")},
                                                .gps = {units(0x0000, 1, 1, {2, 3, 0, 0})}})}},
      {"a rating", {jfif(), exifWith(shorts(0x4746, {5}), true)}},
      {"an EXIF thumbnail", {jfif(), exifSegment(thumbnail)}},
      {"an orientation in two directories", {jfif(), exifSegment(twice)}},
      {"an image size in its EXIF block", {jfif(), exifWith(longs(0x0100, {16}), true)}},
      {"XMP", {jfif(), exifWith(ascii(0x010F, "Maker"), true), xmp}},
      {"a Photoshop segment", {jfif(), segment(0xED, withPrefix("Photoshop 3.0", Bytes(4, 0)))}},
      {"two EXIF blocks", {jfif(), exifWith(ascii(0x010F, "A"), true), exifWith(ascii(0x010F, "B"), true)}},
      {"bytes after its end", {jfif()}, {'A', 'X', 'S', '!'}},
      {"a make beyond ASCII", {jfif(), exifWith(ascii(0x010F, "Caf\xC3\xA9"), true)}},
      {"an empty artist", {jfif(), exifWith(ascii(0x013B, "  "), true)}},
      {"an exposure over zero", {jfif(), exifWith(rational(0x829A, 1, 0))}},
      {"a directory outside its block", {jfif(), outOfItsBlock}},
      {"a tag not answered here", {jfif()}, {}, {"Make", "Software"}},
      {"no frame", {jfif()}, {}, kImportTags, false},
      {"an exposure compensation of shorts (read as a rational)", {jfif(), exifWith(shorts(0x9204, {1, 0, 2, 0}))}},
      {"an exposure compensation of one long", {jfif(), exifWith(longs(0x9204, {1}))}},
      {"an ICC profile with a metadata dictionary", {jfif(), iccSegment(profileWithMake)}},
      {"the same profile in the EXIF block",
       {jfif(), exifWith(text(0x8773, std::string(profileWithMake.begin(), profileWithMake.end()), 7), true)}},
      {"a profile in two segments", {jfif(), iccSegment(iccProfile()), iccSegment(iccProfile())}},
      {"a Canon recipe's footer at its end", {jfif()}, {}, kImportTags, true, recipeFooter},
      {"an AXS trailer's mark at its end", {jfif()}, {}, kImportTags, true, axsMark},
      {"hundreds of tables after its scan", {jfif()}, {}, kImportTags, true, manyTables},
      {"a marker after thousands of fill bytes", {Bytes(4096, 0xFF), jfif()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path path = folder.path() / (std::string(c.name) + ".jpg");
    // Without a body there is no frame header, and so no image size to answer with.
    Bytes rest = c.body ? withTables(body, c.tables) : Bytes{0xFF, 0xD9};
    rest.insert(rest.end(), c.after.begin(), c.after.end());
    writeJPEGFile(path, c.segments, rest);
    EXPECT_FALSE(plainJPEGAnswer(path.string(), c.tags).has_value());
  }
  // Cut short inside its scan, and a PNG named as a JPEG.
  const fs::path cut = folder.path() / "cut.jpg";
  {
    Bytes file{0xFF, 0xD8};
    const Bytes j = jfif();
    file.insert(file.end(), j.begin(), j.end());
    // Takes off the end marker and the eight bytes ahead of it.
    file.insert(file.end(), body.begin(), body.end() - 10);
    std::ofstream(cut, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
  }
  EXPECT_FALSE(plainJPEGAnswer(cut.string(), kImportTags).has_value());
  const fs::path png = folder.path() / "png.jpg";
  std::ofstream(png, std::ios::binary) << "\x89PNG\r\n\x1a\n";
  EXPECT_FALSE(plainJPEGAnswer(png.string(), kImportTags).has_value());
  // A frame header of five bytes (ExifTool gives no size), and a path
  // ExifTool prints in base64 (U+FFFF in its name).
  Bytes shortFrame{0xFF, 0xD8};
  const Bytes j = jfif();
  shortFrame.insert(shortFrame.end(), j.begin(), j.end());
  // Copies the body segment by segment up to the frame header (0xC0), which is replaced by a
  // shorter one; the rest follows in one piece.
  for (std::size_t at = 0; at + 4 <= body.size();) {
    const std::size_t length = std::size_t{body[at + 2]} << 8 | body[at + 3];
    if (body[at + 1] == 0xC0) {
      // A length of 7 covers itself and five bytes: the precision, height and width. The component
      // list that normally follows is dropped.
      shortFrame.insert(shortFrame.end(), {0xFF, 0xC0, 0, 7});
      shortFrame.insert(shortFrame.end(), body.begin() + static_cast<std::ptrdiff_t>(at + 4),
                        body.begin() + static_cast<std::ptrdiff_t>(at + 9));
      shortFrame.insert(shortFrame.end(), body.begin() + static_cast<std::ptrdiff_t>(at + 2 + length), body.end());
      break;
    }
    shortFrame.insert(shortFrame.end(), body.begin() + static_cast<std::ptrdiff_t>(at),
                      body.begin() + static_cast<std::ptrdiff_t>(at + 2 + length));
    at += 2 + length;
  }
  const fs::path frame = folder.path() / "short frame.jpg";
  std::ofstream(frame, std::ios::binary)
      .write(reinterpret_cast<const char*>(shortFrame.data()), static_cast<std::streamsize>(shortFrame.size()));
  EXPECT_FALSE(plainJPEGAnswer(frame.string(), kImportTags).has_value());
  Bytes plain{0xFF, 0xD8};
  plain.insert(plain.end(), j.begin(), j.end());
  plain.insert(plain.end(), body.begin(), body.end());
  // Both files have the same bytes, so the name alone decides; the ordinary name shows that the
  // content is otherwise answerable.
  for (const std::string name : {"name.jpg", "name\xEF\xBF\xBF.jpg"}) {
    std::ofstream(folder.path() / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(plain.data()), static_cast<std::streamsize>(plain.size()));
    EXPECT_EQ(plainJPEGAnswer((folder.path() / name).string(), kImportTags).has_value(), name == "name.jpg") << name;
  }
}

// A runner told to answer plain JPEGs (as the shared one is) answers one
// without a command and asks ExifTool for one it is not sure of; a runner
// not told so runs its command for both.
TEST(PlainJPEG, ReadsOfAPlainJPEGRunNoCommandOnTheRunnersThatAnswerThem) {
  const testing::TemporaryDirectory folder;
  const Bytes body = pictureBody(folder.path());
  const auto write = [&](const std::string& name, const std::vector<Bytes>& segments) {
    const fs::path path = folder.path() / name;
    writeJPEGFile(path, segments, body);
    return path.string();
  };
  const std::string plain = write("plain.jpg", {jfif(), exifSegment({.ifd0 = {ascii(0x010F, "Scanner Co")}})});
  // The aperture entry (0x829D) is what makes this file one for ExifTool, as in the test above.
  const std::string camera =
      write("camera.jpg", {jfif(), exifSegment({.ifd0 = {ascii(0x010F, "Camera Co")}, .exif = {rational(0x829D, 4, 1)}})});
  // Collects lines that start with a slash as files until an -execute line arrives, then logs one
  // run and prints the JSON with a ready mark repeating the command's number. Output is unbuffered
  // (`$| = 1`), because the script keeps running and the reader would otherwise wait for a reply
  // still held in its buffer.
  const testing::FakeExifTool fake(R"(
    $| = 1;
    my @files;
    while (my $line = <STDIN>) {
      chomp $line;
      push @files, $line if $line =~ m{^/};
      next unless $line =~ /^-execute(\d*)/;
      open(my $runs, '>>', "$dir/runs"); print $runs "run\n"; close($runs);
      print "[", join(",", map { "{\"SourceFile\": \"$_\", \"Make\": \"From ExifTool\"}" } @files), "]\n{ready$1}\n";
      @files = ();
    })");
  const ExifToolTypedRequest<std::string> make{{"MakeTag", {"Make"}},
                                               [](const ExifToolDictionary& v) -> std::optional<std::string> {
                                                 const auto found = v.find("Make");
                                                 return found == v.end() ? std::nullopt : found->second.string;
                                               }};
  auto runner = ExifToolStayOpen::make(fake.script());
  runner->answerPlainJPEGs();
  // The file says "Scanner Co" and the script "From ExifTool", so the value itself shows who
  // answered.
  EXPECT_EQ(make.value(readAll(*runner, {&make}, plain)), "Scanner Co");
  EXPECT_EQ(fake.runs(), 0);
  EXPECT_EQ(make.value(readAll(*runner, {&make}, camera)), "From ExifTool");
  EXPECT_EQ(fake.runs(), 1);

  // Uses the same script folder, so its run is added to the one already counted.
  auto untold = ExifToolStayOpen::make(fake.script());
  EXPECT_EQ(make.value(readAll(*untold, {&make}, plain)), "From ExifTool");
  EXPECT_EQ(fake.runs(), 2);
  EXPECT_TRUE(ExifToolStayOpen::shared()->answersPlainJPEGsItself());
}

}  // namespace
}  // namespace pelora
