#include "ExifTool/PlainJPEG.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>

#include "Coding/UTF8.h"
#include "TIFFDirectories/TIFFDirectories.h"
#include "UserFiles/UserFiles.h"

namespace pelora {

namespace {

// Larger files are left to ExifTool: their scans are read to their end
// here, and a plain JPEG that large is rare.
constexpr std::uint64_t kLargestFile = 64ull << 20;
constexpr std::size_t kChunk = 256 * 1024;
// Real JPEGs hold a few dozen segments and a few fill bytes before a marker;
// a file of thousands of tiny segments or of fill is left to ExifTool rather
// than read a chunk or a byte at a time.
constexpr std::size_t kMostSegments = 256, kMostFillBytes = 1024;

enum class Conversion {
  text,         // a string cut at its first NUL
  trimmedText,  // and trailing blanks trimmed (RawConv of Make, Model, Artist)
  copyright,    // photographer and editor joined by a line break
  number,       // "#": the stored numbers, rationals divided
  signedNumber, // the same, rationals read as signed whatever their stored type
};

struct Served {
  std::uint16_t tag;
  const char* printed;  // the key ExifTool prints with "-s"
  Conversion conversion;
};

// The tags read from the EXIF block, by the name readers ask them with.
const std::map<std::string_view, Served>& servedTags() {
  static const std::map<std::string_view, Served> tags = {
      {"Make", {0x010F, "Make", Conversion::trimmedText}},
      {"EXIF:Model", {0x0110, "Model", Conversion::trimmedText}},
      {"Artist", {0x013B, "Artist", Conversion::trimmedText}},
      {"Copyright", {0x8298, "Copyright", Conversion::copyright}},
      {"EXIF:DateTimeOriginal", {0x9003, "DateTimeOriginal", Conversion::text}},
      {"EXIF:OffsetTimeOriginal", {0x9011, "OffsetTimeOriginal", Conversion::text}},
      {"EXIF:ExposureTime#", {0x829A, "ExposureTime", Conversion::number}},
      {"EXIF:ExposureCompensation#", {0x9204, "ExposureCompensation", Conversion::signedNumber}},
      {"EXIF:ExposureProgram#", {0x8822, "ExposureProgram", Conversion::number}},
      {"EXIF:ISO#", {0x8827, "ISO", Conversion::number}},
      {"EXIF:MeteringMode#", {0x9207, "MeteringMode", Conversion::number}},
      {"Flash#", {0x9209, "Flash", Conversion::number}},
      {"EXIF:WhiteBalance#", {0xA403, "WhiteBalance", Conversion::number}},
      {"Orientation#", {0x0112, "Orientation", Conversion::number}},
  };
  return tags;
}

// Tags whose every source a plain JPEG lacks (TIFFDirectories::plain keeps
// out the aperture, focal-length, subject-distance, lens and rating tags,
// maker notes and XMP; the GPS directory is kept out below; the composite
// tags need those).
bool neverInAPlainJPEG(std::string_view tag) {
  static constexpr std::array<std::string_view, 19> absent = {
      "EXIF:FNumber#",  "Aperture#",    "EXIF:FocalLength#", "EXIF:FocalLengthIn35mmFormat#",
      "FocalLengthIn35mmFormat#", "FocalLengthIn35mmFormat", "LensID", "Lens", "LensMake", "LensModel",
      "Rating",         "FocusDistance*", "SubjectDistance*", "FocusPosition2", "ApproximateFocusDistance",
      "GPSLatitude#",   "GPSLongitude#", "GPSAltitude#",     "GPSAltitudeRef#"};
  return std::find(absent.begin(), absent.end(), tag) != absent.end();
}

// The file as it was opened: reads stop at the size it had then. Its first
// bytes, where the segments lie, are read once: the walk asks a marker, a
// length or a segment at a time.
class Reader {
 public:
  Reader(const UserFile& file, std::uint64_t size) : file_(file), size_(size) {
    head_.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size_, kHead)));
    if (!file_.readAt(0, head_.data(), head_.size())) head_.clear();
  }
  std::uint64_t size() const { return size_; }
  // `count` bytes at `at` into `into`; false past the end or on a failed read.
  bool read(std::uint64_t at, void* into, std::uint64_t count) const {
    if (at > size_ || count > size_ - at) return false;
    if (at + count <= head_.size()) {
      if (count > 0) std::memcpy(into, head_.data() + at, static_cast<std::size_t>(count));
      return true;
    }
    return file_.readAt(at, into, static_cast<std::size_t>(count));
  }

 private:
  static constexpr std::uint64_t kHead = 64 * 1024;
  const UserFile& file_;
  std::uint64_t size_;
  std::vector<std::uint8_t> head_;
};

