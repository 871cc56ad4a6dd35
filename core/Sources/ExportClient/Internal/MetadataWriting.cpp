#include "ExportClient/Internal/MetadataWriting.h"

#include <exiv2/exiv2.hpp>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <limits>
#include <algorithm>
#include <memory>
#include <stdexcept>

#include "Coding/UTF8.h"
#include "ImageIOMetadataBackend/Exiv2Setup.h"

namespace pelora {

namespace {

using ValuePtr = std::unique_ptr<Exiv2::Value>;

bool isGPSCoordinate(std::string_view key) {
  return key == "Exif.GPSInfo.GPSLatitude" || key == "Exif.GPSInfo.GPSLongitude" ||
         key == "Exif.GPSInfo.GPSDestLatitude" || key == "Exif.GPSInfo.GPSDestLongitude";
}

bool isVersion(std::string_view key) { return key == "Exif.Photo.ExifVersion" || key == "Exif.Photo.FlashpixVersion"; }

// The numbers of a text such as "24 70 2.8 2.8" or "07:05:03.5".
std::vector<double> numbersIn(const std::string& text) {
  std::vector<double> numbers;
  const char* p = text.c_str();
  while (*p) {
    char* end = nullptr;
    double value = std::strtod(p, &end);
    if (end == p) {
      ++p;
      continue;
    }
    if (std::isfinite(value)) numbers.push_back(value);
    p = end;
  }
  return numbers;
}

std::vector<double> numbersOf(const PropertyValue& value) {
  if (const auto* d = std::get_if<double>(&value)) return {*d};
  if (const auto* i = std::get_if<std::int64_t>(&value)) return {static_cast<double>(*i)};
  if (const auto* list = std::get_if<std::vector<std::int64_t>>(&value))
    return std::vector<double>(list->begin(), list->end());
  if (const auto* text = std::get_if<std::string>(&value)) return numbersIn(*text);
  return {};  // texts of a repeatable dataset, no numbers
}

// The closest fraction with a denominator of at most 1,000,000 (continued
// fractions): 0.004 is 1/250, 2.8 is 14/5.
template <class R, class Int>
R rationalFor(double value) {
  const double limit = static_cast<double>(std::numeric_limits<Int>::max());
  if (!std::isfinite(value) || std::fabs(value) > limit) return {0, 1};
  double x = std::fabs(value);
  long long h0 = 0, h1 = 1, k0 = 1, k1 = 0;
  for (int i = 0; i < 40; ++i) {
    const double a = std::floor(x);
    const long long h2 = static_cast<long long>(a) * h1 + h0, k2 = static_cast<long long>(a) * k1 + k0;
    if (k2 > 1000000 || static_cast<double>(h2) > limit) break;
    h0 = h1, h1 = h2, k0 = k1, k1 = k2;
    if (x - a < 1e-12 || std::fabs(static_cast<double>(h1) / static_cast<double>(k1) - std::fabs(value)) < 1e-12)
      break;
    x = 1.0 / (x - a);
  }
  if (k1 == 0) return {0, 1};
  const auto numerator = static_cast<Int>(value < 0 ? -h1 : h1);
  return {numerator, static_cast<Int>(k1)};
}

std::string textOf(const PropertyValue& value) {
  if (const auto* s = std::get_if<std::string>(&value)) return *s;
  std::string text;
  for (double number : numbersOf(value)) {
    char buffer[32];
    if (number == std::trunc(number) && std::fabs(number) < 1e15)
      std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(number));
    else
      std::snprintf(buffer, sizeof buffer, "%.10g", number);
    if (!text.empty()) text += ' ';
    text += buffer;
  }
  return text;
}

// The property as a value of the tag's own type; null when it cannot be one.
ValuePtr exifValue(const Exiv2::ExifKey& key, const PropertyValue& value) {
  const Exiv2::TypeId type = key.defaultTypeId();
  ValuePtr out(Exiv2::Value::create(type).release());
  const std::string name = key.key();
  if (isGPSCoordinate(name)) {
    const auto numbers = numbersOf(value);
    if (numbers.size() != 1) return nullptr;
    const double degrees = std::fabs(numbers[0]);
    const double wholeDegrees = std::floor(degrees);
    const double minutes = (degrees - wholeDegrees) * 60;
    const double wholeMinutes = std::floor(minutes);
    const double seconds = (minutes - wholeMinutes) * 60;
    auto rationals = std::make_unique<Exiv2::URationalValue>();
    rationals->value_.push_back({static_cast<std::uint32_t>(wholeDegrees), 1});
    rationals->value_.push_back({static_cast<std::uint32_t>(wholeMinutes), 1});
    rationals->value_.push_back({static_cast<std::uint32_t>(std::llround(seconds * 10000)), 10000});
    return rationals;
  }
  switch (type) {
    case Exiv2::asciiString:
    case Exiv2::string: {
      if (out->read(textOf(value)) != 0) return nullptr;
      return out;
    }
    case Exiv2::comment: {
      // UTF-8 beyond ASCII is written as Unicode (UCS-2); a text of other
      // bytes (Latin-1, which a source declared ASCII) keeps its bytes
      // under the ASCII code, as UCS-2 could not hold them.
      const std::string text = textOf(value);
      const bool ascii = std::all_of(text.begin(), text.end(), [](unsigned char c) { return c < 0x80; });
      const bool unicode = !ascii && isWellFormedUTF8(text);
      if (out->read((unicode ? "charset=Unicode " : "charset=Ascii ") + text) != 0) return nullptr;
      return out;
    }
    case Exiv2::unsignedRational: {
      auto rationals = std::make_unique<Exiv2::URationalValue>();
      for (double number : numbersOf(value)) {
        if (number < 0) return nullptr;
        rationals->value_.push_back(rationalFor<Exiv2::URational, std::uint32_t>(number));
      }
      if (rationals->value_.empty()) return nullptr;
      return rationals;
    }
    case Exiv2::signedRational: {
      auto rationals = std::make_unique<Exiv2::RationalValue>();
      for (double number : numbersOf(value)) rationals->value_.push_back(rationalFor<Exiv2::Rational, std::int32_t>(number));
      if (rationals->value_.empty()) return nullptr;
      return rationals;
    }
    case Exiv2::undefined: {
      std::string text;
      if (isVersion(name) && !std::holds_alternative<std::string>(value)) {
        const auto numbers = numbersOf(value);
        if (numbers.size() != 1 || numbers[0] < 0 || numbers[0] > 9999) return nullptr;
        char digits[8];
        std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(numbers[0]));
        text = digits;
      } else if (isVersion(name)) {
        text = std::get<std::string>(value);
      }
      if (!text.empty()) {
        // A version is its four digits as characters.
        std::vector<Exiv2::byte> bytes(text.begin(), text.end());
        out->read(bytes.data(), static_cast<long>(bytes.size()), Exiv2::invalidByteOrder);
        return out;
      }
      // Otherwise the bytes are the numbers ("1 2 3 0", 3).
      std::string numbers;
      for (double number : numbersOf(value)) {
        if (number < 0 || number > 255) return nullptr;
        numbers += (numbers.empty() ? "" : " ") + std::to_string(static_cast<int>(number));
      }
      if (numbers.empty() || out->read(numbers) != 0) return nullptr;
      return out;
    }
    default: {
      // The integer types.
      std::string numbers;
      // exiv2 reads a list of numbers separated by single spaces, with
      // nothing after the last.
      for (double number : numbersOf(value))
        numbers += (numbers.empty() ? "" : " ") + std::to_string(std::llround(number));
      if (numbers.empty() || out->read(numbers) != 0) return nullptr;
      return out;
    }
  }
}

