// The dependency registry: every side effect of the program (a database, a
// clock, a UUID source, a decoder, a process runner) is reached through a
// client looked up here, so tests and previews can replace it.
//
// A client is a struct of std::function operations, and serves as its own key:
//
//   struct ExampleClient {
//     std::function<std::string(int)> fetch;
//
//     static constexpr std::string_view dependencyName = "ExampleClient";
//     static ExampleClient liveValue();     // optional: may be registered at run time
//     static ExampleClient testValue() {    // every operation unimplemented
//       return {.fetch = unimplemented<std::string(int)>("ExampleClient.fetch")};
//     }
//     static ExampleClient previewValue();  // optional: defaults to the live value
//   };
//
//   std::string text = dependency<ExampleClient>().fetch(7);
//
// A key may instead name its value type (`using Value = std::shared_ptr<Clock>;`)
// with the same static functions answering that type.
//
// Which default a key answers depends on the context (live, preview, test):
// the process default (live, except in test executables) or the one set in a
// scope. Defaults are made once per context and kept. Scoped overrides
// (`withDependencies`) are task-local: tasks started inside the scope see
// them, code outside does not. `DependencyValues::current()` captures the
// dependencies in effect, and `withDependencies(values, body)` re-installs
// them later, on any thread.
//
// A live value that lives in a module this one cannot see (one linking Qt,
// SQLite, LibRaw...) is registered at start-up with `registerLiveValue<Key>`.
#pragma once

#include <concepts>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <unordered_map>
#include <utility>

#include "Concurrency/TaskLocal.h"

namespace pelora {

enum class DependencyContext { live, preview, test };

std::string_view dependencyContextName(DependencyContext context);

namespace detail {

template <class K>
struct DependencyValueOf {
  using type = K;
};
template <class K>
  requires requires { typename K::Value; }
struct DependencyValueOf<K> {
  using type = typename K::Value;
};

}  // namespace detail

// The type of value that key `K` answers.
template <class K>
using DependencyValue = typename detail::DependencyValueOf<K>::type;

namespace detail {

template <class K>
concept HasLiveValue = requires {
  { K::liveValue() } -> std::convertible_to<DependencyValue<K>>;
};
template <class K>
concept HasTestValue = requires {
  { K::testValue() } -> std::convertible_to<DependencyValue<K>>;
};
template <class K>
concept HasPreviewValue = requires {
  { K::previewValue() } -> std::convertible_to<DependencyValue<K>>;
};
template <class K>
concept HasDependencyName = requires {
  { K::dependencyName } -> std::convertible_to<std::string_view>;
};

std::string demangledTypeName(const std::type_info& type);

using ErasedValue = std::shared_ptr<const void>;
using ErasedFactory = std::function<ErasedValue()>;
using ErasedMaker = ErasedValue (*)();

// How to make a key's defaults: what the key declares, and its name. Made
// once per key; its constructor and destructor are the registry's, so a key
// costs its users only the makers of its values.
struct DependencyKeyInfo {
  // `name` is the key's declared name, or null for its demangled type name.
  DependencyKeyInfo(const std::type_info& key, const std::string_view* name, ErasedMaker live, ErasedMaker test,
                    ErasedMaker preview);
  ~DependencyKeyInfo();
  DependencyKeyInfo(const DependencyKeyInfo&) = delete;
  DependencyKeyInfo& operator=(const DependencyKeyInfo&) = delete;

