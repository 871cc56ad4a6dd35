// Read access to a Lightroom Classic catalog, which Lightroom Classic may be
// writing at the same moment: a reader makes a private snapshot of the
// catalog when it is created and runs every query on that copy, opened
// read-only. The snapshot is a file copy of the catalog with its "-wal" and
// "-journal" files, checked for changes made during the copy, or, while a running Lightroom
// Classic holds the catalog (its ".lock" file says so), a copy that SQLite
// writes with VACUUM INTO through a read-only connection. A failed attempt is
// tried once more after one second. Releasing the reader deletes its
// snapshot.
//
// Snapshots lie in "co.sorvanel.lrcat-snapshots" in the temporary directory
// ($TMPDIR when it is an absolute path, else /var/tmp: a catalog of several
// gigabytes must not land in a RAM-backed /tmp), then in a folder per process
// named by its process id, then in a folder per reader named by an upper-case
// UUID. The folders are made readable by their owner only.
//
// Everything is synchronous: the constructor blocks for the whole copy (and
// the pause before a retry), each query for its read. Queries of one reader
// run one after another on its database queue; a reader may be shared
// between threads. A reader shows the catalog as it was when it was made.
#pragma once

#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "Database/Database.h"
#include "LightroomCatalog/LightroomCatalog.h"
#include "RootedPaths/RootedPaths.h"

namespace pelora {

class LightroomCatalogReader {
 public:
  // Why a snapshot could not be made, with the text the user reads.
  struct SnapshotError : std::exception {
    enum class Kind { openInLightroom, changedDuringCopy };

    explicit SnapshotError(Kind kind) : kind(kind) {}
    Kind kind;
    // "The catalog is open in Lightroom Classic and can't be read. Quit
    // Lightroom Classic and try again." or "The catalog changed while it
    // was being copied. Try again."
    const char* what() const noexcept override;

    friend bool operator==(const SnapshotError& a, const SnapshotError& b) { return a.kind == b.kind; }
  };

  // What tells whether a file changed during the copy: its size and its
  // modification time to the nanosecond.
  struct FileState {
    std::int64_t size = 0;
    std::int64_t modificationSeconds = 0;
    std::int64_t modificationNanoseconds = 0;

    // The state of the file at `path`; nothing when it cannot be read (a
    // missing state equals only another missing one).
    static std::optional<FileState> of(const std::filesystem::path& path);

    bool operator==(const FileState&) const = default;
  };

  // Makes the snapshot of the catalog file (the ".lrcat") and opens it, or
  // throws: a SnapshotError, a std::filesystem::filesystem_error or a
  // DatabaseError, each as it was met. A construction that throws leaves no
  // snapshot folder behind.
  explicit LightroomCatalogReader(const AbsoluteURL& catalog);
  ~LightroomCatalogReader();
  LightroomCatalogReader(const LightroomCatalogReader&) = delete;
  LightroomCatalogReader& operator=(const LightroomCatalogReader&) = delete;

  // Deletes the process folders of processes that no longer exist (those
  // that signal 0 answers with ESRCH); names that are not process ids are
  // left alone, and so are the folders of live processes, this one's
  // included. A missing snapshots folder is nothing to do. Throws the
  // filesystem_error of a folder it cannot delete, and stops there.
  static void removeStaleSnapshots();
  // The same below another snapshots folder.
  static void removeStaleSnapshots(const std::filesystem::path& snapshotsDirectory);

  // The snapshots folder of this process's temporary directory, fixed on
  // first use.
  static const std::filesystem::path& snapshotsDirectory();
  // $TMPDIR when it is an absolute path, else /var/tmp.
  static std::filesystem::path temporaryDirectory();

  // Whether a running Lightroom Classic holds the catalog: the last
  // non-empty line of its ".lock" file is a process id (decimal, optional
  // sign, 32 bits) whose executable's path begins with "/" and the file's
  // first line. An unreadable lock file, or one that is not UTF-8, holds
  // nothing.
  static bool isOpenInLightroom(const std::filesystem::path& catalog);
  // The absolute path of a process's executable; nothing for an ended
  // process or one that may not be inspected.
  static std::optional<std::string> executablePath(pid_t process);

  // The reader's snapshot folder.
  const std::filesystem::path& directory() const noexcept { return directory_; }
  // The one connection to the snapshot, read-only.
  const Database& database() const noexcept { return database_; }

  // Queries. Each is one read of the snapshot and throws the database's
  // error or the missing-column error of a broken row unchanged; none
  // returns a partial result. Photo lists and counts read only photos of
  // their own (rows without a master image).

  // Every root folder, by name in the localized standard order, then by
  // recorded path.
  std::vector<LightroomCatalog::Root> roots() const;
  // Every collection, collection set and quick collection, by name in the
  // localized standard order, each with its photo count (a set counts the
  // distinct photos of itself and everything below it). Callers build the
  // tree from `parentId`.
  std::vector<LightroomCatalog::Collection> collections() const;
  // For each given photo id that lies directly in at least one collection
  // (or set), the ids of those collections.
  std::map<std::int64_t, std::set<std::int64_t>> collectionIds(const std::set<std::int64_t>& photoIds) const;
  // The days photos were taken on, in day order; capture times whose first
  // ten characters are not a day are left out.
  std::vector<LightroomCatalog::CaptureDayCount> captureDays() const;
  // The photos without a capture time.
  std::int64_t undatedPhotoCount() const;
  // The numbers of photos by flag, rating, colour label and root folder.
  LightroomCatalog::PhotoCounts photoCounts() const;
  // The photos of `scope` that pass `filter`, in the order of `sort` (the
  // photo id breaks every tie). Photos without their file or folder row are
  // left out.
  std::vector<LightroomCatalog::Photo> photos(const LightroomCatalog::Scope& scope,
                                              const LightroomCatalog::Filter& filter,
                                              const LightroomCatalog::Sort& sort) const;

  // The collation the queries order names by: the localized standard order.
  static constexpr const char* localizedCollation = "localizedStandardCompare";

  // How the snapshot's file is copied: a clone where the file system can,
  // else an in-kernel copy; fails when `to` exists. Replaceable by tests, to
  // change the catalog between the readings of its state.
  struct CopyFile {
    std::function<void(const std::filesystem::path& from, const std::filesystem::path& to)> copy;

    static constexpr std::string_view dependencyName = "LightroomCatalogReader.CopyFile";
    static CopyFile liveValue();
    // The live copy: copying files in tests touches only their own folders.
    static CopyFile testValue() { return liveValue(); }
  };

 private:
  std::filesystem::path directory_;
  Database database_;

  static Database makeAndOpen(const std::filesystem::path& catalog, const std::filesystem::path& snapshotFile);
};

}  // namespace pelora
