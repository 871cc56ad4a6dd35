// Hands events from a producer that calls a plain function to one consumer
// that waits for them one at a time. Nothing is dropped: while nobody waits,
// events are kept in order without limit, so the producer never waits.
#pragma once

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "Concurrency/Continuation.h"

namespace pelora {

// Producers call `send` and `finish` from any thread; one consumer calls
// `next`, never twice at once. The relay does not react to the consumer's
// cancellation: a waiting consumer waits for the next `send` or `finish`.
template <class Event>
class EventRelay {
 public:
  // Delivers one event: straight to a waiting consumer, else into the
  // buffer (also after `finish`, so that it is still handed out).
  void send(Event event) {
    std::optional<Continuation<std::optional<Event>>> waiter;
    {
      std::lock_guard lock(mutex_);
      if (!waiter_) {
        buffer_.push_back(std::move(event));
        return;
      }
      waiter = std::exchange(waiter_, std::nullopt);
    }
    waiter->resume(std::optional<Event>(std::move(event)));
  }

  // Marks the end; a waiting consumer gets nothing at once.
  void finish() {
    std::optional<Continuation<std::optional<Event>>> waiter;
    {
      std::lock_guard lock(mutex_);
      finished_ = true;
      waiter = std::exchange(waiter_, std::nullopt);
    }
    if (waiter) waiter->resume(std::optional<Event>());
  }

  // The next event if one is kept; never waits.
  std::optional<Event> tryNext() {
    std::lock_guard lock(mutex_);
    if (buffer_.empty()) return std::nullopt;
    std::optional<Event> event(std::move(buffer_.front()));
    buffer_.pop_front();
    return event;
  }

  // The next event, waiting for one; nothing once finished and drained.
  std::optional<Event> next() {
    return withContinuation<std::optional<Event>>([this](Continuation<std::optional<Event>> continuation) {
      std::optional<std::optional<Event>> answer;
      {
        std::lock_guard lock(mutex_);
        if (!buffer_.empty()) {
          answer.emplace(std::move(buffer_.front()));
          buffer_.pop_front();
        } else if (finished_) {
          answer.emplace();
        } else {
          waiter_ = std::move(continuation);
          return;
        }
      }
      // Resumed outside the lock, as every resumption here is.
      continuation.resume(std::move(*answer));
    });
  }

 private:
  std::mutex mutex_;
  std::deque<Event> buffer_;
  bool finished_ = false;
  // Only while the buffer is empty.
  std::optional<Continuation<std::optional<Event>>> waiter_;
};

}  // namespace pelora
