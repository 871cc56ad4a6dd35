// A process-wide home for objects that wrap compiled compute state: each is
// made once per device and argument value and handed out, the same object,
// to every later request from any thread.
//
// A cacheable kind T has
//   using Arguments = ...;                 // equality and std::hash
//   T(const KernelDevice&, const Arguments&);  // may throw
// and is held through std::shared_ptr. Most kinds need no arguments and use
// KernelCacheableNoArguments: one object per device.
//
// The lock guards only the map, never a creation: two threads that miss at
// once may both create, and the one stored first is what every caller gets.
// A creation that throws stores nothing, so the next call tries again. There
// is no eviction; an object lives as long as its cache.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <unordered_map>

namespace pelora {

// A compute device. The only one is the CPU engine, registry identifier 0.
struct KernelDevice {
  std::uint64_t registryID = 0;

  static KernelDevice systemDefault() { return {}; }
  bool operator==(const KernelDevice&) const = default;
};

struct KernelCacheableNoArguments {
  friend bool operator==(const KernelCacheableNoArguments&, const KernelCacheableNoArguments&) { return true; }
};

}  // namespace pelora

template <>
struct std::hash<pelora::KernelCacheableNoArguments> {
  std::size_t operator()(const pelora::KernelCacheableNoArguments&) const noexcept { return 0; }
};

namespace pelora {

template <class T>
concept KernelCacheable = requires(const KernelDevice& device, const typename T::Arguments& arguments) {
  { T(device, arguments) };
  { std::hash<typename T::Arguments>{}(arguments) } -> std::convertible_to<std::size_t>;
  { arguments == arguments } -> std::convertible_to<bool>;
};

// (The kind may still be incomplete where the cache is named, as in a static
// member of the kind itself; the requirements are checked where it is used.)
template <class T>
class KernelCache {
 public:
  using Arguments = typename T::Arguments;

  struct Key {
    std::uint64_t registryID = 0;
    Arguments arguments{};
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    std::size_t operator()(const Key& key) const noexcept {
      const std::size_t h = std::hash<std::uint64_t>{}(key.registryID);
      return h ^ (std::hash<Arguments>{}(key.arguments) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
    }
  };

  KernelCache() : cache_(std::make_unique<Locked>()) {}
  KernelCache(const KernelCache&) = delete;
  KernelCache& operator=(const KernelCache&) = delete;

  // The object for `device` and `arguments`, made on the first call (see
  // above); throws what T's constructor throws.
  std::shared_ptr<T> kernel(const KernelDevice& device, const Arguments& arguments = {}) {
    static_assert(KernelCacheable<T>, "a kernel cache holds KernelCacheable kinds");
    const Key key{device.registryID, arguments};
    {
      std::lock_guard lock(cache_->mutex);
      if (auto found = cache_->map.find(key); found != cache_->map.end()) return found->second;
    }
    auto made = std::make_shared<T>(device, arguments);
    std::lock_guard lock(cache_->mutex);
    return cache_->map.try_emplace(key, std::move(made)).first->second;
  }

  // Whether the object for `device` and `arguments` has been made and kept.
  bool contains(const KernelDevice& device, const Arguments& arguments = {}) const {
    std::lock_guard lock(cache_->mutex);
    return cache_->map.contains(Key{device.registryID, arguments});
  }

 private:
  // The lock and the map in one allocation the cache owns.
  struct Locked {
    std::mutex mutex;
    std::unordered_map<Key, std::shared_ptr<T>, KeyHash> map;
  };
  std::unique_ptr<Locked> cache_;
};

}  // namespace pelora
