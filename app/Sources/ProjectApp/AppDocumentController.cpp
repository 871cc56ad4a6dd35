/*
 * Decides what becomes of each URL the application is asked to open, and creates projects on disk.
 * A URL is matched in turn against the open projects, the looks and the importable files; what is
 * left goes to the base DocumentController. Looks and imports need a project to receive them, so
 * they go to the one in front, and an import creates a project when none is open. New projects
 * depend on the default configuration, which is read from the store or, during a launch, from the
 * settings database. Transfers find their project again by its database reference, since it can be
 * closed while they are under way.
 */
#include "ProjectApp/AppDocumentController.h"

#include <sys/stat.h>

#include <cerrno>

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

#include "IssueReporting/IssueReporting.h"
#include "ProjectApp/AppFeature.h"
#include "Logging/Logger.h"
#include "MenuSupport/MenuSupport.h"
#include "PeloraStyles/Palette.h"
#include "ProjectModel/Tables/ImportRequest.h"
#include "ProjectStorage/ProjectDatabaseIdentity.h"
#include "ProjectStorage/ProjectLayout.h"
#include "SettingsModel/ProjectTemplates.h"
#include "SettingsModel/SettingsDatabase.h"
#include "Database/Connection.h"
#include "Database/Database.h"
#include "UniformTypes/UTType.h"
#include "URL/FileError.h"
#include "UserFiles/UserFiles.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

namespace {

const Logger& logger() {
  static const Logger instance("AppFeature");
  return instance;
}

// A plain folder is not among these types, so validateOpenPanelURL tests it separately against the
// storage client.
bool isProjectType(const UTType& type) {
  return type == ProjectContentTypes::projectPackage() || type == ProjectContentTypes::legacyProjectPackage() ||
         type == ProjectContentTypes::projectFolder();
}

}  // namespace

// The storage client is looked up here, so the dependencies have to be prepared before the
// controller is made.
AppDocumentController::AppDocumentController(Store<AppFeature>& appStore)
    : appStore_(appStore), projectStorageClient_(dependency<ProjectStorageClient>()) {}

// Blocks in a nested event loop until the box closes, then returns the index of the clicked button
// in `alert.buttons`, or -1 when the click matches none of them. With {"Open Settings", "Cancel"},
// 0 means Open Settings and 1 means Cancel. The first button has the accept role and the accent
// colour, so the confirming choice has to come first in the list.
int AppDocumentController::runAlert(const Alert& alert) {
  QMessageBox box(QApplication::activeWindow());
  box.setText(QString::fromStdString(alert.messageText));
  box.setInformativeText(QString::fromStdString(alert.informativeText));
  std::vector<QAbstractButton*> buttons;
  for (std::size_t i = 0; i < alert.buttons.size(); ++i) {
    auto* button = box.addButton(QString::fromStdString(alert.buttons[i]),
                                 i == 0 ? QMessageBox::AcceptRole : QMessageBox::RejectRole);
    if (i == 0) {
      const QColor accent = Color::accentGreenDark();
      button->setStyleSheet(QStringLiteral("background-color: %1;").arg(accent.name()));
    }
    // The box owns the buttons; these pointers serve only to turn the clicked one back into its
    // index while the box is alive.
    buttons.push_back(button);
  }
  box.exec();
  auto found = std::find(buttons.begin(), buttons.end(), box.clickedButton());
  return found == buttons.end() ? -1 : int(found - buttons.begin());
}

// Tells a cancelled prompt from an empty answer: cancelling gives nullopt, while a blank entry
// gives the placeholder. With the placeholder "Untitled", typing only spaces returns "Untitled",
// and " Demo " returns "Demo".
std::optional<std::string> AppDocumentController::runNamePrompt(const std::string& placeholder,
                                                                 const std::optional<std::string>& initial) {
  bool accepted = false;
  QString text = QInputDialog::getText(QApplication::activeWindow(), QStringLiteral("Project Name"),
                                       QStringLiteral("This will fill the {name} token from settings."),
                                       QLineEdit::Normal, QString::fromStdString(initial.value_or("")), &accepted);
  if (!accepted) return std::nullopt;
  std::string name = trimmedWhitespace(text.toStdString());
  return name.empty() ? placeholder : name;
}

// Plain folders are listed too, because a project folder may be recognised only as a folder by its
// content type.
std::vector<std::string> AppDocumentController::readableTypes() const {
  return {ProjectDocument::projectFolderType, ProjectDocument::projectPackageType,
          ProjectDocument::legacyProjectPackageType, ProjectDocument::folderType};
}

