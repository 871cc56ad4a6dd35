/*
 * Holds a dialog request back until its widget is visible, keeping at most one, so a newer request
 * replaces an older one.
 */
#include "DialogHelpers/DialogPresenter.h"

#include <QEvent>
#include <QTimer>

namespace pelora::detail {

DialogPresenter::DialogPresenter(QWidget* widget) : QObject(widget), widget_(widget) {
  widget->installEventFilter(this);
}

void DialogPresenter::request(std::function<void()> show) {
  if (widget_ && widget_->isVisible()) {
    pending_ = nullptr;
    show();
  } else {
    pending_ = std::move(show);
  }
}

bool DialogPresenter::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Show && pending_) {
    // Shown after the widget's own show, so the dialog has a visible window.
    QTimer::singleShot(0, this, [this] {
      // By the time the timer fires, the request may be withdrawn or the widget hidden again; a
      // request still pending waits for the next show.
      if (!pending_ || !widget_ || !widget_->isVisible()) return;
      std::exchange(pending_, nullptr)();
    });
  }
  return QObject::eventFilter(watched, event);
}

}  // namespace pelora::detail
