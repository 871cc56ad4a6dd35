// What earlier transfers did with a survey's files, judged against the
// destinations of the transfer being set up: are all, some or none of them
// already holding a copy, and where are the copies.
#pragma once

#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "Coding/Date.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferCore/FileDelivery.h"
#include "URL/URL.h"

namespace pelora {

// How many of the new transfer's destination roots already hold a copy.
struct PriorDeliveryCoverage {
  struct Full {
    bool operator==(const Full&) const = default;
  };
  // The roots without a copy, in the order of the new destinations.
  struct Partial {
    std::vector<RootURL> missing;
    bool operator==(const Partial&) const = default;
  };
  // None of them (also when there is no destination).
  struct None {
    bool operator==(const None&) const = default;
  };
  std::variant<Full, Partial, None> value;

  static PriorDeliveryCoverage fullCoverage() { return {Full{}}; }
  static PriorDeliveryCoverage partialCoverage(std::vector<RootURL> missing) { return {Partial{std::move(missing)}}; }
  static PriorDeliveryCoverage noCoverage() { return {None{}}; }
  bool isFull() const { return std::holds_alternative<Full>(value); }
  bool operator==(const PriorDeliveryCoverage&) const = default;
};

// One place holding a copy.
struct PriorPlacement {
  RootURL root;
  RelativeURL path;
  // The earliest arrival of a copy here, in local time (the volume's stamp
  // less its clock's offset); none when no delivery here carries one.
  std::optional<Date> arrived;
  bool operator==(const PriorPlacement&) const = default;
};

// The copies of one file at one place.
struct PriorPlacementKey {
  RootURL root;
  RelativeURL path;
  bool operator==(const PriorPlacementKey&) const = default;
  friend auto operator<=>(const PriorPlacementKey&, const PriorPlacementKey&) = default;
};

struct PriorDelivery {
  PriorDeliveryCoverage coverage;
  // One per root and relative path holding a copy in place, ordered by the
  // root's path, then the relative path, in plain text order.
  std::vector<PriorPlacement> placements;

  // The file's earlier deliveries judged against `destinations`: none when
  // no destination entry of them holds a copy in place (created, already
  // present or unconfirmed). Roots compare by their exact text.
  static std::optional<PriorDelivery> make(const std::vector<FileDelivery>& deliveries,
                                           const std::vector<RootURL>& destinations);
  bool operator==(const PriorDelivery&) const = default;
};

struct PriorDeliveries {
  // Per source file URL, the non-empty list of deliveries the ledger holds
  // for the file's identity, in the ledger's order.
  std::map<URL, std::vector<FileDelivery>> deliveries;

  // `PriorDelivery::make` of every file, leaving out those with no copy in
  // place.
  std::map<URL, PriorDelivery> priorDeliveries(const std::vector<RootURL>& destinations) const;
  bool operator==(const PriorDeliveries&) const = default;
};

}  // namespace pelora
