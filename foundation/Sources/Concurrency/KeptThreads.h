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
    // How long an idle thread waits for a piece before it ends;
    // milliseconds::max(): until the threads are ended.
    std::chrono::milliseconds idleTimeout{2000};
    // The most threads kept at once; 0: no bound. A piece that finds them
    // all busy waits for one of them, and so does a piece whose new thread
    // the system refuses while another is alive: `run` then answers false
    // only when the system refuses the first thread. A thread whose
    // priority is lowered (by a piece, or by the caller that started it)
    // ends once no queued piece waits for it.
    int maximumThreads = 0;
  };

  explicit KeptThreads(Options options);
  // Ends the threads, as `endThreads` does.
  ~KeptThreads();
  KeptThreads(const KeptThreads&) = delete;
  KeptThreads& operator=(const KeptThreads&) = delete;

  // Runs `body` on a kept thread with the caller's task-locals (and so its
  // cancellation) and, for what it queues on the task pool, the caller's
  // priority there (background on background threads): at once on an idle
  // thread, or on one started for it, or, with a bound, once one of the busy
  // ones is free. Answers false, `body`
  // dropped unrun, when it found no thread to take it and the system
  // refused a new one. `body` must not throw.
  [[nodiscard]] bool run(std::function<void()> body);
  // The same, and `ready` is called once the thread that ran `body` is
  // ready for the next piece (a piece queued then goes to it, not to a
  // thread started for it) or has ended: for a caller that waits for the
  // piece and may queue the next one at once. It runs on that thread under
  // the threads' lock: it must be short and must not use these threads. It
  // is not called when `run` answers false.
  [[nodiscard]] bool run(std::function<void()> body, std::function<void()> ready);

  // Waits for the pieces queued and the threads to end, as the destructor
  // does: once it returns nothing of them runs, their libraries' clean-up at
  // the threads' exit included. A later `run` starts threads again. Called
  // on one of these threads (a piece's captures held the threads' last
  // owner, and let go of it), it waits for the others alone: that thread
  // runs what is still queued and ends once out of its piece, unjoined.
  void endThreads();

  // Threads alive, idle or not, and those of them waiting for a piece.
  int threads() const;
  int idle() const;

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// Ends the threads kept for `runOnThreadOfItsOwn` and `runOnBackgroundThread`
// (Threads.h) once the pieces they run are done, as `endThreads` does: at
// exit, before oneTBB's workers are joined, which a thread that ran parallel
// work and is still alive would keep from happening. A later piece starts
// threads again.
void endThreadsOfTheirOwn();

}  // namespace pelora
