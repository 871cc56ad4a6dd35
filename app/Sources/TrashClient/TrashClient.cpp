/*
 * Moves files to the Trash and sorts the requested URLs into trashed, already gone or still on
 * disk. liveValue hands recycleIntoTrash to live, whose moveToTrash runs it and then checks the
 * disk for each URL not reported as moved. Failures of the move therefore come back inside the
 * TrashResult, while restoreFromTrash lets its errors through to the caller.
 */
#include "TrashClient/TrashClient.h"

#include <ctime>

#include "FileEnumeration/FileOperations.h"
#include "FreedesktopTrash/Trash.h"
#include "IssueReporting/ErrorDescription.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& clientLog() {
  static const Logger logger("TrashClient");
  return logger;
}

// Each URL into the Trash of its file system, one after the other; the
// first failure is the request's error.
TrashClient::RecycleOutcome recycleIntoTrash(const std::vector<URL>& urls) {
  TrashClient::RecycleOutcome outcome;
  std::time_t now = std::time(nullptr);
  for (const auto& url : urls) {
    // A URL listed twice is moved once; a second try would find the file gone and record a false
    // error.
    if (outcome.newURLs.count(url)) continue;
    try {
      if (!url.isFileURL()) throw std::invalid_argument("Only file URLs can be moved to the Trash: " + url.absoluteString());
      std::string trashed = pelora::moveToTrash(url.fileSystemPath(), now);
      outcome.newURLs.emplace(url, URL::fileURL(trashed, url.hasDirectoryPath()));
    } catch (...) {
      // Later URLs are still tried: if only the second of three fails, newURLs holds the first and
      // third and the error is the second's.
      if (!outcome.error) outcome.error = std::current_exception();
    }
  }
  return outcome;
}

}  // namespace

TrashResult TrashResult::make(const std::vector<TrashedItem>& trashed, const std::vector<URL>& alreadyGone,
                              const std::vector<URL>& stillOnDisk, std::exception_ptr error) {
  TrashResult result;
  for (const auto& item : trashed) result.outcomes.insert_or_assign(item.sourceURL, TrashOutcome::trashed(item));
  for (const auto& url : alreadyGone) result.outcomes.insert_or_assign(url, TrashOutcome::alreadyGone());
  for (const auto& url : stillOnDisk) result.outcomes.insert_or_assign(url, TrashOutcome::stillOnDisk());
  result.error = std::move(error);
  return result;
}

std::string TrashResult::errorDescription() const {
  return error ? describeError(error) : "no error reported";
}


TrashClient TrashClient::live(std::function<RecycleOutcome(const std::vector<URL>&)> recycle) {
  TrashClient client;
  client.moveToTrash = [recycle = std::move(recycle)](const std::vector<URL>& urls) {
    if (urls.empty()) return TrashResult{};
    RecycleOutcome recycled;
    try {
      recycled = recycle(urls);
    } catch (...) {
      // newURLs stays empty here, so the disk check below settles every URL.
      recycled.error = std::current_exception();
    }
    std::vector<TrashedItem> trashed;
    std::vector<URL> alreadyGone, stillOnDisk;
    for (const auto& url : urls) {
      if (auto found = recycled.newURLs.find(url); found != recycled.newURLs.end()) {
        trashed.push_back({url, found->second});
      } else if (fileExists(url.fileSystemPath())) {
        stillOnDisk.push_back(url);
      } else {
        alreadyGone.push_back(url);
      }
    }
    auto result = TrashResult::make(trashed, alreadyGone, stillOnDisk, recycled.error);
    // A URL that had already gone can leave an error in the result without being logged: only
    // files still on disk count as a failure here.
    if (!stillOnDisk.empty()) {
      clientLog().error("moveToTrash: trashed %ld of %ld: %s", static_cast<long>(trashed.size()),
                        static_cast<long>(urls.size()), result.errorDescription().c_str());
    }
    return result;
  };
  client.restoreFromTrash = [](const TrashedItem& item) {
    // A throw here skips the return, so the caller gets the source URL only when the restore
    // reported no error.
    pelora::restoreFromTrash(item.trashURL.fileSystemPath(), item.sourceURL.fileSystemPath());
    return item.sourceURL;
  };
  return client;
}

TrashClient TrashClient::liveValue() { return live(&recycleIntoTrash); }

}  // namespace pelora