  std::type_index type;
  std::string name;
  ErasedMaker live;     // may be null: then a registered one, else the test value
  ErasedMaker test;     // may be null: then the live value, with an issue
  ErasedMaker preview;  // may be null: then the live value
};

template <class K>
ErasedValue makeLiveDependency() {
  return ErasedValue(std::make_shared<const DependencyValue<K>>(K::liveValue()));
}
template <class K>
ErasedValue makeTestDependency() {
  return ErasedValue(std::make_shared<const DependencyValue<K>>(K::testValue()));
}
template <class K>
ErasedValue makePreviewDependency() {
  return ErasedValue(std::make_shared<const DependencyValue<K>>(K::previewValue()));
}

template <class K>
const DependencyKeyInfo& dependencyKeyInfo() {
  static_assert(HasLiveValue<K> || HasTestValue<K>,
                "a dependency key declares a static liveValue() or testValue() (or both)");
  static constexpr std::string_view declaredName = [] {
    if constexpr (HasDependencyName<K>) {
      return std::string_view(K::dependencyName);
    } else {
      return std::string_view();
    }
  }();
  ErasedMaker live = nullptr;
  ErasedMaker test = nullptr;
  ErasedMaker preview = nullptr;
  if constexpr (HasLiveValue<K>) live = &makeLiveDependency<K>;
  if constexpr (HasTestValue<K>) test = &makeTestDependency<K>;
  if constexpr (HasPreviewValue<K>) preview = &makePreviewDependency<K>;
  static const DependencyKeyInfo info(typeid(K), HasDependencyName<K> ? &declaredName : nullptr, live, test, preview);
  return info;
}

// The cached default of a key in a context (made on first use).
ErasedValue defaultDependencyValue(const DependencyKeyInfo& key, DependencyContext context);
void registerLiveDependency(const DependencyKeyInfo& key, ErasedFactory factory);

}  // namespace detail

// A set of dependencies: a context and the values overridden in it. Copies are
// cheap (overrides are shared until changed).
class DependencyValues {
 public:
  // The dependencies in effect on the calling thread (its task-locals).
  static DependencyValues current();

  DependencyContext context() const noexcept { return context_; }
  // Changes the context: keys not overridden answer that context's defaults.
  void setContext(DependencyContext context) noexcept { context_ = context; }

  // The value of key `K`: the override, else the context's default. The
  // reference stays valid while these values (or, for `dependency<K>()`, the
  // scope that installed them) are alive.
  template <class K>
  const DependencyValue<K>& get() const {
    return *static_cast<const DependencyValue<K>*>(valueFor(detail::dependencyKeyInfo<K>()));
  }

  // Overrides key `K` in these values.
  template <class K>
  void set(DependencyValue<K> value) {
    setValueFor(detail::dependencyKeyInfo<K>(), std::make_shared<const DependencyValue<K>>(std::move(value)));
  }

  // Whether key `K` is overridden here.
  template <class K>
  bool isOverridden() const {
    return isOverriddenFor(detail::dependencyKeyInfo<K>());
  }

  // The same for a key by its description: what the typed forms above
  // reduce to, compiled once.
  const void* valueFor(const detail::DependencyKeyInfo& key) const;
  void setValueFor(const detail::DependencyKeyInfo& key, detail::ErasedValue value);
  bool isOverriddenFor(const detail::DependencyKeyInfo& key) const;

 private:
  using Overrides = std::unordered_map<std::type_index, detail::ErasedValue>;
  DependencyContext context_ = DependencyContext::live;
  std::shared_ptr<const Overrides> overrides_;
  friend struct DependencyValuesAccess;
};

}  // namespace pelora

// Bindings of the current dependencies are made in the registry's source.
extern template class pelora::TaskLocal<std::optional<pelora::DependencyValues>>;