// The type is ignored: whatever is opened becomes a ProjectDocument. openUntitledProject relies on
// this for its unchecked cast.
std::shared_ptr<Document> AppDocumentController::makeDocumentForType(const std::string&) {
  return std::make_shared<ProjectDocument>(appStore_);
}

std::string AppDocumentController::typeForContentsOfURL(const URL& url) const {
  if (auto type = ProjectContentTypes::contentType(url)) return type->identifier();
  return DocumentController::typeForContentsOfURL(url);
}

std::string AppDocumentController::documentIdentity(const URL& url) const {
  if (auto identity = ProjectDatabaseIdentity::ofLocation(url)) return identity->text();
  return DocumentController::documentIdentity(url);
}

// Gives nullopt when there is nowhere to put new projects; openUntitledProject then asks the user
// to choose a folder. The store's value comes first, so the settings database is touched only
// while the store has none.
std::optional<ProjectConfiguration> AppDocumentController::defaultConfiguration() const {
  if (auto followed = appStore_.state().defaultProjectConfiguration.value()) return followed;
  // A folder or a file handed over at the first launch arrives while the
  // launch still sets up the default projects folder: the set-up is made
  // here, or waited for behind the launch's own write (it is one write that
  // makes only what is missing), so that such an open finds the folder
  // rather than asking for one. Without a launch nothing sets it up.
  if (!appStore_.state().launchSetsUpSettingsDefaults) return std::nullopt;
  const Database settings = dependency<SettingsDatabaseKey>();
  createSettingsDefaults(settings);
  try {
    // A failed read is logged and treated as no configuration, so callers have one case to handle.
    return settings.read([](Connection& c) { return DefaultProjectConfiguration().fetch(c); });
  } catch (const std::exception& error) {
    logger().error("Reading the default project configuration failed: %s", error.what());
    return std::nullopt;
  }
}

// The starting folder for the open panel. A current path binding takes precedence over the URL the
// folder was registered with.
std::optional<std::string> AppDocumentController::currentDirectory() const {
  auto configuration = defaultConfiguration();
  if (!configuration) return std::nullopt;
  const RootURL root = configuration->pathBinding ? configuration->pathBinding->currentUrl
                                                  : configuration->pathRegistration.originalUrl;
  return root.path();
}

// Accepts by returning and refuses by throwing. Project types pass at once, and a plain folder
// passes only if the storage client recognises a project in it. A folder that is no project, or a
// URL with no content type, gets the folder error; any other type gets the file error.
void AppDocumentController::validateOpenPanelURL(const URL& url) const {
  auto type = ProjectContentTypes::contentType(url);
  if (!type) throw NotProjectFolderError();
  if (isProjectType(*type)) return;
  if (*type == UTType::folder()) {
    if (projectStorageClient_.isProjectFolder(url)) return;
    throw NotProjectFolderError();
  }
  throw NotProjectFileError();
}

DocumentController::Opened AppDocumentController::openDocumentWithContentsOfURL(const URL& given, bool display) {
  // A folder named without its trailing "/" (as shells and file managers
  // pass it) is still a folder.
  const URL url = documentURL(given);
  // Open projects are checked before the URL is classified, so opening the same project twice
  // brings its windows forward instead of making a second document.
  for (const auto& document : documents()) {
    auto project = std::dynamic_pointer_cast<ProjectDocument>(document);
    if (project && project->isDocument(url)) {
      logger().debug("openDocument - already open: %s", url.fileSystemPath().c_str());
      if (display) project->showWindows();
      return {project, true};
    }
  }
  const auto kind = router_.kind(url);
  if (kind == OpenURLRouter::URLKind::look) {
    // A look joins the looks of the project in front.
    auto target = currentProjectDocument();
    // Unlike an import, a look never creates a project: with none open it is refused.
    if (!target) throw NoProjectForLookError();
    logger().info("openDocument - look into the front project: %s", url.fileSystemPath().c_str());
    // The window comes forward first: an alert about the look, shown over
    // it, must not end up behind it.
    if (display) target->showWindows();
    target->requestLookImport({url});
    return {target, true};
  }
  if (kind == OpenURLRouter::URLKind::importable) {
    auto target = currentProjectDocument();
    // This can throw UserCancelledError when the user declines a name or no project can be
    // created; the URL is then never queued.
    if (!target) target = makeUntitledProjectForImport(std::nullopt);
    router_.enqueue(url, target);
    return {target, true};
  }
  // What is no file or folder at all is named with what it is, rather than
  // refused for a content type it cannot have.
  if (url.isFileURL()) {
    struct stat status {};
    const std::string path = url.fileSystemPath();
    // stat follows symbolic links, so a link to a regular file passes, while a named pipe or a
    // socket is refused here. When stat itself fails, for example on a missing path, the URL goes
    // on to the base class.
    if (::stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode) && !S_ISDIR(status.st_mode))
      throw NotAFileError(url.lastPathComponent(), userFileProblem(FileError::fromErrno(EINVAL, path), 0));
  }
  return DocumentController::openDocumentWithContentsOfURL(url, display);
}

