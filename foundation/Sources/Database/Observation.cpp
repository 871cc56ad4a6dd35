#include "Database/Observation.h"

#include <algorithm>
#include <chrono>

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

void ObservationCore::fetchTogether(const std::shared_ptr<DatabaseImpl>& database,
                                    const std::vector<std::shared_ptr<ObservationCore>>& observations) {
  struct Pending {
    ObservationCore* observation;
    std::uint64_t sequence;
    FetchOutcome outcome;
    bool ran = false;
  };
  // Every fetch of the batch counts as running before the transaction takes
  // its snapshot, so that a commit meanwhile is weighed by each.
  std::vector<Pending> pending;
  pending.reserve(observations.size());
  for (const auto& observation : observations) {
    if (const auto sequence = observation->beginFetch(database))
      pending.push_back(Pending{observation.get(), *sequence, {}});
  }
  if (pending.empty()) return;
  // Those whose last fetch took the bound come last, each alone in its
  // transaction; the order is otherwise kept.
  std::stable_partition(pending.begin(), pending.end(), [](const Pending& each) {
    return each.observation->lastFetchDuration_ < sharedReadBound;
  });
  for (std::size_t first = 0; first < pending.size();) {
    std::size_t end = first;
    bool ended = false;  // the transaction ended before the fetches did
    std::exception_ptr readError;
    try {
      database->read([&](Connection& connection) {
        const auto begun = std::chrono::steady_clock::now();
        while (end < pending.size()) {
          // An error that ended the transaction leaves the rest to a read of
          // their own: outside it their statements would see different states.
          if (!connection.isInsideTransaction()) {
            ended = true;
            return;
          }
          auto& each = pending[end];
          if (end > first && each.observation->lastFetchDuration_ >= sharedReadBound) return;
          each.observation->fetchIn(connection, each.sequence, each.outcome);
          each.ran = true;
          ++end;
          if (std::chrono::steady_clock::now() - begun >= sharedReadBound) return;
        }
      });
    } catch (...) {
      readError = std::current_exception();
    }
    // After an error, what is left is settled here as before: the fetches
    // that did not run are queued again, or take the read's error.
    const std::size_t last = readError || ended ? pending.size() : end;
    for (std::size_t i = first; i < last; ++i) {
      auto& each = pending[i];
      if (readError) {
        each.outcome = FetchOutcome{std::move(each.outcome.region), {}, readError};
      } else if (!each.ran) {
        each.observation->fetchAgain(database);
        continue;
      }
      each.observation->finishFetch(database, each.sequence, std::move(each.outcome));
    }
    first = last;
  }
}

}  // namespace pelora::detail
