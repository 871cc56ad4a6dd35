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
//
// A consumer that spends its life waiting (an observer that follows a value
// for as long as a window is open) need not hold a thread for it:
// `forEachValue` consumes a stream on the task pool one value at a time and
// gives its thread back whenever nothing is buffered.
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

// Told that a stream which had nothing to give may have something now (a
// value, or its end). Called once per registration, on any thread and
// possibly under the stream's locks: it only schedules work.
class StreamWaker {
 public:
  virtual ~StreamWaker() = default;
  virtual void wake() noexcept = 0;
};

// The answer of a read that does not wait.
template <class T>
struct StreamPoll {
  enum class Kind {
    value,        // `value` holds the next value
    ended,        // the stream has ended (an error it ended with is thrown instead)
    pending,      // nothing yet: the waker is called once when that may change
    unsupported,  // this source can only be read by waiting
  };
  Kind kind = Kind::unsupported;
  std::optional<T> value;

  static StreamPoll ready(T value) { return StreamPoll{Kind::value, std::optional<T>(std::move(value))}; }
  static StreamPoll of(Kind kind) { return StreamPoll{kind, std::nullopt}; }
  // The same answer for another value type; not for `value`.
  template <class U>
  StreamPoll<U> without() const {
    return StreamPoll<U>::of(static_cast<typename StreamPoll<U>::Kind>(kind));
  }
};

template <class T>
struct StreamSource {
  virtual ~StreamSource() = default;
  virtual std::optional<T> next() = 0;
  virtual void cancel() = 0;
  // The next value if one is buffered, or the end; otherwise registers
  // `waker` (replacing an earlier one) and answers `pending`. A source that
  // cannot tell without waiting answers `unsupported`.
  virtual StreamPoll<T> poll(const std::shared_ptr<StreamWaker>&) {
    return StreamPoll<T>::of(StreamPoll<T>::Kind::unsupported);
  }
};

template <class T>
class StreamChannel {
 public:
  explicit StreamChannel(AsyncStreamBuffering buffering) : buffering_(buffering) {}

  AsyncStreamYieldResult yield(T value) {
    std::unique_lock lock(mutex_);
    if (terminated_) return AsyncStreamYieldResult::terminated;
    if (waker_) {
      // A consumer that polled and found nothing takes this value as a
      // waiting one would, whatever the buffering policy: the buffer was
      // empty when it polled.
      buffer_.push_back(std::move(value));
      std::exchange(waker_, nullptr)->wake();
      return AsyncStreamYieldResult::enqueued;
    }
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

  StreamPoll<T> poll(const std::shared_ptr<StreamWaker>& waker) {
    std::unique_lock lock(mutex_);
    if (!buffer_.empty()) {
      auto polled = StreamPoll<T>::ready(std::move(buffer_.front()));
      buffer_.pop_front();
      return polled;
    }
    if (terminated_) {
      if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
      return StreamPoll<T>::of(StreamPoll<T>::Kind::ended);
    }
    waker_ = waker;
    return StreamPoll<T>::of(StreamPoll<T>::Kind::pending);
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
      if (waker_) std::exchange(waker_, nullptr)->wake();
      handler = std::move(onTermination_);
    }
    if (handler) handler(how);
  }

  mutable std::mutex mutex_;
  const AsyncStreamBuffering buffering_;
  std::deque<T> buffer_;
  std::deque<std::pair<Waiter*, std::optional<T>*>> consumers_;
  // The consumer that polled and found nothing, if any.
  std::shared_ptr<StreamWaker> waker_;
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
  StreamPoll<T> poll(const std::shared_ptr<StreamWaker>& waker) override { return channel_->poll(waker); }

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

