// A scan's events taken one by one, with a look at those the scan has
// produced already and not yet handed out, so that a consumer can start the
// slow work of the next files (reading their metadata) while it handles
// this one. A task of its own moves the scan's events into a buffer as they
// come; without looking ahead (a scan whose events come one by one over a
// long time, a watched folder's) the events are taken straight from the
// scan and nothing is seen ahead.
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
  // Starts taking `events` now when it looks ahead.
  ScanLookahead(AsyncStream<ScanEvent> events, bool looksAhead);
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
  // The events that came from the scan since the last call and that `next`
  // has not handed out yet, in their order; never waits. Each event is in
  // one answer at most (none without looking ahead).
  std::vector<ScanEvent> newlyProduced();

 private:
  struct State;
  struct Moving {
    std::shared_ptr<State> state;
    AsyncStream<bool> doorbell;
    Task<void> mover;
  };
  static Moving startMoving(AsyncStream<ScanEvent> events);

  std::optional<AsyncStream<ScanEvent>> direct_;
  std::optional<Moving> moving_;
  std::size_t handedOut_ = 0;  // events `next` took from the buffer
  std::size_t looked_ = 0;     // events, counted from the first, that `newlyProduced` answered or `next` took
};

}  // namespace pelora
