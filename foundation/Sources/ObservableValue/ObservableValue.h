// A value owned by a main-thread model that tells its observers when it is
// written, so views redraw exactly when what they show has changed. Main
// thread only: reads, writes and notifications happen there, and observers
// run synchronously inside the write, after the new value is stored.
//
// By default a write notifies only when the value changes (compared with
// `Equal`: for shared pointers, identity). Values whose writes always mean
// "look again" (a counter bumped on purpose, a generator replaced by an equal
// one) notify on every write.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "Concurrency/ObservationToken.h"

namespace pelora {

enum class ObservableNotification { onChange, onEveryWrite };

template <class T, class Equal = std::equal_to<T>>
class ObservableValue {
 public:
  explicit ObservableValue(T initial = T{}, ObservableNotification notification = ObservableNotification::onChange)
      : value_(std::move(initial)), notification_(notification), observers_(std::make_shared<Observers>()) {}
  ObservableValue(const ObservableValue&) = delete;
  ObservableValue& operator=(const ObservableValue&) = delete;

  const T& get() const { return value_; }
  operator const T&() const { return value_; }  // NOLINT(google-explicit-constructor)

  // Stores `value`; notifies unless the value is unchanged and this value
  // notifies on change only. Answers whether observers were told.
  bool set(T value) {
    const bool changed = !Equal{}(value_, value);
    value_ = std::move(value);
    if (!changed && notification_ == ObservableNotification::onChange) return false;
    notify();
    return true;
  }

  // Stores `value` and notifies, changed or not.
  void setNotifying(T value) {
    value_ = std::move(value);
    notify();
  }

  // Calls `onChange` after every notifying write until the token ends.
  // Observers added or removed during a notification take effect from the
  // next one; a removed observer is not called again.
  ObservationToken observe(std::function<void()> onChange) {
    const std::uint64_t id = ++observers_->nextId;
    observers_->entries.push_back({id, std::make_shared<std::function<void()>>(std::move(onChange))});
    return ObservationToken([weak = std::weak_ptr<Observers>(observers_), id] {
      if (auto observers = weak.lock()) std::erase_if(observers->entries, [id](const Entry& e) { return e.id == id; });
    });
  }

  std::size_t observerCount() const { return observers_->entries.size(); }

 private:
  struct Entry {
    std::uint64_t id;
    std::shared_ptr<std::function<void()>> onChange;
  };
  struct Observers {
    std::uint64_t nextId = 0;
    std::vector<Entry> entries;
  };

  void notify() {
    const std::vector<Entry> snapshot = observers_->entries;
    for (const Entry& entry : snapshot) {
      const bool stillObserving = std::any_of(observers_->entries.begin(), observers_->entries.end(),
                                              [&](const Entry& e) { return e.id == entry.id; });
      if (stillObserving) (*entry.onChange)();
    }
  }

  T value_;
  ObservableNotification notification_;
  std::shared_ptr<Observers> observers_;
};

}  // namespace pelora