// The first failure ends the loop. If the second of three URLs throws, the first stays open and
// the third is not tried.
void AppDocumentController::openDocuments(const std::vector<URL>& urls) {
  for (const auto& url : urls) openDocumentWithContentsOfURL(url, true);
}

void AppDocumentController::openDocumentsForApplication(const std::vector<URL>& urls) {
  logger().info("openDocumentsForApplication: %ld url(s)", long(urls.size()));
  // The opening waits for the next pass of the event loop, after the caller has returned, hence
  // the copied `urls`. Everything thrown is caught inside the callback, because exceptions must
  // not travel through Qt's event loop.
  QTimer::singleShot(0, qApp, [this, urls] {
    try {
      openDocuments(urls);
    } catch (...) {
      presentError(std::current_exception());
    }
  });
}

void AppDocumentController::openDocument() {
  logger().debug("openDocument");
  QTimer::singleShot(0, qApp, [this] {
    auto urls = runOpenPanel([this](const URL& url) { validateOpenPanelURL(url); }, currentDirectory());
    logger().info("Open Panel returned %ld urls", long(urls.size()));
    try {
      openDocuments(urls);
    } catch (...) {
      presentError(std::current_exception());
    }
  });
}

// With a failure text the alert reports it; without one it explains that a projects folder is
// needed. Both variants offer the way to Settings, and only button 0 takes it.
void AppDocumentController::showProjectsFolderAlert(const std::optional<std::string>& failure) {
  Alert alert{failure ? "Couldn't Create Project" : "Choose a Projects Folder",
              failure ? *failure
                      : "Pelora needs a folder on disk to save new projects. Choose one in Settings, then create a new "
                        "project.",
              {"Open Settings", "Cancel"}};
  if (runAlert(alert) == 0) sendApplicationAction("openSettings:");
}

// Creates the project folder on disk first and then opens it as a document, so a new project has
// storage from the start. Where an alert has already told the user what went wrong,
// UserCancelledError is thrown in place of the original error.
std::shared_ptr<ProjectDocument> AppDocumentController::openUntitledProject(const std::optional<std::string>& given,
                                                                             bool display) {
  logger().info("openUntitledDocumentAndDisplay");
  auto configuration = defaultConfiguration();
  if (!configuration) {
    logger().info("openUntitledDocumentAndDisplay no config — prompting for projects folder");
    showProjectsFolderAlert(std::nullopt);
    throw UserCancelledError();
  }
  std::optional<std::string> name = given;
  const ProjectPathTemplate pathTemplate =
      configuration->projectTemplate.relativePathTemplate.value_or(ProjectPathTemplate::defaultValue());
  // The prompt appears only if the setting asks for it and the path template uses the name token;
  // otherwise a typed name would have no effect on the path. A name from the caller is then merely
  // the initial text. Cancelling here leaves nothing on disk, as the folder is created further
  // down.
  if (configuration->projectTemplate.askForNameEveryTime && usesNameToken(pathTemplate)) {
    name = runNamePrompt("Untitled", given);
    if (!name) {
      logger().info("openUntitledDocumentAndDisplay name prompt cancelled");
      throw UserCancelledError();
    }
  }
  logger().info("openUntitledDocumentAndDisplay storing project with name: %s", name ? name->c_str() : "[default]");
  std::optional<ProjectFolder> folder;
  try {
    folder = configuration->proposeProjectFolder(name);
    projectStorageClient_.createProjectFolder(CreateProjectFolderRequest(*folder));
  } catch (const std::exception& error) {
    logger().error("openUntitledDocumentAndDisplay stored creation failed: %s", error.what());
    showProjectsFolderAlert(std::string(error.what()));
    throw UserCancelledError();
  }
  // Taken before addDocument, which would otherwise make the count at least one and hide that this
  // is the first document.
  const std::size_t countBefore = documents().size();
  logger().info("openUntitledDocumentAndDisplay opening stored project");
  const URL url = folder->url.url();
  auto document = std::static_pointer_cast<ProjectDocument>(
      makeDocumentWithContentsOfURL(url, ProjectDocument::projectFolderType));
  addDocument(document);
  if (display) {
    document->makeWindowControllers();
    document->showWindows();
  }
  noteNewRecentDocumentURL(url);
  logger().info("openUntitledDocumentAndDisplay opened: %s", url.fileSystemPath().c_str());
  if (countBefore == 0) {
    logger().info("Setting first untitled document");
    firstUntitledDocument_ = document;
  } else {
    logger().info("Clearing first untitled document");
    firstUntitledDocument_.reset();
  }
  return document;
}

