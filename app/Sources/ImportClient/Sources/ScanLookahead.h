// A scan's events taken one by one, with a look at those the scan has
// produced already and not yet handed out, so that a consumer can start the
// slow work of the next files (reading their metadata) while it handles
// this one. A task of its own moves the scan's events into a buffer of its
// own as they come.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Task.h"
#include "ImportClient/Sources/ScanEvent.h"

namespace pelora {

class ScanLookahead {
 public:
  // Starts taking `events` now.
  explicit ScanLookahead(AsyncStream<ScanEvent> events);
  // Ends `events` (their producer is cancelled) if they have not ended.
  ~ScanLookahead();
  ScanLookahead(const ScanLookahead&) = delete;
  ScanLookahead& operator=(const ScanLookahead&) = delete;

  // The next event, waiting for it as the scan's stream would: events
  // already produced first, then nothing once the stream has ended (or the
  // stream's error, rethrown once), and nothing when the calling task is
  // cancelled while it waits (which ends the stream).
  std::optional<ScanEvent> next();
  // Up to `count` of the events that `next` will hand out without waiting,
  // in their order; never waits.
  std::vector<ScanEvent> upcoming(std::size_t count) const;

 private:
  struct State;
  ScanLookahead(AsyncStream<ScanEvent> events, AsyncStream<bool>::Pair doorbell);

  std::shared_ptr<State> state_;
  AsyncStream<bool> doorbell_;
  Task<void> mover_;
};

}  // namespace pelora
