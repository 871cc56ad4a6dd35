// The service that keeps this machine's folder bindings live, for the
// application (which runs it for its whole life) and for every feature that
// follows one binding's state or status. Registered as
// `pathBindingsObserverClient`; the live value is one observer per process.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "Concurrency/AsyncStream.h"
#include "SettingsModel/PathBindingStatus.h"
#include "SettingsModel/PathRegistration.h"

namespace pelora {

struct PathBindingsObserverClient {
  // Starts the observer, keeps it running until the calling task is
  // cancelled, then stops it.
  std::function<void()> run;
  // The live states of one binding: its current one first when known, every
  // later one, and the end when the binding is released. Asked for before
  // the observer first starts: a stream that follows it once it starts (and
  // ends if it stops or is let go first). After it stopped: a finished
  // stream.
  std::function<AsyncStream<PathBindingState>(const PathBinding::ID&)> pathBindingStates;

  // The statuses of a binding, from `pathBindingStates`: one per state
  // (repeats kept), nothing before the first state, then `missing` and the
  // end once the states end. No identifier: exactly `missing`. Ending the
  // iteration early ends the state subscription.
  AsyncStream<PathBindingStatus> statusStream(const std::optional<PathBinding::ID>& id) const;

  static constexpr std::string_view dependencyName = "pathBindingsObserverClient";
  static PathBindingsObserverClient liveValue();
  static PathBindingsObserverClient previewValue();
  // Reports "Unimplemented: 'PathBindingsObserverClient.run'" and returns;
  // reports "Unimplemented: 'PathBindingsObserverClient.pathBindingStates'"
  // and answers a stream that yields nothing.
  static PathBindingsObserverClient testValue();
};

}  // namespace pelora
