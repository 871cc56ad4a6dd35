// The document of one open project. It reads no file itself: reading a
// location tells its own store of the opening feature to open it (as a
// package or a folder); the store's prepared database goes to the
// application store and to the storage preparation, and the open project's
// requests go to the application store. It makes the project window,
// follows moves of its location and renames its folder.
//
// Units that only hold a document, or hand it a request, see this header;
// its store's feature (the opening feature and the whole project window
// below it) is in ProjectApp/ProjectDocumentFeature.h.
#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "CatalogDatabase/Schema.h"
#include "Coding/UUID.h"
#include "Concurrency/ObservationToken.h"
#include "DocumentArchitecture/Document.h"
#include "FeatureStore/Store.h"
#include "ProjectApp/StoragePreparation.h"
#include "ProjectStorageClient/Client.h"

class QWidget;

namespace pelora {

class AppWindowController;
struct AppFeature;
struct ImportRequest;
struct ProjectDocumentFeature;

class ProjectDocument : public Document {
 public:
  static constexpr const char* projectFolderType = "co.sorvanel.pelora.project-folder";
  static constexpr const char* projectPackageType = "co.sorvanel.pelora.project-package";
  static constexpr const char* legacyProjectPackageType = "us.sorvanel.ProjectPackage";
  static constexpr const char* folderType = "public.folder";

  // "<type> is not a readable type" / "... writable type".
  struct InvalidWritableType : std::exception {
    explicit InvalidWritableType(std::string description) : errorDescription(std::move(description)) {}
    const char* what() const noexcept override { return errorDescription.c_str(); }
    std::string errorDescription;
  };
  struct PackageExistsError : std::exception {
    const char* what() const noexcept override { return "A project package already exists there."; }
  };
  struct FolderExistsError : std::exception {
    const char* what() const noexcept override { return "A project folder already exists there."; }
  };
  struct InvalidPackageURLError : std::exception {
    const char* what() const noexcept override { return "The location is not a file location."; }
  };

  // Whether a readable type is read as a package (else as a folder); none
  // for a type that is not readable.
  static std::optional<bool> isPackageType(const std::string& type);

  explicit ProjectDocument(Store<AppFeature>& appStore);
  ~ProjectDocument() override;

  // Its feature is in ProjectApp/ProjectDocumentFeature.h.
  Store<ProjectDocumentFeature>& store();
  const std::shared_ptr<StoragePreparation>& preparation() const { return preparation_; }

  void readFromURL(const URL& url, const std::string& type) override;
  void makeWindowControllers() override;
  void updateChangeCount(ChangeType change) override;
  void close() override;
  void presentedItemDidMoveToURL(const URL& url) override;

  // Tells the store to open `url` as `type` (one of the four readable ones).
  void dispatchOpenStorage(const URL& url, const std::string& type);
  // Follows a move of the location: the store learns the new location
  // unless it went to a Trash or holds no project.
  void handleStorageMoved(const URL& url);
  // Saving: a project with a location is never written (its edits are
  // database writes), so saving only clears the edited mark.
  void saveDocument();
  // Writes a new project package or folder at `url` with a copy of the open
  // database; throws the errors above or the storage client's.
  void writeToURL(const URL& url, const std::string& type);

  // Renames the project's folder or package to `name` (trimmed); answers the
  // error's text when the name is refused or the move fails, none on success
  // or when nothing changes.
  std::optional<std::string> renameProject(const std::string& name);
  // The rename dialog, proposing `proposedName`; a refused name is explained
  // and the dialog offered again with it.
  void runRenameAlert(const std::string& proposedName);

  // Whether this document holds the project of `url`, also while opening:
  // whether `url` opens this project's database file, however it is spelt
  // (the folder or the package, with or without a trailing "/").
  bool isDocument(const URL& url) const;
  // The prepared database, waiting for it while the project opens.
  ProjectDatabaseReference projectDatabaseReference();
  // The prepared database; none while the project opens or when it failed.
  std::optional<ProjectDatabaseReference> databaseReference() const;
  // The identity of the project in the projects catalog, once known.
  std::optional<CatalogProject::ID> catalogProjectId() const;

  // Requests for the open project, delivered in order once it is open.
  void requestImport(const ImportRequest& request);
  // Adds the look documents at `urls` to the project's looks.
  void requestLookImport(const std::vector<URL>& urls);
  void requestTransferCopyFailure(const UUID& runId, const std::string& message);
  // Closes the project's transfer watches whose runs are not in `running`.
  void closeAbandonedTransferWatches(const std::set<UUID>& running);

  // Its window's parts over the store (ProjectWindowController): the whole
  // content (progress, errors, then the project), the lightbox content that
  // `controller` gets the first time the project opens, whether the project
  // is open (now and at every change), and the closing of the storage,
  // which waits for the edits the window queued, within the way out's bound
  // (ProjectApp/ClosingWrites.h).
  QWidget* makeWindowContent();
  [[nodiscard]] ObservationToken installLightboxWhenProjectOpens(AppWindowController& controller);
  [[nodiscard]] ObservationToken observeProjectPresence(std::function<void(bool)> apply);
  void closeStorage();

 private:
  ProjectStorageClient projectStorageClient_;
  Store<AppFeature>& appStore_;
  std::shared_ptr<StoragePreparation> preparation_;
  std::unique_ptr<Store<ProjectDocumentFeature>> store_;
};

}  // namespace pelora
