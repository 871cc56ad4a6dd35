/*
 * Opens locations as documents, keeps the open ones and shows errors. Opening normalises the
 * location, looks for an open document of the same identity, and only then finds the type, reads
 * the document, lists it and makes its windows. The same documentIdentity serves the recent list,
 * so both agree on what is one document. The open list holds shared references, and removeDocument
 * delays the release of the one it takes out. Failures to open travel as exceptions, which
 * presentError turns into alerts.
 */
#include "DocumentArchitecture/DocumentController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "UniformTypes/UTType.h"

namespace pelora {

namespace {

DocumentController* sharedController = nullptr;

// The open panel: accepting runs the validation of every chosen URL; a
// refused one is shown and the panel stays open.
class OpenPanel : public QFileDialog {
 public:
  OpenPanel(const DocumentController::Validate& validate, DocumentController& controller)
      : QFileDialog(QApplication::activeWindow(), QStringLiteral("Open")), validate_(validate), controller_(controller) {
    // Qt's own dialog is needed: the views whose selection mode is widened below are child
    // widgets, which a native panel does not offer.
    setOption(QFileDialog::DontUseNativeDialog, true);
    setFileMode(QFileDialog::Directory);
    setOption(QFileDialog::ShowDirsOnly, false);
    // Several projects may be chosen at once.
    for (auto* view : findChildren<QAbstractItemView*>()) view->setSelectionMode(QAbstractItemView::ExtendedSelection);
  }

  // The base accept is what closes the panel, so returning early keeps it open. Checking stops at
  // the first refusal: of three chosen folders with a bad second one, the third is not checked and
  // one error is presented.
  void accept() override {
    if (validate_) {
      for (const QString& file : selectedFiles()) {
        try {
          validate_(documentURL(file.toStdString()));
        } catch (const std::exception& error) {
          controller_.presentError(error);
          return;
        }
      }
    }
    QFileDialog::accept();
  }