// LensInfo (EXIF tag 0xa432) is exactly four rationals: the shortest and
// longest focal length, then the f-numbers at each. ExifTool writes an
// unknown one ("undef", 0/0 in the file; "inf", n/0) as a word, which must
// keep its place as 0/0 rather than drop out: a tag with two values is
// malformed. Anything that is not four values leaves the tag out.
ValuePtr lensInfoValue(const PropertyValue& value) {
  std::vector<std::optional<double>> values;
  if (const auto* text = std::get_if<std::string>(&value)) {
    std::size_t start = 0;
    while (start < text->size()) {
      const std::size_t end = std::min(text->find(' ', start), text->size());
      if (end > start) {
        const std::string word = text->substr(start, end - start);
        char* stop = nullptr;
        const double number = std::strtod(word.c_str(), &stop);
        const bool known = stop == word.c_str() + word.size() && std::isfinite(number) && number >= 0;
        values.push_back(known ? std::optional(number) : std::nullopt);
      }
      start = end + 1;
    }
  } else {
    for (double number : numbersOf(value)) values.push_back(number >= 0 ? std::optional(number) : std::nullopt);
  }
  if (values.size() != 4) return nullptr;
  auto rationals = std::make_unique<Exiv2::URationalValue>();
  for (const auto& number : values)
    rationals->value_.push_back(number ? rationalFor<Exiv2::URational, std::uint32_t>(*number) : Exiv2::URational{0, 0});
  return rationals;
}

