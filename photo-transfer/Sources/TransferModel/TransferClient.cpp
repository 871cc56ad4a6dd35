#include "TransferModel/TransferClient.h"

#include <chrono>
#include <string>
#include <utility>

#include "Clocks/Clock.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "TransferCore/ContentHash.h"
#include "TransferCore/FileCopier.h"
#include "TransferCore/TransferRecorder.h"
#include "TransferCore/TransferRunner.h"
#include "TransferModel/NoContentProvider.h"
#include "TransferModel/SourceCameraClient.h"
#include "TransferTemplating/TemplatePlacement.h"

namespace pelora {

namespace {

// One run over `provider`: the template placement, the copier with 1 MiB
// chunks and SHA-256, the runner, and the recorder when there is a ledger.
AsyncStream<TransferEvent> runEvents(const CopyRequest& request, const TransferClient::Ledger& ledger,
                                     std::shared_ptr<const SourceContentProviding> provider) {
  const auto& settings = request.settings;
  if (settings.templateValue.usesCaptureMetadata()) TemplatePlacementMetadataReader::prepareDefault();
  TemplatePlacement placement(settings.templateValue, TransferBatchContext{request.context.tags},
                              TemplatePlacementMetadataReader::makeDefault(), provider);
  FileCopier copier{settings.copiedFilePolicy, settings.existingFilePolicy, TransferClient::chunkSize,
                    makeSHA256Hasher()};
  TransferRunner runner(std::move(copier), TransferClient::progressInterval, std::move(placement), std::move(provider));
  if (ledger) return TransferRecorder{std::move(runner), ledger}.events(request.survey, settings.destinations, request.runID);
  return runner.events(request.survey, settings.destinations, request.runID);
}

SourceSurvey liveSurvey(const SurveyRequest& request, const TransferClient::Ledger& ledger) {
  auto scan = [&] {
    if (const auto* camera = request.source.cameraSource()) return dependency<SourceCameraClient>().scan(*camera);
    return SourceScan::folder(*request.source.folderRoot());
  }();
  if (!ledger) return SourceSurvey::of(scan, request.kinds);
  return SourceSurvey::of(scan, request.kinds, *ledger, request.destinations, request.isIncremental);
}

AsyncStream<TransferEvent> liveCopy(const CopyRequest& request, const TransferClient::Ledger& ledger) {
  const auto* camera = request.survey.root.cameraSource();
  if (camera == nullptr) return runEvents(request, ledger, std::make_shared<FolderContentProvider>());
  auto [stream, continuation] = AsyncStream<TransferEvent>::makeStream();
  // The camera's provider takes a catalog, so it is made on a task of its
  // own, which then relays the run's events.
  Task<void> relay([request, ledger, source = *camera, continuation] {
    std::shared_ptr<const SourceContentProviding> provider;
    try {
      provider = dependency<SourceCameraClient>().contentProvider(source);
    } catch (const CancellationError&) {
      continuation.finish();
      return;
    } catch (...) {
      // A camera that cannot be read runs as a source that holds nothing,
      // so its first file fails and the run ends as source removed.
    }
    if (!provider) provider = std::make_shared<NoContentProvider>();
    // The relay's cancellation stops the run at once: left to notice that
    // nobody takes its events, the run would go on to open the next file.
    auto events = runEvents(request, ledger, std::move(provider));
    withTaskCancellationHandler(
        [&] {
          while (auto event = events.next())
            if (continuation.yield(std::move(*event)) == AsyncStreamYieldResult::terminated) break;
        },
        [&events] { events.cancel(); });
    continuation.finish();
  });
  continuation.onTermination([relay](AsyncStreamTermination) { relay.cancel(); });
  return std::move(stream);
}

SourceSurvey previewSurvey(const SurveyRequest& request) {
  std::vector<SourceFile> files;
  for (int index = 0; index < 10; ++index) {
    files.push_back({request.source, *RelativeURL::fromPath("DSCF128" + std::to_string(index) + ".JPG"), index * 10,
                     std::nullopt});
  }
  return SourceSurvey(request.source, std::move(files), {}, {}, {});
}

// A run that copies nothing: per file `started`, ten steps of progress,
// `finished` with a made-up copy in every root, then `delivered`.
AsyncStream<TransferEvent> previewCopy(const CopyRequest& request) {
  auto [stream, continuation] = AsyncStream<TransferEvent>::makeStream();
  auto clock = dependency<ContinuousClockKey>();
  Task<void> simulation([request, continuation, clock] {
    using namespace std::chrono_literals;
    TransferDelivery delivery{request.runID, TransferOpened{request.runID, {}}, {}, TransferRunStatus::completed};
    try {
      bool first = true;
      for (const auto& file : request.survey.included) {
        if (!first) clock->sleep(100ms);
        first = false;
        continuation.yield(TransferEvent::started(file));
        if (file.byteCount > 0) {
          for (int step = 1; step <= 10; ++step) {
            clock->sleep(50ms);
            auto done = file.byteCount * step / 10;
            continuation.yield(TransferEvent::progress(file, CopyProgress::sourceRead(done)));
            continuation.yield(TransferEvent::progress(file, CopyProgress::destinationWritten(done)));
          }
        }
        clock->sleep(100ms);
        auto path = file.path.path();
        FileDelivery finished{request.runID, file,
                              ContentHash::of(std::span(reinterpret_cast<const std::uint8_t*>(path.data()), path.size()),
                                              makeSHA256Hasher()),
                              {}, FileDelivery::Verdict::copied()};
        for (const auto& root : request.settings.destinations)
          finished.destinations.push_back(
              {root, *RelativeURL::fromPath(file.fileName()), DestinationCopyResult::Outcome::created(), std::nullopt});
        delivery.deliveries.push_back(finished);
        continuation.yield(TransferEvent::finished(std::move(finished)));
      }
      continuation.yield(TransferEvent::delivered(std::move(delivery)));
    } catch (const CancellationError&) {
    }
    continuation.finish();
  });
  continuation.onTermination([simulation](AsyncStreamTermination) { simulation.cancel(); });
  return std::move(stream);
}

}  // namespace

TransferClient TransferClient::liveValue() { return {liveSurvey, liveCopy}; }

TransferClient TransferClient::previewValue() {
  return {[](const SurveyRequest& request, const Ledger&) { return previewSurvey(request); },
          [](const CopyRequest& request, const Ledger&) { return previewCopy(request); }};
}

TransferClient TransferClient::testValue() {
  TransferClient client;
  client.survey = unimplementedThrowing<SourceSurvey(const SurveyRequest&, const Ledger&)>("TransferClient.survey");
  client.copy = [](const CopyRequest&, const Ledger&) {
    reportUnimplemented("TransferClient.copy");
    auto [stream, continuation] = AsyncStream<TransferEvent>::makeStream();
    // Held by its own termination handler: the stream ends only when its
    // consumer stops.
    continuation.onTermination([keep = continuation](AsyncStreamTermination) {});
    return std::move(stream);
  };
  return client;
}

}  // namespace pelora
