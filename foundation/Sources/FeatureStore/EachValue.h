// An effect that follows a stream for as long as it runs, without holding a
// thread while the stream has nothing: a window's observers wait most of
// their lives, and a thread each would add up to dozens per window.
#pragma once

#include <exception>
#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>
#include <utility>

#include "Concurrency/AsyncStream.h"
#include "FeatureStore/Effect.h"

namespace pelora {

// The effect of a body that runs `for (auto& value : stream) onValue(value, send);`:
// `onValue(T, Send<A>)` for each value, one at a time and in order, on the
// task pool with the task-locals and dependencies in force where the effect
// was made. It ends when the stream ends or when the effect is cancelled
// (which cancels the stream). What `onValue` throws ends it as a body's error
// would: cancellation quietly, anything else reported as a runtime issue. A
// stream that must be made where the effect runs is given as
// `AsyncStream<T>::deferred(...)`.
template <class A, class T, class OnValue>
Effect<A> eachValueEffect(AsyncStream<T> stream, OnValue onValue,
                          std::source_location location = std::source_location::current()) {
  return Effect<A>(detail::makeConsume(
      [stream = std::move(stream), onValue = std::move(onValue), location](
          const ErasedSend& erased, std::function<void()> started, std::function<void()> returned) {
        auto deferred = AsyncStream<T>::deferred([stream, started = std::move(started)] {
          started();
          return stream;
        });
        return forEachValue(
            std::move(deferred), [send = Send<A>(erased), onValue](T value) { onValue(std::move(value), send); },
            [returned = std::move(returned), location](std::exception_ptr error) {
              if (error) detail::runGuarded([&] { std::rethrow_exception(error); }, nullptr, currentStopToken(), location);
              returned();
            });
      },
      location));
}

// The same for the stream `makeStream()` makes where the effect runs (with
// its task-locals and dependencies), as a body that starts with it would.
template <class A, class MakeStream, class OnValue>
  requires std::is_invocable_v<MakeStream&>
Effect<A> eachValueEffect(MakeStream makeStream, OnValue onValue,
                          std::source_location location = std::source_location::current()) {
  using T = typename std::invoke_result_t<MakeStream&>::Element;
  return eachValueEffect<A>(AsyncStream<T>::deferred(std::move(makeStream)), std::move(onValue), location);
}

// The effect that calls `onValue(value, send)` with each later value of the
// stream `makeValues()` makes (where the effect runs) that differs from the
// one before it; the value current at the start is dropped. Runs until the
// stream ends or the effect is cancelled, holding no thread while it waits.
template <class A, class MakeValues, class F>
Effect<A> eachChangeEffect(MakeValues makeValues, F onValue) {
  using T = typename std::invoke_result_t<MakeValues&>::Element;
  auto changes = AsyncStream<T>::deferred([makeValues = std::move(makeValues)] {
    auto last = std::make_shared<std::optional<T>>();
    return makeValues().filter([last](const T& value) {
      const bool changed = last->has_value() && !(**last == value);
      if (!last->has_value() || changed) *last = value;
      return changed;
    });
  });
  return eachValueEffect<A>(std::move(changes), std::move(onValue));
}

}  // namespace pelora
