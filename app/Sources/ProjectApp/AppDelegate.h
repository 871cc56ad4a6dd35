// The process's start and the application delegate: before the event loop
// the launch prepares every process-wide service (in-memory default
// database, undo engine, one-time preferences, the settings, catalog and
// transfer databases), tidies what an earlier process left, sets the dark
// appearance, makes the global store, the menus and the auxiliary windows.
// Afterwards the delegate turns the application's events (files to open,
// reopening, quitting) into actions of the root feature.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FeatureStore/Store.h"
#include "ProjectApp/Application.h"
#include "ProjectApp/AppFeature.h"
#include "ProjectApp/AppMenuBuilder.h"
#include "ProjectApp/HandOverOrder.h"
#include "ProjectApp/WindowControllers.h"
#include "URL/URL.h"

namespace pelora {

class AppDocumentController;

// The one store of the root feature, made on first use (after the launch
// has prepared the dependencies). Main thread only.
Store<AppFeature>& appStore();

class AppDelegate {
 public:
  AppDelegate();
  ~AppDelegate();
  AppDelegate(const AppDelegate&) = delete;
  AppDelegate& operator=(const AppDelegate&) = delete;

  // The process's delegate, while it lives.
  static AppDelegate* current();

  std::unique_ptr<AppMenuBuilder> appMenuBuilder;
  std::unique_ptr<WindowControllers> windows;

  // The launch; ends the process with status 1 and the error when the
  // preparation of the dependencies fails.
  // `opensDocuments`: documents named at launch open right after it.
  void applicationWillFinishLaunching(bool opensDocuments = false);
  void applicationDidFinishLaunching();
  void applicationOpenURLs(const std::vector<URL>& urls);
  // With no visible window, opens the projects window.
  bool applicationShouldHandleReopen(bool hasVisibleWindows);
  void applicationWillTerminate();

  // The application actions sent by name ("openProjects:", "terminate:" ...).
  bool handleAction(std::string_view selector);

  // Notes the windows to bring back at the next launch, once: what was open
  // when the quit began.
  void noteRestorableWindows();

  // The display the windows show on went away under the event loop (the X
  // server ended, its connection broke): the application leaves as a quit
  // does, as far as it can without its event loop, and the process ends.
  // Main thread only; never returns.
  [[noreturn]] void applicationDidLoseDisplay();

  // The launch effect of the root feature, so quitting can end its services.
  const StoreTask& launchTask() const { return launchTask_; }
  // Closes the open documents and lets the document controller go.
  void closeDocuments();

  // The hand-overs in the order they came (main thread only).
  HandOverOrder& handOvers() { return handOvers_; }

 private:
  HandOverOrder handOvers_;
  StoreTask launchTask_;
  std::unique_ptr<AppDocumentController> documentController_;
  bool restorableWindowsNoted_ = false;
};

// Prepares the process-wide dependencies in launch order; throws the first
// failure. Writes `open "<path>"` for each database it opens.
void prepareDependencies();

// runPeloraApplication, the whole application: ProjectApp/Application.h.

}  // namespace pelora
