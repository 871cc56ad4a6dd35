// Waiting for a project database to reach a state, as the import benchmarks
// do between the steps they time.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

#include "Concurrency/Executor.h"
#include "Database/Database.h"
#include "Database/Observation.h"

namespace pelora::bench {

// Blocks until `done` holds, read again after every commit of `database`.
inline void waitFor(const Database& database, std::function<bool(Connection&)> done) {
  struct Met {
    std::mutex mutex;
    std::condition_variable changed;
    bool value = false;
  };
  auto met = std::make_shared<Met>();
  auto token = ValueObservation<bool>(std::move(done))
                   .start(
                       database, deliveryQueue(SerialExecutor::make()),
                       [met](const bool& value) {
                         std::lock_guard lock(met->mutex);
                         met->value = met->value || value;
                         met->changed.notify_all();
                       },
                       [](std::exception_ptr) {});
  std::unique_lock lock(met->mutex);
  met->changed.wait(lock, [&] { return met->value; });
  lock.unlock();
  token.cancel();
}

}  // namespace pelora::bench
