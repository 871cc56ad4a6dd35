// Keeps this machine's path bindings live: resolves each binding (bookmark,
// mounted volumes), keeps its current state, streams every change of it,
// writes refreshed or moved locations back to the binding's row, and tells
// its owner when a binding opens (watch it) and when watching must stop.
//
// It has no executor of its own: every operation runs on the owner's serial
// executor, which `hop` enqueues onto, so no operation overlaps another and
// nothing is locked. Logs under "PathBindingsManager".
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "Coding/UUID.h"
#include "Dependencies/Dependencies.h"
#include "Concurrency/AsyncStream.h"
#include "SettingsModel/PathBindingStatus.h"
#include "SettingsModel/PathRegistration.h"

namespace pelora {

class PathBindingsManager : public std::enable_shared_from_this<PathBindingsManager> {
 public:
  struct Entry {
    PathBinding binding;
    PathBindingState state;
  };
  // Runs a job later on the owner's serial executor.
  using Hop = std::function<void(std::function<void()>)>;

  // Takes the date, path binding client, settings database and volume client
  // from the dependencies in effect now.
  static std::shared_ptr<PathBindingsManager> make(Hop hop);

  std::function<void(const PathBinding&, const URL&)> onOpened;
  std::function<void(const PathBinding::ID&)> onClosed;

  // The binding's states: its current one first when it is tracked, then
  // every published one. Ending the stream drops the subscription (on the
  // owner's executor).
  AsyncStream<PathBindingState> stateStream(const PathBinding::ID& id);
  void dropSubscription(const UUID& subscription, const PathBinding::ID& id);

  // The complete list of this machine's bindings: missing ones are
  // released, new ones and ones whose bookmark changed are (re)opened.
  void reconcile(const std::vector<PathBinding>& bindings);
  void volumesDidChange();
  void bindingDeleted(const PathBinding::ID& id);
  void bindingMoved(const PathBinding::ID& id, const URL& newURL);

  const Entry* entry(const PathBinding::ID& id) const;
  std::size_t subscriptionCount(const PathBinding::ID& id) const;

  // The state of one binding; touches no entry. Writes the row when its
  // bookmark resolves elsewhere.
  PathBindingState resolve(const PathBinding& binding);

  explicit PathBindingsManager(Hop hop);

 private:
  void open(const PathBinding& binding);
  void close(const PathBinding::ID& id);
  void publish(const PathBindingState& state, const PathBinding::ID& id);
  void finishStreams(const PathBinding::ID& id);
  void write(const std::function<void(Connection&)>& body);

  Hop hop_;
  std::unordered_map<PathBinding::ID, Entry> entries_;
  std::unordered_map<PathBinding::ID, std::map<UUID, AsyncStream<PathBindingState>::Continuation>> continuations_;
  DependencyValues dependencies_;
};

}  // namespace pelora
