#include "TransferFeature/Clients/CameraThumbnailQueue.h"

#include <algorithm>

#include "Concurrency/Cancellation.h"

namespace pelora {

bool CameraThumbnailQueue::take(const UUID& id) {
  return actor_.run([&] {
    if (isCancelled()) return false;
    if (sent_ < limit) {
      ++sent_;
      return true;
    }
    // Recording the waiter and suspending are one step of the actor, so a
    // withdrawal can only come before (and then the test above refuses) or
    // after the entry is there.
    return withContinuation<bool>([&](Continuation<bool> continuation) {
      waiting_.push_back({id, std::move(continuation)});
    });
  });
}

void CameraThumbnailQueue::cancel(const UUID& id) {
  actor_.run([&] {
    auto waiter = std::find_if(waiting_.begin(), waiting_.end(), [&](const Waiter& w) { return w.id == id; });
    if (waiter == waiting_.end()) return;
    auto continuation = std::move(waiter->continuation);
    waiting_.erase(waiter);
    continuation.resume(false);
  });
}

void CameraThumbnailQueue::release() {
  actor_.run([&] {
    if (waiting_.empty()) {
      --sent_;
      return;
    }
    // The slot passes to the newest request; `sent` stays.
    auto continuation = std::move(waiting_.back().continuation);
    waiting_.pop_back();
    continuation.resume(true);
  });
}

int CameraThumbnailQueue::sent() {
  return actor_.run([&] { return sent_; });
}

std::size_t CameraThumbnailQueue::waitingCount() {
  return actor_.run([&] { return waiting_.size(); });
}

}  // namespace pelora
