// Everything one source root holds, in a fixed order, each file with its
// size, modification date and content type; and the scan of a folder root.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "RootedPaths/RootedPaths.h"
#include "TransferCore/FileKind.h"
#include "TransferCore/SourceFile.h"
#include "TransferCore/SourceRoot.h"
#include "URL/URL.h"
#include "UniformTypes/UTType.h"

namespace pelora {

// A file a scan found but could not examine (its status cannot be read, as
// on a card whose directory entry is damaged): its root and path, of no
// size or date, the content type its name gives, and the system's reason.
struct UnreadableFile {
  SourceFile file;
  std::optional<UTType> contentType;
  std::string reason;

  FileKind kind() const { return fileKindOf(contentType); }
  bool operator==(const UnreadableFile&) const = default;
};

struct SourceScan {
  struct Entry {
    // In a folder scan the file's root is the scan's root; in a camera scan
    // it is the camera root with the slot that holds the file.
    SourceFile file;
    std::optional<UTType> contentType;

    FileKind kind() const { return fileKindOf(contentType); }
    bool operator==(const Entry&) const = default;
  };

  SourceRoot root;
  // Ascending by the path (a camera file's decoded relative path, a folder
  // file's absolute file-system path), then by slot name (none counting as
  // ""), both in plain text order: IMG_10.JPG before IMG_2.JPG.
  std::vector<Entry> entries;
  // In the order of the entries.
  std::vector<UnreadableFile> unreadable;

  // Keeps the root and sorts the entries and the unreadable files, stably.
  SourceScan(SourceRoot root, std::vector<Entry> entries, std::vector<UnreadableFile> unreadable = {});

  // Every regular file below the folder, hidden files and everything inside
  // hidden folders left out, packages and subfolders descended into, links
  // never followed (a link to a photo is no entry). A folder that is missing
  // or cannot be listed contributes nothing; an item that cannot be examined
  // is unreadable, with the system's text of its error, and the scan goes
  // on: one damaged entry must not keep the rest of a card out of reach.
  // Blocks the calling task.
  static SourceScan folder(const RootURL& root);

  bool operator==(const SourceScan&) const = default;
};

// The path of a file URL below a folder root, with symbolic links resolved
// on both sides: the resolved file path less the resolved root path (with a
// "/" added), or, when the file does not lie below the root so (another
// letter case, a link that leads out), the URL's own last component.
std::string mirroredRelativePath(const URL& file, const RootURL& root);

}  // namespace pelora
