#include "TransferWindowFeature/TransferWindowController.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QVBoxLayout>

#include "TransferWindowFeature/TransferWindowView.h"

namespace pelora {

namespace {

constexpr const char* kFrameName = "Transfer";

}  // namespace

TransferWindowController::TransferWindowController(View store, WindowFrameStore frames, QWidget* parent,
                                                   ThumbnailLoader* loader)
    : QWidget(parent, Qt::Window), store_(std::move(store)), frames_(std::move(frames)) {
  build(loader);
}

TransferWindowController::TransferWindowController(WindowFrameStore frames)
    : QWidget(nullptr, Qt::Window),
      ownStore_(std::make_unique<Store<TransferWindowFeature>>(TransferWindowFeature::State())),
      store_(ownStore_->view()),
      frames_(std::move(frames)) {
  build(nullptr);
}

TransferWindowController::~TransferWindowController() {
  closeObservation_.cancel();
  floatObservation_.cancel();
  watch_.cancel();
}

void TransferWindowController::build(ThumbnailLoader* loader) {
  setObjectName(QString::fromLatin1(kFrameName));
  setWindowTitle(QStringLiteral("Transfer"));
  setWindowFlag(Qt::WindowFullscreenButtonHint, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  view_ = new TransferWindowView(store_, this, loader);
  view_->setMinimumSize(minimumWidth, minimumHeight);
  layout->addWidget(view_);

  const auto frame = frames_.frame(kFrameName);
  if (frame) {
    setGeometry(frame->x, frame->y, frame->width, frame->height);
  } else {
    // The large size where the screen has room for it (or where there is
    // no screen to ask), else the smallest the content takes.
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const bool large = !screen || (area.width() >= largeWidth && area.height() >= largeHeight);
    resize(large ? largeWidth : minimumWidth, large ? largeHeight : minimumHeight);
    if (screen) move(area.center() - QPoint(width() / 2, height() / 2));
  }
  restored_ = true;

  closeObservation_ = store_.observe([](const TransferWindowFeature::State& s) { return s.windowRequest; },
                                     [this](const std::optional<TransferWindowFeature::WindowRequest>& request) {
                                       if (request == TransferWindowFeature::WindowRequest::closeConfirmed) closeWindow();
                                     });
  floatObservation_ = store_.observe(
      [](const TransferWindowFeature::State& s) { return s.transfer && s.transfer->isPreparingProject; },
      [this](bool preparing) { floatWhilePreparing(preparing); });
  // The watch runs while the window is hidden too: its purpose is to open it.
  watch_ = store_.send(TransferWindowFeature::task{});
}

void TransferWindowController::floatWhilePreparing(bool preparing) {
  if (preparing == isFloating_) return;
  isFloating_ = preparing;
  // A shown window takes the flag on its native window as it is: the
  // widget's own setWindowFlag would hide and recreate it, and the hiding
  // cancels the form's work (the card is read again) while the project is
  // being made, so that the run could not start when the project was ready.
  if (QWindow* native = windowHandle(); native && isVisible()) {
    const Qt::WindowFlags flags = preparing ? windowFlags() | Qt::WindowStaysOnTopHint
                                            : windowFlags() & ~Qt::WindowStaysOnTopHint;
    overrideWindowFlags(flags);
    native->setFlags(flags);
  } else {
    setWindowFlag(Qt::WindowStaysOnTopHint, preparing);
  }
  if (!preparing) {
    raise();
    activateWindow();
  }
}

void TransferWindowController::showWindow() {
  show();
  raise();
  activateWindow();
  store_.send(TransferWindowFeature::windowVisibilityChanged{true});
}

void TransferWindowController::closeWindow() {
  closingWithoutAsking_ = true;
  close();
  closingWithoutAsking_ = false;
}

void TransferWindowController::closeEvent(QCloseEvent* event) {
  if (!closingWithoutAsking_ && store_.state().isTransferRunning()) {
    event->ignore();
    store_.send(TransferWindowFeature::closeWindowButtonTapped{});
    return;
  }
  saveFrame();
  // The window only hides: it is shown again on the next request. The close
  // is taken, so that closing it as the last window quits the application.
  QWidget::closeEvent(event);
  store_.send(TransferWindowFeature::windowVisibilityChanged{false});
}

void TransferWindowController::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowFullScreen))
    setWindowState(windowState() & ~Qt::WindowFullScreen);
}

void TransferWindowController::saveFrame() const {
  if (!restored_) return;
  const QRect g = geometry();
  frames_.save(kFrameName, WindowFrame{g.x(), g.y(), g.width(), g.height()});
}

void TransferWindowController::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  if (isVisible()) saveFrame();
}

void TransferWindowController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (isVisible()) saveFrame();
}

}  // namespace pelora
