// AsyncStream<T>: a closable channel from producers to one consumer.
//
//   auto [stream, continuation] = AsyncStream<int>::makeStream();
//   continuation.onTermination([](AsyncStreamTermination) { stopProducing(); });
//   Task producer([continuation] { for (...) continuation.yield(value); continuation.finish(); });
//   for (int value : stream) use(value);      // ends on finish or cancellation
//
// Producers never block: the buffering policy decides what happens to a value
// nobody is waiting for (kept without bound, only the newest N kept, or only
// the oldest N kept). A consumer waiting in `next` receives a value directly.
//
// The stream ends
//   - when a producer calls `finish` (or `finish(error)`, which `next`
//     rethrows once the buffered values are consumed), or when the last copy
//     of the continuation is dropped: termination `finished`;
//   - when the consumer's task is cancelled while it waits, when it calls
//     `cancel`, or when the last copy of the stream is dropped: termination
//     `cancelled`; buffered values are dropped and producers' yields answer
//     `terminated`.
// The termination callback runs once, on the thread that ended the stream.
//
// `map`, `filter` and `removeDuplicates` transform lazily on the consumer's
// thread; `merge` and `combineLatest` start their tasks when iteration starts
// (with the consumer's task-locals) and stop them when the result ends.
// Timing operators (debounce, throttle) live with the clocks.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <vector>

#include "Concurrency/Blocking.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Task.h"

namespace pelora {

enum class AsyncStreamTermination { finished, cancelled };

enum class AsyncStreamYieldResult {
  enqueued,    // buffered or handed to the waiting consumer
  dropped,     // the buffer was full: this value (oldest-kept) or the oldest buffered one (newest-kept) was dropped
  terminated,  // the stream has ended; the value was dropped
};

struct AsyncStreamBuffering {
  enum class Policy { unbounded, bufferingOldest, bufferingNewest };
  Policy policy = Policy::unbounded;
  std::size_t limit = 0;

  static constexpr AsyncStreamBuffering unbounded() { return {}; }
  // Keeps at most `limit` values, dropping new ones when full.
  static constexpr AsyncStreamBuffering bufferingOldest(std::size_t limit) { return {Policy::bufferingOldest, limit}; }
  // Keeps at most `limit` values, dropping the oldest when full;
  // `bufferingNewest(1)` keeps only the latest value.
  static constexpr AsyncStreamBuffering bufferingNewest(std::size_t limit) { return {Policy::bufferingNewest, limit}; }
};

namespace detail {

template <class T>
struct StreamSource {
  virtual ~StreamSource() = default;
  virtual std::optional<T> next() = 0;
  virtual void cancel() = 0;
};

template <class T>
class StreamChannel {
 public:
  explicit StreamChannel(AsyncStreamBuffering buffering) : buffering_(buffering) {}

  AsyncStreamYieldResult yield(T value) {
    std::unique_lock lock(mutex_);
    if (terminated_) return AsyncStreamYieldResult::terminated;
    while (!consumers_.empty()) {
      auto [waiter, slot] = consumers_.front();
      consumers_.pop_front();
      if (waiter->wake()) {
        slot->emplace(std::move(value));
        return AsyncStreamYieldResult::enqueued;
      }
    }
    switch (buffering_.policy) {
      case AsyncStreamBuffering::Policy::unbounded:
        buffer_.push_back(std::move(value));
        return AsyncStreamYieldResult::enqueued;
      case AsyncStreamBuffering::Policy::bufferingOldest:
        if (buffer_.size() >= buffering_.limit) return AsyncStreamYieldResult::dropped;
        buffer_.push_back(std::move(value));
        return AsyncStreamYieldResult::enqueued;
      case AsyncStreamBuffering::Policy::bufferingNewest:
        if (buffering_.limit == 0) return AsyncStreamYieldResult::dropped;
        buffer_.push_back(std::move(value));
        if (buffer_.size() > buffering_.limit) {
          buffer_.pop_front();
          return AsyncStreamYieldResult::dropped;
        }
        return AsyncStreamYieldResult::enqueued;
    }
    return AsyncStreamYieldResult::enqueued;
  }

  void finish(std::exception_ptr error) { terminate(AsyncStreamTermination::finished, std::move(error)); }
  void cancel() { terminate(AsyncStreamTermination::cancelled, nullptr); }

  void setOnTermination(std::function<void(AsyncStreamTermination)> handler) {
    std::unique_lock lock(mutex_);
    if (terminated_) {
      auto how = termination_;
      lock.unlock();
      if (handler) handler(how);
      return;
    }
    onTermination_ = std::move(handler);
  }

