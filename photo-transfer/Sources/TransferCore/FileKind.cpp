#include "TransferCore/FileKind.h"

#include <cstring>

#include "FileEnumeration/FileEnumeration.h"
#include "UniformTypes/ImageKinds.h"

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
  // The documents among the image kinds (a PDF, an editor's layers) are no
  // camera's pictures: a card's manual or a folder's layouts stay outside a
  // transfer of photos, as any other file does.
  const ImageKind* kind = imageKindOfType(contentType->identifier());
  if (kind && std::strcmp(kind->noun, "document") == 0) return FileKind::other;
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
