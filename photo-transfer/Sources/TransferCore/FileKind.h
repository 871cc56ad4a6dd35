// The five kinds into which a transfer sorts the files of a source, by their
// content type, and the filter of kinds that a survey applies.
#pragma once

#include <optional>
#include <set>
#include <string_view>

#include "Coding/Coding.h"
#include "URL/URL.h"
#include "UniformTypes/UTType.h"

namespace pelora {

// JSON and stored text: "raw", "image", "video", "audio", "other".
enum class FileKind { raw, image, video, audio, other };
PELORA_ENUM_TEXTS(FileKind, {raw, "raw"}, {image, "image"}, {video, "video"}, {audio, "audio"}, {other, "other"})

// "RAW", "Image", "Video", "Audio", "Other".
std::string_view fileKindTitle(FileKind kind);

// The kind of a content type, by the first of these it conforms to: camera
// RAW image, image, movie, audio. RAW types are images too, so they are
// tested first; no type, or any other, is `other`, and so are the documents
// the image kinds name (PDF, EPS, GIMP's, Krita's, OpenRaster's).
FileKind fileKindOf(const std::optional<UTType>& contentType);
// The kind of the file at `url`, from its content type (its extension; the
// file is not opened). A file whose type cannot be read is `other`.
FileKind fileKindOfFile(const URL& url);

// Which kinds a survey takes. A file of a kind outside `scope` is not
// surveyed at all; one inside `scope` but outside `include` is listed as
// excluded. Editing never adds to `include` a kind outside `scope`.
struct FileKindFilter {
  std::set<FileKind> scope;
  std::set<FileKind> include;

  // RAW files and images, both included: a new survey's filter.
  static FileKindFilter defaultFilter() { return {{FileKind::raw, FileKind::image}, {FileKind::raw, FileKind::image}}; }

  bool isInScope(FileKind kind) const { return scope.contains(kind); }
  bool includes(FileKind kind) const { return scope.contains(kind) && include.contains(kind); }
  // Within `scope`, inserts the kind into `include` or removes it.
  void setIncluded(FileKind kind, bool included);
  // Within `scope`, removes the kind from `include` or inserts it.
  void toggle(FileKind kind);

  PELORA_RECORD(FileKindFilter, scope, include)
};

}  // namespace pelora
