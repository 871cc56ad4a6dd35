// The photo writer of one import batch: turns the images that the batch's
// sources find into photos of the project. A photo is one project item with
// one or more images, each backed by one import item; a RAW file and the
// JPEG beside it become two images of one photo.
//
// Sources report every image as new (`add`), already stored
// (`markAlreadyImported`) or unreadable (`markUnreadable`). New images wait
// as pending photos and are committed in batches: the first photo at once,
// then, at a later `add`, when more than 24 photos wait or at least 0.5 s
// have passed since the previous commit ended, and a last time when the
// adder calls `commit` after the scan. There is no timer: a commit falls due
// only inside `add`. Each commit is one write transaction (`writePending`),
// which leaves out the images the project has come to hold since the source
// looked (another batch wrote them): they count as already imported.
//
// A writer is owned by the task that runs its batch and is not shared.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <variant>
#include <vector>

#include "BookmarkedURL/BookmarkedURL.h"
#include "Clocks/Clock.h"
#include "Concurrency/LockIsolated.h"
#include "Database/Database.h"
#include "ImageMetadata/CaptureDateTime.h"
#include "ImageMetadata/ImageMetadata.h"
#include "ImageSource/PhotosAssetIdentifiers.h"
#include "ImportClient/Internal/MetadataReads.h"
#include "ProjectModel/Browsing/Ratings.h"
#include "ProjectModel/Tables/ImportItemLocation.h"
#include "RootedPaths/RootedPaths.h"
#include "UniformTypes/UTType.h"

namespace pelora {

class Connection;
class SourceRecording;

// The identity of a found image: a file's absolute URL or an Apple Photos
// asset's local identifier. Equal when the same case with equal text.
struct ImageKey {
  std::variant<AbsoluteURL, PhotosAssetLocalIdentifier> value;

  static ImageKey file(AbsoluteURL url) { return {std::move(url)}; }
  static ImageKey photosAsset(PhotosAssetLocalIdentifier identifier) { return {std::move(identifier)}; }

  const AbsoluteURL* fileURL() const { return std::get_if<AbsoluteURL>(&value); }
  const PhotosAssetLocalIdentifier* assetIdentifier() const { return std::get_if<PhotosAssetLocalIdentifier>(&value); }
  // "file(file:///a/b.jpg)" or "photosAsset(ABC/L0/001)".
  std::string description() const;

  bool operator==(const ImageKey&) const = default;
  std::size_t hashValue() const;
};

}  // namespace pelora

template <>
struct std::hash<pelora::ImageKey> {
  std::size_t operator()(const pelora::ImageKey& key) const noexcept { return key.hashValue(); }
};

namespace pelora {

// An import folder to register, with the bookmark to store for it. Equal
// when the roots are equal and the bookmarks are (two absent bookmarks are
// equal; present ones compare their current URLs with links resolved).
struct NewImportFolder {
  RootURL rootUrl;
  std::optional<BookmarkedURL> bookmark;
  bool operator==(const NewImportFolder&) const = default;
};

// Where a new image lies: a file below an import folder root (with the
// folders that must exist for it), or an Apple Photos asset.
struct NewImageLocation {
  struct File {
    RootURL folder;
    RelativeURL relativeUrl;
    std::vector<NewImportFolder> newFolders;
    bool operator==(const File&) const = default;
  };
  std::variant<File, ImportItemPhotosAsset> value;

