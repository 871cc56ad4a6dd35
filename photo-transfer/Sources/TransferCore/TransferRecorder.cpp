#include "TransferCore/TransferRecorder.h"

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <unordered_map>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "IssueReporting/ErrorDescription.h"
#include "Logging/Logger.h"
#include "TransferCore/DestinationFileWriter.h"
#include "TransferCore/EventRelay.h"

namespace pelora {

namespace {

const Logger& recorderLog() {
  static const Logger logger("TransferRecorder", "TransferCore");
  return logger;
}

using Yield = std::function<void(TransferEvent)>;

// At most this many events are taken and recorded together.
constexpr std::size_t kRecordedTogether = 256;
using Finish = std::function<void()>;

// The folder syncs of one run. The copy task counts each `finished` as it
// sends it, after the file's copies took their names; the recording task
// counts them as it takes them, in the same order. A sync of a folder that
// began when the copy task had counted n files keeps the names of the
// first n files in it.
class FolderSyncs {
 public:
  explicit FolderSyncs(std::function<void(const std::string&)> sync) : sync_(std::move(sync)) {
    if (!sync_) sync_ = DestinationFileWriter::syncFolder;
  }

  // On the copy task, before the event is sent on.
  void sent(const TransferEvent& event) {
    if (event.as<TransferEvent::Finished>()) sent_.fetch_add(1, std::memory_order_acq_rel);
  }

  // On the recording task, before the event is recorded: the folders of
  // the file's created copies are synced unless a sync that began after
  // their promotion kept them already.
  void taken(const TransferEvent& event) {
    const auto* finished = event.as<TransferEvent::Finished>();
    if (!finished) return;
    const std::uint64_t number = ++taken_;
    for (const auto& destination : finished->delivery.destinations) {
      if (!destination.outcome.isCreated()) continue;
      const std::string folder =
          std::filesystem::path(destination.fileURL().fileSystemPath()).parent_path().string();
      std::uint64_t& kept = keptThrough_[folder];
      if (kept >= number) continue;
      const std::uint64_t through = sent_.load(std::memory_order_acquire);
      sync_(folder);
      kept = through;
    }
  }

 private:
  std::function<void(const std::string&)> sync_;
  std::atomic<std::uint64_t> sent_{0};
  std::uint64_t taken_ = 0;
  std::unordered_map<std::string, std::uint64_t> keptThrough_;
};

// Starts the copy task and the recording task of one run; answers the copy
// task.
Task<TransferDelivery> startRecordedRun(const TransferRecorder& recorder, SourceSurvey survey,
                                        std::vector<RootURL> destinations, TransferRunID runID, Yield yield,
                                        Finish finish) {
  auto inner = std::make_shared<EventRelay<TransferEvent>>();
  auto syncs = std::make_shared<FolderSyncs>(recorder.syncFolder);
  Task<TransferDelivery> copy = Task<TransferDelivery>::detached(
      [runner = recorder.runner.consulting(recorder.ledger).leavingFolderSyncs(), survey = std::move(survey),
       destinations = std::move(destinations), runID, inner, syncs] {
        // The recording ends however the copy does.
        struct Finishing {
          EventRelay<TransferEvent>& relay;
          ~Finishing() { relay.finish(); }
        } finishing{*inner};
        return runner.run(survey, destinations, runID, [&](const TransferEvent& event) {
          syncs->sent(event);
          inner->send(event);
        });
      });
  Task<void>([inner = std::move(inner), ledger = recorder.ledger, runID, yield = std::move(yield),
              finish = std::move(finish), syncs]() mutable {
    auto recordOne = [&](const TransferEvent& event) {
      try {
        ledger->recordEvent(event);
      } catch (...) {
        std::string message = describeError(std::current_exception());
        recorderLog().error("Could not record %s: %s", runID.uuid.uuidString().c_str(), message.c_str());
        if (auto step = TransferRecordingFailure::Step::of(event))
          yield(TransferEvent::unrecorded({runID, std::move(*step), message}));
      }
    };
    while (auto first = inner->next()) {
      // What the copy sent meanwhile is taken together: its folders synced
      // once, its files written in one go where the ledger can.
      std::vector<TransferEvent> batch;
      batch.push_back(std::move(*first));
      while (batch.size() < kRecordedTogether)
        if (auto more = inner->tryNext())
          batch.push_back(std::move(*more));
        else
          break;
      for (const auto& event : batch) syncs->taken(event);
      for (std::size_t begin = 0; begin < batch.size();) {
        // The files between the run's opening and its end, in order.
        std::size_t end = begin;
        std::vector<FileDelivery> files;
        while (end < batch.size() && !batch[end].as<TransferEvent::Opened>() &&
               !batch[end].as<TransferEvent::Delivered>()) {
          if (const auto* finished = batch[end].as<TransferEvent::Finished>()) files.push_back(finished->delivery);
          ++end;
        }
        if (end == begin) end = begin + 1;
        bool together = false;
        if (files.size() >= 2) {
          try {
            together = ledger->recordTogether(files);
          } catch (...) {
            // Written one at a time, each failure is told with its file.
          }
        }
        for (std::size_t i = begin; i < end; ++i) {
          if (!(together && batch[i].as<TransferEvent::Finished>())) recordOne(batch[i]);
          yield(std::move(batch[i]));
        }
        begin = end;
      }
    }
    finish();
  });
  return copy;
}

}  // namespace

AsyncStream<TransferEvent> TransferRecorder::events(SourceSurvey survey, std::vector<RootURL> destinations,
                                                    TransferRunID runID) const {
  auto [outer, continuation] = AsyncStream<TransferEvent>::makeStream();
  auto copy = startRecordedRun(
      *this, std::move(survey), std::move(destinations), runID,
      [continuation](TransferEvent event) { continuation.yield(std::move(event)); },
      [continuation] { continuation.finish(); });
  continuation.onTermination([copy](AsyncStreamTermination) { copy.cancel(); });
  return std::move(outer);
}

TransferDelivery TransferRecorder::run(SourceSurvey survey, std::vector<RootURL> destinations, TransferRunID runID,
                                       const std::function<void(const TransferEvent&)>& onEvent) const {
  auto relay = std::make_shared<EventRelay<TransferEvent>>();
  auto copy = startRecordedRun(
      *this, std::move(survey), std::move(destinations), runID,
      [relay](TransferEvent event) { relay->send(std::move(event)); }, [relay] { relay->finish(); });
  return withTaskCancellationHandler(
      [&] {
        while (auto event = relay->next()) onEvent(*event);
        return copy.value();
      },
      [copy] { copy.cancel(); });
}

}  // namespace pelora
