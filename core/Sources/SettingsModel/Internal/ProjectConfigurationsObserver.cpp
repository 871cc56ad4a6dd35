#include "SettingsModel/Internal/ProjectConfigurationsObserver.h"

#include <exception>
#include <set>
#include <stop_token>
#include <utility>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Executor.h"
#include "Database/Observation.h"
#include "Dependencies/BuiltinDependencies.h"
#include "DistributionClient/DistributionEnvironment.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "SettingsModel/PathBindingStatus.h"
#include "SettingsModel/PathBindingsObserverClient.h"
#include "SettingsModel/SettingsDatabase.h"

namespace pelora {
namespace {

const Logger& configurationsObserverLog() {
  static const Logger logger("ProjectConfigurationsObserver");
  return logger;
}

}  // namespace

std::shared_ptr<ProjectConfigurationsObserver> ProjectConfigurationsObserver::make() {
  return std::make_shared<ProjectConfigurationsObserver>();
}

ProjectConfigurationsObserver::ProjectConfigurationsObserver()
    : mainQueue_(DependencyValues::current().get<MainQueueKey>()), dependencies_(DependencyValues::current()) {}

void ProjectConfigurationsObserver::start() {
  if (configurationsObservation_) {
    reportIssue("ProjectConfigurationsObserver is already running");
    return;
  }
  configurationsObserverLog().info("start");
  std::weak_ptr<ProjectConfigurationsObserver> weak = weak_from_this();
  // The machine is read at every fetch, as the configurations request does.
  auto distribution = dependencies_.get<DistibutionClient>();
  configurationsObservation_ =
      ValueObservation<std::vector<ProjectConfiguration>>([distribution](Connection& connection) {
        return ProjectConfiguration::fetchAll(connection, distribution.machineID());
      })
          .removingDuplicates()
          .start(
              dependencies_.get<SettingsDatabaseKey>(), deliveryQueue(mainQueue_),
              [weak](const std::vector<ProjectConfiguration>& configurations) {
                if (auto self = weak.lock()) self->applyConfigurations(configurations);
              },
              [](std::exception_ptr error) {
                configurationsObserverLog().error("configurations observation error: %s", localizedDescription(error).c_str());
              });
}

void ProjectConfigurationsObserver::stop() {
  configurationsObserverLog().info("stop");
  if (configurationsObservation_) {
    configurationsObservation_->cancel();
    configurationsObservation_.reset();
  }
  for (auto& [id, subscription] : stateSubscriptions_) subscription.cancel();
  stateSubscriptions_.clear();
  auto continuations = std::exchange(continuations_, {});
  for (auto& [key, continuation] : continuations) continuation.finish();
  lastConfigurations_.clear();
  lastStates_.clear();
  hasFirstSnapshot_ = false;
}

void ProjectConfigurationsObserver::applyConfigurations(const std::vector<ProjectConfiguration>& configurations) {
  lastConfigurations_ = configurations;
  hasFirstSnapshot_ = true;
  std::set<PathBinding::ID> wanted;
  for (const auto& configuration : configurations) {
    if (configuration.pathBinding) wanted.insert(configuration.pathBinding->id);
  }
  for (auto it = stateSubscriptions_.begin(); it != stateSubscriptions_.end();) {
    if (wanted.contains(it->first)) {
      ++it;
      continue;
    }
    it->second.cancel();
    lastStates_.erase(it->first);
    it = stateSubscriptions_.erase(it);
  }
  std::weak_ptr<ProjectConfigurationsObserver> weak = weak_from_this();
  for (const auto& id : wanted) {
    if (stateSubscriptions_.contains(id)) continue;
    auto states = dependencies_.get<PathBindingsObserverClient>().pathBindingStates;
    auto mainQueue = mainQueue_;
    // The states are waited for off the main queue and applied there, only
    // while this subscription is still the binding's: a cancelled one may
    // have handed over a state already.
    auto live = std::make_shared<bool>(true);
    Task<void> task([states, id, mainQueue, weak, live] {
      auto stream = states(id);
      while (auto state = stream.next()) {
        mainQueue->enqueue([weak, id, live, state = std::move(*state)] {
          auto self = weak.lock();
          if (self && *live) self->receiveState(id, state);
        });
      }
    });
    stateSubscriptions_.emplace(id, Subscription{std::move(task), std::move(live)});
  }
  yieldToAll(ProjectConfigurationEvent{ProjectConfigurationEvent::Snapshot{makeSnapshots()}});
}

void ProjectConfigurationsObserver::receiveState(const PathBinding::ID& id, const PathBindingState& state) {
  lastStates_.insert_or_assign(id, state);
  for (const auto& configuration : lastConfigurations_) {
    if (configuration.pathBinding && configuration.pathBinding->id == id) {
      yieldToAll(ProjectConfigurationEvent{ProjectConfigurationEvent::BindingState{configuration, state}});
      return;
    }
  }
}

std::vector<ProjectConfigurationSnapshot> ProjectConfigurationsObserver::makeSnapshots() const {
  std::vector<ProjectConfigurationSnapshot> snapshots;
  snapshots.reserve(lastConfigurations_.size());
  for (const auto& configuration : lastConfigurations_) {
    std::optional<PathBindingState> state;
    if (configuration.pathBinding) {
      if (auto found = lastStates_.find(configuration.pathBinding->id); found != lastStates_.end()) {
        state = found->second;
      }
    }
    snapshots.push_back({configuration, std::move(state)});
  }
  return snapshots;
}

void ProjectConfigurationsObserver::yieldToAll(const ProjectConfigurationEvent& event) {
  for (const auto& [key, continuation] : continuations_) continuation.yield(event);
}

void ProjectConfigurationsObserver::addSubscriber(Continuation continuation) {
  const UUID key = UUID::random();
  std::weak_ptr<ProjectConfigurationsObserver> weak = weak_from_this();
  mainQueue_->enqueue([weak, key, continuation] {
    auto self = weak.lock();
    if (!self) {
      continuation.finish();
      return;
    }
    // A stream that ended before it was registered stays out.
    if (continuation.isTerminated()) return;
    self->continuations_.emplace(key, continuation);
    if (self->hasFirstSnapshot_) {
      continuation.yield(ProjectConfigurationEvent{ProjectConfigurationEvent::Snapshot{self->makeSnapshots()}});
    }
  });
  auto mainQueue = mainQueue_;
  continuation.onTermination([weak, key, mainQueue](AsyncStreamTermination) {
    mainQueue->enqueue([weak, key] {
      if (auto self = weak.lock()) self->continuations_.erase(key);
    });
  });
}

AsyncStream<ProjectConfigurationEvent> ProjectConfigurationsObserver::events() {
  return AsyncStream<ProjectConfigurationEvent>([this](Continuation continuation) { addSubscriber(std::move(continuation)); });
}

}  // namespace pelora
