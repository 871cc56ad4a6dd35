// Copies one source file to every destination of a transfer in a single
// pass over the source: each chunk is read once, hashed once and written to
// every destination that still takes data. A file already at a destination
// path is compared with the source instead of being replaced; new copies are
// staged, flushed to their devices, checked as the copied-file policy says
// and only then given their final names. One destination's trouble is that
// destination's outcome; only the source's failures (and cancellation) are
// thrown, and then no destination keeps a staged or unchecked copy.
#pragma once

#include <cstdint>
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

// A plain value; one serves a whole run. A copy runs wholly on the calling
// task, which it blocks; cancellation is checked once per chunk in every
// loop, never within one.
struct FileCopier {
  // What is proved after a copy has been written.
  CopiedFilePolicy copiedFilePolicy = CopiedFilePolicy::verifyDestination;
  // How a file already at a destination path is compared with the source.
  ExistingFilePolicy existingFilePolicy = ExistingFilePolicy::verifyBySize;
  // Bytes per read of the source, of staged copies and of existing files.
  std::int64_t chunkSize = 1 << 20;
  // One fresh hasher per pass over some bytes.
  MakeHasher makeHasher = makeSHA256Hasher();

  // Copies `content` to each of `destinations` (file URLs; the same URL
  // after normalisation is taken once and gets one result). A destination
  // where nothing lies gets a staged copy; one where something lies (a
  // folder too) gets none and is compared: by the size `stat` reports under
  // `verifyBySize` (never opened), by content under `verifyByContent` (an
  // unreadable file is `existingUnconfirmed`). Created copies carry the
  // source stream's modification date and their arrival on the clock of the
  // opened destination holding them (offset 0 without one).
  //
  // `progress` gets every chunk: `sourceRead` n, then `destinationWritten`
  // n × the healthy writers while copying; `sourceRead` per chunk of a
  // second pass over the source; `destinationRead` per chunk read back from
  // a copy or an existing file.
  //
  // Throws `SourceFileReaderError`: `unreadable` or `truncated` when the
  // source cannot be read to its announced end, `unstable` when a second
  // reading under `verifySourceAndDestination` differs, `cancelled`. Before
  // promotion that abandons every staged copy; once copies are promoted
  // (while existing files are compared) they stay.
  FileCopyResult copy(std::shared_ptr<const SourceFileContent> content, const std::vector<URL>& destinations,
                      const std::optional<TransferOpened>& opened, const CopyProgressHandler& progress) const;

  // The same for the plain file at `source`; throws `FileCopyError` for
  // that URL.
  FileCopyResult copy(const URL& source, const std::vector<URL>& destinations,
                      const std::optional<TransferOpened>& opened, const CopyProgressHandler& progress) const;
};

}  // namespace pelora
