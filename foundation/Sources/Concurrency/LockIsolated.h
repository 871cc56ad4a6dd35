// Small locked boxes for state shared between threads.
//
// `LockIsolated<T>` holds a value that is only reached under its lock:
//
//   LockIsolated<std::vector<Event>> events;
//   events.withValue([&](auto& list) { list.push_back(event); });
//
// Keep the work inside `withValue` short and never wait there (no task
// values, streams, sleeps or actors): it holds a plain mutex.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace pelora {

template <class T>
class LockIsolated {
 public:
  LockIsolated() = default;
  explicit LockIsolated(T value) : value_(std::move(value)) {}
  LockIsolated(const LockIsolated&) = delete;
  LockIsolated& operator=(const LockIsolated&) = delete;

  // Runs `body` with the value (as T&) under the lock; answers what it answers.
  template <class F>
  decltype(auto) withValue(F&& body) {
    std::lock_guard lock(mutex_);
    return std::invoke(std::forward<F>(body), value_);
  }
  template <class F>
  decltype(auto) withValue(F&& body) const {
    std::lock_guard lock(mutex_);
    return std::invoke(std::forward<F>(body), std::as_const(value_));
  }

  // A copy of the value.
  T value() const {
    std::lock_guard lock(mutex_);
    return value_;
  }

  void setValue(T value) {
    std::lock_guard lock(mutex_);
    value_ = std::move(value);
  }

 private:
  mutable std::mutex mutex_;
  T value_{};
};

// A lock that the thread holding it may take again (it must release it as
// many times). Meets the Lockable requirements, so std::lock_guard works.
class RecursiveLock {
 public:
  void lock() { mutex_.lock(); }
  bool try_lock() { return mutex_.try_lock(); }
  void unlock() { mutex_.unlock(); }

  template <class F>
  decltype(auto) withLock(F&& body) {
    std::lock_guard guard(mutex_);
    return std::invoke(std::forward<F>(body));
  }

 private:
  std::recursive_mutex mutex_;
};

// A value told to a feature's state from another thread (a queued write's
// completion on the writer's thread, say): the state's copies share one
// slot, and two slots are equal when what they hold is, so a state that
// holds one still compares by value.
template <class T>
class SharedSlot {
 public:
  std::optional<T> value() const { return held_->value(); }
  void setValue(std::optional<T> value) const { held_->setValue(std::move(value)); }
  bool operator==(const SharedSlot& other) const { return held_ == other.held_ || value() == other.value(); }

 private:
  std::shared_ptr<LockIsolated<std::optional<T>>> held_ = std::make_shared<LockIsolated<std::optional<T>>>();
};

}  // namespace pelora