// GPSTimeStamp is three rationals, hours, minutes and seconds, which
// ExifTool reports as "07:05:03".
ValuePtr gpsTimeStamp(const PropertyValue& value) {
  const auto numbers = numbersOf(value);
  if (numbers.size() != 3) return nullptr;
  auto rationals = std::make_unique<Exiv2::URationalValue>();
  for (double number : numbers) {
    if (number < 0) return nullptr;
    rationals->value_.push_back(rationalFor<Exiv2::URational, std::uint32_t>(number));
  }
  return rationals;
}

void addExif(Exiv2::ExifData& exif, const ImageProperties& properties) {
  for (auto section : {PropertySection::tiff, PropertySection::exif, PropertySection::gps}) {
    auto found = properties.sections.find(section);
    if (found == properties.sections.end()) continue;
    for (const auto& [name, value] : found->second) {
      // An EXIF tag holds one value, however many numbers.
      if (std::holds_alternative<std::vector<std::string>>(value)) continue;
      try {
        Exiv2::ExifKey key(name);
        const bool lensInfo = key.tag() == 0xa432 && key.groupName() == "Photo";
        auto converted = name == "Exif.GPSInfo.GPSTimeStamp" ? gpsTimeStamp(value)
                         : lensInfo                          ? lensInfoValue(value)
                                                             : exifValue(key, value);
        if (!converted) continue;
        exif[name].setValue(converted.get());
      } catch (const Exiv2::AnyError&) {
        // A key or value exiv2 does not take is left out.
      }
    }
  }
}

void addIPTC(Exiv2::IptcData& iptc, const ImageProperties& properties) {
  auto found = properties.sections.find(PropertySection::iptc);
  if (found == properties.sections.end()) return;
  for (const auto& [name, value] : found->second) {
    try {
      if (const auto* texts = std::get_if<std::vector<std::string>>(&value)) {
        // A repeatable dataset, once a text, in the order given.
        const Exiv2::IptcKey key(name);
        for (const auto& text : *texts) {
          Exiv2::StringValue item(text);
          iptc.add(key, &item);
        }
      } else {
        iptc[name] = textOf(value);
      }
    } catch (const Exiv2::AnyError&) {
    }
  }
  if (!iptc.empty()) iptc["Iptc.Envelope.CharacterSet"] = "\x1b%G";  // UTF-8
}

}  // namespace

std::vector<std::uint8_t> writingMetadata(const std::vector<std::uint8_t>& encoded, const ImageProperties& properties) {
  const auto lock = lockExiv2XMP();
  try {
    auto image = Exiv2::ImageFactory::open(encoded.data(), static_cast<long>(encoded.size()));
    image->readMetadata();
    addExif(image->exifData(), properties);
    addIPTC(image->iptcData(), properties);
    image->writeMetadata();
    Exiv2::BasicIo& io = image->io();
    io.seek(0, Exiv2::BasicIo::beg);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(io.size()));
    if (!bytes.empty() && io.read(bytes.data(), static_cast<long>(bytes.size())) != static_cast<long>(bytes.size()))
      throw std::runtime_error("The metadata could not be written.");
    return bytes;
  } catch (const Exiv2::AnyError& error) {
    throw std::runtime_error(std::string("The metadata could not be written: ") + error.what());
  }
}

