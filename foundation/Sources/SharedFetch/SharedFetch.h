// Fetched fields: a read-only shared value that follows an observed request
// of a database (a project, the catalog, the settings).
//
//   SharedFetch<WorkingSet::Value> workingSet(WorkingSet::Value::empty, WorkingSet{}, projectDatabase);
//   SharedReader<WorkingSet::Value> forChild = workingSet;     // children get read-only views
//
//   SharedFetch<NavConfig> navConfig(NavConfig{});             // no request yet
//   navConfig.load([](Connection& c) { return NavConfig::projectQuery().fetchOne(c).value_or(NavConfig{}); });
//
// The field holds its given value until the request's first result, then
// each later result (after every commit that changed a table the request
// reads), delivered on the main queue. Copies share one value and one
// observation, which ends with the last copy. A fetch that fails is reported
// as one runtime issue and leaves the value as it was; the observation goes
// on, so the next commit that may matter fetches again.
//
// Fields compare by their current values. In a test store a result that
// changes the value is a change of a shared value: assert it with
// `expectValue` in the step where it arrives. (A test database whose
// `observationExecutor` runs jobs at once re-fetches within the write, so
// the result is on the main queue when the write returns.)
#pragma once

#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "Concurrency/ObservationToken.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/DefaultDatabase.h"
#include "Database/Observation.h"
#include "Dumping/Dump.h"
#include "SharedState/Shared.h"

namespace pelora {

// What a fetched field observes: a request with `fetch(Connection&) const`
// (such as `WorkingSet`) or a callable taking the connection. It runs on a
// reader connection, in one read transaction.
template <class T>
class FetchRequest {
 public:
  template <class R>
    requires(!std::same_as<std::remove_cvref_t<R>, FetchRequest> &&
             requires(const R& request, Connection& connection) {
               { request.fetch(connection) } -> std::convertible_to<T>;
             })
  FetchRequest(R request)  // NOLINT: implicit by design
      : fetch_([request = std::move(request)](Connection& connection) -> T { return request.fetch(connection); }) {}

  template <class R>
    requires(!std::same_as<std::remove_cvref_t<R>, FetchRequest> && std::is_invocable_r_v<T, const R&, Connection&>)
  FetchRequest(R fetch)  // NOLINT: implicit by design
      : fetch_([fetch = std::move(fetch)](Connection& connection) -> T { return fetch(connection); }) {}

  T fetch(Connection& connection) const { return fetch_(connection); }

 private:
  std::function<T(Connection&)> fetch_;
};

// Told of a fetch that met damage in its database's file (SQLite's
// "malformed" or "not a database"), with SQLite's words, on the thread that
// fetched: the owner of the database (a project's window) looks at the file
// and mends it or sets it aside, rather than leave the field at its last
// value for ever. Taken where the fetch starts; unset, nobody is told.
struct DamagedFetchKey {
  using Value = std::function<void(const std::string& damage)>;
  static constexpr std::string_view dependencyName = "DamagedFetch";
  static Value liveValue() { return {}; }
  static Value testValue() { return {}; }
};

namespace detail {
// Reports a failed fetch of the field `description`.
void reportFailedFetch(const std::string& description, const std::exception_ptr& error);
// Reports an attempt to write a fetched field outside a test assertion.
void reportFetchedFieldWrite(const std::string& description);

// What the copies of a fetched field share: the running observation and which
// `start` it belongs to. A result of a replaced request is dropped, even when
// it was already on its way. The same for every value type, so it is made,
// started and finished in the module's source, not per field type.
struct SharedFetchCore {
  std::recursive_mutex mutex;
  std::uint64_t generation = 0;
  ObservationToken token;
};
std::shared_ptr<SharedFetchCore> makeSharedFetchCore();
// A new start: cancels the observation it replaces and answers its generation.
std::uint64_t beginSharedFetch(SharedFetchCore& core);
// Keeps `token` while `generation` is the newest start; cancels it otherwise.
void finishSharedFetch(SharedFetchCore& core, std::uint64_t generation, ObservationToken token);
// Reports a failure of the observation of `generation`, unless a later start
// replaced it; one that met damage is told to `damaged` too.
std::function<void(std::exception_ptr)> sharedFetchErrorHandler(std::weak_ptr<SharedFetchCore> core,
                                                                std::string description, std::uint64_t generation,
                                                                DamagedFetchKey::Value damaged = {});
}  // namespace detail

template <class T>
  requires std::equality_comparable<T> && std::copy_constructible<T>
class SharedFetch {
 public:
  using Value = T;

  // Holds `initial`; fetches nothing until `load`.
  explicit SharedFetch(T initial);

