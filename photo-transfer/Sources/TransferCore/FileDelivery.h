// The result of one source file in one run: its hash, one entry per
// destination copy and one verdict. The ledger stores it, and surveys read
// earlier ones back.
#pragma once

#include <optional>
#include <variant>
#include <vector>

#include "RootedPaths/RootedPaths.h"
#include "TransferCore/ContentHash.h"
#include "TransferCore/DestinationCopyResult.h"
#include "TransferCore/FileCopyError.h"
#include "TransferCore/SourceFile.h"
#include "TransferCore/TransferRunID.h"
#include "TransferModel/ArrivalTime.h"

namespace pelora {

struct FileDelivery {
  // One copy of the file.
  struct Destination {
    RootURL root;
    // The copy's path below the root.
    RelativeURL url;
    DestinationCopyResult::Outcome outcome;
    // When the copy arrived, when known.
    std::optional<ArrivalTime> arrived;
    friend bool operator==(const Destination&, const Destination&) = default;
  };

  struct Verdict {
    struct Failed {
      FileCopyError error;
      friend bool operator==(const Failed&, const Failed&) = default;
    };
    struct Copied {
      friend bool operator==(const Copied&, const Copied&) = default;
    };
    struct Skipped {
      friend bool operator==(const Skipped&, const Skipped&) = default;
    };
    struct Incomplete {
      friend bool operator==(const Incomplete&, const Incomplete&) = default;
    };
    std::variant<Failed, Copied, Skipped, Incomplete> value;

    static Verdict failed(FileCopyError error) { return {Failed{std::move(error)}}; }
    static Verdict copied() { return {Copied{}}; }
    static Verdict skipped() { return {Skipped{}}; }
    static Verdict incomplete() { return {Incomplete{}}; }
    friend bool operator==(const Verdict&, const Verdict&) = default;
  };

  TransferRunID runID;
  SourceFile file;
  std::optional<ContentHash> hash;
  // In the run's order of destinations.
  std::vector<Destination> destinations;
  Verdict verdict;

  friend bool operator==(const FileDelivery&, const FileDelivery&) = default;
};

}  // namespace pelora
