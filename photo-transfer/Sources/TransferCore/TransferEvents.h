// What one copy run reports, in order: `opened`, then for each file it
// reaches `started`, any number of `progress` and `finished` (none for a
// file whose copy was cancelled), and last `delivered`; `unrecorded` comes
// just before an event whose ledger write failed. Every run sends `opened`
// and `delivered`, also one cancelled before its first file.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Coding/Coding.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferCore/CopyProgress.h"
#include "TransferCore/FileDelivery.h"
#include "TransferCore/SourceFile.h"
#include "TransferCore/TransferOpened.h"
#include "TransferCore/TransferRunID.h"

namespace pelora {

// How far a run has got. JSON and the ledger hold the case's text exactly
// (`enumText`); `enumFromText` builds one from exactly such a text, letter
// case counting, and from no other.
enum class TransferRunStatus { running, completed, cancelled, sourceRemoved };
PELORA_ENUM_TEXTS(TransferRunStatus, {running, "running"}, {completed, "completed"}, {cancelled, "cancelled"},
                  {sourceRemoved, "sourceRemoved"})

// The end of a run.
struct TransferDelivery {
  TransferRunID runID;
  // As its `opened` event sent it.
  TransferOpened opening;
  // The files the run finished, in file order.
  std::vector<FileDelivery> deliveries;
  TransferRunStatus status = TransferRunStatus::completed;

  const TransferOpened::Destination* firstDestination() const { return opening.firstDestination(); }
  // The URLs of this run's copies that are in place (created, already
  // present or unconfirmed) below the root of exactly this text, in
  // delivery and then destination order, whatever the files' verdicts.
  std::vector<URL> deliveredURLs(const RootURL& root) const;

  bool operator==(const TransferDelivery&) const = default;
};

struct TransferEvent;

// A ledger write of a run failed.
struct TransferRecordingFailure {
  struct Step {
    // Recording the outcome of this file.
    struct Record {
      SourceFile file;
      bool operator==(const Record&) const = default;
    };
    struct Open {
      bool operator==(const Open&) const = default;
    };
    struct Close {
      bool operator==(const Close&) const = default;
    };
    std::variant<Record, Open, Close> value;

    static Step record(SourceFile file) { return {Record{std::move(file)}}; }
    static Step open() { return {Open{}}; }
    static Step close() { return {Close{}}; }
    // The write an event causes: `opened` opens, `finished` records its
    // file, `delivered` closes; the others write nothing.
    static std::optional<Step> of(const TransferEvent& event);

    bool operator==(const Step&) const = default;
  };

  TransferRunID runID;
  Step step;
  // The description of the error the write raised.
  std::string message;

  bool operator==(const TransferRecordingFailure&) const = default;
};

struct TransferEvent {
  struct Opened {
    TransferOpened opening;
    bool operator==(const Opened&) const = default;
  };
  struct Started {
    SourceFile file;
    bool operator==(const Started&) const = default;
  };
  // One kind of byte count while `file` is copied; the runner sends
  // run-wide totals.
  struct Progress {
    SourceFile file;
    CopyProgress progress;
    bool operator==(const Progress&) const = default;
  };
  struct Finished {
    FileDelivery delivery;
    bool operator==(const Finished&) const = default;
  };
  struct Delivered {
    TransferDelivery delivery;
    bool operator==(const Delivered&) const = default;
  };
  struct Unrecorded {
    TransferRecordingFailure failure;
    bool operator==(const Unrecorded&) const = default;
  };
  std::variant<Opened, Started, Progress, Finished, Delivered, Unrecorded> value;

  static TransferEvent opened(TransferOpened opening) { return {Opened{std::move(opening)}}; }
  static TransferEvent started(SourceFile file) { return {Started{std::move(file)}}; }
  static TransferEvent progress(SourceFile file, CopyProgress progress) {
    return {Progress{std::move(file), progress}};
  }
  static TransferEvent finished(FileDelivery delivery) { return {Finished{std::move(delivery)}}; }
  static TransferEvent delivered(TransferDelivery delivery) { return {Delivered{std::move(delivery)}}; }
  static TransferEvent unrecorded(TransferRecordingFailure failure) { return {Unrecorded{std::move(failure)}}; }

  template <class Case>
  const Case* as() const {
    return std::get_if<Case>(&value);
  }

  bool operator==(const TransferEvent&) const = default;
};

}  // namespace pelora
