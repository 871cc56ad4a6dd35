/*
 * Turns each kind of file scan into a stream of events, fed by a producer task that classifies
 * file URLs by their content type. Transfer runs and watched folders look up their clock and other
 * dependencies before the producer starts, and remember the files they handled so that later
 * readings can be told from first ones. These two also yield commits, while picked files and whole
 * folders just end after their last file. When the consumer ends a stream, its producer is
 * cancelled.
 */
#include "ImportClient/Sources/FileScan.h"

#include <unistd.h>

#include <exception>
#include <optional>
#include <string>
#include <utility>

#include <algorithm>
#include <unordered_set>

#include "Clocks/Timing.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "FileEnumeration/FileEnumeration.h"
#include "ImageEngine/ImageFileKind.h"
#include "ImportClient/Service/FolderWatches.h"
#include "ImportClient/Service/ObservedStreams.h"
#include "IssueReporting/ReasonSentence.h"
#include "TransferDatabase/TransferDatabase.h"
#include "TransferDatabase/TransferLedgerResults.h"
#include "TransferDatabase/TransferLedgerStatements.h"
#include "TransferWatching/FolderScanner.h"
#include "UniformTypes/ImageKinds.h"
#include "UserFiles/UserFiles.h"
#include "VolumeClient/VolumeClient.h"