struct Layout {
  std::vector<std::uint8_t> exif;  // the TIFF stream of the EXIF block; empty without one
  std::uint16_t width = 0, height = 0;
  std::uint64_t scanData = 0;      // where the first scan's data starts
};

bool startsWith(const std::vector<std::uint8_t>& data, std::string_view prefix) {
  return data.size() >= prefix.size() && std::memcmp(data.data(), prefix.data(), prefix.size()) == 0;
}

bool isFrameMarker(std::uint8_t m) { return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC; }

// Whether an ICC profile's tag table holds a metadata dictionary: ExifTool
// makes a tag of each of its keys ("Make", "Rating", anything), so such a
// profile may answer any tag asked.
bool iccProfileHoldsMetadata(const std::vector<std::uint8_t>& profile) {
  constexpr std::size_t kTable = 128;
  if (profile.size() < kTable + 4) return false;
  const std::uint32_t count = std::uint32_t{profile[kTable]} << 24 | std::uint32_t{profile[kTable + 1]} << 16 |
                              std::uint32_t{profile[kTable + 2]} << 8 | profile[kTable + 3];
  for (std::size_t i = 0; i < count && kTable + 4 + 12 * i + 4 <= profile.size(); ++i)
    if (std::memcmp(profile.data() + kTable + 4 + 12 * i, "meta", 4) == 0) return true;
  return false;
}

// Finds the marker after the entropy-coded data from `at` (stuffed bytes and
// restart markers are data); its offset (of the 0xFF) and code.
std::optional<std::pair<std::uint64_t, std::uint8_t>> nextMarkerAfterData(const Reader& file, std::uint64_t at) {
  std::vector<std::uint8_t> chunk;
  bool pendingFF = false;
  std::uint64_t ffAt = 0;
  while (at < file.size()) {
    const std::uint64_t n = std::min<std::uint64_t>(kChunk, file.size() - at);
    chunk.resize(n);
    if (!file.read(at, chunk.data(), n)) return std::nullopt;
    for (std::size_t i = 0; i < n; ++i) {
      const std::uint8_t b = chunk[i];
      if (pendingFF) {
        if (b == 0xFF) {
          ffAt = at + i;  // fill
          continue;
        }
        pendingFF = false;
        if (b == 0x00 || (b >= 0xD0 && b <= 0xD7)) continue;
        return std::pair{ffAt, b};
      }
      if (b == 0xFF) {
        pendingFF = true;
        ffAt = at + i;
      } else {
        const void* found = std::memchr(chunk.data() + i, 0xFF, n - i);
        if (found == nullptr) break;
        i = static_cast<std::size_t>(static_cast<const std::uint8_t*>(found) - chunk.data()) - 1;
      }
    }
    at += n;
  }
  return std::nullopt;
}

