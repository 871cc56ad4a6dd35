// A run has opened its destination roots: each root with the arrival time
// taken on its volume when the run opened it. The copier dates the copies
// it creates by the destination that holds them.
#pragma once

#include <optional>
#include <vector>

#include "RootedPaths/RootedPaths.h"
#include "TransferCore/TransferRunID.h"
#include "TransferModel/ArrivalTime.h"
#include "URL/URL.h"

namespace pelora {

struct TransferOpened {
  struct Destination {
    RootURL root;
    // None when the volume's clock could not be probed.
    std::optional<ArrivalTime> openedAt;
    bool operator==(const Destination&) const = default;
  };

  TransferRunID runID;
  // In the run's order of destinations.
  std::vector<Destination> destinations;

  // The first destination; none for a run without destinations.
  const Destination* firstDestination() const { return destinations.empty() ? nullptr : &destinations.front(); }

  // The first destination whose root text begins the URL's text in root
  // form: a root holds itself and everything below it, never a sibling
  // whose name merely begins alike (Card and Card2), and of nested roots
  // the first listed wins. None for a URL that is not a file URL.
  const Destination* destination(const URL& containing) const;
  // That destination's `openedAt`; none without one.
  std::optional<ArrivalTime> openedAt(const URL& containing) const;

  bool operator==(const TransferOpened&) const = default;
};

}  // namespace pelora
