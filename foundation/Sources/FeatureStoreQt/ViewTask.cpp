/*
 * Ties a task to a widget's visibility: show events start it, hide events cancel it, and running_
 * keeps a repeated show from starting it twice.
 */
#include "FeatureStoreQt/ViewTask.h"

#include <QEvent>
#include <QWidget>

namespace pelora {

ViewTask::ViewTask(QWidget* widget, std::function<StoreTask()> start)
    : QObject(widget), widget_(widget), start_(std::move(start)) {
  widget->installEventFilter(this);
  // A widget already visible may get no further Show event, so start here.
  if (widget->isVisible()) this->start();
}

// Runs within the widget's destruction (as its child), so its work ends with it.
ViewTask::~ViewTask() {
  token_.cancel();
  cancel();
}

void ViewTask::restart() {
  cancel();
  if (widget_->isVisible()) start();
}

void ViewTask::start() {
  if (running_) return;
  running_ = true;
  task_ = start_();
}

void ViewTask::cancel() {
  if (!running_) return;
  running_ = false;
  task_.cancel();
  task_ = StoreTask();
}

bool ViewTask::eventFilter(QObject* watched, QEvent* event) {
  // Spontaneous events come from the window system, such as minimizing, and leave the task
  // running.
  if (watched == widget_ && !event->spontaneous()) {
    if (event->type() == QEvent::Show)
      start();
    else if (event->type() == QEvent::Hide)
      cancel();
  }
  return false;
}

}  // namespace pelora