  static NewImageLocation file(RootURL folder, RelativeURL relativeUrl, std::vector<NewImportFolder> newFolders = {}) {
    return {File{std::move(folder), std::move(relativeUrl), std::move(newFolders)}};
  }
  static NewImageLocation photosAsset(ImportItemPhotosAsset asset) { return {std::move(asset)}; }
  bool operator==(const NewImageLocation&) const = default;
};

// What is written for a new image.
struct NewImportedImage {
  NewImageLocation location;
  UTType contentType = UTType::data();
  std::optional<ImageMetadata> metadata;
  std::optional<std::string> originalFileName;
  std::optional<CaptureDateTime> captureDateTime;
  std::optional<std::int64_t> captureOffsetSeconds;
  // The file as `metadata` was read from it, for a file image.
  std::optional<MetadataRead> metadataRead;
};

// One image found by a source; `arrivalFolder` is the root of the watched
// folder its file arrived in, for files that arrived in one.
struct FoundImage {
  ImageKey key;
  NewImportedImage image;
  std::optional<RootURL> arrivalFolder;
};

// An image that the project database holds.
struct StoredImage {
  ImageKey key;
  UTType contentType = UTType::data();
  std::int64_t importItemId = 0;
  std::int64_t projectImageId = 0;
  std::int64_t projectItemId = 0;
  bool operator==(const StoredImage&) const = default;
};

// Import item id to the watched folder its file arrived in; one box per
// import client, shared by its batch adder, writers and processing queue.
using ArrivalFolders = LockIsolated<std::unordered_map<std::int64_t, RootURL>>;

// An insert that returns the new row's id gave no row.
struct MissingInsertedRowError : std::runtime_error {
  MissingInsertedRowError() : std::runtime_error("An inserted row was not returned.") {}
};

// A commit of the photo writer failed (a full disk, an I/O error, an import
// folder or row that could not be created): nothing of that commit is
// stored. Carries the original error; its text is the original's.
struct PhotoWriterCommitError : std::runtime_error {
  explicit PhotoWriterCommitError(std::exception_ptr underlying);
  std::exception_ptr underlying;
};

struct CommittedPhoto;

class PhotoWriter {
 public:
  // One photo waiting for the next commit: the project item it extends
  // (none for a new photo), that item's images already stored, the new
  // images, and the rating for a new item.
  struct Pending {
    std::optional<std::int64_t> projectItemId;
    std::vector<StoredImage> storedImages;
    std::vector<FoundImage> images;
    std::optional<XMPRating> rating;
  };
  // A file image to hand to the source recording.
  struct Record {
    AbsoluteURL url;
    std::int64_t importItemId = 0;
    bool operator==(const Record&) const = default;
  };
  // The summary the adder reads at the end: keys written by commits (in
  // order), project item ids of images reported as stored (one per image,
  // repeats kept), and keys reported unreadable and not found readable since.
  struct Written {
    std::vector<ImageKey> imported;
    std::vector<std::int64_t> alreadyImported;
    std::vector<ImageKey> unreadable;
    bool operator==(const Written&) const = default;
  };

  // The clock and the project database writer come from the registry
  // (`continuousClock`, `defaultDatabase`). `firstImported` is called once,
  // after the first commit that wrote a photo, with that photo's item id.
  PhotoWriter(std::int64_t projectId, std::int64_t importBatchId, std::optional<std::int64_t> groupId,
              std::shared_ptr<const SourceRecording> recording, std::shared_ptr<ArrivalFolders> arrivalFolders,
              std::function<void(std::int64_t)> firstImported);

  // Adds the images not seen before as one photo: to the pending photo that
  // holds one of `related`, else to the item this writer committed for the
  // first of `related` it knows, else to the item of `stored` (the photo's
  // images already in the project), else as a new photo with `rating`. Then
  // commits when one is due. Throws CancellationError (nothing changes) when
  // the calling task is cancelled; a failed commit as below.
  void add(const std::vector<FoundImage>& images, const std::vector<ImageKey>& related = {},
           const std::vector<StoredImage>& stored = {}, std::optional<XMPRating> rating = std::nullopt);
  // An image the source found already stored; counted once per key.
  void markAlreadyImported(const StoredImage& image);
  // An image the source cannot read; a key seen before is ignored, one
  // reported before is not logged again.
  void markUnreadable(const ImageKey& key, const std::string& message);

  // Writes every pending photo and record in one write transaction. A
  // cancellation (the batch was deleted or left its unfinished states) is
  // thrown as CancellationError; any other failure as PhotoWriterCommitError.
  // Either way the taken photos are gone from the writer, their keys stay
  // seen, and nothing of the commit is stored.
  void commit();
  // The same from a new task that the caller's cancellation does not reach,
  // after the scan was cancelled. What it wrote is not added to the maps
  // and `firstImported` is not called.
  void commitIgnoringCancellation();

  // Files new to the project that the batch's sources have found, their
  // photos written or not yet: `count` more of them. The total grows over
  // every part of the batch; each new total reaches the reporter, if any.
  void addFoundFiles(std::int64_t count);
  void reportFoundFiles(std::function<void(std::int64_t)> reporter) { foundReporter_ = std::move(reporter); }
  // Called after each commit that went through.
  void reportCommits(std::function<void()> reporter) { commitReporter_ = std::move(reporter); }
  // Where each commit that went through notes the metadata reads of the
  // file images it wrote, by their new item ids (none: not noted).
  void noteMetadataReads(std::shared_ptr<MetadataReads> reads) { metadataReads_ = std::move(reads); }
  const std::shared_ptr<MetadataReads>& metadataReads() const { return metadataReads_; }
  std::int64_t foundFiles() const { return foundFiles_; }

