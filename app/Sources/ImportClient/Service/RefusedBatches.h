// The batches an engine run keeps waiting after the system refused, for the
// moment, what adding them needed: a helper program, a thread (see
// Concurrency/SystemRefusal.h). Such a refusal is no fault of the batch's
// files, and the same add may well work a while later; taken up again at
// once, while the limit holds, it only meets the refusal again. A held batch
// is therefore not taken up until the pause after its refusal ends, or until
// the photographer asks for it (`release`).
//
// The pause is the run's, not one per batch: what the system refuses one
// batch it refuses the others too. It is the pause of a RefusalRetry
// (Clocks/RefusalRetry.h): it starts at `firstPause` and doubles with each
// pause that ends with batches refused again, up to `longestPause`, so that
// a limit that holds for an hour costs a try every half minute; it starts
// afresh once no batch is refused any more.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

#include "Clocks/Clock.h"
#include "Clocks/RefusalRetry.h"
#include "Concurrency/Task.h"

namespace pelora {

class RefusedBatches {
 public:
  static constexpr Clock::Duration firstPause = std::chrono::seconds(5);
  static constexpr Clock::Duration longestPause = std::chrono::seconds(30);

  // On the registry's clock.
  RefusedBatches();
  RefusedBatches(const RefusedBatches&) = delete;
  RefusedBatches& operator=(const RefusedBatches&) = delete;

  // Holds the batch until the pause ends (one starts unless one runs). True
  // when the batch was not refused since its adding last went on: a new
  // refusal, to be told.
  bool hold(std::int64_t importBatchId);
  // The batch's adding went on, or the batch ended: no longer refused.
  void forget(std::int64_t importBatchId);
  // Lets a refused batch be taken up at once, and wakes the follower's queue.
  // False for a batch that was not refused.
  bool release(std::int64_t importBatchId);
  // The batches not to be taken up now.
  std::set<std::int64_t> held() const;

  // Until the answered task is cancelled, calls `wake` when a pause ends and
  // at every release; holds a thread only during the pauses. One follower
  // at a time.
  Task<void> follow(std::function<void()> wake);

 private:
  struct State {
    mutable std::mutex mutex;
    std::map<std::int64_t, bool> refused;  // by batch: whether it is held now
    std::optional<Clock::Instant> pauseEnds;
    std::function<void()> wake;
  };

  std::shared_ptr<Clock> clock_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
  RefusalRetry retry_;
};

}  // namespace pelora
