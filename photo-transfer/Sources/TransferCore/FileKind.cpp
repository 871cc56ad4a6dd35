#include "TransferCore/FileKind.h"

#include "FileEnumeration/FileEnumeration.h"

namespace pelora {

std::string_view fileKindTitle(FileKind kind) {
  switch (kind) {
    case FileKind::raw:
      return "RAW";
    case FileKind::image:
      return "Image";
    case FileKind::video:
      return "Video";
    case FileKind::audio:
      return "Audio";
    case FileKind::other:
      return "Other";
  }
  return "Other";
}

FileKind fileKindOf(const std::optional<UTType>& contentType) {
  if (!contentType) return FileKind::other;
  if (contentType->conforms(UTType::rawImage())) return FileKind::raw;
  if (contentType->conforms(UTType::image())) return FileKind::image;
  if (contentType->conforms(UTType::movie())) return FileKind::video;
  if (contentType->conforms(UTType::audio())) return FileKind::audio;
  return FileKind::other;
}

FileKind fileKindOfFile(const URL& url) {
  try {
    return fileKindOf(resourceValues(url, {URLResourceKey::contentType}).contentType);
  } catch (const FileError&) {
    return FileKind::other;
  }
}

void FileKindFilter::setIncluded(FileKind kind, bool included) {
  if (!scope.contains(kind)) return;
  if (included)
    include.insert(kind);
  else
    include.erase(kind);
}

void FileKindFilter::toggle(FileKind kind) { setIncluded(kind, !include.contains(kind)); }

}  // namespace pelora