  bool isTerminated() const {
    std::lock_guard lock(mutex_);
    return terminated_;
  }

  std::optional<T> next() {
    const auto token = currentStopToken();
    std::unique_lock lock(mutex_);
    for (;;) {
      if (!buffer_.empty()) {
        std::optional<T> value(std::move(buffer_.front()));
        buffer_.pop_front();
        return value;
      }
      if (terminated_) {
        if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
        return std::nullopt;
      }
      std::optional<T> slot;
      Waiter waiter;
      consumers_.emplace_back(&waiter, &slot);
      const auto outcome = waiter.wait(lock, token);
      if (outcome == Waiter::Outcome::woken) {
        if (slot) return slot;
        continue;  // woken by the end of the stream
      }
      std::erase_if(consumers_, [&](const auto& entry) { return entry.first == &waiter; });
      lock.unlock();
      cancel();
      return std::nullopt;
    }
  }

 private:
  void terminate(AsyncStreamTermination how, std::exception_ptr error) {
    std::function<void(AsyncStreamTermination)> handler;
    {
      std::lock_guard lock(mutex_);
      if (terminated_) return;
      terminated_ = true;
      termination_ = how;
      error_ = std::move(error);
      if (how == AsyncStreamTermination::cancelled) buffer_.clear();
      for (auto& [waiter, slot] : consumers_) waiter->wake();
      consumers_.clear();
      handler = std::move(onTermination_);
    }
    if (handler) handler(how);
  }

  mutable std::mutex mutex_;
  const AsyncStreamBuffering buffering_;
  std::deque<T> buffer_;
  std::deque<std::pair<Waiter*, std::optional<T>*>> consumers_;
  bool terminated_ = false;
  AsyncStreamTermination termination_ = AsyncStreamTermination::finished;
  std::exception_ptr error_;
  std::function<void(AsyncStreamTermination)> onTermination_;
};

// The consumer's side of a channel; dropping it cancels the stream.
template <class T>
class ChannelSource final : public StreamSource<T> {
 public:
  explicit ChannelSource(std::shared_ptr<StreamChannel<T>> channel) : channel_(std::move(channel)) {}
  ~ChannelSource() override { channel_->cancel(); }
  std::optional<T> next() override { return channel_->next(); }
  void cancel() override { channel_->cancel(); }

 private:
  std::shared_ptr<StreamChannel<T>> channel_;
};

// Shared by the copies of one continuation; dropping the last one finishes.
template <class T>
struct ProducerHandle {
  explicit ProducerHandle(std::shared_ptr<StreamChannel<T>> channel) : channel(std::move(channel)) {}
  ~ProducerHandle() { channel->finish(nullptr); }
  std::shared_ptr<StreamChannel<T>> channel;
};

}  // namespace detail

template <class T>
class AsyncStream {
 public:
  using Element = T;
  using Termination = AsyncStreamTermination;
  using YieldResult = AsyncStreamYieldResult;
  using Buffering = AsyncStreamBuffering;

  // The producer's side. Cheap to copy; safe from any thread.
  class Continuation {
   public:
    YieldResult yield(T value) const { return handle_->channel->yield(std::move(value)); }
    void finish() const { handle_->channel->finish(nullptr); }
    // Ends the stream with an error, which the consumer's `next` throws after
    // the buffered values.
    void finish(std::exception_ptr error) const { handle_->channel->finish(std::move(error)); }
    // Sets the callback run once when the stream ends; at once if it has.
    void onTermination(std::function<void(Termination)> handler) const {
      handle_->channel->setOnTermination(std::move(handler));
    }
    bool isTerminated() const { return handle_->channel->isTerminated(); }

   private:
    friend class AsyncStream;
    explicit Continuation(std::shared_ptr<detail::ProducerHandle<T>> handle) : handle_(std::move(handle)) {}
    std::shared_ptr<detail::ProducerHandle<T>> handle_;
  };

  struct Pair {
    AsyncStream stream;
    Continuation continuation;
  };

  // A stream and its continuation.
  static Pair makeStream(Buffering buffering = Buffering::unbounded()) {
    auto channel = std::make_shared<detail::StreamChannel<T>>(buffering);
    return Pair{AsyncStream(std::make_shared<detail::ChannelSource<T>>(channel)),
                Continuation(std::make_shared<detail::ProducerHandle<T>>(channel))};
  }

  // A stream whose continuation is handed to `build` at once.
  template <class F>
    requires std::is_invocable_v<F&, Continuation>
  explicit AsyncStream(F&& build, Buffering buffering = Buffering::unbounded()) {
    auto pair = makeStream(buffering);
    source_ = std::move(pair.stream.source_);
    std::forward<F>(build)(std::move(pair.continuation));
  }

