// The document controller: the open documents, the current one (the
// document of the active window), opening a location as a document of the
// type its content has, the open panel, error presentation and the recent
// documents. The first controller made is the shared one.
#pragma once

#include <QStringList>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DocumentArchitecture/Document.h"
#include "DocumentArchitecture/RecentDocuments.h"
#include "DocumentArchitecture/UserCancelledError.h"
#include "URL/URL.h"

namespace pelora {

// An error with a title and a suggestion, as alerts show them.
struct PresentableError : std::exception {
  virtual std::string recoverySuggestion() const { return {}; }
};

// The content type of a location is not one the controller can open.
struct UnreadableTypeError : PresentableError {
  explicit UnreadableTypeError(std::string type)
      : description_("The document could not be opened because its type (" + std::move(type) +
                     ") is not supported.") {}
  const char* what() const noexcept override { return description_.c_str(); }

 private:
  std::string description_;
};

// The URL of a location the user names (typed, chosen, dropped, remembered
// or handed over by another start): absolute and lexically normal, and a
// directory URL exactly when a directory lies there now, as the file system
// says. A path that names nothing keeps the form it was given in.
URL documentURL(std::string_view path);
URL documentURL(const URL& url);

class DocumentController {
 public:
  DocumentController();
  virtual ~DocumentController();
  DocumentController(const DocumentController&) = delete;
  DocumentController& operator=(const DocumentController&) = delete;

  // The first controller made (while it lives), else none.
  static DocumentController* shared();

  const std::vector<std::shared_ptr<Document>>& documents() const { return documents_; }
  void addDocument(std::shared_ptr<Document> document);
  void removeDocument(Document* document);
  // The document of the active window, else none.
  Document* currentDocument() const;
  std::shared_ptr<Document> sharedPointer(Document* document) const;

  // The readable types, in order; `openDocument` opens only these.
  virtual std::vector<std::string> readableTypes() const = 0;
  // A new document object for `type`.
  virtual std::shared_ptr<Document> makeDocumentForType(const std::string& type) = 0;
  // The type of what lies at `url`: its content type's identifier; throws
  // when it cannot be read.
  virtual std::string typeForContentsOfURL(const URL& url) const;
  // What makes two locations one document: by default the item itself
  // (RecentDocuments::locationIdentity). An open document comes forward for
  // any location of the same identity, and the recent documents hold one
  // entry per identity.
  virtual std::string documentIdentity(const URL& url) const;

  // A document read from `url` as `type`, not yet added.
  std::shared_ptr<Document> makeDocumentWithContentsOfURL(const URL& url, const std::string& type);
  struct Opened {
    std::shared_ptr<Document> document;
    bool wasAlreadyOpen = false;
  };
  // The standard opening: an open document of the same identity as `url`
  // comes forward; else the location is read as its type (which must be
  // readable), added, given its windows (shown when `display`) and noted
  // among the recent documents.
  virtual Opened openDocumentWithContentsOfURL(const URL& url, bool display);

  // The open panel (folders may be chosen): the URLs chosen, none when
  // cancelled. `validate` refuses a URL by throwing a PresentableError, which
  // the panel shows; the choice is then asked again.
  using Validate = std::function<void(const URL&)>;
  virtual std::vector<URL> runOpenPanel(const Validate& validate, const std::optional<std::string>& directory);

  // Shows the error in an alert; a UserCancelledError shows nothing.
  virtual void presentError(const std::exception& error);
  void presentError(std::exception_ptr error);

  // Opens a document chosen among the recent ones; a failure is presented.
  virtual void openRecentDocument(const URL& url);

  RecentDocuments& recentDocuments() { return recent_; }
  // Notes the location (made a `documentURL`) as the newest recent one.
  void noteNewRecentDocumentURL(const URL& url);

 private:
  std::vector<std::shared_ptr<Document>> documents_;
  RecentDocuments recent_;
};

}  // namespace pelora
