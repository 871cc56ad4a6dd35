#include "CatalogPicker/Shared/FileManagerClient.h"

#include <utility>

#include "Clocks/Scheduler.h"
#include "Dependencies/BuiltinDependencies.h"
#include "Dependencies/Dependencies.h"
#include "IssueReporting/IssueReporting.h"
#include "RevealInFileManager/RevealInFileManager.h"

namespace pelora {

FileManagerClient FileManagerClient::liveValue() {
  return {.revealInFileManager = [](std::vector<AbsoluteURL> items) {
    std::vector<URL> urls;
    urls.reserve(items.size());
    for (const auto& item : items) urls.push_back(item.fileURL());
    const RevealInFileManagerEffect reveal = dependency<RevealInFileManagerKey>();
    // The file manager is asked from the main thread, as everything that
    // talks to the desktop is.
    dependency<MainQueueKey>()->enqueue([reveal, urls = std::move(urls)] { reveal(urls); });
  }};
}

FileManagerClient FileManagerClient::testValue() {
  return {.revealInFileManager = [](std::vector<AbsoluteURL>) { reportIssue("Unimplemented: 'FileManagerClient.revealInFileManager'"); }};
}

}  // namespace pelora
