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

namespace {

// A ring for each event moved; one pending ring is enough to wake the consumer.
AsyncStream<bool>::Pair makeDoorbell() { return AsyncStream<bool>::makeStream(AsyncStreamBuffering::bufferingNewest(1)); }

}  // namespace

ScanLookahead::ScanLookahead(AsyncStream<ScanEvent> events)
    : ScanLookahead(std::move(events), makeDoorbell()) {}

ScanLookahead::ScanLookahead(AsyncStream<ScanEvent> events, AsyncStream<bool>::Pair doorbell)
    : state_(std::make_shared<State>()),
      doorbell_(std::move(doorbell.stream)),
      mover_([state = state_, events = std::move(events), ring = doorbell.continuation]() mutable {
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
          std::lock_guard lock(state->mutex);
          state->ended = true;
          state->error = error;
        }
        ring.finish();
      }) {}

ScanLookahead::~ScanLookahead() {
  mover_.cancel();
  doorbell_.cancel();
}

std::optional<ScanEvent> ScanLookahead::next() {
  for (;;) {
    {
      std::lock_guard lock(state_->mutex);
      if (!state_->buffered.empty()) {
        ScanEvent event = std::move(state_->buffered.front());
        state_->buffered.pop_front();
        return event;
      }
      if (state_->ended) {
        if (state_->error) std::rethrow_exception(std::exchange(state_->error, nullptr));
        return std::nullopt;
      }
    }
    // Nothing comes from the doorbell once the mover has ended (then the
    // buffer and the end are looked at again) or the caller was cancelled.
    if (doorbell_.next()) continue;
    std::lock_guard lock(state_->mutex);
    if (state_->ended) continue;
    mover_.cancel();
    return std::nullopt;
  }
}

std::vector<ScanEvent> ScanLookahead::upcoming(std::size_t count) const {
  std::lock_guard lock(state_->mutex);
  const std::size_t taken = std::min(count, state_->buffered.size());
  return {state_->buffered.begin(), state_->buffered.begin() + static_cast<std::ptrdiff_t>(taken)};
}

}  // namespace pelora
