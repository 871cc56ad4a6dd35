// How an exported photo is encoded: colour space, file format with its
// options, and output size. Its JSON form (keys equal to the field and case
// names) is how presets store it, so every stored value must keep decoding.
// In a column it is that JSON text.
#pragma once

#include <cstdint>
#include <string>
#include <variant>

#include "Coding/Coding.h"
#include "Database/JSONColumn.h"

namespace pelora {

enum class ExportColorSpace { adobeRGB, displayP3, itur2020, proPhotoRGB, sRGB };
PELORA_ENUM_TEXTS(ExportColorSpace, {adobeRGB, "adobeRGB"}, {displayP3, "displayP3"}, {itur2020, "itur2020"},
                  {proPhotoRGB, "proPhotoRGB"}, {sRGB, "sRGB"})

enum class ExportPixelFormat { rgba8, rgba16 };
PELORA_ENUM_TEXTS(ExportPixelFormat, {rgba8, "rgba8"}, {rgba16, "rgba16"})

// PNG row filter: `adaptive` lets the encoder choose; the others force one.
enum class PNGCompressionFilter { noFilters, adaptive, average, paeth, sub, up };
PELORA_ENUM_TEXTS(PNGCompressionFilter, {noFilters, "noFilters"}, {adaptive, "adaptive"}, {average, "average"},
                  {paeth, "paeth"}, {sub, "sub"}, {up, "up"})

// TIFF compression (tag values 1, 5, 32773, 8).
enum class TIFFCompressionMethod { noCompression, lzw, packbits, zip };
PELORA_ENUM_TEXTS(TIFFCompressionMethod, {noCompression, "noCompression"}, {lzw, "lzw"}, {packbits, "packbits"},
                  {zip, "zip"})

struct ExportFormat {
  using ColorSpace = ExportColorSpace;

  // Lossy quality as a fraction, 1 the best; passed to the encoder unchecked.
  struct HEIFFormat {
    double quality = 1;
    PELORA_PAYLOAD_CASE("heif")
    PELORA_RECORD(HEIFFormat, quality)
  };
  struct HEIF10Format {
    double quality = 1;
    PELORA_PAYLOAD_CASE("heif10")
    PELORA_RECORD(HEIF10Format, quality)
  };
  struct JPGFormat {
    double quality = 1;
    PELORA_PAYLOAD_CASE("jpg")
    PELORA_RECORD(JPGFormat, quality)
  };
  struct TIFFFormat {
    using PixelFormat = ExportPixelFormat;
    using CompressionMethod = TIFFCompressionMethod;
    PixelFormat pixelFormat = PixelFormat::rgba8;
    // Missing or null in JSON: `lzw`.
    CompressionMethod compressionMethod = CompressionMethod::lzw;
    PELORA_PAYLOAD_CASE("tiff")
    static auto codingFields() {
      return std::tuple{field("pixelFormat", &TIFFFormat::pixelFormat),
                        field("compressionMethod", &TIFFFormat::compressionMethod)
                            .withFallback(CompressionMethod::lzw)};
    }
    bool operator==(const TIFFFormat&) const = default;
  };
  struct PNGFormat {
    using PixelFormat = ExportPixelFormat;
    using CompressionFilter = PNGCompressionFilter;
    PixelFormat pixelFormat = PixelFormat::rgba8;
    // Missing or null in JSON: `adaptive`.
    CompressionFilter compressionFilter = CompressionFilter::adaptive;
    PELORA_PAYLOAD_CASE("png")
    static auto codingFields() {
      return std::tuple{field("pixelFormat", &PNGFormat::pixelFormat),
                        field("compressionFilter", &PNGFormat::compressionFilter)
                            .withFallback(CompressionFilter::adaptive)};
    }
    bool operator==(const PNGFormat&) const = default;
  };
  // {"<case>": {"_0": <options>}}.
  using DataFormat = std::variant<HEIFFormat, HEIF10Format, JPGFormat, TIFFFormat, PNGFormat>;

  struct FullSize {
    PELORA_EMPTY_CASE(FullSize, "fullSize")
  };
  struct LongEdge {
    std::int64_t pixels = 0;
    PELORA_CASE(LongEdge, "longEdge", pixels)
  };
  struct ShortEdge {
    std::int64_t pixels = 0;
    PELORA_CASE(ShortEdge, "shortEdge", pixels)
  };
  using Size = std::variant<FullSize, LongEdge, ShortEdge>;

  ColorSpace colorSpace = ColorSpace::sRGB;
  DataFormat dataFormat = defaultDataFormat();
  Size size = FullSize{};

  // JPEG at quality 1.
  static DataFormat defaultDataFormat() { return JPGFormat{1.0}; }
  // 8-bit PNG, adaptive filtering.
  static DataFormat defaultPNGDataFormat() { return PNGFormat{}; }
  // sRGB, the default data format, full size: what a preset without a
  // stored format exports.
  static ExportFormat defaultValue() { return {}; }

  // One line for people: the data format (with its quality as a percentage
  // where it has one), the size and the colour space (none for sRGB),
  // joined by " \u2022 ". Numbers and the percent sign follow the registry's
  // locale; the words are fixed. "JPG 100% \u2022 Original size".
  std::string summary() const;

  PELORA_RECORD(ExportFormat, colorSpace, dataFormat, size)
};

// The file-name extension of a data format: "heif" (HEIC-encoded files are
// named with the HEIF type's extension), "jpg", "tiff", "png". What files
// are named with, and what the naming samples show.
std::string fileExtension(const ExportFormat::DataFormat& dataFormat);

}  // namespace pelora

PELORA_JSON_COLUMN(pelora::ExportFormat);
