// The result of one source file in one run: its content hash, where its
// copies lie under each destination root with the outcome of each, and one
// verdict. The run reports it when the file is done, the ledger stores it,
// and the surveys of later transfers read it back.
#pragma once

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Coding/Hashing.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferCore/ContentHash.h"
#include "TransferCore/DestinationCopyResult.h"
#include "TransferCore/FileCopyError.h"
#include "TransferCore/SourceFile.h"
#include "TransferCore/TransferOpened.h"
#include "TransferCore/TransferRunID.h"
#include "TransferModel/ArrivalTime.h"

namespace pelora {

// Equal member by member; neither hashed nor coded (the ledger keeps it in
// tables of its own).
struct FileDelivery {
  // One copy of the file, identified by its absolute URL text.
  struct Destination {
    RootURL root;
    // The copy's path below the root.
    RelativeURL url;
    DestinationCopyResult::Outcome outcome;
    // When the copy arrived on the destination volume's clock, where the
    // copier stamped it.
    std::optional<ArrivalTime> arrived;

    // The root's text followed by the relative path's.
    std::string id() const { return root.rawValue() + url.rawValue(); }
    URL fileURL() const { return url.resolved(root); }

    // The entry of a copier result: below the first of `roots` whose text
    // begins the result URL's text in root form (so of nested roots the
    // first listed takes the copy). None when no root holds it.
    static std::optional<Destination> fromResult(const DestinationCopyResult& result,
                                                 const std::vector<RootURL>& roots);

    bool operator==(const Destination&) const = default;
  };

  // Hashed by the case's position, then the error of `failed`.
  struct Verdict {
    // Nothing failed or met another file, and a copy was made (or the copy
    // had no destinations at all).
    struct Copied {
      bool operator==(const Copied&) const = default;
    };
    // Every destination already held the file (or a file there could not
    // be read to compare); nothing was written.
    struct Skipped {
      bool operator==(const Skipped&) const = default;
    };
    // Some destination failed or holds another file at the path.
    struct Incomplete {
      bool operator==(const Incomplete&) const = default;
    };
    // The file itself could not be delivered.
    struct Failed {
      FileCopyError error;
      bool operator==(const Failed&) const = default;
    };
    std::variant<Copied, Skipped, Incomplete, Failed> value;

    static Verdict copied() { return {Copied{}}; }
    static Verdict skipped() { return {Skipped{}}; }
    static Verdict incomplete() { return {Incomplete{}}; }
    static Verdict failed(FileCopyError error) { return {Failed{std::move(error)}}; }

    // `skipped` when there are destination results and none was created,
    // failed or met another file; else `incomplete` when any failed or met
    // another file; else `copied`.
    static Verdict of(const FileCopyResult& result);

    const FileCopyError* error() const {
      const auto* failed = std::get_if<Failed>(&value);
      return failed ? &failed->error : nullptr;
    }
    bool operator==(const Verdict&) const = default;
    void hashInto(Hasher& hasher) const {
      hasher.combineBits(value.index());
      if (const auto* failure = error()) hasher.combine(*failure);
    }
  };

  // Deliveries of one source URL in one run share it.
  struct ID {
    TransferRunID runID;
    URL url;
    bool operator==(const ID&) const = default;
    void hashInto(Hasher& hasher) const {
      hasher.combineBits(runID.uuid.hashValue());
      hasher.combineBits(std::hash<URL>()(url));
    }
  };

  TransferRunID runID;
  SourceFile file;
  // None when the copy failed, and when nothing was read because every
  // destination was compared by size.
  std::optional<ContentHash> hash;
  // One entry per copy under one of the run's roots, in the copier's order.
  std::vector<Destination> destinations;
  Verdict verdict;
  // Where the file was read from (`SourceOrigin::fileOrigin`): what tells
  // its copy from that of a twin file of another card. None where the run
  // could not tell, and in records made before origins were kept.
  std::optional<std::string> origin;

  FileDelivery(TransferRunID runID, SourceFile file, std::optional<ContentHash> hash,
               std::vector<Destination> destinations, Verdict verdict);
  // Compiled once, in FileDelivery.cpp: deliveries are copied and destroyed
  // in most units of the copy run, its ledger and its views.
  FileDelivery(const FileDelivery&);
  FileDelivery(FileDelivery&&) noexcept;
  FileDelivery& operator=(const FileDelivery&);
  FileDelivery& operator=(FileDelivery&&) noexcept;
  ~FileDelivery();

  // The delivery of a copy that returned `result`: its hash, an entry for
  // every result under one of the opened roots (the others are left out
  // but still count for the verdict), and the verdict of all results.
  static FileDelivery of(SourceFile file, const FileCopyResult& result, const TransferOpened& opening);
  // The delivery of a file whose copy failed: no hash, no destinations.
  static FileDelivery of(SourceFile file, FileCopyError error, const TransferOpened& opening);

  ID id() const { return {runID, file.url()}; }
  // The entries whose copy was created by this run.
  std::vector<Destination> createdDestinations() const;
  // The entries that failed or met another file.
  std::vector<Destination> problems() const;
  // A failed or incomplete file.
  bool needsAttention() const {
    return std::holds_alternative<Verdict::Failed>(verdict.value) ||
           std::holds_alternative<Verdict::Incomplete>(verdict.value);
  }
  // The first 12 hexadecimal digits of the hash, as the run's list shows it.
  std::optional<std::string> shortHash() const;

  bool operator==(const FileDelivery&) const = default;
};

}  // namespace pelora

template <>
struct std::hash<pelora::FileDelivery::ID> {
  std::size_t operator()(const pelora::FileDelivery::ID& id) const noexcept { return pelora::hashValue(id); }
};
