// One copy of one source file to one destination path, never visible under
// its final name before it is complete: the bytes go to a staging file
// beside the final name, which is flushed to the device, read back against
// the source's hash when the policy asks, and then given the final name by a
// rename that never replaces a file already there. Failures are recorded on
// the writer (the first one wins), not thrown, so that one bad destination
// does not stop the copy to the others.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include "Coding/Date.h"
#include "TransferCore/ContentHash.h"
#include "TransferCore/DestinationFileWriterError.h"
#include "TransferCore/FileWriter.h"
#include "TransferCore/StagedFileSweep.h"
#include "URL/URL.h"

namespace pelora {

// The file-system calls that promotion makes, each returning 0 or the
// error number of its failure. The system's calls by default; tests replace
// them to play file systems that refuse some of them.
struct PromotionCalls {
  // Renames without replacing an existing file (renameat2 with
  // RENAME_NOREPLACE).
  std::function<int(const char* from, const char* to)> renameExclusively;
  std::function<int(const char* existing, const char* link)> link;
  std::function<int(const char* path)> unlink;
  std::function<int(const char* from, const char* to)> rename;
  // 0 when something (a file, a folder, a link) is at the path.
  std::function<int(const char* path)> lstat;

  static const PromotionCalls& system();
};

// Used by one task at a time. Every operation after creation does nothing
// once `error` is set (`fail` still cleans up), and the file operations do
// nothing without a staging file.
class DestinationFileWriter {
 public:
  // Creates the staging file beside `url` (and any missing folders above
  // it), exclusively, with the permission bits 0644 as reduced by the umask,
  // and claims it (`StagingClaim`) until it is promoted or removed, so that
  // no sweep takes it meanwhile. Never throws: a failure is `writeFailed` in
  // `error()`, with no staging file left.
  explicit DestinationFileWriter(URL url);
  DestinationFileWriter(DestinationFileWriter&&) noexcept = default;
  DestinationFileWriter(const DestinationFileWriter&) = delete;
  DestinationFileWriter& operator=(const DestinationFileWriter&) = delete;
  DestinationFileWriter& operator=(DestinationFileWriter&&) = delete;
  // Releasing a writer closes its staging file if it is open and gives up
  // its claim; the file is neither promoted nor removed (a later sweep
  // takes it).
  ~DestinationFileWriter() = default;

  // The final name followed by ".partial-" and eight lower-case hexadecimal
  // digits (drawn anew on every call), in the same folder.
  static URL makeStagingURL(const URL& url);

  // Writes all of `chunk` to the staging file; a failure is `writeFailed`.
  void write(std::span<const std::uint8_t> chunk);
  // Forces the staging file to its device (a failure is `flushFailed` with
  // the error number), then closes it (`closeFailed`).
  void finish();
  // Reads the staging file back in chunks and compares its hash with
  // `expected`: another hash, or a size that changed while it was read, is
  // `verificationFailed(mismatch)`; a failure to open or read it is
  // `verificationFailed(unreadable)`. `progress` gets each chunk's length.
  // Throws only `CancellationError`, when the running task is cancelled
  // between chunks; nothing is recorded then.
  void verify(const ContentHash& expected, std::size_t chunkSize, const MakeHasher& makeHasher,
              const std::function<void(std::size_t)>& progress);
  // Stamps `modificationDate` on the staging file; a failure is ignored
  // (the copy keeps the date of its writing), as is a writer with an error.
  void stampModificationDate(std::optional<Date> modificationDate);
  // Stamps `modificationDate` on the staging file (a failure is ignored),
  // gives it the final name without replacing anything there, and syncs
  // the folder so that the name survives a power loss (unless that is left
  // to the caller). A file at the final
  // name is `unexpectedFileAppeared` and is left as it is; another failure
  // is `promoteFailed` with the error number. Where the file system refuses
  // the exclusive rename, the copy is linked to the final name (which fails
  // just as well when a file is there) and its staging name removed; where
  // it refuses links too, the final name is checked and the copy renamed.
  void promote(std::optional<Date> modificationDate, const PromotionCalls& calls = PromotionCalls::system());
  // The same promotion to `url`, another name in the staging file's folder
  // (or the writer's own), except that a file already at that name is no
  // failure: the copy stays staged and the answer is false, so that it can
  // be given another name. True otherwise, promoted (`url()` is then the
  // name it took) or failed as `error()` says.
  bool promote(const URL& url, std::optional<Date> modificationDate,
               const PromotionCalls& calls = PromotionCalls::system());
  // Records `error` unless one is recorded already, closes the staging file
  // if it is open and removes it (failures of both are ignored).
  void fail(DestinationFileWriterError error);
  // `fail(abandoned)`.
  void abandon();
  // Leaves the folder's sync after a promotion to the caller, who syncs it
  // (`syncFolder`) before it takes the copy as kept: many copies into one
  // folder then cost one sync.
  void leaveFolderSyncToCaller() { syncsFolder_ = false; }

  // Makes the names in `folder` survive a power loss. File systems that
  // cannot sync folders keep their names by other means; a failure is
  // ignored.
  static void syncFolder(const std::string& folder);

  const URL& url() const { return url_; }
  const URL& stagingURL() const { return stagingURL_; }
  // The staging file, open until `finish`; none when it could not be created.
  const FileWriter* writer() const { return writer_.get(); }
  const std::optional<DestinationFileWriterError>& error() const { return error_; }

 private:
  URL url_;
  URL stagingURL_;
  std::unique_ptr<FileWriter> writer_;
  StagingClaim claim_;
  std::optional<DestinationFileWriterError> error_;
  bool promoted_ = false;
  bool syncsFolder_ = true;
};

}  // namespace pelora
