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

}  // namespace pelora::detail
