/*
 * Works through one scan's events in order and turns its files into photo writer calls. With reads
 * ahead, run first starts metadata reads and counts new files; then it adds a found or arrived
 * file, or commits and re-imports a changed one. Each folder's stored images are loaded once into
 * an entry that skip, addFile and storedImage share. These methods reach the writer and the
 * folders through pointers that run sets, so they need run to have started. Changed items that
 * cannot be re-imported yet go to a background task through reImportWaits_.
 */
#include "ImportClient/Sources/ScannedFiles.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <string>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Concurrency/SystemRefusal.h"
#include "Concurrency/Executor.h"
#include "Concurrency/ObservationToken.h"
#include "Database/Connection.h"
#include "Database/DefaultDatabase.h"
#include "Database/Observation.h"
#include "Dependencies/Dependencies.h"
#include "ImageSourceReader/ImageSourceReader.h"
#include "ImportClient/Service/ImageProcessing.h"
#include "ImportClient/Service/ObservedStreams.h"
#include "ImportClient/Sources/ScanLookahead.h"
#include "UniformTypes/UTType.h"

namespace pelora {

namespace {

constexpr const char* notInAFolder = "The file is not in a folder.";
constexpr const char* notUnderItsFolder = "The file is not under the folder it was added from.";

std::string scanErrorText(const std::exception& error) { return error.what(); }

// The file as it is looked at first: a change from then on, during the read
// or after it, shows in the footprint the processing finds.
ScannedFiles::ReadMetadata readMetadata(const ImageInfoClient& client, const AbsoluteURL& url) {
  const auto footprint = fileFootprint(url.path());
  auto source = ImageSourceFile::fromFileURL(url.fileURL());
  return {client.readMetadata(*source), footprint};
}

// The file of an event that leads straight to addFile. Changed files give null, so they are
// neither read ahead nor counted in advance: whether they are added at all is known only after a
// lookup.
const ImageFileSet::File* fileToAdd(const ScanEvent& event) {
  if (const auto* found = std::get_if<ScanEvent::Found>(&event.value)) return &found->file;
  if (const auto* arrived = std::get_if<ScanEvent::Arrived>(&event.value)) return &arrived->file;
  return nullptr;
}

}  // namespace

// Rebuilds the file sets of the stored photos by grouping images on their project item, and starts
// the pairer with them so that a new file can join a photo from an earlier import. photoOrder
// keeps the photos in the order of their first image, which the map sorted by id would lose.
ScannedFiles::Folder::Folder(const std::vector<StoredImage>& storedImages) {
  std::vector<std::int64_t> photoOrder;
  std::map<std::int64_t, std::vector<ImageFileSet::File>> filesOfPhoto;
  for (const auto& image : storedImages) {
    const auto* url = image.key.fileURL();
    if (!url) continue;
    auto [entry, inserted] = filesOfPhoto.try_emplace(image.projectItemId);
    if (inserted) photoOrder.push_back(image.projectItemId);
    entry->second.push_back({*url, image.contentType});
    // Of two rows with one URL the later replaces the earlier. loadStoredImages sorts by project
    // image id, so the highest id stays.
    stored.insert_or_assign(*url, image);
    paired.insert(*url);
  }
  std::vector<ImageFileSet> sets;
  for (auto id : photoOrder) {
    auto files = filesOfPhoto.at(id);
    std::stable_sort(files.begin(), files.end(), [](const auto& a, const auto& b) {
      return a.url.lastPathComponent() < b.url.lastPathComponent();
    });
    ImageFileSet set;
    for (auto& file : files) set.images.push_back({std::move(file), std::nullopt, std::nullopt});
    sets.push_back(std::move(set));
  }
  pairer = ImageFilePairer(std::move(sets));
}

ScannedFiles::ScannedFiles(RootURL root, AsyncStream<ScanEvent> events,
                           std::shared_ptr<const SourceRecording> recording, XMPSidecarReader sidecarReader,
                           std::size_t readsAhead)
    : root_(std::move(root)),
      events_(std::move(events)),
      recording_(std::move(recording)),
      database_(dependency<DefaultDatabaseKey>()),
      imageInfoClient_(dependency<ImageInfoClient>()),
      sidecarReader_(std::move(sidecarReader)),
      readsAhead_(readsAhead) {}

std::function<void(const ImportPart::Files&, PhotoWriter&)> ScannedFiles::filesSource() {
  return [](const ImportPart::Files& part, PhotoWriter& writer) {
    // A watched folder gets 0 reads ahead, which also makes ScanLookahead take its events
    // directly. The folder entries and known folders are made anew for each part, so nothing is
    // carried over from one part to the next.
    const bool settlesOneByOne = std::holds_alternative<FileScan::WatchedFolder>(part.scan.value);
    ScannedFiles scanned(part.root, part.scan.events(part.root, part.contentTypes), writer.recording(),
                         XMPSidecarReader::standard(), settlesOneByOne ? 0 : metadataReadsAhead);
    Folders folders;
    std::set<RootURL> knownFolders;
    scanned.run(writer, folders, knownFolders);
  };
}

// Moves events_ away, so one object serves one run.
void ScannedFiles::run(PhotoWriter& writer, Folders& folders, std::set<RootURL>& knownFolders) {
  writer_ = &writer;
  folders_ = &folders;
  knownFolders_ = &knownFolders;
  reImportWaits_.reset();
  readsMayGoAhead_ = false;
  std::vector<Task<void>> children;
  // The waits for changed files and the reads ahead end with the scan,
  // however it ends.
  struct EndChildren {
    // These are references to what must be ended. The destructor also runs when an exception
    // leaves the loop, and it empties metadataReads_ because that map is a member and would
    // otherwise keep its tasks after the run.
    std::vector<Task<void>>& children;
    std::map<AbsoluteURL, Task<ReadMetadata>>& reads;
    ~EndChildren() {
      for (auto& child : children) child.cancel();
      for (auto& [url, read] : reads) read.cancel();
      reads.clear();
    }
  } endChildren{children, metadataReads_};

  ScanLookahead events(std::move(events_), readsAhead_ > 0);
  while (auto event = events.next()) {
    if (readsAhead_ > 0) {
      // The event in hand is included, so its own read starts together with those of the files
      // behind it and addFile then waits for a read already under way.
      std::vector<ScanEvent> reading{*event};
      for (auto& upcoming : events.upcoming(readsAhead_)) reading.push_back(std::move(upcoming));
      readAhead(reading);
      // The event in hand is passed again although newlyProduced may have returned it earlier;
      // counted_ keeps it from being counted twice.
      std::vector<ScanEvent> produced{*event};
      for (auto& later : events.newlyProduced()) produced.push_back(std::move(later));
      countFound(produced);
    }
    std::visit(
        [&](const auto& e) {
          using E = std::decay_t<decltype(e)>;
          if constexpr (std::is_same_v<E, ScanEvent::Found>) {
            addFile(e.file, false);
          } else if constexpr (std::is_same_v<E, ScanEvent::Arrived>) {
            addFile(e.file, true);
          } else if constexpr (std::is_same_v<E, ScanEvent::Changed>) {
            // Pending photos are written first, because storedImage finds a file added during this
            // run only once it has been committed.
            writer.commit();
            auto stored = storedImage(e.file);
            if (!stored) {
              addFile(e.file, true);
              return;
            }
            const auto outcome =
                ItemReImporter{.metadataReads = writer.metadataReads()}.reImport({stored->importItemId});
            // Three zeros mean the re-import neither reread the item nor found it unavailable or
            // unreadable. The item is then kept until its processing has ended and tried again.
            if (outcome.reread == 0 && outcome.unavailable == 0 && outcome.unreadable == 0)
              reImportWhenProcessed(stored->importItemId, children);
          } else if constexpr (std::is_same_v<E, ScanEvent::Unreadable>) {
            auto url = AbsoluteURL::fromURL(e.url);
            writer.unreadable(ImageKey::file(url ? *url : AbsoluteURL::fromUnsafeURL(e.url)), e.message);
          } else {
            writer.commit();
          }
        },
        event->value);
    // A wait that failed fails the scan.
    for (const auto& child : children)
      if (child.isFinished()) child.value();
  }
  // The waiting task loops until it is cancelled, so waiting for its value without this would not
  // return. Its CancellationError is the expected end and is dropped; another error still leaves
  // run.
  for (auto& child : children) child.cancel();
  for (auto& child : children) {
    try {
      child.value();
    } catch (const CancellationError&) {
    }
  }
}

// One database read per folder and run. The entry is not read again, so files stored later in the
// run are missing from its stored map, and storedImage looks for them among the writer's committed
// images.
ScannedFiles::Folder& ScannedFiles::folderEntry(const RootURL& folder) {
  auto found = folders_->find(folder);
  if (found != folders_->end()) return found->second;
  auto stored = database_.read(
      [&](Connection& c) { return loadStoredImages(c, folder, writer_->projectId()); });
  return folders_->emplace(folder, Folder(stored)).first->second;
}

std::optional<ScannedFiles::Skip> ScannedFiles::skip(const ImageFileSet::File& file) {
  auto folderRoot = file.url.parent();
  if (!folderRoot) return Skip{Skip::Kind::notInAFolder};
  Folder& folder = folderEntry(*folderRoot);
  // Must come before the test of paired. The entry's constructor puts stored files into paired as
  // well, so with the tests swapped an imported file would count as handled earlier and never be
  // reported to the writer.
  if (auto stored = folder.stored.find(file.url); stored != folder.stored.end())
    return Skip{Skip::Kind::alreadyImported, stored->second};
  if (folder.paired.contains(file.url)) return Skip{Skip::Kind::handledEarlier};
  // The folder must begin with the root's text and the file must have a path relative to the
  // folder. addFile relies on the second test when it dereferences that path.
  if (!folderRoot->rawValue().starts_with(root_.rawValue()) || !RelativeURL::fromURL(file.url.fileURL(), *folderRoot))
    return Skip{Skip::Kind::notUnderItsFolder};
  return std::nullopt;
}

void ScannedFiles::readAhead(const std::vector<ScanEvent>& events) {
  for (const auto& event : events) {
    const ImageFileSet::File* file = fileToAdd(event);
    // A file whose read is already running is passed over, so calling this for overlapping windows
    // of events starts one read per waiting file.
    if (!file || metadataReads_.contains(file->url) || skip(*file)) continue;
    // Refused, the file is read when it is added, one at a time.
    if (!mayReadAhead()) return;
    metadataReads_.emplace(file->url, Task<ReadMetadata>([client = imageInfoClient_, url = file->url] {
                          return readMetadata(client, url);
                        }));
  }
}

// A client without a prepareReadsAhead function always allows reads ahead. A yes is remembered for
// the rest of the run, while a no is not, so the next call asks again.
bool ScannedFiles::mayReadAhead() {
  if (!readsMayGoAhead_) readsMayGoAhead_ = !imageInfoClient_.prepareReadsAhead || imageInfoClient_.prepareReadsAhead();
  return readsMayGoAhead_;
}

void ScannedFiles::countFound(const std::vector<ScanEvent>& events) {
  std::int64_t found = 0;
  for (const auto& event : events) {
    const ImageFileSet::File* file = fileToAdd(event);
    // The same skip test as in addFile, so stored files and files handled earlier do not raise the
    // count.
    if (!file || counted_.contains(file->url) || skip(*file)) continue;
    counted_.insert(file->url);
    ++found;
  }
  writer_->addFoundFiles(found);
}

ScannedFiles::ReadMetadata ScannedFiles::metadata(const ImageFileSet::File& file) {
  auto started = metadataReads_.find(file.url);
  if (started == metadataReads_.end()) return readMetadata(imageInfoClient_, file.url);
  // The task is copied out and its entry erased before waiting, so a read that throws leaves
  // nothing behind and a later event for the same file starts a fresh read. A file without a
  // started read is read here, on the calling thread.
  const Task<ReadMetadata> read = started->second;
  metadataReads_.erase(started);
  return read.value();
}

void ScannedFiles::addFile(const ImageFileSet::File& file, bool isArrival) {
  const ImageKey key = ImageKey::file(file.url);
  if (auto skipped = skip(file)) {
    switch (skipped->kind) {
      case Skip::Kind::notInAFolder:
        writer_->unreadable(key, notInAFolder);
        break;
      case Skip::Kind::alreadyImported:
        writer_->alreadyImported(*skipped->stored);
        break;
      // Nothing is reported, since the file went to the writer when it was first added.
      case Skip::Kind::handledEarlier:
        break;
      case Skip::Kind::notUnderItsFolder:
        writer_->unreadable(key, notUnderItsFolder);
        break;
    }
    return;
  }
  // Both the parent and the relative path below exist, because skip returns a reason for a file
  // that lacks either.
  const RootURL folderRoot = *file.url.parent();
  Folder& folder = folderEntry(folderRoot);
  const auto relative = RelativeURL::fromURL(file.url.fileURL(), folderRoot);
  ImageMetadata metadata;
  std::optional<FileFootprint> footprint;
  try {
    auto read = this->metadata(file);
    metadata = std::move(read.metadata);
    footprint = read.footprint;
  } catch (const CancellationError&) {
    throw;
  } catch (const SystemRefusalError&) {
    // The system refused the reader a process or a thread for longer than
    // the reader waits: the file is not unreadable, the part ends with the
    // refusal, and importing again takes up the files not added.
    throw;
  } catch (const std::exception& error) {
    writer_->unreadable(key, scanErrorText(error));
    return;
  }

  // The file joins its set only after its metadata was read. A file that failed above is therefore
  // in neither the pairer nor paired: it becomes nobody's partner, and a later event for it tries
  // again.
  const ImageFileSet set = folder.pairer.add(file);
  folder.paired.insert(file.url);
  std::vector<ImageKey> unstored;
  std::vector<StoredImage> storedPartners;
  // Splits the other files of the set by how the writer can find them. Partners from the stored
  // map are passed as stored images, while the rest, added during this run, are passed by key. If
  // a set holds the new file, one stored file and one added a moment ago, each list gets one
  // entry.
  for (const auto& image : set.images) {
    if (image.file.url == file.url) continue;
    if (auto stored = folder.stored.find(image.file.url); stored != folder.stored.end())
      storedPartners.push_back(stored->second);
    else
      unstored.push_back(ImageKey::file(image.file.url));
  }
  std::vector<NewImportFolder> newFolders;
  // Folders already handed over in this run are not sent again: the second file of a folder
  // carries an empty list.
  if (!knownFolders_->contains(folderRoot)) {
    newFolders = newImportFolders(folderRoot, *knownFolders_);
    for (const auto& created : newFolders) knownFolders_->insert(created.rootUrl);
  }
  FoundImage found{key,
                   NewImportedImage{.location = NewImageLocation::file(folderRoot, *relative, std::move(newFolders)),
                                    .contentType = file.contentType,
                                    .metadata = metadata,
                                    .originalFileName = metadata.originalFileName,
                                    .captureDateTime = metadata.captureDateTime,
                                    .captureOffsetSeconds = metadata.captureOffsetSeconds,
                                    .metadataRead = MetadataRead{footprint, std::nullopt}},
                   isArrival ? std::optional(root_) : std::nullopt};
  // A file that joins others is added without a rating; ratings are looked up for a file that
  // stands alone in its set.
  if (set.images.size() > 1) {
    writer_->add({std::move(found)}, unstored, storedPartners, std::nullopt);
  } else {
    // When the file itself was the source but has no rating, the writer gets none while fileRating
    // is recorded as zero. With a rating from the recording or a sidecar, fileRating stays unset.
    const auto [ownRating, fromFile] = ratingAndSource(file, set, metadata);
    // The rating stored for a new photo; one the file gave follows the file.
    if (fromFile) found.image.metadataRead->fileRating = ownRating.value_or(XMPRating::zero);
    writer_->add({std::move(found)}, {}, {}, ownRating);
  }
}

// Joins from the folder through its import items to their images, so an item without a project
// image does not appear. Rows whose relative URL is null or cannot be parsed are passed over, and
// those files then count as not stored.
std::vector<StoredImage> ScannedFiles::loadStoredImages(Connection& connection, const RootURL& folder,
                                                        std::int64_t projectId) {
  std::vector<StoredImage> images;
  const auto rows = connection.fetchAll<std::tuple<std::optional<std::string>, std::string, std::int64_t, std::int64_t,
                                                   std::int64_t>>(
      R"(SELECT "importItems"."relativeUrl", "importItems"."contentType", "importItems"."id", )"
      R"("projectImages"."id", "projectImages"."projectItemId" FROM "importFolders" )"
      R"(JOIN "importItems" ON "importItems"."importFolderId" = "importFolders"."id" )"
      R"(JOIN "projectImages" ON "importItems"."id" = "projectImages"."importItemId" )"
      R"(WHERE "importFolders"."projectId" = ? AND "importFolders"."rootUrl" = ? ORDER BY "projectImages"."id")",
      projectId, folder.rawValue());
  for (const auto& [relativeText, typeIdentifier, importItemId, projectImageId, projectItemId] : rows) {
    if (!relativeText) continue;
    auto relative = RelativeURL::fromRawValue(*relativeText);
    if (!relative) continue;
    // A type the table does not know cannot pair: the file is taken as not
    // stored and imported again.
    UTType type(typeIdentifier);
    if (!type.isDeclared()) continue;
    images.push_back(StoredImage{ImageKey::file(AbsoluteURL::fromRelative(*relative, folder)), std::move(type),
                                 importItemId, projectImageId, projectItemId});
  }
  return images;
}

// Lists the folder and its parents up to the root, innermost first, leaving out known ones. For a
// folder b/c under the root with nothing known, the result is c, b and the root. The walk ends at
// the first parent whose text no longer begins with the root's, and a folder outside the root
// gives an empty list.
std::vector<NewImportFolder> ScannedFiles::newImportFolders(const RootURL& folder,
                                                            const std::set<RootURL>& knownFolders) const {
  std::vector<NewImportFolder> folders;
  if (!folder.rawValue().starts_with(root_.rawValue())) return folders;
  std::optional<RootURL> current = folder;
  while (current) {
    if (!knownFolders.contains(*current)) {
      std::optional<BookmarkedURL> bookmark;
      // A folder that cannot be bookmarked is still listed, just without a bookmark, so the
      // failure does not stop the import of its files.
      try {
        bookmark = BookmarkedURL(current->url());
      } catch (const std::exception&) {
      }
      folders.push_back(NewImportFolder{*current, std::move(bookmark)});
    }
    auto parent = current->parent();
    if (!parent || !parent->rawValue().starts_with(root_.rawValue())) break;
    current = std::move(parent);
  }
  return folders;
}

std::optional<XMPRating> ScannedFiles::rating(const ImageFileSet::File& file, const ImageFileSet& set,
                                              const ImageMetadata& metadata) const {
  return ratingAndSource(file, set, metadata).first;
}

// Looks for a rating in the recording, then in the sidecar, then in the file's own metadata, and
// stops at the first one that has it. The flag is true when the search got as far as the metadata,
// even if no rating was there either.
std::pair<std::optional<XMPRating>, bool> ScannedFiles::ratingAndSource(const ImageFileSet::File& file,
                                                                        const ImageFileSet& set,
                                                                        const ImageMetadata& metadata) const {
  if (recording_)
    if (auto rating = recording_->rating(file.url)) return {rating, false};
  // The file's known sidecar, else the default one beside it.
  std::optional<AbsoluteURL> sidecar;
  for (const auto& image : set.images)
    if (image.file.url == file.url) sidecar = image.sidecar;
  // The suffix is added to the whole name, so photo.jpg gives photo.jpg.xmp.
  if (!sidecar) sidecar = AbsoluteURL::fromRawValue(file.url.rawValue() + ".xmp");
  if (sidecar) {
    try {
      // A sidecar that cannot be read or has no rating is not an error here: the search goes on to
      // the metadata. Cancellation is passed on, so that a stopped import does not go on with a
      // rating from the wrong source.
      auto values = sidecarReader_.read(sidecar->fileURL());
      if (values.rating) return {xmpRatingFromRawValue(*values.rating), false};
    } catch (const CancellationError&) {
      throw;
    } catch (const std::exception&) {
    }
  }
  if (!metadata.rating) return {std::nullopt, true};
  return {xmpRatingFromRawValue(*metadata.rating), true};
}

std::optional<StoredImage> ScannedFiles::storedImage(const ImageFileSet::File& file) {
  auto folderRoot = file.url.parent();
  if (!folderRoot) return std::nullopt;
  Folder& folder = folderEntry(*folderRoot);
  if (auto stored = folder.stored.find(file.url); stored != folder.stored.end()) return stored->second;
  const ImageKey key = ImageKey::file(file.url);
  // Follows two of the writer's maps: the key leads to a photo, and the photo to its images, among
  // which the one with this key is picked. Photos not yet committed are not found.
  auto committed = writer_->committed().find(key);
  if (committed == writer_->committed().end()) return std::nullopt;
  auto photo = writer_->committedPhotos().find(committed->second);
  if (photo == writer_->committedPhotos().end()) return std::nullopt;
  for (const auto& image : photo->second)
    if (image.key == key) return image;
  return std::nullopt;
}

// Shared by run, which adds ids, and by the background task, which removes them; the mutex guards
// the set.
struct ScannedFiles::ReImportWaits {
  explicit ReImportWaits(AsyncStream<int>::Continuation wake) : wake(std::move(wake)) {}
  std::mutex mutex;
  std::set<std::int64_t> ids;  // items waiting for their processing to end
  AsyncStream<int>::Continuation wake;
};

// The first call of a run starts the one background task and later calls just add an id and wake
// it. The task goes into children, where run notices its failure and cancels it at the end.
void ScannedFiles::reImportWhenProcessed(std::int64_t importItemId, std::vector<Task<void>>& children) {
  if (!reImportWaits_) {
    // Room for one pending wake is enough, because each pass looks at the whole set of ids and not
    // at what caused the wake.
    auto [wakes, wake] = AsyncStream<int>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
    reImportWaits_ = std::make_shared<ReImportWaits>(wake);
    children.push_back(Task<void>([database = database_, waits = reImportWaits_, wakes = std::move(wakes), wake,
                                   reads = writer_->metadataReads()]() mutable {
      // Every commit that ends an item's processing wakes the loop, and so
      // does every item added to the waits.
      ObservationToken finishing =
          ValueObservation<std::int64_t>([](Connection& c) {
            return c.fetchOne<std::int64_t>(
                       R"(SELECT count(*) FROM "importItems" WHERE "status" IN )"
                       R"(('processed', 'processingFailed', 'processingDeferred'))")
                .value_or(0);
          }).start(database, deliveryQueue(SerialExecutor::make()), [wake](const std::int64_t&) { wake.yield(0); },
                   [wake](std::exception_ptr error) { wake.finish(std::move(error)); });
      // If the observation fails, it finishes this stream with its error. The error then leaves
      // the task here, and run rethrows it after the next event it handles.
      while (wakes.next()) {
        std::vector<std::int64_t> waiting;
        {
          std::lock_guard lock(waits->mutex);
          waiting.assign(waits->ids.begin(), waits->ids.end());
        }
        if (waiting.empty()) continue;
        // Asks for the items still in processing and not for the finished ones, so an item whose
        // row is gone also leaves the waits. With 4, 7 and 9 waiting and 7 returned, 4 and 9 are
        // finished.
        const auto stillProcessing = database.read([&](Connection& c) {
          std::set<std::int64_t> found;
          for (std::size_t start = 0; start < waiting.size(); start += 500) {
            const std::size_t count = std::min<std::size_t>(500, waiting.size() - start);
            std::string placeholders;
            for (std::size_t i = 0; i < count; ++i) placeholders += i ? ", ?" : "?";
            auto statement = c.prepare(R"(SELECT "id" FROM "importItems" WHERE "status" NOT IN )"
                                       R"(('processed', 'processingFailed', 'processingDeferred') AND "id" IN ()" +
                                       placeholders + ")");
            for (std::size_t i = 0; i < count; ++i) statement.bind(static_cast<int>(i + 1), waiting[start + i]);
            RowReader row(statement);
            while (statement.step()) {
              row.rewind();
              if (auto id = row.readColumn<std::int64_t>()) found.insert(*id);
            }
          }
          return found;
        });
        std::set<std::int64_t> finished;
        for (auto id : waiting)
          if (!stillProcessing.contains(id)) finished.insert(id);
        if (finished.empty()) continue;
        {
          std::lock_guard lock(waits->mutex);
          // Removed before the re-import starts. If the file changes again meanwhile, its id is
          // put back and gets another pass; removing it afterwards would wipe out that new
          // request.
          for (auto id : finished) waits->ids.erase(id);
        }
        ItemReImporter{.metadataReads = reads}.reImport(finished);
      }
    }));
  }
  {
    std::lock_guard lock(reImportWaits_->mutex);
    reImportWaits_->ids.insert(importItemId);
  }
  // Wakes the task after the id is in the set. The item may have finished processing before it was
  // added, and then no further commit need come to wake the loop.
  reImportWaits_->wake.yield(0);
}

}  // namespace pelora