std::optional<std::string> twoPartExifCopyright(const std::filesystem::path& source) {
  const auto lock = lockExiv2XMP();
  try {
    auto image = Exiv2::ImageFactory::open(source.string());
    image->readMetadata();
    const Exiv2::ExifData& exif = image->exifData();
    const auto found = exif.findKey(Exiv2::ExifKey("Exif.Image.Copyright"));
    if (found == exif.end() || found->size() == 0) return std::nullopt;
    std::string bytes(found->size(), '\0');
    found->copy(reinterpret_cast<Exiv2::byte*>(bytes.data()), Exiv2::invalidByteOrder);
    while (!bytes.empty() && bytes.back() == '\0') bytes.pop_back();
    if (bytes.find('\0') == std::string::npos) return std::nullopt;
    return bytes;
  } catch (const Exiv2::AnyError&) {
    return std::nullopt;
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::vector<std::uint8_t> exifBlock(const ImageProperties& properties) {
  prepareExiv2();
  Exiv2::ExifData exif;
  addExif(exif, properties);
  if (exif.empty()) return {};
  Exiv2::Blob blob;
  Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
  return {blob.begin(), blob.end()};
}

namespace {

// The characters of Windows-1252 at 0x80...0x9F, where Latin-1 has C1
// control characters; the five it leaves undefined keep Latin-1's, as the
// WHATWG encoding standard reads them.
constexpr char32_t kWindows1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// XMP is UTF-8 text. A text of other bytes (IPTC that declared UTF-8 and
// holds something else) is taken as Windows-1252, the older cameras' and
// editors' encoding and the one ExifTool reads IPTC in when it declares
// none (Latin-1 with letters and marks in place of control characters),
// rather than make the packet unreadable.
std::string xmpText(const std::string& text) {
  if (isWellFormedUTF8(text)) return text;
  std::string utf8;
  for (const unsigned char byte : text) {
    const char32_t c = byte >= 0x80 && byte < 0xA0 ? kWindows1252[byte - 0x80] : byte;
    if (c < 0x80) {
      utf8 += static_cast<char>(c);
    } else if (c < 0x800) {
      utf8 += static_cast<char>(0xC0 | (c >> 6));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      utf8 += static_cast<char>(0xE0 | (c >> 12));
      utf8 += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      utf8 += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return utf8;
}

// The IPTC properties with every text as XMP takes it.
ImageProperties iptcAsXMPText(const ImageProperties& properties) {
  ImageProperties result;
  const auto found = properties.sections.find(PropertySection::iptc);
  if (found == properties.sections.end()) return result;
  auto& iptc = result.sections[PropertySection::iptc];
  for (const auto& [name, value] : found->second) {
    if (const auto* text = std::get_if<std::string>(&value)) {
      iptc.emplace(name, xmpText(*text));
    } else if (const auto* texts = std::get_if<std::vector<std::string>>(&value)) {
      std::vector<std::string> converted;
      for (const auto& item : *texts) converted.push_back(xmpText(item));
      iptc.emplace(name, std::move(converted));
    } else {
      iptc.emplace(name, value);
    }
  }
  return result;
}

}  // namespace

std::string xmpPacketOfIPTC(const ImageProperties& properties) {
  const auto lock = lockExiv2XMP();
  Exiv2::IptcData iptc;
  addIPTC(iptc, iptcAsXMPText(properties));
  if (iptc.empty()) return {};
  Exiv2::XmpData xmp;
  Exiv2::copyIptcToXmp(iptc, xmp, "UTF-8");
  std::string packet;
  if (xmp.empty() || Exiv2::XmpParser::encode(packet, xmp) != 0) return {};
  return packet;
}

}  // namespace pelora
