#include "TransferCore/TransferRunner.h"

#include <array>
#include <filesystem>
#include <system_error>
#include <unordered_map>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "IssueReporting/ErrorDescription.h"
#include "Logging/Logger.h"
#include "TransferCore/DestinationPaths.h"
#include "TransferCore/FileCopyError.h"
#include "TransferCore/SourceOrigin.h"
#include "TransferCore/StagedFileSweep.h"
#include "TransferCore/VolumeCaseFolding.h"
#include "TransferWatching/ArrivalTimeProbe.h"

namespace pelora {

namespace {

const Logger& runnerLog() {
  static const Logger logger("TransferRunner", "TransferCore");
  return logger;
}

// A path that stays strictly below a root: not empty, not absolute, and no
// component that is empty, "." or "..". The system reads a path only up to a
// NUL ("..<NUL>x" is ".."), so a path holding one is refused.
bool isUsablePath(std::string_view path) {
  if (path.empty() || path.front() == '/' || path.find('\0') != std::string_view::npos) return false;
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t slash = path.find('/', start);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view component = path.substr(start, slash - start);
    if (component.empty() || component == "." || component == "..") return false;
    start = slash + 1;
  }
  return true;
}

// The run-wide byte totals of each kind of progress, and the total each
// kind's last event carried.
struct ProgressTotals {
  std::array<std::int64_t, 3> total{};
  std::array<std::int64_t, 3> reported{};
};

// What the ledger recorded in place below the run's roots, asked for once
// per root and run, and only when a size match is to be trusted.
class RecordedCopies {
 public:
  explicit RecordedCopies(std::shared_ptr<const TransferLedger> ledger) : ledger_(std::move(ledger)) {}

  // Whether the ledger records the copy at `url` (below `root`) as made
  // from this very file: its identity, and read from `origin`. Without a
  // ledger, without an origin, or with a ledger that cannot be read, none
  // is.
  bool holdCopyOf(const URL& url, const RootURL& root, const SourceFile& file,
                  const std::optional<std::string>& origin) {
    if (!ledger_ || !origin) return false;
    auto relative = RelativeURL::fromURL(url, root);
    if (!relative) return false;
    auto [entry, fresh] = byRoot_.try_emplace(root.rawValue());
    if (fresh) {
      try {
        for (auto& copy : ledger_->placedCopies(root)) entry->second.paths[copy.path.rawValue()].push_back(copy);
      } catch (...) {
        runnerLog().error("Could not read the copies recorded below %s: %s", root.rawValue().c_str(),
                          describeError(std::current_exception()).c_str());
        entry->second.unreadable = true;
      }
    }
    if (entry->second.unreadable) return false;
    auto found = entry->second.paths.find(relative->rawValue());
    if (found == entry->second.paths.end()) return false;
    const FileIdentity identity = file.identity();
    for (const auto& copy : found->second)
      if (copy.origin == origin && sameIdentity(copy.source, identity)) return true;
    return false;
  }

 private:
  struct Copies {
    std::unordered_map<std::string, std::vector<PlacedCopy>> paths;
    bool unreadable = false;
  };
  std::shared_ptr<const TransferLedger> ledger_;
  std::unordered_map<std::string, Copies> byRoot_;
};

}  // namespace

TransferRunner::TransferRunner(FileCopier copier, std::int64_t progressInterval, PlaceFile place,
                               std::shared_ptr<const SourceContentProviding> contentProvider)
    : copier_(std::move(copier)),
      progressInterval_(progressInterval),
      place_(std::move(place)),
      contentProvider_(std::move(contentProvider)) {}

TransferRunner::TransferRunner(FileCopier copier, std::int64_t progressInterval)
    : TransferRunner(std::move(copier), progressInterval, MirrorPlacement(),
                     std::make_shared<const FolderContentProvider>()) {}

TransferRunner TransferRunner::consulting(std::shared_ptr<const TransferLedger> ledger) const {
  TransferRunner runner = *this;
  runner.ledger_ = std::move(ledger);
  return runner;
}

TransferRunner TransferRunner::leavingFolderSyncs() const {
  TransferRunner runner = *this;
  runner.copier_.syncsFolders = false;
  return runner;
}

AsyncStream<TransferEvent> TransferRunner::events(SourceSurvey survey, std::vector<RootURL> destinations,
                                                  TransferRunID runID) const {
  auto [stream, continuation] = AsyncStream<TransferEvent>::makeStream();
  auto task = Task<void>::detached([runner = *this, survey = std::move(survey),
                                    destinations = std::move(destinations), runID, continuation] {
    runner.run(survey, destinations, runID, [&](const TransferEvent& event) { continuation.yield(event); });
    continuation.finish();
  });
  continuation.onTermination([task](AsyncStreamTermination) { task.cancel(); });
  return std::move(stream);
}