// The segments before the first scan when they are plain as PlainJPEG.h has
// it; nothing else.
std::optional<Layout> plainHead(const Reader& file) {
  std::uint8_t soi[2];
  if (!file.read(0, soi, 2) || soi[0] != 0xFF || soi[1] != 0xD8) return std::nullopt;
  Layout layout;
  bool sawFrame = false, sawApp1 = false, sawICCProfile = false;
  std::uint64_t at = 2;
  std::vector<std::uint8_t> data;
  for (std::size_t segments = 0;; ++segments) {
    if (segments == kMostSegments) return std::nullopt;
    std::uint8_t byte = 0;
    if (!file.read(at, &byte, 1) || byte != 0xFF) return std::nullopt;
    for (std::size_t fill = 0; byte == 0xFF; ++fill)
      if (fill == kMostFillBytes || !file.read(++at, &byte, 1)) return std::nullopt;
    const std::uint8_t marker = byte;
    std::uint8_t lengthBytes[2];
    if (!file.read(at + 1, lengthBytes, 2)) return std::nullopt;
    const std::uint16_t length = static_cast<std::uint16_t>(lengthBytes[0] << 8 | lengthBytes[1]);
    if (length < 2) return std::nullopt;
    const std::uint64_t dataAt = at + 3, dataEnd = at + 1 + length;
    if (dataEnd > file.size()) return std::nullopt;
    const auto readData = [&](std::uint64_t count) {
      data.resize(std::min<std::uint64_t>(count, dataEnd - dataAt));
      return file.read(dataAt, data.data(), data.size());
    };
    switch (marker) {
      case 0xE0:
        if (!readData(5) || !(startsWith(data, {"JFIF\0", 5}) || startsWith(data, {"JFXX\0", 5}))) return std::nullopt;
        break;
      case 0xE1:
        if (sawApp1 || !readData(dataEnd - dataAt) || !startsWith(data, {"Exif\0\0", 6})) return std::nullopt;
        sawApp1 = true;
        layout.exif.assign(data.begin() + 6, data.end());
        break;
      case 0xE2:
        // One segment: the chunks of a larger profile ExifTool joins in
        // their own order.
        if (sawICCProfile || !readData(dataEnd - dataAt) || !startsWith(data, {"ICC_PROFILE\0", 12}) ||
            data.size() < 14 || iccProfileHoldsMetadata({data.begin() + 14, data.end()}))
          return std::nullopt;
        sawICCProfile = true;
        break;
      case 0xEE:
        if (!readData(5) || !startsWith(data, "Adobe")) return std::nullopt;
        break;
      case 0xFE: case 0xDB: case 0xC4: case 0xDD: case 0xCC:
        break;
      case 0xDA:
        break;
      default:
        // ExifTool takes no size from a frame header of fewer than six bytes.
        if (!isFrameMarker(marker) || sawFrame) return std::nullopt;
        if (!readData(6) || data.size() < 6) return std::nullopt;
        sawFrame = true;
        layout.height = static_cast<std::uint16_t>(data[1] << 8 | data[2]);
        layout.width = static_cast<std::uint16_t>(data[3] << 8 | data[4]);
        break;
    }
    at = dataEnd;
    if (marker == 0xDA) break;
  }
  if (!sawFrame) return std::nullopt;
  layout.scanData = at;
  return layout;
}

// Whether the file holds only further scans and their tables from `at` on,
// up to an end marker that ends the file, and ends in no trailer ExifTool
// recognises by its last bytes: it looks there whatever comes before (an
// AXS trailer's mark 12 bytes from the end, a Canon recipe's footer 64).
bool endsPlainly(const Reader& file, std::uint64_t at) {
  for (std::size_t segments = 0;; ++segments) {
    if (segments == kMostSegments) return false;
    const auto next = nextMarkerAfterData(file, at);
    if (!next) return false;
    const auto [markerAt, marker] = *next;
    if (marker == 0xD9) {
      if (markerAt + 2 != file.size()) return false;
      break;
    }
    if (marker != 0xC4 && marker != 0xDB && marker != 0xDD && marker != 0xDA && marker != 0xDC) return false;
    std::uint8_t lengthBytes[2];
    if (!file.read(markerAt + 2, lengthBytes, 2)) return false;
    const std::uint16_t length = static_cast<std::uint16_t>(lengthBytes[0] << 8 | lengthBytes[1]);
    if (length < 2 || markerAt + 2 + length > file.size()) return false;
    at = markerAt + 2 + length;
  }
  std::array<std::uint8_t, 64> last{};
  const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(last.size(), file.size()));
  if (!file.read(file.size() - n, last.data(), n)) return false;
  constexpr std::string_view recipe{"CANON OPTIONAL DATA\0", 20};
  if (n >= recipe.size() && std::memcmp(last.data(), recipe.data(), recipe.size()) == 0) return false;
  const std::uint8_t* axs = last.data() + n - std::min<std::size_t>(n, 12);
  return !(n >= 12 && std::memcmp(axs, "AXS", 3) == 0 && (axs[3] == '!' || axs[3] == '*'));
}

struct ByteOrder {
  bool little;
  std::uint16_t u16(const std::uint8_t* p) const {
    return little ? static_cast<std::uint16_t>(p[0] | p[1] << 8) : static_cast<std::uint16_t>(p[0] << 8 | p[1]);
  }
  std::uint32_t u32(const std::uint8_t* p) const {
    return little ? std::uint32_t{p[0]} | std::uint32_t{p[1]} << 8 | std::uint32_t{p[2]} << 16 | std::uint32_t{p[3]} << 24
                  : std::uint32_t{p[3]} | std::uint32_t{p[2]} << 8 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[0]} << 24;
  }
};

bool isPrintable(std::string_view text, bool lineBreaks) {
  return std::all_of(text.begin(), text.end(), [&](char c) {
    const auto u = static_cast<unsigned char>(c);
    return (u >= 0x20 && u <= 0x7E) || (lineBreaks && c == '\n');
  });
}

