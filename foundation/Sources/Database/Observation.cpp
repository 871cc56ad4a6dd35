#include "Database/Observation.h"

#include <chrono>
#include <optional>
#include <vector>

#include "Concurrency/Executor.h"
#include "Database/detail/DatabaseImpl.h"
#include "Dependencies/BuiltinDependencies.h"
#include "IssueReporting/ErrorDescription.h"
#include "Logging/Logger.h"

namespace pelora {

DeliveryQueue deliveryQueue(std::shared_ptr<Executor> executor) {
  return [executor = std::move(executor)](std::function<void()> deliver) {
    executor->enqueue(std::move(deliver));
  };
}

DeliveryQueue mainQueueDelivery() {
  std::shared_ptr<Executor> mainQueue = dependency<MainQueueKey>();
  return deliveryQueue(std::move(mainQueue));
}

}  // namespace pelora

namespace pelora::detail {

void logObservationError(std::exception_ptr error) {
  static const Logger logger("DatabaseObservation");
  logger.error("Observed query failed: %s", describeError(error).c_str());
}

ObservationCore::ObservationCore(const Database& database) : database_(database.impl()) {}

ObservationCore::~ObservationCore() = default;

void ObservationCore::start(ObservationScheduling scheduling) {
  auto database = database_.lock();
  if (!database) return;
  // Registered before the first fetch starts, so that no commit between
  // the fetch's snapshot and the registration goes unseen.
  database->addObserver(shared_from_this());
  if (scheduling == ObservationScheduling::immediate) {
    runFetch();
  } else {
    database->queueFetches({shared_from_this()});
  }
}

void ObservationCore::cancel() {
  if (cancelled_.exchange(true)) return;
  if (auto database = database_.lock()) database->removeObserver(this);
  didCancel();
}

TableSet ObservationCore::region() const {
  std::lock_guard lock(mutex_);
  return region_;
}

void ObservationCore::scheduleFetch(const std::shared_ptr<DatabaseImpl>& database) {
  database->queueFetches({shared_from_this()});
}

bool ObservationCore::databaseDidCommit(const TableSet& changes) {
  std::lock_guard lock(mutex_);
  if (cancelled_) return false;
  switch (state_) {
    case State::fetching:
      // The running fetch may have taken its snapshot before this commit:
      // decide when it is done and its region is known.
      changesDuringFetch_.merge(changes);
      committedDuringFetch_ = true;
      return false;
    case State::idle:
      if (watchesEverything_ || region_.intersects(changes)) {
        state_ = State::scheduled;
        return true;
      }
      return false;
    case State::scheduled:
      return false;  // the coming fetch will see this commit
  }
  return false;
}

std::optional<std::uint64_t> ObservationCore::beginFetch(const std::shared_ptr<DatabaseImpl>& database) {
  std::lock_guard lock(mutex_);
  if (cancelled_ || !database) {
    state_ = State::idle;
    return std::nullopt;
  }
  state_ = State::fetching;
  changesDuringFetch_.clear();
  committedDuringFetch_ = false;
  return ++sequence_;
}

void ObservationCore::fetchIn(Connection& connection, std::uint64_t sequence, FetchOutcome& outcome) {
  const auto start = std::chrono::steady_clock::now();
  try {
    Connection::RegionRecording recording(connection, outcome.region);
    outcome.publish = fetch(connection, sequence);
  } catch (...) {
    outcome.error = std::current_exception();
  }
  lastFetchDuration_ = std::chrono::steady_clock::now() - start;
}

void ObservationCore::fetchAgain(const std::shared_ptr<DatabaseImpl>& database) {
  {
    std::lock_guard lock(mutex_);
    if (cancelled_) {
      state_ = State::idle;
      return;
    }
    state_ = State::scheduled;
  }
  scheduleFetch(database);
}

void ObservationCore::finishFetch(const std::shared_ptr<DatabaseImpl>& database, std::uint64_t sequence,
                                  FetchOutcome outcome) {
  // Before it can be queued again: a transaction whose snapshot is older
  // than this fetch's end must not take its next fetch.
  lastFetchEnded_ = database->fetchEnded();
  // A database that is closing ends its observations: the error of a fetch
  // it refused is not news for the observer.
  if (outcome.error && database->isClosing()) {
    std::lock_guard lock(mutex_);
    state_ = State::idle;
    return;
  }

  bool again = false;
  {
    std::lock_guard lock(mutex_);
    if (outcome.error) {
      region_.merge(outcome.region);
      watchesEverything_ = true;
    } else {
      region_ = std::move(outcome.region);
      watchesEverything_ = false;
    }
    again = !cancelled_ &&
            (watchesEverything_ ? committedDuringFetch_ : changesDuringFetch_.intersects(region_));
    state_ = again ? State::scheduled : State::idle;
  }
  // A later fetch may publish first; the sequence numbers keep the newest.
  if (outcome.error) {
    publishError(outcome.error, sequence);
  } else {
    outcome.publish();
  }
  if (again) scheduleFetch(database);
}

void ObservationCore::runFetch() {
  auto database = database_.lock();
  const auto sequence = beginFetch(database);
  if (!sequence) return;
  FetchOutcome outcome;
  try {
    database->read([&](Connection& connection) { fetchIn(connection, *sequence, outcome); });
  } catch (...) {
    outcome.error = std::current_exception();
  }
  finishFetch(database, *sequence, std::move(outcome));
}

void ObservationCore::fetchQueued(const std::shared_ptr<DatabaseImpl>& database) {
  struct Pending {
    std::shared_ptr<ObservationCore> observation;
    std::uint64_t sequence;
    FetchOutcome outcome;
    bool ran = false;
  };
  // Taken from the queue and begun, left for the next transaction.
  std::optional<Pending> carried;
  // The next observation that is not cancelled, begun.
  const auto takeNext = [&]() -> std::optional<Pending> {
    while (auto observation = database->takeQueuedFetch()) {
      if (const auto sequence = observation->beginFetch(database))
        return Pending{std::move(observation), *sequence, {}};
    }
    return std::nullopt;
  };
  for (;;) {
    std::vector<Pending> pending;
    // Counted before the transaction takes its snapshot, and the first
    // fetch begun before it too, so that a commit meanwhile is weighed.
    const std::uint64_t commits = database->commitsTold();
    const std::uint64_t opened = database->fetchesEnded();
    if (carried) {
      pending.push_back(std::move(*carried));
      carried.reset();
    } else if (auto first = takeNext()) {
      pending.push_back(std::move(*first));
    } else {
      return;
    }
    bool ended = false;  // the transaction ended before its fetches did
    std::exception_ptr readError;
    try {
      database->read([&](Connection& connection) {
        const auto begun = std::chrono::steady_clock::now();
        for (std::size_t i = 0;; ++i) {
          // An error that ended the transaction leaves the rest to a read of
          // their own: outside it their statements would see different states.
          if (!connection.isInsideTransaction()) {
            ended = true;
            return;
          }
          auto& each = pending[i];
          each.observation->fetchIn(connection, each.sequence, each.outcome);
          each.ran = true;
          if (std::chrono::steady_clock::now() - begun >= sharedReadBound) return;
          auto next = takeNext();
          if (!next) return;
          // Begun after the snapshot: it may read in it only if no commit
          // was told since before the snapshot (one told later finds it
          // fetching, and it fetches again if the commit touched its
          // tables), and if its last fetch ended before the snapshot: one
          // that ended later may have read a commit made after the
          // snapshot and not yet told to every observation (a commit is
          // told to them one after another), and a fetch in this older
          // snapshot would then publish an older value after it.
          if (database->commitsTold() != commits || next->observation->lastFetchEnded_ > opened ||
              next->observation->lastFetchDuration_ >= sharedReadBound) {
            carried = std::move(next);
            return;
          }
          pending.push_back(std::move(*next));
        }
      });
    } catch (...) {
      readError = std::current_exception();
    }
    for (auto& each : pending) {
      if (readError) {
        each.outcome = FetchOutcome{std::move(each.outcome.region), {}, readError};
      } else if (!each.ran) {
        each.observation->fetchAgain(database);
        continue;
      }
      each.observation->finishFetch(database, each.sequence, std::move(each.outcome));
    }
    // What the transaction's error left is queued again.
    if (carried && (readError || ended)) {
      carried->observation->fetchAgain(database);
      carried.reset();
    }
  }
}

}  // namespace pelora::detail
