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

// A number, a text, a list of integers ("ISOSpeedRatings") or a list of
// texts (a repeatable IPTC dataset such as "Keywords": one dataset a text).
using PropertyValue =
    std::variant<std::int64_t, double, std::string, std::vector<std::int64_t>, std::vector<std::string>>;
using PropertyDictionary = std::map<std::string, PropertyValue, std::less<>>;

// The metadata of one written image, by section; a section without
// properties is absent.
struct ImageProperties {
  std::map<PropertySection, PropertyDictionary> sections;

  const PropertyValue* find(PropertySection section, std::string_view key) const;
  bool operator==(const ImageProperties&) const = default;
};

// How the written tag holds its value, by the tag's type in exiv2's tag
// table: as text (EXIF ASCII and comments, IPTC strings) or as numbers.
enum class PropertyFormat { number, text };

struct PropertyMapping {
  PropertySection section;
  std::string key;
  // Absent: the default conversion, by the tag's format. A text tag takes
  // the value's text as ExifTool gave it (its printed text when ExifTool
  // printed it as a number: "016", "1e3" and "-0" stay as they are); a
  // number tag, or a text tag without text, the first of the value's
  // double, its integer as a double, its text. A text tag takes the bytes
  // of a text in an 8-bit encoding (no control character, some byte above
  // ASCII: a text ExifTool could not print as UTF-8) as they are; any other
  // value of bytes only is dropped. A list (ExifTool's form of a tag with several
  // values) is kept for a repeatable text tag as the list of its items'
  // texts, each taken as a single value's text is (items without text are
  // left out); any other tag takes no list.
  std::function<std::optional<PropertyValue>(const ExifToolValue&)> transform;
  PropertyFormat format = PropertyFormat::number;
  // The tag may occur more than once in a file: an IPTC dataset that exiv2's
  // table marks repeatable ("Keywords", "By-line", "By-lineTitle").
  bool repeatable = false;

  // The 106 rows by ExifTool tag name (exact, case-sensitive), built once.
  static const std::map<std::string, PropertyMapping, std::less<>>& table();
  // The source's tags that the table names, converted, by section.
  static ImageProperties properties(const ExifToolDictionary& metadata);
};

}  // namespace pelora
