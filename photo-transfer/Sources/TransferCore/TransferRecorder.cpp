#include "TransferCore/TransferRecorder.h"

#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"
#include "IssueReporting/ErrorDescription.h"
#include "Logging/Logger.h"
#include "TransferCore/EventRelay.h"

namespace pelora {

namespace {

const Logger& recorderLog() {
  static const Logger logger("TransferRecorder", "TransferCore");
  return logger;
}

using Yield = std::function<void(TransferEvent)>;
using Finish = std::function<void()>;

// Starts the copy task and the recording task of one run; answers the copy
// task.
Task<TransferDelivery> startRecordedRun(const TransferRecorder& recorder, SourceSurvey survey,
                                        std::vector<RootURL> destinations, TransferRunID runID, Yield yield,
                                        Finish finish) {
  auto [inner, innerContinuation] = AsyncStream<TransferEvent>::makeStream();
  Task<TransferDelivery> copy = Task<TransferDelivery>::detached(
      [runner = recorder.runner.consulting(recorder.ledger), survey = std::move(survey), destinations = std::move(destinations), runID,
       innerContinuation] {
        TransferDelivery delivery = runner.run(survey, destinations, runID, [&](const TransferEvent& event) {
          innerContinuation.yield(event);
        });
        innerContinuation.finish();
        return delivery;
      });
  Task<void>([inner = std::move(inner), ledger = recorder.ledger, runID, yield = std::move(yield),
              finish = std::move(finish)]() mutable {
    while (auto event = inner.next()) {
      try {
        ledger->recordEvent(*event);
      } catch (...) {
        std::string message = describeError(std::current_exception());
        recorderLog().error("Could not record %s: %s", runID.uuid.uuidString().c_str(), message.c_str());
        if (auto step = TransferRecordingFailure::Step::of(*event))
          yield(TransferEvent::unrecorded({runID, std::move(*step), message}));
      }
      yield(std::move(*event));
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
