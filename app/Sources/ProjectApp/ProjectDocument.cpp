/*
 * Takes a project from a location on disk to an open window and back to closed storage. Reading a
 * location only sends an action to the document's own store. When that store reports prepared
 * storage, the reducer passes the database reference both to the application store and to the
 * shared StoragePreparation, which projectDatabaseReference() falls back on while the state has
 * none. Moves seen on disk and renames made here meet in handleStorageMoved(), which finds the
 * project again before the store hears of it. Closing has two halves: close() releases those
 * waiting for a database, closeStorage() sees the window's writes through.
 */
#include "ProjectApp/ProjectDocument.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>

#include "Concurrency/Cancellation.h"
#include "Database/DefaultDatabase.h"
#include "DocumentArchitecture/DocumentController.h"
#include "FeatureStore/PendingDebounces.h"
#include "IssueReporting/IssueReporting.h"
#include "Logging/Logger.h"
#include "ProjectApp/AppDocumentController.h"
#include "ProjectApp/ClosingWrites.h"
#include "ProjectApp/ProcessExit.h"
#include "ProjectApp/ProjectDocumentFeature.h"
#include "ProjectApp/ProjectWindowRequest.h"
#include "ProjectStorageFeatureViews/StorageViews.h"
#include "ProjectApp/ProjectWindowController.h"
#include "ProjectStorage/ProjectDatabaseIdentity.h"
#include "ProjectStorage/ProjectLayout.h"
#include "SQLiteUndo/UndoEngine.h"
#include "UnicodeText/UnicodeText.h"

