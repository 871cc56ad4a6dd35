/*
 * Selects a run's copies in place below one root, and maps an event to the ledger write it causes,
 * so that a failed write can be named.
 */
#include "TransferCore/TransferEvents.h"

namespace pelora {

std::vector<URL> TransferDelivery::deliveredURLs(const RootURL& root) const {
  std::vector<URL> urls;
  for (const auto& delivery : deliveries)
    for (const auto& destination : delivery.destinations)
      if (destination.root.rawValue() == root.rawValue() && destination.outcome.isPresent())
        urls.push_back(destination.fileURL());
  return urls;
}

std::optional<TransferRecordingFailure::Step> TransferRecordingFailure::Step::of(const TransferEvent& event) {
  if (event.as<TransferEvent::Opened>()) return open();
  // Keeps the source file alone; the delivery's outcomes are not carried into the step.
  if (const auto* finished = event.as<TransferEvent::Finished>()) return record(finished->delivery.file);
  if (event.as<TransferEvent::Delivered>()) return close();
  return std::nullopt;
}

}  // namespace pelora
