// An effect that turns the later changes of a shared value into actions, for
// features whose state follows a value that others write.
#pragma once

#include <stop_token>

#include "FeatureStore/Effect.h"
#include "SharedState/Shared.h"

namespace pelora {

// Sends `makeAction(value)` for each later value of `values` that differs
// from the one before it. The first one compared is the value when the
// effect is made (in the reducer, where the state was brought up to date),
// not when it starts on its worker: a change made between the two is sent,
// not mistaken for the starting value. Runs until cancelled.
template <class A, class T, class MakeAction>
Effect<A> sendLaterChanges(SharedReader<T> values, MakeAction makeAction) {
  T initial = values.get();
  return Effect<A>::run([values = std::move(values), initial = std::move(initial),
                         makeAction = std::move(makeAction)](Send<A> send, std::stop_token stop) {
    auto stream = values.changes();
    std::stop_callback cancelOnStop(stop, [&stream] { stream.cancel(); });
    T last = initial;
    while (auto value = stream.next()) {
      if (*value == last) continue;
      last = *value;
      send(makeAction(last));
    }
  });
}

}  // namespace pelora
