/*
 * Runs one project's main window and the lightbox that belongs to it. Once a lightbox content is
 * set, changes of the stored lightbox state reach followLightbox, which hides the lightbox, leaves
 * it alone or passes it to showLightbox to pick a screen and the fitting kind of window. That
 * window is either a child kept above the project window or a parentless one on another display,
 * and the content widget moves between the two. The point where new windows cascade from is shared
 * by the whole process, while everything else belongs to one controller.
 */
#include "AppWindowFeature/AppWindowController.h"

#include <QAction>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QScreen>
#include <QWindow>
#include <QWindowStateChangeEvent>
#include <algorithm>
#include <cstdio>

#include "IssueReporting/IssueReporting.h"
#include "MenuSupport/MenuSupport.h"

namespace pelora {

namespace {
constexpr int kMinimumWidth = 1200;
constexpr int kMinimumHeight = 600;
// The size a window opens with, not the least it can be shrunk to: it opens at least 800 tall but
// may be made 600.
constexpr double kIdealMinimumWidth = 1200;
constexpr double kIdealMinimumHeight = 800;
constexpr int kCascadeStep = 22;

// The top-left of the window placed last in this process.
std::optional<QPoint>& cascadePoint() {
  // Empty until a window has been centred, and again after resetCascade. Callers write through the
  // returned reference.
  static std::optional<QPoint> point;
  return point;
}

void trace(const char* line) {
  // Flushed line by line, because stdout into a pipe is buffered in blocks and a reader there
  // would get the line late.
  std::printf("%s\n", line);
  std::fflush(stdout);
}

bool isProjectWindowPlacement(const LightboxState::Placement& placement) {
  return std::holds_alternative<LightboxState::ProjectWindow>(placement.value);
}

// Every action of a menu bar, submenus included.
void collectActions(const QList<QAction*>& actions, QList<QAction*>& into) {
  // An entry that opens a submenu is not collected itself, only what lies below it. Results are
  // appended, so the caller starts with an empty list.
  for (QAction* action : actions) {
    if (QMenu* menu = action->menu()) {
      collectActions(menu->actions(), into);
    } else if (!action->isSeparator()) {
      into.append(action);
    }
  }
}
}  // namespace

std::uint32_t screenNumber(const QScreen* screen) {
  if (!screen) return 0;
  // FNV-1a over the screen's name and serial number, so the same screen gives the same number
  // whenever it is asked. Placements hold this number and lightboxScreen compares against it;
  // changing the hash would make numbers already held match no screen.
  std::uint32_t hash = 2166136261u;
  for (const QString& part : {screen->name(), screen->serialNumber()}) {
    for (char byte : part.toUtf8()) {
      // Where char is signed, a byte above 127 would otherwise be sign-extended and flip the upper
      // bits of the hash too.
      hash ^= static_cast<unsigned char>(byte);
      hash *= 16777619u;
    }
  }
  return hash;
}

QRectF centeredWindowFrame(const QRectF& available) {
  // On an available area of 1920 × 1040 at the origin this gives 1536 × 936 at (192, 52). On 1280
  // × 700 the minimums win: 1200 × 800, where centring would put y at -50, so it is held at 0 and
  // the window runs past the bottom instead of hiding its title.
  const double width = std::max(available.width() * 0.8, kIdealMinimumWidth);
  const double height = std::max(available.height() * 0.9, kIdealMinimumHeight);
  const double x = std::max(available.center().x() - width / 2, available.left());
  const double y = std::max(available.center().y() - height / 2, available.top());
  return QRectF(x, y, width, height);
}

QPoint cascadedTopLeft(const QPoint& previous, const QSize& size, const QRect& available) {
  // With 1920 × 1040 available and a window of 1536 × 936 at (192, 52), the next ones go to (214,
  // 74) and (236, 96). The one after would end at 1054, below the screen, and goes to the top
  // left. A window larger than the available area lands there each time.
  const QPoint next = previous + QPoint(kCascadeStep, kCascadeStep);
  // Past the right or bottom edge, or still on the screen of the window
  // placed before when this one is on another: start over on this screen.
  if (!available.contains(QRect(next, size))) return available.topLeft();
  return next;
}

AppWindowController::AppWindowController() : WindowController(new QMainWindow) {
  QMainWindow* window = mainWindow();
  window->setMinimumSize(kMinimumWidth, kMinimumHeight);
  window->resize(kMinimumWidth, kMinimumHeight);
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, QColor::fromRgbF(0.08, 0.08, 0.08));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
  setAllowsFullScreen(window, true);
}