namespace pelora {

std::optional<ScanEvent> ScanEvent::classify(const URL& url, const std::set<ContentType>& contentTypes) {
  std::optional<UTType> type;
  try {
    // A type that cannot be read becomes an `unreadable` event, so one bad file does not end the
    // whole scan.
    type = resourceValues(url, {URLResourceKey::contentType}).contentType;
  } catch (const std::exception& error) {
    return ScanEvent::unreadable(url, error.what());
  }
  // No event means the file is passed over, without saying which test kept it out. Picked and
  // folder scans then look closer, while run and watch scans drop the file.
  if (!type) return std::nullopt;
  // An empty set sets no limit: each file that has a type gets through.
  if (!contentTypes.empty() && !accepts(contentTypes, *type)) return std::nullopt;
  auto absolute = AbsoluteURL::fromURL(url);
  if (!absolute) return ScanEvent::unreadable(url, "The file's location " + url.absoluteString() + " is not valid.");
  return ScanEvent::found(ImageFileSet::File{std::move(*absolute), std::move(*type)});
}

TransferRunNotFoundError::TransferRunNotFoundError(UUID runID)
    : std::runtime_error("TransferRunNotFoundError(runID: " + runID.uuidString() + ")"), runID(runID) {}

namespace {

// A stream whose producer runs on a task of its own from now on; ending the
// stream cancels the task.
template <class Producer>
AsyncStream<ScanEvent> produced(Producer producer) {
  auto [stream, continuation] = AsyncStream<ScanEvent>::makeStream();
  // The lambda is mutable because the producer takes the captured continuation by non-const
  // reference.
  Task<void> task([continuation, producer = std::move(producer)]() mutable {
    try {
      producer(continuation);
      continuation.finish();
    } catch (const CancellationError&) {
      // Cancellation finishes the stream without an error, so it looks like an ordinary end; other
      // exceptions are handed to the consumer below.
      continuation.finish();
    } catch (...) {
      continuation.finish(std::current_exception());
    }
  });
  // The handler keeps its own copy of the task handle, which lets it cancel the task after this
  // function has returned.
  continuation.onTermination([task](AsyncStreamTermination) { task.cancel(); });
  // A structured binding is not moved implicitly on return, hence the explicit move.
  return std::move(stream);
}

// What the ledger says of one run at one root.
struct RunDeliveries {
  std::vector<DeliveredFile> files;
  // Empty when the ledger has no such run. It is read together with `files`, so a finished status
  // comes with the list of the same reading.
  std::optional<TransferRunStatus> status;
};

// The event of a picked file that its type keeps out of the part: the
// photographer handed it over, so it is counted and named, `unreadable`
// with why it is not imported. An XMP sidecar is no such file: it is read
// with the image it belongs to.
std::optional<ScanEvent> passedOverPick(const URL& url) {
  std::optional<UTType> type;
  try {
    // `classify` answered only that there is no event, so the type is read again here to tell a
    // sidecar from other files.
    type = resourceValues(url, {URLResourceKey::contentType}).contentType;
  } catch (const std::exception& error) {
    return ScanEvent::unreadable(url, error.what());
  }
  if (type && type->conforms(UTType::xmp())) return std::nullopt;
  const std::string reason =
      misnamedFileReason(url.fileSystemPath()).value_or("the file is not an image of a kind Pelora reads");
  return ScanEvent::unreadable(url, sentenceWithReason("The file could not be read as an image", reason));
}

// The event of a listed file that its name keeps out of an import of
// images, when its first bytes show an image kind Pelora knows but does not
// read (a QOI image under another name): counted and named, as a picked
// file is, rather than passed over without a word. A file of a kind that is
// read (a video's JPEG thumbnail named .THM) and every other file stay
// passed over.
std::optional<ScanEvent> unreadKindUnderAnotherName(const URL& url, const std::set<ContentType>& contentTypes) {
  // A scan that does not take images ends here, before the file is opened.
  if (!accepts(contentTypes, UTType::image())) return std::nullopt;
  std::string head(kImageSignatureBytes, '\0');
  try {
    const UserFile file = UserFile::openPhoto(url.fileSystemPath());
    const ssize_t count = ::read(file.descriptor(), head.data(), head.size());
    // Cuts the buffer to the bytes really read, so the zeros it was filled with are not judged as
    // file content. A 10-byte file leaves 10 bytes; a failed read (-1) leaves none.
    head.resize(count > 0 ? static_cast<std::size_t>(count) : 0);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const ImageKind* kind = imageKindOfBytes(head);
  if (!kind || kind->isRead() || !kind->name) return std::nullopt;
  return ScanEvent::unreadable(url, sentenceWithReason("The file could not be read as an image",
                                                       "the file is " + kind->phrase() + ", a kind Pelora does not read"));
}

AsyncStream<ScanEvent> listing(URL folder, std::set<ContentType> contentTypes) {
  auto [stream, continuation] = AsyncStream<ScanEvent>::makeStream();
  Task<void> producer([continuation, folder = std::move(folder), contentTypes = std::move(contentTypes)] {
    std::vector<FolderScanner::LandedFile> files;
    try {
      // The whole list is made before the first event, so cancellation is noticed only once the
      // scan has returned.
      files = FolderScanner::scan(FolderScanner::Scope::subtree(folder), FolderScanner::Window::unbounded());
    } catch (...) {
      continuation.finish(std::current_exception());
      return;
    }
    for (const auto& file : files) {
      if (isCancelled()) break;
      // The file's first bytes are read only when `classify` gave no event, which spares accepted
      // files the extra opening.
      if (auto event = ScanEvent::classify(file.url, contentTypes))
        continuation.yield(std::move(*event));
      else if (auto named = unreadKindUnderAnotherName(file.url, contentTypes))
        continuation.yield(std::move(*named));
    }
    continuation.finish();
  });
  continuation.onTermination([producer](AsyncStreamTermination) { producer.cancel(); });
  return std::move(stream);
}

}  // namespace

std::string_view FileScan::name() const {
  // Indexed by the variant's position, so the order must be that of the alternatives in `value`:
  // index 0 is "picked", 3 is "watchedFolder". A new alternative needs its name at the same place.
  static constexpr std::string_view names[] = {"picked", "transferRun", "folder", "watchedFolder"};
  return names[value.index()];
}

AsyncStream<ScanEvent> FileScan::events(const RootURL& root, const std::set<ContentType>& contentTypes) const {
  return std::visit(
      [&](const auto& scan) {
        using S = std::decay_t<decltype(scan)>;
        // The last branch takes whatever the earlier ones do not, so a new alternative needs a
        // branch of its own before it.
        if constexpr (std::is_same_v<S, Picked>)
          return pickedEvents(scan.urls, contentTypes);
        else if constexpr (std::is_same_v<S, TransferRun>)
          return transferRunEvents(scan.runId, root, contentTypes);
        else if constexpr (std::is_same_v<S, Folder>)
          return folderEvents(root, contentTypes);
        else
          return watchedFolderEvents(root, contentTypes);
      },
      value);
}

AsyncStream<ScanEvent> FileScan::pickedEvents(std::vector<URL> urls, const std::set<ContentType>& contentTypes) {
  // Stable, so URLs with equal paths keep the order they were picked in. Duplicates are not
  // removed: a file picked twice gives two events.
  std::stable_sort(urls.begin(), urls.end(), [](const URL& a, const URL& b) { return a.path() < b.path(); });
  return produced([urls = std::move(urls), contentTypes](AsyncStream<ScanEvent>::Continuation& continuation) {
    for (const auto& url : urls) {
      if (isCancelled()) return;
      if (auto event = ScanEvent::classify(url, contentTypes))
        continuation.yield(std::move(*event));
      else if (auto passedOver = passedOverPick(url))
        continuation.yield(std::move(*passedOver));
    }
  });
}

AsyncStream<ScanEvent> FileScan::transferRunEvents(UUID runID, const RootURL& root,
                                                   const std::set<ContentType>& contentTypes) {
  const Database ledger = dependency<TransferDatabaseKey>();
  const std::shared_ptr<Clock> clock = dependency<ContinuousClockKey>();
  // Capturing by value copies `root` and `contentTypes` too, though they are references here; the
  // producer may outlive the caller's objects.
  return produced([=](AsyncStream<ScanEvent>::Continuation& continuation) {
    // Qualified because plain `TransferRun` inside this class names the nested scan alternative
    // and not the ledger's record.
    const pelora::TransferRun::ID id(runID);
    auto values = observedStream<RunDeliveries>(ledger, [id, root](Connection& c) {
      RunDeliveries value;
      value.files = fetchAll<DeliveredFile>(c, deliveredFiles(id, root));
      if (auto run = findByKey<pelora::TransferRun>(c, id)) value.status = run->status;
      return value;
    });
    // One pending commit at most: newer files start its delay again.
    Debouncer commit(clock, commitDelay);
    // Each reading lists the run's files from the start, so this set spans all readings: after {a,
    // b}, a reading of {a, b, c} classifies only c.
    std::unordered_set<std::string> handled;
    while (auto value = values.next()) {
      if (!value->status) throw TransferRunNotFoundError(runID);
      bool yielded = false;
      for (const auto& file : value->files) {
        // Marked before the URL is built and classified, so a file that was passed over or
        // unreadable is not tried again in this scan.
        if (!handled.insert(file.relativeUrl.rawValue()).second) continue;
        // The two texts are joined as they stand, with no separator added.
        auto url = URL::fromString(root.rawValue() + file.relativeUrl.rawValue());
        if (!url) continue;
        if (auto event = ScanEvent::classify(*url, contentTypes)) {
          continuation.yield(std::move(*event));
          yielded = true;
        }
      }
      if (yielded) commit.call([continuation] { continuation.yield(ScanEvent::commit()); });
      // Tested after the files, so those that arrive in the same reading as the final status are
      // still yielded.
      if (*value->status != TransferRunStatus::running) break;
    }
    commit.cancel();
  });
}

AsyncStream<ScanEvent> FileScan::watchedFolderEvents(const RootURL& root, const std::set<ContentType>& contentTypes) {
  const std::shared_ptr<Clock> clock = dependency<ContinuousClockKey>();
  const auto changes = dependency<FolderChangesKey>();
  const VolumeClient volumes = dependency<VolumeClient>();
  return produced([=](AsyncStream<ScanEvent>::Continuation& continuation) {
    const URL folder = root.url();
    // One unbounded window, and no other for as long as the watch runs.
    auto [windows, window] = AsyncStream<FolderScanner::Window>::makeStream();
    window.yield(FolderScanner::Window::unbounded());
    // The mount check asks for the mounted paths at each call, so it follows volumes that come and
    // go during the watch.
    auto batches = FolderScanner::settledFiles(
        folder, std::move(windows), changes(folder),
        [volumes, folder] { return VolumeClient::isOnMountedVolume(folder, volumes.mountedVolumePaths()); },
        volumes.changes(), settleDelay, clock);
    std::unordered_set<std::string> reported;
    while (auto batch = batches.next()) {
      for (const auto& settled : *batch) {
        auto event = ScanEvent::classify(settled.file.url, contentTypes);
        if (!event) continue;
        // Only found files are tracked in `reported`. An unreadable file is passed on each time it
        // settles, and if it can be read later it still counts as new.
        if (const auto* found = std::get_if<ScanEvent::Found>(&event->value)) {
          // A file of the first look is `found`, one that lands later is `arrived`, and either is
          // `changed` when it settles again.
          if (reported.insert(found->file.url.rawValue()).second)
            continuation.yield(settled.isFromFolderScan ? ScanEvent::found(found->file)
                                                        : ScanEvent::arrived(found->file));
          else
            continuation.yield(ScanEvent::changed(found->file));
        } else {
          continuation.yield(std::move(*event));
        }
      }
      // Sent after each batch, even one whose files were all passed over.
      continuation.yield(ScanEvent::commit());
    }
    // Reached once the batches have ended; until then the open window stream keeps the unbounded
    // window in force.
    window.finish();
  });
}

AsyncStream<ScanEvent> FileScan::folderEvents(const RootURL& root, const std::set<ContentType>& contentTypes) {
  return listing(root.url(), contentTypes);
}

AsyncStream<ScanEvent> FileScan::folderEvents(std::string_view rootText, const std::set<ContentType>& contentTypes) {
  // A text that is no root still gets a stream, already finished with the error, so callers handle
  // it like a folder that cannot be listed.
  if (auto root = RootURL::fromRawValue(rootText)) return folderEvents(*root, contentTypes);
  auto [stream, continuation] = AsyncStream<ScanEvent>::makeStream();
  // Text that does not parse as a URL is taken as a file path, just so the error can name it.
  auto url = URL::fromString(rootText).value_or(URL::fileURL(std::string(rootText), true));
  continuation.finish(std::make_exception_ptr(FolderScanError::unreadableFolder(std::move(url))));
  return std::move(stream);
}

}  // namespace pelora
