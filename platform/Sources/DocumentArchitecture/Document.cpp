/*
 * Ties documents to the windows that show them. A controller filters its window's events: moves
 * and resizes store the frame, and a close event goes through windowWillClose to the document's
 * windowClosed, which lets the controller go and closes the document after its last window.
 * Closing can also start at the document, so closing_ and closed_ are set before the callbacks,
 * and each side ends its own part once. Controllers are deleted from the event loop, since one may
 * still be handling an event.
 */
#include "DocumentArchitecture/Document.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMetaObject>
#include <QScreen>
#include <algorithm>
#include <filesystem>

#include "DocumentArchitecture/DocumentController.h"
#include "FileWatching/SingleFolderWatch.h"

namespace pelora {

WindowController::WindowController(QWidget* window, WindowFrameStore frames)
    : window_(window), frames_(std::move(frames)) {
  window_->installEventFilter(this);
}

WindowController::~WindowController() {
  // The window may be the one whose event brought us here: let it go later.
  if (window_) {
    window_->removeEventFilter(this);
    window_->hide();
    window_->deleteLater();
  }
}

std::string WindowController::windowTitleForDocumentDisplayName(const std::string& displayName) const {
  return displayName;
}

void WindowController::synchronizeWindowTitleWithDocumentName() {
  if (!window_ || !document_) return;
  window_->setWindowTitle(QString::fromStdString(windowTitleForDocumentDisplayName(document_->displayName())));
}

void WindowController::showWindow() {
  if (!window_) return;
  window_->show();
  window_->raise();
  window_->activateWindow();
}

void WindowController::close() {
  if (window_) window_->close();
}

void WindowController::setFrameAutosaveName(std::string name) {
  frameName_ = std::move(name);
  saveFrame();
}

namespace {
// The store keeps one name per line before its numbers: blanks in a name
// (a project's path) are written escaped.
std::string storedName(const std::string& name) {
  // The % is escaped as well, so a real blank and a literal %20 stay apart: "a b" becomes a%20b,
  // while "a%20b" becomes a%2520b.
  std::string out;
  for (char c : name) {
    if (c == '%')
      out += "%25";
    else if (c == ' ')
      out += "%20";
    else if (c == '\t' || c == '\n' || c == '\r')
      out += '_';
    else
      out += c;
  }
  return out;
}
}  // namespace

bool WindowController::setFrameUsingName(const std::string& name) {
  if (!window_) return false;
  auto frame = frames_.frame(storedName(name));
  if (!frame) return false;
  window_->setGeometry(frame->x, frame->y, frame->width, frame->height);
  return true;
}

void WindowController::removeFrameUsingName(const std::string& name) { frames_.remove(storedName(name)); }

void WindowController::saveFrame() {
  // A hidden window is not stored, so the geometry it has before it is first shown cannot replace
  // a stored frame.
  if (!window_ || frameName_.empty() || !window_->isVisible()) return;
  QRect g = window_->geometry();
  frames_.save(storedName(frameName_), WindowFrame{g.x(), g.y(), g.width(), g.height()});
}

bool WindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window_) {
    switch (event->type()) {
      case QEvent::Move:
      case QEvent::Resize:
        saveFrame();
        break;
      case QEvent::Close:
        if (!closing_) {
          // Set before the callbacks: they may close the window again, and a second close event
          // must not repeat them.
          closing_ = true;
          saveFrame();
          windowWillClose();
          if (document_) document_->windowClosed(this);
        }
        break;
      default:
        break;
    }
  }
  return QObject::eventFilter(watched, event);
}

Document::Document() = default;

Document::~Document() = default;

void Document::setFileURL(std::optional<URL> url) {
  fileURL_ = std::move(url);
  watch_.reset();
  if (!fileURL_) return;
  std::error_code error;
  const std::string path = fileURL_->fileSystemPath();
  if (!std::filesystem::is_directory(path, error)) return;
  try {
    QPointer<Document> self(this);
    watch_ = std::make_unique<SingleFolderWatch>(
        path,
        [self](std::function<void()> job) {
          // Moves are followed on the main thread.
          QMetaObject::invokeMethod(qApp, [self, job = std::move(job)] {
            // The document may be gone by the time the queued job runs; self is then null and the
            // job is dropped.
            if (self) job();
          }, Qt::QueuedConnection);
        },
        SingleFolderWatch::Handlers{
            .onMove = [this](const std::string& newPath) { presentedItemDidMoveToURL(URL::fileURL(newPath, true)); },
            .onDeleted = {}});
  } catch (const std::exception&) {
    // An unwatchable location is simply not followed.
  }
}

// The count is signed, and any value but 0 means edited. Two changes and one undo leave 1; an undo
// right after the count was cleared leaves -1, which is edited too, since the contents have moved
// away from the cleared state.
void Document::updateChangeCount(ChangeType change) {
  switch (change) {
    case ChangeType::done:
    case ChangeType::redone:
      ++changeCount_;
      break;
    case ChangeType::undone:
      --changeCount_;
      break;
    case ChangeType::cleared:
    case ChangeType::autosaved:
    case ChangeType::readOtherContents:
      changeCount_ = 0;
      break;
    case ChangeType::discardable:
      break;
  }
}

std::string Document::displayName() const {
  if (!fileURL_) return "Untitled";
  return fileURL_->lastPathComponent();
}

void Document::addWindowController(std::unique_ptr<WindowController> controller) {
  // Needed before the title is set: synchronizeWindowTitleWithDocumentName does nothing while
  // document_ is null.
  controller->document_ = this;
  controllers_.push_back(std::move(controller));
  controllers_.back()->synchronizeWindowTitleWithDocumentName();
}

std::vector<WindowController*> Document::windowControllers() const {
  std::vector<WindowController*> result;
  for (const auto& c : controllers_) result.push_back(c.get());
  return result;
}

void Document::showWindows() {
  for (const auto& c : controllers_) c->showWindow();
}

void Document::windowClosed(WindowController* controller) {
  auto found = std::find_if(controllers_.begin(), controllers_.end(),
                            [&](const auto& c) { return c.get() == controller; });
  if (found == controllers_.end()) return;
  // The controller is inside its own event handling: it goes later.
  found->release()->deleteLater();
  // The released slot holds null, so erasing it destroys no controller.
  controllers_.erase(found);
  if (controllers_.empty()) close();
}

void Document::close() {
  if (closed_) return;
  closed_ = true;
  watch_.reset();
  // Closing a window calls back here; the flag above ends that.
  auto controllers = std::move(controllers_);
  controllers_.clear();
  for (auto& c : controllers) {
    // A controller already closing is past this step, so windowWillClose is not called twice.
    // Hiding, unlike close(), sends no close event to eventFilter.
    if (!c->closing_) {
      c->closing_ = true;
      c->windowWillClose();
      if (c->window()) c->window()->hide();
    }
    c.release()->deleteLater();
  }
  // Done last, because the controller's list may hold the owning reference; removeDocument keeps
  // that one until the event loop runs again.
  if (auto* controller = DocumentController::shared()) controller->removeDocument(this);
}

// Only the stored location changes here; window titles stay as they are until
// synchronizeWindowTitleWithDocumentName is called.
void Document::presentedItemDidMoveToURL(const URL& url) { fileURL_ = url; }

}  // namespace pelora
