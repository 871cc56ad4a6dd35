// A small keyed store of long-lived render services, bound to the running
// task for the length of a render so that a filter deep inside the render can
// reach an object its owner keeps (the grain texture cache), without every
// renderer passing it on.
//
// A key is a type, never an instance:
//   struct GrainCacheKey {
//     using Value = GrainTextureCache;            // a RenderContextValue
//     static constexpr std::string_view name = "GrainCacheKey";
//     GrainCacheKey() = delete;
//   };
// Each key type has its own entry, even when two share a Value type. Stored
// values are shared objects, so copies of a context share them; they must be
// safe for concurrent use, since every render bound to the context uses them.
#pragma once

#include <concepts>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <typeindex>
#include <utility>

#include "Concurrency/TaskLocal.h"

namespace pelora {

class RenderContextValue {
 public:
  virtual ~RenderContextValue() = default;
  // Drops whatever the value caches.
  virtual void removeAll() = 0;
};

template <class K>
concept RenderContextKey = requires {
  typename K::Value;
  { K::name } -> std::convertible_to<std::string_view>;
} && std::derived_from<typename K::Value, RenderContextValue>;

class RenderContext {
 public:
  RenderContext() = default;
  // An empty context filled by `configure`, which runs once, now.
  explicit RenderContext(const std::function<void(RenderContext&)>& configure) { configure(*this); }

  // The value under K. When there is none (or it is not a K::Value), reports
  // the runtime issue "RenderContext key <name> is not configured in the
  // active scope." and answers null.
  template <RenderContextKey K>
  std::shared_ptr<typename K::Value> get() const {
    const auto found = storage_.find(std::type_index(typeid(K)));
    if (found != storage_.end()) {
      if (auto typed = std::dynamic_pointer_cast<typename K::Value>(found->second)) return typed;
    }
    reportMissing(K::name);
    return nullptr;
  }

  // Stores `value` under K, replacing any earlier one; null removes the entry.
  template <RenderContextKey K>
  void set(std::shared_ptr<typename K::Value> value) {
    if (value) {
      storage_[std::type_index(typeid(K))] = std::move(value);
    } else {
      storage_.erase(std::type_index(typeid(K)));
    }
  }

  // Reads K (with the rule of `get`), lets `change` alter the pointer, and
  // stores the result (with the rule of `set`).
  template <RenderContextKey K, class F>
  void modify(F&& change) {
    std::shared_ptr<typename K::Value> value = get<K>();
    std::invoke(std::forward<F>(change), value);
    set<K>(std::move(value));
  }

  bool isEmpty() const { return storage_.empty(); }

  // The context bound to the calling task, or none.
  static std::optional<RenderContext> current();

  // Runs `operation` with `context` bound as current; the earlier binding is
  // back when it returns or throws. Work started inside that carries the
  // task-local context along sees the binding too.
  template <class F>
  static decltype(auto) withValue(RenderContext context, F&& operation) {
    return slot().withValue(std::optional<RenderContext>(std::move(context)), std::forward<F>(operation));
  }

 private:
  static const TaskLocal<std::optional<RenderContext>>& slot();
  static void reportMissing(std::string_view keyName);

  std::map<std::type_index, std::shared_ptr<RenderContextValue>> storage_;
};

}  // namespace pelora
