// Trying work again a while after it was refused for the moment: the system
// refused it a thread or a process (Concurrency/SystemRefusal.h), a database
// a write (a full disk).
//
// While such a refusal lasts nothing else may come along to try the work
// again, and once the limit is lifted outside the program nothing need come
// at all. The owner of the work notes each refusal here; a pause later the
// follower wakes it, and it tries once more (refusing again notes another
// refusal). Refusals noted during a pause count as one; work that is never
// refused is never woken, and nothing sleeps on the clock meanwhile.
//
// The pause starts at `first` and doubles with each wake, up to `longest`,
// so that a refusal that lasts costs a try now and then instead of one every
// few seconds; `succeeded` makes the next pause the first again. With
// `endsWhenThreadsStart`, a thread that starts after a refused one
// (Concurrency/Threads.h) ends a pause early, though not before `first` of
// it has passed: the system gives threads again, and the work need not sit
// out a long pause, nor be tried at every thread that slips through while a
// limit holds.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include "Clocks/Clock.h"
#include "Concurrency/AsyncStream.h"
#include "Concurrency/Task.h"

namespace pelora {

class RefusalRetry {
 public:
  struct Pauses {
    Clock::Duration first;
    Clock::Duration longest;
    bool endsWhenThreadsStart = false;
  };

  // On `clock`; `longest` is taken as at least `first`.
  RefusalRetry(std::shared_ptr<Clock> clock, Pauses pauses);

  // Notes that the work was refused. Safe from any thread.
  void refused() const;
  // Notes that the work went through: the next pause is the first again.
  void succeeded() const;
  // The pause the next refusal waits.
  Clock::Duration nextPause() const;

  // Until the answered task is cancelled, calls `wake` a pause after each
  // refusal; holds a thread only during those pauses and while `wake` runs.
  // One follower at a time. `wanted`, when given, is asked every
  // `wantedEvery` of a pause whether the work is still wanted (the owner
  // dropped it, say, at the quit): once it answers no, the pause ends
  // without a wake, and the follower holds no thread until the next refusal;
  // a refusal that finds the work unwanted starts no pause.
  Task<void> follow(std::function<void()> wake, std::function<bool()> wanted = {}) const;

  static constexpr Clock::Duration wantedEvery = std::chrono::seconds(1);

 private:
  struct State;
  std::shared_ptr<State> state_;
};

// The pauses of a write a full disk refused: 5 s, growing to 30 s while it
// stays full.
inline constexpr RefusalRetry::Pauses kPausesForRoom{.first = std::chrono::seconds(5),
                                                     .longest = std::chrono::seconds(30)};

// The values of a stream whose work (the write of each) may be refused for
// the moment, a full disk most often: `values(stream)` gives the stream's
// values as they come and, a pause after the work refused one (`refused`),
// that value again, unless a later value came meanwhile, which the work
// then takes instead. So the work is done with the last value whether or
// not anything else changes once the refusal is over. Before the value
// comes again `mayTry` is asked (whether the disk has room now, say): while
// it answers false, another pause follows instead, longer as the pauses of
// a RefusalRetry grow. Ends when the stream ends; the follower of the
// pauses runs while the values are read and holds a thread only during a
// pause. `refused` and `succeeded` are for the consumer of the values, on
// its own turns.
template <class T>
class RetriedValues {
 public:
  RetriedValues(std::shared_ptr<Clock> clock, RefusalRetry::Pauses pauses, std::function<bool()> mayTry = {})
      : state_(std::make_shared<State>(std::move(clock), pauses, std::move(mayTry))) {}

  // Once per object.
  AsyncStream<T> values(AsyncStream<T> stream) const;
  // The work refused `value`.
  void refused(T value) const {
    state_->pending = std::move(value);
    state_->retry.refused();
  }
  // The work was done with the value it was given.
  void succeeded() const {
    state_->pending.reset();
    state_->retry.succeeded();
  }

 private:
  struct State {
    State(std::shared_ptr<Clock> clock, RefusalRetry::Pauses pauses, std::function<bool()> mayTry)
        : retry(std::move(clock), pauses), mayTry(std::move(mayTry)) {}
    RefusalRetry retry;
    std::function<bool()> mayTry;
    // The value refused, while no later one came; the consumer's alone.
    std::optional<T> pending;
  };
  std::shared_ptr<State> state_;
};

template <class T>
AsyncStream<T> RetriedValues<T>::values(AsyncStream<T> stream) const {
  // A value of the stream, or none: the one refused is due again.
  using Item = std::optional<T>;
  const auto state = state_;
  auto items = AsyncStream<Item>::deferred([state, stream = std::move(stream)]() mutable {
    auto [output, continuation] = AsyncStream<Item>::makeStream();
    auto pumps = std::make_shared<detail::StreamPumps>();
    continuation.onTermination([pumps](AsyncStreamTermination) { pumps->cancelAll(); });
    pumps->add(forEachValue(
        std::move(stream), [continuation](T value) { continuation.yield(Item(std::move(value))); },
        [continuation](std::exception_ptr error) { continuation.finish(std::move(error)); }));
    pumps->add(state->retry.follow([weak = std::weak_ptr<State>(state), continuation] {
      const auto held = weak.lock();
      if (!held) return;
      if (held->mayTry && !held->mayTry()) {
        held->retry.refused();
        return;
      }
      continuation.yield(Item());
    }));
    return std::move(output);
  });
  return items
      .filter([state](const Item& item) {
        // A later value takes the place of the one refused.
        if (item) state->pending.reset();
        return item.has_value() || state->pending.has_value();
      })
      .map([state](Item item) -> T { return item ? std::move(*item) : *state->pending; });
}

}  // namespace pelora
