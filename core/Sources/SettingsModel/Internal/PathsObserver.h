// Keeps every folder binding of this machine live while the application
// runs: follows this machine's rows of the bindings table and hands each new
// list to the path bindings manager, watches every open folder so that its
// moves and deletion reach the manager, and tells the manager when volumes
// are mounted or unmounted. The only owner of the manager: it exists exactly
// while the observer runs.
//
// All state, the manager's included, is touched only on the observer's serial
// executor. Database deliveries, presenter events, watching changes and
// volume changes reach it as jobs enqueued there, in the order they happened.
// Logs under "PathsObserver".
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "Concurrency/AsyncStream.h"
#include "Concurrency/Executor.h"
#include "Concurrency/ObservationToken.h"
#include "Concurrency/Task.h"
#include "Dependencies/Dependencies.h"
#include "SettingsModel/PathBindingStatus.h"
#include "SettingsModel/PathRegistration.h"

namespace pelora {

class PathBindingObserver;
class PathBindingsManager;

class PathsObserver : public std::enable_shared_from_this<PathsObserver> {
 public:
  // Takes the settings database, the distribution client and the volume
  // client (and, for the manager, every other dependency) in effect now.
  static std::shared_ptr<PathsObserver> make();
  PathsObserver();
  ~PathsObserver();

  // Starts, waits until the calling task is cancelled, then stops.
  void run();
  // A second start while running is reported as a runtime issue and changes
  // nothing. Neither may be called from a job of the observer's executor.
  void start();
  void stop();

  // Running: the manager's state stream of the binding. Not started yet: a
  // stream that follows the manager's once the observer starts (the
  // application starts it beside its first window, whose folders ask at
  // once; a finished stream would read as a missing folder for good).
  // Stopped: a finished stream.
  AsyncStream<PathBindingState> pathBindingStates(const PathBinding::ID& id);

  // For tests, read on the executor: whether it runs, the bindings watched,
  // and how many lists of bindings reached the manager.
  bool isRunning();
  std::vector<PathBinding::ID> watchedBindings();
  std::size_t reconciledLists();
  const std::shared_ptr<SerialExecutor>& executor() const { return executor_; }

 private:
  void startIsolated();
  void stopIsolated();
  void installManagerCallbacks();
  void startWatching(const PathBinding::ID& id, const URL& url);
  void stopWatching(const PathBinding::ID& id);
  void observeBindings();
  void observeVolumes();
  void assertIsolated() const;

  std::shared_ptr<SerialExecutor> executor_ = SerialExecutor::make();
  std::shared_ptr<PathBindingsManager> manager_;
  std::map<PathBinding::ID, std::unique_ptr<PathBindingObserver>> observers_;
  std::optional<ObservationToken> bindingsObservation_;
  std::optional<Task<void>> volumeTask_;
  std::size_t reconciledLists_ = 0;
  // Whether it ever started (or was stopped first), and the streams asked
  // for before then.
  bool started_ = false;
  struct Waiting {
    PathBinding::ID id;
    AsyncStream<PathBindingState>::Continuation out;
  };
  std::vector<Waiting> waiting_;
  DependencyValues dependencies_;
};

}  // namespace pelora
