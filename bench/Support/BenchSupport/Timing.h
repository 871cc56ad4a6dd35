// The wall-clock time of one run of a body, in seconds.
#pragma once

#include <chrono>
#include <utility>

namespace pelora::bench {

template <class F>
double timed(F&& body) {
  const auto start = std::chrono::steady_clock::now();
  std::forward<F>(body)();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace pelora::bench
