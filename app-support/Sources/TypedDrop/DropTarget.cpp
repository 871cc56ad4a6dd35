/*
 * Turns a widget's Qt drag events into calls on a delegate. An event filter reads the drag data
 * afresh on enter, move and drop, and keeps the latest matching info in entered_. That optional
 * marks a drag the delegate has accepted: enter sets it, leave and drop clear it, and without it
 * move and drop are refused and leave does nothing.
 */
#include "TypedDrop/DropTarget.h"

#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>

namespace pelora {
namespace {

class DropTargetFilter final : public QObject {
 public:
  DropTargetFilter(QWidget* widget, std::shared_ptr<TypedDropDelegate> delegate)
      : QObject(widget), delegate_(std::move(delegate)) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Returning true ends the handling here, for refused drags too, so the widget's own drag
    // handlers do not run.
    switch (event->type()) {
      case QEvent::DragEnter:
        enter(static_cast<QDragEnterEvent*>(event));
        return true;
      case QEvent::DragMove:
        move(static_cast<QDragMoveEvent*>(event));
        return true;
      case QEvent::DragLeave:
        leave();
        return true;
      case QEvent::Drop:
        drop(static_cast<QDropEvent*>(event));
        return true;
      default:
        return QObject::eventFilter(watched, event);
    }
  }

 private:
  // The drag's items, when it carries one of the delegate's types, with the
  // pointer's place and whether the drag is this application's own (Qt knows
  // its source only then).
  std::optional<DropInfo> info(const QDropEvent* event) const {
    const QMimeData* data = event->mimeData();
    if (!data) return std::nullopt;
    DropInfo info = DropInfo::fromMimeData(*data);
    if (!info.hasItemsConforming(delegate_->contentTypes())) return std::nullopt;
    info.setLocation({event->position().x(), event->position().y()});
    info.setFromThisApplication(event->source() != nullptr);
    return info;
  }

  void enter(QDragEnterEvent* event) {
    auto current = info(event);
    if (!current || !delegate_->validateDrop(*current)) {
      event->ignore();
      return;
    }
    entered_ = current;
    delegate_->dropEntered(*current);
    event->setDropAction(Qt::CopyAction);
    event->accept();
  }

  void move(QDragMoveEvent* event) {
    if (!entered_) {
      event->ignore();
      return;
    }
    auto current = info(event);
    // When the data no longer matches, the delegate is asked with the last matching info and its
    // older location.
    if (current) entered_ = current;
    const DropProposal proposal = delegate_->dropUpdated(*entered_).value_or(DropProposal{});
    switch (proposal.operation) {
      case DropOperation::cancel:
      case DropOperation::forbidden:
        event->ignore();
        return;
      case DropOperation::copy:
        event->setDropAction(Qt::CopyAction);
        break;
      case DropOperation::move:
        event->setDropAction(Qt::MoveAction);
        break;
    }
    event->accept();
  }

  void leave() {
    if (!entered_) return;
    // A leave event carries no drag data, so the delegate gets the info kept from the last enter
    // or move.
    DropInfo last = std::move(*entered_);
    entered_.reset();
    delegate_->dropExited(last);
  }

  void drop(QDropEvent* event) {
    if (!entered_) {
      event->ignore();
      return;
    }
    // The drag ends here whatever performDrop answers, and dropExited is not called, so a delegate
    // that shows hover state has to clear it in performDrop too.
    entered_.reset();
    auto current = info(event);
    if (!current || !delegate_->performDrop(*current)) {
      event->ignore();
      return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
  }

  std::shared_ptr<TypedDropDelegate> delegate_;
  std::optional<DropInfo> entered_;
};

}  // namespace

QObject* onTypedDrop(QWidget* widget, std::shared_ptr<TypedDropDelegate> delegate) {
  // The widget is the filter's parent and deletes it. Without setAcceptDrops Qt would not send the
  // widget drag events.
  auto* filter = new DropTargetFilter(widget, std::move(delegate));
  widget->setAcceptDrops(true);
  widget->installEventFilter(filter);
  return filter;
}

}  // namespace pelora
