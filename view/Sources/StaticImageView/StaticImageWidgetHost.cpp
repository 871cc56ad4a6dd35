#include "StaticImageView/StaticImageWidgetHost.h"

#include <QEvent>
#include <QPainter>

namespace pelora {

StaticImageWidgetHost::StaticImageWidgetHost(std::shared_ptr<StaticImageWidgetBase> view, QWidget* parent)
    : QWidget(parent), view_(std::move(view)) {
  view_->needsDisplay = [this] { update(); };
}

StaticImageWidgetHost::~StaticImageWidgetHost() {
  view_->needsDisplay = nullptr;
  view_->setWindowScale(std::nullopt);
}

void StaticImageWidgetHost::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  view_->paint(painter, QRectF(rect()));
}

void StaticImageWidgetHost::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  view_->setBounds({static_cast<double>(width()), static_cast<double>(height())});
  // Laid out only while shown: Qt delivers the size of a widget resized
  // before it is shown just ahead of the show event, and a layout then would
  // start a picture at the out-of-window scale that the show replaces at once
  // (and whose render would run on for nothing).
  if (isVisible()) view_->layout();
}

void StaticImageWidgetHost::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  view_->setWindowScale(devicePixelRatioF());
  view_->layout();
}

void StaticImageWidgetHost::hideEvent(QHideEvent* event) {
  QWidget::hideEvent(event);
  view_->setWindowScale(std::nullopt);
}

bool StaticImageWidgetHost::event(QEvent* event) {
  const bool handled = QWidget::event(event);
  if (event->type() == QEvent::ScreenChangeInternal && isVisible()) {
    view_->setWindowScale(devicePixelRatioF());
    view_->layout();
  }
  return handled;
}

}  // namespace pelora
