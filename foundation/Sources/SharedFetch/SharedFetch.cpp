#include "SharedFetch/SharedFetch.h"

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
  replaced.cancel();
  return generation;
}

void finishSharedFetch(SharedFetchCore& core, std::uint64_t generation, ObservationToken token) {
  std::lock_guard lock(core.mutex);
  if (core.generation == generation) {
    core.token = std::move(token);
  } else {
    token.cancel();  // a later `load` overtook this one
  }
}

std::function<void(std::exception_ptr)> sharedFetchErrorHandler(std::weak_ptr<SharedFetchCore> core,
                                                                std::string description, std::uint64_t generation) {
  return [weakCore = std::move(core), description = std::move(description), generation](std::exception_ptr error) {
    auto core = weakCore.lock();
    if (!core) return;
    {
      std::lock_guard lock(core->mutex);
      if (core->generation != generation) return;
    }
    reportFailedFetch(description, error);
  };
}

}  // namespace pelora::detail
