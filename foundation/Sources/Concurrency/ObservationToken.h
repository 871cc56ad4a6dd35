// The handle of a running observation (a store observer, an observed
// database query): it ends the observation when cancelled or destroyed.
// Hold it as a member of the object that the observer writes to. One type
// serves every layer, so code that observes both a store and the database
// keeps its tokens side by side.
#pragma once

#include <functional>
#include <utility>

namespace pelora {

class ObservationToken {
 public:
  ObservationToken() = default;
  // `cancel` ends the observation; it runs at most once. What it guarantees
  // once it returns (no delivery after it, say) is the observing layer's
  // promise, stated where the token is made.
  explicit ObservationToken(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  ObservationToken(ObservationToken&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  ObservationToken& operator=(ObservationToken&& other) noexcept {
    if (this != &other) {
      cancel();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  ObservationToken(const ObservationToken&) = delete;
  ObservationToken& operator=(const ObservationToken&) = delete;
  ~ObservationToken() { cancel(); }

  // Ends the observation now; later calls do nothing.
  void cancel() {
    if (auto cancel = std::exchange(cancel_, nullptr)) cancel();
  }
  bool isActive() const noexcept { return cancel_ != nullptr; }

 private:
  std::function<void()> cancel_;
};

}  // namespace pelora
