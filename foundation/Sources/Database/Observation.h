// Observed queries: a fetch that delivers its value at once and again after
// every committed write that changed a table it reads.
//
// The tables a fetch reads are the ones SQLite's authorizer reported while its
// statements were prepared (views expanded). The tables a write changes are
// the ones the writer's update hook saw, trigger and foreign-key changes
// included, taken only when the transaction commits. Names are compared
// without letter case and without schema name. Re-fetches run on reader
// connections off the writer's thread; values reach the consumer through a
// DeliveryQueue (the main queue in the application), newest value only:
// values that arrive while an earlier one waits to be delivered replace it.
//
//   ObservationToken token = ValueObservation<int>([](Connection& c) {
//     return *c.fetchOne<int>("SELECT count(*) FROM projectItems");
//   }).removingDuplicates().start(database, mainQueue, [](const int& count) { ... });
//
// Equal requests can share one observation: see observeShared.
#pragma once

#include <atomic>
#include <chrono>
#include <concepts>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <typeinfo>
#include <utility>
#include <variant>
#include <vector>

#include "Concurrency/ObservationToken.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/TableSet.h"
#include "Database/detail/DatabaseImpl.h"

namespace pelora {

// Where observed values are delivered: a callable that runs a closure later,
// in order, on the consumer's queue.
using DeliveryQueue = std::function<void(std::function<void()>)>;

class Executor;

// Delivery through an executor (a serial executor, a scheduler).
DeliveryQueue deliveryQueue(std::shared_ptr<Executor> executor);
// Delivery on the main queue of the dependencies in effect here (the
// `mainQueue` dependency: the Qt event loop in the application, a manual
// scheduler in tests).
DeliveryQueue mainQueueDelivery();

enum class ObservationScheduling {
  // The first fetch runs off the caller's thread; its value is delivered
  // through the queue like the others.
  async,
  // The first fetch runs on the caller's thread and its value (or error) is
  // delivered before `start` returns. Call it on the delivery queue.
  immediate,
};

namespace detail {

class DatabaseImpl;

void logObservationError(std::exception_ptr error);

// The part of an observation that does not depend on the value type: when to
// fetch, and which tables to watch.
class ObservationCore : public std::enable_shared_from_this<ObservationCore> {
 public:
  explicit ObservationCore(const Database& database);
  virtual ~ObservationCore();
  ObservationCore(const ObservationCore&) = delete;
  ObservationCore& operator=(const ObservationCore&) = delete;

  void start(ObservationScheduling scheduling);
  void cancel();
  bool isCancelled() const noexcept { return cancelled_.load(); }

  // The writer committed changes to `changes` (called on the writer's
  // thread); answers whether the observation now waits for a fetch, which
  // the caller queues (DatabaseImpl::queueFetches).
  [[nodiscard]] bool databaseDidCommit(const TableSet& changes);
  // The tables the last successful fetch read.
  TableSet region() const;

  // Runs the fetches queued on `database` (DatabaseImpl::takeQueuedFetch),
  // taking the observations one at a time, in read transactions that they
  // share, so that the observations one commit wakes share a reader
  // instead of each waiting for one of its own; returns once the queue is
  // empty. Each still decides alone whether a commit during its fetch
  // calls for another.
  //
  // A value is published once its transaction ends, so a slow fetch would
  // hold back every value fetched before it in the same transaction (a
  // count a toolbar shows behind a list of a hundred thousand rows), and
  // the observations a job took would wait for it. So a job takes the next
  // observation only when it is about to fetch it, and a transaction ends
  // once its fetches have taken `sharedReadBound`, before the fetch of an
  // observation whose last fetch took that long (whose value is large,
  // say), and before an observation taken after a commit it may not have
  // seen, or whose last fetch ended after the transaction's snapshot (that
  // fetch may have read a commit the snapshot lacks, which its value would
  // then go back on), which waits for the next transaction.
  static void fetchQueued(const std::shared_ptr<DatabaseImpl>& database);
  static constexpr std::chrono::milliseconds sharedReadBound{8};

