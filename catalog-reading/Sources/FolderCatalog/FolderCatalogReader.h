// The folder catalog index, FolderCatalog.sqlite, and the only way into it:
// it opens (or creates) the index and brings its schema up to date, answers
// the contents and photos of a root, and syncs a root with the folder on
// disk, reading the metadata of new and changed files several at a time and
// storing the results in batches.
//
// One serialized connection (rollback journal, a 5 s busy timeout for a
// file) serves every operation, each in one read or one write transaction;
// a reader is a handle, and its copies share that connection. Operations
// block their caller; errors of the database and of decoding pass unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "Coding/Date.h"
#include "Database/Database.h"
#include "FolderCatalog/FolderCatalog.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

class FolderCatalogReader {
 public:
  // One report of a sync: pending files read so far (failed ones included),
  // of those the failed ones, and all pending files of the sync.
  struct SyncProgress {
    std::int64_t read = 0;
    std::int64_t failed = 0;
    std::int64_t total = 0;
    bool operator==(const SyncProgress&) const = default;
  };

  struct SyncResult {
    std::int64_t read = 0;
    std::int64_t failed = 0;
    // Stored files deleted because they are gone from disk.
    std::int64_t removed = 0;
    // The locations the scan could not read, in the order met.
    std::vector<RelativeURL> unreadable;
    bool operator==(const SyncResult&) const = default;
  };

  // The scanner version every read of this build stores; files read by an
  // older one are read again at the next sync, changed on disk or not. It
  // goes up whenever what a read stores for a file changes, so that no
  // record keeps what an older reader made of its file: 2 reads a HEIF's
  // size as its stored pixels, unsigned rationals from 2^31 on, the kinds
  // Pelora does not read with the image readers' reason, and the files only
  // those readers open; 3 the size and orientation of the picture drawn (a
  // RAW file's, a cropped HEIF's), a JPEG's first EXIF block alone, a
  // `.raw` file's type by what it holds, and the refusals of the image
  // readers by a file's headers.
  static constexpr std::int64_t scannerVersion = 3;

  // Opens (creating it and its folders when missing) the index file and
  // migrates it. Throws the file system's, the database's or a migration's
  // error.
  explicit FolderCatalogReader(const AbsoluteURL& file);
  // The same, for the index the application keeps, through
  // openApplicationDatabase (DamagedDatabaseFiles): a file that is not a
  // database or is malformed (SQLite's codes 26 and 11, or its quick check
  // failing), that the migrations cannot bring up to date, that lacks a
  // table, column or index they made, or a folder or FIFO in its place, is
  // set aside with its -wal and -shm as "<name>.damaged-<UTC
  // yyyyMMdd-HHmmss of now()>", byte for byte as it was on disk, the error
  // logged naming the kept file and posted for the photographer, and a
  // fresh index opened in its place (the next sync of each root fills it
  // again). Every other failure is thrown as by the constructor.
  static FolderCatalogReader openSettingAsideDamage(const AbsoluteURL& file, const std::function<Date()>& now);
  // A private index in memory, migrated; it vanishes with its last handle.
  static FolderCatalogReader inMemory();

  const Database& database() const noexcept { return database_; }

  // The root of a folder, registered on first use.
  FolderCatalog::Root root(const RootURL& url) const;
  // Every registered root, by URL text.
  std::vector<FolderCatalog::Root> roots() const;
  void updateRootURL(const FolderCatalog::Root& root, const RootURL& url) const;

  // The folders, capture days, undated count and ratings of a root, from one
  // read.
  FolderCatalog::Contents contents(const FolderCatalog::Root& root) const;
  std::vector<FolderCatalog::Folder> folders(const FolderCatalog::Root& root) const;
  std::vector<FolderCatalog::CaptureDayCount> captureDays(const FolderCatalog::Root& root) const;
  std::vector<FolderCatalog::RatingCount> ratings(const FolderCatalog::Root& root) const;
  std::int64_t undatedPhotoCount(const FolderCatalog::Root& root) const;
  // Every stored file of the root with its metadata or error, by path.
  std::vector<FolderCatalog::IndexedFile> indexedFiles(const FolderCatalog::Root& root) const;
  // The photos the scope and filter select, in the sort's order, each with
  // its images and sidecars.
  std::vector<FolderCatalog::Photo> photos(const FolderCatalog::Root& root, const FolderCatalog::Scope& scope,
                                           const FolderCatalog::Filter& filter,
                                           const FolderCatalog::Sort& sort) const;

  using ProgressHandler = std::function<void(const SyncProgress&)>;

  // Brings the index of the scanner's root up to date: the root, a scan
  // outside any transaction, the reconciliation in one write, then the
  // metadata of the pending files read `concurrency` at a time on tasks of
  // the pool and stored `batchSize` at a time (below 1: after every read),
  // each batch in one write followed by a progress report. Reports
  // (0, 0, total) first, and after each stored batch. A failed read is
  // counted and stored with its error's text; a file that could not be read
  // at all (the system refused it, rather than its contents being refused)
  // stays pending for the next sync. An error of the root, the
  // scan, the reconciliation or a batch store ends the sync once the reads
  // already running have ended; what was stored stays, and the next sync
  // reads the rest.
  SyncResult sync(const FolderCatalog::FolderScanner& scanner, std::size_t concurrency, std::int64_t batchSize,
                  const ProgressHandler& progress) const;

 private:
  explicit FolderCatalogReader(Database database) : database_(std::move(database)) {}
  static DatabaseConfiguration configuration();
  static Database openMigrated(const std::string& path, bool inMemory);

  Database database_;
};

}  // namespace pelora
