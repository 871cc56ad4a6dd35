// Following a shared value from inside a long-running effect.
#pragma once

#include <optional>
#include <stop_token>
#include <utility>

#include "Concurrency/AsyncStream.h"

namespace pelora {

// Calls `onValue` with each later value of `values` that differs from the
// one before it; the value current at the start is dropped. Ends when the
// stream ends or `stop` is requested.
template <class T, class F>
void forEachChange(AsyncStream<T> values, const std::stop_token& stop, F onValue) {
  std::stop_callback cancelOnStop(stop, [&values] { values.cancel(); });
  std::optional<T> last = values.next();
  if (!last) return;
  while (auto value = values.next()) {
    if (*value == *last) continue;
    last = value;
    onValue(*value);
  }
}

}  // namespace pelora
