// Where the copy engine records its runs and looks up earlier deliveries.
// The ledger database is the one implementation; copies run unrecorded and
// surveys know no earlier deliveries where none is given.
#pragma once

#include <optional>
#include <vector>

#include "RootedPaths/RootedPaths.h"
#include "TransferCore/ContentHash.h"
#include "TransferCore/FileDelivery.h"
#include "TransferCore/SourceFile.h"
#include "TransferCore/TransferEvents.h"
#include "TransferCore/TransferOpened.h"
#include "TransferCore/TransferRunID.h"

namespace pelora {

struct PriorDeliveries;
struct SourceSurvey;

// Used from any task at once; every operation blocks and may throw any
// error. For one run the writes come one after another: `open` once,
// `record` per finished file in that order, `close` once, even when the run
// was cancelled, its source went away or an earlier write failed. An
// implementation then records such a write or fails it.
// A copy the ledger holds in place below a root (created, already present
// or there unconfirmed): its path below the root, and the identity of the
// source file it was recorded for, with where that file was read from
// (none for records made before origins were kept).
struct PlacedCopy {
  RelativeURL path;
  FileIdentity source;
  std::optional<std::string> origin;
  bool operator==(const PlacedCopy&) const = default;
};

class TransferLedger {
 public:
  virtual ~TransferLedger() = default;

  // A run started: its identifier and destination roots with their opening
  // times.
  virtual void open(const TransferOpened& opening) const = 0;
  // One source file's outcome in an opened run.
  virtual void record(const FileDelivery& delivery) const = 0;
  // Records every one of `deliveries` in one write, all or none: true once
  // all are written; false, with nothing written, where this ledger writes
  // one at a time. A failure throws with none of them written.
  virtual bool recordTogether(const std::vector<FileDelivery>& deliveries) const {
    (void)deliveries;
    return false;
  }
  // How the run ended; of `delivery` only the run and status count (its
  // files were recorded one by one).
  virtual void close(const TransferDelivery& delivery) const = 0;
  // The run as recorded (opening, every file, last status); none for an
  // unknown run.
  virtual std::optional<TransferDelivery> delivery(const TransferRunID& runID) const = 0;
  // Every recorded delivery, in any run, of a source file with exactly this
  // name, byte count and modification date (an absent date matches only an
  // absent one). Empty for a file never delivered.
  virtual std::vector<FileDelivery> deliveries(const FileIdentity& identity) const = 0;
  // Every recorded delivery whose content hash is this one.
  virtual std::vector<FileDelivery> deliveries(const ContentHash& hash) const = 0;
  // Every copy in place recorded below exactly this root (its text as
  // recorded), of any run, in any order.
  virtual std::vector<PlacedCopy> placedCopies(const RootURL& root) const = 0;

  // The write an event calls for: `opened` opens, `finished` records,
  // `delivered` closes; `started`, `progress` and `unrecorded` write
  // nothing. The write's error is thrown unchanged.
  void recordEvent(const TransferEvent& event) const;

  // The earlier deliveries of the survey's included files, looked up by
  // identity one file after another, keyed by each file's URL (files
  // without any have no key). Only deliveries read from the very file the
  // survey found count (its origin as `SourceOrigin` gives it): a twin file
  // of another card, or a record that does not say where its file came
  // from, is no earlier delivery of it. The first failing lookup is thrown.
  PriorDeliveries priorDeliveries(const SourceSurvey& survey) const;
};

}  // namespace pelora
