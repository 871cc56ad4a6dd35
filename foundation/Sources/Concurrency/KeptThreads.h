// Threads kept between pieces of work that must not run on a thread of the
// task pool, such as work at a lowered priority (a thread of the pool keeps
// its own): instead of a thread started and ended for every piece, with its
// stack, its clone and the libraries' set-up each time, a piece goes to a
// kept thread that is idle, and a new one is started only when none is.
// A thread idle for `idleTimeout` ends, so none stays once the work is over.
// Starts go through `startThread`: a refusal is an answer (the caller runs
// the piece itself), never an exception.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace pelora {

class KeptThreads {
 public:
  struct Options {
    // Whether the threads run at the priority of work nobody waits for
    // (`lowerThreadPriority`, set once as each starts).
    bool background = false;
    std::chrono::milliseconds idleTimeout{2000};
  };

  explicit KeptThreads(Options options);
  // Waits for the pieces queued and the threads to end.
  ~KeptThreads();
  KeptThreads(const KeptThreads&) = delete;
  KeptThreads& operator=(const KeptThreads&) = delete;

  // Runs `body` on a kept thread with the caller's task-locals (and so its
  // cancellation), at once: on an idle thread, or on one started for it.
  // Answers false, `body` dropped unrun, when none was idle and the system
  // refused a new thread. `body` must not throw.
  [[nodiscard]] bool run(std::function<void()> body);

  // Threads alive, idle or not, and those of them waiting for a piece.
  int threads() const;
  int idle() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace pelora