std::shared_ptr<ProjectDocument> AppDocumentController::makeUntitledProjectForImport(
    const std::optional<std::string>& name) {
  logger().info("openDocument - creating untitled project to receive import");
  auto document = openUntitledProject(name, true);
  if (!document) throw MissingProjectDocument();
  return document;
}

// Tries the controller's current document, then the project owning the frontmost visible window,
// then the first open project even if it has no visible window. The result is null only when no
// project is open at all.
std::shared_ptr<ProjectDocument> AppDocumentController::currentProjectDocument() const {
  if (auto current = std::dynamic_pointer_cast<ProjectDocument>(sharedPointer(currentDocument()))) return current;
  // The windows from front to back: Qt lists them in stacking order from the back.
  const auto windows = QApplication::topLevelWidgets();
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    for (const auto& document : documents()) {
      auto project = std::dynamic_pointer_cast<ProjectDocument>(document);
      if (!project) continue;
      for (auto* controller : project->windowControllers()) {
        if (controller->window() == *it && (*it)->isVisible()) return project;
      }
    }
  }
  for (const auto& document : documents()) {
    if (auto project = std::dynamic_pointer_cast<ProjectDocument>(document)) return project;
  }
  return nullptr;
}

std::shared_ptr<ProjectDocument> AppDocumentController::projectDocument(const ProjectDatabaseReference& reference) const {
  for (const auto& document : documents()) {
    auto project = std::dynamic_pointer_cast<ProjectDocument>(document);
    if (project && project->databaseReference() == reference) return project;
  }
  return nullptr;
}

// An existing project goes through the ordinary opening path, so one that is already open is
// reused. Otherwise a new project is created under the hand-over's name, which may be absent.
std::shared_ptr<ProjectDocument> AppDocumentController::ensureProjectForHandoff(const TransferHandoff& handoff) {
  if (const auto* existing = std::get_if<TransferHandoff::importIntoExistingProject>(&handoff.value)) {
    auto project = std::dynamic_pointer_cast<ProjectDocument>(openDocumentWithContentsOfURL(existing->url, true).document);
    if (!project) throw MissingProjectDocument();
    return project;
  }
  return makeUntitledProjectForImport(std::get<TransferHandoff::importIntoNewProject>(handoff.value).name);
}

// The project is looked up again by reference because the user may have closed it since the
// transfer was arranged; the import is then reported and dropped, not sent to another project.
void AppDocumentController::beginTransferIntoProject(const ProjectTransferStart& start) {
  logger().info("beginTransferIntoProject: %s", start.request.destination.path().c_str());
  auto target = projectDocument(start.reference);
  if (!target) {
    reportIssue("beginTransferIntoProject: its project is no longer open");
    return;
  }
  target->requestImport(ImportRequest{start.request});
}

// With the project closed there is nowhere left to show the failure, so it is passed over
// silently.
void AppDocumentController::failTransferIntoProject(const ProjectTransferStart& start, const std::string& message) {
  auto target = projectDocument(start.reference);
  if (!target) return;
  target->requestTransferCopyFailure(start.request.runId, message);
}

void AppDocumentController::projectWindowDidOpenWithStorage() {
  // The controller holds this document weakly. The locked pointer keeps it alive through close(),
  // even if closing releases the last other owner. A document that has a file URL is left open.
  auto first = firstUntitledDocument_.lock();
  if (!first || first->fileURL()) return;
  logger().info("projectWindowDidOpenWithStorage: closing first untitled document");
  first->close();
  firstUntitledDocument_.reset();
}

}  // namespace pelora
