// The stream templates of Sidecar.h.
#pragma once

#include <exception>
#include <memory>

#include "Clocks/StreamTiming.h"
#include "Database/Observation.h"

namespace pelora {

// A failed fetch and an empty one look the same to the consumer: neither yields a value, and the
// stream stays open for the next commit.
template <class Value>
AsyncStream<Value> observedValues(const Database& database, std::function<std::optional<Value>(Connection&)> fetch) {
  return AsyncStream<Value>::deferred([database, fetch = std::move(fetch)]() {
    // Only the newest unread value is kept, so a slow consumer skips outdated ones.
    auto [stream, continuation] = AsyncStream<Value>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
    auto token = std::make_shared<ObservationToken>(ValueObservation<std::optional<Value>>(fetch).start(
        database, [](std::function<void()> deliver) { deliver(); },
        [continuation](const std::optional<Value>& value) {
          if (value) continuation.yield(*value);
        },
        // A failed fetch (a database without project row) gives no value.
        [](std::exception_ptr) {}, ObservationScheduling::async));
    // The handler owns the token, which keeps the observation reachable until the stream ends and
    // then cancels it.
    continuation.onTermination([token](AsyncStreamTermination) { token->cancel(); });
    return std::move(stream);
  });
}

template <class Value>
AsyncStream<Value> upkeepValues(AsyncStream<Value> values, std::shared_ptr<Clock> clock, Clock::Duration interval) {
  // Duplicates are dropped after the throttle: if A was passed and B, A follow within one
  // interval, the latest is A again and nothing is emitted.
  return throttle(std::move(values), std::move(clock), interval, true).removeDuplicates();
}

}  // namespace pelora
