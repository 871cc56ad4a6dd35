#include "ExportFeatureViews/ExportSelectorView.h"

#include <QPainter>

namespace pelora {

namespace {
constexpr int kRowHeight = 28;
}

ExportSelectorView::ExportSelectorView(Store store, QWidget* parent) : QWidget(parent), store_(std::move(store)) {
  setObjectName("ExportSelectorView");
  setFixedHeight(kRowHeight);
}

void ExportSelectorView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  QColor fill = palette().color(QPalette::WindowText);
  fill.setAlphaF(0.1f);
  painter.setBrush(fill);
  painter.drawRoundedRect(QRectF(rect()), 6, 6);
}

}  // namespace pelora
