#include "PhotoInfoFeatureViews/PhotoInfoViews.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace pelora {

PhotoInfoView::PhotoInfoView(Store store, Layout layout, QWidget* parent)
    : QWidget(parent), store_(std::move(store)), layout_(layout), fileName_(new QLabel(this)) {
  auto* box = new QHBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->addWidget(fileName_, 1);
  fileName_->setAlignment(layout_ == Layout::line ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
  fileName_->setWordWrap(layout_ == Layout::stacked);
  observation_ = store_.observe([](const PhotoInfoFeature::State& s) { return s.primaryFileName(); },
                                [this](const std::optional<std::string>& name) {
                                  fileName_->setText(QString::fromStdString(name.value_or("")));
                                });
}

void PhotoInfoView::setForegroundStyles(const QColor& primary, const QColor&, const QColor&) {
  QPalette palette = fileName_->palette();
  palette.setColor(QPalette::WindowText, primary);
  fileName_->setPalette(palette);
}

QString PhotoInfoView::text() const { return fileName_->text(); }

std::optional<QString> importItemStatusText(ImportItemStatus status,
                                            const std::optional<ItemUnavailability>& unavailability) {
  if (unavailability) {
    if (const auto* offline = std::get_if<ItemUnavailability::VolumeOffline>(&unavailability->value))
      return offline->volume ? QString::fromStdString(*offline->volume) : QString("Offline");
    return QString("Missing");
  }
  switch (status) {
    case ImportItemStatus::notStarted:
    case ImportItemStatus::processingDeferred: return QString("Queued");
    case ImportItemStatus::processing: return QString("Processing");
    case ImportItemStatus::processingFailed: return QString("Failed to add");
    case ImportItemStatus::processed: return std::nullopt;
  }
  return std::nullopt;
}

void paintImportItemStatus(QPainter& painter, const QRectF& rect, ImportItemStatus status,
                           const std::optional<ItemUnavailability>& unavailability) {
  const auto text = importItemStatusText(status, unavailability);
  if (!text) return;
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  QFont font = painter.font();
  font.setPointSizeF(11);
  painter.setFont(font);
  const QFontMetricsF metrics(font);
  // A mark above the text: an exclamation for an unreachable file or a
  // failure, dots while the photo waits or is processed.
  const bool isProblem = unavailability || status == ImportItemStatus::processingFailed;
  const QString mark = isProblem ? "!" : QString::fromUtf8("\u2026");
  const double width = std::max(metrics.horizontalAdvance(*text), metrics.horizontalAdvance(mark)) + 20;
  const double height = metrics.height() * 2 + 12;
  const QRectF badge(rect.center().x() - width / 2, rect.center().y() - height / 2, width, height);
  QPainterPath path;
  path.addRoundedRect(badge, 8, 8);
  painter.fillPath(path, QColor::fromRgbF(0, 0, 0, 0.6f));
  painter.setPen(QColor::fromRgbF(1, 1, 1, 0.85f));
  const QRectF top(badge.left(), badge.top() + 6, badge.width(), metrics.height());
  const QRectF bottom(badge.left(), top.bottom(), badge.width(), metrics.height());
  painter.drawText(top, Qt::AlignCenter, mark);
  painter.drawText(bottom, Qt::AlignCenter, *text);
  painter.restore();
}

ImportItemStatusView::ImportItemStatusView(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ImportItemStatusView::setStatus(ImportItemStatus status, const std::optional<ItemUnavailability>& unavailability) {
  status_ = status;
  unavailability_ = unavailability;
  update();
}

void ImportItemStatusView::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  paintImportItemStatus(painter, rect(), status_, unavailability_);
}

PhotoContextMenuView::PhotoContextMenuView(Store store, QWidget* parent) : QMenu(parent), store_(std::move(store)) {
  setObjectName("PhotoContextMenuView");
}

}  // namespace pelora
