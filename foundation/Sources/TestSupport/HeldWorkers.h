// Every worker of the task pool held in a wait, as an import's streams,
// groups and sleeps hold them, while no thread can start: only the thread
// the pool keeps for interactive work is left to run anything.
//
//   testing::HeldWorkers held(testing::HeldWorkers::Refusals::byTheTest);
//   ASSERT_TRUE(held.holds());
//   ... queue work: interactive work runs, the rest waits ...
//   held.release();
//
// With `byTheTest` every thread start is refused (RefusedThreadStarts) while
// the workers are held; with `bySystem` the starts are left to the system,
// which a pids limit of the test's makes refuse them. The pool reports the
// refusal as a runtime issue, which the test expects.
#pragma once

#include <memory>

namespace pelora::testing {

class HeldWorkers {
 public:
  enum class Refusals { byTheTest, bySystem };

  // Returns once every worker but the kept one waits and the pool has been
  // refused a thread for the work queued behind them, or after two minutes
  // (a guard against a hang, not a timing), when `holds()` answers false.
  explicit HeldWorkers(Refusals refusals);
  // Releases them, as `release` does.
  ~HeldWorkers();
  HeldWorkers(const HeldWorkers&) = delete;
  HeldWorkers& operator=(const HeldWorkers&) = delete;

  bool holds() const { return holds_; }
  // Ends the refusals, opens the wait and returns once every job that held
  // a worker (or waited behind them) has ended.
  void release();

 private:
  struct State;
  std::unique_ptr<State> state_;
  bool holds_ = false;
};

}  // namespace pelora::testing
