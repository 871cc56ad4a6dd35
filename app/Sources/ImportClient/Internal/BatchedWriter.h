// Groups many small pieces of database work into few write transactions.
// Callers hand in one piece at a time and wait (`write`), or hand it in and
// go on, told of its end by a callback (`submit`); the writer collects what
// arrives within `interval` of the first piece, runs it all in one write
// transaction (each piece in a savepoint of its own, so a piece that throws
// is undone alone), tells `flushed` the results of the pieces that
// succeeded, in the order handed in, and only then lets every caller go on
// (or calls its callback): with success, with its own piece's error, or with
// the transaction's error when the transaction as a whole failed (then
// `flushed` is not called).
//
// A piece handed in while a transaction runs starts the next batch, with a
// flush task of its own. The writer never drops or retries a piece.
//
// `hurry` is for a caller that knows nothing more is coming for now (a queue
// whose last item in work ended): the batch waiting is written at once, or,
// when none waits, the next piece is, rather than a whole interval later.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <utility>
#include <variant>
#include <vector>

#include "Clocks/Clock.h"
#include "Concurrency/Actor.h"
#include "Concurrency/Cancellation.h"
#include "Concurrency/Continuation.h"
#include "Concurrency/Task.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "Database/DefaultDatabase.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"

namespace pelora {

template <class T>
class BatchedWriter : public std::enable_shared_from_this<BatchedWriter<T>> {
 public:
  using Work = std::function<T(Connection&)>;
  using Flushed = std::function<void(std::vector<T>)>;

  // The clock and the project database writer come from the registry
  // (`continuousClock`, `defaultDatabase`).
  static std::shared_ptr<BatchedWriter> make(Clock::Duration interval, Flushed flushed) {
    return std::shared_ptr<BatchedWriter>(new BatchedWriter(interval, std::move(flushed)));
  }

  // Returns once the piece has been written: normally, with the piece's own
  // error, or with the error of the whole transaction. Its result reaches
  // only `flushed`.
  void write(Work work) {
    withContinuation<void>([&](Continuation<void> continuation) {
      submit(std::move(work), [continuation](std::exception_ptr error) {
        if (error)
          continuation.resume(error);
        else
          continuation.resume();
      });
    });
  }

  // Hands the piece in and returns at once; `done` is called on the flush's
  // thread once the piece has been written, with no error, the piece's own,
  // or the whole transaction's, as `write` would return it. A caller that
  // need not wait holds no thread while its piece waits for the interval.
  void submit(Work work, std::function<void(std::exception_ptr)> done) {
    actor_.run([&] {
      pending_.push_back(Pending{std::move(work), std::move(done)});
      if (!flush_) {
        auto self = this->shared_from_this();
        pause_.emplace();
        if (std::exchange(hurried_, false)) pause_->request_stop();
        flush_.emplace([self, token = pause_->get_token()] { self->runFlush(token); });
      }
    });
  }

  // Writes the waiting batch now instead of at the end of its interval; with
  // none waiting (or one already being written), the next piece handed in
  // is written without waiting. Returns at once.
  void hurry() {
    actor_.run([&] {
      if (flush_ && pause_ && !pause_->stop_requested()) {
        pause_->request_stop();
      } else {
        hurried_ = true;
      }
    });
  }

  Clock::Duration interval() const { return interval_; }

 private:
  struct Pending {
    Work work;
    std::function<void(std::exception_ptr)> done;
  };

  BatchedWriter(Clock::Duration interval, Flushed flushed)
      : interval_(interval),
        flushed_(std::move(flushed)),
        clock_(dependency<ContinuousClockKey>()),
        database_(dependency<DefaultDatabaseKey>()) {}

  void runFlush(std::stop_token pause) {
    try {
      // The pause ends early when the writer is hurried.
      if (!pause.stop_requested()) withStopToken(pause, [&] { clock_->sleep(interval_); });
    } catch (...) {
      // An interrupted sleep writes at once.
    }
    std::vector<Pending> batch = actor_.run([&] {
      flush_.reset();
      pause_.reset();
      return std::exchange(pending_, {});
    });

    using Outcome = std::variant<T, std::exception_ptr>;
    std::vector<Outcome> outcomes;
    try {
      database_.write([&](Connection& connection) {
        outcomes.clear();
        outcomes.reserve(batch.size());
        for (auto& piece : batch) {
          try {
            outcomes.emplace_back(std::in_place_index<0>,
                                  connection.inSavepoint([&](Connection& c) { return piece.work(c); }));
          } catch (...) {
            // SQLite may have rolled the whole transaction back (a full
            // disk, an I/O error): the pieces before this one are gone with
            // it, and each piece after it would commit on its own. The flush
            // fails whole.
            if (!connection.isInsideTransaction()) throw;
            outcomes.emplace_back(std::in_place_index<1>, std::current_exception());
          }
        }
      });
    } catch (...) {
      auto error = std::current_exception();
      for (auto& piece : batch) piece.done(error);
      return;
    }

    std::vector<T> results;
    for (auto& outcome : outcomes)
      if (outcome.index() == 0) results.push_back(std::get<0>(outcome));
    if (flushed_) flushed_(std::move(results));
    for (std::size_t i = 0; i < batch.size(); ++i) {
      batch[i].done(outcomes[i].index() == 0 ? std::exception_ptr() : std::get<1>(outcomes[i]));
    }
  }

  const Clock::Duration interval_;
  const Flushed flushed_;
  const std::shared_ptr<Clock> clock_;
  const Database database_;

  Actor actor_;
  std::vector<Pending> pending_;        // isolated to `actor_`
  std::optional<Task<void>> flush_;     // isolated to `actor_`
  std::optional<std::stop_source> pause_;  // ends the waiting flush's pause; isolated to `actor_`
  bool hurried_ = false;                // the next flush does not pause; isolated to `actor_`
};

}  // namespace pelora
