// Data-parallel loops on oneTBB, entered from this one place.
//
// oneTBB starts its worker threads as it sees fit, often from a worker that
// just started, and ends the program when the system refuses one. So its
// workers here are threads this program reserved itself
// (Concurrency/ReservedThreads.h), started where a refusal is an answer, and
// oneTBB is never allowed more workers than the reserve holds: a process the
// system holds short at the start runs its loops on fewer workers (at worst
// on the calling thread alone) and asks for the rest again later. Should
// oneTBB still fail to run a loop, the part of it not begun runs on the
// calling thread. Either way every index runs exactly once, and results do
// not depend on how many threads ran them.
#pragma once

#include <cstddef>
#include <functional>

namespace pelora {

// Holds oneTBB to no worker of its own until the reserve holds some, and
// serves its worker starts from the reserve. Called at the start of the
// process, before any parallel work (the application's and the tests' mains
// do). The first loop fills the reserve (so a process that runs none holds
// no workers); until it is full, each loop tries to fill it again, at most
// once a second.
void prepareParallelWorkers();
// Fills the reserve now, for a process about to be short of threads.
void reserveParallelWorkers();

// The workers oneTBB may use now (each a reserved thread), those it would
// use were none refused (one a hardware thread, less the caller), and the
// worker starts of oneTBB's that no reserved thread served (left to the
// system, which may refuse them).
struct ParallelWorkers {
  int granted = 0;
  int wanted = 0;
  int unserved = 0;
};
ParallelWorkers parallelWorkers();

// Calls `body(begin, end)` for consecutive ranges covering [0, count), each
// of whole chunks of `grain` indices (the last may be shorter), on oneTBB's
// workers and the calling thread; every index is in exactly one range.
// The first exception a body throws is rethrown once the ranges begun have
// ended; the ranges not begun by then are not run. With `isolated`, a thread
// waiting inside the loop takes up only the loop's own work (for a caller
// holding a lock that other work may want).
void parallelForRanges(std::size_t count, std::size_t grain, const std::function<void(std::size_t, std::size_t)>& body,
                       bool isolated = false);

// `body(index)` for every index in [0, count), as above.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& body);

namespace detail {
// For tests: while alive, loops are run as though oneTBB had failed to
// start the loop's work (the scheduler's exception thrown before any index
// ran), so that the calling thread runs it all.
class FailedParallelStarts {
 public:
  FailedParallelStarts();
  ~FailedParallelStarts();
  FailedParallelStarts(const FailedParallelStarts&) = delete;
  FailedParallelStarts& operator=(const FailedParallelStarts&) = delete;
};
}  // namespace detail

}  // namespace pelora
