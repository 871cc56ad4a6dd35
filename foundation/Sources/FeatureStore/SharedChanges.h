// An effect that turns the later changes of a shared value into actions, for
// features whose state follows a value that others write.
#pragma once

#include <memory>

#include "FeatureStore/EachValue.h"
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
  auto changes = AsyncStream<T>::deferred([values = std::move(values), initial = std::move(initial)] {
    auto last = std::make_shared<T>(initial);
    return values.changes().filter([last](const T& value) {
      if (value == *last) return false;
      *last = value;
      return true;
    });
  });
  // Holds no thread while the value stays as it is, which is most of the time.
  return eachValueEffect<A>(std::move(changes),
                            [makeAction = std::move(makeAction)](T value, const Send<A>& send) {
                              send(makeAction(value));
                            });
}

}  // namespace pelora
