// Debounce and throttle, written once on a clock; effects and stream
// operators use these.
//
// `Debouncer`: each `call` replaces the pending action and starts the quiet
// time again; the action runs on a task once `dueTime` has passed without a
// new call. `Throttler`: the first call runs at once; later calls within
// `interval` of the last run are held back, and the held one (the latest
// call's, or with `latest` false the first call's of the window) runs when
// the interval has passed.
//
// Deadlines are measured when `call` is made, on the caller's thread, so a
// test clock advanced right after a call times it exactly. Actions run one at
// a time (including from `flush`), on the timer's task or the calling thread;
// they must not block. The timer tasks inherit the caller's task-locals.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "Clocks/Clock.h"
#include "Concurrency/Task.h"

namespace pelora {

class Debouncer {
 public:
  Debouncer(std::shared_ptr<Clock> clock, Clock::Duration dueTime);
  ~Debouncer();  // cancels the pending action
  Debouncer(const Debouncer&) = delete;
  Debouncer& operator=(const Debouncer&) = delete;

  void call(std::function<void()> action);
  // Runs the pending action now on the calling thread, if there is one.
  bool flush();
  // Drops the pending action.
  void cancel();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

class Throttler {
 public:
  Throttler(std::shared_ptr<Clock> clock, Clock::Duration interval, bool latest);
  ~Throttler();  // cancels the held action
  Throttler(const Throttler&) = delete;
  Throttler& operator=(const Throttler&) = delete;

  void call(std::function<void()> action);
  // Runs the held action now on the calling thread, if there is one.
  bool flush();
  // Drops the held action; the next call after the interval runs at once.
  void cancel();

 private:
  struct State;
  std::shared_ptr<State> state_;
};

}  // namespace pelora
