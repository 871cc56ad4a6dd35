// A copy run whose every event is written to the ledger before it reaches
// the caller. The copy never waits for the ledger: the run's events travel
// through an unbounded buffer to a recording task that writes them in
// order; the files it finds waiting together are written in one go where
// the ledger can (`TransferLedger::recordTogether`), else one at a time. A failed write stops nothing and loses nothing: the
// caller gets an `unrecorded` event just before the event that failed. The
// run consults the same ledger on what it recorded at a destination path.
//
// A file is recorded only once its copies' names are on their devices: the
// recording task syncs the folder of each created copy before it records
// the file, so the copy task goes on to the next file meanwhile. One sync
// of a folder keeps every name given in it before the sync began, so a
// recording task that lags behind the copy syncs each folder once for all
// the files promoted into it by then.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferCore/SourceSurvey.h"
#include "TransferCore/TransferEvents.h"
#include "TransferCore/TransferLedger.h"
#include "TransferCore/TransferRunner.h"

namespace pelora {

// A value; each run makes its own copy task and recording task.
struct TransferRecorder {
  TransferRunner runner;
  std::shared_ptr<const TransferLedger> ledger;
  // Syncs a destination folder's names to its device; none:
  // `DestinationFileWriter::syncFolder`.
  std::function<void(const std::string& folder)> syncFolder;

  // The runner's events as they are recorded, with `unrecorded` inserted
  // before each one whose write failed; ends after `delivered` has been
  // recorded. Ending or dropping the stream cancels the copy, whose
  // remaining events (a `delivered` of status `cancelled` last) are still
  // recorded.
  AsyncStream<TransferEvent> events(SourceSurvey survey, std::vector<RootURL> destinations, TransferRunID runID) const;

  // The same recording with each event handed to `onEvent` on the calling
  // task, in order; answers the run's delivery. Cancelling the calling task
  // cancels the copy.
  TransferDelivery run(SourceSurvey survey, std::vector<RootURL> destinations, TransferRunID runID,
                       const std::function<void(const TransferEvent&)>& onEvent) const;
};

}  // namespace pelora
