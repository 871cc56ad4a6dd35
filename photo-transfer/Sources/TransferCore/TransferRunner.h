// One copy run: the included files of a survey, in order, to every
// destination root, reported as an ordered sequence of events that ends with
// the run's delivery. The runner itself reads and writes nothing (it only
// removes the copies of files a run that ended early never told, but for
// one a told file found its own bytes in): its
// placement names each file's path below the roots, the destination paths
// hand that path out once per run, the content provider gives the file's
// bytes and says whether the source is still there, and the file copier
// copies.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "RootedPaths/RootedPaths.h"
#include "TransferCore/FileCopier.h"
#include "TransferCore/Placement.h"
#include "TransferCore/SourceContent.h"
#include "TransferCore/SourceSurvey.h"
#include "TransferCore/TransferEvents.h"
#include "TransferCore/TransferLedger.h"
#include "TransferCore/TransferRunID.h"

namespace pelora {

// A value; a run never changes it, so one runner serves any number of runs.
class TransferRunner {
 public:
  // A file's relative destination path from the placement: its inputs, then
  // its path (which may throw `PlacementError`).
  using PlaceFile = std::function<std::string(const SourceFile&, const SourceSurvey&)>;

  template <Placement P>
  TransferRunner(FileCopier copier, std::int64_t progressInterval, P placement,
                 std::shared_ptr<const SourceContentProviding> contentProvider)
      : TransferRunner(std::move(copier), progressInterval, placing(std::make_shared<const P>(std::move(placement))),
                       std::move(contentProvider)) {}
  // The mirror placement over folder contents.
  TransferRunner(FileCopier copier, std::int64_t progressInterval);

  // Starts the run as a detached task on the pool and answers its events in
  // an unbounded buffer; ending or dropping the stream cancels the run
  // (which still ends with `delivered`, of status `cancelled`, into the
  // ended stream).
  AsyncStream<TransferEvent> events(SourceSurvey survey, std::vector<RootURL> destinations,
                                    TransferRunID runID) const;

  // Runs on the calling task, blocking it, and gives every event to `emit`
  // in order, `delivered` last, whose delivery it answers. Never throws.
  // Up to eight small files of a folder (a large one alone; a camera's one
  // at a time) are copied at once on threads of the run's own, with the
  // task's locals and cancellation, and the copies go on past a file that
  // waits long (up to 64 files ahead of the one told next). Those files
  // are placed ahead of their copies, up to 32 at once in the run's
  // order, so that placements waiting on a metadata reader wait together;
  // their paths are still claimed one after another in the run's order. The
  // events are still those of the files one after another, each `started`
  // once the one before has `finished`, and `emit` is called on the
  // calling task only.
  //   - Each root is created (failures ignored), its volume's clock probed
  //     and `opened` sent; then the staging leftovers of copies cut off by
  //     an earlier process are removed from under the roots (only files
  //     older than every run of this process still going).
  //   - The survey's unreadable files come first, each `started` and
  //     `finished` as failed (`sourceUnreadable` with its reason) without
  //     a copy.
  //   - Before each file, a cancelled task ends the run `cancelled`.
  //   - Each file: `started`; its path from the placement (a failure is the
  //     file's `templateInputsFailed`, or `templateRefused` when the template
  //     itself refuses, as it does for a path that is empty, absolute or
  //     holds an empty, "." or ".." component, which would write at or above
  //     a root); the path claimed under every root; the copy; `finished`. A
  //     copy cancelled midway ends the run `cancelled` with no `finished`
  //     for its file. A file that matches by size and date is believed
  //     the source only where the ledger (when the runner consults one)
  //     records a copy of this very file there: its identity, read from
  //     the same origin (the source's volume and the file's path on it),
  //     at a path no earlier file of the run claimed. Any other is compared
  //     by content, as a twin card's photo of the same name, size and date
  //     must never be taken for this one's. The numbered names it takes
  //     beside a different file are claimed for the rest of the run; each
  //     delivery carries the file's origin.
  //   - After a failed file, a source that is no longer available ends the
  //     run `sourceRemoved`.
  //   - Progress totals each kind over the whole run and is sent whenever a
  //     total has grown by `progressInterval` since that kind's last report.
  TransferDelivery run(const SourceSurvey& survey, const std::vector<RootURL>& destinations, const TransferRunID& runID,
                       const std::function<void(const TransferEvent&)>& emit) const;

  // The same runner, asking `ledger` what it recorded at a destination path
  // before it trusts a file there that matches by size and date. A failed
  // lookup is a doubt; without a ledger every such file is doubted.
  TransferRunner consulting(std::shared_ptr<const TransferLedger> ledger) const;
  // The same runner, leaving the sync of each created copy's folder to
  // whoever takes its `finished` (`FileCopier::syncsFolders`).
  TransferRunner leavingFolderSyncs() const;

  const FileCopier& copier() const { return copier_; }
  std::int64_t progressInterval() const { return progressInterval_; }
  const std::shared_ptr<const SourceContentProviding>& contentProvider() const { return contentProvider_; }

 private:
  TransferRunner(FileCopier copier, std::int64_t progressInterval, PlaceFile place,
                 std::shared_ptr<const SourceContentProviding> contentProvider);

  template <Placement P>
  static PlaceFile placing(std::shared_ptr<const P> placement) {
    return [placement](const SourceFile& file, const SourceSurvey& survey) {
      auto inputs = placement->inputs(file);
      return std::string(placement->relativePath(file, survey, inputs));
    };
  }

  FileCopier copier_;
  std::int64_t progressInterval_;
  PlaceFile place_;
  std::shared_ptr<const SourceContentProviding> contentProvider_;
  std::shared_ptr<const TransferLedger> ledger_;
};

}  // namespace pelora
