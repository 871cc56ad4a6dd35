// What became of one destination of a copied file.
#pragma once

#include <optional>
#include <variant>

#include "TransferCore/DestinationFileWriterError.h"
#include "TransferModel/ArrivalTime.h"
#include "URL/URL.h"

namespace pelora {

struct DestinationCopyResult {
  struct Outcome {
    struct Failed {
      DestinationFileWriterError error;
      friend bool operator==(const Failed&, const Failed&) = default;
    };
    // A new copy was written and promoted.
    struct Created {
      friend bool operator==(const Created&, const Created&) = default;
    };
    // A file already there counts as this one.
    struct AlreadyPresent {
      friend bool operator==(const AlreadyPresent&, const AlreadyPresent&) = default;
    };
    // Another file is at the destination path.
    struct DifferentFile {
      friend bool operator==(const DifferentFile&, const DifferentFile&) = default;
    };
    // A file there could not be read through to confirm it.
    struct ExistingUnconfirmed {
      friend bool operator==(const ExistingUnconfirmed&, const ExistingUnconfirmed&) = default;
    };
    std::variant<Failed, Created, AlreadyPresent, DifferentFile, ExistingUnconfirmed> value;

    static Outcome failed(DestinationFileWriterError error) { return {Failed{std::move(error)}}; }
    static Outcome created() { return {Created{}}; }
    static Outcome alreadyPresent() { return {AlreadyPresent{}}; }
    static Outcome differentFile() { return {DifferentFile{}}; }
    static Outcome existingUnconfirmed() { return {ExistingUnconfirmed{}}; }

    // A copy is in place on its root when it was created, was already
    // present or is there unconfirmed; a different file or a failure never
    // counts.
    bool isInPlace() const {
      return std::holds_alternative<Created>(value) || std::holds_alternative<AlreadyPresent>(value) ||
             std::holds_alternative<ExistingUnconfirmed>(value);
    }
    friend bool operator==(const Outcome&, const Outcome&) = default;
  };

  URL url;
  Outcome outcome;
  // When the copy arrived, on the destination's clock.
  std::optional<ArrivalTime> arrived;

  friend bool operator==(const DestinationCopyResult&, const DestinationCopyResult&) = default;
};

}  // namespace pelora
