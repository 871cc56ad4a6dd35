// The file scans of an import part. A whole-folder scan lists every file
// below the part's root once and classifies each into a scan event.
#pragma once

#include <set>
#include <string_view>
#include <variant>
#include <vector>

#include "BaseModel/ContentType.h"
#include "Coding/UUID.h"
#include "Concurrency/AsyncStream.h"
#include "ImportClient/Sources/ScanEvent.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

struct FileScan {
  // What a files part scans: picked URLs, the files a transfer run
  // delivered, a whole folder, or the arrivals in a watched folder.
  struct Picked {
    std::vector<URL> urls;
    friend bool operator==(const Picked&, const Picked&) = default;
  };
  struct TransferRun {
    UUID runId;
    friend bool operator==(const TransferRun&, const TransferRun&) = default;
  };
  struct Folder {
    friend bool operator==(const Folder&, const Folder&) = default;
  };
  struct WatchedFolder {
    friend bool operator==(const WatchedFolder&, const WatchedFolder&) = default;
  };
  std::variant<Picked, TransferRun, Folder, WatchedFolder> value;

  static FileScan picked(std::vector<URL> urls) { return {Picked{std::move(urls)}}; }
  static FileScan transferRun(UUID runId) { return {TransferRun{runId}}; }
  static FileScan folder() { return {Folder{}}; }
  static FileScan watchedFolder() { return {WatchedFolder{}}; }
  // "picked", "transferRun", "folder" or "watchedFolder".
  std::string_view name() const;
  friend bool operator==(const FileScan&, const FileScan&) = default;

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
