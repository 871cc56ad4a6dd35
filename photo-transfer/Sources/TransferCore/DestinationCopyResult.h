// What became of each destination of a copied file, and the copy's result:
// the source's content hash and one outcome per destination.
#pragma once

#include <optional>
#include <set>
#include <variant>
#include <vector>

#include "Coding/Hashing.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferCore/ContentHash.h"
#include "TransferCore/DestinationFileWriterError.h"
#include "TransferCore/FilePolicies.h"
#include "TransferModel/ArrivalTime.h"
#include "URL/URL.h"

namespace pelora {

struct DestinationCopyResult {
  // Hashed by the case's position, then its payload.
  struct Outcome {
    // The copy was written, passed the checks of the copied-file policy and
    // now lies at the destination.
    struct Created {
      bool operator==(const Created&) const = default;
    };
    // A file was there before the copy and compares equal to the source
    // under the existing-file policy.
    struct AlreadyPresent {
      bool operator==(const AlreadyPresent&) const = default;
    };
    // The file there is not the source: it was there before and compares
    // different, or it appeared while the copy was being made.
    struct DifferentFile {
      bool operator==(const DifferentFile&) const = default;
    };
    // A file was there before, but could not be read through to compare it.
    struct ExistingUnconfirmed {
      bool operator==(const ExistingUnconfirmed&) const = default;
    };
    // The copy to this destination failed, as the error says.
    struct Failed {
      DestinationFileWriterError error;
      bool operator==(const Failed&) const = default;
    };
    std::variant<Created, AlreadyPresent, DifferentFile, ExistingUnconfirmed, Failed> value;

    static Outcome created() { return {Created{}}; }
    static Outcome alreadyPresent() { return {AlreadyPresent{}}; }
    static Outcome differentFile() { return {DifferentFile{}}; }
    static Outcome existingUnconfirmed() { return {ExistingUnconfirmed{}}; }
    static Outcome failed(DestinationFileWriterError error) { return {Failed{std::move(error)}}; }

    bool isCreated() const { return std::holds_alternative<Created>(value); }
    // A copy is in place on its root when it was created, was already
    // present or is there unconfirmed; a different file or a failure never
    // counts.
    bool isPresent() const {
      return std::holds_alternative<Created>(value) || std::holds_alternative<AlreadyPresent>(value) ||
             std::holds_alternative<ExistingUnconfirmed>(value);
    }
    // A failure, or another file at the path.
    bool isProblem() const {
      return std::holds_alternative<Failed>(value) || std::holds_alternative<DifferentFile>(value);
    }
    const DestinationFileWriterError* error() const {
      const auto* failed = std::get_if<Failed>(&value);
      return failed ? &failed->error : nullptr;
    }

    bool operator==(const Outcome&) const = default;
    void hashInto(Hasher& hasher) const {
      hasher.combineBits(value.index());
      if (const auto* failure = error()) hasher.combine(*failure);
    }
  };

  // The normalised destination URL.
  URL url;
  Outcome outcome;
  // When the copy arrived, on the destination volume's clock; set for
  // `created` only.
  std::optional<ArrivalTime> arrived;

  bool isCreated() const { return outcome.isCreated(); }
  bool isPresent() const { return outcome.isPresent(); }
  bool isUnconfirmed() const { return std::holds_alternative<Outcome::ExistingUnconfirmed>(outcome.value); }

  bool operator==(const DestinationCopyResult&) const = default;
};

struct FileCopyResult {
  // The source's content hash; none when nothing was read (every
  // destination compared by size).
  std::optional<ContentHash> hash;
  // One per distinct destination, in the order given.
  std::vector<DestinationCopyResult> destinations;

  // The URLs of the created copies, in order.
  std::vector<URL> createdURLs() const;
  // The URLs of the copies in place: created, already present or
  // unconfirmed.
  std::vector<URL> presentURLs() const;
  // The results that failed or found another file.
  std::vector<DestinationCopyResult> problems() const;

  bool operator==(const FileCopyResult&) const = default;
};

}  // namespace pelora