  // A stream that has already finished.
  static AsyncStream finished() {
    auto pair = makeStream();
    pair.continuation.finish();
    return std::move(pair.stream);
  }

  // A stream of `values`, then finished.
  static AsyncStream of(std::vector<T> values) {
    auto pair = makeStream();
    for (auto& value : values) pair.continuation.yield(std::move(value));
    pair.continuation.finish();
    return std::move(pair.stream);
  }

  // Builds the stream on first `next`, on the consumer's thread and with its
  // task-locals; for operators that start tasks.
  static AsyncStream deferred(std::function<AsyncStream()> make) {
    return AsyncStream(std::make_shared<DeferredSource>(std::move(make)));
  }

  // The next value; nothing once the stream has ended or when the calling
  // task is cancelled while waiting (which also ends the stream). Rethrows
  // the error the stream finished with. One consumer at a time.
  std::optional<T> next() { return source_->next(); }

  // Ends the stream from the consumer's side.
  void cancel() { source_->cancel(); }

  // Iteration: `for (auto& value : stream)`.
  class Iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = T*;
    using reference = T&;

    Iterator() = default;
    explicit Iterator(AsyncStream* stream) : stream_(stream) { advance(); }
    T& operator*() { return *current_; }
    T* operator->() { return &*current_; }
    Iterator& operator++() {
      advance();
      return *this;
    }
    void operator++(int) { advance(); }
    friend bool operator==(const Iterator& iterator, std::default_sentinel_t) { return !iterator.current_; }

   private:
    void advance() { current_ = stream_->next(); }
    AsyncStream* stream_ = nullptr;
    std::optional<T> current_;
  };
  Iterator begin() { return Iterator(this); }
  std::default_sentinel_t end() { return {}; }

  // Each value transformed by `transform`.
  template <class F>
  auto map(F transform) const -> AsyncStream<std::decay_t<std::invoke_result_t<F&, T>>> {
    using U = std::decay_t<std::invoke_result_t<F&, T>>;
    return AsyncStream<U>::fromSource(
        std::make_shared<MapSource<U, F>>(source_, std::move(transform)));
  }

  // Only the values for which `predicate` holds.
  template <class F>
  AsyncStream filter(F predicate) const {
    return fromSource(std::make_shared<FilterSource<F>>(source_, std::move(predicate)));
  }

  // Drops a value equal (by `equal`) to the one passed on just before it.
  template <class F>
  AsyncStream removeDuplicates(F equal) const {
    return fromSource(std::make_shared<RemoveDuplicatesSource<F>>(source_, std::move(equal)));
  }
  AsyncStream removeDuplicates() const {
    return removeDuplicates([](const T& a, const T& b) { return a == b; });
  }

  // Values of all `streams` as they come; ends when all have ended, or with
  // the first error.
  static AsyncStream merge(std::vector<AsyncStream> streams);

  static AsyncStream fromSource(std::shared_ptr<detail::StreamSource<T>> source) {
    return AsyncStream(std::move(source));
  }

 private:
  template <class>
  friend class AsyncStream;

  explicit AsyncStream(std::shared_ptr<detail::StreamSource<T>> source) : source_(std::move(source)) {}

  struct DeferredSource final : detail::StreamSource<T> {
    explicit DeferredSource(std::function<AsyncStream()> make) : make(std::move(make)) {}
    std::optional<T> next() override {
      std::unique_lock lock(mutex);
      if (cancelled) return std::nullopt;
      if (!inner) inner.emplace(make());
      auto stream = *inner;
      lock.unlock();
      return stream.next();
    }
    void cancel() override {
      std::unique_lock lock(mutex);
      cancelled = true;
      auto stream = std::move(inner);
      inner.reset();
      lock.unlock();
      if (stream) stream->cancel();
    }
    std::mutex mutex;
    std::function<AsyncStream()> make;
    std::optional<AsyncStream> inner;
    bool cancelled = false;
  };

  template <class U, class F>
  struct MapSource final : detail::StreamSource<U> {
    MapSource(std::shared_ptr<detail::StreamSource<T>> upstream, F transform)
        : upstream(std::move(upstream)), transform(std::move(transform)) {}
    std::optional<U> next() override {
      auto value = upstream->next();
      if (!value) return std::nullopt;
      return std::optional<U>(transform(std::move(*value)));
    }
    void cancel() override { upstream->cancel(); }
    std::shared_ptr<detail::StreamSource<T>> upstream;
    F transform;
  };

