// What verifying delivered copies reports: per file and destination root
// whether an identical copy is there, the events of a verification, its
// counts and how it ended, and the copies a recorded run leaves expected
// under one root.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "Coding/Hashing.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferCore/ContentHash.h"
#include "TransferCore/CopyProgress.h"
#include "TransferCore/FileCopyError.h"
#include "TransferCore/SourceFile.h"
#include "TransferCore/TransferEvents.h"
#include "URL/URL.h"

namespace pelora {

// Hashed by the case's position, then its URL.
struct VerifyOutcome {
  // An identical copy (same size, same content hash) is at `url`.
  struct Present {
    URL url;
    bool operator==(const Present&) const = default;
  };
  // A copy is at `url`, but could not be read to confirm it, or there was
  // no hash to confirm it with.
  struct Unconfirmed {
    URL url;
    bool operator==(const Unconfirmed&) const = default;
  };
  // Another file is at the expected place, and no copy was found elsewhere.
  struct Changed {
    URL url;
    bool operator==(const Changed&) const = default;
  };
  struct Absent {
    bool operator==(const Absent&) const = default;
  };
  std::variant<Present, Unconfirmed, Changed, Absent> value;

  static VerifyOutcome present(URL url) { return {Present{std::move(url)}}; }
  static VerifyOutcome unconfirmed(URL url) { return {Unconfirmed{std::move(url)}}; }
  static VerifyOutcome changed(URL url) { return {Changed{std::move(url)}}; }
  static VerifyOutcome absent() { return {Absent{}}; }

  bool isFound() const {
    return std::holds_alternative<Present>(value) || std::holds_alternative<Unconfirmed>(value);
  }
  bool isUnconfirmed() const { return std::holds_alternative<Unconfirmed>(value); }
  // The URL of the three cases that have one.
  const URL* url() const;

  bool operator==(const VerifyOutcome&) const = default;
  void hashInto(Hasher& hasher) const {
    hasher.combineBits(value.index());
    if (const URL* at = url()) hasher.combineBits(std::hash<URL>()(*at));
  }
};

struct DestinationVerifyResult {
  RootURL root;
  VerifyOutcome outcome;
  bool operator==(const DestinationVerifyResult&) const = default;
};

struct VerifyResult {
  // The file was examined: one result per destination root, in their order.
  struct Checked {
    std::vector<DestinationVerifyResult> destinations;
    bool operator==(const Checked&) const = default;
  };
  // The source file could not be read.
  struct Failed {
    FileCopyError error;
    bool operator==(const Failed&) const = default;
  };
  std::variant<Checked, Failed> value;

  static VerifyResult checked(std::vector<DestinationVerifyResult> destinations) {
    return {Checked{std::move(destinations)}};
  }
  static VerifyResult failed(FileCopyError error) { return {Failed{std::move(error)}}; }
  bool operator==(const VerifyResult&) const = default;
};

enum class VerifyEnding {
  // Every file was examined.
  completed,
  cancelled,
  // The source went away after a file failed.
  sourceRemoved,
};

struct VerifySummary {
  std::int64_t verified = 0;
  std::int64_t unconfirmed = 0;
  std::int64_t missing = 0;
  std::int64_t failed = 0;
  std::int64_t bytesVerified = 0;
  VerifyEnding ending = VerifyEnding::completed;

  // Counts one examined file: missing when some root has a changed or no
  // copy; else unconfirmed when some root's copy is unconfirmed; else
  // verified, with its bytes (also with no roots at all).
  void add(const std::vector<DestinationVerifyResult>& destinations, const SourceFile& file);

  bool operator==(const VerifySummary&) const = default;
};

struct VerifyEvent {
  struct Started {
    SourceFile file;
    bool operator==(const Started&) const = default;
  };
  // `sourceRead` or `destinationRead`, with totals over the verification.
  struct Progress {
    SourceFile file;
    CopyProgress progress;
    bool operator==(const Progress&) const = default;
  };
  struct Finished {
    SourceFile file;
    VerifyResult result;
    bool operator==(const Finished&) const = default;
  };
  // The last event of a verification stream.
  struct Completed {
    VerifySummary summary;
    bool operator==(const Completed&) const = default;
  };
  std::variant<Started, Progress, Finished, Completed> value;

  static VerifyEvent started(SourceFile file) { return {Started{std::move(file)}}; }
  static VerifyEvent progress(SourceFile file, CopyProgress progress) { return {Progress{std::move(file), progress}}; }
  static VerifyEvent finished(SourceFile file, VerifyResult result) {
    return {Finished{std::move(file), std::move(result)}};
  }
  static VerifyEvent completed(VerifySummary summary) { return {Completed{summary}}; }

  template <class Case>
  const Case* as() const {
    return std::get_if<Case>(&value);
  }
  bool operator==(const VerifyEvent&) const = default;
};

// A copy that should exist.
struct ExpectedFile {
  // The copy as a file: rooted at its own folder (or the camera location a
  // camera URL names), with the size and date of the source it came from.
  SourceFile file;
  // The source's recorded hash; none when none was recorded.
  std::optional<ContentHash> hash;
  // Where the copy should be, below the root being checked.
  RelativeURL path;
  bool operator==(const ExpectedFile&) const = default;
};

// The copies a recorded run left in place (created, already present or
// unconfirmed) on the first of its roots whose text begins `rootText`, each
// relative to `rootText`; none when no root of the run does. A delivery
// with no entry there, or whose copy there failed or met another file, has
// none; a recorded copy whose URL cannot be made into a file below the root
// is left out and logged.
std::optional<std::vector<ExpectedFile>> expectedFiles(const TransferDelivery& delivery, std::string_view rootText);

}  // namespace pelora
