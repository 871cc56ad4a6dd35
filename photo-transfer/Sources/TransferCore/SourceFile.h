// One file of a transfer source, and the location-free identity by which a
// later transfer recognises a file delivered before (from another reader
// path or another slot). A file's URL is the key under which surveys, earlier
// deliveries, run events and the ledger find it again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Coding/Coding.h"
#include "Coding/Hashing.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferCore/FileKind.h"
#include "TransferCore/SourceRoot.h"
#include "URL/URL.h"

namespace pelora {

// JSON: {"fileName": ..., "byteCount": ..., "modificationDate": ...}, the
// date left out when absent.
struct FileIdentity {
  // The last component of the file's relative path, still percent-encoded.
  std::string fileName;
  std::int64_t byteCount = 0;
  std::optional<Date> modificationDate;

  PELORA_RECORD(FileIdentity, fileName, byteCount, modificationDate)
};

// Whether two modification dates name one moment as file systems and the
// ledger keep them: both known and at most a millisecond apart (the ledger
// keeps milliseconds, and a copy's stamp may lose the last nanoseconds).
bool sameModificationDate(const std::optional<Date>& a, const std::optional<Date>& b);
// Whether two identities are one file's: the same name and byte count, and
// no date on either or the same date as above.
bool sameIdentity(const FileIdentity& a, const FileIdentity& b);

// Where a camera URL points: the camera, its slot and the path below it.
struct CameraLocation {
  std::string cameraID;
  std::string slotName;
  RelativeURL path;
  bool operator==(const CameraLocation&) const = default;
};

struct SourceFile {
  SourceRoot root;
  // Below the root; for a camera file, below its slot folder.
  RelativeURL path;
  std::int64_t byteCount = 0;
  std::optional<Date> modificationDate;

  // A folder file's URL is the root's text followed by the path's. A camera
  // file's has the scheme "camera", the camera identifier as host and the
  // path "/<slot>/<decoded relative path>" (no slot segment without a slot
  // name): camera://cam-1/SD1/DCIM/100/A.JPG.
  URL url() const;
  // The URL of a folder file; none for a camera file.
  std::optional<URL> fileURL() const;
  // The last component of the raw relative path (percent escapes kept);
  // empty for an empty path.
  std::string fileName() const;
  // A camera file's kind comes from its extension, a folder file's from the
  // file system.
  FileKind kind() const;
  FileIdentity identity() const { return {fileName(), byteCount, modificationDate}; }

  // A file rebuilt from its URL: a camera URL gives its camera, slot and
  // path; a file URL gives the file's own folder as root and its name as
  // path, whatever root first found it (so it compares unequal to a scanned
  // file with a deeper path). No value for a URL of neither shape.
  static std::optional<SourceFile> fromURL(const URL& url, std::int64_t byteCount,
                                           std::optional<Date> modificationDate);
  // The camera, slot (the first path component, always) and path of a URL
  // whose scheme is exactly "camera"; none for any other URL, one without a
  // host or path, or one whose path below the slot is not a relative path.
  static std::optional<CameraLocation> cameraLocation(const URL& url);

  bool operator==(const SourceFile&) const = default;
  void hashInto(Hasher& hasher) const {
    hasher.combine(root);
    hasher.combine(path.rawValue());
    hasher.combine(byteCount);
    hasher.combine(modificationDate);
  }
};

}  // namespace pelora

template <>
struct std::hash<pelora::SourceFile> {
  std::size_t operator()(const pelora::SourceFile& file) const noexcept { return pelora::hashValue(file); }
};
