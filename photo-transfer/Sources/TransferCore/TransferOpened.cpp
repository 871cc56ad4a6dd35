/*
 * Finds a URL's destination by text prefix in listed order, then reads that destination's arrival
 * time.
 */
#include "TransferCore/TransferOpened.h"

namespace pelora {

const TransferOpened::Destination* TransferOpened::destination(const URL& containing) const {
  auto asRoot = RootURL::fromURL(containing);
  if (!asRoot) return nullptr;
  const std::string& text = asRoot->rawValue();
  for (const Destination& destination : destinations)
    if (text.starts_with(destination.root.rawValue())) return &destination;
  return nullptr;
}

std::optional<ArrivalTime> TransferOpened::openedAt(const URL& containing) const {
  const Destination* found = destination(containing);
  // None means either no destination or one without a probed time; the caller cannot tell which.
  return found ? found->openedAt : std::nullopt;
}

}  // namespace pelora
