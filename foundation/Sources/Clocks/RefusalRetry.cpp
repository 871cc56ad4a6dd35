/*
 * Turns noted refusals into delayed wakes: `refused` yields into a stream, and the task from
 * `follow` takes each element, sleeps a growing pause on the clock and then calls `wake`. The
 * state is shared between the object and the follower's closure, so it lasts as long as either
 * does. The mutex covers `next` alone; sleeping and the callbacks happen without it.
 */
#include "Clocks/RefusalRetry.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <stop_token>
#include <utility>
#include <variant>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Threads.h"

namespace pelora {

struct RefusalRetry::State {
  State(std::shared_ptr<Clock> clock, Pauses pauses)
      : clock(std::move(clock)),
        pauses{pauses.first, std::max(pauses.first, pauses.longest), pauses.endsWhenThreadsStart},
        next(pauses.first),
        refusals(AsyncStream<std::monostate>::makeStream(AsyncStreamBuffering::bufferingNewest(1))) {}

  const std::shared_ptr<Clock> clock;
  const Pauses pauses;
  mutable std::mutex mutex;
  Clock::Duration next;
  // Buffers a single element, which is how refusals noted during one pause merge into one further
  // pause.
  AsyncStream<std::monostate>::Pair refusals;

  // The pause to wait now; the one after it is twice as long.
  Clock::Duration takePause() {
    const std::lock_guard lock(mutex);
    const Clock::Duration pause = next;
    // Capped at `longest`: with 5 s and 30 s the pauses run 5, 10, 20, 30, 30 s.
    next = std::min<Clock::Duration>(2 * next, pauses.longest);
    return pause;
  }

  // Sleeps until `until`, asking `wanted` (when given) every
  // `wantedEvery`; false once it answered no.
  bool sleepWhileWanted(Clock::Instant until, const std::function<bool()>& wanted) const {
    if (!wanted) {
      clock->sleepUntil(until);
      return true;
    }
    // Sleeps in slices so that `wanted` is asked between them: a 2.5 s pause sleeps 1, 1 and 0.5
    // s. A deadline already passed answers true without asking.
    for (Clock::Instant now = clock->now(); now < until; now = clock->now()) {
      clock->sleepUntil(std::min(until, Clock::later(now, wantedEvery)));
      if (!wanted()) return false;
    }
    return true;
  }

  // Waits `pause`, or less once threads start again (see the header); false
  // when the work is no longer wanted. Throws CancellationError when the
  // follower is cancelled.
  bool wait(Clock::Duration pause, const std::function<bool()>& wanted) const {
    const Clock::Instant start = clock->now();
    const Clock::Instant end = Clock::later(start, pause);
    if (!pauses.endsWhenThreadsStart || pause <= pauses.first) return sleepWhileWanted(end, wanted);
    std::atomic<bool> resumed{false};
    std::stop_source early;
    const ObservationToken observing = observeThreadStartsAfterRefusal([&resumed, &early] {
      resumed.store(true);
      early.request_stop();
    });
    // With `first` 5 s and a pause of 20 s, a thread start at 2 s ends the wait at 5 s, and one at
    // 12 s ends it at 12 s.
    if (!sleepWhileWanted(Clock::later(start, pauses.first), wanted)) return false;
    if (resumed.load()) return true;
    const std::stop_token own = currentStopToken();
    const std::stop_callback relay(own, [&early] { early.request_stop(); });
    try {
      return withStopToken(early.get_token(), [&] { return sleepWhileWanted(end, wanted); });
    } catch (const CancellationError&) {
      // A thread start and a cancelled follower both arrive as this exception; the follower's own
      // token tells them apart.
      if (own.stop_requested()) throw;
    }
    return true;
  }
};

RefusalRetry::RefusalRetry(std::shared_ptr<Clock> clock, Pauses pauses)
    : state_(std::make_shared<State>(std::move(clock), pauses)) {}

void RefusalRetry::refused() const { state_->refusals.continuation.yield(std::monostate{}); }

void RefusalRetry::succeeded() const {
  // A pause under way keeps the length it already took.
  const std::lock_guard lock(state_->mutex);
  state_->next = state_->pauses.first;
}

Clock::Duration RefusalRetry::nextPause() const {
  const std::lock_guard lock(state_->mutex);
  return state_->next;
}

Task<void> RefusalRetry::follow(std::function<void()> wake, std::function<bool()> wanted) const {
  return forEachValue(
      state_->refusals.stream,
      [state = state_, wake = std::move(wake), wanted = std::move(wanted)](std::monostate) {
        // A refusal noted before the work was dropped starts no pause.
        if (wanted && !wanted()) return;
        try {
          if (!state->wait(state->takePause(), wanted)) return;
        } catch (const CancellationError&) {
          return;
        }
        wake();
      },
      [](std::exception_ptr error) {
        // Cancellation is the follower's normal end and is swallowed; another error is thrown on
        // from here.
        if (!error) return;
        try {
          std::rethrow_exception(error);
        } catch (const CancellationError&) {
        }
      });
}

}  // namespace pelora
