// Runs the adding phase of one import batch: reads the batch, turns its
// request into parts, runs one source per part into one photo writer,
// commits what the writer still holds, files photos already in the project
// into the batch's group, and ends the adding phase: the batch is ended
// (found nothing) or moves to `processing`, where its new items wait for
// the processing queue. Reports the batch's first photo on the run's
// event stream.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "Database/Database.h"
#include "ImportClient/ImportClient.h"
#include "ImportClient/Internal/PhotoWriter.h"
#include "ImportClient/Service/ImportPart.h"

namespace pelora {

// No `imports` row has the id.
struct ImportBatchNotFoundError : std::runtime_error {
  explicit ImportBatchNotFoundError(std::int64_t importBatchId);
  std::int64_t importBatchId;
};

// The run ended with no import item in the batch and some image unreadable.
struct ImportBatchFoundNothingReadableError : std::runtime_error {
  explicit ImportBatchFoundNothingReadableError(std::int64_t importBatchId);
  std::int64_t importBatchId;
};

// The scans under way of one adder's batches, by the folders they cover.
class ScanTurns;

class ImportBatchAdder {
 public:
  using PartsProvider = std::function<std::vector<ImportPart>(const ImportRequest&, std::int64_t importBatchId)>;
  // Scans one files part into the writer.
  using FilesSource = std::function<void(const ImportPart::Files&, PhotoWriter&)>;

  // The project database writer comes from the registry (`defaultDatabase`).
  // Without a files source, files parts are scanned by `ScannedFiles` over
  // the part's file scan.
  ImportBatchAdder(std::shared_ptr<ArrivalFolders> arrivalFolders, AsyncStream<ImportEvent>::Continuation report,
                   PartsProvider parts = ImportPart::parts, FilesSource files = {});

  // Adds the batch; the outcome is always `completed`. A batch whose files
  // parts (picked files or whole folders) cover a folder at, above or below
  // one that another batch of this adder is scanning waits until that
  // batch's adding has ended: it then finds every file the other found
  // written, and takes it as already imported, instead of both writing the
  // files neither had found written. A part the system refused what it
  // needed (a helper program, a thread) leaves the batch unfinished: the
  // other parts run, what they found is committed, and the first refusal is
  // thrown (a SystemRefusalError). Throws
  // ImportBatchNotFoundError, UnsupportedImportRequestError,
  // ImportBatchFoundNothingReadableError, the first part error when the
  // batch ended empty with nothing already imported, CancellationError,
  // PhotoWriterCommitError when a commit of the writer failed (the run ends
  // at once: no filing, no finishing), and database errors.
  ImportBatchOutcome add(std::int64_t importBatchId) const;

  const std::shared_ptr<ArrivalFolders>& arrivalFolders() const { return arrivalFolders_; }
  // Called with the batch's id after each commit of its photo writer that
  // went through.
  void reportCommits(std::function<void(std::int64_t)> committed) { committed_ = std::move(committed); }
  // Where the photo writers note the version of each new file whose
  // metadata they store (none: not noted).
  void noteMetadataReads(std::shared_ptr<MetadataReads> reads) { metadataReads_ = std::move(reads); }

 private:
  void reportFirstPhoto(std::int64_t importBatchId, std::optional<std::int64_t> groupId,
                        std::int64_t projectItemId) const;

  std::shared_ptr<ArrivalFolders> arrivalFolders_;
  AsyncStream<ImportEvent>::Continuation report_;
  PartsProvider parts_;
  FilesSource files_;
  Database database_;
  std::shared_ptr<ScanTurns> turns_;  // shared by the copies of this adder
  std::function<void(std::int64_t)> committed_;
  std::shared_ptr<MetadataReads> metadataReads_;
};

}  // namespace pelora
