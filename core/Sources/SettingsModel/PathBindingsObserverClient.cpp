#include "SettingsModel/PathBindingsObserverClient.h"

#include <exception>
#include <memory>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "SettingsModel/Internal/PathsObserver.h"

namespace pelora {
namespace {

PathBindingsObserverClient pathBindingsOver(std::shared_ptr<PathsObserver> observer) {
  PathBindingsObserverClient client;
  client.run = [observer] { observer->run(); };
  client.pathBindingStates = [observer](const PathBinding::ID& id) { return observer->pathBindingStates(id); };
  return client;
}

}  // namespace

AsyncStream<PathBindingStatus> PathBindingsObserverClient::statusStream(
    const std::optional<PathBinding::ID>& id) const {
  return AsyncStream<PathBindingStatus>([states = pathBindingStates, id](AsyncStream<PathBindingStatus>::Continuation out) {
    Task<void> task = forEachValue(
        AsyncStream<PathBindingState>::deferred([states, id] {
          return id ? states(*id) : AsyncStream<PathBindingState>::finished();
        }),
        [out](PathBindingState state) { out.yield(PathBindingStatus(state)); },
        [out](std::exception_ptr error) {
          // A failed stream ends the status with it, as dropping `out` does.
          if (error) std::rethrow_exception(error);
          out.yield(PathBindingStatus::Missing{});
          out.finish();
        });
    // A consumer that stops ends the task, whose state stream ends with it.
    out.onTermination([task](AsyncStreamTermination) { task.cancel(); });
  });
}

PathBindingsObserverClient PathBindingsObserverClient::liveValue() { return pathBindingsOver(PathsObserver::make()); }

PathBindingsObserverClient PathBindingsObserverClient::previewValue() { return pathBindingsOver(PathsObserver::make()); }

PathBindingsObserverClient PathBindingsObserverClient::testValue() {
  PathBindingsObserverClient client;
  client.run = [] { reportUnimplemented("PathBindingsObserverClient.run"); };
  client.pathBindingStates = [](const PathBinding::ID&) {
    reportUnimplemented("PathBindingsObserverClient.pathBindingStates");
    return AsyncStream<PathBindingState>::finished();
  };
  return client;
}

}  // namespace pelora
