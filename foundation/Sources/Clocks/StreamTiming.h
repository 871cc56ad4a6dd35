// Timing operators for AsyncStream, on a clock.
#pragma once

#include <memory>
#include <utility>

#include "Clocks/Clock.h"
#include "Clocks/Timing.h"
#include "Concurrency/AsyncStream.h"

namespace pelora {

namespace detail {

// Feeds `upstream` into `limiter` (a Debouncer or Throttler) that yields into
// the output; on the upstream's end the held value goes out first.
template <class T, class Limiter>
AsyncStream<T> limitStream(AsyncStream<T> upstream, std::function<std::shared_ptr<Limiter>()> makeLimiter) {
  return AsyncStream<T>::deferred([upstream = std::move(upstream), makeLimiter]() mutable {
    auto [output, continuation] = AsyncStream<T>::makeStream();
    auto limiter = makeLimiter();
    auto pumps = std::make_shared<StreamPumps>();
    continuation.onTermination([pumps, limiter](AsyncStreamTermination) {
      pumps->cancelAll();
      limiter->cancel();
    });
    pumps->add(forEachValue(
        std::move(upstream),
        [continuation, limiter](T value) {
          limiter->call([continuation, value = std::move(value)]() { continuation.yield(value); });
        },
        [continuation, limiter](std::exception_ptr error) {
          if (error) {
            limiter->cancel();
            continuation.finish(std::move(error));
            return;
          }
          if (isCancelled()) return;
          limiter->flush();
          continuation.finish();
        }));
    return std::move(output);
  });
}

}  // namespace detail

// Passes a value on once `dueTime` has passed on `clock` without a newer one;
// when the upstream ends, the value still waiting goes out at once.
template <class T>
AsyncStream<T> debounce(AsyncStream<T> upstream, std::shared_ptr<Clock> clock, Clock::Duration dueTime) {
  return detail::limitStream<T, Debouncer>(std::move(upstream), [clock, dueTime] {
    return std::make_shared<Debouncer>(clock, dueTime);
  });
}

// Passes the first value on at once, then at most one value per `interval`:
// the latest of each interval, or with `latest` false the first. When the
// upstream ends, the value still held goes out at once.
template <class T>
AsyncStream<T> throttle(AsyncStream<T> upstream, std::shared_ptr<Clock> clock, Clock::Duration interval,
                        bool latest) {
  return detail::limitStream<T, Throttler>(std::move(upstream), [clock, interval, latest] {
    return std::make_shared<Throttler>(clock, interval, latest);
  });
}

}  // namespace pelora
