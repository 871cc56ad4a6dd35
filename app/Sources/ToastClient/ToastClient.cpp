#include "ToastClient/ToastClient.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

namespace pelora {
namespace {

// The subscribers of one bus. Sending yields under the lock, which never
// blocks (the streams are unbounded), so concurrent senders reach every
// subscriber in one order.
class ToastBus : public std::enable_shared_from_this<ToastBus> {
 public:
  void send(const ToastEvent& event) {
    std::lock_guard lock(mutex_);
    for (const auto& [id, continuation] : subscribers_) continuation.yield(event);
  }

  AsyncStream<ToastEvent> subscribe() {
    auto [stream, continuation] = AsyncStream<ToastEvent>::makeStream();
    std::uint64_t id;
    {
      std::lock_guard lock(mutex_);
      id = nextID_++;
      subscribers_.emplace_back(id, continuation);
    }
    continuation.onTermination([weak = weak_from_this(), id](AsyncStreamTermination) {
      auto bus = weak.lock();
      if (!bus) return;
      std::vector<std::pair<std::uint64_t, AsyncStream<ToastEvent>::Continuation>> ended;
      std::lock_guard lock(bus->mutex_);
      auto found = std::find_if(bus->subscribers_.begin(), bus->subscribers_.end(),
                                [id](const auto& entry) { return entry.first == id; });
      if (found == bus->subscribers_.end()) return;
      // Dropped after the lock: the last copy of a continuation finishes its
      // stream, which must not run under the bus's lock.
      ended.push_back(std::move(*found));
      bus->subscribers_.erase(found);
    });
    return std::move(stream);
  }

 private:
  std::mutex mutex_;
  std::vector<std::pair<std::uint64_t, AsyncStream<ToastEvent>::Continuation>> subscribers_;
  std::uint64_t nextID_ = 0;
};

}  // namespace

ToastClient ToastClient::makeBus() {
  auto bus = std::make_shared<ToastBus>();
  return ToastClient{
      .send = [bus](ToastEvent event) { bus->send(event); },
      .publisher = [bus] { return bus->subscribe(); },
  };
}

}  // namespace pelora
