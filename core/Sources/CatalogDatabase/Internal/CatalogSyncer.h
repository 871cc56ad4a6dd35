// Keeps the catalog in step with this machine's projects folders while the
// application runs. It follows the project configuration events: every
// snapshot keeps one watch and one root reconciler per bound folder (added
// and removed as folders come and go), requests a rescan of each, then runs
// the sweep with every configuration; a binding going offline or becoming
// unresolvable marks its folder's rows unavailable (the watch stays); one
// opening again requests a rescan, and watches the folder again when the
// watch was lost with its volume; a change inside a watched folder requests
// a rescan. Rescans are debounced per folder (RootReconciler).
//
// A project open in this process writes its database (and its "-wal") with
// every edit. Those changes do not each request a rescan: they make one
// deferred request, so an open project's row is refreshed at most once per
// `openProjectRefreshInterval` while it is edited, and again once it closes
// (closing removes its "-wal", a change no longer of an open database).
//
// Its state is touched only on its actor; its root reconcilers share that
// actor. Events are handled one after another, the sweep and the marking
// awaited within; rescans run on their own tasks.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CatalogDatabase/Internal/CatalogReconciler.h"
#include "CatalogDatabase/Internal/DirectoryObserver.h"
#include "CatalogDatabase/Internal/RootReconciler.h"
#include "Concurrency/Actor.h"
#include "Concurrency/Task.h"
#include "ProjectStorage/OpenProjectDatabases.h"
#include "SettingsModel/ProjectConfigurationsObserverClient.h"

namespace pelora {

class CatalogSyncer : public std::enable_shared_from_this<CatalogSyncer> {
 public:
  // Reads the reconciler's values and the configurations observer client
  // from the current dependencies.
  static std::shared_ptr<CatalogSyncer> make();
  // Held by a std::shared_ptr (std::make_shared): its folders' scans share
  // that ownership while they run. `openDatabases` tells the databases open
  // in this process (by default, the registry of the current dependencies).
  CatalogSyncer(CatalogReconciler reconciler, ProjectConfigurationsObserverClient configurations,
                std::shared_ptr<OpenProjectDatabases> openDatabases = nullptr);

  static constexpr Clock::Duration openProjectRefreshInterval = std::chrono::seconds(10);

  // Logs "start" and consumes configuration events until stopped. Starting
  // a running syncer is a programming error that stops the program.
  void start();
  // Logs "stop", ends the event handling, stops every watch, cancels every
  // waiting rescan and forgets every folder. Running database work ends on
  // its own.
  void stop();

  void applyConfigurations(const std::vector<ProjectConfiguration>& configurations);
  // A change inside the watched folder with this URL; `item`, when given,
  // is the path of the item that changed.
  void directoryChanged(const RootURL& folder, const std::optional<std::string>& item = std::nullopt);
  void bindingOpened(const ProjectConfiguration& configuration);

  // The watched folders, in URL order.
  std::vector<RootURL> watchedFolders();
  bool isRunning();

 private:
  void handle(const ProjectConfigurationEvent& event);
  // Runs `work` on a detached task under the current dependencies, and
  // waits for it.
  void runDetached(std::function<void(const CatalogReconciler&)> work);

  Actor actor_;
  CatalogReconciler reconciler_;
  std::map<RootURL, std::unique_ptr<DirectoryObserver>> observers_;
  std::map<RootURL, std::shared_ptr<RootReconciler>> rootReconcilers_;
  std::map<RootURL, ProjectConfiguration> configsByUrl_;
  std::optional<Task<void>> eventsTask_;
  ProjectConfigurationsObserverClient configurations_;
  std::shared_ptr<OpenProjectDatabases> openDatabases_;
};

}  // namespace pelora
