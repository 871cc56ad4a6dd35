// How the transfer features reach the copy engine: `survey` sorts a card's,
// camera's or folder's files into those a transfer takes, leaves out or has
// delivered before; `copy` runs one transfer and reports it as a stream of
// events. Both take the ledger as an optional argument: with one the survey
// learns of earlier deliveries and the copy is recorded. Registered as
// `transferClient`.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

#include "Concurrency/AsyncStream.h"
#include "TransferCore/SourceSurvey.h"
#include "TransferCore/TransferEvents.h"
#include "TransferCore/TransferLedger.h"
#include "TransferModel/TransferRequests.h"

namespace pelora {

struct TransferClient {
  using Ledger = std::shared_ptr<const TransferLedger>;

  // What every read of a live copy asks for: 1 MiB.
  static constexpr std::int64_t chunkSize = 1'048'576;
  // How many more bytes of one kind a live copy reports progress after.
  static constexpr std::int64_t progressInterval = 8'388'608;

  // Scans the source (a camera through the `sourceCameraClient`), sorts its
  // files by the request's kinds and, with a ledger, by earlier deliveries
  // to the request's destinations. Throws the first error of the scan or
  // the ledger; blocks the calling task.
  std::function<SourceSurvey(const SurveyRequest&, const Ledger&)> survey;
  // Starts one run of the survey's included files and answers its events
  // at once, in an unbounded buffer; ending the stream cancels the run.
  // Never throws: failures are verdicts, the run's status or `unrecorded`.
  std::function<AsyncStream<TransferEvent>(const CopyRequest&, const Ledger&)> copy;

  static constexpr std::string_view dependencyName = "transferClient";
  static TransferClient liveValue();
  // Ten sample files "DSCF1280.JPG" … "DSCF1289.JPG" under the source, and
  // a simulated copy of them that touches no file.
  static TransferClient previewValue();
  // `survey` reports "Unimplemented: 'TransferClient.survey'" and throws;
  // `copy` reports and answers a stream that ends only when its consumer
  // stops.
  static TransferClient testValue();
};

}  // namespace pelora
