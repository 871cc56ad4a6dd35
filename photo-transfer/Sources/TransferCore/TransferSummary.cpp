/*
 * Turns file verdicts into running counts: `of` feeds a whole delivery through the same `add` that
 * can be called per arriving file, so both routes count alike, then takes over the delivery's
 * status.
 */
#include "TransferCore/TransferSummary.h"

namespace pelora {

TransferSummary TransferSummary::of(const TransferDelivery& delivery) {
  TransferSummary summary;
  for (const auto& file : delivery.deliveries) summary.add(file);
  summary.status = delivery.status;
  return summary;
}

void TransferSummary::add(const FileDelivery& delivery) {
  using Verdict = FileDelivery::Verdict;
  const auto& verdict = delivery.verdict.value;
  bool transferredFile = std::holds_alternative<Verdict::Copied>(verdict) ||
                         (std::holds_alternative<Verdict::Incomplete>(verdict) &&
                          !delivery.createdDestinations().empty());
  if (transferredFile) {
    ++transferred;
    // A 5,000-byte file copied to three destinations adds 5,000 here, not 15,000.
    bytesTransferred += delivery.file.byteCount;
  } else if (std::holds_alternative<Verdict::Skipped>(verdict)) {
    ++skipped;
  } else {
    ++failed;
  }
}

}  // namespace pelora