AppWindowController::~AppWindowController() {
  // The observer's callback captures this, so it is let go before the window it works on.
  lightboxObservation_ = ObservationToken();
  // A lightbox on another display is a window of its own: it goes with us.
  if (lightboxWindow_ && !lightboxWindow_->parentWidget()) delete lightboxWindow_.data();
}

// Takes ownership of the view, also when there is no window to put it in.
void AppWindowController::setContent(QWidget* view) {
  if (!window()) {
    reportIssue("Window to set content is nil");
    delete view;
    return;
  }
  view->setMinimumSize(kMinimumWidth, kMinimumHeight);
  mainWindow()->setCentralWidget(view);  // deletes the earlier content
}

void AppWindowController::resetCascade() { cascadePoint().reset(); }

void AppWindowController::centerWindow() {
  QWidget* window = this->window();
  QScreen* screen = window ? window->screen() : nullptr;
  if (!window || !screen) {
    reportIssue("Window or screen to center is nil");
    return;
  }
  const QRect available = screen->availableGeometry();
  const QRect frame = centeredWindowFrame(QRectF(available)).toRect();
  window->setGeometry(frame);
  // The first window stays centred and only records its corner. Later ones keep the centred size
  // but are moved one step on from the recorded corner.
  if (!cascadePoint()) {
    cascadePoint() = frame.topLeft();
    return;
  }
  const QPoint next = cascadedTopLeft(*cascadePoint(), frame.size(), available);
  window->move(next);
  cascadePoint() = next;
}

QWidget* AppWindowController::makeLightboxWindow(QWidget* parent) {
  auto* lightbox = new QWidget(parent, Qt::Window | Qt::FramelessWindowHint);
  lightbox->setObjectName(QStringLiteral("LightboxWindow"));
  QPalette palette = lightbox->palette();
  palette.setColor(QPalette::Window, Qt::black);
  lightbox->setPalette(palette);
  lightbox->setAutoFillBackground(true);
  auto* layout = new QGridLayout(lightbox);
  layout->setContentsMargins(0, 0, 0, 0);
  lightbox->hide();
  return lightbox;
}

QWidget* AppWindowController::lightboxWindow() {
  // Made as the project window's child: the first placement is inside it.
  if (!lightboxWindow_) lightboxWindow_ = makeLightboxWindow(window());
  return lightboxWindow_.data();
}

void AppWindowController::setLightboxContent(WindowStore store, QWidget* content) {
  if (!window()) {
    reportIssue("A project window's lightbox was set without a window.");
    delete content;
    return;
  }
  QWidget* lightbox = lightboxWindow();
  // The earlier content is deleted before the new one takes its cell, so the widget passed in must
  // not be the one already shown.
  delete lightboxContent_.data();
  lightboxContent_ = content;
  static_cast<QGridLayout*>(lightbox->layout())->addWidget(content, 0, 0);  // centred where it is smaller
  lightboxStore_ = std::move(store);
  lightboxObservation_ = lightboxStore_->observe([](const AppWindowFeature::State& s) { return s.window.get().lightbox; },
                                                 [this](const LightboxState& lightbox) { followLightbox(lightbox); });
}

void AppWindowController::followLightbox(const LightboxState& lightbox) {
  if (!window()) return;
  if (!lightbox.isVisible) {
    hideLightbox();
    return;
  }
  QScreen* screen = window()->screen() ? window()->screen() : QGuiApplication::primaryScreen();
  if (!screen) return;  // asked again at the next change
  // Only a change of where it goes moves and fronts it: fronting it again on
  // every change of the window state would take the keys from the project
  // window each time the user clicks into it.
  if (shownAt_ && shownAt_->first == lightbox.placement && shownAt_->second == lightboxScreen(lightbox.placement, screen))
    return;
  // Reached when the placement changed or when it now resolves to another screen, for example
  // after the project window was moved to a second display.
  showLightbox(lightbox.placement, screen);
}

QScreen* AppWindowController::lightboxScreen(const LightboxState::Placement& placement, QScreen* fallback) {
  if (const auto* display = std::get_if<LightboxState::Display>(&placement.value)) {
    for (QScreen* screen : QGuiApplication::screens()) {
      if (screenNumber(screen) == display->number) return screen;
    }
  }
  // Used for a placement in the project window, and for a display whose number matches no
  // connected screen.
  return fallback;
}

