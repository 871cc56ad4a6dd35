/*
 * Shows an export format's summary as plain text and keeps the format beside it, so that
 * setFormat() changes both together.
 */
#include "ExportFeatureViews/ExportTechViews.h"

namespace pelora {

ExportFormatTechView::ExportFormatTechView(ExportFormat format, QWidget* parent)
    : QLabel(parent), format_(std::move(format)) {
  setTextFormat(Qt::PlainText);
  setText(QString::fromStdString(format_.summary()));
}

void ExportFormatTechView::setFormat(ExportFormat format) {
  format_ = std::move(format);
  setText(QString::fromStdString(format_.summary()));
}

}  // namespace pelora
