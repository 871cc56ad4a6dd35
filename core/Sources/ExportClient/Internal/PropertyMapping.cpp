#include "ExportClient/Internal/PropertyMapping.h"

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

namespace pelora {

const PropertyValue* ImageProperties::find(PropertySection section, std::string_view key) const {
  auto found = sections.find(section);
  if (found == sections.end()) return nullptr;
  auto value = found->second.find(key);
  return value == found->second.end() ? nullptr : &value->second;
}

namespace {

std::optional<PropertyValue> numberConversion(const ExifToolValue& value) {
  if (value.doubleValue) return *value.doubleValue;
  if (value.intValue) return static_cast<double>(*value.intValue);
  if (value.string) return *value.string;
  return std::nullopt;
}

// Whether bytes ExifTool handed over for a text tag are a text in an 8-bit
// encoding (Latin-1, say), which it gives as bytes only because they are
// not UTF-8: some byte above ASCII (a text of ASCII alone it prints, line
// breaks, tabs and other control characters escaped), and no NUL. Control
// characters are the text's own, as the source holds them; a NUL is none:
// ExifTool ends every EXIF and IPTC text at its first, so bytes that hold
// one are binary data (a UserComment of a character set it does not know,
// which it hands over whole).
bool isEightBitText(const Data& bytes) {
  return std::any_of(bytes.begin(), bytes.end(), [](std::uint8_t byte) { return byte >= 0x80; }) &&
         std::find(bytes.begin(), bytes.end(), std::uint8_t{0}) == bytes.end();
}

// A text as the source holds it: ExifTool's text, the printed text of a
// number, or the bytes of a text that is not UTF-8 (which ExifTool hands
// over as data rather than print it with "?" for the bytes it cannot pass).
std::optional<std::string> textOf(const ExifToolValue& value) {
  if (value.string) return *value.string;
  if (value.numberText) return *value.numberText;
  if (value.data && isEightBitText(*value.data)) return std::string(value.data->begin(), value.data->end());
  return std::nullopt;
}

std::optional<PropertyValue> defaultConversion(const ExifToolValue& value, PropertyFormat format, bool repeatable) {
  if (value.list) {
    if (format != PropertyFormat::text || !repeatable) return std::nullopt;
    std::vector<std::string> texts;
    for (const auto& item : *value.list)
      if (auto text = textOf(item)) texts.push_back(std::move(*text));
    if (texts.empty()) return std::nullopt;
    return texts;
  }
  if (format == PropertyFormat::text)
    if (auto text = textOf(value)) return *text;
  return numberConversion(value);
}

// Whether the IPTC dataset under an exiv2 key may occur more than once.
bool isRepeatable(PropertySection section, const std::string& key) {
  if (section != PropertySection::iptc) return false;
  try {
    const Exiv2::IptcKey iptc(key);
    return Exiv2::IptcDataSets::dataSetRepeatable(iptc.tag(), iptc.record());
  } catch (const Exiv2::AnyError&) {
    return false;
  }
}

// The format of the tag under an exiv2 key, by its type in exiv2's tables.
PropertyFormat formatOf(PropertySection section, const std::string& key) {
  try {
    if (section == PropertySection::iptc) {
      const Exiv2::IptcKey iptc(key);
      switch (Exiv2::IptcDataSets::dataSetType(iptc.tag(), iptc.record())) {
        case Exiv2::string:
        case Exiv2::date:
        case Exiv2::time:
          return PropertyFormat::text;
        default:
          return PropertyFormat::number;
      }
    }
    switch (Exiv2::ExifKey(key).defaultTypeId()) {
      case Exiv2::asciiString:
      case Exiv2::string:
      case Exiv2::comment:
        return PropertyFormat::text;
      default:
        return PropertyFormat::number;
    }
  } catch (const Exiv2::AnyError&) {
    return PropertyFormat::number;
  }
}

// A version ("0232") is four characters, in a tag whose type in exiv2's
// table is "undefined" rather than text: taken as text all the same, since
// the number would lose its leading zero and its kind.
std::optional<PropertyValue> versionText(const ExifToolValue& value) {
  if (value.string) return *value.string;
  return numberConversion(value);
}

// The speed ratings are a list; a value without an integer is not written.
std::optional<PropertyValue> isoSpeedRatings(const ExifToolValue& value) {
  if (!value.intValue) return std::nullopt;
  return std::vector<std::int64_t>{*value.intValue};
}

// The hemisphere travels in the reference tag; the coordinate has no sign.
std::optional<PropertyValue> unsignedCoordinate(const ExifToolValue& value) {
  if (!value.doubleValue) return std::nullopt;
  return std::fabs(*value.doubleValue);
}

// The EXIF copyright: the bytes of a two-part notice (photographer NUL
// editor) as the source holds them, any other as a text tag's.
std::optional<PropertyValue> copyrightText(const ExifToolValue& value) {
  if (value.data && std::find(value.data->begin(), value.data->end(), std::uint8_t{0}) != value.data->end())
    return std::string(value.data->begin(), value.data->end());
  return defaultConversion(value, PropertyFormat::text, false);
}

struct Row {
  const char* tag;
  const char* key;  // the exiv2 tag name, without its group
  std::optional<PropertyValue> (*transform)(const ExifToolValue&) = nullptr;
};

}  // namespace

const std::map<std::string, PropertyMapping, std::less<>>& PropertyMapping::table() {
  static const std::map<std::string, PropertyMapping, std::less<>> rows = [] {
    std::map<std::string, PropertyMapping, std::less<>> table;
    auto add = [&](PropertySection section, const char* group, std::initializer_list<Row> rows) {
      for (const auto& row : rows) {
        const std::string key = std::string(group) + row.key;
        PropertyMapping mapping{section, key, nullptr, formatOf(section, key), isRepeatable(section, key)};
        if (row.transform) mapping.transform = row.transform;
        table.emplace(row.tag, std::move(mapping));
      }
    };
    add(PropertySection::tiff, "Exif.Image.",
        {{"Make", "Make"},
         {"Model", "Model"},
         {"XResolution", "XResolution"},
         {"YResolution", "YResolution"},
         {"ResolutionUnit", "ResolutionUnit"},
         {"ModifyDate", "DateTime"},
         {"Copyright", "Copyright", copyrightText},
         {"ImageDescription", "ImageDescription"},
         {"Artist", "Artist"},
         {"HostComputer", "HostComputer"}});
    add(PropertySection::exif, "Exif.Photo.",
        {{"ExposureTime", "ExposureTime"},
         {"FNumber", "FNumber"},
         {"ExposureProgram", "ExposureProgram"},
         {"ISO", "ISOSpeedRatings", isoSpeedRatings},
         {"SensitivityType", "SensitivityType"},
         {"RecommendedExposureIndex", "RecommendedExposureIndex"},
         {"SubjectArea", "SubjectArea"},
         {"ExifVersion", "ExifVersion", versionText},
         {"DateTimeOriginal", "DateTimeOriginal"},
         {"CreateDate", "DateTimeDigitized"},
         {"SubSecTime", "SubSecTime"},
         {"SubSecTimeOriginal", "SubSecTimeOriginal"},
         {"SubSecTimeDigitized", "SubSecTimeDigitized"},
         {"ComponentsConfiguration", "ComponentsConfiguration"},
         {"OffsetTime", "OffsetTime"},
         {"OffsetTimeOriginal", "OffsetTimeOriginal"},
         {"OffsetTimeDigitized", "OffsetTimeDigitized"},
         {"CompositeImage", "CompositeImage"},
         {"SourceImageNumberOfCompositeImage", "SourceImageNumberOfCompositeImage"},
         {"SourceExposureTimesOfCompositeImage", "SourceExposureTimesOfCompositeImage"},
         {"UserComment", "UserComment"},
         {"BrightnessValue", "BrightnessValue"},
         {"ExposureCompensation", "ExposureBiasValue"},
         {"SubjectDistance", "SubjectDistance"},
         {"MeteringMode", "MeteringMode"},
         {"LightSource", "LightSource"},
         {"Flash", "Flash"},
         {"FocalLength", "FocalLength"},
         {"FlashpixVersion", "FlashpixVersion", versionText},
         {"ColorSpace", "ColorSpace"},
         {"ExifImageWidth", "PixelXDimension"},
         {"ExifImageHeight", "PixelYDimension"},
         {"FocalPlaneXResolution", "FocalPlaneXResolution"},
         {"FocalPlaneYResolution", "FocalPlaneYResolution"},
         {"FocalPlaneResolutionUnit", "FocalPlaneResolutionUnit"},
         {"SensingMethod", "SensingMethod"},
         {"FileSource", "FileSource"},
         {"SceneType", "SceneType"},
         {"CustomRendered", "CustomRendered"},
         {"ExposureMode", "ExposureMode"},
         {"WhiteBalance", "WhiteBalance"},
         {"DigitalZoomRatio", "DigitalZoomRatio"},
         {"FocalLengthIn35mmFormat", "FocalLengthIn35mmFilm"},
         {"SceneCaptureType", "SceneCaptureType"},
         {"GainControl", "GainControl"},
         {"Contrast", "Contrast"},
         {"Saturation", "Saturation"},
         {"Sharpness", "Sharpness"},
         {"SubjectDistanceRange", "SubjectDistanceRange"},
         {"LensMake", "LensMake"},
         {"LensModel", "LensModel"},
         // Exif's tag of the lens's focal and aperture ranges, by number:
         // exiv2 keys it under its standard name all the same.
         {"LensInfo", "0xa432"},
         // ExifTool's name of Exif's body serial number.
         {"SerialNumber", "BodySerialNumber"},
         {"LensSerialNumber", "LensSerialNumber"},
         {"OwnerName", "CameraOwnerName"}});
    add(PropertySection::gps, "Exif.GPSInfo.",
        {{"GPSVersionID", "GPSVersionID"},
         {"GPSLatitude", "GPSLatitude", unsignedCoordinate},
         {"GPSLatitudeRef", "GPSLatitudeRef"},
         {"GPSLongitude", "GPSLongitude", unsignedCoordinate},
         {"GPSLongitudeRef", "GPSLongitudeRef"},
         {"GPSAltitude", "GPSAltitude"},
         {"GPSAltitudeRef", "GPSAltitudeRef"},
         {"GPSTimeStamp", "GPSTimeStamp"},
         {"GPSDateStamp", "GPSDateStamp"},
         {"GPSSpeed", "GPSSpeed"},
         {"GPSSpeedRef", "GPSSpeedRef"},
         {"GPSImgDirection", "GPSImgDirection"},
         {"GPSImgDirectionRef", "GPSImgDirectionRef"},
         {"GPSDestLatitude", "GPSDestLatitude", unsignedCoordinate},
         {"GPSDestLatitudeRef", "GPSDestLatitudeRef"},
         {"GPSDestLongitude", "GPSDestLongitude", unsignedCoordinate},
         {"GPSDestLongitudeRef", "GPSDestLongitudeRef"},
         {"GPSDestBearing", "GPSDestBearing"},
         {"GPSDestBearingRef", "GPSDestBearingRef"},
         {"GPSDestDistance", "GPSDestDistance"},
         {"GPSDestDistanceRef", "GPSDestDistanceRef"},
         {"GPSSatellites", "GPSSatellites"},
         {"GPSStatus", "GPSStatus"},
         {"GPSMeasureMode", "GPSMeasureMode"},
         {"GPSDOP", "GPSDOP"},
         {"GPSMapDatum", "GPSMapDatum"},
         {"GPSProcessingMethod", "GPSProcessingMethod"},
         {"GPSAreaInformation", "GPSAreaInformation"},
         {"GPSTrack", "GPSTrack"},
         {"GPSTrackRef", "GPSTrackRef"},
         {"GPSHPositioningError", "GPSHPositioningError"}});
    add(PropertySection::iptc, "Iptc.Application2.",
        {{"Caption-Abstract", "Caption"},
         {"By-line", "Byline"},
         {"By-lineTitle", "BylineTitle"},
         {"City", "City"},
         {"Country-PrimaryLocationName", "CountryName"},
         {"Credit", "Credit"},
         {"Headline", "Headline"},
         {"Keywords", "Keywords"},
         {"Source", "Source"},
         {"CopyrightNotice", "Copyright"}});
    return table;
  }();
  return rows;
}

ImageProperties PropertyMapping::properties(const ExifToolDictionary& metadata) {
  ImageProperties result;
  const auto& rows = table();
  for (const auto& [tag, value] : metadata) {
    auto row = rows.find(tag);
    if (row == rows.end()) continue;
    auto converted =
        row->second.transform ? row->second.transform(value)
                              : defaultConversion(value, row->second.format, row->second.repeatable);
    if (!converted) continue;
    result.sections[row->second.section].insert_or_assign(row->second.key, std::move(*converted));
  }
  return result;
}

}  // namespace pelora