  // The names the file sources use for the same operations (their `add`
  // takes the partner keys and the stored partners as `related` and
  // `stored`).
  void alreadyImported(const StoredImage& image) { markAlreadyImported(image); }
  void unreadable(const ImageKey& key, const std::string& message) { markUnreadable(key, message); }

  std::int64_t projectId() const { return projectId_; }
  std::int64_t importBatchId() const { return importBatchId_; }
  std::optional<std::int64_t> groupId() const { return groupId_; }
  const std::shared_ptr<const SourceRecording>& recording() const { return recording_; }
  const std::vector<Pending>& pending() const { return pending_; }
  const std::vector<Record>& records() const { return records_; }
  const std::unordered_set<ImageKey>& seen() const { return seen_; }
  const std::unordered_set<ImageKey>& unreadableKeys() const { return unreadableKeys_; }
  // Written image key to the project item it joined.
  const std::unordered_map<ImageKey, std::int64_t>& committed() const { return committed_; }
  // Project item id to every image of it the writer knows.
  const std::unordered_map<std::int64_t, std::vector<StoredImage>>& committedPhotos() const {
    return committedPhotos_;
  }
  const Written& written() const { return written_; }

  // How long after a commit ends the next one waits for more photos.
  static constexpr Clock::Duration commitInterval = std::chrono::milliseconds(500);
  // A commit is due inside `add` once more photos than this wait.
  static constexpr std::size_t maxPendingPhotos = 24;

 private:
  bool isCommitDue() const;
  void clearUnreadable(const ImageKey& key);
  std::vector<CommittedPhoto> write(const std::vector<Pending>& pending, const std::vector<Record>& records) const;

  std::int64_t projectId_;
  std::int64_t importBatchId_;
  std::optional<std::int64_t> groupId_;
  std::shared_ptr<const SourceRecording> recording_;
  std::shared_ptr<ArrivalFolders> arrivalFolders_;
  std::function<void(std::int64_t)> firstImported_;
  std::shared_ptr<Clock> clock_;
  Database database_;

  std::vector<Pending> pending_;
  std::vector<Record> records_;
  std::optional<Clock::Instant> lastCommitEnded_;  // none until the first commit ends
  std::unordered_set<ImageKey> seen_;
  std::unordered_set<ImageKey> unreadableKeys_;
  std::unordered_map<ImageKey, std::int64_t> committed_;
  std::unordered_map<std::int64_t, std::vector<StoredImage>> committedPhotos_;
  Written written_;
  std::int64_t foundFiles_ = 0;
  std::function<void(std::int64_t)> foundReporter_;
  std::function<void()> commitReporter_;
  std::shared_ptr<MetadataReads> metadataReads_;
};

// What one commit did with one pending photo.
struct CommittedPhoto {
  // The project item holding the photo's images; none when the commit
  // neither wrote nor found any of them.
  std::optional<std::int64_t> projectItemId;
  // The images it wrote, in the order of the pending photo's images.
  std::vector<StoredImage> written;
  // The photo's images the project held already when the commit looked
  // (once per key): another batch, of this process or of another one on the
  // same project, wrote them after this batch's source had looked. They are
  // left as they are and count as already imported; the photo's other new
  // images join the item of the first of them.
  std::vector<StoredImage> alreadyStored;
  // Every image of `projectItemId` after the commit: those stored before,
  // then the written ones.
  std::vector<StoredImage> itemImages;
  bool operator==(const CommittedPhoto&) const = default;
};

// The commit transaction, on the caller's write: writes each pending photo
// (its item, import items and images, every image's role and the primary
// image), notes the arrival folders of new import items, runs the source
// recording over the new file images, the images found already stored and
// `records`, and answers what it did with each photo. A new image whose
// file (or Apple Photos asset) the project holds already is not written
// again: the write transaction is the one place where two batches, or two
// processes, adding the same files meet. Throws CancellationError when the
// batch is gone or no longer unfinished, MissingInsertedRowError, and the
// errors of folder registration, group membership and the database; the
// caller's write then rolls back (arrival folder entries already set stay).
std::vector<CommittedPhoto> writePending(Connection& connection, const std::vector<PhotoWriter::Pending>& pending,
                                         std::int64_t projectId, std::int64_t importBatchId,
                                         std::optional<std::int64_t> groupId, ArrivalFolders& arrivalFolders,
                                         const SourceRecording* recording,
                                         const std::vector<PhotoWriter::Record>& records);

}  // namespace pelora