 protected:
  // Runs the query on `connection` and answers the step that publishes its
  // value; `sequence` grows with every fetch.
  virtual std::function<void()> fetch(Connection& connection, std::uint64_t sequence) = 0;
  virtual void publishError(std::exception_ptr error, std::uint64_t sequence) = 0;
  virtual void didCancel() = 0;

 private:
  // What one fetch found: the tables it read and its value's publication,
  // or its error.
  struct FetchOutcome {
    TableSet region;
    std::function<void()> publish;
    std::exception_ptr error;
  };
  // The fetch begins: answers its sequence, or none when cancelled.
  std::optional<std::uint64_t> beginFetch(const std::shared_ptr<DatabaseImpl>& database);
  void fetchIn(Connection& connection, std::uint64_t sequence, FetchOutcome& outcome);
  void finishFetch(const std::shared_ptr<DatabaseImpl>& database, std::uint64_t sequence, FetchOutcome outcome);
  // The fetch begun could not run (its read transaction ended early).
  void fetchAgain(const std::shared_ptr<DatabaseImpl>& database);
  void runFetch();
  void scheduleFetch(const std::shared_ptr<DatabaseImpl>& database);

  enum class State { idle, scheduled, fetching };

  std::weak_ptr<DatabaseImpl> database_;
  mutable std::mutex mutex_;
  State state_ = State::scheduled;
  TableSet region_;
  // Before a fetch has told which tables it reads (or after one failed),
  // every commit counts.
  bool watchesEverything_ = true;
  TableSet changesDuringFetch_;
  bool committedDuringFetch_ = false;
  std::uint64_t sequence_ = 0;
  // How long the last fetch took; only its own fetch reads or sets it.
  std::chrono::steady_clock::duration lastFetchDuration_{};
  std::atomic<bool> cancelled_{false};
  // When its last fetch ended, on the database's clock of fetches ending.
  std::atomic<std::uint64_t> lastFetchEnded_{0};
};

// Delivery of the newest value (or error) through a queue. Older arrivals
// (by sequence) are dropped; at most one delivery is queued at a time. The
// value delivered is handed over: the consumer may keep it without a copy.
// Deliveries are handled one at a time, in sequence order, whatever the
// queue: one that runs its closures at once on the thread that hands them
// over (the fetch's) would otherwise let a newer value reach the consumer
// before an older one still being handled, leaving the older one last.
template <class Value>
class Mailbox : public std::enable_shared_from_this<Mailbox<Value>> {
 public:
  Mailbox(DeliveryQueue queue, std::function<void(Value&&)> onValue,
          std::function<void(std::exception_ptr)> onError)
      : queue_(std::move(queue)), onValue_(std::move(onValue)), onError_(std::move(onError)) {}

  void put(std::uint64_t sequence, Value value) { store(sequence, Item(std::move(value))); }
  void putError(std::uint64_t sequence, std::exception_ptr error) {
    store(sequence, Item(std::move(error)));
  }
  // Delivers on the calling thread, now.
  void deliverNow(std::uint64_t sequence, Value value) { handleNow(sequence, Item(std::move(value))); }
  void deliverErrorNow(std::uint64_t sequence, std::exception_ptr error) {
    handleNow(sequence, Item(std::move(error)));
  }
  void cancel() noexcept { cancelled_ = true; }

 private:
  using Item = std::variant<Value, std::exception_ptr>;

  void store(std::uint64_t sequence, Item item) {
    bool post = false;
    {
      std::lock_guard lock(mutex_);
      if (sequence < newest_ || cancelled_) return;
      newest_ = sequence;
      pending_.emplace(std::move(item));
      pendingSequence_ = sequence;
      post = !posted_;
      posted_ = true;
    }
    if (post) queue_([self = this->shared_from_this()] { self->deliver(); });
  }

  void deliver() {
    std::lock_guard delivering(deliveryMutex_);
    std::optional<Item> item;
    std::uint64_t sequence = 0;
    {
      std::lock_guard lock(mutex_);
      posted_ = false;
      item.swap(pending_);
      sequence = pendingSequence_;
    }
    if (!item || sequence < delivered_) return;
    delivered_ = sequence;
    handle(std::move(*item));
  }

