/*
 * Builds one project's window from parts the document supplies and takes them down again when it
 * closes. The constructor fills the window and keeps the tokens for the lightbox and the menu bar.
 * windowWillClose() closes the storage first, then drops both tokens and the document pointer,
 * which it alone clears.
 */
#include "ProjectApp/ProjectWindowController.h"

#include "DocumentArchitecture/DocumentController.h"
#include "Logging/Logger.h"
#include "MenuSupport/MenuSupport.h"
#include "ProjectApp/AppDelegate.h"
#include "ProjectApp/ProjectDocument.h"

namespace pelora {

namespace {
const Logger& windowLogger() {
  static const Logger instance("AppFeature");
  return instance;
}
}  // namespace

ProjectWindowController::ProjectWindowController(ProjectDocument& document) : projectDocument_(&document) {
  window()->setObjectName(QStringLiteral("ProjectWindow"));
  setContent(document.makeWindowContent());
  centerWindow();
  lightboxInstall_ = document.installLightboxWhenProjectOpens(*this);
  // The menu bar follows whether the project is open: its project menus act
  // on the open project.
  auto* delegate = AppDelegate::current();
  if (delegate && delegate->appMenuBuilder) {
    delegate->appMenuBuilder->attach(window());
    QPointer<QWidget> window(this->window());
    // The builder is looked up again at each report and the window is held weakly, since either
    // may be gone by then.
    projectPresence_ = document.observeProjectPresence([window](bool) {
      auto* d = AppDelegate::current();
      if (window && d && d->appMenuBuilder) d->appMenuBuilder->rebuild(window);
    });
  }
}

std::string ProjectWindowController::windowTitleForDocumentDisplayName(const std::string& displayName) const {
  const std::string extension = ".peloraproject";
  // The size must be strictly greater, so a name that is only ".peloraproject" stays whole and
  // does not become an empty title.
  if (displayName.size() > extension.size() &&
      displayName.compare(displayName.size() - extension.size(), extension.size(), extension) == 0) {
    return displayName.substr(0, displayName.size() - extension.size());
  }
  return displayName;
}

void ProjectWindowController::synchronizeWindowTitleWithDocumentName() {
  AppWindowController::synchronizeWindowTitleWithDocumentName();
  if (!window() || !document() || !document()->fileURL()) return;
  std::string path = document()->fileURL()->standardized().fileSystemPath();
  const std::string wanted = "Project " + path;
  if (frameAutosaveName() == wanted) return;
  // A name already set means the project moved: from "/a/Trip" to "/b/Trip", the frame saved as
  // "Project /a/Trip" is removed and the window keeps its present one under the new name. Only a
  // window without a name yet takes up a saved frame.
  if (!frameAutosaveName().empty()) {
    removeFrameUsingName(frameAutosaveName());
  } else {
    setFrameUsingName(wanted);
  }
  setFrameAutosaveName(wanted);
}

void ProjectWindowController::windowWillClose() {
  auto reference = projectDocument_ ? projectDocument_->databaseReference() : std::nullopt;
  windowLogger().info("windowWillClose closing storage %s", reference ? reference->description().c_str() : "nil");
  // Comes before the tokens and the pointer are dropped, because closeStorage() still goes through
  // the document to its window controllers.
  if (projectDocument_) projectDocument_->closeStorage();
  projectPresence_ = ObservationToken();
  lightboxInstall_ = ObservationToken();
  projectDocument_ = nullptr;
}

void ProjectWindowController::windowDidEnterFullScreen() {
  AppWindowController::windowDidEnterFullScreen();
  auto* controller = DocumentController::shared();
  if (controller && controller->documents().size() == 1) {
    windowLogger().info("windowDidEnterFullScreen is closing the projects window because there are no other open documents");
    sendApplicationAction("closeProjects");
  }
}

}  // namespace pelora