namespace pelora {

// Every project window's store has an undo stack of its own (in a file of
// its own: the stack's header does not mix with the toolkit's keywords).
void installProjectUndoStack(DependencyValues& values);

namespace {

const Logger& logger() {
  static const Logger instance("AppFeature");
  return instance;
}

// Judges by whole path components and never touches the disk. A folder called "Trash" is not
// enough by itself: "/data/Trash/Trip" is an ordinary place, "/data/Trash/files/Trip" is not.
bool movedToTrash(const URL& url) {
  for (const auto& component : url.pathComponents()) {
    if (component == ".Trash" || component == ".Trashes") return true;
  }
  // The freedesktop Trash keeps its items in "…/Trash/files/".
  const auto components = url.pathComponents();
  // The bound is written as i + 1 < size() because the size is unsigned: size() - 1 would wrap
  // round for an empty path.
  for (std::size_t i = 0; i + 1 < components.size(); ++i) {
    if (components[i] == "Trash" && components[i + 1] == "files") return true;
  }
  return false;
}

}  // namespace

// The opening feature reduces first, so the state already reflects the action when the relay looks
// at it. Its effect has to be returned in each branch, merged or alone, or the feature's own work
// would be lost.
Effect<ProjectDocumentFeature::Action> ProjectDocumentFeature::reduce(State& state, const Action& action) const {
  Effect<Action> effect = ProjectStorageFeature{}.reduce(state, action);
  if (const auto* d = std::get_if<ProjectStorageFeature::delegate>(&action)) {
    if (const auto* prepared = std::get_if<ProjectStorageFeature::Delegate::didPrepareStorage>(&d->message)) {
      // The application store is told during the reduction itself, the preparation from an effect
      // that runs beside the feature's own.
      if (sendToApp) sendToApp(AppFeature::projectStoragePrepared{prepared->databaseReference});
      // The effect holds its own shared reference to the preparation, which therefore stays valid
      // even if the document is destroyed before the effect runs.
      auto relay = Effect<Action>::run([preparation = preparation, reference = prepared->databaseReference](
                                           Send<Action>) { preparation->provide(reference); });
      return Effect<Action>::merge(std::move(effect), std::move(relay));
    }
    // Each delegate message other than didPrepareStorage ends here and counts as a failure. A new
    // kind of message would fail the preparation too unless it gets a branch above.
    auto relay = Effect<Action>::run([preparation = preparation](Send<Action>) { preparation->fail(); });
    return Effect<Action>::merge(std::move(effect), std::move(relay));
  }
  // The open project's requests are the application's to carry out.
  if (const auto* project = std::get_if<ProjectStorageFeature::project>(&action)) {
    // Each step of the unwrapping gives null when the action is of another kind, so only a
    // delegate message from the presented project gets through.
    const auto* editor = std::get_if<ConfiguredProject::editor>(&project->action);
    if (const auto* presented = editor ? editor->action.presentedAction() : nullptr) {
      if (const auto* d = std::get_if<ProjectFeature::delegate>(presented)) {
        if (sendToApp) sendToApp(AppFeature::projectDelegate{d->message});
      }
    }
  }
  return effect;
}

ProjectDocument::ProjectDocument(Store<AppFeature>& appStore)
    : projectStorageClient_(dependency<ProjectStorageClient>()),
      appStore_(appStore),
      preparation_(std::make_shared<StoragePreparation>()) {
  // The relay captures this pointer and not the document, so it needs only the application store
  // to outlive the project's store.
  Store<AppFeature>* app = &appStore_;
  store_ = std::make_unique<Store<ProjectDocumentFeature>>(
      ProjectStorageFeature::State(),
      ProjectDocumentFeature{preparation_, [app](AppFeature::Action action) { app->send(std::move(action)); }},
      // Undo and redo never cross project windows. The debounces of the
      // window are listed, so that closing it carries out what they hold.
      [](DependencyValues& values) {
        installProjectUndoStack(values);
        values.set<PendingDebouncesKey>(std::make_shared<PendingDebounces>());
      });
}

// Covers a document destroyed without close(). After a close() this is the second call, so
// StoragePreparation::close() has to bear being repeated.
ProjectDocument::~ProjectDocument() { preparation_->close(); }

Store<ProjectDocumentFeature>& ProjectDocument::store() { return *store_; }

std::optional<bool> ProjectDocument::isPackageType(const std::string& type) {
  if (type == projectPackageType || type == legacyProjectPackageType) return true;
  if (type == projectFolderType || type == folderType) return false;
  return std::nullopt;
}

void ProjectDocument::dispatchOpenStorage(const URL& url, const std::string& type) {
  logger().info("dispatchOpenStorage %s at: \"%s\"", type.c_str(), url.fileSystemPath().c_str());
  auto isPackage = isPackageType(type);
  if (!isPackage) {
    reportIssue("Unexpected type " + type);
    return;
  }
  store_->send(ProjectStorageFeature::openURL{url, *isPackage});
}

void ProjectDocument::readFromURL(const URL& url, const std::string& type) {
  logger().info("read %s from: %s", type.c_str(), url.fileSystemPath().c_str());
  // Asks whether the type is known, not whether it is a package: a folder type gives an optional
  // holding false, which still passes here.
  if (isPackageType(type)) {
    dispatchOpenStorage(url, type);
    return;
  }
  logger().error("read was given an invalid type %s", type.c_str());
  throw InvalidWritableType(type + " is not a readable type");
}

void ProjectDocument::makeWindowControllers() {
  logger().info("makeWindowControllers");
  const auto& state = store_->state();
  // All three must hold before the window is refused: a document with a location, with prepared
  // storage or with an opening under way gets its window.
  if (!fileURL() && !state.preparedStorage && std::holds_alternative<ProjectStorageFeature::Status::idle>(state.status.value)) {
    logger().error("makeWindowControllers without storage — closing");
    // The close waits for the event loop, so the caller still making windows is not left with a
    // document closed under it. The QPointer turns null if the document is deleted before then.
    QPointer<ProjectDocument> self(this);
    QTimer::singleShot(0, qApp, [self] {
      if (self) self->close();
    });
    return;
  }
  addWindowController(std::make_unique<ProjectWindowController>(*this));
  if (auto* controller = dynamic_cast<AppDocumentController*>(DocumentController::shared())) {
    controller->projectWindowDidOpenWithStorage();
  }
  // Has an effect only for a project without a location: the override below drops this change for
  // any other.
  updateChangeCount(ChangeType::done);
}

void ProjectDocument::updateChangeCount(ChangeType change) {
  // A project with a location is never marked edited: its edits are
  // database writes already.
  if ((change == ChangeType::done || change == ChangeType::undone || change == ChangeType::redone) && fileURL()) return;
  // Changes of other kinds still pass for a project with a location. saveDocument() depends on
  // that when it sends cleared.
  Document::updateChangeCount(change);
}

void ProjectDocument::saveDocument() {
  if (fileURL()) {
    updateChangeCount(ChangeType::cleared);
    return;
  }
}

void ProjectDocument::writeToURL(const URL& url, const std::string& type) {
  logger().info("write %s to: %s", type.c_str(), url.fileSystemPath().c_str());
  std::error_code error;
  // With an error_code the check does not throw; a check that fails counts as "not there".
  const bool exists = std::filesystem::exists(url.fileSystemPath(), error);
  // Empty when no database is prepared; the request then carries no source to copy.
  auto copyFrom = store_->state().databaseReference();
  if (type == projectPackageType) {
    if (exists) throw PackageExistsError();
    auto root = RootURL::fromRawValue(url.absoluteString());
    if (!root) throw InvalidPackageURLError();
    projectStorageClient_.createProjectPackage(CreateProjectPackageRequest(ProjectPackage(*root), copyFrom));
    return;
  }
  if (type == projectFolderType) {
    if (exists) throw FolderExistsError();
    auto root = RootURL::fromRawValue(url.absoluteString());
    if (!root) throw InvalidPackageURLError();
    ProjectFolder folder(*root, ProjectFolderConfiguration::defaultConfiguration());
    projectStorageClient_.createProjectFolder(CreateProjectFolderRequest(folder, std::nullopt, copyFrom));
    return;
  }
  // The legacy package type and the plain folder type end here too: both can be read, but no new
  // project is written as either.
  throw InvalidWritableType(type + " is not a writable type");
}

void ProjectDocument::close() {
  // A second call stops here, so the base class closes once. The database is not closed by this
  // method: the window does that through closeStorage() in windowWillClose().
  if (isClosed()) return;
  // Callers waiting for the database are released: it will not come.
  preparation_->close();
  Document::close();
}

void ProjectDocument::presentedItemDidMoveToURL(const URL& url) {
  logger().info("presentedItemDidMove to: %s", url.fileSystemPath().c_str());
  Document::presentedItemDidMoveToURL(url);
  handleStorageMoved(url);
}

// Looks the project up at its new place, from the likeliest form to the least likely, and sends
// the store only a location that was found. A move to a Trash, or one that comes before the
// project has opened, returns early and leaves store and titles alone.
void ProjectDocument::handleStorageMoved(const URL& url) {
  logger().info("handleStorageMoved to: %s", url.fileSystemPath().c_str());
  if (movedToTrash(url)) {
    logger().info("storage moved to trash; bailing");
    return;
  }
  const auto opened = store_->state().openedProject.get();
  if (!opened) {
    logger().info("storage moved but no openedProject; ignoring");
    return;
  }
  std::optional<ProjectLocation> location;
  if (url.pathExtension() == ProjectPackage::fileExtension) {
    location = projectStorageClient_.locateProject(url);
  } else {
    // The moved item is first taken for the project folder, with the package inside under the name
    // it had. For a folder moved to "/b/Trip" whose package is "P", the first place tried is
    // "/b/Trip/P".
    const std::string packageName = opened->package().url.url().lastPathComponent();
    location = projectStorageClient_.locateProject(url.appending(packageName, DirectoryHint::isDirectory));
    if (!location) {
      try {
        // A throw here only means that this form does not fit. It is swallowed so that the last
        // lookup below still gets its turn.
        location = projectStorageClient_.locateProjectFolder(url);
      } catch (const std::exception&) {
      }
    }
    // A package renamed without its extension is still a package: the
    // moved item itself may be it.
    if (!location) location = projectStorageClient_.locateProject(url);
  }
  if (location) {
    store_->send(ProjectStorageFeature::storageDidMove{*location});
  } else {
    logger().error("storage moved to an unrecognized location: %s", url.fileSystemPath().c_str());
  }
  // Reached also when no location was found, since the window's frame name follows the document's
  // location and not the store's.
  for (auto* controller : windowControllers()) controller->synchronizeWindowTitleWithDocumentName();
}

std::optional<std::string> ProjectDocument::renameProject(const std::string& proposed) {
  if (!fileURL()) return std::nullopt;
  const std::string name = trimmedWhitespace(proposed);
  const URL current = *fileURL();
  // The whole last component is compared, extension included. For "Trip.peloraproject" the name
  // "Trip" is therefore a change, and the package loses its extension on disk; the last lookup in
  // handleStorageMoved() is there for that case.
  if (name.empty() || name == current.lastPathComponent()) return std::nullopt;
  // The storage client's rule: no "/", no NUL, not "." or "..".
  if (!isValidProjectName(name)) return ProjectStorageError::invalidProjectName(name).what();
  // Built only from a name that passed the check above: a "/" in it would lead out of the parent
  // folder.
  const URL target = current.deletingLastPathComponent().appending(name, DirectoryHint::isDirectory);
  std::error_code error;
  // Checked beforehand because a POSIX rename silently replaces an existing file or an empty
  // directory.
  if (std::filesystem::exists(target.fileSystemPath(), error)) {
    return "A project named “" + name + "” already exists.";
  }
  std::filesystem::rename(current.fileSystemPath(), target.fileSystemPath(), error);
  if (error) return error.message();
  // The location is set before the move is handled, because the window's frame name, refreshed at
  // the end of that, is read from fileURL().
  setFileURL(target);
  handleStorageMoved(target);
  return std::nullopt;
}

// Repeats until the user cancels or renameProject() has no refusal. An empty or unchanged name
// gives no refusal either, so it closes the dialog without a warning.
void ProjectDocument::runRenameAlert(const std::string& proposedName) {
  std::string proposed = proposedName;
  while (true) {
    bool accepted = false;
    QString text = QInputDialog::getText(QApplication::activeWindow(), QStringLiteral("Rename Project"),
                                         QStringLiteral("Updates the name of the folder on disk."), QLineEdit::Normal,
                                         QString::fromStdString(proposed), &accepted);
    if (!accepted) return;
    auto refusal = renameProject(text.toStdString());
    if (!refusal) return;
    QMessageBox::warning(QApplication::activeWindow(), QString::fromStdString(*refusal),
                         QStringLiteral("Choose a different name."));
    proposed = trimmedWhitespace(text.toStdString());
  }
}

bool ProjectDocument::isDocument(const URL& url) const {
  // The open project's database, else (while it opens) the one its location
  // leads to.
  std::optional<ProjectDatabaseIdentity> mine;
  if (const auto location = store_->state().openedProject.get()) {
    mine = ProjectDatabaseIdentity::ofDatabaseFile(location->package().databaseURL());
  } else if (fileURL()) {
    mine = ProjectDatabaseIdentity::ofLocation(*fileURL());
  }
  const auto wanted = ProjectDatabaseIdentity::ofLocation(url);
  // Two known identities settle the matter both ways: when they differ, the paths are not
  // compared.
  if (mine && wanted) return *mine == *wanted;
  // Where no project database can be found, the location as spelt, less a
  // trailing "/".
  if (!fileURL()) return false;
  return fileURL()->standardized().fileSystemPath() == url.standardized().fileSystemPath();
}

// Answers from the state when it can. Otherwise the caller depends on the preparation, which
// reduce() settles with provide() or fail() and which close() releases.
ProjectDatabaseReference ProjectDocument::projectDatabaseReference() {
  if (auto reference = store_->state().databaseReference()) return *reference;
  return preparation_->databaseReference();
}

std::optional<ProjectDatabaseReference> ProjectDocument::databaseReference() const {
  return store_->state().databaseReference();
}

std::optional<CatalogProject::ID> ProjectDocument::catalogProjectId() const { return store_->state().catalogProjectId; }

// This request and the two after it are wrapped as external actions and sent without a check that
// a project is open; the opening feature passes them on.
void ProjectDocument::requestImport(const ImportRequest& request) {
  store_->send(ProjectStorageFeature::externalActionRequested{
      ProjectFeature::External{ProjectFeature::External::importFiles{request}}});
}

void ProjectDocument::requestLookImport(const std::vector<URL>& urls) {
  store_->send(ProjectStorageFeature::externalActionRequested{
      ProjectFeature::External{ProjectFeature::External::importLooks{urls}}});
}

void ProjectDocument::requestTransferCopyFailure(const UUID& runId, const std::string& message) {
  store_->send(ProjectStorageFeature::externalActionRequested{
      ProjectFeature::External{ProjectFeature::External::failTransferCopy{runId, message}}});
}

void ProjectDocument::closeAbandonedTransferWatches(const std::set<UUID>& running) {
  store_->send(ProjectStorageFeature::closeAbandonedTransferWatches{running});
}

// The widget is made without a parent, so the caller has to take it over, as the window controller
// does through setContent().
QWidget* ProjectDocument::makeWindowContent() { return new ProjectWindowView(store_->view()); }

ObservationToken ProjectDocument::installLightboxWhenProjectOpens(AppWindowController& controller) {
  // The namespace has to be spelt out: inside the class the plain name finds this member, which
  // hides the free function.
  return pelora::installLightboxWhenProjectOpens(store_->view(), controller);
}

// The token has to be kept for as long as the reports are wanted; the window controller drops its
// own in windowWillClose().
ObservationToken ProjectDocument::observeProjectPresence(std::function<void(bool)> apply) {
  return store_->observe([](const ProjectStorageFeature::State& s) { return bool(s.project.editor); },
                         [apply = std::move(apply)](bool open) { apply(open); });
}

// The order matters: flush the debounces, collect what is needed for the wait, send the close,
// then wait.
void ProjectDocument::closeStorage() {
  // A write still held back by its debounce (a denoise slider's, say) is
  // carried out first, then the storage's close writes what the window
  // holds unwritten before the database closes.
  if (const auto& pending = store_->dependencies().get<PendingDebouncesKey>()) pending->flush();
  // The edits the window accepted may still wait for the writer (they are
  // queued: the key that asked returned at once), and the close lets go of
  // the database without waiting for them: the process could end before
  // they land. So the close waits for them here, within the way out's bound.
  std::optional<Database> database;
  ClosingWrites closing;
  if (const auto& values = store_->state().dependencies) {
    // dependency<>() looks in the values in force, so the lookups go inside run() to reach this
    // project's database and undo engine. They come before the close, which lets go of the
    // database.
    values->run([&] {
      database = dependency<DefaultDatabaseKey>();
      closing.queuedEdits = dependency<UndoEngine>().queuedSteps;
      closing.retryWaitingEdits = dependency<UndoEngine>().retryWaitingSteps;
      closing.waitingEdits = dependency<UndoEngine>().waitingSteps;
      closing.stopTryingWaitingEdits = dependency<UndoEngine>().stopTryingWaitingSteps;
    });
  }
  if (const auto location = store_->state().openedProject.get()) closing.project = location->displayName();
  store_->send(ProjectStorageFeature::closeStorage{});
  // Without a database there are no writes to wait for, as when the window closes before its
  // project opened. The close has been sent all the same.
  if (!database) return;
  // Asked for after the close was sent, because the close itself may add writes.
  closing.writes = database->queuedWrites();
  // Gives up this method's own handle before the wait, so that it does not keep the database open
  // meanwhile.
  database.reset();
  // If several controllers have a window, the last one is used. The QPointer turns null should
  // that window be deleted during the wait.
  QPointer<QWidget> window;
  for (auto* controller : windowControllers())
    if (controller->window()) window = controller->window();
  awaitClosingWrites(closing, quitTimeLeft(kExitWaitBound), quitCause(), unwrittenEditsAlert(window, kExitWorkBound));
}

}  // namespace pelora
