#include "SettingsModel/Internal/PathBindingObserver.h"

#include <system_error>
#include <utility>

#include "FileWatching/SingleFolderWatch.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {

const Logger& pathBindingLog() {
  static const Logger logger("PathBindingObserver");
  return logger;
}

}  // namespace

PathBindingObserver::PathBindingObserver(URL url, std::function<void(const URL&)> onMove,
                                         std::function<void()> onDeleted)
    : id_(UUID::random()),
      trackedURL_(std::move(url)),
      onMove_(std::move(onMove)),
      onDeleted_(std::move(onDeleted)),
      queue_(SerialExecutor::make()) {}

PathBindingObserver::~PathBindingObserver() {
  std::unique_ptr<SingleFolderWatch> watch;
  {
    std::lock_guard lock(watchMutex_);
    watch = std::move(watch_);
  }
}

URL PathBindingObserver::presentedItemURL() const {
  std::lock_guard lock(trackedMutex_);
  return trackedURL_;
}

void PathBindingObserver::start() {
  std::lock_guard lock(watchMutex_);
  if (watch_) {
    reportIssue("A bound-folder observer was started twice");
    return;
  }
  std::string path = presentedItemURL().fileSystemPath();
  try {
    watch_ = std::make_unique<SingleFolderWatch>(
        path, [queue = queue_](std::function<void()> job) { queue->enqueue(std::move(job)); },
        SingleFolderWatch::Handlers{.onMove = [this](const std::string& newPath) {
                                didMove(URL::fileURL(newPath, DirectoryHint::isDirectory));
                              },
                              .onDeleted = [this] { willDelete(); }});
  } catch (const std::system_error& error) {
    pathBindingLog().error("watch failed %s: %s", path.c_str(), error.what());
    return;
  }
  pathBindingLog().debug("watch start %s", path.c_str());
}

void PathBindingObserver::stop() {
  std::unique_ptr<SingleFolderWatch> watch;
  {
    std::lock_guard lock(watchMutex_);
    watch = std::move(watch_);
  }
  watch.reset();
  pathBindingLog().debug("watch stop %s", presentedItemURL().fileSystemPath().c_str());
}

void PathBindingObserver::didMove(const URL& newURL) {
  URL old = [&] {
    std::lock_guard lock(trackedMutex_);
    return std::exchange(trackedURL_, newURL);
  }();
  pathBindingLog().debug("moved %s \u2192 %s", old.fileSystemPath().c_str(), newURL.fileSystemPath().c_str());
  onMove_(newURL);
}

void PathBindingObserver::willDelete() {
  pathBindingLog().debug("accommodate deletion of %s", presentedItemURL().fileSystemPath().c_str());
  onDeleted_();
}

}  // namespace pelora
