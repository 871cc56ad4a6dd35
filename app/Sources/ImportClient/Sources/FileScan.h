// The file scans of an import part. A whole-folder scan lists every file
// below the part's root once and classifies each into a scan event.
#pragma once

#include <set>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

#include "BaseModel/ContentType.h"
#include "Clocks/Clock.h"
#include "Coding/UUID.h"
#include "Concurrency/AsyncStream.h"
#include "ImportClient/Sources/ScanEvent.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

// The transfer ledger holds no run with this identifier.
struct TransferRunNotFoundError : std::runtime_error {
  explicit TransferRunNotFoundError(UUID runID);
  UUID runID;
};

struct FileScan {
  // What a files part scans: picked URLs, the files a transfer run
  // delivered, a whole folder, or the arrivals in a watched folder.
  struct Picked {
    std::vector<URL> urls;
    bool operator==(const Picked&) const = default;
  };
  struct TransferRun {
    UUID runId;
    bool operator==(const TransferRun&) const = default;
  };
  struct Folder {
    bool operator==(const Folder&) const = default;
  };
  struct WatchedFolder {
    bool operator==(const WatchedFolder&) const = default;
  };
  std::variant<Picked, TransferRun, Folder, WatchedFolder> value;

  static FileScan picked(std::vector<URL> urls) { return {Picked{std::move(urls)}}; }
  static FileScan transferRun(UUID runId) { return {TransferRun{runId}}; }
  static FileScan folder() { return {Folder{}}; }
  static FileScan watchedFolder() { return {WatchedFolder{}}; }
  // "picked", "transferRun", "folder" or "watchedFolder".
  std::string_view name() const;
  bool operator==(const FileScan&) const = default;

  // How long a transfer run's scan waits after its last files before it
  // asks for a commit, and how long a watched file must stay unchanged.
  static constexpr Clock::Duration commitDelay = std::chrono::milliseconds(500);
  static constexpr Clock::Duration settleDelay = std::chrono::milliseconds(500);

  // The events of this scan for a part rooted at `root`, from a producer task
  // that starts now and is cancelled when the stream ends (its consumer stops
  // or is cancelled). Buffering is unbounded.
  AsyncStream<ScanEvent> events(const RootURL& root, const std::set<ContentType>& contentTypes) const;

  // The picked URLs in ascending order of their paths, each classified; ends
  // after the last one. No commits. A picked file that its type keeps out
  // (no image type, or none of `contentTypes`) is `unreadable`, its message
  // the sentence that says why it is not imported ("The file could not be
  // read as an image: the file holds text, not an image."), unless it is an
  // XMP sidecar, which comes with its image.
  static AsyncStream<ScanEvent> pickedEvents(std::vector<URL> urls, const std::set<ContentType>& contentTypes);

  // The files transfer run `runID` delivered below `root`, as the ledger
  // (the registry's transfer database) lists them now and after each of its
  // commits; each relative URL once per scan, classified at `root` followed
  // by it. After a read that yielded something, a `commit` follows
  // `commitDelay` later on the registry's clock unless newer files come
  // first. Ends once the run is no longer running; with
  // TransferRunNotFoundError when the ledger has no such run; with the
  // ledger's error when a read fails. A pending commit is dropped at the end.
  static AsyncStream<ScanEvent> transferRunEvents(UUID runID, const RootURL& root,
                                                  const std::set<ContentType>& contentTypes);

  // The files that settle in `root` (`settleDelay` on the registry's clock)
  // while the watch runs: those of the watch's first look `found`, later
  // ones `arrived`, a file that settles again after it was reported
  // `changed`; after every batch of settled files a `commit`. The folder
  // changes come from the registry's `folderChanges`, mounts from its volume
  // client. Ends only when cancelled or when the watch ends.
  static AsyncStream<ScanEvent> watchedFolderEvents(const RootURL& root, const std::set<ContentType>& contentTypes);

  // The events of every file below `root` (the root and all folders below
  // it, in the folder scanner's listing order, any arrival time), produced
  // by a task of its own that starts now; ending the stream cancels it, and
  // a cancelled producer stops before its next file. A root the scanner
  // cannot list ends the stream with its FolderScanError before any event;
  // so does a root text that is no file URL. A file its type keeps out of an
  // import of images whose first bytes show a kind Pelora knows but does not
  // read (a QOI image named ".bin") is `unreadable`, the sentence naming its
  // kind; any other such file is passed over.
  static AsyncStream<ScanEvent> folderEvents(const RootURL& root, const std::set<ContentType>& contentTypes);
  static AsyncStream<ScanEvent> folderEvents(std::string_view rootText, const std::set<ContentType>& contentTypes);
};

}  // namespace pelora