// Perl's s/ *\0/<with>/ once: the blanks before the first NUL and the NUL.
bool replaceFirstNUL(std::string& text, std::string_view with, bool truncate) {
  const auto nul = text.find('\0');
  if (nul == std::string::npos) return false;
  auto start = nul;
  while (start > 0 && text[start - 1] == ' ') --start;
  if (truncate) text.erase(start);
  else text.replace(start, nul + 1 - start, with);
  return true;
}

// The value as ExifTool gives it; nothing where ExifTool's own must be asked.
std::optional<std::string> converted(const TIFFDirectories& directories, const TIFFDirectories::Entry& entry,
                                     Conversion conversion, ByteOrder order) {
  const auto bytes = directories.bytes(entry);
  if (!bytes || entry.count == 0) return std::nullopt;
  switch (conversion) {
    case Conversion::text:
    case Conversion::trimmedText: {
      if (entry.type != 2) return std::nullopt;
      std::string text(bytes->begin(), bytes->end());
      if (const auto nul = text.find('\0'); nul != std::string::npos) text.erase(nul);
      if (conversion == Conversion::trimmedText)
        while (!text.empty() && std::strchr(" \t\n\r\f\v", text.back()) != nullptr) text.pop_back();
      if (text.empty() || !isPrintable(text, false)) return std::nullopt;
      return text;
    }
    case Conversion::copyright: {
      if (entry.type != 2 && entry.type != 7) return std::nullopt;
      std::string text(bytes->begin(), bytes->end());
      // Line breaks of its own would meet ExifTool's "\n$" in ways not
      // followed here.
      if (text.find_first_of("\n\r") != std::string::npos) return std::nullopt;
      replaceFirstNUL(text, "\n", false);
      replaceFirstNUL(text, "", true);
      if (!text.empty() && text.back() == '\n') text.pop_back();
      if (text.empty() || !isPrintable(text, true)) return std::nullopt;
      return text;
    }
    case Conversion::number:
    case Conversion::signedNumber: {
      std::string text;
      // ExifTool reads the exposure compensation's bytes as signed rationals
      // whatever their type: bytes of another type it reads in ways not
      // followed here.
      if (conversion == Conversion::signedNumber && entry.type != 5 && entry.type != 10) return std::nullopt;
      const std::size_t size = entry.type == 3 || entry.type == 8 ? 2 : entry.type == 5 || entry.type == 10 ? 8
                               : entry.type == 4 || entry.type == 9 ? 4 : entry.type == 1 || entry.type == 6 ? 1 : 0;
      if (size == 0 || bytes->size() != size * entry.count) return std::nullopt;
      for (std::uint32_t i = 0; i < entry.count; ++i) {
        const std::uint8_t* p = bytes->data() + i * size;
        char number[40];
        switch (entry.type) {
          case 1: std::snprintf(number, sizeof number, "%u", unsigned{p[0]}); break;
          case 6: std::snprintf(number, sizeof number, "%d", int{static_cast<std::int8_t>(p[0])}); break;
          case 3: std::snprintf(number, sizeof number, "%u", unsigned{order.u16(p)}); break;
          case 8: std::snprintf(number, sizeof number, "%d", int{static_cast<std::int16_t>(order.u16(p))}); break;
          case 4: std::snprintf(number, sizeof number, "%lu", static_cast<unsigned long>(order.u32(p))); break;
          case 9: std::snprintf(number, sizeof number, "%ld", static_cast<long>(static_cast<std::int32_t>(order.u32(p)))); break;
          default: {
            // ExifTool: numerator / denominator, RoundFloat to 10 digits.
            const bool isSigned = entry.type == 10 || conversion == Conversion::signedNumber;
            const double numerator = isSigned ? static_cast<double>(static_cast<std::int32_t>(order.u32(p)))
                                              : static_cast<double>(order.u32(p));
            const double denominator = isSigned ? static_cast<double>(static_cast<std::int32_t>(order.u32(p + 4)))
                                                : static_cast<double>(order.u32(p + 4));
            if (denominator == 0) return std::nullopt;
            std::snprintf(number, sizeof number, "%.10g", numerator / denominator);
          }
        }
        if (i > 0) text += ' ';
        text += number;
      }
      return text;
    }
  }
  return std::nullopt;
}