  void handleNow(std::uint64_t sequence, Item item) {
    std::lock_guard delivering(deliveryMutex_);
    {
      std::lock_guard lock(mutex_);
      if (sequence < newest_) return;
      newest_ = sequence;
      pending_.reset();
    }
    if (sequence < delivered_) return;
    delivered_ = sequence;
    handle(std::move(item));
  }

  void handle(Item item) {
    if (cancelled_) return;
    if (auto* value = std::get_if<Value>(&item)) {
      onValue_(std::move(*value));
    } else if (onError_) {
      onError_(std::get<std::exception_ptr>(item));
    } else {
      logObservationError(std::get<std::exception_ptr>(item));
    }
  }

  DeliveryQueue queue_;
  std::function<void(Value&&)> onValue_;
  std::function<void(std::exception_ptr)> onError_;
  std::mutex mutex_;
  std::optional<Item> pending_;
  std::uint64_t pendingSequence_ = 0;
  std::uint64_t newest_ = 0;
  bool posted_ = false;
  std::atomic<bool> cancelled_{false};
  // Held while a value is handled. Recursive: a consumer whose handling
  // brings on a delivery on its own thread gets it, rather than waiting for
  // itself.
  std::recursive_mutex deliveryMutex_;
  std::uint64_t delivered_ = 0;  // guarded by deliveryMutex_
};

template <class Value>
class TypedObservation final : public ObservationCore {
 public:
  TypedObservation(const Database& database, std::function<Value(Connection&)> fetch,
                   bool removeDuplicates, bool deliverFirstNow,
                   std::shared_ptr<Mailbox<Value>> mailbox)
      : ObservationCore(database),
        fetch_(std::move(fetch)),
        removeDuplicates_(removeDuplicates),
        deliverFirstNow_(deliverFirstNow),
        mailbox_(std::move(mailbox)) {}

 protected:
  std::function<void()> fetch(Connection& connection, std::uint64_t sequence) override {
    auto value = std::make_shared<Value>(fetch_(connection));
    return [this, sequence, value] { publish(sequence, std::move(*value)); };
  }

  void publishError(std::exception_ptr error, std::uint64_t sequence) override {
    std::lock_guard lock(publishMutex_);
    if (sequence < lastSequence_) return;
    lastSequence_ = sequence;
    if constexpr (std::copy_constructible<Value>) lastValue_.reset();
    if (std::exchange(deliverFirstNow_, false)) {
      mailbox_->deliverErrorNow(sequence, std::move(error));
    } else {
      mailbox_->putError(sequence, std::move(error));
    }
  }

  void didCancel() override { mailbox_->cancel(); }

 private:
  void publish(std::uint64_t sequence, Value value) {
    std::lock_guard lock(publishMutex_);
    if (sequence < lastSequence_) return;
    lastSequence_ = sequence;
    if constexpr (std::equality_comparable<Value> && std::copy_constructible<Value>) {
      if (removeDuplicates_) {
        if (lastValue_ && *lastValue_ == value) return;
        lastValue_ = value;
      }
    }
    if (std::exchange(deliverFirstNow_, false)) {
      mailbox_->deliverNow(sequence, std::move(value));
    } else {
      mailbox_->put(sequence, std::move(value));
    }
  }

  std::function<Value(Connection&)> fetch_;
  bool removeDuplicates_;
  std::mutex publishMutex_;
  bool deliverFirstNow_;
  std::uint64_t lastSequence_ = 0;
  std::optional<Value> lastValue_;
  std::shared_ptr<Mailbox<Value>> mailbox_;
};

}  // namespace detail

// An observed query: `fetch` runs on a reader connection (in one read
// transaction) at start and after each commit that changed a table it read.
template <class Value>
class ValueObservation {
 public:
  explicit ValueObservation(std::function<Value(Connection&)> fetch) : fetch_(std::move(fetch)) {}

  // Drops a value equal to the one delivered before it.
  ValueObservation removingDuplicates() const
    requires std::equality_comparable<Value> && std::copy_constructible<Value>
  {
    ValueObservation copy = *this;
    copy.removeDuplicates_ = true;
    return copy;
  }

