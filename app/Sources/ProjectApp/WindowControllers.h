// The auxiliary windows: onboarding, projects, settings, About,
// acknowledgements and transfer, one controller each, made once at launch
// over the global store and kept until the process ends, so a closed window
// shows again; and the root's own alert. Application actions open and close
// them by name; only the projects window is restored at the next launch.
#pragma once

#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ProjectApp/AppMenuBuilder.h"

namespace pelora {

class AboutWindow;
class AcknowledgementsWindow;
class OnboardingWindowController;
class ProjectsWindowController;
class SettingsWindowController;
class TransferWindowController;

class WindowControllers {
 public:
  // `menus` (optional) gives each window its menu bar.
  explicit WindowControllers(AppStoreView store, AppMenuBuilder* menus = nullptr);
  ~WindowControllers();
  WindowControllers(const WindowControllers&) = delete;
  WindowControllers& operator=(const WindowControllers&) = delete;

  OnboardingWindowController* onboarding() const { return onboarding_.get(); }
  ProjectsWindowController* projects() const { return projects_.get(); }
  SettingsWindowController* settings() const { return settings_.get(); }
  AboutWindow* about() const { return about_.get(); }
  AcknowledgementsWindow* acknowledgements() const { return acknowledgements_.get(); }
  TransferWindowController* transfer() const { return transfer_.get(); }

  // about, acknowledgements, onboarding, projects, settings, transfer.
  std::vector<QWidget*> allControllers() const;
  // Closes every window above, in that order.
  void closeAll();
  // Shows the window (if closed), makes it active and raises it.
  static void show(QWidget* window);

  // Whether `selector` names an application action on these windows
  // ("openOnboarding:", "closeOnboarding", "openProjects:", "closeProjects",
  // "openSettings:", "openTransfer:", "closeTransfer:", "openAbout:").
  static bool isWindowAction(std::string_view selector);
  // Performs that action: whether it was done (the transfer window's ask
  // for its window). Here, so that the delegate compiles none of the
  // windows' views.
  bool perform(std::string_view selector);

  // The window restored under `identifier`: the projects window for exactly
  // "Projects", else none.
  QWidget* restoreWindow(const std::string& identifier) const;
  // The identifiers of the shown windows that are restored at the next launch.
  std::vector<std::string> restorableIdentifiers() const;

 private:
  AppStoreView store_;
  std::unique_ptr<OnboardingWindowController> onboarding_;
  std::unique_ptr<ProjectsWindowController> projects_;
  std::unique_ptr<SettingsWindowController> settings_;
  std::unique_ptr<AcknowledgementsWindow> acknowledgements_;
  std::unique_ptr<AboutWindow> about_;
  std::unique_ptr<TransferWindowController> transfer_;
  // The application's own alert, over no window in particular: at launch
  // one window may give way to another while it shows. Goes first.
  std::shared_ptr<void> alertHost_;
};

// The restorable windows open at the last quit, kept in
// $XDG_STATE_HOME/Pelora/restorable-windows.json.
std::vector<std::string> readRestorableWindows();
void writeRestorableWindows(const std::vector<std::string>& identifiers);

}  // namespace pelora
