/*
 * Routes an event to at most one ledger write; the cases must match `Step::of`, which names the
 * write when it fails.
 */
#include "TransferCore/TransferLedger.h"

namespace pelora {

void TransferLedger::recordEvent(const TransferEvent& event) const {
  if (const auto* opened = event.as<TransferEvent::Opened>()) return open(opened->opening);
  if (const auto* finished = event.as<TransferEvent::Finished>()) return record(finished->delivery);
  if (const auto* delivered = event.as<TransferEvent::Delivered>()) return close(delivered->delivery);
}

}  // namespace pelora