  // Starts observing. `onValue` and `onError` run on `queue`; a fetch that
  // throws delivers its exception (logged when `onError` is unset) and the
  // observation goes on: the next commit that may matter fetches again.
  // Once the token's `cancel` returns on `queue`, no value is delivered.
  ObservationToken start(const Database& database, DeliveryQueue queue,
                         std::function<void(const Value&)> onValue,
                         std::function<void(std::exception_ptr)> onError = {},
                         ObservationScheduling scheduling = ObservationScheduling::async) const {
    return startHandingOver(database, std::move(queue), std::function<void(Value&&)>(std::move(onValue)),
                            std::move(onError), scheduling);
  }

  // As `start`, but each value is handed over to `onValue`, which may keep
  // it without copying it: for large values, whose copies would load the
  // consumer's queue.
  ObservationToken startHandingOver(const Database& database, DeliveryQueue queue,
                                    std::function<void(Value&&)> onValue,
                                    std::function<void(std::exception_ptr)> onError = {},
                                    ObservationScheduling scheduling = ObservationScheduling::async) const {
    auto mailbox = std::make_shared<detail::Mailbox<Value>>(std::move(queue), std::move(onValue),
                                                            std::move(onError));
    auto observation = std::make_shared<detail::TypedObservation<Value>>(
        database, fetch_, removeDuplicates_, scheduling == ObservationScheduling::immediate,
        std::move(mailbox));
    observation->start(scheduling);
    return ObservationToken([observation] { observation->cancel(); });
  }

  // Starts observing, delivering on the main queue.
  ObservationToken startOnMainQueue(const Database& database,
                                    std::function<void(const Value&)> onValue,
                                    std::function<void(std::exception_ptr)> onError = {},
                                    ObservationScheduling scheduling = ObservationScheduling::async) const {
    return start(database, mainQueueDelivery(), std::move(onValue), std::move(onError), scheduling);
  }

