#include "Database/Observation.h"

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
    database->postObservationJob([self = shared_from_this()] { self->runFetch(); });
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
  database->postObservationJob([self = shared_from_this()] { self->runFetch(); });
}

void ObservationCore::databaseDidCommit(const TableSet& changes) {
  bool schedule = false;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_) return;
    switch (state_) {
      case State::fetching:
        // The running fetch may have taken its snapshot before this commit:
        // decide when it is done and its region is known.
        changesDuringFetch_.merge(changes);
        committedDuringFetch_ = true;
        break;
      case State::idle:
        if (watchesEverything_ || region_.intersects(changes)) {
          state_ = State::scheduled;
          schedule = true;
        }
        break;
      case State::scheduled:
        break;  // the coming fetch will see this commit
    }
  }
  if (schedule) {
    if (auto database = database_.lock()) scheduleFetch(database);
  }
}

void ObservationCore::runFetch() {
  auto database = database_.lock();
  std::uint64_t sequence = 0;
  {
    std::lock_guard lock(mutex_);
    if (cancelled_ || !database) {
      state_ = State::idle;
      return;
    }
    state_ = State::fetching;
    sequence = ++sequence_;
    changesDuringFetch_.clear();
    committedDuringFetch_ = false;
  }

  TableSet region;
  std::function<void()> publish;
  std::exception_ptr error;
  try {
    database->read([&](Connection& connection) {
      Connection::RegionRecording recording(connection, region);
      publish = fetch(connection, sequence);
    });
  } catch (...) {
    error = std::current_exception();
  }
  // A database that is closing ends its observations: the error of a fetch
  // it refused is not news for the observer.
  if (error && database->isClosing()) {
    std::lock_guard lock(mutex_);
    state_ = State::idle;
    return;
  }

  bool again = false;
  {
    std::lock_guard lock(mutex_);
    if (error) {
      region_.merge(region);
      watchesEverything_ = true;
    } else {
      region_ = std::move(region);
      watchesEverything_ = false;
    }
    again = !cancelled_ &&
            (watchesEverything_ ? committedDuringFetch_ : changesDuringFetch_.intersects(region_));
    state_ = again ? State::scheduled : State::idle;
  }
  // A later fetch may publish first; the sequence numbers keep the newest.
  if (error) {
    publishError(error, sequence);
  } else {
    publish();
  }
  if (again) scheduleFetch(database);
}

}  // namespace pelora::detail