// ExifTool's EscapeJSON: a JSON number or boolean as it stands, else a string.
bool looksLikeJSONNumber(std::string_view s) {
  std::size_t i = 0;
  const auto digits = [&](std::size_t least, std::size_t most) {
    std::size_t n = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && n < most) ++i, ++n;
    if (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return n >= least;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i >= s.size() || !std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  if (s[i] == '0') ++i;
  else if (!digits(1, 15)) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits(1, 16)) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    if (!digits(1, 3)) return false;
  }
  return i == s.size();
}

std::string jsonString(std::string_view value) {
  std::string out = "\"";
  for (const char c : value) {
    if (c == '"' || c == '\\') out += '\\', out += c;
    else if (c == '\n') out += "\\n";
    else out += c;
  }
  return out + '"';
}

// Whether `text` is UTF-8 without control characters, as a path ExifTool
// prints as it stands: well formed, and neither U+FFFE nor U+FFFF (such a
// path it prints in base64).
bool isPrintableUTF8(std::string_view text) {
  if (std::any_of(text.begin(), text.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 || u == 0x7F;
      }))
    return false;
  return isWellFormedUTF8(text) && text.find("\xEF\xBF\xBE") == std::string_view::npos &&
         text.find("\xEF\xBF\xBF") == std::string_view::npos;
}

std::string jsonValue(const std::string& value) {
  std::string lower(value);
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  if (lower == "true" || lower == "false") return lower;
  if (looksLikeJSONNumber(value)) return value;
  return jsonString(value);
}

}  // namespace

std::optional<std::string> plainJPEGAnswer(const std::string& absolutePath, const std::vector<std::string>& tags) {
  if (!isPrintableUTF8(absolutePath)) return std::nullopt;
  const auto& served = servedTags();
  for (const auto& tag : tags)
    if (tag != "ImageWidth" && tag != "ImageHeight" && !served.contains(tag) && !neverInAPlainJPEG(tag))
      return std::nullopt;

  std::optional<UserFile> opened;
  try {
    opened.emplace(UserFile::openPhoto(absolutePath));
  } catch (const std::exception&) {
    return std::nullopt;
  }
  // A regular file (openPhoto refuses anything else), read as large as it
  // was when opened.
  if (opened->size() > kLargestFile) return std::nullopt;
  const Reader file(*opened, opened->size());
  const auto layout = plainHead(file);
  if (!layout || layout->width == 0 || layout->height == 0) return std::nullopt;

  // The interoperability directory, which plain() keeps to its own few tags,
  // holds none of the tags answered.
  std::optional<TIFFDirectories> directories;
  ByteOrder order{true};
  if (!layout->exif.empty()) {
    order.little = layout->exif[0] == 'I';
    directories = TIFFDirectories::parse(layout->exif);
    if (!directories || !directories->plain()) return std::nullopt;
    for (const auto& entry : directories->entries()) {
      if (entry.directory == TIFFDirectories::Kind::gps || entry.tag == 0x0100 || entry.tag == 0x0101)
        return std::nullopt;
      // The ICC profiles ExifTool reads from an EXIF block.
      if (entry.tag == 0x8773 || entry.tag == 0xC68F || entry.tag == 0xC691) {
        const auto profile = directories->bytes(entry);
        if (!profile || iccProfileHoldsMetadata(*profile)) return std::nullopt;
      }
    }
  }

  std::string json = "[{\"SourceFile\":" + jsonString(absolutePath);
  const auto add = [&](std::string_view key, const std::string& value) {
    json += ",\"";
    json += key;
    json += "\":";
    json += value;
  };
  std::vector<std::string_view> printed;
  for (const auto& tag : tags) {
    if (tag == "ImageWidth" || tag == "ImageHeight") {
      const std::string_view key = tag;
      if (std::find(printed.begin(), printed.end(), key) != printed.end()) continue;
      printed.push_back(key);
      add(key, std::to_string(tag == "ImageWidth" ? layout->width : layout->height));
      continue;
    }
    const auto found = served.find(tag);
    if (found == served.end()) continue;  // never in a plain JPEG
    const Served& s = found->second;
    if (std::find(printed.begin(), printed.end(), std::string_view(s.printed)) != printed.end()) continue;
    printed.push_back(s.printed);
    if (!directories) continue;
    const auto entries = directories->entries(s.tag);
    if (entries.empty()) continue;
    if (entries.size() > 1) return std::nullopt;
    const auto value = converted(*directories, entries.front(), s.conversion, order);
    if (!value) return std::nullopt;
    add(s.printed, jsonValue(*value));
  }
  // Last, as it reads the whole file: the scans and what ends the file.
  if (!endsPlainly(file, layout->scanData)) return std::nullopt;
  return json + "}]";
}

}  // namespace pelora