  template <class F>
  struct FilterSource final : detail::StreamSource<T> {
    FilterSource(std::shared_ptr<detail::StreamSource<T>> upstream, F predicate)
        : upstream(std::move(upstream)), predicate(std::move(predicate)) {}
    std::optional<T> next() override {
      while (auto value = upstream->next()) {
        if (predicate(std::as_const(*value))) return value;
      }
      return std::nullopt;
    }
    void cancel() override { upstream->cancel(); }
    std::shared_ptr<detail::StreamSource<T>> upstream;
    F predicate;
  };

  template <class F>
  struct RemoveDuplicatesSource final : detail::StreamSource<T> {
    RemoveDuplicatesSource(std::shared_ptr<detail::StreamSource<T>> upstream, F equal)
        : upstream(std::move(upstream)), equal(std::move(equal)) {}
    std::optional<T> next() override {
      while (auto value = upstream->next()) {
        if (last && equal(std::as_const(*last), std::as_const(*value))) continue;
        last = value;
        return value;
      }
      return std::nullopt;
    }
    void cancel() override { upstream->cancel(); }
    std::shared_ptr<detail::StreamSource<T>> upstream;
    F equal;
    std::optional<T> last;
  };

  std::shared_ptr<detail::StreamSource<T>> source_;
};

namespace detail {

// Tasks that feed one output stream; all cancelled when it ends.
class StreamPumps {
 public:
  void add(Task<void> task) {
    std::lock_guard lock(mutex_);
    if (cancelled_) task.cancel();
    tasks_.push_back(std::move(task));
  }
  void cancelAll() {
    std::lock_guard lock(mutex_);
    cancelled_ = true;
    for (auto& task : tasks_) task.cancel();
  }

 private:
  std::mutex mutex_;
  std::vector<Task<void>> tasks_;
  bool cancelled_ = false;
};

}  // namespace detail

template <class T>
AsyncStream<T> AsyncStream<T>::merge(std::vector<AsyncStream> streams) {
  return deferred([streams = std::move(streams)]() mutable {
    auto [output, continuation] = makeStream();
    auto pumps = std::make_shared<detail::StreamPumps>();
    continuation.onTermination([pumps](Termination) { pumps->cancelAll(); });
    auto remaining = std::make_shared<std::atomic<std::size_t>>(streams.size());
    if (streams.empty()) continuation.finish();
    for (auto& stream : streams) {
      pumps->add(Task<void>([stream = std::move(stream), continuation, remaining]() mutable {
        try {
          while (auto value = stream.next()) continuation.yield(std::move(*value));
        } catch (...) {
          continuation.finish(std::current_exception());
          return;
        }
        if (remaining->fetch_sub(1) == 1) continuation.finish();
      }));
    }
    return std::move(output);
  });
}

// Pairs of the latest values of `a` and `b`, from the moment both have
// produced one; ends when both have ended (or when one ends before producing
// anything), or with the first error.
template <class A, class B>
AsyncStream<std::pair<A, B>> combineLatest(AsyncStream<A> a, AsyncStream<B> b) {
  using Output = AsyncStream<std::pair<A, B>>;
  return Output::deferred([a = std::move(a), b = std::move(b)]() mutable {
    auto [output, continuation] = Output::makeStream();
    auto pumps = std::make_shared<detail::StreamPumps>();
    continuation.onTermination([pumps](AsyncStreamTermination) { pumps->cancelAll(); });
    struct Latest {
      std::mutex mutex;
      std::optional<A> a;
      std::optional<B> b;
      int running = 2;
    };
    auto latest = std::make_shared<Latest>();
    // Each side's pump: store its latest value, pass on a pair once both sides
    // have one, finish when it ends and the other has too or never can.
    auto pump = [latest, continuation](auto stream, auto store, auto hasOwn) mutable {
      return Task<void>([latest, continuation, stream = std::move(stream), store, hasOwn]() mutable {
        try {
          while (auto value = stream.next()) {
            std::unique_lock lock(latest->mutex);
            store(*latest, std::move(*value));
            if (latest->a && latest->b) {
              // Yield under the lock so pairs leave in the order they formed.
              continuation.yield(std::pair<A, B>(*latest->a, *latest->b));
            }
          }
        } catch (...) {
          continuation.finish(std::current_exception());
          return;
        }
        std::lock_guard lock(latest->mutex);
        if (--latest->running == 0 || !hasOwn(*latest)) continuation.finish();
      });
    };
    pumps->add(pump(std::move(a), [](Latest& l, A value) { l.a = std::move(value); },
                    [](const Latest& l) { return l.a.has_value(); }));
    pumps->add(pump(std::move(b), [](Latest& l, B value) { l.b = std::move(value); },
                    [](const Latest& l) { return l.b.has_value(); }));
    return std::move(output);
  });
}

}  // namespace pelora