  // A read that does not wait (see StreamSource::poll); for consumers that
  // hold no thread, `forEachValue`.
  detail::StreamPoll<T> poll(const std::shared_ptr<detail::StreamWaker>& waker) { return source_->poll(waker); }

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
    detail::StreamPoll<T> poll(const std::shared_ptr<detail::StreamWaker>& waker) override {
      std::unique_lock lock(mutex);
      if (cancelled) return detail::StreamPoll<T>::of(detail::StreamPoll<T>::Kind::ended);
      if (!inner) inner.emplace(make());
      auto stream = *inner;
      lock.unlock();
      return stream.poll(waker);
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
    detail::StreamPoll<U> poll(const std::shared_ptr<detail::StreamWaker>& waker) override {
      auto polled = upstream->poll(waker);
      if (polled.kind != detail::StreamPoll<T>::Kind::value) return polled.template without<U>();
      return detail::StreamPoll<U>::ready(transform(std::move(*polled.value)));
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
    detail::StreamPoll<T> poll(const std::shared_ptr<detail::StreamWaker>& waker) override {
      for (;;) {
        auto polled = upstream->poll(waker);
        if (polled.kind != detail::StreamPoll<T>::Kind::value || predicate(std::as_const(*polled.value)))
          return polled;
      }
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
    detail::StreamPoll<T> poll(const std::shared_ptr<detail::StreamWaker>& waker) override {
      for (;;) {
        auto polled = upstream->poll(waker);
        if (polled.kind != detail::StreamPoll<T>::Kind::value) return polled;
        if (last && equal(std::as_const(*last), std::as_const(*polled.value))) continue;
        last = polled.value;
        return polled;
      }
    }
    void cancel() override { upstream->cancel(); }
    std::shared_ptr<detail::StreamSource<T>> upstream;
    F equal;
    std::optional<T> last;
  };

  std::shared_ptr<detail::StreamSource<T>> source_;
};

namespace detail {

// The part of a thread-less consumer that does not depend on the value type:
// its task, its context, and the scheduling of its drains. A drain runs on
// the pool, in the context of the code that started the consumer (its
// task-locals, the consumer's own stop token, its blocking observer), reads
// what the stream has without waiting, and returns once the stream has
// nothing more; a wake schedules the next. Drains of one consumer never
// overlap: a wake during a drain makes that drain look again before it ends.
// To a blocking observer a consumer is one unit that stops between drains,
// as a task stops while it waits. The drains of a consumer started on the
// main thread hand values on to what a window follows: they are interactive
// work of the task pool, which runs them even while every other thread waits.
class ThreadlessConsumer : public StreamWaker, public std::enable_shared_from_this<ThreadlessConsumer> {
 public:
  ThreadlessConsumer();
  ~ThreadlessConsumer() override;
  void wake() noexcept override { schedule(); }
  // Schedules the first drain and follows the task's cancellation; answers
  // the task that ends with the consumer.
  Task<void> start();

 protected:
  // Reads until the stream has nothing (then returns) or ends (then calls
  // `end`). Not called again once ended.
  virtual void drain() = 0;
  // Ends the consumer: its task finishes with `error`. Called by `drain`.
  void end(std::exception_ptr error);
  bool stopRequested() const noexcept { return token_.stop_requested(); }
  std::shared_ptr<StreamWaker> waker() { return shared_from_this(); }

 private:
  void schedule() noexcept;
  void runDrains();

  std::shared_ptr<TaskState<void>> state_;
  std::stop_token token_;
  TaskLocalContext context_;
  std::shared_ptr<BlockingObserver> observer_;
  const bool interactive_;
  std::unique_ptr<std::stop_callback<std::function<void()>>> onStop_;
  // Wakes not yet looked at; a drain is scheduled or running while nonzero.
  std::atomic<unsigned> requests_{0};
  bool ended_ = false;  // read and written by drains only
};

template <class T, class OnValue, class OnEnd>
class StreamConsumer final : public ThreadlessConsumer {
 public:
  StreamConsumer(AsyncStream<T> stream, OnValue onValue, OnEnd onEnd)
      : stream_(std::move(stream)), onValue_(std::move(onValue)), onEnd_(std::move(onEnd)) {}

 private:
  using Kind = typename StreamPoll<T>::Kind;

  void drain() override {
    std::exception_ptr error;
    const auto self = waker();  // taken once: each poll would count a reference up and down
    try {
      for (;;) {
        auto polled = stream_->poll(self);
        if (polled.kind == Kind::value) {
          (*onValue_)(std::move(*polled.value));
          continue;
        }
        if (polled.kind == Kind::pending) {
          if (!stopRequested()) return;
          // Cancelled while waiting, as a waiting `next` would be: the stream
          // ends, and what comes after it runs.
          stream_->cancel();
        } else if (polled.kind == Kind::unsupported) {
          // A source that can only be waited for holds this thread.
          while (auto value = stream_->next()) (*onValue_)(std::move(*value));
        }
        break;
      }
    } catch (...) {
      error = std::current_exception();
      stream_->cancel();
    }
    std::exception_ptr failure;
    try {
      (*onEnd_)(error);
    } catch (...) {
      failure = std::current_exception();
    }
    // What they hold ends before the task does, as a body's captures do.
    stream_.reset();
    onValue_.reset();
    onEnd_.reset();
    end(failure);
  }

  std::optional<AsyncStream<T>> stream_;
  std::optional<OnValue> onValue_;
  std::optional<OnEnd> onEnd_;
};

}  // namespace detail

// Consumes `stream` on the task pool without holding a thread while it
// waits, as a task that runs
//   try { for (auto& value : stream) onValue(value); } catch (...) { error = current; }
//   onEnd(error);
// would: `onValue(T)` for each value, one at a time and in order, then
// `onEnd(std::exception_ptr)` once: null when the stream finished or was
// cancelled (`isCancelled()` tells which), else the error it finished with or
// that `onValue` threw (which also cancels the stream). Both run with the
// task-locals in force here and with the answered task's own stop token;
// the task ends after `onEnd`, with the error `onEnd` throws. Cancelling the
// task cancels the stream at its next wait, as it would a waiting `next`.
// Between values the consumer holds no thread. Started on the main thread,
// it runs as interactive work (see TaskPool.h): `onValue` hands a value on
// and must not wait for long.
template <class T, class OnValue, class OnEnd>
Task<void> forEachValue(AsyncStream<T> stream, OnValue onValue, OnEnd onEnd) {
  auto consumer = std::make_shared<detail::StreamConsumer<T, OnValue, OnEnd>>(std::move(stream), std::move(onValue),
                                                                             std::move(onEnd));
  return consumer->start();
}

// The same; the task ends with the stream's (or `onValue`'s) error.
template <class T, class OnValue>
Task<void> forEachValue(AsyncStream<T> stream, OnValue onValue) {
  return forEachValue(std::move(stream), std::move(onValue), [](std::exception_ptr error) {
    if (error) std::rethrow_exception(error);
  });
}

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
      pumps->add(forEachValue(
          std::move(stream), [continuation](T value) { continuation.yield(std::move(value)); },
          [continuation, remaining](std::exception_ptr error) {
            if (error) {
              continuation.finish(std::move(error));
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
      return forEachValue(
          std::move(stream),
          [latest, continuation, store](auto value) {
            std::unique_lock lock(latest->mutex);
            store(*latest, std::move(value));
            if (latest->a && latest->b) {
              // Yield under the lock so pairs leave in the order they formed.
              continuation.yield(std::pair<A, B>(*latest->a, *latest->b));
            }
          },
          [latest, continuation, hasOwn](std::exception_ptr error) {
            if (error) {
              continuation.finish(std::move(error));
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
