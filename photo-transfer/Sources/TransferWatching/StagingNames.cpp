/*
 * Recognises staging names by the text after the last marker.
 */
#include "TransferWatching/StagingNames.h"

namespace pelora {

namespace {

bool isASCIIHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

bool isStagingFileName(std::string_view name) {
  // Searching from the end lets a final name hold the marker itself:
  // "a.partial-x.partial-0123abcd" passes, while "a.partial-0123abcd.jpg" leaves twelve characters
  // and fails.
  std::size_t marker = name.rfind(stagingMarker);
  if (marker == std::string_view::npos) return false;
  std::string_view suffix = name.substr(marker + stagingMarker.size());
  if (suffix.size() != stagingSuffixLength) return false;
  for (char c : suffix)
    if (!isASCIIHexDigit(c)) return false;
  return true;
}

bool isStagingFile(const URL& url) { return isStagingFileName(url.lastPathComponent()); }

}  // namespace pelora
