/*
 * Copies metadata between two images with one or two ExifTool commands run through the given
 * backend. The factories build maps from tag name to value, and copyMetadata merges a list of them
 * into the second command. The printed output of the first command is checked before the second is
 * built, so a copy that updated nothing throws with the chosen tags unwritten. Nothing is kept
 * between calls except the logger and the compiled pattern.
 */
#include "ExifTool/ExifToolCopy.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <regex>

#include "Calendar/Calendar.h"
#include "ExifTool/ExifToolError.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& copyLogger() {
  static const Logger instance("ExifTool", "ExifTool");
  return instance;
}

// The count has to begin with a digit from 1 to 9: "1 image files updated" passes, while "0 image
// files updated" or a missing summary line throws with the whole output as payload.
void checkUpdated(const std::string& output) {
  static const std::regex updated("[1-9][0-9]* image files updated");
  if (!std::regex_search(output, updated)) throw ExifToolError::writeFailed(output);
}

}  // namespace

ExifToolAttrs ExifToolAttrs::clearing(const std::vector<std::string>& names) {
  ExifToolAttrs attrs;
  for (const auto& name : names) attrs.tags[name] = std::nullopt;
  return attrs;
}

ExifToolAttrs ExifToolAttrs::software(std::optional<std::string> software) {
  return {{"Software", std::move(software)}};
}

ExifToolAttrs ExifToolAttrs::modifyDate(Date date, const TimeZone& zone) {
  ExifToolAttrs attrs;
  const auto components = GregorianCalendar::components(date, zone);
  // A date the calendar cannot break down gives an empty record, so neither of the two tags is
  // touched by it.
  if (!components) return attrs;
  char text[64];
  std::snprintf(text, sizeof text, "%04lld:%02lld:%02lld %02lld:%02lld:%02lld",
                static_cast<long long>(components->year), static_cast<long long>(components->month),
                static_cast<long long>(components->day), static_cast<long long>(components->hour),
                static_cast<long long>(components->minute), static_cast<long long>(components->second));
  attrs.tags["ModifyDate"] = std::string(text);
  const std::int64_t offset = zone.secondsFromGMT(date);
  // The sign is taken off before dividing, so hours and minutes both come out positive: -12600 s
  // gives 210 minutes and "-03:30". Seconds short of a full minute are dropped.
  const std::int64_t minutes = std::llabs(offset) / 60;
  std::snprintf(text, sizeof text, "%c%02lld:%02lld", offset < 0 ? '-' : '+', static_cast<long long>(minutes / 60),
                static_cast<long long>(minutes % 60));
  attrs.tags["OffsetTime"] = std::string(text);
  return attrs;
}

ExifToolAttrs ExifToolAttrs::imageSize(std::int64_t width, std::int64_t height) {
  return {{"ImageWidth", std::to_string(width)}, {"ImageHeight", std::to_string(height)}};
}

ExifToolAttrs ExifToolAttrs::orientation(std::int64_t code) { return {{"Orientation", std::to_string(code)}}; }

std::size_t ExifToolAttrs::hashValue() const {
  std::size_t hash = 0;
  for (const auto& [name, value] : tags) {
    // A tag to be deleted has no text to hash, so the constant 17 stands in its place. Unsigned
    // arithmetic wraps, so overflow here is well defined.
    const std::size_t entry = std::hash<std::string>()(name) * 31 + (value ? std::hash<std::string>()(*value) : 17);
    hash += entry * 0x9E3779B97F4A7C15ull;  // a sum: independent of the order
  }
  return hash;
}

void copyMetadata(ExifToolBackend& backend, const std::string& source, const std::string& destination,
                  const std::vector<ExifToolAttrs>& attributes) {
  // Absolute paths, so no file name reads as an option.
  const auto from = std::filesystem::absolute(source).string();
  const auto to = std::filesystem::absolute(destination).string();
  copyLogger().info("ExifTool copyMetadata from \"%s\" to \"%s\"", from.c_str(), to.c_str());
  checkUpdated(backend.execute({"-tagsFromFile", from, "-all:all", "-overwrite_original", to}));

  std::map<std::string, std::optional<std::string>> merged;
  for (const auto& attrs : attributes) {
    // The last record naming a tag decides it, also when it holds no value: a later deletion
    // replaces an earlier value, and the reverse.
    for (const auto& [name, value] : attrs.tags) merged.insert_or_assign(name, value);
  }
  // A second command without any assignment would have nothing to write, so the plain copy ends
  // here.
  if (merged.empty()) return;
  std::vector<std::string> arguments;
  // "-Orientation=6" sets a tag and "-Orientation=" deletes it. An empty string yields the same
  // argument as no value, so it deletes the tag too.
  for (const auto& [name, value] : merged) arguments.push_back("-" + name + "=" + value.value_or(""));
  arguments.insert(arguments.end(), {"-n", "-overwrite_original", to});
  checkUpdated(backend.execute(arguments));
}

}  // namespace pelora
