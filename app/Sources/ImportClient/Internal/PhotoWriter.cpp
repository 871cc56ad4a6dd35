/*
 * Gathers found images into pending photos and hands them, with the records of files already
 * stored, to `writePending` in one database write. Control runs from `add` through `isCommitDue`
 * to `commit`, which empties both queues, writes, then folds the answer into the maps where later
 * `add` calls look up partners. `seen_` decides whether a key is still news; an unreadable key
 * stays out of it, so the image can still be added later.
 */
#include "ImportClient/Internal/PhotoWriter.h"

#include <algorithm>
#include <utility>

#include "Clocks/Clock.h"
#include "Coding/Hashing.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "Logging/Logger.h"
#include "IssueReporting/ErrorDescription.h"

namespace pelora {

namespace {

const Logger& photoWriterLogger() {
  static const Logger instance("Importing");
  return instance;
}

std::string photoWriterErrorText(const std::exception_ptr& error) {
  return describeError(error, "An unknown error occurred.");
}

}  // namespace

std::string ImageKey::description() const {
  if (const auto* url = fileURL()) return "file(" + url->rawValue() + ")";
  return "photosAsset(" + std::get<PhotosAssetLocalIdentifier>(value).rawValue + ")";
}

// The case's index goes in first, so a file and an asset with equal text, which compare unequal,
// feed the hasher different input.
std::size_t ImageKey::hashValue() const {
  Hasher hasher;
  hasher.combine(value.index());
  if (const auto* url = fileURL()) {
    hasher.combine(url->rawValue());
  } else {
    hasher.combine(std::get<PhotosAssetLocalIdentifier>(value).rawValue);
  }
  return hasher.finalize();
}

// The base class is initialised before the member, so the text is read from the parameter before
// it is moved from.
PhotoWriterCommitError::PhotoWriterCommitError(std::exception_ptr underlying)
    : std::runtime_error(photoWriterErrorText(underlying)), underlying(std::move(underlying)) {}

// A null `arrivalFolders` is replaced by a box of the writer's own, because `write` dereferences
// it unconditionally.
PhotoWriter::PhotoWriter(std::int64_t projectId, std::int64_t importBatchId, std::optional<std::int64_t> groupId,
                         std::shared_ptr<const SourceRecording> recording,
                         std::shared_ptr<ArrivalFolders> arrivalFolders,
                         std::function<void(std::int64_t)> firstImported)
    : projectId_(projectId),
      importBatchId_(importBatchId),
      groupId_(groupId),
      recording_(std::move(recording)),
      arrivalFolders_(arrivalFolders ? std::move(arrivalFolders) : std::make_shared<ArrivalFolders>()),
      firstImported_(std::move(firstImported)),
      clock_(dependency<ContinuousClockKey>()),
      database_(dependency<DefaultDatabaseKey>()) {}

void PhotoWriter::add(const std::vector<FoundImage>& images, const std::vector<ImageKey>& related,
                      const std::vector<StoredImage>& stored, std::optional<XMPRating> rating) {
  checkCancellation();
  // Images of one call may share a key (the originals of one Apple Photos
  // asset): only keys seen before are dropped.
  std::vector<FoundImage> fresh;
  for (const auto& image : images)
    if (!seen_.contains(image.key)) fresh.push_back(image);
  // A call that brings only seen keys ends here and starts no commit, even when one is due.
  if (fresh.empty()) return;
  // Marked only after the filter has finished: inserting in the loop above would drop the second
  // of two images that share a key.
  for (const auto& image : fresh) {
    seen_.insert(image.key);
    clearUnreadable(image.key);
  }

  auto holdsRelated = [&](const Pending& entry) {
    return std::any_of(entry.images.begin(), entry.images.end(), [&](const FoundImage& image) {
      return std::find(related.begin(), related.end(), image.key) != related.end();
    });
  };
  auto pendingPhoto = related.empty() ? pending_.end() : std::find_if(pending_.begin(), pending_.end(), holdsRelated);
  if (pendingPhoto != pending_.end()) {
    for (auto& image : fresh) pendingPhoto->images.push_back(std::move(image));
  } else {
    std::optional<std::int64_t> committedItem;
    for (const auto& key : related) {
      if (auto found = committed_.find(key); found != committed_.end()) {
        committedItem = found->second;
        break;
      }
    }
    if (committedItem) {
      auto photos = committedPhotos_.find(*committedItem);
      // The image list may be out of date when it is written; `writePhoto` adds whatever else the
      // database holds for the item. No rating is passed, since only a new item takes one.
      pending_.push_back(Pending{committedItem,
                                 photos == committedPhotos_.end() ? std::vector<StoredImage>{} : photos->second,
                                 std::move(fresh), std::nullopt});
    } else if (!stored.empty()) {
      // The first stored image names the item, so all of `stored` must belong to one item.
      pending_.push_back(Pending{stored.front().projectItemId, stored, std::move(fresh), std::nullopt});
    } else {
      pending_.push_back(Pending{std::nullopt, {}, std::move(fresh), rating});
    }
  }
  if (isCommitDue()) commit();
}

// With a commit behind it, 24 waiting photos after 0.2 s are not due, a 25th makes them due, and
// so does reaching exactly 0.5 s.
bool PhotoWriter::isCommitDue() const {
  if (!lastCommitEnded_) return true;
  if (pending_.size() > maxPendingPhotos) return true;
  return clock_->now() - *lastCommitEnded_ >= commitInterval;
}

void PhotoWriter::markAlreadyImported(const StoredImage& image) {
  if (!seen_.insert(image.key).second) return;
  clearUnreadable(image.key);
  written_.alreadyImported.push_back(image.projectItemId);
  // Only files are recorded. The record waits for the next commit, which may therefore run with
  // records and no photos.
  if (recording_) {
    if (const auto* url = image.key.fileURL()) records_.push_back(Record{*url, image.importItemId});
  }
}

void PhotoWriter::markUnreadable(const ImageKey& key, const std::string& message) {
  if (seen_.contains(key)) return;
  if (!unreadableKeys_.insert(key).second) return;
  photoWriterLogger().notice("ImportBatch %lld unreadable %s: %s", static_cast<long long>(importBatchId_),
                             key.description().c_str(), message.c_str());
  written_.unreadable.push_back(key);
}

void PhotoWriter::addFoundFiles(std::int64_t count) {
  if (count <= 0) return;
  foundFiles_ += count;
  if (foundReporter_) foundReporter_(foundFiles_);
}

// Keeps the set and the reported list in step; the set lookup spares readable images the walk
// through the list.
void PhotoWriter::clearUnreadable(const ImageKey& key) {
  if (unreadableKeys_.erase(key) == 0) return;
  std::erase(written_.unreadable, key);
}

// Answers one result per pending photo, in the same order, which `commit` relies on to match them
// by index.
std::vector<CommittedPhoto> PhotoWriter::write(const std::vector<Pending>& pending,
                                               const std::vector<Record>& records) const {
  return database_.write([&](Connection& connection) {
    return writePending(connection, pending, projectId_, importBatchId_, groupId_, *arrivalFolders_,
                        recording_.get(), records);
  });
}

void PhotoWriter::commit() {
  if (pending_.empty() && records_.empty()) return;
  auto taken = std::exchange(pending_, {});
  auto takenRecords = std::exchange(records_, {});
  std::vector<CommittedPhoto> photos;
  try {
    photos = write(taken, takenRecords);
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    throw PhotoWriterCommitError(std::current_exception());
  }
  // Set only after a successful write: if the first commit fails, the next `add` with a new image
  // is due at once.
  lastCommitEnded_ = clock_->now();
  if (metadataReads_) {
    metadataReads_->withValue([&](auto& reads) {
      // Result and pending photo share an index; within them images are matched by key, as images
      // found already stored are missing from `written`.
      for (std::size_t index = 0; index < photos.size() && index < taken.size(); ++index) {
        for (const auto& image : photos[index].written) {
          const auto found = std::find_if(taken[index].images.begin(), taken[index].images.end(),
                                          [&](const FoundImage& pending) { return pending.key == image.key; });
          if (found != taken[index].images.end() && found->image.metadataRead)
            reads[image.importItemId] = *found->image.metadataRead;
        }
      }
    });
  }
  // Runs before the maps and the summary below take in this commit, so a reporter must not expect
  // to find it there.
  if (commitReporter_) commitReporter_();

  for (const auto& photo : photos) {
    if (photo.projectItemId && (!photo.written.empty() || !photo.alreadyStored.empty())) {
      const std::int64_t item = *photo.projectItemId;
      // Replaces the list instead of appending, as `itemImages` already holds the item's earlier
      // images.
      committedPhotos_[item] = photo.itemImages;
      for (const auto& image : photo.written) committed_[image.key] = item;
    }
    // An image another batch wrote meanwhile is this batch's as one found
    // already imported; a partner of it that comes later joins its item.
    for (const auto& image : photo.alreadyStored) {
      written_.alreadyImported.push_back(image.projectItemId);
      // This may be another item than the photo's own: a photo extending item 7 can include an
      // image that item 9 holds, and its key then leads to 9.
      committed_[image.key] = image.projectItemId;
      auto& known = committedPhotos_[image.projectItemId];
      // The list may have been set from `itemImages` just above and hold this image already.
      if (std::find(known.begin(), known.end(), image) == known.end()) known.push_back(image);
    }
  }

  // Read before the loop below appends to the list.
  const bool firstWrite = written_.imported.empty();
  for (const auto& photo : photos) {
    // Repeated keys are dropped within one photo only: with `start` at 4, images keyed A, A, B add
    // A and B at 4 and 5. `begin` is taken anew for each image because `push_back` can invalidate
    // iterators.
    const std::size_t start = written_.imported.size();
    for (const auto& image : photo.written) {
      auto begin = written_.imported.begin() + static_cast<std::ptrdiff_t>(start);
      if (std::find(begin, written_.imported.end(), image.key) == written_.imported.end())
        written_.imported.push_back(image.key);
    }
  }
  // A commit that found every image already stored leaves `imported` empty, so the call waits for
  // a later commit that writes one.
  if (firstWrite && firstImported_) {
    auto first = std::find_if(photos.begin(), photos.end(), [](const CommittedPhoto& photo) {
      return !photo.written.empty();
    });
    if (first != photos.end()) firstImported_(first->written.front().projectItemId);
  }
}

// Suited to the end of a batch only: the result of `write` is dropped, so the summary, commit time
// and metadata reads stay as they were, and the commit reporter is not called.
void PhotoWriter::commitIgnoringCancellation() {
  if (pending_.empty() && records_.empty()) return;
  auto taken = std::make_shared<std::vector<Pending>>(std::exchange(pending_, {}));
  auto takenRecords = std::make_shared<std::vector<Record>>(std::exchange(records_, {}));
  // A task of its own: the caller's cancellation does not reach it.
  Task<void> writing([this, taken, takenRecords] { write(*taken, *takenRecords); });
  try {
    writing.value();
  } catch (const CancellationError&) {
    throw;
  } catch (...) {
    throw PhotoWriterCommitError(std::current_exception());
  }
}

}  // namespace pelora
