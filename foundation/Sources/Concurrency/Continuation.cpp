/*
 * Reports misused continuations as issues and hands out process-wide IDs counting from 1.
 */
#include "Concurrency/Continuation.h"

#include "IssueReporting/IssueReporting.h"

namespace pelora::detail {

void reportContinuationMisuse(bool resumedTwice) {
  reportIssue(resumedTwice ? "A continuation was resumed more than once"
                           : "A continuation was dropped without being resumed");
}

std::uint64_t nextContinuationID() noexcept {
  static std::atomic<std::uint64_t> next{1};
  // Relaxed order is enough: the increment's atomicity alone keeps IDs distinct.
  return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace pelora::detail
