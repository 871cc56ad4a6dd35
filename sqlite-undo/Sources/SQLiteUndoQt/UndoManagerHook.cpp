/*
 * Ties one task to the root widget's visibility: show events and manager changes while visible
 * replace it through send(), and hiding or destruction ends it through cancel().
 */
#include "SQLiteUndoQt/UndoManagerHook.h"

#include <QEvent>
#include <QWidget>

namespace pelora {

UndoManagerHook::UndoManagerHook(QWidget* root, SendSet sendSet)
    : QObject(root), root_(root), sendSet_(std::move(sendSet)) {
  root_->installEventFilter(this);
  // A root that is already visible gives no Show event now, so this sends at once, with a manager
  // that is still null.
  if (root_->isVisible()) send();
}

UndoManagerHook::~UndoManagerHook() { cancel(); }

void UndoManagerHook::setUndoManager(std::shared_ptr<UndoManager> manager) {
  manager_ = std::move(manager);
  if (root_->isVisible() && (!sent_ || sentManager_ != manager_)) send();
}

bool UndoManagerHook::eventFilter(QObject* watched, QEvent* event) {
  if (watched == root_) {
    if (event->type() == QEvent::Show) {
      send();
    } else if (event->type() == QEvent::Hide) {
      cancel();
    }
  }
  return QObject::eventFilter(watched, event);
}

void UndoManagerHook::send() {
  // Must come first: cancel() also clears sent_, which the next line sets.
  cancel();
  sent_ = true;
  sentManager_ = manager_;
  task_ = sendSet_(manager_);
}

void UndoManagerHook::cancel() {
  task_.cancel();
  task_ = StoreTask();
  sent_ = false;
}

}  // namespace pelora
