// A document: a file location and its type, an edited mark, and the window
// controllers that show it. Subclasses read a location, make their windows
// and follow moves of their location (watched while the document has one).
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "URL/URL.h"
#include "WindowFrames/WindowFrames.h"

namespace pelora {

class Document;
class SingleFolderWatch;

// Shows one document in one top-level window. The window belongs to the
// controller; closing the window closes the document when it is the
// document's last window.
class WindowController : public QObject {
 public:
  explicit WindowController(QWidget* window, WindowFrameStore frames = WindowFrameStore::standard());
  ~WindowController() override;

  QWidget* window() const { return window_; }
  Document* document() const { return document_; }

  // The title for a document's display name; by default the name itself.
  virtual std::string windowTitleForDocumentDisplayName(const std::string& displayName) const;
  // Sets the window's title from the document's display name.
  virtual void synchronizeWindowTitleWithDocumentName();
  // Shows the window, makes it active and raises it.
  void showWindow();
  void close();

  // The name the window's frame is saved under in the frame store (empty:
  // not saved). Setting a name whose frame is saved restores that frame.
  const std::string& frameAutosaveName() const { return frameName_; }
  void setFrameAutosaveName(std::string name);
  bool setFrameUsingName(const std::string& name);
  // Forgets the frame saved under `name` (a project window's old path once
  // its folder has a new name).
  void removeFrameUsingName(const std::string& name);

 protected:
  // Called when the window is about to close (before the document closes).
  virtual void windowWillClose() {}
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class Document;
  void saveFrame();
  QPointer<QWidget> window_;
  Document* document_ = nullptr;
  WindowFrameStore frames_;
  std::string frameName_;
  bool closing_ = false;
};

class Document : public QObject {
 public:
  enum class ChangeType { done, undone, redone, cleared, autosaved, readOtherContents, discardable };

  Document();
  ~Document() override;

  const std::optional<URL>& fileURL() const { return fileURL_; }
  // Also starts following the new location (a folder) for moves.
  void setFileURL(std::optional<URL> url);
  const std::string& fileType() const { return fileType_; }
  void setFileType(std::string type) { fileType_ = std::move(type); }
  bool isDocumentEdited() const { return changeCount_ != 0; }
  virtual void updateChangeCount(ChangeType change);

  // The last path component of the location, or "Untitled".
  std::string displayName() const;

  // Reads the location as `type`; throws std::exception with the reason.
  virtual void readFromURL(const URL& url, const std::string& type) = 0;
  virtual void makeWindowControllers() {}
  void addWindowController(std::unique_ptr<WindowController> controller);
  std::vector<WindowController*> windowControllers() const;
  void showWindows();
  // Closes every window and leaves the document controller; idempotent.
  virtual void close();
  bool isClosed() const { return closed_; }

  // The location was moved (delivered on the main thread).
  virtual void presentedItemDidMoveToURL(const URL& url);

 private:
  friend class WindowController;
  void windowClosed(WindowController* controller);
  std::optional<URL> fileURL_;
  std::string fileType_;
  int changeCount_ = 0;
  bool closed_ = false;
  std::vector<std::unique_ptr<WindowController>> controllers_;
  std::unique_ptr<SingleFolderWatch> watch_;
};

}  // namespace pelora
