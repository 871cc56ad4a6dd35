// Copying metadata: every tag ExifTool can carry over from one image into
// another, then chosen tags set or deleted, in the destination file itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Calendar/TimeZone.h"
#include "Coding/Date.h"
#include "ExifTool/ExifToolBackend.h"

namespace pelora {

// Tags to write in ExifTool's unconverted form (the command carries "-n"):
// tag name → value, no value deleting the tag.
struct ExifToolAttrs {
  std::map<std::string, std::optional<std::string>> tags;

  ExifToolAttrs() = default;
  ExifToolAttrs(std::initializer_list<std::pair<const std::string, std::optional<std::string>>> entries)
      : tags(entries) {}

  static ExifToolAttrs clearing(const std::vector<std::string>& names);
  static ExifToolAttrs software(std::optional<std::string> software);
  // "ModifyDate" as "yyyy:MM:dd HH:mm:ss" and "OffsetTime" as "+02:00", both in `zone`.
  static ExifToolAttrs modifyDate(Date date, const TimeZone& zone);
  static ExifToolAttrs imageSize(std::int64_t width, std::int64_t height);
  static ExifToolAttrs orientation(std::int64_t code);

  // Independent of the order of the entries.
  std::size_t hashValue() const;
  bool operator==(const ExifToolAttrs&) const = default;
};

// Copies all tags of `source` into `destination` ("-tagsFromFile <source>
// -all:all -overwrite_original <destination>"), then writes the merged
// attributes (a later record's value winning), sorted by name, in a second
// command. Throws ExifToolError::writeFailed with ExifTool's output when a
// command reports no updated file, and whatever the backend throws.
void copyMetadata(ExifToolBackend& backend, const std::string& source, const std::string& destination,
                  const std::vector<ExifToolAttrs>& attributes);

}  // namespace pelora
