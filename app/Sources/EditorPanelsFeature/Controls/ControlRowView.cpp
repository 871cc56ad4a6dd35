/*
 * Holds one replaceable row widget and opens a newly built control menu over it.
 */
#include "EditorPanelsFeature/Controls/ControlRowView.h"

#include <QContextMenuEvent>
#include <QVBoxLayout>

namespace pelora {

ControlRowView::ControlRowView(ControlRowActions actions, QWidget* parent)
    : QWidget(parent), actions_(std::move(actions)) {
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  layout_ = new QVBoxLayout(this);
  layout_->setContentsMargins(0, 0, 0, 0);
}

void ControlRowView::setRow(QWidget* row) {
  if (row_) {
    layout_->removeWidget(row_);
    row_->hide();
    row_->deleteLater();
  }
  row_ = row;
  layout_->addWidget(row_);
}

ControlActions* ControlRowView::makeContextMenu(QWidget* parent) const {
  // isModified() is called here and fixed for this menu; the binding is handed over whole, so its
  // item keeps following the control.
  return new ControlActions(actions_.isEnabled, actions_.isModified(), actions_.copy, actions_.reset, parent);
}

void ControlRowView::contextMenuEvent(QContextMenuEvent* event) {
  ControlActions* menu = makeContextMenu(this);
  // popup() returns at once, so the menu outlives this call and deletes itself on closing.
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
  event->accept();
}

}  // namespace pelora
