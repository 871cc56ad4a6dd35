// The reference cache behind shared values: keyed boxes (in-memory,
// user-preference and file-backed), change broadcasting to stores and
// observers, and the change tracking a test store asserts. It is a
// dependency (`SharedReferencesKey`), so every test starts with a fresh one.
#pragma once

#include <any>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

#include "Dependencies/Dependencies.h"

namespace pelora {

class Throttler;
class UserPreferences;

namespace detail {

class SharedBox;

// Whether shared values read and write the test snapshots instead of the
// live values: on while a test store runs an assertion.
bool sharedAssertionMode() noexcept;
class SharedAssertionScope {
 public:
  SharedAssertionScope();
  ~SharedAssertionScope();
  SharedAssertionScope(const SharedAssertionScope&) = delete;
  SharedAssertionScope& operator=(const SharedAssertionScope&) = delete;

 private:
  bool previous_;
};

}  // namespace detail

// A token that ends a subscription when destroyed.
class SharedSubscription {
 public:
  SharedSubscription() = default;
  explicit SharedSubscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
  SharedSubscription(SharedSubscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
  SharedSubscription& operator=(SharedSubscription&& other) noexcept {
    if (this != &other) {
      reset();
      cancel_ = std::exchange(other.cancel_, nullptr);
    }
    return *this;
  }
  ~SharedSubscription() { reset(); }
  void reset() {
    if (cancel_) std::exchange(cancel_, nullptr)();
  }

 private:
  std::function<void()> cancel_;
};

class SharedReferences : public std::enable_shared_from_this<SharedReferences> {
 public:
  struct Options {
    // Test stores assert the changes of shared values when this is on.
    bool tracksChanges = false;
    // At most one write of a file-backed value per this interval.
    std::chrono::nanoseconds fileWriteInterval = std::chrono::seconds(1);
  };
  static std::shared_ptr<SharedReferences> make(Options options);
  ~SharedReferences();  // flushes pending file writes
  SharedReferences(const SharedReferences&) = delete;
  SharedReferences& operator=(const SharedReferences&) = delete;

  bool tracksChanges() const { return options_.tracksChanges; }

  // The box cached under `key`, made by `make` when absent. A key used with
  // another value type is a runtime issue; that caller gets a box of its own.
  std::shared_ptr<detail::SharedBox> box(const std::string& key, const std::type_info& type,
                                         const std::function<std::shared_ptr<detail::SharedBox>()>& make);

  // Calls `onChange` (on the writing thread) after every write of any shared
  // value of this cache; stores use it to re-run their observers.
  SharedSubscription subscribe(std::function<void()> onChange);

  // Writes every pending file-backed value now (the application calls it when
  // it quits).
  void flush();

  // Change tracking for test stores: the boxes written or asserted since
  // the last `takeChangedBoxes`.
  std::vector<std::shared_ptr<detail::SharedBox>> takeChangedBoxes();
  std::vector<std::shared_ptr<detail::SharedBox>> changedBoxes();

  // Internal: used by boxes.
  void boxDidChange(const std::shared_ptr<detail::SharedBox>& box);
  void trackChanged(const std::shared_ptr<detail::SharedBox>& box);
  // Writes `contents` to `path` atomically, throttled per path.
  void scheduleFileWrite(const std::filesystem::path& path, std::string contents);

 private:
  explicit SharedReferences(Options options);
  struct FileWriter;

  Options options_;
  std::mutex mutex_;
  std::unordered_map<std::string, std::shared_ptr<detail::SharedBox>> boxes_;
  std::vector<std::pair<std::uint64_t, std::shared_ptr<std::function<void()>>>> subscribers_;
  std::uint64_t nextSubscriber_ = 0;
  std::vector<std::weak_ptr<detail::SharedBox>> changed_;
  std::unordered_map<std::string, std::shared_ptr<FileWriter>> fileWriters_;
};

// The dependency key of the reference cache. Live: one cache per process;
// test: a fresh cache per test that tracks changes.
struct SharedReferencesKey {
  using Value = std::shared_ptr<SharedReferences>;
  static constexpr std::string_view dependencyName = "sharedReferences";
  static Value liveValue();
  static Value testValue();
};

}  // namespace pelora
