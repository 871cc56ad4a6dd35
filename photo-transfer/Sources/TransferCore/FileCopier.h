// Copies one source file to every destination of a transfer in a single
// pass over the source: each chunk is read once, hashed once and written to
// every destination that still takes data. A file already at a destination
// path is compared with the source, never replaced: when it is another file
// the copy goes beside it under another name. New copies are staged,
// flushed to their devices, checked as the copied-file policy says and only
// then given their final names. One destination's trouble is that
// destination's outcome; only the source's failures (and cancellation) are
// thrown, and then no destination keeps a staged or unchecked copy.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "TransferCore/ContentHash.h"
#include "TransferCore/CopyProgress.h"
#include "TransferCore/DestinationCopyResult.h"
#include "TransferCore/FilePolicies.h"
#include "TransferCore/SourceContent.h"
#include "TransferCore/TransferOpened.h"
#include "URL/URL.h"

namespace pelora {

class StagedFileCopy;

// A plain value; one serves a whole run. A copy runs wholly on the calling
// task, which it blocks; cancellation is checked once per chunk in every
// loop, never within one.
struct FileCopier {
  // How many names a copy tries for one destination: its own, then "<name>
  // 2" up to "<name> 10000" (the number before the extension).
  static constexpr int nameLimit = 10000;

  // What the run knows of the names a file's copies may take.
  struct Naming {
    // Whether a file found at `url` that matches the source by size and
    // modification date may still be another file, which only its content
    // can tell: an earlier file of the run was sent to that path, or the
    // ledger says the copy recorded there came from another source file.
    // None: nothing beyond size and date is known.
    std::function<bool(const URL&)> doubtsMatch;
    // Takes `url`, another name beside a destination, for this file's copy;
    // false when it is not this file's to take (the run gave it to an
    // earlier file). None: every name may be taken.
    std::function<bool(const URL&)> takeName;
  };

  // What is proved after a copy has been written.
  CopiedFilePolicy copiedFilePolicy = CopiedFilePolicy::verifyDestination;
  // How a file already at a destination path is compared with the source.
  ExistingFilePolicy existingFilePolicy = ExistingFilePolicy::verifyBySize;
  // Bytes per read of the source, of staged copies and of existing files.
  std::int64_t chunkSize = 1 << 20;
  // One fresh hasher per pass over some bytes.
  MakeHasher makeHasher = makeSHA256Hasher();
  // Whether each created copy's folder is synced as it is promoted. Off,
  // the caller syncs the folders of the created copies
  // (`DestinationFileWriter::syncFolder`) before it takes them as kept.
  // The copy itself is on its device before it takes its name either way.
  bool syncsFolders = true;

  // Copies `content` to each of `destinations` (file URLs; the same URL
  // after normalisation is taken once). A destination where nothing lies
  // gets a staged copy. One where something lies (a folder too) is
  // compared, never replaced: under `verifyBySize` a file of another size
  // differs and one of the same size is the source when its modification
  // date is the source's and `naming` has no doubt about it (such a file is
  // never opened), otherwise only its content decides; under
  // `verifyByContent` its content decides. A content that cannot be read
  // leaves it `existingUnconfirmed`.
  //
  // The source's photo is never lost to another file at its path: that
  // path is reported `differentFile` and the copy goes beside it under the
  // first free name of `numberedName` (an existing one that is the source
  // is `alreadyPresent` there), as it does when another file takes its name
  // while it is being copied. So a destination may have two results, the
  // path found different and where the copy lies. A file that only its
  // content can tell apart is compared once the source has been read; when
  // it proves different, the source is read a second time for its copy
  // (and must hash as before, else `unstable`).
  //
  // Created copies carry the source stream's modification date and their
  // arrival on the clock of the opened destination holding them (offset 0
  // without one).
  //
  // `progress` gets every chunk: `sourceRead` n, then `destinationWritten`
  // n × the healthy writers while copying; `sourceRead` per chunk of any
  // other pass over the source; `destinationRead` per chunk read back from a
  // copy or an existing file.
  //
  // Throws `SourceFileReaderError`: `unreadable` or `truncated` when the
  // source cannot be read to its announced end, `unstable` when a second
  // reading differs (under `verifySourceAndDestination`, or for a copy made
  // after a comparison), `cancelled`. That abandons every staged copy;
  // copies already promoted stay.
  FileCopyResult copy(std::shared_ptr<const SourceFileContent> content, const std::vector<URL>& destinations,
                      const std::optional<TransferOpened>& opened, const CopyProgressHandler& progress,
                      const Naming& naming = {}) const;

  // The first part of `copy`, for work that overlaps the copies of several
  // files: everything up to the final names, which stay free meanwhile
  // (names beside other files are taken through `naming` already). The
  // source is closed when it returns. `naming` and `progress` are kept
  // until the copy is promoted or abandoned; `progress` may be called from
  // `promote` too (a file found at a name read back).
  StagedFileCopy stage(std::shared_ptr<const SourceFileContent> content, const std::vector<URL>& destinations,
                       CopyProgressHandler progress, Naming naming = {}) const;

  // The same for the plain file at `source`; throws `FileCopyError` for
  // that URL.
  FileCopyResult copy(const URL& source, const std::vector<URL>& destinations,
                      const std::optional<TransferOpened>& opened, const CopyProgressHandler& progress) const;
};

// A copy of one file made as far as its names: every destination's copy is
// staged, on its device and checked, none yet under its final name. Its
// maker gives the names (`promote`) or drops them (`abandon`, also what
// dropping an unpromoted one does), so that copies of several files can be
// made at once and still take their names one file after another. Used by
// one thread at a time.
class StagedFileCopy {
 public:
  StagedFileCopy(StagedFileCopy&&) noexcept;
  StagedFileCopy& operator=(StagedFileCopy&&) noexcept;
  StagedFileCopy(const StagedFileCopy&) = delete;
  StagedFileCopy& operator=(const StagedFileCopy&) = delete;
  // Abandons whatever is still staged.
  ~StagedFileCopy();

  // Gives every staged copy its name as `FileCopier::copy` does, judging
  // afresh a file that took a name since the copy was staged (a copy of
  // the run's that promoted first), and answers the copy's result. Throws
  // as `FileCopier::copy` does (`cancelled` while a file found at a name is
  // read), abandoning what is still staged. Once only.
  FileCopyResult promote(const std::optional<TransferOpened>& opened);
  // Removes every staged copy; promoted ones stay. Idempotent.
  void abandon();

  // The copy's state, made by `FileCopier::stage`.
  struct Work {
    virtual ~Work() = default;
    virtual FileCopyResult promote(const std::optional<TransferOpened>& opened) = 0;
    virtual void abandon() = 0;
  };

 private:
  friend struct FileCopier;
  explicit StagedFileCopy(std::unique_ptr<Work> work);
  std::unique_ptr<Work> work_;
  bool ended_ = false;
};

// The `number`th name of a copy at `url` (from 2): its last component
// numbered as URL.h's `numberedPath` numbers a path, "IMG_0001 2.CR3" for
// "IMG_0001.CR3" and "README 2" for "README"; `url` itself for 1.
URL numberedName(const URL& url, int number);

}  // namespace pelora
