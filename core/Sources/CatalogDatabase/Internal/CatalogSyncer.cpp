/*
 * Turns configuration events and directory notices into scheduled rescans. The task made by start
 * passes each event to handle inside the actor; a snapshot sets up one observer and one root
 * reconciler per bound folder, and later notices only schedule the matching reconciler. The three
 * maps are keyed by folder URL and touched only inside the actor, which keeps them in step with
 * each other. Database work goes through runDetached or the root reconcilers, using copies of one
 * reconciler value.
 */
#include "CatalogDatabase/Internal/CatalogSyncer.h"

#include <cstdlib>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Cancellation.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"

namespace pelora {

namespace {
const Logger& syncerLog() {
  static const Logger instance("CatalogSyncer");
  return instance;
}
}  // namespace

std::shared_ptr<CatalogSyncer> CatalogSyncer::make() {
  return std::make_shared<CatalogSyncer>(CatalogReconciler::fromDependencies(),
                                         dependency<ProjectConfigurationsObserverClient>());
}

// A null openDatabases selects the registry's value, read once here.
CatalogSyncer::CatalogSyncer(CatalogReconciler reconciler, ProjectConfigurationsObserverClient configurations,
                             std::shared_ptr<OpenProjectDatabases> openDatabases)
    : reconciler_(std::move(reconciler)),
      configurations_(std::move(configurations)),
      openDatabases_(openDatabases ? std::move(openDatabases) : dependency<OpenProjectDatabasesKey>()) {}

void CatalogSyncer::start() {
  actor_.run([&] {
    // A task that is set means running. A second start without a stop in between is a programming
    // error and ends the program.
    if (eventsTask_) {
      reportIssue("CatalogSyncer is already running");
      std::abort();
    }
    syncerLog().info("start");
    // The syncer owns the task, so a strong reference in its closures would keep the syncer alive
    // through itself. This needs an instance owned by a shared_ptr, as make returns; otherwise the
    // lock fails and the stream finishes at once.
    std::weak_ptr<CatalogSyncer> weak = weak_from_this();
    // Follows the configurations without a thread while they stay as they are.
    eventsTask_.emplace(forEachValue(AsyncStream<ProjectConfigurationEvent>::deferred([weak] {
                                       auto syncer = weak.lock();
                                       if (!syncer) return AsyncStream<ProjectConfigurationEvent>::finished();
                                       return syncer->configurations_.events();
                                     }),
                                     [weak](ProjectConfigurationEvent event) {
                                       auto current = weak.lock();
                                       // A syncer that is gone follows nothing: the stream ends here.
                                       if (!current) throw CancellationError();
                                       current->actor_.run([&] { current->handle(event); });
                                     }));
  });
}

void CatalogSyncer::stop() {
  actor_.run([&] {
    syncerLog().info("stop");
    // The events go first, then the observers, then the scans, so that each source is shut before
    // what it feeds. A directory notice that arrives later finds no reconciler and is dropped.
    // With the task and the maps empty, start may be called again.
    if (eventsTask_) eventsTask_->cancel();
    eventsTask_.reset();
    for (auto& [url, observer] : observers_) observer->stop();
    for (auto& [url, reconciler] : rootReconcilers_) reconciler->cancel();
    observers_.clear();
    rootReconcilers_.clear();
    configsByUrl_.clear();
  });
}

bool CatalogSyncer::isRunning() {
  return actor_.run([&] { return eventsTask_.has_value(); });
}

std::vector<RootURL> CatalogSyncer::watchedFolders() {
  return actor_.run([&] {
    std::vector<RootURL> folders;
    for (const auto& [url, observer] : observers_) folders.push_back(url);
    return folders;
  });
}

void CatalogSyncer::runDetached(std::function<void(const CatalogReconciler&)> work) {
  // The caller's dependencies are captured here and put in force again inside the detached task.
  // The wait holds the caller until the work is done; handle calls this inside the actor, so the
  // work must not enter the actor itself.
  auto values = DependencyValues::current();
  Task<void>::detached([values, reconciler = reconciler_, work = std::move(work)] {
    withDependencies(values, [&] { work(reconciler); });
  }).wait();
}

void CatalogSyncer::handle(const ProjectConfigurationEvent& event) {
  if (const auto* snapshot = std::get_if<ProjectConfigurationEvent::Snapshot>(&event.value)) {
    std::vector<ProjectConfiguration> configurations;
    configurations.reserve(snapshot->snapshots.size());
    for (const auto& entry : snapshot->snapshots) configurations.push_back(entry.configuration);
    // Comes before the sweep: folders that are no longer bound have their scans cancelled first,
    // as a pending scan could write back rows that the sweep deletes.
    applyConfigurations(configurations);
    runDetached([configurations](const CatalogReconciler& reconciler) { reconciler.sweep(configurations); });
    return;
  }
  const auto& change = std::get<ProjectConfigurationEvent::BindingState>(event.value);
  if (std::holds_alternative<PathBindingState::Open>(change.state.value)) {
    bindingOpened(change.configuration);
    return;
  }
  // For a state other than open, only a folder that is being followed has its rows flagged; an
  // unbound one is left to the sweep.
  if (!change.configuration.pathBinding) return;
  if (!rootReconcilers_.contains(change.configuration.pathBinding->currentUrl)) return;
  runDetached([configuration = change.configuration](const CatalogReconciler& reconciler) {
    reconciler.markUnavailable(configuration);
  });
}

void CatalogSyncer::applyConfigurations(const std::vector<ProjectConfiguration>& configurations) {
  // handle already runs inside the actor, so this call is nested and relies on the actor letting
  // its holder in again.
  actor_.run([&] {
    std::map<RootURL, ProjectConfiguration> bound;
    // emplace keeps the first entry: of two configurations bound to one URL, the later one is
    // ignored here.
    for (const auto& configuration : configurations)
      if (configuration.pathBinding) bound.emplace(configuration.pathBinding->currentUrl, configuration);
    configsByUrl_ = bound;

    // Drops the folders that are no longer bound. With A and B observed and B and C now bound, A
    // is stopped and erased, B keeps its observer, and the loop further down adds C.
    for (auto it = observers_.begin(); it != observers_.end();) {
      if (configsByUrl_.contains(it->first)) {
        ++it;
        continue;
      }
      it->second->stop();
      if (auto reconciler = rootReconcilers_.find(it->first); reconciler != rootReconcilers_.end()) {
        reconciler->second->cancel();
        rootReconcilers_.erase(reconciler);
      }
      it = observers_.erase(it);
    }

    std::weak_ptr<CatalogSyncer> weak = weak_from_this();
    for (const auto& [url, configuration] : configsByUrl_) {
      if (observers_.contains(url)) continue;
      auto observer = std::make_unique<DirectoryObserver>(url, [weak, url = url](const std::optional<std::string>& item) {
        // Off the watch's thread at once: the syncer's actor may be busy.
        Task<void>([weak, url, item] {
          if (auto syncer = weak.lock()) syncer->directoryChanged(url, item);
        });
      });
      observer->start();
      observers_.emplace(url, std::move(observer));
      // Captured now because the scan runs later and elsewhere, where other dependencies may be in
      // force.
      auto values = DependencyValues::current();
      // The actor is shared through the syncer's own ownership: a scan that
      // runs keeps the syncer alive until its end is handled.
      rootReconcilers_[url] = RootReconciler::make(
          std::shared_ptr<Actor>(shared_from_this(), &actor_),
          [values, reconciler = reconciler_, configuration = configuration] {
            withDependencies(values, [&] { reconciler.rescan(configuration); });
          });
    }

    // Covers the folders kept as well as the new ones, so each snapshot leads to a rescan of every
    // bound folder.
    for (auto& [url, reconciler] : rootReconcilers_) reconciler->schedule();
  });
}

void CatalogSyncer::directoryChanged(const RootURL& folder, const std::optional<std::string>& item) {
  // Read off the actor: it looks at the file system.
  const bool ownWrite = item && openDatabases_->isOpenDatabaseFile(*item);
  actor_.run([&] {
    auto it = rootReconcilers_.find(folder);
    // The notice came through a task of its own, so the folder may have been dropped in the
    // meantime.
    if (it == rootReconcilers_.end()) return;
    if (ownWrite) {
      it->second->scheduleDeferred(openProjectRefreshInterval);
    } else {
      it->second->schedule();
    }
  });
}

void CatalogSyncer::bindingOpened(const ProjectConfiguration& configuration) {
  actor_.run([&] {
    if (!configuration.pathBinding) return;
    const RootURL& folder = configuration.pathBinding->currentUrl;
    auto it = rootReconcilers_.find(folder);
    if (it == rootReconcilers_.end()) return;
    // inotify loses a folder whose volume goes away: watch it again once it
    // is back.
    if (auto observer = observers_.find(folder); observer != observers_.end() && !observer->second->isWatching())
      observer->second->start();
    // Scheduled after the watch is back, so that the scan picks up what changed while nothing was
    // watching and later changes are noticed.
    it->second->schedule();
  });
}

}  // namespace pelora