  // Holds `initial` until the first result of `request` on `database`. Returns
  // at once: the first fetch runs off the caller's thread.
  SharedFetch(T initial, FetchRequest<T> request, Database database);

  // Observes `request` instead of any earlier request, and returns once its
  // first result is the field's value (or its failure was reported); the
  // first fetch runs on the caller's thread, later results arrive on the main
  // queue. Without a database: the `defaultDatabase` dependency.
  void load(FetchRequest<T> request) const { load(std::move(request), dependency<DefaultDatabaseKey>()); }
  void load(FetchRequest<T> request, Database database) const {
    start(std::move(request), std::move(database), ObservationScheduling::immediate);
  }

  T get() const { return value_.get(); }
  template <class F>
  decltype(auto) read(F&& f) const {
    return value_.read(std::forward<F>(f));
  }
  // Calls `onChange` on the main queue when the value changed.
  SharedSubscription observe(std::function<void(const T&)> onChange) const;
  // The value now, then each different value.
  AsyncStream<T> changes() const;

  // A read-only view, for children.
  SharedReader<T> reader() const { return value_.reader(); }
  operator SharedReader<T>() const { return reader(); }  // NOLINT: implicit by design

  // In a test store's expectation: the value the field must hold after the
  // step, asserted as a write of a shared value is. Anywhere else it is a
  // runtime issue and changes nothing: the field is read-only.
  void expectValue(T expected) const;

  friend bool operator==(const SharedFetch& a, const SharedFetch& b) { return a.value_ == b.value_; }

 private:
  using Core = detail::SharedFetchCore;

  // Defined below the class, as are the constructors and the members that
  // reach the value's observation, its change stream or its test snapshot,
  // so not inline: a field type whose owner declares
  // `extern template class SharedFetch<T>` compiles them once, in the
  // owner's source, instead of in every unit that makes or starts a fetch.
  void start(FetchRequest<T> request, Database database, ObservationScheduling scheduling) const;

  Shared<T> value_;
  std::shared_ptr<Core> core_;
};

template <class T>
  requires std::equality_comparable<T> && std::copy_constructible<T>
SharedFetch<T>::SharedFetch(T initial) : value_(std::move(initial)), core_(detail::makeSharedFetchCore()) {}

template <class T>
  requires std::equality_comparable<T> && std::copy_constructible<T>
SharedFetch<T>::SharedFetch(T initial, FetchRequest<T> request, Database database) : SharedFetch(std::move(initial)) {
  start(std::move(request), std::move(database), ObservationScheduling::async);
}

template <class T>
  requires std::equality_comparable<T> && std::copy_constructible<T>
SharedSubscription SharedFetch<T>::observe(std::function<void(const T&)> onChange) const {
  return value_.observe(std::move(onChange));
}

template <class T>
  requires std::equality_comparable<T> && std::copy_constructible<T>
AsyncStream<T> SharedFetch<T>::changes() const {
  return value_.changes();
}

template <class T>
  requires std::equality_comparable<T> && std::copy_constructible<T>
void SharedFetch<T>::expectValue(T expected) const {
  if (!detail::sharedAssertionMode()) {
    detail::reportFetchedFieldWrite(value_.description());
    return;
  }
  value_.set(std::move(expected));
}

template <class T>
  requires std::equality_comparable<T> && std::copy_constructible<T>
void SharedFetch<T>::start(FetchRequest<T> request, Database database, ObservationScheduling scheduling) const {
  const std::uint64_t generation = detail::beginSharedFetch(*core_);

  std::weak_ptr<Core> weakCore = core_;
  Shared<T> value = value_;
  // The result is compared in place and moved in: a working set of
  // 100,000 ids is never copied on the main queue here.
  auto onValue = [weakCore, value, generation](T&& result) {
    auto core = weakCore.lock();
    if (!core) return;
    std::lock_guard lock(core->mutex);
    if (core->generation != generation || value.read([&](const T& now) { return now == result; })) return;
    value.set(std::move(result));
  };
  ValueObservation<T> observation(
      [request = std::move(request)](Connection& connection) -> T { return request.fetch(connection); });
  ObservationToken token = observation.removingDuplicates().startHandingOver(
      database, mainQueueDelivery(), std::move(onValue),
      detail::sharedFetchErrorHandler(weakCore, value_.description(), generation, dependency<DamagedFetchKey>()),
      scheduling);
  detail::finishSharedFetch(*core_, generation, std::move(token));
}

template <class T>
struct Dumper<SharedFetch<T>> {
  static void dump(std::string& out, const SharedFetch<T>& field) { dumpInto(out, field.get()); }
  static void diff(DiffLines& lines, const std::string& path, const SharedFetch<T>& e, const SharedFetch<T>& a) {
    diffInto(lines, path, e.get(), a.get());
  }
};

}  // namespace pelora
