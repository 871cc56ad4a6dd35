/*
 * Builds the auxiliary windows over scopes of one store, shows and closes them by selector, and
 * keeps the list of windows to reopen as a JSON array of names. The constructor creates the
 * windows first, then attaches the menus and the alert host. A selector reaches its window through
 * perform, whose names isWindowAction repeats, so the two must change together. The names given by
 * restorableIdentifiers are in the form that the read and write functions at the end store, and
 * restoreWindow turns such a name back into a window.
 */
#include "ProjectApp/WindowControllers.h"

#include <QCoreApplication>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "FeatureStore/IndirectScope.h"
#include "Logging/Logger.h"
#include "ApplicationResources/ApplicationResources.h"
#include "AtomicFiles/AtomicFiles.h"
#include "FeatureStoreQt/PresentationHost.h"
#include "OnboardingFeatureViews/OnboardingWindowController.h"
#include "ProjectApp/AboutWindow.h"
#include "ProjectsFeatureViews/ProjectsWindowController.h"
#include "SharedState/DamagedFiles.h"
#include "SettingsFeatureViews/SettingsWindowController.h"
#include "TransferWindowFeature/TransferWindowController.h"
#include "UserFiles/UserFiles.h"
#include "XDGDirectories/XDGDirectories.h"

namespace pelora {

namespace {

// Serves both as the window's object name, which restoreWindow compares, and as the name in the
// saved list. If it changes, lists saved earlier no longer match a window.
const char* const kProjectsIdentifier = "Projects";

std::filesystem::path restorableWindowsFile() {
  return std::filesystem::path(xdg::stateHome()) / "Pelora" / "restorable-windows.json";
}

}  // namespace

WindowControllers::WindowControllers(AppStoreView store, AppMenuBuilder* menus) : store_(std::move(store)) {
  onboarding_ = std::make_unique<OnboardingWindowController>(store_.scope(&AppFeature::State::onboarding,
                                                                         &AppFeature::onboarding::action));
  projects_ = std::make_unique<ProjectsWindowController>(
      store_.scope(&AppFeature::State::projects, &AppFeature::projects::action), WindowFrameStore::standard());
  projects_->setObjectName(QString::fromLatin1(kProjectsIdentifier));
  settings_ = std::make_unique<SettingsWindowController>(
      scopeIndirect(store_, &AppFeature::State::settings, &AppFeature::settings::action));
  acknowledgements_ = std::make_unique<AcknowledgementsWindow>(AcknowledgementsWindow::bundledDocument());
  // The callback captures `this`, which holds because this object owns the About window.
  about_ = std::make_unique<AboutWindow>(
      AboutTexts::from(ApplicationResources::application(), QCoreApplication::applicationName().toStdString()),
      [this] { show(acknowledgements_.get()); });
  about_->setObjectName(QStringLiteral("About"));
  transfer_ = std::make_unique<TransferWindowController>(
      scopeIndirect(store_, &AppFeature::State::transfer, &AppFeature::transfer::action));
  if (menus) {
    // Must come after the last window is made, since allControllers hands out whatever the six
    // pointers hold at that moment.
    for (QWidget* window : allControllers()) menus->attach(window);
  }
  alertHost_ = makeAlertHost(store_, &AppFeature::State::alert, &AppFeature::alert::action, nullptr);
}

// Defined here, where the window classes are complete: the header only forward-declares them, and
// unique_ptr cannot delete an incomplete type. Members are destroyed in reverse order of
// declaration, so the store view outlives the windows.
WindowControllers::~WindowControllers() = default;

// The pointers are borrowed; the windows stay owned by this object.
std::vector<QWidget*> WindowControllers::allControllers() const {
  return {about_.get(), acknowledgements_.get(), onboarding_.get(), projects_.get(), settings_.get(), transfer_.get()};
}

void WindowControllers::closeAll() {
  for (QWidget* window : allControllers()) window->close();
}

void WindowControllers::show(QWidget* window) {
  if (!window) return;
  window->show();
  // Showing a window that is already visible does not bring it forward, so it is raised and
  // activated as well.
  window->raise();
  window->activateWindow();
}

// The colon is part of a name: "openProjects" without it does not match.
bool WindowControllers::isWindowAction(std::string_view selector) {
  return selector == "openOnboarding:" || selector == "closeOnboarding" || selector == "openProjects:" ||
         selector == "closeProjects" || selector == "openSettings:" || selector == "openTransfer:" ||
         selector == "closeTransfer:" || selector == "openAbout:";
}

// True means that the window was asked to show or close; the answer of close() itself is not
// looked at. An unknown selector gives false and changes nothing.
bool WindowControllers::perform(std::string_view selector) {
  auto showing = [](QWidget* window) {
    show(window);
    return true;
  };
  auto closing = [](QWidget* window) {
    window->close();
    return true;
  };
  if (selector == "openOnboarding:") return showing(onboarding_.get());
  if (selector == "closeOnboarding") return closing(onboarding_.get());
  if (selector == "openProjects:") return showing(projects_.get());
  if (selector == "closeProjects") return closing(projects_.get());
  if (selector == "openSettings:") {
    // Every showing tells the settings that their window is visible.
    settings_->showWindow();
    return true;
  }
  if (selector == "openTransfer:" || selector == "closeTransfer:") {
    // Every showing tells the transfer window it is visible; the command's
    // close is no user's close, so a running transfer does not stop it.
    if (!transfer_) return false;
    if (selector == "openTransfer:")
      transfer_->showWindow();
    else
      transfer_->closeWindow();
    return true;
  }
  if (selector == "openAbout:") return showing(about_.get());
  return false;
}

// Only looks the window up, without showing it. The match is exact, so "projects" finds none.
QWidget* WindowControllers::restoreWindow(const std::string& identifier) const {
  Logger("AppFeature").info("restoreWindow id: %s", identifier.c_str());
  if (projects_ && projects_->objectName().toStdString() == identifier) return projects_.get();
  return nullptr;
}

std::vector<std::string> WindowControllers::restorableIdentifiers() const {
  // Qt counts a minimised window as visible, so it is kept too. Ask before closeAll, after which a
  // closed projects window would no longer be listed.
  if (projects_ && projects_->isVisible()) return {kProjectsIdentifier};
  return {};
}

std::vector<std::string> readRestorableWindows() {
  try {
    // A FIFO, a device, a folder or a file larger than any list put in its
    // place is refused at once, as a damaged list is: nothing is restored.
    // One nested deeper than any list is set aside.
    const auto text = readOwnJSONFile(restorableWindowsFile(), userDocumentByteLimit);
    if (!text) return {};
    std::vector<std::string> identifiers;
    // An entry that is not a string is passed over: ["Projects", 3] gives just "Projects". Text
    // that is not JSON throws instead and ends in the empty list below.
    for (const auto& entry : nlohmann::json::parse(*text)) {
      if (entry.is_string()) identifiers.push_back(entry.get<std::string>());
    }
    return identifiers;
  } catch (const std::exception& error) {
    Logger("AppFeature").notice("Restoring no window: %s", error.what());
    return {};
  }
}

// Replaces the whole list. An empty one is written as [], so that names from an earlier session do
// not come back.
void writeRestorableWindows(const std::vector<std::string>& identifiers) {
  const auto file = restorableWindowsFile();
  std::error_code error;
  std::filesystem::create_directories(file.parent_path(), error);
  try {
    writeFileAtomically(file, nlohmann::json(identifiers).dump());
  } catch (const std::exception& failure) {
    // A failure is only logged, so the caller carries on without the saved list.
    Logger("AppFeature").error("The windows to restore cannot be kept: %s", failure.what());
  }
}

}  // namespace pelora
