// Checks after the fact that a source's files are on destination roots:
// each source file is read once for its hash, the files of its size on each
// root (same name first) are hashed until one matches, and a copy that
// confirmed one file confirms no other. Recorded copies can also be checked
// at their expected places, with a search for copies moved or renamed since.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferCore/ContentHash.h"
#include "TransferCore/SourceContent.h"
#include "TransferCore/SourceSurvey.h"
#include "TransferCore/VerificationResults.h"
#include "URL/URL.h"

namespace pelora {

// A value; nothing is shared between verifications.
struct TransferVerifier {
  // The largest read of a file.
  std::int64_t chunkSize = 1 << 20;
  // Progress is sent per kind whenever its total over the whole
  // verification has grown by this much.
  std::int64_t progressInterval = 8 << 20;
  // One hasher per file read, source or candidate.
  MakeHasher makeHasher = makeSHA256Hasher();

  // Verifies the survey's included files against `destinations`, on a
  // detached task, in an unbounded stream that ends with `completed`.
  // Ending or dropping the stream cancels the verification (which still
  // sends `completed`, ending `cancelled`, into the ended stream).
  AsyncStream<VerifyEvent> verify(SourceSurvey survey, std::vector<RootURL> destinations,
                                  std::shared_ptr<const SourceContentProviding> contentProvider) const;

  // The same verification on the calling task, each event but `completed`
  // handed to `emit`; answers the summary.
  //   - A file with no same-size candidate on any root is not read; it is
  //     absent everywhere.
  //   - A source that cannot be read is `failed`, and ends the
  //     verification `sourceRemoved` when the source is no longer there.
  //   - Cancellation (before a file, or while a source or candidate is
  //     read) ends it `cancelled`, without `finished` for the current file.
  VerifySummary verify(const SourceSurvey& survey, const std::vector<RootURL>& destinations,
                       const SourceContentProviding& contentProvider,
                       const std::function<void(const VerifyEvent&)>& emit) const;

  // Checks copies at their expected places under every root: the copy
  // there first (by the recorded hash; without one a same-size file there
  // is `unconfirmed`), then a search of the root's files of that size
  // (the root's index built only when some file needs it). A file of the
  // wrong content at the place, with no copy elsewhere, is `changed`.
  // `onEvent` gets `started`, `destinationRead` progress and `finished`;
  // nothing fails but cancellation, which ends the summary `cancelled`.
  VerifySummary verify(const std::vector<ExpectedFile>& expected, const std::vector<RootURL>& destinations,
                       const std::function<void(const VerifyEvent&)>& onEvent) const;

  // The first of `candidates` whose content hashes to `expected`
  // (`present`); else the first that could not be opened or read
  // (`unconfirmed`); else `absent`, also without an expected hash (nothing
  // read). A candidate whose size changed while read is passed over.
  // `progress` gets the length of every chunk read. Throws
  // `CancellationError` when the task is cancelled between chunks.
  static VerifyOutcome checkCandidates(const std::vector<URL>& candidates, const std::optional<ContentHash>& expected,
                                       std::int64_t chunkSize, const MakeHasher& makeHasher,
                                       const std::function<void(std::int64_t)>& progress);
};

}  // namespace pelora
