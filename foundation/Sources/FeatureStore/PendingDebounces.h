// The debounced effects still waiting out their quiet time, for a window
// that closes (or an application that quits) before it ends: what a
// debounce holds back is what the user last asked for, and is carried out
// then rather than lost.
//
//   auto pending = std::make_shared<PendingDebounces>();
//   Store<F> store(state, F{}, [&](DependencyValues& v) { v.set<PendingDebouncesKey>(pending); });
//   ...
//   pending->flush();  // each waiting debounce's effect starts now
//
// Every debounce started with this value among its dependencies (that is,
// built by a reducer of such a store, or in a scope that sets it) is listed
// here from its start until its effect starts or it is cancelled. `flush`
// starts the effect of each one listed, at once, on the calling thread (the
// store's main thread), as the end of its quiet time would have: a `send`
// is reduced before `flush` returns. A debounce so started is over: its
// quiet time ending later starts nothing. Cancelled
// ones (by their id, a newer debounce of the same id, or the store going
// away) are no longer listed and never start. Without the value, a
// debounce only waits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

namespace pelora {

class PendingDebounces {
 public:
  // Starts every listed debounce's effect now, then those listed meanwhile
  // (a flushed effect may debounce again), for a few rounds at most: a
  // debounce that always starts another must not hold the close forever.
  // Answers how many started.
  std::size_t flush();
  // How many wait now.
  std::size_t count() const;

  // For the effect runtime: lists a waiting debounce, whose `startNow`
  // starts its effect at once (and unlists it); `remove` unlists it.
  std::uint64_t add(std::function<void()> startNow);
  void remove(std::uint64_t key);

 private:
  static constexpr int kMaximumRounds = 8;
  mutable std::mutex mutex_;
  std::map<std::uint64_t, std::function<void()>> waiting_;
  std::uint64_t next_ = 0;
};

// The list the debounces started under these dependencies join. Live and
// test: none.
struct PendingDebouncesKey {
  using Value = std::shared_ptr<PendingDebounces>;
  static constexpr std::string_view dependencyName = "pendingDebounces";
  static Value liveValue() { return nullptr; }
  static Value testValue() { return nullptr; }
};

}  // namespace pelora
