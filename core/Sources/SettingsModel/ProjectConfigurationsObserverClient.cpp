/*
 * Wraps a ProjectConfigurationsObserver in a client of two closures, run and events. Both hold the
 * same observer through a shared_ptr, so it lives as long as any copy of the client and all
 * subscribers of that client share it. run starts the observer on its main queue, blocks until the
 * calling task is cancelled, then stops it on the same queue.
 */
#include "SettingsModel/ProjectConfigurationsObserverClient.h"

#include <memory>
#include <stop_token>

#include "Concurrency/Cancellation.h"
#include "Concurrency/Executor.h"
#include "Dependencies/Dependencies.h"
#include "SettingsModel/Internal/ProjectConfigurationsObserver.h"

namespace pelora {
namespace {

ProjectConfigurationsObserverClient configurationsOver(std::shared_ptr<ProjectConfigurationsObserver> observer) {
  ProjectConfigurationsObserverClient client;
  client.run = [observer] {
    // A default-made stop token never reports a stop request, so start is not cut short by a
    // cancellation of the calling task.
    withStopToken(std::stop_token{}, [&] { runOn(*observer->mainQueue(), [&] { observer->start(); }); });
    {
      // Nothing is ever yielded: `next` returns once the calling task is
      // cancelled.
      auto [never, keepOpen] = AsyncStream<int>::makeStream();
      while (never.next()) {
      }
    }
    // By now the calling task is cancelled; the empty token keeps that cancellation from reaching
    // the hop to the main queue, so stop still runs.
    withStopToken(std::stop_token{}, [&] { runOn(*observer->mainQueue(), [&] { observer->stop(); }); });
  };
  client.events = [observer] { return observer->events(); };
  return client;
}

}  // namespace

ProjectConfigurationsObserverClient ProjectConfigurationsObserverClient::liveValue() {
  return configurationsOver(ProjectConfigurationsObserver::make());
}

ProjectConfigurationsObserverClient ProjectConfigurationsObserverClient::previewValue() {
  return configurationsOver(ProjectConfigurationsObserver::make());
}

ProjectConfigurationsObserverClient ProjectConfigurationsObserverClient::testValue() {
  ProjectConfigurationsObserverClient client;
  client.run = [] { reportUnimplemented("ProjectConfigurationsObserverClient.run"); };
  client.events = [] {
    reportUnimplemented("ProjectConfigurationsObserverClient.events");
    return AsyncStream<ProjectConfigurationEvent>::finished();
  };
  return client;
}

}  // namespace pelora
