#include "CatalogPicker/Shared/FinderClient.h"

#include <utility>

#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "ShowInFinder/ShowInFinder.h"

namespace pelora {

FinderClient FinderClient::liveValue() {
  return {.showInFinder = [](std::vector<AbsoluteURL> items) {
    std::vector<URL> urls;
    urls.reserve(items.size());
    for (const auto& item : items) urls.push_back(item.fileURL());
    const ShowInFinderEffect reveal = dependency<ShowInFinderKey>();
    // The file manager is asked from the main thread, as everything that
    // talks to the desktop is.
    dependency<MainQueueKey>()->enqueue([reveal, urls = std::move(urls)] { reveal(urls); });
  }};
}

FinderClient FinderClient::testValue() {
  return {.showInFinder = [](std::vector<AbsoluteURL>) { reportIssue("Unimplemented: 'FinderClient.showInFinder'"); }};
}

}  // namespace pelora
