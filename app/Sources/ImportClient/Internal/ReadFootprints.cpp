/*
 * Stores a file's footprint as one fixed JSON text, reads that exact text back, and judges from
 * two footprints whether a file was changed between them.
 */
#include "ImportClient/Internal/ReadFootprints.h"

#include <cinttypes>
#include <cstdio>

namespace pelora {

std::string readFootprintText(const FileFootprint& footprint) {
  // Five 64-bit numbers take at most 20 characters each and the labels 51, so the longest text has
  // 151 characters and is never cut.
  char text[200];
  std::snprintf(text, sizeof text,
                "{\"device\":%" PRIu64 ",\"inode\":%" PRIu64 ",\"size\":%" PRId64 ",\"modified\":%" PRId64
                ",\"changed\":%" PRId64 "}",
                footprint.device, footprint.inode, footprint.size, footprint.modifiedNanoseconds,
                footprint.changedNanoseconds);
  return text;
}

std::optional<FileFootprint> readFootprintFromText(std::string_view text) {
  const std::string copy(text);
  FileFootprint footprint;
  int end = 0;
  const int read = std::sscanf(copy.c_str(),
                               "{\"device\":%" SCNu64 ",\"inode\":%" SCNu64 ",\"size\":%" SCNd64 ",\"modified\":%" SCNd64
                               ",\"changed\":%" SCNd64 "}%n",
                               &footprint.device, &footprint.inode, &footprint.size, &footprint.modifiedNanoseconds,
                               &footprint.changedNanoseconds, &end);
  // `%n` is not counted in the result and is reached only past the closing brace. A text cut
  // before the brace still reads five numbers but leaves `end` at 0, and trailing text makes `end`
  // smaller than the size.
  if (read != 5 || end != static_cast<int>(copy.size())) return std::nullopt;
  return footprint;
}

bool fileChangedSinceRead(const FileFootprint& read, const FileFootprint& now) {
  if (read.size != now.size || read.modifiedNanoseconds != now.modifiedNanoseconds) return true;
  if (read.device != now.device) return false;
  return read.inode != now.inode || read.changedNanoseconds != now.changedNanoseconds;
}

}  // namespace pelora
