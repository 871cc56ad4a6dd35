#include "ProjectsFeatureViews/ProjectsWindowController.h"

#include <cstdio>

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QToolBar>
#include <QWindowStateChangeEvent>

#include "PeloraStyles/StyleEnvironment.h"

namespace pelora {

namespace {
constexpr int kWidth = 800;
constexpr int kHeight = 500;
constexpr std::string_view kFrameName = "Projects";
}  // namespace

ProjectsWindowController::ProjectsWindowController(ProjectsView::View view, WindowFrameStore frames, QWidget* parent)
    : QMainWindow(parent), store_(view), frames_(std::move(frames)) {
  setWindowTitle("Projects");
  // The dark appearance for everything in the window (the toolbar's field
  // included), on a background of white 0.08.
  environment::setColorScheme(this, ColorScheme::dark);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor::fromRgbF(0.08f, 0.08f, 0.08f));
  setPalette(palette);

  view_ = new ProjectsView(view, this);
  setCentralWidget(view_);
  auto* toolbar = new QToolBar(this);
  toolbar->setMovable(false);
  toolbar->setFloatable(false);
  auto* leading = new QWidget(toolbar);
  leading->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  auto* trailing = new QWidget(toolbar);
  trailing->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  toolbar->addWidget(leading);
  toolbar->addWidget(view_->searchField())->setVisible(true);
  toolbar->addWidget(trailing);
  toolbar->addWidget(view_->sortButton())->setVisible(true);
  addToolBar(Qt::TopToolBarArea, toolbar);

  // The content area starts, and stays at least, at 800 × 500.
  view_->setMinimumSize(kWidth, kHeight);
  resize(sizeHint());
  // A saved frame counts only while some screen still shows part of it (a
  // frame left on a display that is gone would open the window out of reach).
  const auto frame = frames_.frame(kFrameName);
  const auto onScreen = [](const QRect& rect) {
    for (const QScreen* screen : QGuiApplication::screens())
      if (screen->availableGeometry().intersects(rect)) return true;
    return false;
  };
  if (frame && onScreen(QRect(frame->x, frame->y, frame->width, frame->height))) {
    setGeometry(frame->x, frame->y, frame->width, frame->height);
  } else if (QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect area = screen->availableGeometry();
    QSize size = sizeHint();
    move(area.center() - QPoint(size.width() / 2, size.height() / 2));
  }
  restored_ = true;
}

void ProjectsWindowController::saveFrame() const {
  if (!restored_) return;
  QRect g = geometry();
  frames_.save(kFrameName, WindowFrame{g.x(), g.y(), g.width(), g.height()});
}

void ProjectsWindowController::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  appearance_.cancel();
  appearance_ = store_.send(ProjectsFeature::task{});
}

// What the showing started (the list's and the folder's observations) stops
// while nobody sees it; the next showing starts it again.
void ProjectsWindowController::hideEvent(QHideEvent* event) {
  QMainWindow::hideEvent(event);
  appearance_.cancel();
  appearance_ = {};
}

// The close is taken: the window hides, and the controller keeps it with
// its view and store for the next showing. Taken, not refused in favour of
// a hide, so that closing it as the last window quits the application.
void ProjectsWindowController::closeEvent(QCloseEvent* event) {
  saveFrame();
  QMainWindow::closeEvent(event);
}

void ProjectsWindowController::changeEvent(QEvent* event) {
  QMainWindow::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const bool wasFullScreen = static_cast<QWindowStateChangeEvent*>(event)->oldState() & Qt::WindowFullScreen;
  const bool isFullScreen = windowState() & Qt::WindowFullScreen;
  if (wasFullScreen == isFullScreen) return;
  // Each full-screen transition is only reported, by name; full screen has
  // no meaning for this window, so it returns to its frame at once (and
  // reports leaving it).
  std::puts(isFullScreen ? "windowWillEnterFullScreen" : "windowWillExitFullScreen");
  std::puts(isFullScreen ? "windowDidEnterFullScreen" : "windowDidExitFullScreen");
  std::fflush(stdout);
  if (isFullScreen) setWindowState(windowState() & ~Qt::WindowFullScreen);
}

void ProjectsWindowController::moveEvent(QMoveEvent* event) {
  QMainWindow::moveEvent(event);
  if (isVisible()) saveFrame();
}

void ProjectsWindowController::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  if (isVisible()) saveFrame();
}

}  // namespace pelora
