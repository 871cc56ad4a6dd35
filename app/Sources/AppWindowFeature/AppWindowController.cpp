#include "AppWindowFeature/AppWindowController.h"

#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QWindowStateChangeEvent>
#include <algorithm>

#include "IssueReporting/IssueReporting.h"

namespace pelora {

namespace {
constexpr int kMinimumWidth = 1200;
constexpr int kMinimumHeight = 600;
}  // namespace

AppWindowController::AppWindowController() : WindowController(new QMainWindow) {
  QMainWindow* window = mainWindow();
  window->setMinimumSize(kMinimumWidth, kMinimumHeight);
  window->resize(kMinimumWidth, kMinimumHeight);
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, QColor::fromRgbF(0.08, 0.08, 0.08));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
}

void AppWindowController::setRootView(QWidget* view) {
  if (!window()) {
    reportIssue("A project window's root view was set without a window.");
    return;
  }
  view->setMinimumSize(kMinimumWidth, kMinimumHeight);
  mainWindow()->setCentralWidget(view);
}

void AppWindowController::placeInitialFrame() {
  QWidget* window = this->window();
  QScreen* screen = window ? window->screen() : QGuiApplication::primaryScreen();
  if (!window || !screen) {
    reportIssue("A project window was placed without a window or a screen.");
    return;
  }
  const QRect visible = screen->availableGeometry();
  const int width = std::max(kMinimumWidth, int(visible.width() * 0.8));
  const int height = std::max(800, int(visible.height() * 0.9));
  QPoint topLeft(std::max(0, visible.x() + (visible.width() - width) / 2),
                 std::max(0, visible.y() + (visible.height() - height) / 2));
  window->setGeometry(QRect(topLeft, QSize(width, height)));
}

void AppWindowController::installLightbox(StoreView<AppWindowFeature::State, AppWindowFeature::Action> store,
                                          QWidget* content) {
  if (!window()) {
    reportIssue("A project window's lightbox was installed without a window.");
    delete content;
    return;
  }
  if (!lightboxWindow_) {
    // A window of its own, closed with the project window.
    auto* lightbox = new QWidget(window(), Qt::Window);
    lightbox->setObjectName(QStringLiteral("LightboxWindow"));
    QPalette palette = lightbox->palette();
    palette.setColor(QPalette::Window, Qt::black);
    lightbox->setPalette(palette);
    lightbox->setAutoFillBackground(true);
    auto* layout = new QGridLayout(lightbox);
    layout->setContentsMargins(0, 0, 0, 0);
    lightbox->hide();
    lightboxWindow_ = lightbox;
  }
  delete lightboxContent_.data();
  lightboxContent_ = content;
  static_cast<QGridLayout*>(lightboxWindow_->layout())->addWidget(content, 0, 0);  // centred where it is smaller than the window
  lightboxStore_ = std::move(store);
}

bool AppWindowController::eventFilter(QObject* watched, QEvent* event) {
  if (watched == window() && event->type() == QEvent::WindowStateChange &&
      (window()->windowState() & Qt::WindowFullScreen) &&
      !(static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowFullScreen)) {
    windowDidEnterFullScreen();
  }
  return WindowController::eventFilter(watched, event);
}

}  // namespace pelora
