#include "SettingsModel/Internal/PathsObserver.h"

#include <exception>
#include <stop_token>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Concurrency/TaskPool.h"
#include "Database/Observation.h"
#include "DatabaseTables/TableStatements.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "SettingsModel/Internal/PathBindingObserver.h"
#include "SettingsModel/Internal/PathBindingsManager.h"
#include "SettingsModel/PathBindingStatus.h"
#include "SettingsModel/SettingsDatabase.h"
#include "VolumeClient/VolumeClient.h"

namespace pelora {
namespace {

const Logger& pathsObserverLog() {
  static const Logger logger("PathsObserver");
  return logger;
}

}  // namespace

std::shared_ptr<PathsObserver> PathsObserver::make() { return std::make_shared<PathsObserver>(); }

PathsObserver::PathsObserver() : dependencies_(DependencyValues::current()) {}

PathsObserver::~PathsObserver() = default;

void PathsObserver::assertIsolated() const {
  if (!executor_->isCurrent()) reportIssue("PathsObserver used off its executor");
}

void PathsObserver::run() {
  start();
  {
    // Nothing is ever yielded: `next` returns once the calling task is
    // cancelled.
    auto [never, keepOpen] = AsyncStream<int>::makeStream();
    while (never.next()) {
    }
  }
  stop();
}

void PathsObserver::start() {
  withStopToken(std::stop_token{}, [&] { runOn(*executor_, [this] { startIsolated(); }); });
}

void PathsObserver::stop() {
  // Stopping runs to its end even in a cancelled task.
  withStopToken(std::stop_token{}, [&] { runOn(*executor_, [this] { stopIsolated(); }); });
}

AsyncStream<PathBindingState> PathsObserver::pathBindingStates(const PathBinding::ID& id) {
  return withStopToken(std::stop_token{}, [&] {
    return runOn(*executor_, [&] {
      if (manager_) return manager_->stateStream(id);
      if (started_) return AsyncStream<PathBindingState>::finished();
      auto [states, out] = AsyncStream<PathBindingState>::makeStream();
      waiting_.push_back(Waiting{id, std::move(out)});
      return std::move(states);
    });
  });
}

bool PathsObserver::isRunning() {
  return runOn(*executor_, [this] { return manager_ != nullptr; });
}

std::vector<PathBinding::ID> PathsObserver::watchedBindings() {
  return runOn(*executor_, [this] {
    std::vector<PathBinding::ID> ids;
    for (const auto& [id, observer] : observers_) ids.push_back(id);
    return ids;
  });
}

std::size_t PathsObserver::reconciledLists() {
  return runOn(*executor_, [this] { return reconciledLists_; });
}

void PathsObserver::startIsolated() {
  assertIsolated();
  if (manager_) {
    reportIssue("PathsObserver.start while it runs");
    return;
  }
  pathsObserverLog().info("start");
  manager_ = withDependencies(dependencies_, [&] {
    return PathBindingsManager::make([executor = executor_](std::function<void()> job) {
      executor->enqueue(std::move(job));
    });
  });
  started_ = true;
  installManagerCallbacks();
  observeBindings();
  observeVolumes();
  // The streams asked for before the start follow the manager's from now
  // on, as though asked for now; one whose consumer already stopped is
  // dropped. They were asked for by windows, whose streams pass without a
  // hop: the forwarding is not left behind the background work.
  const TaskPool::PriorityScope forWindows(TaskPool::Priority::foreground);
  for (auto& waiting : std::exchange(waiting_, {})) {
    if (waiting.out.isTerminated()) continue;
    Task<void> forward = forEachValue(
        manager_->stateStream(waiting.id),
        [out = waiting.out](PathBindingState state) { out.yield(std::move(state)); },
        [out = waiting.out](std::exception_ptr error) {
          if (error) {
            out.finish(std::move(error));
          } else {
            out.finish();
          }
        });
    waiting.out.onTermination([forward](AsyncStreamTermination) { forward.cancel(); });
  }
}

void PathsObserver::stopIsolated() {
  assertIsolated();
  pathsObserverLog().info("stop");
  // Stopped before it ever started: what waited for the start ends.
  started_ = true;
  for (auto& waiting : std::exchange(waiting_, {})) waiting.out.finish();
  if (bindingsObservation_) {
    bindingsObservation_->cancel();
    bindingsObservation_.reset();
  }
  if (volumeTask_) {
    volumeTask_->cancel();
    volumeTask_.reset();
  }
  for (auto& [id, observer] : observers_) observer->stop();
  observers_.clear();
  if (manager_) {
    manager_->reconcile({});
    manager_.reset();
  }
}

// The manager calls these on the executor; watching changes happen at once,
// so they keep the order of the openings and closings.
void PathsObserver::installManagerCallbacks() {
  std::weak_ptr<PathsObserver> weak = weak_from_this();
  manager_->onOpened = [weak](const PathBinding& binding, const URL& url) {
    if (auto self = weak.lock()) self->startWatching(binding.id, url);
  };
  manager_->onClosed = [weak](const PathBinding::ID& id) {
    if (auto self = weak.lock()) self->stopWatching(id);
  };
}

void PathsObserver::startWatching(const PathBinding::ID& id, const URL& url) {
  assertIsolated();
  std::weak_ptr<PathsObserver> weak = weak_from_this();
  auto executor = executor_;
  auto observer = std::make_unique<PathBindingObserver>(
      url,
      [weak, executor, id](const URL& newURL) {
        executor->enqueue([weak, id, newURL] {
          if (auto self = weak.lock(); self && self->manager_) self->manager_->bindingMoved(id, newURL);
        });
      },
      [weak, executor, id] {
        executor->enqueue([weak, id] {
          if (auto self = weak.lock(); self && self->manager_) self->manager_->bindingDeleted(id);
        });
      });
  observer->start();
  // A presenter stored before is released, which stops its events.
  observers_[id] = std::move(observer);
}

void PathsObserver::stopWatching(const PathBinding::ID& id) {
  assertIsolated();
  auto found = observers_.find(id);
  if (found == observers_.end()) return;
  found->second->stop();
  observers_.erase(found);
}

void PathsObserver::observeBindings() {
  const MachineID machineId = dependencies_.get<DistibutionClient>().machineID();
  std::weak_ptr<PathsObserver> weak = weak_from_this();
  bindingsObservation_ =
      ValueObservation<std::vector<PathBinding>>([machineId](Connection& connection) {
        return Select<PathBinding>::all().where("\"machineId\" = ?", machineId).fetchAll(connection);
      })
          .removingDuplicates()
          .start(
              dependencies_.get<SettingsDatabaseKey>(), deliveryQueue(executor_),
              [weak](const std::vector<PathBinding>& bindings) {
                auto self = weak.lock();
                if (!self || !self->manager_) return;
                ++self->reconciledLists_;
                self->manager_->reconcile(bindings);
              },
              // One failed read does not freeze the states: the next commit
              // fetches again.
              [](std::exception_ptr error) {
                pathsObserverLog().error("bindings observation error: %s", localizedDescription(error).c_str());
              });
}

void PathsObserver::observeVolumes() {
  auto changes = dependencies_.get<VolumeClient>().changes();
  std::weak_ptr<PathsObserver> weak = weak_from_this();
  auto executor = executor_;
  // Holds no thread between the changes, which are rare.
  volumeTask_.emplace(forEachValue(std::move(changes), [weak, executor](const auto&) {
    executor->enqueue([weak] {
      if (auto self = weak.lock(); self && self->manager_) self->manager_->volumesDidChange();
    });
  }));
}

}  // namespace pelora
