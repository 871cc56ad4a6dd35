/*
 * Both limiters keep one action and one timer task in a shared state, which the timer's closure
 * also keeps alive. A timer sleeps to its deadline, takes `emitting` and then `mutex`, and runs
 * the action only if `generation` is still the number it started with; raising the number disarms
 * a timer that cancellation reached too late. `mutex` is released before an action runs and
 * `emitting` is recursive, so an action may call back into its limiter.
 */
#include "Clocks/Timing.h"

#include <utility>

#include "Concurrency/Cancellation.h"

namespace pelora {

struct Debouncer::State {
  std::shared_ptr<Clock> clock;
  Clock::Duration dueTime;
  std::recursive_mutex emitting;  // actions run one at a time
  std::mutex mutex;
  std::uint64_t generation = 0;
  std::function<void()> pending;
  std::optional<Task<void>> timer;

  // `mutex` held; answers the pending action and forgets it.
  std::function<void()> takePendingLocked() {
    ++generation;
    if (timer) timer->cancel();
    timer.reset();
    return std::exchange(pending, nullptr);
  }
};

Debouncer::Debouncer(std::shared_ptr<Clock> clock, Clock::Duration dueTime)
    : state_(std::make_shared<State>()) {
  state_->clock = std::move(clock);
  state_->dueTime = dueTime;
}

Debouncer::~Debouncer() { cancel(); }

void Debouncer::call(std::function<void()> action) {
  const auto deadline = Clock::later(state_->clock->now(), state_->dueTime);
  std::lock_guard lock(state_->mutex);
  state_->takePendingLocked();
  state_->pending = std::move(action);
  // Read after `takePendingLocked` raised it, so only the newest timer matches. With a `dueTime`
  // of 300 ms, calls at 0 and 200 ms run the second action alone, at 500 ms.
  const auto generation = state_->generation;
  state_->timer.emplace([state = state_, generation, deadline] {
    try {
      state->clock->sleepUntil(deadline);
    } catch (const CancellationError&) {
      return;
    }
    std::lock_guard emitting(state->emitting);
    std::function<void()> action;
    {
      std::lock_guard lock(state->mutex);
      if (state->generation != generation) return;
      action = std::exchange(state->pending, nullptr);
      // Cleared before the action runs; otherwise a `call` made by the action would cancel the
      // very task it runs on.
      state->timer.reset();
    }
    if (action) action();
  });
}

bool Debouncer::flush() {
  std::lock_guard emitting(state_->emitting);
  std::function<void()> action;
  {
    std::lock_guard lock(state_->mutex);
    action = state_->takePendingLocked();
  }
  if (!action) return false;
  action();
  return true;
}

void Debouncer::cancel() {
  std::lock_guard lock(state_->mutex);
  state_->takePendingLocked();
}

struct Throttler::State {
  std::shared_ptr<Clock> clock;
  Clock::Duration interval;
  bool latest;
  std::recursive_mutex emitting;
  std::mutex mutex;
  std::uint64_t generation = 0;
  std::optional<Clock::Instant> lastRun;
  std::function<void()> held;
  std::optional<Task<void>> timer;

  std::function<void()> takeHeldLocked() {
    ++generation;
    if (timer) timer->cancel();
    timer.reset();
    return std::exchange(held, nullptr);
  }
};

Throttler::Throttler(std::shared_ptr<Clock> clock, Clock::Duration interval, bool latest)
    : state_(std::make_shared<State>()) {
  state_->clock = std::move(clock);
  state_->interval = interval;
  state_->latest = latest;
}

Throttler::~Throttler() { cancel(); }

void Throttler::call(std::function<void()> action) {
  // Held while an action runs at once, so that it cannot overlap one from the timer or `flush`; a
  // caller waits here while another thread's action runs.
  std::unique_lock emitting(state_->emitting);
  std::unique_lock lock(state_->mutex);
  const auto now = state_->clock->now();
  if (state_->timer) {
    // A run is already due at the end of the interval: only the held action changes.
    if (state_->latest) state_->held = std::move(action);
    return;
  }
  // With an interval of 1 s and calls at 0, 0.3 and 0.6 s, the first runs here, the second arms a
  // timer for 1 s, and the third replaces the held action or, with `latest` false, is dropped.
  if (!state_->lastRun || now - *state_->lastRun >= state_->interval) {
    // Set before the action runs, so a call made inside it already falls within the new interval.
    state_->lastRun = now;
    lock.unlock();
    action();
    return;
  }
  state_->held = std::move(action);
  const auto generation = ++state_->generation;
  const auto due = Clock::later(*state_->lastRun, state_->interval);
  state_->timer.emplace([state = state_, generation, due] {
    try {
      state->clock->sleepUntil(due);
    } catch (const CancellationError&) {
      return;
    }
    std::lock_guard emitting(state->emitting);
    std::function<void()> action;
    {
      std::lock_guard lock(state->mutex);
      if (state->generation != generation) return;
      action = std::exchange(state->held, nullptr);
      state->timer.reset();
      state->lastRun = state->clock->now();
    }
    if (action) action();
  });
}

bool Throttler::flush() {
  std::lock_guard emitting(state_->emitting);
  std::function<void()> action;
  {
    std::lock_guard lock(state_->mutex);
    action = state_->takeHeldLocked();
    // A flush that has an action counts as a run and starts the interval again; an empty one
    // leaves it alone.
    if (action) state_->lastRun = state_->clock->now();
  }
  if (!action) return false;
  action();
  return true;
}

void Throttler::cancel() {
  std::lock_guard lock(state_->mutex);
  // `lastRun` stays, so a call within the interval is still held back.
  state_->takeHeldLocked();
}

}  // namespace pelora