 private:
  const DocumentController::Validate& validate_;
  DocumentController& controller_;
};

}  // namespace

// A relative path is taken from the working directory, and dots are resolved in the text alone,
// without following links: /a/./b/../c/ becomes /a/c/. The status does follow links, so a link to
// a folder gives a directory URL.
URL documentURL(std::string_view path) {
  std::error_code error;
  const std::filesystem::path given(path);
  auto absolute = std::filesystem::absolute(given, error);
  const std::filesystem::path normal = (error ? given : absolute).lexically_normal();
  const auto status = std::filesystem::status(normal, error);
  if (error || !std::filesystem::exists(status)) return URL::fileURL(normal.string(), DirectoryHint::inferFromPath);
  return URL::fileURL(normal.string(), std::filesystem::is_directory(status));
}

URL documentURL(const URL& url) {
  if (!url.isFileURL()) return url;
  // The path keeps its trailing "/", so a missing directory stays one.
  return documentURL(url.path());
}

DocumentController::DocumentController() {
  if (!sharedController) sharedController = this;
  // The call is virtual and made at each use, so a subclass's documentIdentity also governs the
  // recent list. The captured this lives as long as recent_, a member of a controller that cannot
  // be copied.
  recent_.setIdentity([this](const URL& url) { return documentIdentity(url); });
}

// Another living controller does not take the place; shared() is then null until a new one is
// constructed.
DocumentController::~DocumentController() {
  if (sharedController == this) sharedController = nullptr;
}

DocumentController* DocumentController::shared() { return sharedController; }

void DocumentController::addDocument(std::shared_ptr<Document> document) {
  if (std::find(documents_.begin(), documents_.end(), document) == documents_.end()) {
    documents_.push_back(std::move(document));
  }
}

void DocumentController::removeDocument(Document* document) {
  auto found = std::find_if(documents_.begin(), documents_.end(), [&](const auto& d) { return d.get() == document; });
  if (found == documents_.end()) return;
  // The document may be in the middle of closing itself: it goes later.
  std::shared_ptr<Document> keep = std::move(*found);
  documents_.erase(found);
  // The lambda does nothing when run; its copy of keep is what holds the document until the event
  // loop gets to it.
  QTimer::singleShot(0, qApp, [keep] {});
}

Document* DocumentController::currentDocument() const {
  QWidget* active = QApplication::activeWindow();
  if (!active) return nullptr;
  for (const auto& document : documents_) {
    for (auto* controller : document->windowControllers()) {
      if (controller->window() == active) return document.get();
    }
  }
  return nullptr;
}

std::shared_ptr<Document> DocumentController::sharedPointer(Document* document) const {
  for (const auto& d : documents_) {
    if (d.get() == document) return d;
  }
  return nullptr;
}

std::string DocumentController::typeForContentsOfURL(const URL& url) const {
  std::error_code error;
  auto status = std::filesystem::status(url.fileSystemPath(), error);
  if (error) throw std::runtime_error("The file “" + url.lastPathComponent() + "” couldn’t be opened because there is no such file.");
  if (std::filesystem::is_directory(status)) {
    // A folder counts as a package only when its extension names a declared package type;
    // otherwise it is a plain folder.
    if (auto type = UTType::fromFilenameExtension(url.pathExtension(), UTType::package())) {
      if (type->conforms(UTType::package()) && type->isDeclared()) return type->identifier();
    }
    return UTType::folder().identifier();
  }
  if (auto type = UTType::fromFilenameExtension(url.pathExtension())) return type->identifier();
  return UTType::data().identifier();
}

std::shared_ptr<Document> DocumentController::makeDocumentWithContentsOfURL(const URL& url, const std::string& type) {
  auto document = makeDocumentForType(type);
  // Reading comes first: if it throws, the new document is given up before it has a location or a
  // folder watch.
  document->readFromURL(url, type);
  document->setFileType(type);
  document->setFileURL(url);
  return document;
}

std::string DocumentController::documentIdentity(const URL& url) const {
  return RecentDocuments::locationIdentity(url);
}

void DocumentController::noteNewRecentDocumentURL(const URL& url) { recent_.note(documentURL(url)); }

DocumentController::Opened DocumentController::openDocumentWithContentsOfURL(const URL& given, bool display) {
  const URL url = documentURL(given);
  const std::string wanted = documentIdentity(url);
  // Looked up before the type, so an open document comes forward without a type check, and the
  // recent list is left as it is.
  for (const auto& document : documents_) {
    if (document->fileURL() && documentIdentity(*document->fileURL()) == wanted) {
      if (display) document->showWindows();
      return {document, true};
    }
  }
  const std::string type = typeForContentsOfURL(url);
  auto readable = readableTypes();
  if (std::find(readable.begin(), readable.end(), type) == readable.end()) throw UnreadableTypeError(type);
  auto document = makeDocumentWithContentsOfURL(url, type);
  addDocument(document);
  document->makeWindowControllers();
  if (display) document->showWindows();
  // Noted last, so a location that failed to open is not listed.
  noteNewRecentDocumentURL(url);
  return {document, false};
}

std::vector<URL> DocumentController::runOpenPanel(const Validate& validate, const std::optional<std::string>& directory) {
  OpenPanel panel(validate, *this);
  if (directory) panel.setDirectory(QString::fromStdString(*directory));
  if (panel.exec() != QDialog::Accepted) return {};
  std::vector<URL> urls;
  // The same conversion as in accept, so callers get URLs in the form that was validated.
  for (const QString& file : panel.selectedFiles()) urls.push_back(documentURL(file.toStdString()));
  return urls;
}

void DocumentController::openRecentDocument(const URL& url) {
  try {
    openDocumentWithContentsOfURL(url, true);
  } catch (...) {
    presentError(std::current_exception());
  }
}

void DocumentController::presentError(const std::exception& error) {
  if (dynamic_cast<const UserCancelledError*>(&error)) return;
  QMessageBox box(QMessageBox::Warning, QStringLiteral("Pelora"), QString::fromUtf8(error.what()), QMessageBox::Ok,
                  QApplication::activeWindow());
  if (const auto* presentable = dynamic_cast<const PresentableError*>(&error)) {
    box.setInformativeText(QString::fromStdString(presentable->recoverySuggestion()));
  }
  box.exec();
}

void DocumentController::presentError(std::exception_ptr error) {
  try {
    // Rethrowing brings back the error's own type, which the other overload tests for; the pointer
    // must not be null.
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    presentError(e);
  } catch (...) {
    presentError(std::runtime_error("An unknown error occurred."));
  }
}

}  // namespace pelora
