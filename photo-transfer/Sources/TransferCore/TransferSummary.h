// How a copy run went, in a few counts: the transfer window adds each
// finished file as it arrives and shows the summary of the delivery at the
// end.
#pragma once

#include <cstdint>

#include "TransferCore/FileDelivery.h"
#include "TransferCore/TransferEvents.h"

namespace pelora {

struct TransferSummary {
  std::int64_t transferred = 0;
  std::int64_t skipped = 0;
  std::int64_t failed = 0;
  // The source byte counts of the transferred files, once per file however
  // many destinations took it.
  std::int64_t bytesTransferred = 0;
  TransferRunStatus status = TransferRunStatus::running;

  // Every file of the delivery counted in order, with its status.
  static TransferSummary of(const TransferDelivery& delivery);

  // Counts one file by its verdict: copied files are transferred; skipped
  // and failed ones count as such; an incomplete file is transferred when
  // this run created at least one of its copies, else failed. The status
  // stays.
  void add(const FileDelivery& delivery);

  bool operator==(const TransferSummary&) const = default;
};

}  // namespace pelora