namespace pelora {

namespace detail {
extern TaskLocal<std::optional<DependencyValues>> currentDependencyValues;
// The value of `key` in the dependencies in effect on the calling thread.
const void* currentDependency(const DependencyKeyInfo& key);
}

// Runs `body` with the current dependencies changed by `update`; tasks
// started inside see the change. Answers what `body` answers.
template <class Update, class F>
  requires std::is_invocable_v<Update&, DependencyValues&>
decltype(auto) withDependencies(Update&& update, F&& body) {
  auto values = DependencyValues::current();
  std::forward<Update>(update)(values);
  return detail::currentDependencyValues.withValue(std::move(values), std::forward<F>(body));
}

// Runs `body` with `values` (captured earlier with `current()`) installed.
template <class F>
decltype(auto) withDependencies(DependencyValues values, F&& body) {
  return detail::currentDependencyValues.withValue(std::move(values), std::forward<F>(body));
}

// The value of key `K` in the dependencies in effect on the calling thread.
// Valid while the scope that supplied it is in effect; copy it to keep it.
template <class K>
const DependencyValue<K>& dependency() {
  return *static_cast<const DependencyValue<K>*>(detail::currentDependency(detail::dependencyKeyInfo<K>()));
}

// A handle that reads key `K` anew at every use, so each call uses whatever
// the caller's context provides at that moment.
template <class K>
class Dependency {
 public:
  const DependencyValue<K>& operator*() const { return dependency<K>(); }
  const DependencyValue<K>* operator->() const { return &dependency<K>(); }
  DependencyValue<K> get() const { return dependency<K>(); }
};

// The context of the dependencies in effect.
DependencyContext currentDependencyContext();

// The context code runs in when no scope sets one: live, unless changed here
// (the shared test main sets test).
void setDefaultDependencyContext(DependencyContext context);
DependencyContext defaultDependencyContext();

// Registers the live value of key `K`, for keys whose live implementation
// lives in a module that the key's own module does not link. A registration
// replaces an earlier one (and the live default made from it).
template <class K>
void registerLiveValue(std::function<DependencyValue<K>()> make) {
  detail::registerLiveDependency(detail::dependencyKeyInfo<K>(), [make = std::move(make)] {
    return detail::ErasedValue(std::make_shared<const DependencyValue<K>>(make()));
  });
}

// Forgets every cached default, so the next use makes fresh ones (the test
// main does this before each test: a new incrementing UUID generator, a new
// test clock). Values already handed out stay valid.
void resetDependencyDefaults();

// -- Unimplemented operations ------------------------------------------------

// What an unimplemented operation throws: "Unimplemented: 'Client.operation'".
class UnimplementedError : public std::exception {
 public:
  explicit UnimplementedError(std::string endpoint);
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& endpoint() const noexcept { return endpoint_; }

 private:
  std::string endpoint_;
  std::string message_;
};

// Reports the runtime issue "Unimplemented: '<endpoint>'".
void reportUnimplemented(std::string_view endpoint,
                         std::source_location location = std::source_location::current());

namespace detail {
template <class Signature>
struct Unimplemented;

template <class R, class... Args>
struct Unimplemented<R(Args...)> {
  static std::function<R(Args...)> throwing(std::string endpoint, std::source_location location) {
    return [endpoint = std::move(endpoint), location](Args...) -> R {
      reportUnimplemented(endpoint, location);
      throw UnimplementedError(endpoint);
    };
  }
  template <class P>
  static std::function<R(Args...)> answering(std::string endpoint, P placeholder, std::source_location location) {
    return [endpoint = std::move(endpoint), placeholder = std::move(placeholder), location](Args...) -> R {
      reportUnimplemented(endpoint, location);
      if constexpr (!std::is_void_v<R>) return placeholder;
    };
  }
};
}  // namespace detail

// An operation that reports "Unimplemented: '<endpoint>'" when called, then
// answers a default value (nothing, for void) or, when its result has no
// default, throws `UnimplementedError`. `endpoint` is "ClientName.operation".
template <class Signature>
std::function<Signature> unimplemented(std::string endpoint,
                                       std::source_location location = std::source_location::current()) {
  using R = typename std::function<Signature>::result_type;
  if constexpr (std::is_void_v<R>) {
    return detail::Unimplemented<Signature>::answering(std::move(endpoint), 0, location);
  } else if constexpr (std::is_default_constructible_v<R>) {
    return detail::Unimplemented<Signature>::answering(std::move(endpoint), R{}, location);
  } else {
    return detail::Unimplemented<Signature>::throwing(std::move(endpoint), location);
  }
}

// The same, answering `placeholder` after the report.
template <class Signature, class P>
std::function<Signature> unimplemented(std::string endpoint, P placeholder,
                                       std::source_location location = std::source_location::current()) {
  return detail::Unimplemented<Signature>::answering(std::move(endpoint), std::move(placeholder), location);
}

// The same, throwing `UnimplementedError` after the report.
template <class Signature>
std::function<Signature> unimplementedThrowing(std::string endpoint,
                                               std::source_location location = std::source_location::current()) {
  return detail::Unimplemented<Signature>::throwing(std::move(endpoint), location);
}

}  // namespace pelora
