// Keeps this machine's project configurations and their folders' states on
// the main queue and streams them to subscribers. Every operation runs on
// the `mainQueue` scheduler; states are followed on tasks of their own and
// handed to the main queue. Logs under "ProjectConfigurationsObserver".
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Clocks/Scheduler.h"
#include "Coding/UUID.h"
#include "Concurrency/ObservationToken.h"
#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "SettingsModel/ProjectConfigurationsObserverClient.h"

namespace pelora {

class ProjectConfigurationsObserver : public std::enable_shared_from_this<ProjectConfigurationsObserver> {
 public:
  using Continuation = AsyncStream<ProjectConfigurationEvent>::Continuation;

  // Takes the main queue, the settings database, the distribution client and
  // the path bindings observer client in effect now.
  static std::shared_ptr<ProjectConfigurationsObserver> make();
  ProjectConfigurationsObserver();

  // On the main queue. A start while running is reported and changes nothing.
  void start();
  void stop();
  // From any thread: registers on the main queue.
  void addSubscriber(Continuation continuation);
  // Any thread: the subscriber's stream, registered.
  AsyncStream<ProjectConfigurationEvent> events();
  const std::shared_ptr<Scheduler>& mainQueue() const { return mainQueue_; }

  // On the main queue.
  void applyConfigurations(const std::vector<ProjectConfiguration>& configurations);
  void receiveState(const PathBinding::ID& id, const PathBindingState& state);
  std::vector<ProjectConfigurationSnapshot> makeSnapshots() const;

 private:
  void yieldToAll(const ProjectConfigurationEvent& event);

  std::optional<ObservationToken> configurationsObservation_;
  // The task following a binding's states; `live` is cleared on the main
  // queue when it is cancelled, so states it already handed over are dropped.
  struct Subscription {
    Task<void> task;
    std::shared_ptr<bool> live;
    void cancel() {
      *live = false;
      task.cancel();
    }
  };
  std::unordered_map<PathBinding::ID, Subscription> stateSubscriptions_;
  std::vector<ProjectConfiguration> lastConfigurations_;
  std::unordered_map<PathBinding::ID, PathBindingState> lastStates_;
  std::map<UUID, Continuation> continuations_;
  bool hasFirstSnapshot_ = false;
  std::shared_ptr<Scheduler> mainQueue_;
  DependencyValues dependencies_;
};

}  // namespace pelora
