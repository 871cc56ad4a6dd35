/*
 * Hands out scan events either straight from the stream or from a buffer that a separate task
 * fills. In the second case the task and the consumer share one State under its mutex, and the
 * doorbell only says that the buffer is worth another look. The looked_ and handedOut_ counters
 * belong to the consumer's side, so the moving task never touches them.
 */
#include "ImportClient/Sources/ScanLookahead.h"

#include <algorithm>
#include <deque>
#include <exception>
#include <mutex>
#include <utility>

namespace pelora {

struct ScanLookahead::State {
  std::mutex mutex;
  std::deque<ScanEvent> buffered;
  bool ended = false;
  std::exception_ptr error;
};

ScanLookahead::Moving ScanLookahead::startMoving(AsyncStream<ScanEvent> events) {
  // The task keeps its own share of the state, so the buffer stays alive if the task is still
  // running when this object goes.
  auto state = std::make_shared<State>();
  // A ring for each event moved; one pending ring is enough to wake the consumer.
  auto [doorbell, ring] = AsyncStream<bool>::makeStream(AsyncStreamBuffering::bufferingNewest(1));
  Task<void> mover([state, events = std::move(events), ring = ring]() mutable {
    std::exception_ptr error;
    try {
      while (auto event = events.next()) {
        {
          std::lock_guard lock(state->mutex);
          state->buffered.push_back(std::move(*event));
        }
        ring.yield(true);
      }
    } catch (...) {
      error = std::current_exception();
    }
    {
      // The end is recorded before the ring finishes. The other way round, next could find the
      // doorbell over with ended still false and take that for a cancelled caller.
      std::lock_guard lock(state->mutex);
      state->ended = true;
      state->error = error;
    }
    ring.finish();
  });
  return Moving{std::move(state), std::move(doorbell), std::move(mover)};
}

ScanLookahead::ScanLookahead(AsyncStream<ScanEvent> events, bool looksAhead) {
  if (looksAhead)
    moving_.emplace(startMoving(std::move(events)));
  else
    direct_.emplace(std::move(events));
}

ScanLookahead::~ScanLookahead() {
  if (moving_) {
    moving_->mover.cancel();
    moving_->doorbell.cancel();
  }
  if (direct_) direct_->cancel();
}

std::optional<ScanEvent> ScanLookahead::next() {
  if (direct_) return direct_->next();
  State& state = *moving_->state;
  for (;;) {
    {
      std::lock_guard lock(state.mutex);
      if (!state.buffered.empty()) {
        ScanEvent event = std::move(state.buffered.front());
        state.buffered.pop_front();
        // Taking an event also counts as looking at it, so looked_ never falls behind handedOut_
        // and their difference cannot wrap.
        looked_ = std::max(looked_, ++handedOut_);
        return event;
      }
      if (state.ended) {
        if (state.error) std::rethrow_exception(std::exchange(state.error, nullptr));
        return std::nullopt;
      }
    }
    // Nothing comes from the doorbell once the mover has ended (then the
    // buffer and the end are looked at again) or the caller was cancelled.
    if (moving_->doorbell.next()) continue;
    {
      std::lock_guard lock(state.mutex);
      if (state.ended) continue;
    }
    moving_->mover.cancel();
    return std::nullopt;
  }
}

std::vector<ScanEvent> ScanLookahead::upcoming(std::size_t count) const {
  if (!moving_) return {};
  State& state = *moving_->state;
  std::lock_guard lock(state.mutex);
  const std::size_t taken = std::min(count, state.buffered.size());
  return {state.buffered.begin(), state.buffered.begin() + static_cast<std::ptrdiff_t>(taken)};
}

std::vector<ScanEvent> ScanLookahead::newlyProduced() {
  if (!moving_) return {};
  State& state = *moving_->state;
  std::lock_guard lock(state.mutex);
  // The buffer holds the events from `handedOut_` on.
  const std::size_t first = looked_ - handedOut_;
  // With 5 looked at, 3 handed out and 4 in the buffer, the first 2 are skipped, the other 2
  // returned, and looked_ becomes 7.
  if (first >= state.buffered.size()) return {};
  std::vector<ScanEvent> events(state.buffered.begin() + static_cast<std::ptrdiff_t>(first), state.buffered.end());
  looked_ = handedOut_ + state.buffered.size();
  return events;
}

}  // namespace pelora
