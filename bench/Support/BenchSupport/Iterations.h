// Benchmarks timed by hand, so that the ratio to an anchor measured in the
// same run can be printed beside the time.
#pragma once

#include <benchmark/benchmark.h>

#include "BenchSupport/Timing.h"

namespace pelora::bench {

// Runs `body` once per iteration of `state`, timing each run; answers the
// mean seconds of one run.
template <class Body>
double secondsPerIteration(benchmark::State& state, Body&& body) {
  double total = 0;
  for (auto _ : state) total += timed(body);
  return total / static_cast<double>(state.iterations());
}

// Prints `seconds` as a multiple of `anchorSeconds` under `counter`, once
// the anchor has been measured.
inline void reportRatio(benchmark::State& state, double seconds, double anchorSeconds,
                        const char* counter = "xAnchor") {
  if (anchorSeconds > 0) state.counters[counter] = seconds / anchorSeconds;
}

}  // namespace pelora::bench
