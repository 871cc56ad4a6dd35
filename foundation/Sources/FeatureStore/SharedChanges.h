// An effect that turns the later changes of a shared value into actions, for
// features whose state follows a value that others write.
#pragma once

#include <stop_token>

#include "FeatureStore/Effect.h"
#include "SharedState/Shared.h"

namespace pelora {

// Sends `makeAction(value)` for each later value of `values` that differs
// from the one before it; the value current when the effect starts is
// dropped. Runs until cancelled.
template <class A, class T, class MakeAction>
Effect<A> sendLaterChanges(SharedReader<T> values, MakeAction makeAction) {
  return Effect<A>::run([values = std::move(values), makeAction = std::move(makeAction)](Send<A> send,
                                                                                        std::stop_token stop) {
    auto stream = values.changes();
    std::stop_callback cancelOnStop(stop, [&stream] { stream.cancel(); });
    auto last = stream.next();
    if (!last) return;
    while (auto value = stream.next()) {
      if (*value == *last) continue;
      last = value;
      send(makeAction(*value));
    }
  });
}

}  // namespace pelora
