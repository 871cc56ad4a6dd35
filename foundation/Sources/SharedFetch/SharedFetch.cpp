/*
 * Orders the starts of a fetched field by a generation number kept under the core's mutex. A start
 * takes its number from beginSharedFetch before it observes and hands its token to
 * finishSharedFetch with that number afterwards; the error handler compares the same number before
 * it reports.
 */
#include "SharedFetch/SharedFetch.h"

#include "Database/DatabaseError.h"
#include "IssueReporting/ErrorDescription.h"
#include "IssueReporting/IssueReporting.h"

namespace pelora::detail {

void reportFailedFetch(const std::string& description, const std::exception_ptr& error) {
  reportIssue("Fetching the value of " + description + " failed; it keeps its last value: " + describeError(error));
}

void reportFetchedFieldWrite(const std::string& description) {
  reportIssue("A fetched field (" + description +
              ") is read-only; only a test store's expectation may assert its value.");
}

std::shared_ptr<SharedFetchCore> makeSharedFetchCore() { return std::make_shared<SharedFetchCore>(); }

std::uint64_t beginSharedFetch(SharedFetchCore& core) {
  std::uint64_t generation;
  ObservationToken replaced;
  {
    std::lock_guard lock(core.mutex);
    generation = ++core.generation;
    replaced = std::move(core.token);
  }
  // Cancelled once the lock is released, so nothing that cancelling runs or waits for happens
  // under the core's mutex.
  replaced.cancel();
  return generation;
}

void finishSharedFetch(SharedFetchCore& core, std::uint64_t generation, ObservationToken token) {
  std::lock_guard lock(core.mutex);
  // If start 2 begins while start 1 is still fetching, the generation is 2: token 1 is cancelled
  // here, and token 2, perhaps stored already, stays.
  if (core.generation == generation) {
    core.token = std::move(token);
  } else {
    token.cancel();  // a later `load` overtook this one
  }
}

std::function<void(std::exception_ptr)> sharedFetchErrorHandler(std::weak_ptr<SharedFetchCore> core,
                                                                std::string description, std::uint64_t generation,
                                                                DamagedFetchKey::Value damaged) {
  return [weakCore = std::move(core), description = std::move(description), generation,
          damaged = std::move(damaged)](std::exception_ptr error) {
    // Once the last owner of the core is gone, a late failure is dropped unreported.
    auto core = weakCore.lock();
    if (!core) return;
    {
      std::lock_guard lock(core->mutex);
      if (core->generation != generation) return;
    }
    reportFailedFetch(description, error);
    if (!damaged) return;
    try {
      // Rethrown only to learn its type; other errors end here, already reported.
      std::rethrow_exception(error);
    } catch (const DatabaseError& failure) {
      // 11: SQLITE_CORRUPT, 26: SQLITE_NOTADB.
      if (failure.resultCode() == 11 || failure.resultCode() == 26) damaged(failure.message());
    } catch (...) {
    }
  };
}

}  // namespace pelora::detail