TransferDelivery TransferRunner::run(const SourceSurvey& survey, const std::vector<RootURL>& destinations,
                                     const TransferRunID& runID,
                                     const std::function<void(const TransferEvent&)>& emit) const {
  TransferDelivery result{runID, TransferOpened{runID, {}}, {}, TransferRunStatus::completed};
  TransferOpened& opening = result.opening;
  for (const RootURL& root : destinations) {
    std::error_code ignored;
    std::filesystem::create_directories(root.path(), ignored);
    opening.destinations.push_back({root, probeArrivalTime(root.url(), Date::now())});
  }
  emit(TransferEvent::opened(opening));
  // Staging files of copies cut off (a crash, a kill) would otherwise stay
  // beside the photos for good; those of copies still going, this process's
  // or another's, are claimed by their writers and stay.
  removeStagedLeftovers(destinations);

  DestinationPaths paths;
  for (const RootURL& root : destinations) paths.roots.push_back({root, volumeFoldsCase(root.url())});
  ProgressTotals totals;
  RecordedCopies recorded(ledger_);
  const std::optional<SourceOrigin> origin = SourceOrigin::of(survey.root);

  auto finish = [&](TransferRunStatus status) {
    result.status = status;
    emit(TransferEvent::delivered(result));
    return result;
  };

  // What the scan could not examine cannot be copied; it is told with the
  // run's other failures.
  for (const UnreadableFile& unreadable : survey.unreadable) {
    if (isCancelled()) return finish(TransferRunStatus::cancelled);
    emit(TransferEvent::started(unreadable.file));
    FileDelivery delivery = FileDelivery::of(
        unreadable.file, FileCopyError::sourceUnreadable(unreadable.file.url(), unreadable.reason), opening);
    result.deliveries.push_back(delivery);
    emit(TransferEvent::finished(std::move(delivery)));
  }

  for (const SourceFile& file : survey.included) {
    if (isCancelled()) return finish(TransferRunStatus::cancelled);
    emit(TransferEvent::started(file));

    auto progress = [&](const CopyProgress& increment) {
      auto kind = static_cast<std::size_t>(increment.kind);
      totals.total[kind] += increment.byteCount;
      if (totals.total[kind] - totals.reported[kind] < progressInterval_) return;
      totals.reported[kind] = totals.total[kind];
      emit(TransferEvent::progress(file, CopyProgress{increment.kind, totals.total[kind]}));
    };

    std::optional<FileCopyResult> copied;
    std::optional<FileCopyError> failure;
    std::optional<std::string> fileOrigin;
    if (origin) fileOrigin = origin->fileOrigin(file);
    try {
      std::string relativePath = place_(file, survey);
      if (!isUsablePath(relativePath))
        throw PlacementError::templateRefused(file.url(),
                                              "The path template gives an unusable path: '" + relativePath + "'");
      DestinationPaths::Claim claim = paths.claim(relativePath);
      FileCopier::Naming naming{
          .doubtsMatch =
              [&](const URL& url) {
                const AbsoluteURL absolute = AbsoluteURL::fromUnsafeURL(url);
                if (claim.collisions.contains(absolute)) return true;
                for (const RootURL& root : destinations)
                  if (absolute.rawValue().starts_with(root.rawValue()))
                    return !recorded.holdCopyOf(url, root, file, fileOrigin);
                return true;
              },
          .takeName = [&](const URL& url) { return paths.take(url); },
      };
      try {
        auto content = contentProvider_->requireContent(file);
        copied = copier_.copy(std::move(content), claim.urls, opening, progress, naming);
      } catch (const SourceFileReaderError& error) {
        failure = FileCopyError(error, file.url());
      }
    } catch (const PlacementError& error) {
      failure = error.isTemplateRefusal() ? FileCopyError::templateRefused(error.url(), error.message())
                                          : FileCopyError::templateInputsFailed(error.url(), error.message());
    } catch (const CancellationError&) {
      // Cancelled while the placement read the file's metadata.
      failure = FileCopyError::cancelled();
    }

    if (failure && std::holds_alternative<FileCopyError::Cancelled>(failure->value()))
      return finish(TransferRunStatus::cancelled);
    FileDelivery delivery = copied ? FileDelivery::of(file, *copied, opening)
                                   : FileDelivery::of(file, std::move(*failure), opening);
    delivery.origin = std::move(fileOrigin);
    result.deliveries.push_back(delivery);
    emit(TransferEvent::finished(std::move(delivery)));
    if (failure && !contentProvider_->isAvailable(survey.root)) return finish(TransferRunStatus::sourceRemoved);
  }
  return finish(TransferRunStatus::completed);
}

}  // namespace pelora
