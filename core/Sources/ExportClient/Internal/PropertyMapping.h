// Which metadata of a source photo an export carries, and where: a fixed
// table from ExifTool tag names to the TIFF, EXIF, GPS and IPTC properties
// of the written file, each with its conversion. Tags the table does not
// name are dropped. A property's key is the exiv2 key of the tag it becomes
// ("Exif.Image.Make", "Exif.Photo.FNumber", "Exif.GPSInfo.GPSLatitude",
// "Iptc.Application2.Caption").
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "ExifTool/ExifToolValue.h"

namespace pelora {

enum class PropertySection { tiff, exif, gps, iptc };

// A number, a text or a list of integers ("ISOSpeedRatings").
using PropertyValue = std::variant<std::int64_t, double, std::string, std::vector<std::int64_t>>;
using PropertyDictionary = std::map<std::string, PropertyValue, std::less<>>;

// The metadata of one written image, by section; a section without
// properties is absent.
struct ImageProperties {
  std::map<PropertySection, PropertyDictionary> sections;

  const PropertyValue* find(PropertySection section, std::string_view key) const;
  bool operator==(const ImageProperties&) const = default;
};

struct PropertyMapping {
  PropertySection section;
  std::string key;
  // Absent: the default conversion, the first of the value's double, its
  // integer as a double, its text; a value with none of them (bytes only)
  // is dropped.
  std::function<std::optional<PropertyValue>(const ExifToolValue&)> transform;

  // The 106 rows by ExifTool tag name (exact, case-sensitive), built once.
  static const std::map<std::string, PropertyMapping, std::less<>>& table();
  // The source's tags that the table names, converted, by section.
  static ImageProperties properties(const ExifToolDictionary& metadata);
};

}  // namespace pelora