 private:
  std::function<Value(Connection&)> fetch_;
  bool removeDuplicates_ = false;
};

// A request that equal requests may share one observation for: a value
// type, equatable and hashable, with `fetch(Connection&) const`.
template <class Request>
concept ObservableRequest = requires(const Request& request, Connection& connection) {
  typename Request::Value;
  { request.fetch(connection) } -> std::convertible_to<typename Request::Value>;
  { std::hash<Request>{}(request) } -> std::convertible_to<std::size_t>;
  { request == request } -> std::convertible_to<bool>;
};

namespace detail {

class SharedObservationBase {
 public:
  virtual ~SharedObservationBase() = default;
  virtual bool matches(const std::type_info& type, const void* request) const = 0;
};

template <class Request>
class SharedObservation final : public SharedObservationBase,
                                public std::enable_shared_from_this<SharedObservation<Request>> {
 public:
  using Value = typename Request::Value;

  explicit SharedObservation(Request request) : request_(std::move(request)) {}

  bool matches(const std::type_info& type, const void* request) const override {
    return type == typeid(Request) && *static_cast<const Request*>(request) == request_;
  }

  // Adds a subscriber; answers its id and the newest value to catch up with.
  std::pair<std::uint64_t, std::optional<std::pair<std::uint64_t, Value>>> subscribe(
      std::shared_ptr<Mailbox<Value>> mailbox) {
    std::lock_guard lock(mutex_);
    std::uint64_t id = ++nextSubscriberID_;
    subscribers_.emplace(id, std::move(mailbox));
    std::optional<std::pair<std::uint64_t, Value>> latest;
    if (latest_) latest.emplace(sequence_, *latest_);
    return {id, std::move(latest)};
  }

  void unsubscribe(std::uint64_t id) {
    std::shared_ptr<Mailbox<Value>> mailbox;
    {
      std::lock_guard lock(mutex_);
      auto it = subscribers_.find(id);
      if (it == subscribers_.end()) return;
      mailbox = std::move(it->second);
      subscribers_.erase(it);
    }
    mailbox->cancel();
  }

  bool isUnused() const {
    std::lock_guard lock(mutex_);
    return subscribers_.empty();
  }

  void start(const Database& database) {
    ValueObservation<Value> observation(
        [request = request_](Connection& connection) -> Value { return request.fetch(connection); });
    if constexpr (std::equality_comparable<Value> && std::copy_constructible<Value>) {
      observation = observation.removingDuplicates();
    }
    std::weak_ptr<SharedObservation> weak = this->shared_from_this();
    auto token = observation.start(
        database, [](std::function<void()> deliver) { deliver(); },
        [weak](const Value& value) {
          if (auto self = weak.lock()) self->fanOut(value);
        },
        [weak](std::exception_ptr error) {
          if (auto self = weak.lock()) self->fanOutError(std::move(error));
        });
    std::lock_guard lock(mutex_);
    underlying_ = std::move(token);
  }

  void stop() {
    ObservationToken token;
    {
      std::lock_guard lock(mutex_);
      token = std::move(underlying_);
    }
    token.cancel();
  }

 private:
  void fanOut(const Value& value) {
    std::vector<std::shared_ptr<Mailbox<Value>>> subscribers;
    std::uint64_t sequence;
    {
      std::lock_guard lock(mutex_);
      latest_ = value;
      sequence = ++sequence_;
      for (auto& [id, mailbox] : subscribers_) subscribers.push_back(mailbox);
    }
    for (auto& mailbox : subscribers) mailbox->put(sequence, value);
  }

  void fanOutError(std::exception_ptr error) {
    std::vector<std::shared_ptr<Mailbox<Value>>> subscribers;
    std::uint64_t sequence;
    {
      std::lock_guard lock(mutex_);
      latest_.reset();
      sequence = ++sequence_;
      for (auto& [id, mailbox] : subscribers_) subscribers.push_back(mailbox);
    }
    for (auto& mailbox : subscribers) mailbox->putError(sequence, error);
  }

  Request request_;
  mutable std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<Mailbox<Value>>> subscribers_;
  std::uint64_t nextSubscriberID_ = 0;
  std::optional<Value> latest_;
  std::uint64_t sequence_ = 0;
  ObservationToken underlying_;
};

}  // namespace detail

// Observes `request`, sharing one observation (one fetch per change) with
// every other subscriber of an equal request on the same database. A late
// subscriber first receives the newest value already fetched. Consecutive
// equal values are dropped when Value is equatable. The shared observation
// ends with its last subscriber.
template <ObservableRequest Request>
ObservationToken observeShared(const Database& database, const Request& request,
                               DeliveryQueue queue,
                               std::function<void(const typename Request::Value&)> onValue,
                               std::function<void(std::exception_ptr)> onError = {}) {
  using Value = typename Request::Value;
  using Shared = detail::SharedObservation<Request>;
  auto mailbox = std::make_shared<detail::Mailbox<Value>>(std::move(queue), std::move(onValue),
                                                          std::move(onError));
  std::size_t hash = std::hash<Request>{}(request);
  std::uint64_t subscriberID = 0;
  std::optional<std::pair<std::uint64_t, Value>> latest;
  auto [base, isNew] = database.impl()->sharedObservation(
      hash,
      [&](detail::SharedObservationBase& candidate) {
        return candidate.matches(typeid(Request), &request);
      },
      [&]() -> std::shared_ptr<detail::SharedObservationBase> {
        return std::make_shared<Shared>(request);
      },
      [&](detail::SharedObservationBase& observation) {
        auto [id, newest] = static_cast<Shared&>(observation).subscribe(mailbox);
        subscriberID = id;
        latest = std::move(newest);
      });
  auto shared = std::static_pointer_cast<Shared>(base);
  if (isNew) shared->start(database);
  if (latest) mailbox->put(latest->first, std::move(latest->second));

  std::weak_ptr<detail::DatabaseImpl> weakDatabase = database.impl();
  return ObservationToken([shared, subscriberID, hash, weakDatabase] {
    shared->unsubscribe(subscriberID);
    auto impl = weakDatabase.lock();
    bool retired = !impl || impl->retireSharedObservation(hash, *shared,
                                                          [&] { return shared->isUnused(); });
    if (retired) shared->stop();
  });
}

}  // namespace pelora
