// Observed queries of the project database as streams: each value the
// observation delivers (the first at once, then one after every commit
// that changed a table it reads), only the newest unconsumed one kept. A
// failing fetch finishes the stream with its error; ending the stream ends
// the observation.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <utility>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Executor.h"
#include "Concurrency/ObservationToken.h"
#include "Database/Database.h"
#include "Database/Observation.h"

namespace pelora {

template <class Value>
AsyncStream<Value> observedStream(const Database& database, std::function<Value(Connection&)> fetch,
                                  bool removingDuplicates = false) {
  auto [stream, continuation] = AsyncStream<Value>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
  ValueObservation<Value> observation(std::move(fetch));
  if constexpr (std::equality_comparable<Value>) {
    if (removingDuplicates) observation = observation.removingDuplicates();
  }
  auto token = std::make_shared<ObservationToken>(observation.start(
      database, deliveryQueue(SerialExecutor::make()),
      [continuation](const Value& value) { continuation.yield(value); },
      [continuation](std::exception_ptr error) { continuation.finish(std::move(error)); }));
  continuation.onTermination([token](AsyncStreamTermination) { token->cancel(); });
  return std::move(stream);
}

}  // namespace pelora