void AppWindowController::showLightbox(const LightboxState::Placement& placement, QScreen* fallback) {
  QWidget* lightbox = lightboxWindow();
  const bool isChild = lightbox->parentWidget() == window();
  QScreen* target = lightboxScreen(placement, fallback);
  if (!target) return;
  if (isProjectWindowPlacement(placement)) {
    if (!isChild) {
      // Back over the project window: a child again, kept above it.
      lightbox->hide();
      // The flags must be given again: setParent without them would turn the lightbox into a
      // widget embedded in the project window. Reparenting also hides it, so it is shown again
      // below.
      lightbox->setParent(window(), Qt::Window | Qt::FramelessWindowHint);
      lightboxWindow_ = lightbox;
    }
  } else if (isChild) {
    lightbox->hide();
    resetLightboxWindow();
    // The reset deleted the window this pointer referred to.
    lightbox = lightboxWindow_.data();
  }
  // A lightbox that was never shown may have no native window yet; then the geometry alone decides
  // its screen.
  if (lightbox->windowHandle()) lightbox->windowHandle()->setScreen(target);
  // The full screen area, not the available one centerWindow uses, so that the lightbox covers
  // panels as well.
  lightbox->setGeometry(target->geometry());
  lightbox->show();
  lightbox->raise();
  lightbox->activateWindow();
  // Done after a possible rebuild, so that the actions end up on the window now in use.
  carryMenuActions(true);
  shownAt_ = std::make_pair(placement, target);

  if (!isFullScreen()) {
    const QList<QScreen*> screens = QGuiApplication::screens();
    const bool onMenuBarScreen = !screens.isEmpty() && screenNumber(screens.front()) == screenNumber(target);
    presentationOptions_ = onMenuBarScreen ? PresentationOptions::autoHideDockAndMenuBar : PresentationOptions::none;
  }
}

void AppWindowController::resetLightboxWindow() {
  QWidget* old = lightboxWindow();
  QWidget* content = lightboxContent_.data();
  auto* fresh = makeLightboxWindow(nullptr);
  // Adding the content to the new layout reparents it. This has to come before the old window is
  // deleted, which would otherwise take the content with it.
  if (content) static_cast<QGridLayout*>(fresh->layout())->addWidget(content, 0, 0);  // the same view, its state kept
  old->hide();
  delete old;
  lightboxWindow_ = fresh;
}

void AppWindowController::hideLightbox() {
  // Cleared even if nothing is on show, so that the next visible state is not mistaken for one
  // already handled.
  shownAt_.reset();
  // Without this return, a state change with the lightbox already hidden would pull the project
  // window to the front.
  if (!lightboxWindow_ || !lightboxWindow_->isVisible()) return;
  carryMenuActions(false);
  lightboxWindow_->hide();
  if (!isFullScreen()) presentationOptions_ = PresentationOptions::none;
  window()->activateWindow();
}

bool AppWindowController::isFullScreen() const { return window() && (window()->windowState() & Qt::WindowFullScreen); }

// The menu bar belongs to the project window; while the lightbox has the
// keys its shortcuts must still work there.
void AppWindowController::carryMenuActions(bool carry) {
  // The previous set is taken off first, so repeated calls do not pile up and menu changes since
  // the last call are picked up. The menus keep ownership of the actions.
  if (lightboxWindow_) {
    for (QAction* action : carriedActions_) lightboxWindow_->removeAction(action);
  }
  carriedActions_.clear();
  if (!carry || !lightboxWindow_ || !mainWindow()) return;
  // Asks for menuWidget because menuBar() would create an empty bar where there is none.
  QMenuBar* menuBar = mainWindow()->menuWidget() ? qobject_cast<QMenuBar*>(mainWindow()->menuWidget()) : nullptr;
  if (!menuBar) return;
  collectActions(menuBar->actions(), carriedActions_);
  lightboxWindow_->addActions(carriedActions_);
}

void AppWindowController::windowWillEnterFullScreen() { trace("windowWillEnterFullScreen"); }
void AppWindowController::windowDidEnterFullScreen() { trace("windowDidEnterFullScreen"); }
void AppWindowController::windowWillExitFullScreen() { trace("windowWillExitFullScreen"); }
void AppWindowController::windowDidExitFullScreen() { trace("windowDidExitFullScreen"); }

bool AppWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window() && event->type() == QEvent::WindowStateChange) {
    // The state has already changed: "will" and "did" come together.
    const bool was = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowFullScreen;
    const bool is = window()->windowState() & Qt::WindowFullScreen;
    // Only a flip of the full screen bit counts. Minimizing a full screen window, say, keeps the
    // bit set on both sides and reports nothing.
    if (is && !was) {
      windowWillEnterFullScreen();
      windowDidEnterFullScreen();
    } else if (was && !is) {
      windowWillExitFullScreen();
      windowDidExitFullScreen();
    }
  }
  return WindowController::eventFilter(watched, event);
}

}  // namespace pelora
