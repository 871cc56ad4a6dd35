#include "TransferCore/TransferRunner.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "TransferCore/DestinationPaths.h"
#include "TransferCore/FileCopyError.h"
#include "TransferCore/StagedFileSweep.h"
#include "TransferCore/VolumeCaseFolding.h"
#include "TransferWatching/ArrivalTimeProbe.h"

namespace pelora {

namespace {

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

  auto finish = [&](TransferRunStatus status) {
    result.status = status;
    emit(TransferEvent::delivered(result));
    return result;
  };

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
    try {
      std::string relativePath = place_(file, survey);
      if (!isUsablePath(relativePath))
        throw PlacementError::templateRefused(file.url(),
                                              "The path template gives an unusable path: '" + relativePath + "'");
      DestinationPaths::Claim claim = paths.claim(relativePath);
      try {
        auto content = contentProvider_->requireContent(file);
        copied = copier_.copy(std::move(content), claim.urls, opening, progress)
                     .markingCollisions(claim.collisions, copier_.existingFilePolicy);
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
    result.deliveries.push_back(delivery);
    emit(TransferEvent::finished(std::move(delivery)));
    if (failure && !contentProvider_->isAvailable(survey.root)) return finish(TransferRunStatus::sourceRemoved);
  }
  return finish(TransferRunStatus::completed);
}

}  // namespace pelora
