// One live view of this machine's project configurations with the current
// state of each one's folder, for any number of subscribers: whole snapshots
// when the configurations change, single binding states in between.
// Registered as `projectConfigurationsObserverClient`.
#pragma once

#include <functional>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "SettingsModel/PathBindingStatus.h"
#include "SettingsModel/ProjectConfiguration.h"

namespace pelora {

struct ProjectConfigurationSnapshot {
  ProjectConfiguration configuration;
  // The last state of its binding; none without a binding on this machine or
  // before its first state.
  std::optional<PathBindingState> state;
};

struct ProjectConfigurationEvent {
  // One per configuration, in their order.
  struct Snapshot {
    std::vector<ProjectConfigurationSnapshot> snapshots;
  };
  // The state just received for the binding of the first configuration that
  // has it.
  struct BindingState {
    ProjectConfiguration configuration;
    PathBindingState state;
  };
  using Case = std::variant<Snapshot, BindingState>;
  Case value;
};

struct ProjectConfigurationsObserverClient {
  // Starts observing, keeps on until the calling task is cancelled, then
  // stops (which finishes every events stream).
  std::function<void()> run;
  // A new subscriber: the current snapshot at once when there is one, then
  // every event.
  std::function<AsyncStream<ProjectConfigurationEvent>()> events;

  static constexpr std::string_view dependencyName = "projectConfigurationsObserverClient";
  static ProjectConfigurationsObserverClient liveValue();
  static ProjectConfigurationsObserverClient previewValue();
  // Reports "Unimplemented: 'ProjectConfigurationsObserverClient.run'" and
  // returns; reports "Unimplemented:
  // 'ProjectConfigurationsObserverClient.events'" and answers a finished
  // stream.
  static ProjectConfigurationsObserverClient testValue();
};

}  // namespace pelora
