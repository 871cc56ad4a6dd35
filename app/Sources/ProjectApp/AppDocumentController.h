// The application's document controller: the one place project documents
// come into being, and the router of every URL the application is asked to
// open. An open project's URL brings its window forward; a project opens as
// a document; photos (an image, a plain folder that is no project folder)
// go to the current project, or to a new untitled one, as one import; the
// rest fails in the standard opening. It also creates new projects in this
// machine's projects folder and serves the transfer hand-offs.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QPointer>

#include "DocumentArchitecture/DocumentController.h"
#include "FeatureStore/Store.h"
#include "ProjectApp/OpenURLRouter.h"
#include "ProjectApp/ProjectDocument.h"
#include "TransferWindowFeature/Handoff.h"

namespace pelora {

struct AppFeature;

// Texts of the open panel's refusals.
struct NotProjectFolderError : PresentableError {
  const char* what() const noexcept override { return "Could not open folder"; }
  std::string recoverySuggestion() const override { return "The folder must contain an \".peloraproject\" file."; }
};
struct NotProjectFileError : PresentableError {
  const char* what() const noexcept override { return "Could not open file"; }
  std::string recoverySuggestion() const override { return "Choose an \".peloraproject\" file."; }
};
// An item handed over that is neither a file nor a folder (a FIFO, a
// device, a socket): named, with what it is.
struct NotAFileError : PresentableError {
  NotAFileError(const std::string& name, std::string problem)
      : description_("\u201c" + name + "\u201d can\u2019t be opened"), problem_(std::move(problem)) {}
  const char* what() const noexcept override { return description_.c_str(); }
  std::string recoverySuggestion() const override { return problem_; }

 private:
  std::string description_;
  std::string problem_;
};
// A look opened from the desktop while no project is open.
struct NoProjectForLookError : PresentableError {
  const char* what() const noexcept override { return "Could not import the look"; }
  std::string recoverySuggestion() const override {
    return "Looks are added to a project. Open the project that should have the look, then open the look again.";
  }
};

class AppDocumentController : public DocumentController {
 public:
  // A document that should be a project document is not one.
  struct MissingProjectDocument : std::exception {
    const char* what() const noexcept override { return "The document is not a project."; }
  };

  // An alert: its texts and buttons; answers the index of the button chosen.
  struct Alert {
    std::string messageText;
    std::string informativeText;
    std::vector<std::string> buttons;
  };
  // The name prompt: answers the text typed, none when cancelled.
  using NamePrompt = std::function<std::optional<std::string>(const std::string& placeholder,
                                                              const std::optional<std::string>& initial)>;

  explicit AppDocumentController(Store<AppFeature>& appStore);

  // Shows an alert modally (tests answer instead).
  virtual int runAlert(const Alert& alert);
  virtual std::optional<std::string> runNamePrompt(const std::string& placeholder,
                                                   const std::optional<std::string>& initial);

  std::vector<std::string> readableTypes() const override;
  std::shared_ptr<Document> makeDocumentForType(const std::string& type) override;
  std::string typeForContentsOfURL(const URL& url) const override;
  // A project is its database file (ProjectDatabaseIdentity): its folder and
  // its package, however spelt, are one document and one recent entry.
  std::string documentIdentity(const URL& url) const override;

  // The routing of one URL (already open, import, or the standard opening).
  Opened openDocumentWithContentsOfURL(const URL& url, bool display) override;
  // Opens the URLs in order; the first failure ends it and is rethrown.
  void openDocuments(const std::vector<URL>& urls);
  // Files the application was asked to open: opened one turn later, the
  // first failure presented.
  void openDocumentsForApplication(const std::vector<URL>& urls);
  // The open panel, then what was chosen.
  void openDocument();
  // Refuses what the open panel must not open (throws NotProjectFolderError
  // or NotProjectFileError).
  void validateOpenPanelURL(const URL& url) const;
  // The projects folder of this machine's default configuration.
  std::optional<std::string> currentDirectory() const;

  // A new project in this machine's projects folder, opened. Without a
  // configuration the user is told and UserCancelledError is thrown.
  std::shared_ptr<ProjectDocument> openUntitledProject(const std::optional<std::string>& name, bool display);
  std::shared_ptr<ProjectDocument> makeUntitledProjectForImport(const std::optional<std::string>& name);
  // The project the user works in: the active window's, the front-most
  // project window's, or the first open project.
  std::shared_ptr<ProjectDocument> currentProjectDocument() const;
  std::shared_ptr<ProjectDocument> projectDocument(const ProjectDatabaseReference& reference) const;
  std::shared_ptr<ProjectDocument> ensureProjectForHandoff(const TransferHandoff& handoff);
  void beginTransferIntoProject(const ProjectTransferStart& start);
  void failTransferIntoProject(const ProjectTransferStart& start, const std::string& message);
  void projectWindowDidOpenWithStorage();

  OpenURLRouter& openURLRouter() { return router_; }

 private:
  std::optional<ProjectConfiguration> defaultConfiguration() const;
  void showProjectsFolderAlert(const std::optional<std::string>& failure);

  Store<AppFeature>& appStore_;
  ProjectStorageClient projectStorageClient_;
  OpenURLRouter router_;
  std::weak_ptr<Document> firstUntitledDocument_;
};

}  // namespace pelora
