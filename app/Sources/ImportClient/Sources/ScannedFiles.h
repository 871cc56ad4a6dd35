// The consumer of one files part of an import batch: for every scan event it
// decides what the file is to the project (already imported, the partner of
// a photo being imported, a new photo, unreadable, or a watched file that
// changed and is read again) and tells the batch's photo writer. Per folder
// it keeps a pairer of the folder's file sets and the folder's files that
// the project already holds, read once per folder. It writes nothing to the
// database itself. While it handles one file it already reads the metadata
// of the next ones the scan has produced (up to `readsAhead` files),
// so that the readers' slow work overlaps; a file it will not read (already
// stored, met before, outside the part) is not read ahead either. Looking
// ahead, it also tells the writer how many files new to the project the scan
// has found so far (`PhotoWriter::addFoundFiles`), long before their
// metadata is read.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Task.h"
#include "Database/Database.h"
#include "ImageFiles/ImageFiles.h"
#include "ImageInfoClient/ImageInfoClient.h"
#include "ImageMetadataReader/XMPSidecarReader.h"
#include "ImportClient/Internal/PhotoWriter.h"
#include "ImportClient/Service/ImportPart.h"
#include "ImportClient/Sources/ScanEvent.h"
#include "ImportClient/Sources/SourceRecording.h"

namespace pelora {

class Connection;

class ScannedFiles {
 public:
  // Enough for the shared ExifTool runner's processes to read several
  // files per command each (ExifTool/ExifToolStayOpen.h).
  static constexpr std::size_t metadataReadsAhead = 16;

  // One folder of the scan: its file sets so far, and its files that the
  // project held when the folder was first met.
  struct Folder {
    ImageFilePairer pairer;
    std::map<AbsoluteURL, StoredImage> stored;
    // Every file of the pairer's sets, so that a file met again is known
    // without a walk over all of them.
    std::set<AbsoluteURL> paired;

    // The stored images (file keys only) as sets: grouped by photo in the
    // order photos are first met, each set's files by file name; a later
    // image of one URL replaces an earlier one in `stored`.
    explicit Folder(const std::vector<StoredImage>& stored = {});
  };
  using Folders = std::map<RootURL, Folder>;

  // A file's metadata, and the file as it was when the read began.
  struct ReadMetadata {
    ImageMetadata metadata;
    std::optional<FileFootprint> footprint;
  };

  // The project database and the image information client come from the
  // registry.
  // `readsAhead` 0 reads each file's metadata only when the file is added
  // (and takes the events straight from the stream).
  ScannedFiles(RootURL root, AsyncStream<ScanEvent> events, std::shared_ptr<const SourceRecording> recording,
               XMPSidecarReader sidecarReader = XMPSidecarReader::standard(),
               std::size_t readsAhead = metadataReadsAhead);

  // Consumes every event into `writer`; `folders` and `knownFolders` (the
  // folders whose import folders were handed out) belong to the caller and
  // last one part. Returns when the stream ends, after cancelling the waits
  // for changed files still processing. Throws what the stream, the
  // writer, the database or the re-importer throw.
  void run(PhotoWriter& writer, Folders& folders, std::set<RootURL>& knownFolders);

  // The files part source of the batch adder: one scan of the part into the
  // writer, with the writer's recording and fresh folder state; a watched
  // folder's files, which settle one by one, are not read ahead.
  static std::function<void(const ImportPart::Files&, PhotoWriter&)> filesSource();

  // The files of `folder` (exactly that root) that the project holds, in
  // image id order; rows without a location, or whose type the type table
  // does not know, are left out. One read.
  static std::vector<StoredImage> loadStoredImages(Connection& connection, const RootURL& folder,
                                                   std::int64_t projectId);
  // The import folders a new file in `folder` needs: `folder` and each
  // folder above it up to the part's root, deepest first, leaving out known
  // ones; none for a folder outside the root. Each gets a bookmark.
  std::vector<NewImportFolder> newImportFolders(const RootURL& folder, const std::set<RootURL>& knownFolders) const;
  // The rating of a file alone in its set: the recording's, else its XMP
  // sidecar's (its known sidecar, else "<file>.xmp"), else its own.
  std::optional<XMPRating> rating(const ImageFileSet::File& file, const ImageFileSet& set,
                                  const ImageMetadata& metadata) const;

 private:
  // Why adding a file ends before its metadata is read.
  struct Skip {
    enum class Kind { notInAFolder, alreadyImported, handledEarlier, notUnderItsFolder };
    Kind kind;
    std::optional<StoredImage> stored;  // alreadyImported
  };
  std::optional<Skip> skip(const ImageFileSet::File& file);
  // Starts the metadata reads of the files of `events` that adding them
  // will read and that are not being read yet.
  void readAhead(const std::vector<ScanEvent>& events);
  // Counts the files of `events` that the scan will add and that were not
  // counted before, and tells the writer.
  void countFound(const std::vector<ScanEvent>& events);
  // The file's metadata: the read started ahead, else a read now.
  ReadMetadata metadata(const ImageFileSet::File& file);
  // `rating`, and whether it is the file's own (neither the recording's nor
  // a sidecar's).
  std::pair<std::optional<XMPRating>, bool> ratingAndSource(const ImageFileSet::File& file, const ImageFileSet& set,
                                                            const ImageMetadata& metadata) const;
  void addFile(const ImageFileSet::File& file, bool isArrival);
  // Asks the reader until it says reads may go ahead (see ImageInfoClient).
  bool mayReadAhead();
  Folder& folderEntry(const RootURL& folder);
  std::optional<StoredImage> storedImage(const ImageFileSet::File& file);
  // Reads the item again once it has finished processing. One child task of
  // the scan (added to `children` with the first item) waits for all such
  // items, however many files change at once.
  void reImportWhenProcessed(std::int64_t importItemId, std::vector<Task<void>>& children);
  struct ReImportWaits;

  RootURL root_;
  AsyncStream<ScanEvent> events_;
  std::shared_ptr<const SourceRecording> recording_;
  Database database_;
  ImageInfoClient imageInfoClient_;
  XMPSidecarReader sidecarReader_;
  std::size_t readsAhead_;
  // Set for the length of `run`.
  PhotoWriter* writer_ = nullptr;
  Folders* folders_ = nullptr;
  std::set<RootURL>* knownFolders_ = nullptr;
  std::map<AbsoluteURL, Task<ReadMetadata>> metadataReads_;
  // Whether the reader said reads may go ahead, during this scan.
  bool readsMayGoAhead_ = false;
  std::set<AbsoluteURL> counted_;  // files counted as found
  std::shared_ptr<ReImportWaits> reImportWaits_;
};

}  // namespace pelora
