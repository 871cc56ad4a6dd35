// The file scans of an import part. A whole-folder scan lists every file
// below the part's root once and classifies each into a scan event.
#pragma once

#include <set>
#include <string_view>

#include "BaseModel/ContentType.h"
#include "Concurrency/AsyncStream.h"
#include "ImportClient/Sources/ScanEvent.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

struct FileScan {
  // The events of every file below `root` (the root and all folders below
  // it, in the folder scanner's listing order, any arrival time), produced
  // by a task of its own that starts now; ending the stream cancels it, and
  // a cancelled producer stops before its next file. A root the scanner
  // cannot list ends the stream with its FolderScanError before any event;
  // so does a root text that is no file URL.
  static AsyncStream<ScanEvent> folderEvents(const RootURL& root, const std::set<ContentType>& contentTypes);
  static AsyncStream<ScanEvent> folderEvents(std::string_view rootText, const std::set<ContentType>& contentTypes);
};

}  // namespace pelora
